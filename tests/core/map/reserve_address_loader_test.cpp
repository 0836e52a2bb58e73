/*
 * Runs the address loader against the fixture's backend and judges it by two things: what a task
 * returns and which requests stand in the backend's log. A test builds a reservation from a JSON
 * literal, passes it to load() with the at-home flag and a detail record, and lets runTask() drive
 * the returned task to its end. The backend answers with its own data unless a test first adds a
 * fault rule for that path. The request counts show which results the loader keeps and which it
 * asks for again, both for addresses and for time slots.
 */
#include "tests/support/dio_client_fixture.h"

#include <QJsonDocument>

#include "app/core/map/data/reserve_address_loader.h"

namespace brivel::test {
namespace {

using backend::FaultRule;

// Text that is not valid JSON yields an empty object here, not an error, so a typo in a literal
// behaves like a reservation without any fields.
QJsonObject record(const char* json) { return QJsonDocument::fromJson(json).object(); }

class ReserveAddressLoaderTest : public DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // Signing in comes before any look-up, because the request is later expected to carry an
    // Authorization header.
    signInAs(QStringLiteral("companion"));
    // Several tests count requests for the same id 7001, so they need a loader that remembers
    // nothing from the test before.
    loader = std::make_unique<ReserveAddressLoader>(http(), QStringLiteral("/api/Companion/CompanionReserve"));
  }

  // Compares the path alone, so requests of any method count; a path that was never asked gives 0.
  int requestsTo(const QString& path) const {
    int n = 0;
    for (const auto& r : backend().requestLog()) n += r.path == path ? 1 : 0;
    return n;
  }

  std::unique_ptr<ReserveAddressLoader> loader;
};

const QString kLocation7001 = QStringLiteral("/api/Companion/CompanionReserve/7001/location");

TEST_F(ReserveAddressLoaderTest, AddressesInTheRecordNeedNoRequest) {
  struct Case { const char* reserve; const char* detail; const char* address; };
  for (const Case& c : {
           // Delivered at the centre: nothing, and nothing is asked.
           Case{R"({"id": 7001, "addressId": 5, "address": {"addressText": "نادیده"}})", "{}", ""},
           Case{R"({"address": {}, "userAddress": {"text": "تهران، پونک"}})", "{}", "تهران، پونک"},
           Case{R"({"address": "تهران، خیابان آزادی"})", "{}", "تهران، خیابان آزادی"},
           Case{R"({"addressText": "تهران، سعادت آباد"})", "{}", "تهران، سعادت آباد"},
           Case{R"({"bookerAddress": {"fullAddress": "تهران، نارمک"}})", "{}", "تهران، نارمک"},
           Case{"{}", R"({"address": {"detail": "تهران، تهرانپارس"}})", "تهران، تهرانپارس"},
           Case{R"({"id": 7001, "addressId": 0})", "{}", ""}}) {
    // Only the first case contains this word, so it alone is loaded with the flag false, and the
    // address text in its record must then be ignored.
    const bool atHome = QByteArray(c.reserve).contains("نادیده") == false;
    const BrivelAddressInfo info = runTask(loader->load(record(c.reserve), atHome, record(c.detail)));
    EXPECT_EQ(info.address(), QString::fromUtf8(c.address)) << c.reserve;
  }
  // Checked once after the loop, so a request from any of the seven cases fails it. The last case
  // has a usable id, yet addressId 0 means there is nothing to look up.
  EXPECT_TRUE(backend().requestLog().isEmpty());
}

TEST_F(ReserveAddressLoaderTest, LooksTheAddressUpOncePerReservationEvenWhenAskedTwiceAtOnce) {
  // The id comes as a string and addressId as a fraction; both must still lead to a request for
  // .../7001/location.
  const QJsonObject reserve = record(R"({"id": "7001", "addressId": 12.9})");
  // Both tasks are created before either is run to its end, so the second cannot lean on a
  // finished result: one request means they share the look-up.
  auto first = loader->load(reserve, true, {});
  auto second = loader->load(reserve, true, {});
  const BrivelAddressInfo a = runTask(std::move(first));
  const BrivelAddressInfo b = runTask(std::move(second));
  EXPECT_EQ(requestsTo(kLocation7001), 1);
  EXPECT_EQ(a.address(), QStringLiteral("تهران، خیابان ولیعصر، بالاتر از میدان ونک، کوچه نیلوفر"));
  EXPECT_EQ(b.address(), a.address());
  EXPECT_EQ(a.city(), QStringLiteral("تهران"));
  EXPECT_EQ(a.receiverName(), QStringLiteral("مریم رضایی"));
  // Asserted, because the next line reads through the point.
  ASSERT_TRUE(a.hasPoint());
  EXPECT_DOUBLE_EQ(a.point()->lat(), 35.7591);
  // The session's token went with it.
  EXPECT_FALSE(backend().requestLog().first().header("Authorization").isEmpty());

  // Asked a third time, after the look-up has ended: the kept answer serves it and the count stays
  // at 1.
  EXPECT_EQ(runTask(loader->load(reserve, true, {})).address(), a.address());
  EXPECT_EQ(requestsTo(kLocation7001), 1);
}

// The fault: a failed look-up was kept for the reservation id as long as the repository lived.
TEST_F(ReserveAddressLoaderTest, AFailedOrRefusedLookUpIsAskedAgainLater) {
  const QJsonObject reserve = record(R"({"id": 7001, "addressId": 3})");
  // A rule answers a single request: the last look-up below adds none and gets the backend's
  // ordinary address.
  backend().addFault(FaultRule::jsonBody(QStringLiteral("GET"), kLocation7001, 503, QJsonObject{}));
  EXPECT_TRUE(runTask(loader->load(reserve, true, {})).isEmpty());
  // The HTTP status is fine here but the body says the call did not succeed, which must not be
  // kept as an empty address.
  backend().addFault(FaultRule::jsonBody(QStringLiteral("GET"), kLocation7001, 200,
                                         QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("data"), QJsonObject{}}}));
  EXPECT_TRUE(runTask(loader->load(reserve, true, {})).isEmpty());
  FaultRule unreadable;
  unreadable.method = QStringLiteral("GET");
  unreadable.path = kLocation7001;
  unreadable.body = QByteArray("<html>busy</html>");
  unreadable.contentType = "text/html";
  backend().addFault(unreadable);
  EXPECT_TRUE(runTask(loader->load(reserve, true, {})).isEmpty());

  const BrivelAddressInfo found = runTask(loader->load(reserve, true, {}));
  EXPECT_FALSE(found.isEmpty());
  // Three failed look-ups and one that succeeded make 4; the call after it adds none, since a
  // found address is kept.
  EXPECT_EQ(requestsTo(kLocation7001), 4);
  runTask(loader->load(reserve, true, {}));
  EXPECT_EQ(requestsTo(kLocation7001), 4);
}

TEST_F(ReserveAddressLoaderTest, AnAnsweredButEmptyAddressStaysKnown) {
  const QJsonObject reserve = record(R"({"id": 7003, "addressId": 3})");
  EXPECT_TRUE(runTask(loader->load(reserve, true, {})).isEmpty());
  EXPECT_TRUE(runTask(loader->load(reserve, true, {})).isEmpty());
  // An empty address that was properly answered is a result like any other, unlike the failures
  // above, so two calls make one request.
  EXPECT_EQ(requestsTo(QStringLiteral("/api/Companion/CompanionReserve/7003/location")), 1);
}

TEST_F(ReserveAddressLoaderTest, OperatorDeskUsesItsOwnPathAndTheDataWhenThereIsNoAddressObject) {
  ReserveAddressLoader desk(http(), QStringLiteral("/api/Operator/CompanionReserve"));
  // The text sits directly in "data", with no "address" object around it, and the path starts with
  // the base given to this second loader.
  backend().addFault(FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/CompanionReserve/9/location"), 200,
                                         QJsonObject{{QStringLiteral("isSuccess"), true},
                                                     {QStringLiteral("data"), QJsonObject{{QStringLiteral("addressText"), QStringLiteral("تهران، شهرک غرب")}}}}));
  EXPECT_EQ(runTask(desk.load(record(R"({"id": 9, "addressId": 1})"), true, {})).address(), QStringLiteral("تهران، شهرک غرب"));
}

TEST_F(ReserveAddressLoaderTest, TimeSlotsAreAskedOncePerIdAndNeedAStart) {
  const auto slot = runTask(loader->timeSlot(1));
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->start, QStringLiteral("09:00"));
  EXPECT_EQ(slot->end, QStringLiteral("10:30"));
  EXPECT_TRUE(runTask(loader->timeSlot(1)).has_value());
  EXPECT_EQ(requestsTo(QStringLiteral("/api/CompanionAssistanceTime/1")), 1);

  // Id 0 is turned down before anything is sent, as the count of 0 shows.
  EXPECT_FALSE(runTask(loader->timeSlot(0)).has_value());
  EXPECT_EQ(requestsTo(QStringLiteral("/api/CompanionAssistanceTime/0")), 0);
  // An empty start is no slot, whatever the end says.
  EXPECT_FALSE(runTask(loader->timeSlot(3)).has_value());
  // A reply without "data" is read itself.
  backend().addFault(FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/CompanionAssistanceTime/8"), 200,
                                         QJsonObject{{QStringLiteral("startTime"), QStringLiteral(" 14:00 ")}, {QStringLiteral("endTime"), 15}}));
  const auto flat = runTask(loader->timeSlot(8));
  ASSERT_TRUE(flat.has_value());
  // The blanks around " 14:00 " are trimmed, and the numeric end time 15 is turned into the text
  // "15".
  EXPECT_EQ(flat->start, QStringLiteral("14:00"));
  EXPECT_EQ(flat->end, QStringLiteral("15"));
}

}  // namespace
}  // namespace brivel::test
