#include "app/features/companion/data/companion_school_repository.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>
#include <exception>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/provider_panels.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_bytes.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

constexpr int kAllPagesSize = 100;
constexpr int kAllPagesMax = 50;
constexpr int kReservePagesMax = 10;
const QString kReservesPath = QStringLiteral("/api/Provider/SchoolReserve");

bool refused(const QJsonValue& body) { return school_json::map(body).value(QLatin1StringView("isSuccess")) == QJsonValue(false); }

// A refusal's text: the server's when readable, else `fallback`.
QString refusalText(const QJsonValue& body, const QString& fallback) {
  return ApiFailure::readable(ApiFailure::messageFromBody(body)).value_or(fallback);
}

void setQuery(QueryItems& query, const QString& key, const QString& value) {
  query.erase(std::remove_if(query.begin(), query.end(), [&](const auto& item) { return item.first == key; }), query.end());
  query.append({key, value});
}

}  // namespace

CompanionSchoolRepository::CompanionSchoolRepository(HttpClient& client, const Clock* clock) : client_(client), clock_(clock) {}

// --- Transport -----------------------------------------------------------------------------------

QCoro::Task<QJsonObject> CompanionSchoolRepository::send(std::function<QCoro::Task<HttpResponse>()> request, QString fallback) {
  HttpResponse response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await request();
  } catch (const HttpError& error) {
    failed = error.clone();
  }
  if (failed) {
    if (failed->statusCode() == 403) fallback = kSchoolAccountText;
    throw ApiFailure::fromDio(*failed, fallback);
  }
  if (refused(response.data)) throw StateError(refusalText(response.data, fallback));
  co_return school_json::unwrap(response.data);
}

QCoro::Task<QList<QJsonObject>> CompanionSchoolRepository::allPages(QString path, QueryItems query) {
  HttpClient& client = client_;
  QList<QJsonObject> rows;
  for (int page = 1; page <= kAllPagesMax; ++page) {
    QueryItems pageQuery = query;
    setQuery(pageQuery, QStringLiteral("PageIndex"), QString::number(page));
    setQuery(pageQuery, QStringLiteral("PageSize"), QString::number(kAllPagesSize));
    const HttpResponse response = co_await client.get(path, std::move(pageQuery));
    if (refused(response.data)) throw ApiFailure::fromResponse(response);
    const QList<QJsonObject> got = school_json::list(response.data);
    rows.append(got);
    const qint64 total = school_json::totalCount(response.data);
    if (got.isEmpty()) break;
    if (total < 1 ? got.size() < kAllPagesSize : rows.size() >= total) break;
  }
  co_return rows;
}

std::function<QCoro::Task<HttpResponse>()> schoolSettledRequest(std::function<QCoro::Task<HttpResponse>()> request, std::function<QCoro::Task<bool>()> holds,
                                                                WriteDoubts* doubts, QString key, QVariant memo) {
  return [request = std::move(request), holds = std::move(holds), doubts, key = std::move(key), memo = std::move(memo)]() -> QCoro::Task<HttpResponse> {
    // Built before the await: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<HttpResponse>()> sending = request;
    std::function<QCoro::Task<bool>()> reading = holds;
    SettledWriteDoubt doubt{doubts, key, memo};
    const std::optional<HttpResponse> answer = co_await settledWrite(std::move(sending), std::move(reading), std::move(doubt));
    if (answer) co_return *answer;
    // A held write answers like a stored one, so send() reads one outcome either way.
    HttpResponse held;
    held.statusCode = 200;
    held.data = QJsonObject{{QStringLiteral("isSuccess"), true}};
    co_return held;
  };
}

// --- Enrolments ----------------------------------------------------------------------------------

QCoro::Task<SchoolReservesResult> CompanionSchoolRepository::loadReserves(std::optional<qint64> schoolId, std::optional<qint64> courseId,
                                                                        std::optional<int> statusId, int page, int pageSize) {
  HttpClient& client = client_;
  SchoolReservesResult result;
  int index = page;
  for (;;) {
    QueryItems query;
    if (schoolId) query.append({QStringLiteral("SchoolId"), QString::number(*schoolId)});
    if (courseId) query.append({QStringLiteral("SchoolCourseId"), QString::number(*courseId)});
    if (statusId) query.append({QStringLiteral("StatusId"), QString::number(*statusId)});
    query.append({QStringLiteral("PageIndex"), QString::number(index)});
    query.append({QStringLiteral("PageSize"), QString::number(pageSize)});
    const HttpResponse response = co_await client.get(kReservesPath, std::move(query));
    // A refusal is no empty list: it says so.
    if (refused(response.data)) throw ApiFailure::fromResponse(response, QStringLiteral("دریافت ثبت\u200cنام\u200cهای مدرسه انجام نشد."));
    result.total = school_json::totalCount(response.data);
    // The rows are read from the reply's bytes (the envelope above from the client's decoding);
    // a body the client did not read as an object has none either way.
    qsizetype pageRows = 0;
    if (response.data.isObject()) {
      if (const std::optional<JsonBytesDocument> body = JsonBytesDocument::parse(response.rawBody)) {
        const QList<JsonBytesObject> rows = school_json::list(body->root());
        for (const JsonBytesObject& row : rows) {
          SchoolReserveRow read = SchoolReserveRow::read(row);
          if (read.paid)
            result.items.append(std::move(*read.paid));
          else if (read.status == SchoolReserveStatus::registered)
            ++result.hiddenUnpaid;
        }
        pageRows = rows.size();
      }
    }
    result.lastPage = index;
    const bool more = pageRows >= pageSize && qint64(pageSize) * (index - 1) + pageRows < result.total;
    if (result.items.size() >= pageSize || !more || index - page >= kReservePagesMax - 1) break;
    ++index;
  }
  const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
  std::stable_sort(result.items.begin(), result.items.end(), [&](const CompanionSchoolReserve& a, const CompanionSchoolReserve& b) {
    const QDateTime da = a.createDate.value_or(epoch), db = b.createDate.value_or(epoch);
    if (da != db) return da > db;
    return a.id > b.id;
  });
  if (result.total == 0) result.total = result.items.size();
  co_return result;
}

QCoro::Task<std::optional<CompanionSchoolReserve>> CompanionSchoolRepository::loadReserve(qint64 id) {
  HttpResponse response;
  bool failed = false;
  try {
    response = co_await client_.get(kReservesPath + QLatin1Char('/') + QString::number(id));
  } catch (...) {
    failed = true;
  }
  if (failed || refused(response.data)) co_return std::nullopt;
  co_return CompanionSchoolReserve::fromJson(school_json::unwrap(response.data));
}

QCoro::Task<void> CompanionSchoolRepository::startReserve(qint64 id) {
  HttpClient& client = client_;
  const QString path = kReservesPath + QLatin1Char('/') + QString::number(id) + QStringLiteral("/Start");
  const QString fallback = QStringLiteral("ثبت شروع دوره انجام نشد.");
  const auto started = [](const std::optional<CompanionSchoolReserve>& r) {
    return r && (r->status == SchoolReserveStatus::started || r->status == SchoolReserveStatus::complete);
  };
  // An earlier start of this enrolment may be stored: what the server holds decides.
  if (startInDoubt_.contains(id)) {
    const std::optional<CompanionSchoolReserve> held = co_await loadReserve(id);
    if (!held) throw StateError(kSchoolOutcomeUnknown);
    startInDoubt_.remove(id);
    if (started(held)) co_return;
  }
  // Named first: g++ 12 destroys a temporary made inside a co_await expression twice.
  std::function<QCoro::Task<HttpResponse>()> request = [&client, path]() { return client.put(path); };
  std::exception_ptr failure;
  try {
    co_await send(std::move(request), fallback);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  if (!writeOutcomeUnknown(failure)) std::rethrow_exception(failure);
  const std::optional<CompanionSchoolReserve> held = co_await loadReserve(id);
  if (!held) {
    startInDoubt_.insert(id);
    throw StateError(kSchoolOutcomeUnknown);
  }
  if (started(held)) co_return;
  std::rethrow_exception(failure);
}

QCoro::Task<QList<CompanionSchoolReserve>> CompanionSchoolRepository::loadAllPaidReserves() {
  const QList<QJsonObject> rows = co_await allPages(kReservesPath);
  QList<CompanionSchoolReserve> paid;
  for (const QJsonObject& row : rows)
    if (SchoolReserveRow read = SchoolReserveRow::read(row); read.paid) paid.append(std::move(*read.paid));
  co_return paid;
}

// --- Courses -------------------------------------------------------------------------------------

QCoro::Task<QList<CompanionSchoolCourse>> CompanionSchoolRepository::loadCourses(qint64 schoolId) {
  publicCoursesOnly_ = false;
  const QDateTime now = (clock_ ? *clock_ : Clock::system()).now().toOffsetFromUtc(kTehranOffsetSeconds);
  const QueryItems query{{QStringLiteral("SchoolId"), QString::number(schoolId)}};
  QList<QJsonObject> rows;
  std::shared_ptr<HttpError> first;
  std::exception_ptr other;
  const QString own = QStringLiteral("/api/Provider/SchoolCourse");
  const QString open = QStringLiteral("/api/SchoolCourse");
  try {
    rows = co_await allPages(own, query);
  } catch (const HttpError& error) {
    const std::optional<int> status = error.statusCode();
    if (status == 403 || status == 404) first = error.clone();
    else other = std::current_exception();
  }
  if (other) std::rethrow_exception(other);
  if (first) {
    std::shared_ptr<HttpError> second;
    try {
      rows = co_await allPages(open, query);
    } catch (const HttpError& error) {
      second = error.clone();
    }
    if (second) first->raise();
    publicCoursesOnly_ = true;
  }
  QList<CompanionSchoolCourse> courses;
  courses.reserve(rows.size());
  for (const QJsonObject& row : rows) courses.append(schoolCourseFromJson(row, now));
  co_return courses;
}

QCoro::Task<CompanionSchoolCourse> CompanionSchoolRepository::loadCourse(qint64 id) {
  const QDateTime now = (clock_ ? *clock_ : Clock::system()).now().toOffsetFromUtc(kTehranOffsetSeconds);
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Provider/SchoolCourse/") + QString::number(id));
  const QJsonObject course = school_json::unwrap(response.data);
  if (course.isEmpty()) throw StateError(QStringLiteral("دوره پیدا نشد."));
  co_return schoolCourseFromJson(course, now);
}

QCoro::Task<void> CompanionSchoolRepository::setCourseActive(qint64 courseId, bool active) {
  HttpClient& client = client_;
  const QString path = QStringLiteral("/api/Provider/SchoolCourse/active/%1/%2").arg(courseId).arg(active ? QStringLiteral("true") : QStringLiteral("false"));
  std::function<QCoro::Task<bool>()> holds = [this, courseId, active]() -> QCoro::Task<bool> {
    const CompanionSchoolCourse course = co_await loadCourse(courseId);
    co_return course.active == active;
  };
  std::function<QCoro::Task<HttpResponse>()> put = [&client, path]() { return client.put(path); };
  std::function<QCoro::Task<HttpResponse>()> request = schoolSettledRequest(std::move(put), std::move(holds), &courseDoubts_, QString::number(courseId));
  co_await send(std::move(request), QStringLiteral("تغییر وضعیت دوره انجام نشد."));
}

QCoro::Task<void> CompanionSchoolRepository::saveVideo(SchoolVideo video) {
  HttpClient& client = client_;
  const QJsonObject body = video.toJson();
  const bool fresh = video.id < 1;
  const QString path = QStringLiteral("/api/Provider/SchoolCourseVideo");
  std::function<QCoro::Task<HttpResponse>()> request = [&client, body, fresh, path]() {
    return fresh ? client.post(path, QJsonValue(body)) : client.put(path, QJsonValue(body));
  };
  co_await send(std::move(request), QStringLiteral("ذخیره\u200cی ویدیو انجام نشد."));
}

QCoro::Task<QList<SchoolCoursePet>> CompanionSchoolRepository::loadCoursePets(qint64 courseId) {
  QueryItems query{{QStringLiteral("SchoolCourseId"), QString::number(courseId)},
                   {QStringLiteral("PageIndex"), QStringLiteral("1")},
                   {QStringLiteral("PageSize"), QStringLiteral("200")}};
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Provider/SchoolCoursePet"), std::move(query));
  // A refusal is no empty list of pets.
  if (refused(response.data)) throw ApiFailure::fromResponse(response);
  QList<SchoolCoursePet> pets;
  for (const QJsonObject& row : school_json::list(response.data)) pets.append(schoolCoursePetFromJson(row));
  co_return pets;
}

QCoro::Task<QList<SchoolOption>> CompanionSchoolRepository::options(QString path, QueryItems query) {
  const HttpResponse response = co_await client_.get(path, std::move(query));
  if (refused(response.data)) throw ApiFailure::fromResponse(response);
  co_return schoolOptionsFromRows(school_json::list(response.data));
}

QCoro::Task<QList<SchoolOption>> CompanionSchoolRepository::breeds(qint64 petId) {
  return options(QStringLiteral("/api/PetBreed"), {{QStringLiteral("PetId"), QString::number(petId)}, {QStringLiteral("PageSize"), QStringLiteral("500")}});
}

QCoro::Task<QList<SchoolOption>> CompanionSchoolRepository::states() {
  return options(QStringLiteral("/api/Common/State"), {{QStringLiteral("PageSize"), QStringLiteral("100")}});
}

QCoro::Task<QList<SchoolOption>> CompanionSchoolRepository::cities(qint64 stateId) {
  return options(QStringLiteral("/api/Common/City"),
                 {{QStringLiteral("StateId"), QString::number(stateId)}, {QStringLiteral("PageSize"), QStringLiteral("500")}});
}

// --- School and settlements ----------------------------------------------------------------------

namespace {

// A coordinate of "location": exactly 0, or none, is no value.
std::optional<double> schoolCoordinate(const QJsonObject& location, const char* key) {
  const double number = school_json::num(location.value(QLatin1StringView(key)));
  if (number == 0 || std::isnan(number)) return std::nullopt;
  return number;
}

}  // namespace

CompanionSchool companionSchoolFromJson(const QJsonObject& row) {
  using school_json::integer;
  CompanionSchool school;
  school.id = int(integer(row.value(QLatin1StringView("id"))));
  school.name = school_json::text(row.value(QLatin1StringView("name")));
  school.description = school_json::text(row.value(QLatin1StringView("discription")));
  school.address = school_json::text(row.value(QLatin1StringView("addressValue")));
  school.regulations = school_json::text(row.value(QLatin1StringView("regulations")));
  const QJsonObject location = school_json::map(row.value(QLatin1StringView("location")));
  school.latitude = schoolCoordinate(location, "y");
  school.longitude = schoolCoordinate(location, "x");
  school.stateId = int(integer(row.value(QLatin1StringView("stateId"))));
  school.cityId = int(integer(row.value(QLatin1StringView("cityId"))));
  school.stateName = school_json::text(school_json::map(row.value(QLatin1StringView("state"))).value(QLatin1StringView("name")));
  school.cityName = school_json::text(school_json::map(row.value(QLatin1StringView("city"))).value(QLatin1StringView("name")));
  if (const qint64 picture = integer(row.value(QLatin1StringView("pictureId"))); picture >= 1) school.pictureId = int(picture);
  const QString url = school_json::text(school_json::map(row.value(QLatin1StringView("picture"))).value(QLatin1StringView("url")));
  if (!url.isEmpty()) school.pictureUrl = DioClient::fileUrl(url);
  school.active = row.value(QLatin1StringView("active")) == QJsonValue(true);
  school.approve = row.value(QLatin1StringView("approve")) == QJsonValue(true);
  school.approvalValue = school_json::text(row.value(QLatin1StringView("approvalValue")));
  school.rateAvg = school_json::num(row.value(QLatin1StringView("rateAvg")));
  school.rateCount = int(integer(row.value(QLatin1StringView("rateCount"))));
  return school;
}

SchoolPictureItem schoolPictureFromJson(const QJsonObject& row) {
  SchoolPictureItem item;
  item.id = int(school_json::integer(row.value(QLatin1StringView("id"))));
  const QJsonObject picture = school_json::map(row.value(QLatin1StringView("picture")));
  item.pictureId = int(school_json::integer(row.contains(QLatin1StringView("pictureId")) ? row.value(QLatin1StringView("pictureId")) : picture.value(QLatin1StringView("id"))));
  const QString url = school_json::text(picture.value(QLatin1StringView("url")));
  if (!url.isEmpty()) item.url = DioClient::fileUrl(url).value_or(url);
  return item;
}

QCoro::Task<QList<CompanionSchool>> CompanionSchoolRepository::loadSchoolList() {
  const QList<QJsonObject> rows = co_await loadProviderPanels(client_, QStringLiteral("School"));
  QList<CompanionSchool> schools;
  schools.reserve(rows.size());
  for (const QJsonObject& row : rows) schools.append(companionSchoolFromJson(row));
  co_return schools;
}

QCoro::Task<CompanionSchool> CompanionSchoolRepository::withCounts(QJsonObject row) {
  CompanionSchool school = companionSchoolFromJson(row);
  // Both reads leave before either is awaited.
  QCoro::Task<QList<CompanionSchoolCourse>> courses = loadCourses(school.id);
  QCoro::Task<SchoolReservesResult> reserves = loadReserves(qint64(school.id), std::nullopt, std::nullopt, 1, 1);
  try {
    const QList<CompanionSchoolCourse> list = co_await std::move(courses);
    school.activeCourses = int(std::count_if(list.cbegin(), list.cend(), [](const CompanionSchoolCourse& c) { return c.active; }));
  } catch (...) {
    school.activeCourses = 0;
  }
  try {
    const SchoolReservesResult result = co_await std::move(reserves);
    school.reserves = int(result.total);
  } catch (...) {
    school.reserves = 0;
  }
  co_return school;
}

QCoro::Task<QList<CompanionSchool>> CompanionSchoolRepository::loadSchools() {
  const QList<QJsonObject> rows = co_await loadProviderPanels(client_, QStringLiteral("School"));
  std::vector<QCoro::Task<CompanionSchool>> running;
  running.reserve(rows.size());
  for (const QJsonObject& row : rows) running.push_back(withCounts(row));
  QList<CompanionSchool> schools;
  schools.reserve(rows.size());
  for (QCoro::Task<CompanionSchool>& task : running) schools.append(co_await std::move(task));
  co_return schools;
}

QCoro::Task<QList<SchoolPictureItem>> CompanionSchoolRepository::loadSchoolPictures(int schoolId) {
  QueryItems query{{QStringLiteral("SchoolId"), QString::number(schoolId)},
                   {QStringLiteral("PageIndex"), QStringLiteral("1")},
                   {QStringLiteral("PageSize"), QStringLiteral("200")}};
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Provider/SchoolPicture"), std::move(query));
  // A refusal is no empty gallery.
  if (refused(response.data)) throw ApiFailure::fromResponse(response, QStringLiteral("خطا در بارگذاری تصاویر."));
  QList<SchoolPictureItem> pictures;
  for (const QJsonObject& row : school_json::list(response.data)) pictures.append(schoolPictureFromJson(row));
  co_return pictures;
}

QCoro::Task<CompanionSchool> CompanionSchoolRepository::loadSchool(int id) {
  HttpClient& client = client_;
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await client.get(QStringLiteral("/api/Provider/School/") + QString::number(id));
  } catch (const HttpError& error) {
    failed = error.clone();
  }
  if (failed) {
    const std::optional<int> status = failed->statusCode();
    if (status != 403 && status != 404) failed->raise();
    const QList<CompanionSchool> list = co_await loadSchoolList();
    for (const CompanionSchool& school : list)
      if (school.id == id) co_return school;
    failed->raise();
  }
  const QJsonObject school = school_json::unwrap(response->data);
  if (school.isEmpty()) throw StateError(QStringLiteral("مدرسه پیدا نشد."));
  co_return companionSchoolFromJson(school);
}

QCoro::Task<QList<SchoolSettlement>> CompanionSchoolRepository::loadSettlements(QString path, QueryItems query) {
  const QList<QJsonObject> rows = co_await allPages(std::move(path), std::move(query));
  QList<SchoolSettlement> settlements;
  settlements.reserve(rows.size());
  for (const QJsonObject& row : rows) settlements.append(SchoolSettlement::fromJson(row));
  co_return settlements;
}

// --- Failure text --------------------------------------------------------------------------------

QString schoolErrorText(std::exception_ptr error, const QString& fallback) {
  if (!error) return fallback;
  try {
    std::rethrow_exception(error);
  } catch (const StateError& state) {
    return ApiFailure::readable(state.message()).value_or(fallback);
  } catch (const ApiFailure& api) {
    if (const std::optional<QString> text = ApiFailure::readable(api.message())) return *text;
    return fallback;
  } catch (const HttpError& http) {
    const QString readable = ApiFailure::fromDio(http, QString()).message();
    if (!readable.isEmpty()) return readable;
    switch (http.statusCode().value_or(0)) {
      case 404:
        return QStringLiteral("سرور این مورد را برای حساب شما پیدا نکرد (۴۰۴). اگر نمایندگی یا مدرسه هنوز در حال بررسی است، بعد از تأیید دوباره امتحان کنید.");
      case 403:
        return QStringLiteral("برای این کار حساب ارائه\u200cدهنده یا نمایندگی شما باید فعال و تأییدشده باشد. اگر در حال بررسی است، بعد از تأیید دوباره امتحان کنید.");
      case 401: return QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید.");
      default: break;
    }
    return fallback.isEmpty() ? QStringLiteral("ارتباط با سرور انجام نشد.") : fallback;
  } catch (...) {
  }
  return fallback;
}

}  // namespace brivel
