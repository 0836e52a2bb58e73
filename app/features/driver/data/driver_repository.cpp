/*
 * Talks to the server for the driver: trips and their stages, online status, codes, the profile
 * and its pictures. A trip answer is taken out of its envelope, read into drafts, and completed
 * with picture addresses that come from one shared cache of look-ups. Trip lists, the current trip
 * and the profile each have a strict read that throws and a lenient one around it that answers
 * with an empty or fallback value. Trip and profile writes pass through sendWrite(), where a
 * refusal in the body fails just as a broken request does.
 */
#include "app/features/driver/data/driver_repository.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/network/api_failure.h"
#include "app/core/network/app_config.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/body_bytes.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/settled_write.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/on_pool.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/state_error.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/companion/data/companion_pansion_repository.h"

namespace brivel {
namespace {

using namespace driver_json;

// The threshold is Info, so the debug lines of the lenient list reads stay silent until a logging
// rule turns them on.
Q_LOGGING_CATEGORY(lcDriverRepository, "brivel.driver", QtInfoMsg)

QJsonValue at(const QJsonObject& map, const char* key) { return map.value(QLatin1StringView(key)); }

const QString kPut = QStringLiteral("PUT");

// "data" when it is a map, else the body.
QJsonObject dataOrBody(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  const QJsonValue data = at(map, "data");
  // A list or a null under "data" also gives the whole body, envelope fields included, so callers
  // that need a record check for its "id" themselves.
  return data.isObject() ? data.toObject() : map;
}

// The driver record of a "/api/Driver/Driver" answer: a list's first row, or the first map that
// names an id or a name; empty when there is none.
QJsonObject driverRecordOf(const QJsonValue& reply) {
  const QJsonObject body = asMap(reply);
  const QJsonValue data = at(body, "data");
  // The order decides: the reply itself, then the lists, then "data" as a single record. For
  // {"data":{"list":[{"id":7}]}} the reply has no id or name and there is no outer "list", so the
  // third candidate gives {"id":7}. A list counts only when it has a row.
  for (const QJsonValue& candidate : {reply, at(body, "list"), at(asMap(data), "list"), data, at(body, "items")}) {
    if (candidate.isArray() && !candidate.toArray().isEmpty()) return asMap(candidate.toArray().first());
    const QJsonObject map = asMap(candidate);
    const QJsonValue id = at(map, "id");
    const QJsonValue name = at(map, "name");
    if ((!id.isNull() && !id.isUndefined()) || (!name.isNull() && !name.isUndefined())) return map;
  }
  return {};
}

// Runs a write: a refusal fails with the server's message or `fallback`; a transport failure
// with `transportFallback`. An ApiFailure from inside passes unchanged.
QCoro::Task<HttpResponse> sendWrite(HttpClient& transport, QString method, QString path, RequestBody body, QString fallback,
                                    QString transportFallback) {
  // The texts and the body are taken by value, so they live in the coroutine's frame during the
  // wait. The transport is only referenced and has to outlive the write.
  HttpRequestOptions options;
  options.method = method;
  options.path = path;
  options.body = std::move(body);
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await transport.fetch(std::move(options));
  } catch (const HttpError& error) {
    failure = std::make_exception_ptr(ApiFailure::fromDio(error, transportFallback));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  // The request can succeed while the body says no. Callers may therefore ignore the returned
  // response: getting one at all means that the body was no refusal.
  if (isRefusal(response->data)) throw ApiFailure::fromResponse(*response, fallback);
  co_return *response;
}

// A failed request and an answer without a path both end as no address, so one missing picture
// does not fail the trip or profile that names it.
QCoro::Task<std::optional<QString>> lookUpDriverPicture(HttpClient& transport, qint64 id) {
  std::optional<HttpResponse> response;
  try {
    response = co_await transport.get(QStringLiteral("/api/Common/Picture/") + QString::number(id));
  } catch (...) {
  }
  if (!response) co_return std::nullopt;
  const QJsonObject data = dataOrBody(response->data);
  const QJsonObject file = asMap(at(data, "file"));
  // Fields directly under "data" win over those of its "file", and within each the order is url,
  // path, filePath.
  const std::optional<QString> path = firstNonEmpty({at(data, "url"), at(data, "path"), at(data, "filePath"), at(file, "url"), at(file, "path"), at(file, "filePath")});
  if (!path) co_return std::nullopt;
  co_return DioClient::fileUrl(*path);
}

// `requested` is the state setOnline() asked for. It stands in when the answer carries no boolean
// "online"; loadOnlineStatus() passes none, so there the driver counts as offline.
DriverOnlineStatus parseOnline(const HttpResponse& response, std::optional<bool> requested) {
  if (isRefusal(response.data)) throw ApiFailure::fromResponse(response, QStringLiteral("تغییر وضعیت آنلاین انجام نشد."));
  QJsonObject status = asMap(at(asMap(response.data), "data"));
  // Some answers may have no "data" map, or an empty one; the fields are then looked for at the
  // top level.
  if (status.isEmpty()) status = asMap(response.data);
  DriverOnlineStatus result;
  const QJsonValue online = at(status, "online");
  result.online = online.isBool() ? online.toBool() : requested.value_or(false);
  result.expiresAt = parseUtc(at(status, "expiresAtUtc"));
  return result;
}

// A list this long is read off the UI thread (a few hundred trips take ten milliseconds or more
// there), in parts, so the picture look-ups of the first rows go out while the rest are read.
constexpr qsizetype kPooledTripListBytes = 32 * 1024;
constexpr qsizetype kFirstPartRows = 8;

// A trip list's bytes checked and its rows found; no document when the bytes do not parse. The
// rows point into the document, which every part shares until it is read.
struct ParsedTripList {
  std::shared_ptr<const JsonBytesDocument> document;
  QList<JsonBytesObject> rows;
};

// Uses nothing but its argument, so it can run on a pool thread as well as on the caller's.
ParsedTripList parseTripList(const QByteArray& bytes) {
  std::optional<JsonBytesDocument> document = JsonBytesDocument::parse(bytes);
  if (!document) return {};
  ParsedTripList list;
  // The document is moved to its shared place before the rows are taken, because the rows point
  // into it.
  list.document = std::make_shared<const JsonBytesDocument>(std::move(*document));
  list.rows = driverTripListRows(list.document->root());
  return list;
}

// Enough parts for every thread of the pool, none so small that handing it over costs more than
// reading it.
qsizetype tripRowsPerTask(qsizetype rows) {
  const qsizetype threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
  // Divides rounding up, then keeps the result from 16 to 64. With 4 threads, 100 rows give 103 /
  // 4 = 25; 10 rows give 3, raised to 16; 600 rows give 150, cut to 64.
  return std::clamp((rows + threads - 1) / threads, qsizetype(16), qsizetype(64));
}

// A trip list's read: its rows are read from the bytes, which the client leaves undecoded.
QCoro::Task<HttpResponse> getTripList(HttpClient& transport, QString path, QueryItems query = {}) {
  HttpRequestOptions options;
  options.path = std::move(path);
  options.query = std::move(query);
  readBodyBytesOnly(options);
  co_return co_await transport.fetch(std::move(options));
}

// Consumes the tasks; the answer at index i belongs to the task at index i, which readTripList()
// relies on to find a picture by its slot.
template <typename T>
QCoro::Task<QList<T>> awaitEach(std::vector<QCoro::Task<T>> tasks) {
  // The tasks run from the moment they were made; waiting in order keeps the server's order.
  QList<T> out;
  out.reserve(qsizetype(tasks.size()));
  for (auto& task : tasks) out.append(co_await std::move(task));
  co_return out;
}

}  // namespace

// Without a clock in `deps` the system's is used; the profile's statistics take "today" from it.
DriverRepository::DriverRepository(HttpClient& transport, DriverRepositoryDeps deps)
    : transport_(transport), clock_(deps.clock ? *deps.clock : Clock::system()), fileHost_(deps.fileHost) {}

DriverRepository::~DriverRepository() = default;

std::shared_ptr<DriverRepository> DriverRepository::create() { return std::make_shared<DriverRepository>(DioClient::instance().httpClient()); }

QCoro::Task<std::optional<QString>> DriverRepository::pictureUrlById(qint64 id) {
  // An id of zero or less means that there is no picture. readProfile() counts on this when it
  // passes 0 for a missing id.
  if (id <= 0) co_return std::nullopt;
  auto found = pictureUrlCache_.constFind(id);
  // The cache keeps the running task, not just its result, so a caller that comes while the
  // request is under way joins it. Two trips that name picture 12 at the same moment cause one
  // request.
  std::shared_ptr<SharedTask<std::optional<QString>>> lookUp =
      found != pictureUrlCache_.cend() ? *found
                                       : pictureUrlCache_.insert(id, SharedTask<std::optional<QString>>::start(lookUpDriverPicture(transport_, id))).value();
  // The local shared pointer keeps the task alive during the wait, whatever happens to the cache
  // entry meanwhile.
  co_return co_await lookUp->wait();
}

QCoro::Task<DriverTrip> DriverRepository::resolvePictures(DriverTripDraft draft) {
  // Starts each look-up that is needed before waiting for the first, so they run side by side. An
  // address the server already sent is kept, and its id is not looked up.
  std::optional<QCoro::Task<std::optional<QString>>> passenger;
  if (!draft.trip.passengerPictureUrl && draft.passengerPictureId > 0) passenger.emplace(pictureUrlById(draft.passengerPictureId));
  std::vector<std::pair<qsizetype, QCoro::Task<std::optional<QString>>>> pets;
  // The ids and the pets belong together by index. The lists may differ in length, so the loop
  // stops at the shorter one.
  for (qsizetype i = 0; i < draft.petPictureIds.size() && i < draft.trip.pets.size(); ++i)
    if (!draft.trip.pets[i].pictureUrl && draft.petPictureIds[i] > 0) pets.emplace_back(i, pictureUrlById(draft.petPictureIds[i]));
  if (passenger) draft.trip.passengerPictureUrl = co_await std::move(*passenger);
  for (auto& [index, task] : pets) draft.trip.pets[index].pictureUrl = co_await std::move(task);
  co_return std::move(draft.trip);
}

// Reads the rows by one of three ways: long lists from the bytes on the pool, short ones from the
// bytes here, and the decoded body when there are no usable bytes. All three fill `drafts` in the
// server's order and report the pictures they need; after that the addresses are awaited and put
// into the trips.
QCoro::Task<QList<DriverTrip>> DriverRepository::readTripList(QJsonValue body, QByteArray bytes) {
  // Each picture is looked up once for the whole list, however many trips name it: one wait per
  // id rather than one per trip and picture.
  QHash<qint64, qsizetype> slotOf;
  std::vector<QCoro::Task<std::optional<QString>>> lookUps;
  // Gives each new id the next slot in lookUps and starts its request. Ids 5, 9, 5 give slot 0 to
  // 5 and slot 1 to 9, so there are two look-ups, not three.
  const auto need = [&](bool hasUrl, qint64 id) {
    if (hasUrl || id <= 0 || slotOf.contains(id)) return;
    slotOf.insert(id, qsizetype(lookUps.size()));
    lookUps.push_back(pictureUrlById(id));
  };
  const auto needAll = [&](const QList<DriverTripDraft>& read) {
    for (const DriverTripDraft& draft : read) {
      need(draft.trip.passengerPictureUrl.has_value(), draft.passengerPictureId);
      for (qsizetype i = 0; i < draft.petPictureIds.size() && i < draft.trip.pets.size(); ++i)
        need(draft.trip.pets[i].pictureUrl.has_value(), draft.petPictureIds[i]);
    }
  };

  QList<DriverTripDraft> drafts;
  // The bytes hold what the client read as `body` (undefined when it left them to be read here); a
  // body it read as anything but an object has no rows.
  const bool fromBytes = (body.isObject() || body.isUndefined()) && !bytes.isEmpty();
  std::optional<ParsedTripList> parsed;
  // The limit itself goes to the pool: 32768 bytes are read there, 32767 on this thread.
  if (fromBytes && bytes.size() >= kPooledTripListBytes) {
    // Idle waits see the list as still being read while it is off this thread.
    const Activity::Scope reading;
    // The lambda holds its own copy of the byte array, so the pool thread does not depend on this
    // frame.
    QFuture<ParsedTripList> parsing = onPool([bytes] { return parseTripList(bytes); });
    ParsedTripList list = co_await parsing;
    if (list.document) {
      std::vector<QFuture<QList<DriverTripDraft>>> parts;
      // For 100 rows on 4 threads the chunk is 25, and the parts take 8, 25, 25, 25 and 17 rows.
      const qsizetype chunk = tripRowsPerTask(list.rows.size());
      // Each part holds the document its rows point into. The first is short: its look-ups, and
      // the session read they wait for, start at once.
      for (qsizetype from = 0, take = std::min(kFirstPartRows, chunk); from < list.rows.size(); from += take, take = chunk)
        parts.push_back(onPool([document = list.document, rows = list.rows.mid(from, take)] { return readDriverTrips(rows); }));
      drafts.reserve(list.rows.size());
      // In order: the look-ups of the first rows go out while the later rows are still read.
      for (QFuture<QList<DriverTripDraft>>& part : parts) {
        QList<DriverTripDraft> read = co_await part;
        // Has to come before the move below, which empties `read`.
        needAll(read);
        drafts.append(std::move(read));
      }
    }
    parsed.emplace(std::move(list));
  } else if (fromBytes) {
    ParsedTripList list = parseTripList(bytes);
    if (list.document) {
      drafts = readDriverTrips(list.rows);
      needAll(drafts);
    }
    parsed.emplace(std::move(list));
  }
  // Also reached when the bytes did not parse; `drafts` is still empty then, so no row is read
  // twice.
  if (!parsed || !parsed->document) {
    const QList<QJsonObject> rows = driverTripListRows(body);
    drafts.reserve(rows.size());
    for (const QJsonObject& row : rows) drafts.append(readDriverTrip(row));
    needAll(drafts);
  }
  // The drafts are complete, so the document need not stay in memory while the pictures are
  // awaited.
  parsed.reset();

  const QList<std::optional<QString>> urls = co_await awaitEach(std::move(lookUps));
  // Valid only for an id that need() has seen. The conditions below repeat those of need() for
  // that reason: for an unknown id value() gives slot 0, which is another picture or no element at
  // all. Change both places together.
  const auto urlOf = [&](qint64 id) { return urls[slotOf.value(id)]; };
  QList<DriverTrip> trips;
  trips.reserve(drafts.size());
  for (DriverTripDraft& draft : drafts) {
    DriverTrip& trip = draft.trip;
    if (!trip.passengerPictureUrl && draft.passengerPictureId > 0) trip.passengerPictureUrl = urlOf(draft.passengerPictureId);
    for (qsizetype i = 0; i < draft.petPictureIds.size() && i < trip.pets.size(); ++i)
      if (!trip.pets[i].pictureUrl && draft.petPictureIds[i] > 0) trip.pets[i].pictureUrl = urlOf(draft.petPictureIds[i]);
    trips.append(std::move(trip));
  }
  co_return trips;
}

// --- Codes -----------------------------------------------------------------------------------

QCoro::Task<QList<CodeItem>> DriverRepository::loadCodes(QString group) {
  // Taken before the first wait; after it this coroutine reads no member of the repository.
  HttpClient& transport = transport_;
  const QueryItems query{{QStringLiteral("codeGroupLabel"), group}, {QStringLiteral("PageSize"), QStringLiteral("100")}};
  std::optional<HttpResponse> response;
  try {
    response = co_await transport.get(QStringLiteral("/api/Driver/Code"), query);
  } catch (...) {
  }
  // The second address is tried only when the first request threw. An answer without codes is
  // accepted as it is. When both requests fail the caller gets an empty list, the same as for a
  // group that has no codes.
  if (!response) {
    try {
      response = co_await transport.get(QStringLiteral("/api/EndUser/Code"), query);
    } catch (...) {
    }
  }
  QList<CodeItem> codes;
  if (!response) co_return codes;
  const QJsonObject map = asMap(response->data);
  const QJsonValue data = at(map, "data");
  QJsonArray list;
  // Three shapes are accepted: {"data":[...]}, {"data":{"list":[...]}} and {"list":[...]}. With
  // none of them the list is empty.
  if (data.isArray())
    list = data.toArray();
  else if (at(asMap(data), "list").isArray())
    list = at(asMap(data), "list").toArray();
  else
    list = at(map, "list").toArray();
  for (const QJsonValue& e : list) {
    if (!e.isObject()) continue;
    const CodeItem code = CodeItem::fromJson(e.toObject());
    if (code.active) codes.append(code);
  }
  // Highest priority first; the stable sort leaves codes of equal priority in the server's order.
  std::stable_sort(codes.begin(), codes.end(), [](const CodeItem& a, const CodeItem& b) { return a.priority > b.priority; });
  co_return codes;
}

QCoro::Task<QList<CodeItem>> DriverRepository::loadDriverCancelReasons() { return loadCodes(QStringLiteral("TripCancelReason_Driver")); }

// Learns the ids that updateDriverStatus() sends. A code matches by its label or by the known id
// 80 or 81, and the last match wins. When nothing matches, as after a failed read, the fields keep
// what they held.
QCoro::Task<void> DriverRepository::ensureStatusCodes() {
  const QList<CodeItem> codes = co_await loadCodes(QStringLiteral("Driver_Status"));
  for (const CodeItem& code : codes) {
    if (code.label == QLatin1StringView("DriverStatus_Accepted") || code.id == 80)
      acceptedStatusId_ = code.id;
    else if (code.label == QLatin1StringView("DriverStatus_Rejected") || code.id == 81)
      rejectedStatusId_ = code.id;
  }
}

// --- Online status ---------------------------------------------------------------------------

QCoro::Task<DriverOnlineStatus> DriverRepository::loadOnlineStatus() {
  HttpClient& transport = transport_;
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await transport.get(QStringLiteral("/api/Driver/OnlineStatus"));
  } catch (const HttpError& error) {
    failure = std::make_exception_ptr(ApiFailure::fromDio(error, QStringLiteral("دریافت وضعیت آنلاین ناموفق بود.")));
  }
  // Rethrown outside the handler. Only an HttpError is given the Persian text; another exception
  // leaves the method unchanged.
  if (failure) std::rethrow_exception(failure);
  co_return parseOnline(*response, std::nullopt);
}

QCoro::Task<DriverOnlineStatus> DriverRepository::setOnline(bool online) {
  const QString fallback = QStringLiteral("تغییر وضعیت آنلاین انجام نشد.");
  HttpClient& transport = transport_;
  HttpRequestOptions options;
  options.method = QStringLiteral("PUT");
  options.path = QStringLiteral("/api/Driver/OnlineStatus");
  options.body = QJsonObject{{QStringLiteral("online"), online}};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await transport.fetch(std::move(options));
  } catch (const HttpError& error) {
    failure = std::make_exception_ptr(ApiFailure::fromDio(error, fallback));
  }
  if (failure) std::rethrow_exception(failure);
  // Passing the requested state means that an answer which is no refusal but omits "online" counts
  // as the change having been made.
  co_return parseOnline(*response, online);
}

// --- Trips -----------------------------------------------------------------------------------

QCoro::Task<QList<DriverTrip>> DriverRepository::fetchAvailableTrips() {
  HttpClient& transport = transport_;
  // Errors pass to the caller here. loadAvailableTrips() is the form that hides them.
  const HttpResponse response = co_await getTripList(transport, QStringLiteral("/api/Driver/TripAvailable"));
  co_return co_await readTripList(response.data, response.rawBody);
}

QCoro::Task<QList<DriverTrip>> DriverRepository::fetchUpcomingTrips() {
  HttpClient& transport = transport_;
  const HttpResponse response = co_await getTripList(transport, QStringLiteral("/api/Driver/TripUpcoming"));
  co_return co_await readTripList(response.data, response.rawBody);
}

// A failed read and a list without trips look the same to the caller. Code that has to tell them
// apart uses fetchAvailableTrips().
QCoro::Task<QList<DriverTrip>> DriverRepository::loadAvailableTrips() {
  try {
    co_return co_await fetchAvailableTrips();
  } catch (const std::exception& error) {
    qCDebug(lcDriverRepository).noquote() << QStringLiteral("دریافت فهرست سفرها ناموفق: ") + QString::fromUtf8(error.what());
  }
  co_return QList<DriverTrip>{};
}

QCoro::Task<QList<DriverTrip>> DriverRepository::loadUpcomingTrips() {
  try {
    co_return co_await fetchUpcomingTrips();
  } catch (const std::exception& error) {
    qCDebug(lcDriverRepository).noquote() << QStringLiteral("دریافت فهرست سفرها ناموفق: ") + QString::fromUtf8(error.what());
  }
  co_return QList<DriverTrip>{};
}

QCoro::Task<std::optional<DriverTrip>> DriverRepository::fetchCurrentTrip() {
  HttpClient& transport = transport_;
  const HttpResponse response = co_await transport.get(QStringLiteral("/api/Driver/TripCurrent"));
  const QJsonObject object = dataOrBody(response.data);
  // No trip is under way when there is no id. For {"isSuccess":true,"data":null} dataOrBody()
  // returns the whole envelope, which is not empty, so only the missing "id" shows it.
  if (object.isEmpty() || !object.contains(QLatin1StringView("id"))) co_return std::nullopt;
  DriverTrip trip = co_await resolvePictures(readDriverTrip(object));
  // A finished trip is reported as none, so callers see only a trip that still has something to
  // do.
  if (trip.isFinished()) co_return std::nullopt;
  co_return trip;
}

// No trip and a failed read give the same answer here; fetchCurrentTrip() throws for the second.
QCoro::Task<std::optional<DriverTrip>> DriverRepository::loadCurrentTrip() {
  try {
    co_return co_await fetchCurrentTrip();
  } catch (...) {
  }
  co_return std::nullopt;
}

// Unlike fetchCurrentTrip(), this returns finished trips too. A failed request and an answer
// without an id both give nullopt.
QCoro::Task<std::optional<DriverTrip>> DriverRepository::loadTripDetail(qint64 id) {
  HttpClient& transport = transport_;
  std::optional<HttpResponse> response;
  try {
    response = co_await transport.get(QStringLiteral("/api/Driver/Trip/") + QString::number(id));
  } catch (...) {
  }
  if (!response) co_return std::nullopt;
  const QJsonObject object = dataOrBody(response->data);
  if (object.isEmpty() || !object.contains(QLatin1StringView("id"))) co_return std::nullopt;
  co_return co_await resolvePictures(readDriverTrip(object));
}

QCoro::Task<QList<DriverTrip>> DriverRepository::loadTripHistory(int pageSize) {
  HttpClient& transport = transport_;
  const QString fallback = QStringLiteral("دریافت تاریخچه سفرها ناموفق بود.");
  // One page only, so the result covers at most what the server puts on page 1 for this size.
  QueryItems query{{QStringLiteral("PageIndex"), QStringLiteral("1")}, {QStringLiteral("PageSize"), QString::number(pageSize)}};
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  try {
    QueryItems sorted = query;
    sorted.append({QStringLiteral("SortBy"), QStringLiteral("1")});
    response = co_await getTripList(transport, QStringLiteral("/api/Driver/Trip"), sorted);
  } catch (const HttpError& error) {
    // The error is cloned to outlast the handler, because the second request below needs co_await,
    // which C++ does not allow inside a handler.
    failed = error.clone();
  }
  // Only a server error is tried again, without the sort field. A 503 leads to the plain request,
  // while a 404 or an error without a status, read as 0, fails at once.
  if (failed && failed->statusCode().value_or(0) >= 500) {
    failed.reset();
    try {
      response = co_await getTripList(transport, QStringLiteral("/api/Driver/Trip"), query);
    } catch (const HttpError& error) {
      failed = error.clone();
    }
  }
  if (failed) throw ApiFailure::fromDio(*failed, fallback);
  QList<DriverTrip> trips;
  // An answer that cannot be read gives an empty history; only a failed request throws.
  try {
    trips = co_await readTripList(response->data, response->rawBody);
  } catch (...) {
  }
  // Trips with a date come first, newest at the top; those without one follow in the server's
  // order. For none, 3 May, 5 May the result is 5 May, 3 May, none. The list is sorted here in
  // either case, so the second request needs no order from the server.
  std::stable_sort(trips.begin(), trips.end(), [](const DriverTrip& a, const DriverTrip& b) {
    if (a.eventAt.isValid() != b.eventAt.isValid()) return a.eventAt.isValid();
    return a.eventAt.isValid() && a.eventAt > b.eventAt;
  });
  co_return trips;
}

QCoro::Task<std::optional<DriverLiveState>> DriverRepository::loadTripLive(qint64 id) {
  HttpClient& transport = transport_;
  const HttpResponse response = co_await transport.get(QStringLiteral("/api/Driver/TripLive/") + QString::number(id));
  const QJsonObject body = asMap(response.data);
  QJsonValue success = at(body, "isSuccess");
  if (!success.isBool()) success = at(body, "IsSuccess");
  // Only an explicit false under either spelling means that tracking is unavailable. A missing
  // flag lets the read go on, and transport errors pass through as they are.
  if (success == QJsonValue(false))
    throw DriverTripLiveUnavailable(ApiFailure::messageFromBody(body).value_or(QStringLiteral("رهگیری زنده این سفر در دسترس نیست.")));
  const QJsonObject object = dataOrBody(body);
  // An empty answer means that there is no live state yet to show, which is not an error.
  if (object.isEmpty()) co_return std::nullopt;
  co_return readDriverLiveState(object);
}

// --- Trip writes -----------------------------------------------------------------------------

QCoro::Task<void> DriverRepository::updateDriverStatus(qint64 tripId, bool accept) {
  // The codes are read again before each status change. Their failure does not stop the write,
  // because loadCodes() then gives an empty list and the ids below still have a fallback.
  co_await ensureStatusCodes();
  qint64 status = accept ? acceptedStatusId_ : rejectedStatusId_;
  // Covers an id that is not positive, as when no code matched. 80 and 81 are the same ids that
  // ensureStatusCodes() accepts.
  if (status <= 0) status = accept ? 80 : 81;
  const QJsonObject body{{QStringLiteral("id"), tripId}, {QStringLiteral("driverStatusId"), status}};
  const QString refused = QStringLiteral("خطا در تغییر وضعیت سفر توسط راننده.");
  const QString unreachable = QStringLiteral("خطا در برقراری ارتباط با سرور.");
  // Two texts: the first for a server that refuses without a message, the second for a request
  // that did not get through.
  co_await sendWrite(transport_, kPut, QStringLiteral("/api/Driver/UpdateTripDriverStatus"), body, refused, unreachable);
}

// The stage writes carry no body; the trip's id is the last part of the path. One text serves for
// a refusal and for a transport failure.
QCoro::Task<void> DriverRepository::putStage(QString path, QString fallback) {
  co_await sendWrite(transport_, kPut, path, RequestBody{}, fallback, fallback);
}

QCoro::Task<void> DriverRepository::arrivedOrigin(qint64 id) {
  // Hands on the task of putStage() and is no coroutine itself; the path and the text live in that
  // task's frame.
  return putStage(QStringLiteral("/api/Driver/TripArrivedOrigin/") + QString::number(id), QStringLiteral("خطا در ثبت رسیدن به مبدأ."));
}

QCoro::Task<void> DriverRepository::petPickedUp(qint64 id) {
  return putStage(QStringLiteral("/api/Driver/TripPetPickedUp/") + QString::number(id), QStringLiteral("خطا در ثبت تحویل پت."));
}

QCoro::Task<void> DriverRepository::arrivedDestination(qint64 id) {
  return putStage(QStringLiteral("/api/Driver/TripArrivedDestination/") + QString::number(id), QStringLiteral("خطا در ثبت رسیدن به مقصد."));
}

QCoro::Task<void> DriverRepository::advanceStage(DriverTrip trip) {
  // The stage the trip is at picks the next report: 1 or lower sends the arrival at the origin, 2
  // the pickup of the pet, and 3 or higher the arrival at the destination. It is judged by the
  // caller's copy of the trip, so an outdated copy reports the wrong step.
  if (trip.progressStageId <= 1)
    co_await arrivedOrigin(trip.id);
  else if (trip.progressStageId == 2)
    co_await petPickedUp(trip.id);
  else
    co_await arrivedDestination(trip.id);
}

QCoro::Task<void> DriverRepository::manualTripPayment(qint64 id) {
  const QString fallback = QStringLiteral("خطا در ثبت پرداخت نقدی سفر.");
  const QJsonObject body{{QStringLiteral("id"), id}};
  co_await sendWrite(transport_, kPut, QStringLiteral("/api/Driver/ManualTripPayment"), body, fallback, fallback);
}

QCoro::Task<void> DriverRepository::cancelTripByDriver(qint64 tripId, QString detail, qint64 reasonId) {
  const QString fallback = QStringLiteral("خطا در لغو سفر توسط راننده.");
  QJsonObject body{{QStringLiteral("id"), tripId}, {QStringLiteral("cancelReasonCodeId"), reasonId}};
  // A detail of blanks only is left out of the body; any other is sent without its outer spaces.
  if (!detail.trimmed().isEmpty()) body.insert(QStringLiteral("cancelDetail"), detail.trimmed());
  co_await sendWrite(transport_, kPut, QStringLiteral("/api/Driver/TripDriverCancel"), body, fallback, fallback);
}

QCoro::Task<void> DriverRepository::reportCurrentLocation(double lat, double lng) {
  // Stops a bad position before any request is made. NaN and infinity are tested first, as
  // comparisons with NaN are false and would let it through. Zero for both is refused too, being
  // what a DriverCoordinates holds before it is filled.
  if (!std::isfinite(lat) || !std::isfinite(lng) || lat < -90 || lat > 90 || lng < -180 || lng > 180 || (lat == 0 && lng == 0))
    throw DriverLocationReportException();
  HttpClient& transport = transport_;
  // x is the longitude and y the latitude, the reverse of the parameter order: lat 35.7 and lng
  // 51.4 become {"x":51.4,"y":35.7}.
  const QJsonObject body{{QStringLiteral("location"), QJsonObject{{QStringLiteral("x"), lng}, {QStringLiteral("y"), lat}}}};
  const HttpResponse response = co_await transport.post(QStringLiteral("/api/EndUser/UserCurrentLocation"), body);
  const QJsonObject reply = asMap(response.data);
  QJsonValue success = at(reply, "isSuccess");
  if (!success.isBool()) success = at(reply, "IsSuccess");
  // Only an explicit false fails. An answer without the flag counts as stored, and a transport
  // error reaches the caller unchanged.
  if (success == QJsonValue(false)) throw ApiFailure::fromResponse(response, QStringLiteral("ثبت موقعیت فعلی در سرور ناموفق بود."));
}

// --- Profile ---------------------------------------------------------------------------------

void DriverRepository::addStatistics(DriverProfile& profile, const QList<DriverTrip>& history, const QDate& today) {
  // Set outright, while the counters below are added to, so this has to run once on a fresh
  // profile. The numbers cover the list passed in; loadDriverProfileStrict() asks for one page of
  // 100 trips.
  profile.totalTrips = history.size();
  for (const DriverTrip& trip : history) {
    if (trip.statusKind == TripStatusKind::canceled) ++profile.canceledTrips;
    // Income counts for completed trips only; a trip still open shows up in totalTrips and nowhere
    // else.
    if (!trip.isCompleted()) continue;
    ++profile.completedTrips;
    profile.totalIncome += driverIncomeOf(trip);
    // Dates of the server are Tehran's wall clock, and so is "today".
    if (trip.eventAt.isValid() && trip.eventAt.toOffsetFromUtc(kTehranOffsetSeconds).date() == today) {
      // A trip at 22:00 UTC falls on the next day here, since Tehran is more than two hours ahead.
      ++profile.todayTrips;
      profile.todayIncome += driverIncomeOf(trip);
    }
  }
}

// Merges two records, either of which may be empty. The driver's own fields come first, the
// account's fill gaps in id, name, phone and picture, and fixed defaults cover some of the rest.
QCoro::Task<DriverProfile> DriverRepository::readProfile(QJsonObject driver, QJsonObject user) {
  DriverProfile p;
  const QJsonValue driverId = at(driver, "id");
  // A null id counts as missing, so the account's id takes its place.
  p.id = asInt(driverId.isNull() || driverId.isUndefined() ? at(user, "id") : driverId);
  p.name = text(driver, {"name", "fullName"});
  if (p.name.isEmpty()) p.name = text(user, {"fullName", "name", "userName"}, QStringLiteral("راننده پتولان"));
  p.phone = text(driver, {"phone", "mobile"});
  if (p.phone.isEmpty()) p.phone = text(user, {"mobile", "phone"});
  p.vehicle = text(driver, {"vehicle", "carModel", "carName"}, QStringLiteral("خودرو سواری"));
  p.plate = text(driver, {"licensePlateNumber", "plateNumber", "plate", "carPlate"});
  p.color = text(driver, {"color", "carColor"}, QStringLiteral("سفید"));
  const double rate = asNum(at(driver, "rate"));
  // A missing or zero rate is shown as 5; a rate of 4.2 stays 4.2.
  p.rate = rate > 0 ? rate : 5;
  const QJsonValue approved = at(driver, "approved");
  // A record that does not mention approval counts as approved, and likewise as active below; only
  // a value that asBool() reads as false changes that.
  p.approved = approved.isNull() || approved.isUndefined() || asBool(approved);
  const QJsonValue active = firstPresent(driver, {"active", "isActive"});
  p.active = active.isUndefined() || asBool(active);
  p.cityId = asNullableInt(at(driver, "cityId"));
  p.neighborhoodId = asNullableInt(at(driver, "neighborhoodId"));
  p.certificatePictureId = asNullableInt(at(driver, "certificatePictureId"));
  p.vehicleCardPictureId = asNullableInt(at(driver, "vehicleCardPictureId"));
  p.profilePictureId = asNullableInt(at(driver, "profilePictureId"));
  const QString admin = text(driver, {"adminDetail"});
  if (!admin.isEmpty()) p.adminDetail = admin;
  p.ownerDetail = text(driver, {"ownerDetail"});
  p.cityName = text(asMap(at(driver, "city")), {"name", "title"});
  if (p.cityName.isEmpty()) p.cityName = text(driver, {"cityName"});
  p.neighborhoodName = text(asMap(at(driver, "neighborhood")), {"name", "title"});
  if (p.neighborhoodName.isEmpty()) p.neighborhoodName = text(driver, {"neighborhoodName"});
  p.statusName = text(asMap(at(driver, "status")), {"name", "title", "label"});
  if (p.statusName.isEmpty()) p.statusName = text(driver, {"statusName", "statusTitle"});
  // Kept whole, because updateDriverProfile() builds its body on it and so sends back fields that
  // have no member here.
  p.raw = driver;

  // This lambda is a coroutine, and its captured `this` lives in the closure, not in the
  // coroutine's frame. The closure therefore has to outlast the tasks made from it; all three are
  // awaited below while it is still in scope.
  const auto urlOr = [this](std::optional<QString> path, qint64 id) -> QCoro::Task<std::optional<QString>> {
    if (path) co_return DioClient::fileUrl(*path);
    co_return co_await pictureUrlById(id);
  };
  // The three look-ups start one after another without a wait between them, so the profile takes
  // about as long as the slowest, not the sum.
  auto picture = urlOr(firstNonEmpty({at(driver, "profilePictureUrl"), at(asMap(at(user, "picture")), "url"), at(user, "pictureUrl"), at(user, "avatar")}),
                       p.profilePictureId.value_or(0));
  auto certificate = urlOr(firstNonEmpty({at(asMap(at(driver, "certificatePicture")), "url"), at(driver, "certificatePictureUrl")}),
                           p.certificatePictureId.value_or(0));
  auto card = urlOr(firstNonEmpty({at(asMap(at(driver, "vehicleCardPicture")), "url"), at(driver, "vehicleCardPictureUrl")}),
                    p.vehicleCardPictureId.value_or(0));
  p.pictureUrl = co_await std::move(picture);
  p.certificatePictureUrl = co_await std::move(certificate);
  p.vehicleCardPictureUrl = co_await std::move(card);
  co_return p;
}

// Joins three reads of different weight. The account and the trip history may fail without ending
// the load; a failed request for the driver record always throws.
QCoro::Task<DriverProfile> DriverRepository::loadDriverProfileStrict(bool requireDriver) {
  HttpClient& transport = transport_;
  QJsonObject user;
  try {
    AuthApi api(transport);
    // If this fails `user` stays empty, and readProfile() has only the driver record and its
    // defaults to draw on.
    user = co_await api.fetchCurrentUser();
  } catch (...) {
  }
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await transport.get(QStringLiteral("/api/Driver/Driver"));
  } catch (const HttpError& error) {
    failure = std::make_exception_ptr(ApiFailure::fromDio(error, QStringLiteral("دریافت پروفایل راننده انجام نشد.")));
  }
  if (failure) std::rethrow_exception(failure);
  const QJsonObject driver = driverRecordOf(response->data);
  // Without `requireDriver` an empty record is allowed, and the profile is then made from the
  // account and the defaults.
  if (requireDriver && driver.isEmpty())
    throw StateError(QStringLiteral("اطلاعات راننده برای این حساب از سرور دریافت نشد. اگر تازه ثبت\u200cنام کرده\u200cاید، منتظر تأیید بمانید."));
  DriverProfile profile = co_await readProfile(driver, user);
  QList<DriverTrip> history;
  try {
    // If the history cannot be read, the statistics are computed over an empty list.
    history = co_await loadTripHistory(100);
  } catch (...) {
  }
  addStatistics(profile, history, tehranToday(clock_));
  co_return profile;
}

QCoro::Task<DriverProfile> DriverRepository::loadDriverProfile() {
  try {
    co_return co_await loadDriverProfileStrict(false);
  } catch (...) {
  }
  // Reached when the strict read threw, so the caller gets a profile in every case and cannot see
  // from the call that it failed.
  co_return DriverProfile::fallback();
}

QCoro::Task<void> DriverRepository::updateDriverProfile(DriverProfile profile, WriteDoubts* doubts) {
  // Starts from the record as it was read, so fields this method does not set go back to the
  // server unchanged.
  QJsonObject body = profile.raw;
  body.insert(QStringLiteral("id"), profile.id);
  body.insert(QStringLiteral("name"), profile.name.trimmed());
  body.insert(QStringLiteral("phone"), profile.phone.trimmed());
  body.insert(QStringLiteral("vehicle"), profile.vehicle.trimmed());
  body.insert(QStringLiteral("licensePlateNumber"), profile.plate.trimmed());
  const auto setId = [&](const char* key, const std::optional<qint64>& id) {
    // An unset id leaves the value from the raw record in place; setting it to nullopt does not
    // clear it on the server.
    if (id) body.insert(QLatin1StringView(key), *id);
  };
  setId("cityId", profile.cityId);
  setId("neighborhoodId", profile.neighborhoodId);
  setId("certificatePictureId", profile.certificatePictureId);
  setId("vehicleCardPictureId", profile.vehicleCardPictureId);
  setId("profilePictureId", profile.profilePictureId);
  // Null fields are dropped, not sent. erase() returns the next position, so the iterator moves on
  // by itself in that case. {"cityId":null,"color":"red"} goes out as {"color":"red"}.
  for (auto it = body.begin(); it != body.end();) it = it.value().isNull() ? body.erase(it) : it + 1;
  const QString fallback = QStringLiteral("ویرایش اطلاعات راننده انجام نشد.");
  HttpClient& transport = transport_;
  // Both closures hold their own copy of the body and refer to the transport, not to `this`, so
  // running them does not need the repository.
  std::function<QCoro::Task<HttpResponse>()> send = [&transport, body, fallback]() -> QCoro::Task<HttpResponse> {
    co_return co_await sendWrite(transport, kPut, QStringLiteral("/api/Driver/Driver"), body, fallback, fallback);
  };
  // The edit holds when the record carries every field it sent.
  std::function<QCoro::Task<bool>()> holds = [&transport, body]() -> QCoro::Task<bool> {
    const HttpResponse read = co_await transport.get(QStringLiteral("/api/Driver/Driver"));
    const QJsonObject stored = driverRecordOf(read.data);
    // Without a record it cannot be told whether the write arrived, so this throws the unknown
    // outcome and answers neither true nor false.
    if (stored.isEmpty()) throw StateError(kWriteOutcomeUnknown);
    // Only these seven keys are compared, and of them only those that were sent.
    for (const char* key : {"name", "phone", "vehicle", "licensePlateNumber", "certificatePictureId", "vehicleCardPictureId", "profilePictureId"}) {
      const QJsonValue sent = at(body, key);
      if (sent.isUndefined()) continue;
      const QJsonValue held = at(stored, key);
      // Numbers are compared as integers and the rest as strings. A sent id of 12 needs a stored
      // 12; a blank text that was sent also matches a field the record lacks, as both read as an
      // empty string.
      if (sent.isDouble() ? asNullableInt(held) != std::optional<qint64>(sent.toInteger()) : held.toString() != sent.toString()) co_return false;
    }
    co_return true;
  };
  SettledWriteDoubt doubt{.doubts = doubts, .key = QStringLiteral("driver/profile")};
  co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
}

QCoro::Task<qint64> DriverRepository::uploadDriverPicture(QByteArray bytes, QString fileName) {
  // The application's one upload routine (three hosts), under the driver's texts.
  auto uploader = std::make_shared<CompanionPansionRepository>(transport_, fileHost_);
  // The shared pointer in this frame keeps the uploader alive until the upload ends.
  const int id = co_await uploader->uploadPansionPicture(
      std::move(bytes), std::move(fileName),
      {.refusalFallback = QStringLiteral("عملیات در سرور ناموفق بود."), .exhaustedText = QStringLiteral("آپلود تصویر انجام نشد؛ دوباره تلاش کنید.")});
  // Only the picture is stored by now. The profile names it once the caller puts this id into one
  // of the profile's picture ids and sends that with updateDriverProfile().
  co_return id;
}

}  // namespace brivel
