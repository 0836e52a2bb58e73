// The operator repository's shared calls: one reserve's whole mapping (pure and over HTTP with its
// look-ups), the pet records' paging and order, and adding a record.
#include "app/features/operator/data/operator_repository.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/utils/dates.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(OperatorReserveItem, MapsEveryContext) {
  struct Row {
    const char* json;
    std::function<void(const OperatorReserveItem&)> check;
  };
  const Row rows[] = {
      {R"({})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.petName, QStringLiteral("پت مراجع"));
         EXPECT_EQ(i.bookerName, QStringLiteral("کاربر بریول"));
         EXPECT_EQ(i.serviceName, QStringLiteral("خدمت کلینیک"));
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
         EXPECT_EQ(i.petName, QStringLiteral("پاپی"));
         EXPECT_EQ(i.petKind, QStringLiteral("سگ"));
         EXPECT_EQ(i.petBreed, QStringLiteral("پامرانین"));
         EXPECT_EQ(i.petGender, QStringLiteral("نر"));
         EXPECT_EQ(i.petAge, QStringLiteral("۲ سال"));
         EXPECT_EQ(i.userPetId, 5);  // the inner pet has no id: P's
         EXPECT_EQ(i.bookerTitle, QStringLiteral("خانم"));
       }},
      {R"({"pet":{"id":"12","petName":" میو ","kind":{"title":"گربه"},"birthday":"not a date"},"userPetId":3})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.petName, QStringLiteral("میو"));
         EXPECT_EQ(i.petKind, QStringLiteral("گربه"));
         EXPECT_EQ(i.petAge, QStringLiteral("not a date"));
         EXPECT_EQ(i.userPetId, 12);
       }},
      {R"({"startTime":" 9:05 ","endTime":"9:5","companionAssistanceTypeId":"37"})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.timeLabel, QStringLiteral("09:05 تا 9:5"));
         EXPECT_EQ(i.modeLabel, QStringLiteral("آنلاین"));
       }},
      {R"({"companionTime":{"startTime":"10:00","endTime":"11:30"},"companionAssistance":{"companionAssistanceTypeId":39,
          "name":"ویزیت","companion":{"title":"کلینیک مهر"}}})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.timeLabel, QStringLiteral("10:00 تا 11:30"));
         EXPECT_EQ(i.mode, CompanionReservationMode::home);
         EXPECT_EQ(i.serviceName, QStringLiteral("ویزیت"));  // no assistance: the link's own name
         EXPECT_EQ(i.companionName, QStringLiteral("کلینیک مهر"));
       }},
      {R"({"companionAssistanceTypeId":40})", [](const OperatorReserveItem& i) { EXPECT_EQ(i.modeLabel, QStringLiteral("در مرکز")); }},
      // Cancelled and completed at once shows as cancelled.
      {R"({"isCancel":true,"doneDate":"2024-05-03T15:00:00","operatorStateId":2})",
       [](const OperatorReserveItem& i) {
         EXPECT_TRUE(i.isCancel);
         EXPECT_TRUE(i.isCompleted);
         EXPECT_TRUE(i.isCancelled);
         EXPECT_EQ(i.statusTitle, QStringLiteral("لغو شده"));
         EXPECT_EQ(i.statusKind, CompanionStatusKind::danger);
       }},
      {R"({"isDone":"true"})",
       [](const OperatorReserveItem& i) {
         EXPECT_TRUE(i.isCompleted);
         EXPECT_EQ(i.statusTitle, QStringLiteral("تکمیل شده"));
       }},
      {R"({"operatorFinalPrice":0,"paymentPrice":100000,"walletPrice":20000,"price":"150000","discount":10000})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.paidAmount(), 120000);
         EXPECT_EQ(i.remainingAmount(), 20000);
       }},
      {R"({"operatorFinalPrice":150000,"operatorUnpaid":true,"prePaymentPrice":50000})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.paidAmount(), 50000);
         EXPECT_EQ(i.remainingAmount(), 100000);
       }},
      {R"({"packagePrice":null,"totalPrice":90000,"paymentPrice":200000,"operatorUnpaid":"true"})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.price, 90000);
         EXPECT_FALSE(i.operatorUnpaid);  // only the boolean true
         EXPECT_EQ(i.remainingAmount(), 0);
       }},
      {R"({"companionAssistancePackageOnlineSelection":{"companionAssistancePackageOnline":{"name":"ویدیو کال فوری با مربی"}},"callEndDate":""})",
       [](const OperatorReserveItem& i) {
         EXPECT_TRUE(i.isInAppVideo());
         EXPECT_TRUE(i.isInAppCall());
         EXPECT_TRUE(i.canJoinCall());
       }},
      {R"({"companionAssistance":{"assistance":{"assistanceGroup":{"id":"4"},"picture":{"path":"s.png"}}},"userResponse":"true",
          "operatorDebtPaidDate":"2024-01-01","companionAssistancePackages":[{"title":"واکسن","description":"سالانه","price":"5","pictureUrl":"k.png"},{}]})",
       [](const OperatorReserveItem& i) {
         EXPECT_EQ(i.assistanceGroupId, 4);
         EXPECT_EQ(i.userResponse, std::nullopt);
         EXPECT_TRUE(i.operatorDebtPaid);
         EXPECT_EQ(i.servicePictureUrl, DioClient::fileUrl(QStringLiteral("s.png")));
         ASSERT_EQ(i.packages.size(), 2);
         EXPECT_EQ(i.packages[0], (ReservePackageInfo{QStringLiteral("واکسن"), QStringLiteral("سالانه"), 5, DioClient::fileUrl(QStringLiteral("k.png"))}));
         EXPECT_EQ(i.packages[1].name, QStringLiteral("پکیج"));
         EXPECT_EQ(i.packageName, QStringLiteral("واکسن"));
       }},
      {R"({"doDate":"2024-05-01T10:30:00","createDate":" 2024-04-28 "})",
       [](const OperatorReserveItem& i) {
         // Tehran's wall clock as written, whatever the machine's zone.
         EXPECT_EQ(i.dateLabel, QStringLiteral("1403/02/12 | 10:30"));
         EXPECT_EQ(i.reserveDate, QDateTime(QDate(2024, 5, 1), QTime(10, 30), Qt::OffsetFromUTC, kTehranOffsetSeconds));
         EXPECT_EQ(i.createDate, QStringLiteral(" 2024-04-28 "));
       }},
      {R"({"date":"فردا"})", [](const OperatorReserveItem& i) { EXPECT_EQ(i.dateLabel, QStringLiteral("فردا")); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json);
    r.check(OperatorReserveItem::fromRow(parse(r.json)));
  }
}

TEST(OperatorPetRecord, SplitsTitleAndDescriptionAndSortsNewestFirst) {
  const OperatorPetRecord a = OperatorPetRecord::fromJson(parse(R"({"id":1,"name":"واکسن\n\n  دوز دوم  ","createDate":"2024-02-01T10:00:00"})"));
  EXPECT_EQ(a.title, QStringLiteral("واکسن"));
  EXPECT_EQ(a.description, QStringLiteral("دوز دوم"));
  EXPECT_EQ(a.operatorName, QStringLiteral("اپراتور کلینیک"));
  const OperatorPetRecord b = OperatorPetRecord::fromJson(parse(R"({"id":2,"title":"ویزیت","summary":"خوب","operator":{"name":"زهرا"}})"));
  EXPECT_EQ(b.description, QStringLiteral("خوب"));
  EXPECT_EQ(b.operatorName, QStringLiteral("زهرا"));
  EXPECT_EQ(b.createDate, std::nullopt);

  QList<OperatorPetRecord> records{b, a, OperatorPetRecord::fromJson(parse(R"({"id":3,"createDate":"2024-02-01T10:00:00"})")),
                                   OperatorPetRecord::fromJson(parse(R"({"id":4})")),
                                   OperatorPetRecord::fromJson(parse(R"({"id":5,"createDate":"2024-03-01T10:00:00"})"))};
  sortPetRecords(records);
  QList<qint64> ids;
  for (const auto& r : records) ids.append(r.id);
  EXPECT_EQ(ids, (QList<qint64>{5, 3, 1, 4, 2}));
  EXPECT_EQ(OperatorPetRecord::fromJson(parse("{}")).title, QStringLiteral("اقدام بالینی"));
}

class OperatorRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("operator"));
    repository_ = std::make_unique<OperatorRepository>(http());
  }
  int count(const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.path.compare(path, Qt::CaseInsensitive) == 0;
    return n;
  }
  std::unique_ptr<OperatorRepository> repository_;
};

TEST_F(OperatorRepositoryTest, LoadsAReserveWithItsLookUps) {
  const std::optional<OperatorReserveItem> item = runTask(repository_->loadReserve(7001));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->petName, QStringLiteral("پاپی"));
  EXPECT_EQ(item->petBreed, QStringLiteral("پامرانین"));
  EXPECT_EQ(item->userPetId, 3001);
  EXPECT_EQ(item->timeLabel, QStringLiteral("09:00 تا 10:30"));  // from the time slot
  EXPECT_EQ(item->petPictureUrl, DioClient::fileUrl(QStringLiteral("/StaticFile/pets/8001.png")));
  EXPECT_EQ(item->bookerPictureUrl, QStringLiteral("https://cdn.example.test/users/8002.jpg"));
  EXPECT_EQ(item->servicePictureUrl, DioClient::fileUrl(QStringLiteral("/StaticFile/services/501.png")));
  ASSERT_EQ(item->packages.size(), 2);
  EXPECT_EQ(item->packages[0].imageUrl, DioClient::fileUrl(QStringLiteral("/StaticFile/packages/8003.png")));
  EXPECT_EQ(item->mode, CompanionReservationMode::home);
  EXPECT_FALSE(item->address.isEmpty());  // the reserve's location, asked for by id
  EXPECT_TRUE(item->hasCoordinates());

  // A picture id is asked once per repository, a failed one too.
  backend().clearRequestLog();
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Common/Picture/*"), .times = 10, .status = 500});
  OperatorRepository fresh(http());
  EXPECT_EQ(runTask(fresh.loadReserve(7001))->petPictureUrl, std::nullopt);
  EXPECT_EQ(runTask(fresh.loadReserve(7001))->petPictureUrl, std::nullopt);
  EXPECT_EQ(count(QStringLiteral("/api/Common/Picture/8001")), 1);
}

TEST_F(OperatorRepositoryTest, AReserveThatCannotBeReadIsNone) {
  EXPECT_EQ(runTask(repository_->loadReserve(424242)), std::nullopt);
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/CompanionReserve/7001"), 200,
                                             QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), QJsonObject{}}}));
  EXPECT_EQ(runTask(repository_->loadReserve(7001)), std::nullopt);
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Operator/CompanionReserve/7001"), .times = 2, .drop = true});
  EXPECT_EQ(runTask(repository_->loadReserve(7001)), std::nullopt);
}

TEST_F(OperatorRepositoryTest, PetRecordPaging) {
  // Twelve records of the seed pet, twenty a page on the server: one page of 12 < 100 ends it.
  const QList<OperatorPetRecord> records = runTask(repository_->loadPetRecordsStrict(3001));
  ASSERT_EQ(records.size(), 12);
  EXPECT_EQ(records.first().id, 7111);  // 2024-03-01
  EXPECT_EQ(records.last().id, 7110);   // undated ones last, the larger id first
  const auto log = backend().requestLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0].queryValue(QStringLiteral("UserPetId")), QStringLiteral("3001"));
  EXPECT_EQ(log[0].queryValue(QStringLiteral("PageIndex")), QStringLiteral("1"));
  EXPECT_EQ(log[0].queryValue(QStringLiteral("PageSize")), QStringLiteral("100"));

  backend().clearRequestLog();
  runTask(repository_->loadPetRecords(0));
  EXPECT_FALSE(backend().requestLog()[0].query.contains({QStringLiteral("UserPetId"), QStringLiteral("0")}));
  EXPECT_TRUE(backend().requestLog()[0].queryValue(QStringLiteral("UserPetId")).isNull());

  struct Page {
    int rows;
    std::optional<int> total;
  };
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
  for (const Row& r : rows) {
    backend().clearRequestLog();
    backend().clearFaults();
    for (const Page& p : r.pages) {
      QJsonArray list;
      for (int i = 0; i < p.rows; ++i) list.append(QJsonObject{{QStringLiteral("id"), i + 1}});
      QJsonObject data{{QStringLiteral("list"), list}};
      if (p.total) data.insert(QStringLiteral("totalCount"), *p.total);
      backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/UserPetRecord"), 200,
                                                 QJsonObject{{QStringLiteral("data"), data}}));
    }
    runTask(repository_->loadPetRecordsStrict(3001));
    EXPECT_EQ(backend().requestLog().size(), r.requests);
  }

  // Fifty full pages at most.
  backend().clearRequestLog();
  QJsonArray full;
  for (int i = 0; i < 100; ++i) full.append(QJsonObject{{QStringLiteral("id"), i}});
  be::FaultRule endless = be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/UserPetRecord"), 200,
                                                  QJsonObject{{QStringLiteral("list"), full}}, 60);
  backend().addFault(endless);
  EXPECT_EQ(runTask(repository_->loadPetRecordsStrict(3001)).size(), 5000);
  EXPECT_EQ(backend().requestLog().size(), 50);
}

TEST_F(OperatorRepositoryTest, StrictRecordsPassFailuresOnTheOtherGivesNone) {
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Operator/UserPetRecord"), .times = 2, .status = 500});
  EXPECT_TRUE(runTask(repository_->loadPetRecords(3001)).isEmpty());
  EXPECT_ANY_THROW(runTask(repository_->loadPetRecordsStrict(3001)));
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/UserPetRecord"), 200,
                                             QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), 5}}}}));
  EXPECT_ANY_THROW(runTask(repository_->loadPetRecordsStrict(3001)));
}

TEST_F(OperatorRepositoryTest, AddPetRecordBody) {
  runTask(repository_->addPetRecord(3001, QStringLiteral("  واکسن  "), QStringLiteral("  ")));
  runTask(repository_->addPetRecord(3001, QStringLiteral("ویزیت"), QStringLiteral(" تب داشت ")));
  const auto log = backend().requestLog();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].json().toObject(), (QJsonObject{{QStringLiteral("userPetId"), 3001}, {QStringLiteral("name"), QStringLiteral("واکسن")}}));
  EXPECT_EQ(log[1].json().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("ویزیت\n\nتب داشت"));
  const QList<OperatorPetRecord> records = runTask(repository_->loadPetRecordsStrict(3001));
  EXPECT_EQ(records.size(), 14);

  backend().clearRequestLog();
  try {
    runTask(repository_->addPetRecord(0, QStringLiteral("x")));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f.message(), OperatorRepository::kNoPet);
    EXPECT_EQ(f.method(), QStringLiteral("POST"));
    EXPECT_EQ(f.path(), QStringLiteral("/api/Operator/UserPetRecord"));
  }
  EXPECT_TRUE(backend().requestLog().isEmpty());

  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Operator/UserPetRecord"), 200,
                                             QJsonObject{{QStringLiteral("isSuccess"), false}}));
  try {
    runTask(repository_->addPetRecord(3001, QStringLiteral("x")));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f.message(), QStringLiteral("ثبت پرونده پت انجام نشد."));
  }
}

}  // namespace
}  // namespace brivel
