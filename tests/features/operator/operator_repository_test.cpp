// The operator repository's shared calls: one reserve's whole mapping (pure and over HTTP with its
// look-ups), the pet records' paging and order, and adding a record.
#include "app/features/operator/data/operator_repository.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <ctime>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/settled_write.h"
#include "app/core/reserves/data/operator_pet_records.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/state_error.h"
#include "tests/features/operator/operator_test_items.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/png_bytes.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Text that doesn't parse gives an empty object, so a typo in a row's JSON would quietly exercise
// the defaults instead of stopping the test.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A start time is padded as the clock pattern reads it: Latin digits only, what follows dropped,
// anything else as sent.
TEST(OperatorReserveItem, StartTimesArePaddedByTheClockPattern) {
  // The rows differ in where the pattern stops matching: "123:45" has three digits before the
  // colon and "9:" none after it, so both come back unchanged, while "19:05:59.5" matches as far
  // as the minutes.
  const struct {
    const char* json;
    QString label;
  } cases[] = {
      {R"({"startTime":"7:30:00"})", QStringLiteral("07:30")},       {R"({"time":"12:00 ظهر"})", QStringLiteral("12:00")},
      {R"({"startTime":"123:45"})", QStringLiteral("123:45")},       {R"({"startTime":"۹:۰۵"})", QStringLiteral("۹:۰۵")},
      {R"({"startTime":"x9:05"})", QStringLiteral("x9:05")},         {R"({"startTime":"9:"})", QStringLiteral("9:")},
      {R"({"startTime":" 9:05 "})", QStringLiteral("09:05")},        {R"({"startTime":"09:05"})", QStringLiteral("09:05")},
      {R"({"startTime":"19:05:59.5"})", QStringLiteral("19:05")},
  };
  // The label is checked through the whole fromRow mapping. No row has an end time, so the label
  // is the start time alone.
  for (const auto& c : cases) EXPECT_EQ(OperatorReserveItem::fromRow(parse(c.json)).timeLabel, c.label) << c.json;
}

// Each row is a small JSON reserve with the few fields that matter to one rule. Its check looks
// only at what those fields decide, so a new rule can get its own row without touching the others.
TEST(OperatorReserveItem, MapsEveryContext) {
  struct Row {
    const char* json;
    std::function<void(const OperatorReserveItem&)> check;
  };
  const Row rows[] = {
      {R"({})",
       [](const OperatorReserveItem& i) {
         // An empty row still gives a fully worded item: names, service and operator state fall
         // back to fixed texts, while ids and dates stay unset.
         EXPECT_EQ(i.petName, QStringLiteral("پت مراجع"));
         EXPECT_EQ(i.bookerName, QStringLiteral("کاربر بریول"));
         EXPECT_EQ(i.serviceName, QStringLiteral("خدمت کلینیک"));
         // The two gender defaults differ because the flags do. A pet without "isMale" reads as
         // female, a booker without "isFemale" as male.
         EXPECT_EQ(i.petGender, QStringLiteral("ماده"));
         EXPECT_EQ(i.bookerTitle, QStringLiteral("آقا"));
         EXPECT_EQ(i.operatorState, QStringLiteral("OperatorState_InComplete"));
         EXPECT_EQ(i.mode, CompanionReservationMode::center);
         EXPECT_EQ(i.timeLabel, QString());
         EXPECT_EQ(i.userPetId, std::nullopt);
         EXPECT_EQ(i.reserveDate, std::nullopt);
       }},
      // The first map of "userPets" wins over "userPet"; its inner "userPet" is the pet.
      {R"({"userPets":[7,{"id":5,"userPet":{"name":"پاپی","isMale":"1","pet":{"name":"سگ"},"breed":"پامرانین","age":"۲ سال"}}],
          "userPet":{"name":"دیگری"},"isFemale":1})",
       [](const OperatorReserveItem& i) {
         // The 7 at the head of "userPets" is not a map and is passed over, so the second entry is
         // used.
         EXPECT_EQ(i.petName, QStringLiteral("پاپی"));
         EXPECT_EQ(i.petKind, QStringLiteral("سگ"));
         EXPECT_EQ(i.petBreed, QStringLiteral("پامرانین"));
         // The flag arrives as the text "1" and still counts as true. "isFemale" below arrives as
         // the number 1 and does too.
         EXPECT_EQ(i.petGender, QStringLiteral("نر"));
         EXPECT_EQ(i.petAge, QStringLiteral("۲ سال"));
         EXPECT_EQ(i.userPetId, 5);  // the inner pet has no id: P's
         EXPECT_EQ(i.bookerTitle, QStringLiteral("خانم"));
       }},
      {R"({"pet":{"id":"12","petName":" میو ","kind":{"title":"گربه"},"birthday":"not a date"},"userPetId":3})",
       [](const OperatorReserveItem& i) {
         // "petName" stands in where the pet has no "name", and the spaces around it are trimmed.
         EXPECT_EQ(i.petName, QStringLiteral("میو"));
         EXPECT_EQ(i.petKind, QStringLiteral("گربه"));
         // A birthday that can't be read as a date is shown as sent instead of being dropped.
         EXPECT_EQ(i.petAge, QStringLiteral("not a date"));
         // The pet's own id, sent as text, goes before the row's "userPetId" of 3.
         EXPECT_EQ(i.userPetId, 12);
       }},
      {R"({"startTime":" 9:05 ","endTime":"9:5","companionAssistanceTypeId":"37"})",
       [](const OperatorReserveItem& i) {
         // The start is trimmed and padded to 09:05. The end "9:5" has a single minute digit, so
         // it is joined on as sent.
         EXPECT_EQ(i.timeLabel, QStringLiteral("09:05 تا 9:5"));
         // The type id counts as text too: "37" gives the online mode.
         EXPECT_EQ(i.modeLabel, QStringLiteral("آنلاین"));
       }},
      {R"({"companionTime":{"startTime":"10:00","endTime":"11:30"},"companionAssistance":{"companionAssistanceTypeId":39,
          "name":"ویزیت","companion":{"title":"کلینیک مهر"}}})",
       [](const OperatorReserveItem& i) {
         // The row has no times of its own, so both come from the nested "companionTime".
         EXPECT_EQ(i.timeLabel, QStringLiteral("10:00 تا 11:30"));
         // The type id is found inside "companionAssistance" when the row itself lacks it.
         EXPECT_EQ(i.mode, CompanionReservationMode::home);
         EXPECT_EQ(i.serviceName, QStringLiteral("ویزیت"));  // no assistance: the link's own name
         EXPECT_EQ(i.companionName, QStringLiteral("کلینیک مهر"));
       }},
      {R"({"companionAssistanceTypeId":40})", [](const OperatorReserveItem& i) { EXPECT_EQ(i.modeLabel, QStringLiteral("در مرکز")); }},
      // Cancelled and completed at once shows as cancelled.
      {R"({"isCancel":true,"doneDate":"2024-05-03T15:00:00","operatorStateId":2})",
       [](const OperatorReserveItem& i) {
         // All three flags are set together, so the order of the checks decides the title:
         // cancellation has to be looked at before completion.
         EXPECT_TRUE(i.isCancel);
         EXPECT_TRUE(i.isCompleted);
         EXPECT_TRUE(i.isCancelled);
         EXPECT_EQ(i.statusTitle, QStringLiteral("لغو شده"));
         EXPECT_EQ(i.statusKind, CompanionStatusKind::danger);
       }},
      {R"({"isDone":"true"})",
       [](const OperatorReserveItem& i) {
         // Here the text "true" is enough, unlike "operatorUnpaid" in a later row, which takes
         // only a real boolean.
         EXPECT_TRUE(i.isCompleted);
         EXPECT_EQ(i.statusTitle, QStringLiteral("تکمیل شده"));
       }},
      {R"({"operatorFinalPrice":0,"paymentPrice":100000,"walletPrice":20000,"price":"150000","discount":10000})",
       [](const OperatorReserveItem& i) {
         // Payment and wallet add up: 100000 + 20000 = 120000.
         EXPECT_EQ(i.paidAmount(), 120000);
         // A final price of 0 doesn't count as a price, so the listed one is used: 150000 - 10000
         // discount - 120000 paid = 20000.
         EXPECT_EQ(i.remainingAmount(), 20000);
       }},
      {R"({"operatorFinalPrice":150000,"operatorUnpaid":true,"prePaymentPrice":50000})",
       [](const OperatorReserveItem& i) {
         // The prepayment alone makes up the paid amount here, which leaves 150000 - 50000 =
         // 100000 still to pay.
         EXPECT_EQ(i.paidAmount(), 50000);
         EXPECT_EQ(i.remainingAmount(), 100000);
       }},
      {R"({"packagePrice":null,"totalPrice":90000,"paymentPrice":200000,"operatorUnpaid":"true"})",
       [](const OperatorReserveItem& i) {
         // A null "packagePrice" is passed over and the price comes from "totalPrice".
         EXPECT_EQ(i.price, 90000);
         EXPECT_FALSE(i.operatorUnpaid);  // only the boolean true
         // The payment of 200000 is more than the price of 90000; the remainder stops at 0 and
         // doesn't go negative.
         EXPECT_EQ(i.remainingAmount(), 0);
       }},
      {R"({"companionAssistancePackageOnlineSelection":{"companionAssistancePackageOnline":{"name":"ویدیو کال فوری با مربی"}},"callEndDate":""})",
       [](const OperatorReserveItem& i) {
         // The row has no type id, so the video call has to be recognised from the nested online
         // package.
         EXPECT_TRUE(i.isInAppVideo());
         EXPECT_TRUE(i.isInAppCall());
         // An empty "callEndDate" doesn't count as an ended call, so joining stays open.
         EXPECT_TRUE(i.canJoinCall());
       }},
      {R"({"companionAssistance":{"assistance":{"assistanceGroup":{"id":"4"},"picture":{"path":"s.png"}}},"userResponse":"true",
          "operatorDebtPaidDate":"2024-01-01","companionAssistancePackages":[{"title":"واکسن","description":"سالانه","price":"5","pictureUrl":"k.png"},{}]})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.assistanceGroupId, 4);
         // The text "true" is not taken for an answer; the response stays unset, as if the user
         // had not replied.
         EXPECT_EQ(i.userResponse, std::nullopt);
         // There is no separate flag in the row: the presence of the paid date is what marks the
         // debt as paid.
         EXPECT_TRUE(i.operatorDebtPaid);
         EXPECT_EQ(i.servicePictureUrl, DioClient::fileUrl(QStringLiteral("s.png")));
         // The check stops here on a wrong size, because the lines below index into the list.
         ASSERT_EQ(i.packages.size(), 2);
         // The price "5" comes as text and the picture path goes through fileUrl, so the whole
         // struct is compared after both conversions.
         EXPECT_EQ(i.packages[0], (ReservePackageInfo{QStringLiteral("واکسن"), QStringLiteral("سالانه"), 5, DioClient::fileUrl(QStringLiteral("k.png"))}));
         // An empty package is kept in the list under a default name, not dropped.
         EXPECT_EQ(i.packages[1].name, QStringLiteral("پکیج"));
         // With several packages the item's own package name is that of the first.
         EXPECT_EQ(i.packageName, QStringLiteral("واکسن"));
       }},
      {R"({"doDate":"2024-05-01T10:30:00","createDate":" 2024-04-28 "})",
       [](const OperatorReserveItem& i) {
         // Tehran's wall clock as written, whatever the machine's zone.
         EXPECT_EQ(i.dateLabel, QStringLiteral("1403/02/12 | 10:30"));
         // "doDate" carries no offset, so it is read as Tehran time. The expected value uses the
         // fixed offset instead of local time, which makes the comparison independent of the
         // machine.
         EXPECT_EQ(i.reserveDate, QDateTime(QDate(2024, 5, 1), QTime(10, 30), Qt::OffsetFromUTC, kTehranOffsetSeconds));
         // The creation date is kept as raw text, spaces included; reading it as a date is left to
         // whoever needs one.
         EXPECT_EQ(i.createDate, QStringLiteral(" 2024-04-28 "));
       }},
      {R"({"date":"فردا"})", [](const OperatorReserveItem& i) { EXPECT_EQ(i.dateLabel, QStringLiteral("فردا")); }},
  };
  for (const Row& r : rows) {
    // The checks run inside lambdas, so without the trace a failure would not tell which row it
    // belongs to. An ASSERT in a lambda ends only that check, and the later rows still run.
    SCOPED_TRACE(r.json);
    r.check(OperatorReserveItem::fromRow(parse(r.json)));
  }
}

TEST(OperatorPetRecord, SplitsTitleAndDescriptionAndSortsNewestFirst) {
  // In a raw string the \n stays a JSON escape, so it is the JSON parser that turns it into the
  // line breaks the name is split at.
  const OperatorPetRecord a = OperatorPetRecord::fromJson(parse(R"({"id":1,"name":"واکسن\n\n  دوز دوم  ","createDate":"2024-02-01T10:00:00"})"));
  // The first line becomes the title and the rest, trimmed, the description. This is the reverse
  // of how addPetRecord joins the two.
  EXPECT_EQ(a.title, QStringLiteral("واکسن"));
  EXPECT_EQ(a.description, QStringLiteral("دوز دوم"));
  EXPECT_EQ(a.operatorName, QStringLiteral("اپراتور کلینیک"));
  // A record may also come with title and summary already apart, and then nothing has to be split.
  const OperatorPetRecord b = OperatorPetRecord::fromJson(parse(R"({"id":2,"title":"ویزیت","summary":"خوب","operator":{"name":"زهرا"}})"));
  EXPECT_EQ(b.description, QStringLiteral("خوب"));
  EXPECT_EQ(b.operatorName, QStringLiteral("زهرا"));
  EXPECT_EQ(b.createDate, std::nullopt);

  // The input is out of order on purpose: records 1 and 3 share a date, 2 and 4 have none, and 5
  // is the newest but stands last.
  QList<OperatorPetRecord> records{b, a, OperatorPetRecord::fromJson(parse(R"({"id":3,"createDate":"2024-02-01T10:00:00"})")),
                                   OperatorPetRecord::fromJson(parse(R"({"id":4})")),
                                   OperatorPetRecord::fromJson(parse(R"({"id":5,"createDate":"2024-03-01T10:00:00"})"))};
  sortPetRecords(records);
  QList<qint64> ids;
  for (const auto& r : records) ids.append(r.id);
  // 5 is from March; 3 and 1 tie on 1 February, so the larger id goes first; 4 and 2 have no date
  // and follow in the same id order.
  EXPECT_EQ(ids, (QList<qint64>{5, 3, 1, 4, 2}));
  EXPECT_EQ(OperatorPetRecord::fromJson(parse("{}")).title, QStringLiteral("اقدام بالینی"));
}

// Members are public because the write table further down holds lambdas that reach the fixture
// through an OperatorRepositoryTest reference. Protected access would not allow that from a test's
// derived class.
class OperatorRepositoryTest : public test::DioClientFixture {
 public:
  // The base set-up comes first, since signing in and building the repository use the backend,
  // client and tokens it provides. Each test gets its own repository, so pictures remembered or
  // writes left in doubt don't carry over.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("operator"));
    repository_ = std::make_unique<OperatorRepository>(http(), tokens_.get(), backend().fileUrl());
  }
  // Counts requests of every method to the path, ignoring case; the comparison adds 0 or 1 for
  // each log entry.
  int count(const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.path.compare(path, Qt::CaseInsensitive) == 0;
    return n;
  }
  // Returns copies in log order, so the result stays usable after the log is cleared. The path
  // ignores case but the method must match exactly.
  QList<be::LoggedRequest> requests(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> found;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path.compare(path, Qt::CaseInsensitive) == 0) found.append(r);
    return found;
  }
  // Reads the backend's store directly, without a request, so it leaves the request log alone. A
  // missing row gives an empty object, and a comparison on its fields then fails in the ordinary
  // way.
  QJsonObject stored(const QString& collection, qint64 id) { return backend().store().byId(collection, id).value_or(QJsonObject()); }
  // It was given a raw pointer to the base's tokens_. As a member of the derived class it is
  // destroyed before the base's members.
  std::unique_ptr<OperatorRepository> repository_;
};

TEST_F(OperatorRepositoryTest, LoadsAReserveWithItsLookUps) {
  const std::optional<OperatorReserveItem> item = runTask(repository_->loadReserve(7001));
  // The item is dereferenced from here on, so a missing one must end the test.
  ASSERT_TRUE(item);
  EXPECT_EQ(item->petName, QStringLiteral("پاپی"));
  EXPECT_EQ(item->petBreed, QStringLiteral("پامرانین"));
  EXPECT_EQ(item->userPetId, 3001);
  EXPECT_EQ(item->timeLabel, QStringLiteral("09:00 تا 10:30"));  // from the time slot
  // A path relative to the file server is completed with fileUrl, while the booker's picture below
  // is already an absolute address and is kept as it is.
  EXPECT_EQ(item->petPictureUrl, DioClient::fileUrl(QStringLiteral("/StaticFile/pets/8001.png")));
  EXPECT_EQ(item->bookerPictureUrl, QStringLiteral("http://127.0.0.1:9/users/8002.jpg"));
  EXPECT_EQ(item->servicePictureUrl, DioClient::fileUrl(QStringLiteral("/StaticFile/services/501.png")));
  ASSERT_EQ(item->packages.size(), 2);
  EXPECT_EQ(item->packages[0].imageUrl, DioClient::fileUrl(QStringLiteral("/StaticFile/packages/8003.png")));
  EXPECT_EQ(item->mode, CompanionReservationMode::home);
  EXPECT_FALSE(item->address.isEmpty());  // the reserve's location, asked for by id
  EXPECT_TRUE(item->hasCoordinates());

  // A picture id is asked once per repository, a failed one too.
  backend().clearRequestLog();
  // The wildcard fails the look-ups of every picture, and the ten uses leave failures over for a
  // repeated request, which the count below would then show.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Common/Picture/*"), .times = 10, .status = 500});
  // A new repository is needed because the fixture's one has already looked these pictures up.
  OperatorRepository fresh(http());
  // A failed picture doesn't fail the load: the reserve is still returned and only its picture
  // address is missing.
  EXPECT_EQ(runTask(fresh.loadReserve(7001))->petPictureUrl, std::nullopt);
  EXPECT_EQ(runTask(fresh.loadReserve(7001))->petPictureUrl, std::nullopt);
  EXPECT_EQ(count(QStringLiteral("/api/Common/Picture/8001")), 1);
}

TEST_F(OperatorRepositoryTest, AReserveThatCannotBeReadIsNone) {
  // An unknown id gives an empty optional, not an exception. The two cases below, a success answer
  // with empty data and a dropped connection, must look the same to the caller.
  EXPECT_EQ(runTask(repository_->loadReserve(424242)), std::nullopt);
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/CompanionReserve/7001"), 200,
                                             QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), QJsonObject{}}}));
  EXPECT_EQ(runTask(repository_->loadReserve(7001)), std::nullopt);
  // Two drops are armed, so a single repeat of the request would be dropped as well.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Operator/CompanionReserve/7001"), .times = 2, .drop = true});
  EXPECT_EQ(runTask(repository_->loadReserve(7001)), std::nullopt);
}

TEST_F(OperatorRepositoryTest, PetRecordPaging) {
  // Twelve records of the seed pet, twenty a page on the server: one page of 12 < 100 ends it.
  const QList<OperatorPetRecord> records = runTask(repository_->loadPetRecordsStrict(3001));
  // The size is asserted because first() and last() may not be called on an empty list.
  ASSERT_EQ(records.size(), 12);
  EXPECT_EQ(records.first().id, 7111);  // 2024-03-01
  EXPECT_EQ(records.last().id, 7110);   // undated ones last, the larger id first
  const auto log = backend().requestLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0].queryValue(QStringLiteral("UserPetId")), QStringLiteral("3001"));
  // Pages are counted from 1, not from 0.
  EXPECT_EQ(log[0].queryValue(QStringLiteral("PageIndex")), QStringLiteral("1"));
  EXPECT_EQ(log[0].queryValue(QStringLiteral("PageSize")), QStringLiteral("100"));

  // Without a pet nothing is asked: the list without "UserPetId" is every pet's.
  backend().clearRequestLog();
  // Zero and negative ids are both turned away before any request, by the lenient and the strict
  // call alike.
  EXPECT_TRUE(runTask(repository_->loadPetRecords(0)).isEmpty());
  EXPECT_TRUE(runTask(repository_->loadPetRecordsStrict(-1)).isEmpty());
  EXPECT_TRUE(backend().requestLog().isEmpty());

  // One answer of the server. Without a total, "totalCount" is left out of the answer altogether.
  struct Page {
    int rows;
    std::optional<int> total;
  };
  // The answers to be served in order, and how many requests the loader should make for them.
  struct Row {
    QList<Page> pages;
    int requests;
  };
  const Row rows[] = {
      {{{100, std::nullopt}, {100, std::nullopt}, {3, std::nullopt}}, 3},  // a full page without a total asks on
      {{{99, std::nullopt}}, 1},
      {{{100, 100}}, 1},                                               // the total is reached
      {{{100, 250}, {100, 250}, {50, 250}}, 3},
  };
  // Faults left over from a row that asked for too few pages must be cleared, or they would answer
  // the next row's requests.
  for (const Row& r : rows) {
    backend().clearRequestLog();
    backend().clearFaults();
    // One fault is queued per page, and each answers the next request in turn.
    for (const Page& p : r.pages) {
      QJsonArray list;
      for (int i = 0; i < p.rows; ++i) list.append(QJsonObject{{QStringLiteral("id"), i + 1}});
      QJsonObject data{{QStringLiteral("list"), list}};
      // The key is added only when there is a total, because a missing total and a total of 0 are
      // different things to the loader.
      if (p.total) data.insert(QStringLiteral("totalCount"), *p.total);
      backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/UserPetRecord"), 200,
                                                 QJsonObject{{QStringLiteral("data"), data}}));
    }
    runTask(repository_->loadPetRecordsStrict(3001));
    // With a total of 250 the loader holds 100, then 200, then 250 rows and stops after three
    // requests. Without a total only a short page ends it, so 99 rows need one request.
    EXPECT_EQ(backend().requestLog().size(), r.requests);
  }

  // Fifty full pages at most.
  backend().clearRequestLog();
  QJsonArray full;
  for (int i = 0; i < 100; ++i) full.append(QJsonObject{{QStringLiteral("id"), i}});
  // The answer is good for 60 requests, more than the 50 expected, so it is the loader's own limit
  // that ends the loop. The list also sits at the top level here, not under "data".
  be::FaultRule endless = be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/UserPetRecord"), 200,
                                                  QJsonObject{{QStringLiteral("list"), full}}, 60);
  backend().addFault(endless);
  // 50 pages of 100 rows make 5000. Each page repeats the ids 0 to 99, so this also shows that
  // rows are not merged by id.
  EXPECT_EQ(runTask(repository_->loadPetRecordsStrict(3001)).size(), 5000);
  EXPECT_EQ(backend().requestLog().size(), 50);
}

TEST_F(OperatorRepositoryTest, StrictRecordsPassFailuresOnTheOtherGivesNone) {
  // There is one failure for each of the two calls: the first call uses one up and returns an
  // empty list, the second must throw.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Operator/UserPetRecord"), .times = 2, .status = 500});
  EXPECT_TRUE(runTask(repository_->loadPetRecords(3001)).isEmpty());
  EXPECT_ANY_THROW(runTask(repository_->loadPetRecordsStrict(3001)));
  // A "list" that is not an array counts as a failure. Read as empty, it would look like a pet
  // without records.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/UserPetRecord"), 200,
                                             QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), 5}}}}));
  EXPECT_ANY_THROW(runTask(repository_->loadPetRecordsStrict(3001)));
}

TEST_F(OperatorRepositoryTest, AddPetRecordBody) {
  runTask(repository_->addPetRecord(3001, QStringLiteral("  واکسن  "), QStringLiteral("  ")));
  runTask(repository_->addPetRecord(3001, QStringLiteral("ویزیت"), QStringLiteral(" تب داشت ")));
  QList<be::LoggedRequest> log;
  // Only the writes are kept, since adding a record also reads the pet's records and those
  // requests are in the log too.
  for (const auto& e : backend().requestLog())
    if (e.method == "POST") log.append(e);
  ASSERT_EQ(log.size(), 2);
  // The whole object is compared, so a blank description must add neither a key nor trailing line
  // breaks to the name.
  EXPECT_EQ(log[0].json().toObject(), (QJsonObject{{QStringLiteral("userPetId"), 3001}, {QStringLiteral("name"), QStringLiteral("واکسن")}}));
  // Title and description travel in one "name" with an empty line between them, the form
  // OperatorPetRecord::fromJson takes apart again.
  EXPECT_EQ(log[1].json().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("ویزیت\n\nتب داشت"));
  const QList<OperatorPetRecord> records = runTask(repository_->loadPetRecordsStrict(3001));
  // Twelve seeded records and the two just added.
  EXPECT_EQ(records.size(), 14);

  backend().clearRequestLog();
  try {
    // Without a pet the call fails before sending, yet the failure names the method and path the
    // request would have had.
    runTask(repository_->addPetRecord(0, QStringLiteral("x")));
    // Without this line a call that doesn't throw would pass unnoticed. FAIL returns from the test
    // instead of throwing, so the catch below doesn't swallow it.
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f.message(), OperatorRepository::kNoPet);
    EXPECT_EQ(f.method(), QStringLiteral("POST"));
    EXPECT_EQ(f.path(), QStringLiteral("/api/Operator/UserPetRecord"));
  }
  EXPECT_TRUE(backend().requestLog().isEmpty());

  // The HTTP status is 200, so the refusal shows only in "isSuccess". The answer has no message,
  // which is why the repository's own text is expected.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Operator/UserPetRecord"), 200,
                                             QJsonObject{{QStringLiteral("isSuccess"), false}}));
  try {
    runTask(repository_->addPetRecord(3001, QStringLiteral("x")));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f.message(), QStringLiteral("ثبت پرونده پت انجام نشد."));
  }
}

using test::datedItem;
using test::idsOf;
using test::tehran;

TEST(OperatorReserveSort, NewestFirstByCreationElseReserveTime) {
  QList<OperatorReserveItem> items{
      datedItem(1, std::nullopt),                                    // neither: last, larger id first
      datedItem(2, std::nullopt),
      datedItem(3, tehran(2024, 5, 2, 10)),                          // no creation: its reserve time
      datedItem(4, tehran(2024, 1, 1, 10), QStringLiteral("2024-05-03T09:00:00")),
      datedItem(5, std::nullopt, QStringLiteral("2024-05-02T10:00:00")),  // ties 3: the larger id first
      datedItem(6, std::nullopt, QStringLiteral("not a date")),
  };
  sortReserves(items);
  // 4 goes by its creation on 3 May although its reserve time is in January. 5 and 3 tie on 2 May
  // at 10:00 Tehran time. The unreadable date of 6 counts as none, so it joins 2 and 1 at the end.
  EXPECT_EQ(idsOf(items), (QList<qint64>{4, 5, 3, 6, 2, 1}));
}

TEST(OperatorReserveSort, ALaterStatesItemReplacesAnEarlierOne) {
  OperatorReserveItem first = datedItem(1, tehran(2024, 5, 1, 10));
  first.operatorDetail = QStringLiteral("state 0");
  // The copy keeps id 1, which makes it the same reserve seen again in another state.
  OperatorReserveItem later = first;
  later.operatorDetail = QStringLiteral("state 2");
  // Each inner list holds the reserves of one state. Item 1 is in the first and the last, and the
  // last is the one to keep.
  const QList<OperatorReserveItem> merged =
      mergeReserveStates({{first, datedItem(2, tehran(2024, 5, 2, 10))}, {datedItem(3)}, {later, datedItem(4, tehran(2024, 4, 1, 10))}});
  // The merged list is sorted as well: 2 May, 1 May, 1 April, then 3 without a date.
  EXPECT_EQ(idsOf(merged), (QList<qint64>{2, 1, 4, 3}));
  EXPECT_EQ(merged[1].operatorDetail, QStringLiteral("state 2"));
}

TEST(OperatorDashboardStats, CountsAndThirtyDaysAtTheDayEdges) {
  // A fixed noon in Tehran makes the distances below exact and keeps the test independent of the
  // real clock.
  const QDateTime now = tehran(2024, 5, 10, 12);
  QList<OperatorReserveItem> items{
      datedItem(1, now.addDays(-30)),                     // 30 days ago: outside
      datedItem(2, now.addSecs(-(29 * 86400 + 23 * 3600))),  // 29 days 23 hours: the first entry
      datedItem(3, now.addSecs(25 * 3600)),               // 25 hours ahead: not counted
      datedItem(4, now.addSecs(23 * 3600)),               // less than a day ahead: today's entry
      datedItem(5, now),
      datedItem(6, tehran(2024, 5, 10, 0, 0)),            // today's midnight (Tehran)
      datedItem(7, now.addSecs(-86401)),                  // a day and a second ago: the day before
      datedItem(8, std::nullopt),
  };
  // The index is the id less one, so this is item 5. It is both completed and reported on.
  items[4].isCompleted = true;
  items[4].operatorDetail = QStringLiteral("گزارش");
  items[5].isCancelled = true;
  items[6].isCompleted = true;
  items[6].isCancelled = true;
  // Item 8 has no date and no report, only a price for materials, and that alone makes it count as
  // in progress.
  items[7].operatorStuffPrice = 10;

  // The variable belongs to the whole process, so it has to be put back for the tests that run
  // later.
  const QByteArray before = qgetenv("TZ");
  QList<OperatorDashboardStats> seen;
  // The same instant is counted under two machine zones. Both must give the same figures, because
  // days are those of Tehran and not the machine's.
  for (const char* zone : {"UTC", "Asia/Tehran"}) {
    qputenv("TZ", zone);
    // The C library reads TZ again only when told to, so the change would not be sure to take
    // effect without this call.
    tzset();
    seen.append(OperatorRepository::statsOf(items, now.toLocalTime()));
  }
  // An empty value can't be told from an unset one here, so both end up unset.
  if (before.isEmpty()) qunsetenv("TZ"); else qputenv("TZ", before);
  tzset();
  // The figures are checked only after the zone is restored, so an ASSERT that ends the test can't
  // leave the process in another zone.
  for (const OperatorDashboardStats& stats : seen) {
    ASSERT_EQ(stats.dailyCounts.size(), 30);
    // Entry 0 is the oldest. Item 2 lies 29 whole days back and lands on 29 - 29 = 0, while item 1
    // at 30 days falls outside.
    EXPECT_EQ(stats.dailyCounts[0], 1);
    EXPECT_EQ(stats.dailyCounts[29], 3);  // 4, 5 and 6: whole 24-hour periods, not calendar days
    // 86401 seconds are just over one whole day, so item 7 lands on 29 - 1 = 28. One second less
    // than a day would still be the last entry.
    EXPECT_EQ(stats.dailyCounts[28], 1);  // 7
    EXPECT_EQ(stats.totalCount, 8);
    // Eight less the completed 5 and 7 and the cancelled 6 leaves 1, 2, 3, 4 and 8.
    EXPECT_EQ(stats.incompleteCount, 5);
    EXPECT_EQ(stats.inProgressCount, 2);  // the completed one with a report counts too
    EXPECT_EQ(stats.completedCount, 2);   // cancelled and completed counts as completed
    EXPECT_EQ(stats.todayCount, 2);       // 5 and 6 fall on today's Tehran date; 4 on tomorrow's
  }
  // A default value holds an empty list, not thirty zeros, so a chart must not index it before the
  // statistics are computed.
  EXPECT_EQ(OperatorDashboardStats{}.dailyCounts.size(), 0);
}

TEST_F(OperatorRepositoryTest, ReservesOfTheThreeStatesMergedSortedAndPaid) {
  const QList<OperatorReserveItem> items = runTask(repository_->loadReserves());
  // 137 seeded rows, two registered ones unpaid; 7334 is listed in states 0 and 2.
  EXPECT_EQ(items.size(), 135);
  QSet<qint64> ids;
  for (const OperatorReserveItem& i : items) ids.insert(i.id);
  // Equal sizes mean that no id occurs twice, so the reserve listed in two states was merged into
  // one.
  EXPECT_EQ(ids.size(), items.size());
  // These are the unpaid registered reserves, which must not reach the desk's list.
  EXPECT_FALSE(ids.contains(7220));
  EXPECT_FALSE(ids.contains(7221));
  const auto both = std::find_if(items.begin(), items.end(), [](const OperatorReserveItem& i) { return i.id == 7334; });
  ASSERT_NE(both, items.end());
  EXPECT_TRUE(both->isCompleted);  // the state 2 row wins
  EXPECT_EQ(both->operatorDetail, QStringLiteral("انجام شد"));
  // Sorted as sortReserves sorts.
  QList<OperatorReserveItem> resorted = items;
  sortReserves(resorted);
  // Sorting a copy again must change nothing. This works as a check because ties are settled by
  // id, so the order has only one form.
  EXPECT_EQ(idsOf(resorted), idsOf(items));
  EXPECT_EQ(items.last().reserveDate, std::nullopt);

  // State 1 holds 130 rows: two pages of 100; the others one page each.
  int pages[3] = {0, 0, 0};
  for (const be::LoggedRequest& r : requests("GET", OperatorRepository::kReservePath)) {
    const int state = r.queryValue(QStringLiteral("ReserveState")).toInt();
    // The state is used as an array index next, so an unexpected value has to end the test first.
    ASSERT_TRUE(state >= 0 && state <= 2);
    ++pages[state];
    EXPECT_EQ(r.queryValue(QStringLiteral("PageSize")), QStringLiteral("100"));
  }
  EXPECT_EQ(pages[0], 1);
  // 100 rows on the first page and 30 on the second.
  EXPECT_EQ(pages[1], 2);
  EXPECT_EQ(pages[2], 1);
}

TEST_F(OperatorRepositoryTest, ARefusedPageFailsTheLoadWithTheServersText) {
  // The refusal comes with status 200 and a message, and the caller must be given that message
  // word for word.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), OperatorRepository::kReservePath, 200,
                                             QJsonObject{{"isSuccess", false}, {"message", "دسترسی به رزروها ندارید."}}));
  try {
    runTask(repository_->loadReserves());
    FAIL() << "a refusal read as an empty list";
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f.message(), QStringLiteral("دسترسی به رزروها ندارید."));
  }
  // Pet records follow the same rule in the strict call: a refusal without a text is still an
  // ApiFailure.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), kOperatorPetRecordsPath, 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_THROW(runTask(repository_->loadPetRecordsStrict(3001)), ApiFailure);
}

TEST_F(OperatorRepositoryTest, IdentityOfTheCentreOrThePlaceholder) {
  const CompanionIdentity centre = runTask(repository_->loadIdentity());
  EXPECT_EQ(centre.name, QStringLiteral("کلینیک دامپزشکی مهر"));
  EXPECT_TRUE(centre.approved);
  EXPECT_EQ(centre.pictureUrl, DioClient::fileUrl(QStringLiteral("/ReserveKit/centre-profile.png")));
  // The centre's record is read by its id, and only once.
  EXPECT_EQ(requests("GET", QStringLiteral("/api/Companion/Companion/302")).size(), 1);

  // The count below covers the whole log, so it relies on signing in leaving no earlier requests
  // there.
  signInAs(QStringLiteral("operator-solo"));
  EXPECT_EQ(runTask(repository_->loadIdentity()), OperatorRepository::placeholderIdentity());
  EXPECT_EQ(backend().requestLog().size(), 1);  // the user read only

  // The placeholder is only for an account without a centre. When the user can't be read at all,
  // the failure must reach the caller.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/EndUser/CurrentUser"), .status = 500});
  EXPECT_ANY_THROW(runTask(repository_->loadIdentity()));
}

TEST_F(OperatorRepositoryTest, TheReportBodyAndWhatIsStored) {
  const qint64 complete = codeIdOf(QStringLiteral("OperatorState_Complete"));
  const qint64 cancelled = codeIdOf(QStringLiteral("OperatorState_Cancelled"));
  // What the caller passes in, and in "owes" the unpaid flag that should really be sent.
  struct Case {
    qint64 state;
    bool unpaid;
    double amount;
    bool owes;
  };
  // Only the first case owes: the state is complete, the flag is set and the amount is above zero.
  // Each of the others breaks one of the three conditions. The last is complete again, which is
  // the state read back below.
  const Case cases[] = {{complete, true, 50000, true}, {complete, true, 0, false}, {cancelled, true, 50000, false}, {complete, false, 50000, false}};
  for (const Case& c : cases) {
    backend().clearRequestLog();
    runTask(repository_->updateReserveResult(7001, QStringLiteral("  دارو تحویل شد "), c.state, c.unpaid, c.amount));
    const QList<be::LoggedRequest> sent = requests("PUT", OperatorRepository::kReportPath);
    ASSERT_EQ(sent.size(), 1);
    // The report is trimmed, the amount goes out as wages and the price of materials is always
    // sent as 0.
    EXPECT_EQ(sent[0].json().toObject(), (QJsonObject{{"id", 7001}, {"operatorStateId", c.state}, {"operatorDetail", "دارو تحویل شد"},
                                                      {"operatorStuffPrice", 0}, {"operatorWagesPrice", c.amount}, {"operatorUnpaid", c.owes}}));
  }
  const std::optional<OperatorReserveItem> item = runTask(repository_->loadReserve(7001));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->operatorDetail, QStringLiteral("دارو تحویل شد"));
  EXPECT_TRUE(item->isCompleted);

  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), OperatorRepository::kReportPath, 200, QJsonObject{{"isSuccess", false}}));
  try {
    runTask(repository_->updateReserveResult(7001, QStringLiteral("x"), complete, false, 0));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f.message(), QStringLiteral("ثبت گزارش اپراتور انجام نشد."));
  }
  // A reserve the server doesn't know fails the write, although loading the same id gives only an
  // empty optional.
  EXPECT_THROW(runTask(repository_->updateReserveResult(424242, QStringLiteral("x"), complete, false, 0)), ApiFailure);
}

TEST_F(OperatorRepositoryTest, TheAccountReadAndSaved) {
  // Not const, because the record is altered below before it is sent back.
  QJsonObject account = runTask(repository_->loadAccount());
  EXPECT_EQ(account.value("firstName"), QJsonValue("زهرا"));
  EXPECT_EQ(account.value("mobile"), QJsonValue("09120000009"));
  EXPECT_EQ(account.value("canSetExpertise"), QJsonValue(false));
  EXPECT_EQ(account.value("expertise"), QJsonValue("پذیرش و نوبت‌دهی"));

  // The whole record goes back with the names trimmed; what the server owns it keeps.
  account.insert("mobile", "09999999999");
  backend().clearRequestLog();
  runTask(repository_->saveAccount(account, QStringLiteral(" زهره "), QStringLiteral(" موسوی "), QStringLiteral("پذیرش")));
  const QList<be::LoggedRequest> sent = requests("PUT", OperatorRepository::kUserPath);
  ASSERT_EQ(sent.size(), 1);
  const QJsonObject body = sent[0].json().toObject();
  EXPECT_EQ(body.value("firstName"), QJsonValue("زهره"));
  EXPECT_EQ(body.value("lastName"), QJsonValue("موسوی"));
  EXPECT_EQ(body.value("expertise"), QJsonValue("پذیرش"));
  // Without a new picture the key is left out of the body instead of being sent as null or 0.
  EXPECT_FALSE(body.contains("pictureId"));
  // The store is read to separate what was sent from what was kept: the name changes, but the
  // altered mobile number does not get through.
  EXPECT_EQ(stored("accounts", 1009).value("firstName"), QJsonValue("زهره"));
  EXPECT_EQ(stored("accounts", 1009).value("mobile"), QJsonValue("09120000009"));
  EXPECT_EQ(stored("accounts", 1009).value("expertise"), QJsonValue("پذیرش و نوبت‌دهی"));  // not this account's to set

  // A new picture, then the record with it.
  const qint64 picture = runTask(repository_->uploadAccountPicture(test::pngBytes(), QStringLiteral("me.png")));
  EXPECT_GT(picture, 0);
  // The record is loaded afresh, since the earlier copy still has the altered mobile number. No
  // expertise is passed this time, only the picture's id.
  runTask(repository_->saveAccount(runTask(repository_->loadAccount()), QStringLiteral("زهره"), QStringLiteral("موسوی"), std::nullopt, picture));
  const QJsonObject reread = runTask(repository_->loadAccount());
  EXPECT_EQ(reread.value("pictureId").toInteger(), picture);
  EXPECT_TRUE(reread.value("picture").toObject().value("url").toString().endsWith(QStringLiteral(".png")));

  signInAs(QStringLiteral("operator-solo"));
  const QJsonObject solo = runTask(repository_->loadAccount());
  EXPECT_EQ(solo.value("canSetExpertise"), QJsonValue(true));
  // This account may set its expertise but has none yet, so the key is missing rather than empty.
  EXPECT_FALSE(solo.contains("expertise"));

  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/EndUser/User/1090"), 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_THROW(runTask(repository_->loadAccount()), ApiFailure);
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), OperatorRepository::kUserPath, 200, QJsonObject{{"isSuccess", false}}));
  try {
    runTask(repository_->saveAccount(solo, QStringLiteral("a"), QStringLiteral("b")));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f.message(), QStringLiteral("ذخیره‌ی حساب انجام نشد."));
  }
}

TEST_F(OperatorRepositoryTest, ThePasswordChangeKeepsTheAnsweredSession) {
  // The access token is kept to show later that the session was replaced.
  const QString before = runTask(tokens_->accessToken()).value_or(QString());
  try {
    // A wrong old password must throw; which exception it is doesn't matter here. The stored
    // password is then checked to be unchanged.
    runTask(repository_->changePassword(QStringLiteral("09120000009"), QStringLiteral("wrong"), QStringLiteral("new12345")));
    FAIL();
  } catch (const std::exception&) {
  }
  EXPECT_EQ(stored("accounts", 1009).value("password"), QJsonValue("brivel1234"));
  runTask(repository_->changePassword(QStringLiteral("09120000009"), QStringLiteral("brivel1234"), QStringLiteral("new12345")));
  EXPECT_EQ(stored("accounts", 1009).value("password"), QJsonValue("new12345"));
  const QString after = runTask(tokens_->accessToken()).value_or(QString());
  // The change is answered with a new session, and the repository has to store it in place of the
  // old one.
  EXPECT_NE(after, before);
  // The kept session is a live one: the desk reads on.
  EXPECT_NO_THROW(runTask(repository_->loadIdentity()));
  const QList<be::LoggedRequest> sent = requests("POST", QStringLiteral("/api/Account/changepassword"));
  // The refused attempt was sent as well, so the successful one is the second entry.
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1].json().toObject(), (QJsonObject{{"mobile", "09120000009"}, {"oldPassword", "brivel1234"}, {"newPassword", "new12345"}}));
}

// Every write of the desk under every fault: it arrives once (the renewal repeats the refused
// one) and the caller is told what the server holds.
TEST_F(OperatorRepositoryTest, EveryWriteUnderEveryFault) {
  // One write of the desk: how to run it, which request the fault should hit and how to tell from
  // the backend whether it took effect.
  struct Write {
    const char* name;
    QByteArray method;
    QString path;
    std::function<void(OperatorRepository&)> run;
    // The fixture is passed in so that the table's lambdas need no captured state, and it looks in
    // the store instead of asking the repository.
    std::function<bool(OperatorRepositoryTest&)> stored;
    // A stored upload whose answer was lost cannot be read back: told as not known.
    bool lostIsUnknown = false;
  };
  const qint64 complete = codeIdOf(QStringLiteral("OperatorState_Complete"));
  const Write writes[] = {
      {"report", "PUT", OperatorRepository::kReportPath,
       [complete](OperatorRepository& r) { runTask(r.updateReserveResult(7001, QStringLiteral("گزارش تازه"), complete, false, 90000)); },
       [](OperatorRepositoryTest& t) { return t.stored("operator_reserves", 7001).value("operatorDetail") == QJsonValue("گزارش تازه"); }},
      {"record", "POST", kOperatorPetRecordsPath,
       [](OperatorRepository& r) { runTask(r.addPetRecord(3001, QStringLiteral("سابقه تازه"))); },
       [](OperatorRepositoryTest& t) {
         return !t.backend().store().where("user_pet_records", [](const QJsonObject& o) { return o.value("name") == QJsonValue("سابقه تازه"); }).isEmpty();
       }},
      {"account", "PUT", OperatorRepository::kUserPath,
       [](OperatorRepository& r) {
         // Saving needs the current record first. That read is a GET, so a fault armed for the PUT
         // doesn't touch it.
         const QJsonObject account = runTask(r.loadAccount());
         runTask(r.saveAccount(account, QStringLiteral("زهره"), QStringLiteral("موسوی")));
       },
       [](OperatorRepositoryTest& t) { return t.stored("accounts", 1009).value("firstName") == QJsonValue("زهره"); }},
      {"picture", "POST", QStringLiteral("/api/PictureUpload"),
       [](OperatorRepository& r) { runTask(r.uploadAccountPicture(test::pngBytes(), QStringLiteral("me.png"))); },
       [](OperatorRepositoryTest& t) {
         // The new picture's id is not known when the answer is lost, so it is looked up by its
         // owner.
         return !t.backend().store().where("pictures", [](const QJsonObject& o) { return o.value("account") == QJsonValue("operator"); }).isEmpty();
       },
       true},
      {"password", "POST", QStringLiteral("/api/Account/changepassword"),
       [](OperatorRepository& r) { runTask(r.changePassword(QStringLiteral("09120000009"), QStringLiteral("brivel1234"), QStringLiteral("new12345"))); },
       [](OperatorRepositoryTest& t) { return t.stored("accounts", 1009).value("password") == QJsonValue("new12345"); }},
  };
  for (const Write& w : writes) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // The store goes back to its seed for each pair. Otherwise a value written under an earlier
      // fault would count as held under this one, and the new password would block the next
      // sign-in.
      backend().reset();
      signInAs(QStringLiteral("operator"));
      // A repository remembers a write in doubt, so each pair gets a new one; an old one could
      // skip the send that is being tested.
      OperatorRepository repo(http(), tokens_.get(), backend().fileUrl());
      // Armed only after signing in, so the fault meets the write and not the preparation.
      test::addWriteFault(backend(), fault, QString::fromLatin1(w.method), w.path);
      // Stays null when the write succeeds. The exception is kept rather than checked in the
      // catch, so that success and failure go through the same checks below.
      std::exception_ptr failure;
      try {
        w.run(repo);
      } catch (...) {
        failure = std::current_exception();
      }
      const bool held = w.stored(*this);
      switch (fault) {
        // The server has the write but its answer never came. The caller should hear of success,
        // because the value can be read back; only the upload reports an unknown outcome.
        case test::WriteFault::StoredThenLost:
          EXPECT_TRUE(held);
          if (w.lostIsUnknown) {
            EXPECT_TRUE(failure);
            EXPECT_EQ(errorText(failure), kPictureUploadUnknown);
          } else {
            EXPECT_FALSE(failure) << errorText(failure).toStdString();
          }
          break;
        case test::WriteFault::Renewal:
          // The text after << is evaluated only when the expectation fails, so errorText is not
          // called here with a null pointer.
          EXPECT_FALSE(failure) << errorText(failure).toStdString();
          EXPECT_TRUE(held);
          break;
        // In the remaining faults nothing is stored, so the caller must get a failure, and one
        // with a text to show.
        default:
          EXPECT_TRUE(failure);
          EXPECT_FALSE(held);
          EXPECT_FALSE(errorText(failure).isEmpty());
      }
      const QList<be::LoggedRequest> sent = requests(w.method, w.path);
      // Only the renewal sends twice. After a lost answer the write must not simply be repeated,
      // or a record or picture could be stored twice.
      EXPECT_EQ(sent.size(), fault == test::WriteFault::Renewal ? 2 : 1);
      for (const be::LoggedRequest& r : sent) EXPECT_TRUE(r.header("X-Provider-Id").isEmpty());
    }
  }
}

// A write whose answer was lost and whose read-back failed is read again before the next send.
TEST_F(OperatorRepositoryTest, AWriteInDoubtIsReadBeforeItIsSentAgain) {
  const qint64 complete = codeIdOf(QStringLiteral("OperatorState_Complete"));
  // Two faults work together: the report is stored but its answer is lost, and then the read that
  // would settle the matter fails too.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, QStringLiteral("PUT"), OperatorRepository::kReportPath);
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Operator/CompanionReserve/7001"), .status = 503});
  try {
    runTask(repository_->updateReserveResult(7001, QStringLiteral("یک بار"), complete, false, 1000));
    FAIL() << "an unknown outcome was reported as saved";
  } catch (const StateError& e) {
    // The outcome is really unknown here, so the text must claim neither success nor failure.
    EXPECT_EQ(e.message(), kWriteOutcomeUnknown);
  }
  // The same report is passed again. The repository reads first, finds it stored and returns
  // without sending, so the count stays at one.
  runTask(repository_->updateReserveResult(7001, QStringLiteral("یک بار"), complete, false, 1000));
  EXPECT_EQ(requests("PUT", OperatorRepository::kReportPath).size(), 1);

  // The record the same way: the second press finds the first stored and adds none.
  // The file is read before the record goes out; only the read-back after the lost answer fails.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = kOperatorPetRecordsPath, .delayMs = 300, .drop = true, .afterServe = true});
  // The task starts running at once and is held here, so that the second fault can be armed while
  // the request is still on its way.
  QCoro::Task<void> adding = repository_->addPetRecord(3001, QStringLiteral("واکسن"));
  // Once the POST is in the log, the read that precedes it is over. The delay of 300 ms leaves
  // time to arm the next fault before the connection drops.
  ASSERT_TRUE(test::waitUntil([&] { return requests("POST", kOperatorPetRecordsPath).size() == 1; }));
  // Armed any earlier, this would fail the first read, and the record would not be sent at all.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = kOperatorPetRecordsPath, .status = 503});
  // A task can't be copied, so it is moved into runTask.
  EXPECT_THROW(runTask(std::move(adding)), StateError);
  runTask(repository_->addPetRecord(3001, QStringLiteral("واکسن")));
  EXPECT_EQ(requests("POST", kOperatorPetRecordsPath).size(), 1);
  // The same title again is a new record: it is sent.
  runTask(repository_->addPetRecord(3001, QStringLiteral("واکسن")));
  // The doubt was settled by the call before, so an equal title no longer counts as the same press
  // and goes out as a second record.
  EXPECT_EQ(requests("POST", kOperatorPetRecordsPath).size(), 2);
}

}  // namespace
}  // namespace brivel
