/*
 * Checks the delivery data layer, from reading one JSON row up to writes that go wrong on the way.
 * The plain tests hand literal JSON to the readers and compare the fields, the request body and
 * the price line. The fixture tests sign in to a test backend, run the repository's tasks to their
 * end and compare the outcome with the request log and the stored rows. The backend is reset and
 * the account signed in again before each faulty write, so its counts start from zero.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/utils/digits.h"
#include "app/features/delivery/data/delivery_repository.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Text that does not parse gives an empty object here rather than an error, so a typing slip in a
// literal shows up as fields at their defaults.
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

TEST(DeliveryOption, ReadsTolerantly) {
  const DeliveryOption o = DeliveryOption::fromJson(object(R"({"id":"12","deliveryTypeId":3.7,"deliveryType":{"name":"ماهکس","label":"DeliveryType_Mahex"},
      "basePrice":"45000","maxDays":"4","stateId":0,"cityId":"9","active":true,"afterRent":"true","shippingProvider":"0"})"));
  // Numbers may come as text, and a fraction is cut, not rounded: 3.7 reads as 3. A state of 0
  // means no state, while the text "9" still gives city 9.
  EXPECT_EQ(o.id, 12);
  EXPECT_EQ(o.deliveryTypeId, 3);
  EXPECT_EQ(o.label, QStringLiteral("DeliveryType_Mahex"));
  EXPECT_EQ(o.basePrice, 45000);
  EXPECT_EQ(o.maxDays, 4);
  EXPECT_EQ(o.stateId, std::nullopt);
  EXPECT_EQ(o.cityId, 9);
  EXPECT_TRUE(o.active);
  EXPECT_FALSE(o.afterRent);  // only the boolean true
  EXPECT_TRUE(o.allowPrepaid);  // missing reads as true
  EXPECT_FALSE(DeliveryOption::fromJson(object(R"({"allowPrepaid":false})")).allowPrepaid);
  EXPECT_TRUE(DeliveryOption::fromJson(object(R"({"deliveryType":"x"})")).name.isEmpty());
}

// The first comparison is on exact bytes, so key order and spacing count as well as values. The
// order is not alphabetical, which is how QJsonObject would write it.
TEST(DeliveryOption, RequestBody) {
  DeliveryOption o;
  o.deliveryTypeId = 3;
  o.basePrice = 70000;
  o.afterRent = true;
  o.livePricing = true;
  o.active = true;
  // A new method has no id; receiver-pays writes no fare; no provider, no live pricing.
  EXPECT_EQ(o.toJson(), QByteArray(R"({"deliveryTypeId":3,"basePrice":0,"minPriceForFree":0,"minCountForFree":0,"maxDays":0,"stateId":null,"cityId":null,)"
                                   R"("active":true,"afterRent":true,"shippingProvider":0,"livePricing":false,"allowPrepaid":true,"allowReceiverPay":false})"));
  // The same object again: with receiver-pays off, the 70000 set above is written, so the earlier
  // 0 belonged to the body alone and the field kept its value. With a provider set, live pricing
  // goes through too.
  o.id = 5;
  o.shippingProvider = 4;
  o.afterRent = false;
  o.cityId = 9;
  const QJsonObject written = QJsonDocument::fromJson(o.toJson()).object();
  EXPECT_EQ(written.value("id").toInt(), 5);
  EXPECT_EQ(written.value("basePrice").toDouble(), 70000);
  EXPECT_EQ(written.value("cityId").toInt(), 9);
  EXPECT_TRUE(written.value("livePricing").toBool());
}

TEST(DeliveryOption, PriceLineAndProvider) {
  DeliveryOption fixed;
  fixed.basePrice = 60000;
  DeliveryOption receiver;
  receiver.afterRent = true;
  const DeliveryOption missing;
  EXPECT_EQ(deliveryPriceLine(fixed, "DeliveryType_Post"), (DeliveryPriceLine{QStringLiteral("کرایه ثابت: ") + formatAmount(60000) + QStringLiteral(" تومان"), false}));
  EXPECT_EQ(deliveryPriceLine(receiver, "DeliveryType_Tipax"), (DeliveryPriceLine{QStringLiteral("پس‌کرایه (پرداخت با گیرنده)"), false}));
  EXPECT_EQ(deliveryPriceLine(missing, "DeliveryType_AloPeyk"), (DeliveryPriceLine{QStringLiteral("کرایه ثبت نشده؛ حذف و دوباره اضافه کنید."), true}));
  // These labels give no line even though the option carries a fare of 60000; the empty label is
  // among them.
  for (const char* label : {"DeliveryType_InStore", "DeliveryType_SnappBox", "DeliveryType_Miare", "DeliveryType_Freight", ""})
    EXPECT_EQ(deliveryPriceLine(fixed, label), std::nullopt) << label;
  EXPECT_EQ(deliveryProviderFor("DeliveryType_SnappBox"), 3);
  EXPECT_EQ(deliveryProviderFor("DeliveryType_Miare"), 4);
  EXPECT_EQ(deliveryProviderFor("DeliveryType_Post"), 0);
  EXPECT_EQ(deliveryProviderFor("DeliveryType_Freight"), 0);
}

TEST(DeliveryRepositoryReaders, ListShapes) {
  EXPECT_EQ(DeliveryRepository::items(object(R"({"list":[{"id":1},2]})")).size(), 1);
  EXPECT_EQ(DeliveryRepository::items(object(R"({"data":{"list":[{"id":1},{"id":2}]}})")).size(), 2);
  EXPECT_EQ(DeliveryRepository::items(object(R"({"data":[{"id":1}]})")).size(), 1);
  // A bare array is not one of the accepted shapes, and neither is a data object without a list;
  // both read as no rows.
  EXPECT_TRUE(DeliveryRepository::items(QJsonValue(QJsonArray{QJsonObject{}})).isEmpty());
  EXPECT_TRUE(DeliveryRepository::items(object(R"({"data":{"id":1}})")).isEmpty());
}

class DeliveryRepositoryTest : public test::DioClientFixture {
 public:
  // Arrivals are counted, not stored writes, so a request that was refused or sent again adds to
  // the number.
  int count(const QByteArray& method) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == DeliveryRepository::kPath) ++n;
    return n;
  }
  // Limited to store 501, the seller's, so that a row of another store cannot pass for a
  // successful write.
  QList<qint64> storedTypes() const {
    QList<qint64> types;
    for (const QJsonObject& row : backend().store().all(QStringLiteral("delivery_methods")))
      if (row.value("storeId").toInteger() == 501) types << row.value("deliveryTypeId").toInteger();
    return types;
  }
  // Runs the task to its end and hands back what it threw; null means it succeeded. The task's
  // result is dropped.
  template <typename T>
  std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
      test::runTask(std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
};

TEST_F(DeliveryRepositoryTest, ListsTypesAndRefusals) {
  signInAs(QStringLiteral("seller"));
  DeliveryRepository repo(http());
  const QList<DeliveryOption> listed = test::runTask(repo.list());
  ASSERT_EQ(listed.size(), 5);
  EXPECT_EQ(listed.first().label, QStringLiteral("DeliveryType_Post"));
  // Has to be read straight after the list call, since the types call below would be the last
  // entry otherwise. The pairs form a list, so their order is compared too.
  EXPECT_EQ(backend().requestLog().last().query,
            (QList<QPair<QString, QString>>{{"PageIndex", "1"}, {"PageSize", "100"}, {"SortBy", "1"}}));
  EXPECT_EQ(test::runTask(repo.types()).size(), 8);
  // A refusal of the list is an error, not an empty list.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), DeliveryRepository::kPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"message", "دسترسی ندارید."}}));
  // The HTTP status is 200, so the refusal is known from isSuccess alone, and its message must
  // reach the caller.
  EXPECT_EQ(errorText(failureOf(repo.list())), QStringLiteral("دسترسی ندارید."));
  // Another store sees only its own methods: `multi` has one, switched off.
  signInAs(QStringLiteral("multi"));
  DeliveryRepository other(http());
  const QList<DeliveryOption> others = test::runTask(other.list());
  ASSERT_EQ(others.size(), 1);
  EXPECT_FALSE(others.first().active);
}

// Each write under every fault: one arrival (two with a renewal), success only when the server
// holds it, and the outcome read back after a lost answer.
TEST_F(DeliveryRepositoryTest, WritesUnderEveryFault) {
  struct Write {
    const char* name;
    QByteArray method;
    std::function<QCoro::Task<void>(DeliveryRepository&, WriteDoubts*)> run;
    std::function<bool(const DeliveryRepositoryTest&)> held;
  };
  const QList<Write> writes{
      {"add", "POST",
       [](DeliveryRepository& r, WriteDoubts* d) -> QCoro::Task<void> {
         // Type 4 must be absent from the seller's rows after a reset, or the held check would
         // pass for a failed add.
         DeliveryOption o;
         o.deliveryTypeId = 4;
         o.basePrice = 85000;
         o.active = true;
         const DeliveryOption saved = co_await r.save(o, d);
         EXPECT_GT(saved.id, 0);
       },
       [](const DeliveryRepositoryTest& t) { return t.storedTypes().contains(4); }},
      {"edit", "PUT",
       [](DeliveryRepository& r, WriteDoubts* d) -> QCoro::Task<void> {
         // An id in the option makes save send PUT instead of POST.
         DeliveryOption o = DeliveryOption::fromJson(QJsonObject{{"id", 3102}, {"deliveryTypeId", 2}, {"basePrice", 52000}, {"active", true}});
         co_await r.save(o, d);
       },
       [](const DeliveryRepositoryTest& t) {
         return t.backend().store().byId(QStringLiteral("delivery_methods"), 3102)->value("basePrice").toDouble() == 52000;
       }},
      {"delete", "DELETE", [](DeliveryRepository& r, WriteDoubts* d) { return r.remove(3104, d); },
       [](const DeliveryRepositoryTest& t) { return !t.storedTypes().contains(5); }},
  };
  for (const Write& w : writes) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      backend().reset();
      signInAs(QStringLiteral("seller"));
      if (fault == test::WriteFault::ActingForbidden)
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
      DeliveryRepository repo(http());
      test::addWriteFault(backend(), fault, QString::fromLatin1(w.method), DeliveryRepository::kPath);
      WriteDoubts doubts;
      const std::exception_ptr failure = failureOf(w.run(repo, &doubts));
      const bool succeeds = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(!failure, succeeds) << errorText(failure).toStdString();
      EXPECT_EQ(w.held(*this), succeeds);
      EXPECT_EQ(count(w.method), fault == test::WriteFault::Renewal ? 2 : 1);
      acting_.exit();
    }
  }
}

}  // namespace
}  // namespace brivel
