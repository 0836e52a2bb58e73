// The school records' readers as tables, and CompanionSchoolRepository over real HTTP on the
// stand-in back end: paging, failure paths, the start under every write fault, courses.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <ctime>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/tehran_date_cases.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;

// Malformed text gives an empty object here, not an error, so a typo in a literal reads the same
// as "{}" and shows up as missing fields.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// --- Readers ---------------------------------------------------------------------------------

TEST(SchoolJson, ValueReaders) {
  using namespace school_json;
  // Text must hold a whole number: "12.5" gives 0, while the JSON number 12.9 on the next line is
  // cut to 12. Spaces around the digits are allowed, so " 7 " gives 7.
  EXPECT_EQ(integer(QJsonValue(QStringLiteral("12.5"))), 0);
  EXPECT_EQ(integer(QJsonValue(12.9)), 12);
  EXPECT_EQ(integer(QJsonValue(QStringLiteral(" 7 "))), 7);
  // Unlike integer(), num() keeps the fraction of a number sent as text. A null value gives 0, so
  // a caller can't tell it from a real zero.
  EXPECT_DOUBLE_EQ(num(QJsonValue(QStringLiteral("12.5"))), 12.5);
  EXPECT_DOUBLE_EQ(num(QJsonValue()), 0);
  // The word null sent as text counts as no text, and it is recognised after trimming.
  EXPECT_EQ(text(QJsonValue(QStringLiteral("  null  "))), QString());
  EXPECT_EQ(text(QJsonValue(5)), QStringLiteral("5"));
  // A coordinate of zero means none was set, so the reader gives no value instead of a point at 0.
  EXPECT_FALSE(coordinate(parse(R"({"y":"0"})"), "y"));
  EXPECT_DOUBLE_EQ(*coordinate(parse(R"({"y":35.7})"), "y"), 35.7);
  // The blank "url" is passed over for "path", and the rooted path comes back as a full address.
  const std::optional<QString> stored = pictureUrl(parse(R"({"url":"  ","path":"/files/p.png"})"));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->startsWith(QStringLiteral("http")) && stored->endsWith(QStringLiteral("p.png"))) << stored->toStdString();
  // The first value is a number and can't be a picture, so the second is tried. The ASCII word on
  // the next line is neither an address nor a path and gives nothing.
  EXPECT_EQ(pictureUrl(QJsonValue(12), QJsonValue(QStringLiteral("https://cdn.example/x.png"))), QStringLiteral("https://cdn.example/x.png"));
  EXPECT_FALSE(pictureUrl(QJsonValue(QStringLiteral("plain"))));
  // The three list shapes; non-objects skipped.
  EXPECT_EQ(list(parse(R"({"list":[{"id":1},2]})")).size(), 1);
  // The same rows one level down, under "data". The line after this has "data" itself as the
  // array.
  EXPECT_EQ(list(parse(R"({"data":{"list":[{"id":1},{"id":2}]}})")).size(), 2);
  EXPECT_EQ(list(parse(R"({"data":[{"id":1}]})")).size(), 1);
  // "data" is an array here, not an object, so unwrap() gives back the whole reply and "isSuccess"
  // can still be read from it.
  EXPECT_EQ(unwrap(parse(R"({"isSuccess":true,"data":[1]})")).value("isSuccess"), QJsonValue(true));
  // The count is found inside "data" and accepted as text.
  EXPECT_EQ(totalCount(parse(R"({"data":{"totalCount":"250"}})")), 250);
}

// The paid rule is more than a list of ids. Ids 2, 3 and 5 are paid by themselves, but a cancelled
// row (4) counts as paid when money was taken: a walletPrice of "1000" makes it paid, while two
// zero prices do not.
TEST(SchoolReserveStatus, IdsLabelsAndPaidRule) {
  struct Case {
    const char* row;
    SchoolReserveStatus status;
    const char* label;
    // Held apart from the status because the two can differ for one row: a cancelled enrolment may
    // be either paid or unpaid.
    bool paid;
  };
  const Case cases[] = {
      {R"({"statusId":1})", SchoolReserveStatus::registered, "ثبت شده", false},
      {R"({"statusId":2})", SchoolReserveStatus::paid, "پرداخت شده", true},
      {R"({"statusId":"5"})", SchoolReserveStatus::started, "دوره شروع شده", true},
      {R"({"statusId":3})", SchoolReserveStatus::complete, "تکمیل شده", true},
      {R"({"statusId":4,"paymentPrice":0,"walletPrice":0})", SchoolReserveStatus::cancelled, "لغو شده", false},
      {R"({"statusId":4,"walletPrice":"1000"})", SchoolReserveStatus::cancelled, "لغو شده", true},
      {R"({"statusId":0})", SchoolReserveStatus::unknown, "نامشخص", false},
      {R"({"statusId":6})", SchoolReserveStatus::unknown, "نامشخص", false},
      {R"({})", SchoolReserveStatus::unknown, "نامشخص", false},
      // A whole real is that id (Qt's JSON keeps no difference); a fraction is no id.
      {R"({"statusId":2.0})", SchoolReserveStatus::paid, "پرداخت شده", true},
      {R"({"statusId":2.5})", SchoolReserveStatus::paid, "پرداخت شده", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const QJsonObject row = parse(c.row);
    // With "statusId" 2.5 the record's status is cut to 2 and reads as paid, while the paid rule
    // on the raw row wants a whole id and says no. The last case pins both answers.
    EXPECT_EQ(CompanionSchoolReserve::read(row).status, c.status);
    EXPECT_EQ(schoolReserveStatusLabel(c.status), QString::fromUtf8(c.label));
    EXPECT_EQ(isSchoolReservePaid(row), c.paid);
  }
  EXPECT_EQ(schoolReserveStatusKind(SchoolReserveStatus::started), CompanionStatusKind::progress);
  EXPECT_EQ(schoolReserveStatusKind(SchoolReserveStatus::cancelled), CompanionStatusKind::danger);
  EXPECT_EQ(schoolReserveStatusName(SchoolReserveStatus::paid), QStringLiteral("SchoolReserveStatus.paid"));
  // Id 2 has no course type of its own, so it must land on unknown and not on a neighbouring type.
  EXPECT_EQ(schoolCourseTypeFromId(2), SchoolCourseType::unknown);
  // Options are equal when their ids are, whatever the names: both have id 4 here, with "a" and
  // "b" as names.
  EXPECT_EQ(SchoolOption({4, QStringLiteral("a")}), SchoolOption({4, QStringLiteral("b")}));
}

TEST(CompanionSchoolReserve, ReadsTheRecord) {
  // The row mixes numbers, texts, nulls and blanks on purpose, so that each check below pins one
  // tolerance of the reader.
  const QJsonObject row = parse(R"({"id":"7","reserveCode":" SC-7 ","statusId":2,"isCancel":false,
    "schoolCourse":{"name":"اطاعت","courseTypeId":3,"commissionPercent":"10","school":{"id":4,"name":"مدرسه","city":{"name":"کرج"}}},
    "booker":{"firstName":" سارا ","lastName":"","mobile":"0912"},"userPet":{"name":"","isMale":true,"specificMedicene":"دارو"},
    "siteShare":null,"finalAmount":"1000","petVolanTrip":{"price":5,"isPaid":"true"},"scheduledAt":"2025-01-05T10:00:00+03:30"})");
  const CompanionSchoolReserve r = CompanionSchoolReserve::read(row);
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.reserveCode, QStringLiteral("SC-7"));
  EXPECT_EQ(r.schoolId, 4);  // the course has no "schoolId": the school's id
  EXPECT_EQ(r.schoolCityName, QStringLiteral("کرج"));
  // The first name is trimmed and the empty last name adds no trailing space.
  EXPECT_EQ(r.bookerName, QStringLiteral("سارا"));
  ASSERT_TRUE(r.pet);
  // A blank pet name is replaced by a general word, so a list never shows an empty title for this
  // pet.
  EXPECT_EQ(r.pet->name, QStringLiteral("پت"));
  EXPECT_EQ(r.pet->sex, QStringLiteral("نر"));
  // The key is spelled "specificMedicene", unlike the field. Correcting the spelling in the reader
  // would lose this text.
  EXPECT_EQ(r.pet->specificMedicine, QStringLiteral("دارو"));
  // These amounts are optional and take a JSON number alone: null gives no value, and so does the
  // text "1000" on the next line. The commission percent below is laxer and reads "10" as 10.
  EXPECT_FALSE(r.siteShare);
  EXPECT_FALSE(r.finalAmount);
  ASSERT_TRUE(r.petTrip);
  // The text "true" is not the boolean true, so the trip stays unpaid.
  EXPECT_FALSE(r.petTrip->isPaid);
  EXPECT_DOUBLE_EQ(r.commissionPercent, 10);
  ASSERT_TRUE(r.scheduledAt);
  EXPECT_EQ(test::tehranWallText(*r.scheduledAt), QStringLiteral("2025-01-05T10:00:00.000"));
  // Startable with status 2, no cancel and course type 3.
  EXPECT_TRUE(r.canStart());
  // All name parts are blank, so the general user name is shown in their place.
  EXPECT_EQ(CompanionSchoolReserve::read(parse(R"({"booker":{"fullName":" ","firstName":"","lastName":" "}})")).bookerName, QStringLiteral("کاربر بریول"));
  // A zero sent as a number is a real share and must stay apart from a missing one.
  EXPECT_DOUBLE_EQ(*CompanionSchoolReserve::read(parse(R"({"siteShare":0})")).siteShare, 0);
  // fromJson() refuses a row with id 0, where read() accepts rows with no id at all, as the lines
  // above use it.
  EXPECT_FALSE(CompanionSchoolReserve::fromJson(parse(R"({"id":0})")));
}

TEST(CompanionSchoolReserve, CanCompleteAtTehranNow) {
  // Ten o'clock in Tehran is the instant every case is judged at. A session at exactly that minute
  // can be completed, one a minute later cannot, and a row with no scheduled time is not held
  // back. Text without an offset is taken as Tehran time.
  const QDateTime now = QDateTime::fromString(QStringLiteral("2025-01-05T10:00:00+03:30"), Qt::ISODate);
  struct Case {
    const char* row;
    bool complete;
  };
  const Case cases[] = {
      {R"({"statusId":2})", true},
      {R"({"statusId":5,"scheduledAt":"2025-01-05T10:00:00"})", true},
      {R"({"statusId":2,"scheduledAt":"2025-01-05T06:31:00Z"})", false},  // 10:01 Tehran
      {R"({"statusId":2,"isCancel":true})", false},
      {R"({"statusId":1})", false},
      {R"({"statusId":3})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CompanionSchoolReserve::read(parse(c.row)).canComplete(now), c.complete) << c.row;
}

// Every school date reads the same under any machine zone.
TEST(SchoolDates, TehranWallClockUnderAnyZone) {
  // An unset variable and an empty one both read as empty here, so the restore at the end treats
  // them alike and unsets it.
  const QByteArray saved = qgetenv("TZ");
  for (const char* zone : {"UTC", "Asia/Tehran", "America/New_York"}) {
    SCOPED_TRACE(zone);
    qputenv("TZ", zone);
    // Changing the variable alone is not enough: tzset() makes the C library take up the new zone
    // before any date is read.
    tzset();
    for (const test::TehranDateCase& c : test::kTehranDateCases) {
      SCOPED_TRACE(c.text);
      QJsonObject row{{"createDate", QString::fromLatin1(c.text)}, {"scheduledAt", QString::fromLatin1(c.text)}};
      const CompanionSchoolReserve r = CompanionSchoolReserve::read(row);
      // A text that gives no date is compared as an empty string, so the same line checks both
      // readable and unreadable cases.
      EXPECT_EQ(r.createDate ? test::tehranWallText(*r.createDate) : QString(), test::expectedWallText(c));
      EXPECT_EQ(r.scheduledAt ? test::tehranWallText(*r.scheduledAt) : QString(), test::expectedWallText(c));
      const SchoolSettlement s = SchoolSettlement::fromJson(QJsonObject{{"createDate", QString::fromLatin1(c.text)}});
      EXPECT_EQ(s.createDate ? test::tehranWallText(*s.createDate) : QString(), test::expectedWallText(c));
      // A fixed instant stands in for the present, so the fallback checked below does not depend
      // on when the test runs.
      const QDateTime now = test::tehranInstant(test::kTehranDateCases[0]);
      const CompanionSchoolCourse course = schoolCourseFromJson(
          QJsonObject{{"firstSessionDate", QString::fromLatin1(c.text)}, {"schoolCourseSessions", QJsonArray{QJsonObject{{"sessionDate", QString::fromLatin1(c.text)}}}}},
          now);
      EXPECT_EQ(course.firstSessionDate ? test::tehranWallText(*course.firstSessionDate) : QString(), test::expectedWallText(c));
      // A session's date is not optional. When the text can't be read the session takes the "now"
      // passed in, while the course's first session date above stays empty.
      EXPECT_EQ(test::tehranWallText(course.sessions.first().sessionDate), c.tehran ? test::expectedWallText(c) : test::tehranWallText(now));
    }
  }
  // The zone belongs to the whole process. Left at the last one, it would change the local time
  // seen by tests that run after this one.
  if (saved.isEmpty()) qunsetenv("TZ");
  else qputenv("TZ", saved);
  tzset();
}

TEST(CompanionSchoolCourse, ReadsTheRecord) {
  const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-10T12:00:00+03:30"), Qt::ISODate);
  const CompanionSchoolCourse c = schoolCourseFromJson(parse(R"({"id":9,"courseTypeId":2,"fullRefundHoursBeforeStart":"abc",
    "acceptedPets":[{"id":1,"pet":{"name":"سگ"},"petBreed":{"name":"پودل"}},3],
    "schoolCourseVideos":[{"sortOrder":2,"active":"false"},{"sortOrder":1,"active":false,"durationSeconds":null}],
    "schoolCourseSessions":[{"sessionDate":"2025-03-12T10:00:00"},{"sessionDate":"2025-03-11T10:00:00"}]})"),
                                                       now);
  EXPECT_EQ(c.courseType, SchoolCourseType::unknown);
  // A missing "capacity" means no limit. A capacity of 0, checked further down, is a limit of none
  // and must not be read as unlimited.
  EXPECT_TRUE(c.unlimitedCapacity);
  // Unreadable text gives 0 here, but the missing refund percent on the next line stays without a
  // value.
  EXPECT_EQ(c.fullRefundHoursBeforeStart, 0);
  EXPECT_FALSE(c.lateCancelRefundPercent);
  // The stray 3 in the array is skipped, leaving one pet.
  ASSERT_EQ(c.acceptedPets.size(), 1);
  EXPECT_EQ(c.acceptedPets.first().label(), QStringLiteral("سگ • پودل"));
  ASSERT_EQ(c.videos.size(), 2);
  // Videos arrive in the order 2, 1 and are sorted by "sortOrder", so the boolean false now
  // belongs to index 0 and the text "false" to index 1.
  EXPECT_EQ(c.videos[0].sortOrder, 1);
  EXPECT_FALSE(c.videos[0].active);
  EXPECT_TRUE(c.videos[1].active);  // only the boolean false
  // The video row names no course, so it takes the id of the course that holds it.
  EXPECT_EQ(c.videos[1].schoolCourseId, 9);
  // Sessions are sorted by date too: the row sent second, on the 11th, comes first.
  EXPECT_LT(c.sessions[0].sessionDate, c.sessions[1].sessionDate);
  const CompanionSchoolCourse limited = schoolCourseFromJson(parse(R"({"capacity":0})"), now);
  EXPECT_FALSE(limited.unlimitedCapacity);
  // Options without a usable id are dropped: "0" and "x" both go, and 3 stays even though its name
  // reads as empty.
  const QList<SchoolOption> options = schoolOptionsFromRows({parse(R"({"id":"0"})"), parse(R"({"id":"x"})"), parse(R"({"id":3,"name":" null "})")});
  ASSERT_EQ(options.size(), 1);
  EXPECT_EQ(options.first().id, 3);
  EXPECT_EQ(options.first().name, QString());
  SchoolVideo v;
  v.schoolCourseId = 9;
  v.name = QStringLiteral(" ویدیو ");
  // QJsonObject keeps its keys sorted, so the expected bytes are in alphabetical order whatever
  // order toJson() fills them in. The name is trimmed, and an unset duration is sent as null, not
  // left out.
  EXPECT_EQ(QJsonDocument(v.toJson()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"active":true,"durationSeconds":null,"fileId":0,"name":"ویدیو","schoolCourseId":9,"sortOrder":0})"));
}

// --- Failure text ----------------------------------------------------------------------------

TEST(SchoolErrorText, OneReadableSentence) {
  // A readable Persian sentence passes through unchanged; the cases after it fall back to the
  // caller's text.
  EXPECT_EQ(schoolErrorText(std::make_exception_ptr(StateError(QStringLiteral("ظرفیت دوره پر است.")))), QStringLiteral("ظرفیت دوره پر است."));
  // English or markup from the server never reaches the user.
  EXPECT_EQ(schoolErrorText(std::make_exception_ptr(StateError(QStringLiteral("NullReferenceException at Foo"))), QStringLiteral("نشد")),
            QStringLiteral("نشد"));
  // Markup is refused even when the words inside it are Persian.
  EXPECT_EQ(schoolErrorText(std::make_exception_ptr(StateError(QStringLiteral("<b>خطا</b>"))), QStringLiteral("نشد")), QStringLiteral("نشد"));
  EXPECT_EQ(schoolErrorText(std::make_exception_ptr(ApiFailure(QString())), QStringLiteral("نشد")), QStringLiteral("نشد"));
  // An exception of an unrelated type shows nothing of its own text. With no fallback given, the
  // general sentence is used.
  EXPECT_EQ(schoolErrorText(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("انجام نشد."));
  // Builds a failure with a bare status, or with no response at all when the status is empty, as
  // when no answer arrived.
  const auto http = [](std::optional<int> status) {
    HttpRequestOptions request;
    std::optional<HttpResponse> response;
    if (status) {
      response.emplace();
      response->statusCode = *status;
    }
    return std::make_exception_ptr(HttpError(HttpErrorType::BadResponse, request, response, QStringLiteral("x")));
  };
  // The status is shown in Persian digits, so a search for "404" in the sentence would not find
  // it.
  EXPECT_TRUE(schoolErrorText(http(404)).contains(QStringLiteral("۴۰۴")));
  EXPECT_TRUE(schoolErrorText(http(403)).startsWith(QStringLiteral("برای این کار")));
  EXPECT_EQ(schoolErrorText(http(401)), QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید."));
  // With no response the caller's text comes first, and the connection sentence is used when that
  // text is empty. The next line shows the other side.
  EXPECT_EQ(schoolErrorText(http(std::nullopt), QString()), QStringLiteral("ارتباط با سرور انجام نشد."));
  EXPECT_EQ(schoolErrorText(http(std::nullopt), QStringLiteral("نشد")), QStringLiteral("نشد"));
}

// --- Over HTTP -------------------------------------------------------------------------------

class CompanionSchoolRepositoryTest : public test::DioClientFixture {
 protected:
  // The base set-up runs first because the sign-in and the client used below come from that
  // fixture.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("school"));
    repository_ = std::make_unique<CompanionSchoolRepository>(http(), &clock_);
  }
  // Matches the path exactly, with the query kept apart, and keeps the order of arrival, so
  // first() is the earliest matching request still in the log.
  QList<be::LoggedRequest> arrivals(const QByteArray& method, const QString& path) {
    QList<be::LoggedRequest> out;
    for (const be::LoggedRequest& e : backend().requestLog())
      if (e.method == method && e.path == path) out.append(e);
    return out;
  }
  // Reads the back end's store directly, so it adds nothing to the request log and no fault can
  // touch it. The id must be an existing row, since the lookup is dereferenced at once.
  int status(qint64 id) { return int(backend().store().byId(QStringLiteral("school_reserves"), id)->value("statusId").toDouble()); }

  // Declared before the repository, which holds a pointer to it, so that it is destroyed after the
  // repository.
  test::ManualClock clock_;
  std::unique_ptr<CompanionSchoolRepository> repository_;
};

TEST_F(CompanionSchoolRepositoryTest, LoadReservesCollectsPaidOnesNewestFirst) {
  const SchoolReservesResult page = runTask(repository_->loadReserves(1, std::nullopt, std::nullopt, 1, 20));
  // Whole server pages: at least twenty, and the server's count of every row.
  EXPECT_GE(page.items.size(), 20);
  // The total counts the server's rows before unpaid ones are hidden, so it can't be used as the
  // number of items to expect.
  EXPECT_GT(page.total, 40);
  EXPECT_GT(page.hiddenUnpaid, 0);
  // Newest first, with the larger id first on equal dates. A row without a date counts as the
  // epoch and so sorts behind the dated ones.
  for (int i = 1; i < page.items.size(); ++i) {
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);
    const auto& a = page.items[i - 1];
    const auto& b = page.items[i];
    EXPECT_TRUE(a.createDate.value_or(epoch) > b.createDate.value_or(epoch) || (a.createDate.value_or(epoch) == b.createDate.value_or(epoch) && a.id > b.id));
  }
  const QList<be::LoggedRequest> sent = arrivals("GET", QStringLiteral("/api/Provider/SchoolReserve"));
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_EQ(sent.first().queryValue(QStringLiteral("SchoolId")), QStringLiteral("1"));
}

// A course whose pages are mostly unpaid: at most ten server pages for one call.
TEST_F(CompanionSchoolRepositoryTest, LoadReservesReadsAtMostTenPages) {
  // Ten pages of 20 rows give the 200 rows read here, out of 230 for the course.
  const SchoolReservesResult page = runTask(repository_->loadReserves(std::nullopt, 35, std::nullopt, 1, 20));
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/SchoolReserve")).size(), 10);
  // The caller goes on from lastPage + 1, which is why the second call below asks for page 11, not
  // page 2.
  EXPECT_EQ(page.lastPage, 10);
  EXPECT_EQ(page.total, 230);
  EXPECT_EQ(page.items.size(), 17);  // every twelfth of 200 rows
  EXPECT_EQ(page.hiddenUnpaid, 200 - 17);
  // Cleared so that first() at the end looks at the second call's requests alone.
  backend().clearRequestLog();
  const SchoolReservesResult next = runTask(repository_->loadReserves(std::nullopt, 35, std::nullopt, 11, 20));
  EXPECT_EQ(next.lastPage, 12);  // the server ran out
  // Pages 11 and 12 hold the remaining 30 rows, and at one paid row in twelve that leaves three.
  EXPECT_EQ(next.items.size(), 3);
  // No school selected: no "SchoolId".
  EXPECT_TRUE(arrivals("GET", QStringLiteral("/api/Provider/SchoolReserve")).first().queryValue(QStringLiteral("SchoolId")).isNull());
}

TEST_F(CompanionSchoolRepositoryTest, ARefusalIsAFailureNotAnEmptyList) {
  const QString path = QStringLiteral("/api/Provider/SchoolReserve");
  struct Case {
    const char* name;
    // Drops the result of each call, so loaders with different return types fit one table. The
    // lambdas are coroutines that reach their captures through the closure, so the table must
    // outlive each run.
    std::function<QCoro::Task<void>()> run;
  };
  const Case cases[] = {
      {"loadReserves", [&]() -> QCoro::Task<void> { co_await repository_->loadReserves(1); }},
      {"loadAllPaidReserves", [&]() -> QCoro::Task<void> { co_await repository_->loadAllPaidReserves(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The refusal comes with HTTP status 200, so the status alone would let it pass as a list with
    // no rows.
    backend().addFault(be::FaultRule::jsonBody("GET", path, 200, QJsonObject{{"isSuccess", false}, {"message", "مدرسه غیرفعال است."}}));
    try {
      runTask(c.run());
      ADD_FAILURE() << "no failure";
    } catch (const ApiFailure& failure) {
      EXPECT_EQ(failure.message(), QStringLiteral("مدرسه غیرفعال است."));
    }
    // Each case starts with no rule left over from the one before.
    backend().clearFaults();
  }
  // Without a message in the reply the refusal must still be thrown, not turned into an empty
  // list.
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/SchoolCoursePet"), 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_THROW(runTask(repository_->loadCoursePets(31)), ApiFailure);
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/PetBreed"), 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_THROW(runTask(repository_->breeds(1)), ApiFailure);
}

TEST_F(CompanionSchoolRepositoryTest, SendKeepsItsFailurePathsApart) {
  const QString path = QStringLiteral("/api/Provider/SchoolReserve/101/Start");
  HttpClient& client = http();
  // send() is given a function that makes the request, not a request already under way, so each
  // start() sends a fresh PUT. The second argument is the text for a refusal that brings none.
  const auto start = [&] { return repository_->send([&client, path] { return client.put(path); }, QStringLiteral("نشد")); };
  // Status 200 with "isSuccess" false becomes a StateError carrying the fallback text.
  backend().addFault(be::FaultRule::jsonBody("PUT", path, 200, QJsonObject{{"isSuccess", false}}));
  try {
    runTask(start());
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("نشد"));
  }
  backend().clearFaults();
  // A 403 takes the other path: an ApiFailure with the account sentence, and the caller's fallback
  // is not used.
  backend().addFault(be::FaultRule::jsonBody("PUT", path, 403, QJsonObject{{"isSuccess", false}}));
  try {
    runTask(start());
    ADD_FAILURE();
  } catch (const ApiFailure& e) {
    EXPECT_EQ(e.message(), kSchoolAccountText);
  }
  backend().clearFaults();
  // "isSuccess" as the text false passes.
  backend().addFault(be::FaultRule::jsonBody("PUT", path, 200, QJsonObject{{"isSuccess", "false"}, {"data", QJsonArray{}}}));
  // The reply comes back as sent, with "isSuccess" still a text and not turned into a boolean.
  EXPECT_EQ(runTask(start()).value("isSuccess"), QJsonValue(QStringLiteral("false")));
}

TEST_F(CompanionSchoolRepositoryTest, AllPagesStops) {
  const QString path = QStringLiteral("/api/Provider/SchoolReserve");
  const QList<QJsonObject> all = runTask(repository_->allPages(path));
  EXPECT_EQ(all.size(), 281);  // three pages: 100, 100, 81
  // No fourth request follows the short page of 81 rows.
  EXPECT_EQ(arrivals("GET", path).size(), 3);
  // Caller's paging keys are overridden.
  backend().clearRequestLog();
  runTask(repository_->allPages(path, {{QStringLiteral("PageSize"), QStringLiteral("5")}}));
  EXPECT_EQ(arrivals("GET", path).first().queryValue(QStringLiteral("PageSize")), QStringLiteral("100"));
}

TEST_F(CompanionSchoolRepositoryTest, StartRecordsAnInPersonCourse) {
  // The row starts at status 2, and the server's own record must show 5 afterwards, not just a
  // call that returned.
  runTask(repository_->startReserve(101));
  EXPECT_EQ(status(101), 5);
  // A video course's enrolment is refused (400) with the server's text.
  try {
    runTask(repository_->startReserve(102));
    ADD_FAILURE();
  } catch (const ApiFailure& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("شروع دوره فقط")));
  }
}

// One arrival for each fault; what the server holds decides what the caller is told.
TEST_F(CompanionSchoolRepositoryTest, StartUnderEveryWriteFault) {
  using test::WriteFault;
  for (WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    // Puts enrolment 101 back to status 2. Without it, a start stored under one fault would decide
    // the outcome of the next.
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    // A new repository for each fault, because one that met a lost answer may remember the doubt
    // and read before it sends, as the next test shows.
    CompanionSchoolRepository repository(http(), &clock_);
    const QString path = QStringLiteral("/api/Provider/SchoolReserve/101/Start");
    test::addWriteFault(backend(), f, QStringLiteral("PUT"), path);
    // Kept past the catch so that success and failure go through the same checks below.
    std::exception_ptr failure;
    try {
      runTask(repository.startReserve(101));
    } catch (...) {
      failure = std::current_exception();
    }
    // With StoredThenLost the write is kept though its answer never arrives, so the repository has
    // to find that out and report success.
    const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
    // Renewal is the one fault that brings a second PUT. For the others a second arrival would
    // mean the write was repeated blindly.
    EXPECT_EQ(arrivals("PUT", path).size(), f == WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(status(101), stored ? 5 : 2);
    // The caller sees success exactly when the store has changed, in both directions.
    EXPECT_EQ(failure == nullptr, stored);
    if (f == WriteFault::ActingForbidden) EXPECT_EQ(schoolErrorText(failure), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
    backend().clearFaults();
  }
}

// The answer lost and the read-back failed: told so, and the next press reads before it sends.
TEST_F(CompanionSchoolRepositoryTest, AStartInDoubtReadsBeforeSendingAgain) {
  const QString path = QStringLiteral("/api/Provider/SchoolReserve/101/Start");
  // The drop happens after the request is served, so the start is stored and just its answer is
  // lost.
  backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .drop = true, .afterServe = true});
  // The read-back of the same row fails as well, up to five times, which leaves the repository
  // with no way to tell the outcome.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/SchoolReserve/101"), .times = 5, .drop = true});
  try {
    runTask(repository_->startReserve(101));
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), kSchoolOutcomeUnknown);
  }
  backend().clearFaults();
  // This call finds the row already at 5 and returns without sending, so the log still holds the
  // single PUT from the first press.
  runTask(repository_->startReserve(101));
  EXPECT_EQ(arrivals("PUT", path).size(), 1);
  EXPECT_EQ(status(101), 5);
}

TEST_F(CompanionSchoolRepositoryTest, CoursesFallBackToThePublicList) {
  EXPECT_EQ(runTask(repository_->loadCourses(1)).size(), 8);
  EXPECT_FALSE(repository_->publicCoursesOnly());
  // The provider's own list refuses school 3 with 403, the status seen below, so the public list
  // is read and the flag tells the screen so.
  const QList<CompanionSchoolCourse> branch = runTask(repository_->loadCourses(3));
  ASSERT_EQ(branch.size(), 1);
  EXPECT_TRUE(repository_->publicCoursesOnly());
  // The public list failing too reports the first failure and leaves the flag clear.
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/SchoolCourse"), 500, QJsonObject{{"isSuccess", false}}));
  try {
    runTask(repository_->loadCourses(3));
    ADD_FAILURE();
  } catch (const HttpError& e) {
    // The 403 of the first request is reported, not the 500 of the fallback, since it says why the
    // public list was tried.
    EXPECT_EQ(e.statusCode(), 403);
  }
  // The earlier call had set the flag, so this shows that a failed load clears it and does not
  // leave an old answer.
  EXPECT_FALSE(repository_->publicCoursesOnly());
  backend().clearFaults();
  const CompanionSchoolCourse course = runTask(repository_->loadCourse(32));
  ASSERT_EQ(course.videos.size(), 2);
  EXPECT_EQ(course.videos.first().name, QStringLiteral("مقدمه"));
  EXPECT_EQ(runTask(repository_->loadCoursePets(31)).size(), 2);
  SchoolVideo video;
  video.schoolCourseId = 32;
  video.name = QStringLiteral("جلسهٔ سوم");
  // The video has no id yet and goes out as a single POST; the course then reads back three videos
  // where it had two.
  runTask(repository_->saveVideo(video));
  EXPECT_EQ(runTask(repository_->loadCourse(32)).videos.size(), 3);
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolCourseVideo")).size(), 1);
}

TEST_F(CompanionSchoolRepositoryTest, PaidReservesAndSettlements) {
  const QList<CompanionSchoolReserve> paid = runTask(repository_->loadAllPaidReserves());
  // Registered is the status that is always unpaid. Cancelled rows may appear, since some of them
  // were paid.
  for (const CompanionSchoolReserve& r : paid) EXPECT_NE(r.status, SchoolReserveStatus::registered);
  EXPECT_GT(paid.size(), 30);
  const QList<SchoolSettlement> settlements = runTask(repository_->loadSettlements());
  ASSERT_EQ(settlements.size(), 3);
  EXPECT_EQ(settlements[1].cardLastFour, QString());
  EXPECT_EQ(settlements[1].trackingCode, QString());
  // A settlement without a readable date stays without one, unlike a course session, which takes
  // the present time.
  EXPECT_FALSE(settlements[2].createDate);
  EXPECT_DOUBLE_EQ(settlements[2].paidPrice, 180000);
}

// A View-only member may read but not start.
TEST_F(CompanionSchoolRepositoryTest, AViewOnlyMemberCannotStart) {
  signInAs(QStringLiteral("admin"));
  // The fixture's acting state makes the calls that follow act as a member of provider 206, until
  // exit().
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 206}, {"providerUserId", 9003}}));
  EXPECT_FALSE(runTask(repository_->loadReserves(1)).items.isEmpty());
  try {
    runTask(repository_->startReserve(101));
    ADD_FAILURE();
  } catch (const ApiFailure& e) {
    EXPECT_EQ(e.statusCode(), 403);
  }
  acting_.exit();
  // The refusal must leave the row as it was, so the store is checked as well as the error.
  EXPECT_EQ(status(101), 2);
}

}  // namespace
}  // namespace brivel
