// The two process-wide holders: offline and 0 at start, reset for the next account, answers of
// an earlier account or overtaken by a switch dropped, and the switch under the network's faults
// telling what the server holds.
#include "app/features/driver/presentation/view_models/driver_session_state.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"
#include "tests/features/driver/driver_test_support.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

class DriverOnlineStateTest : public test::DriverFixture {
 protected:
  std::unique_ptr<DriverOnlineState> holder() {
    return std::make_unique<DriverOnlineState>([this] { return repository(); }, *tokens_);
  }
  bool serverOnline() { return runTask(repository()->loadOnlineStatus()).online; }
};

TEST_F(DriverOnlineStateTest, OfflineAtStartAndResetForTheNextAccount) {
  signInAs(QStringLiteral("driver"));
  auto state = holder();
  DriverReserveBadge badge(*tokens_);
  EXPECT_FALSE(state->isOnline());
  EXPECT_FALSE(state->expiresAt().isValid());
  EXPECT_EQ(badge.count(), 0);

  EXPECT_EQ(runTask(state->request(true)), std::nullopt);
  EXPECT_TRUE(state->isOnline());
  EXPECT_NEAR(double(state->expiresAt().toMSecsSinceEpoch() - backend().nowMs()), 4.0 * 3600 * 1000, 2000);
  EXPECT_EQ(arrivals("PUT", "/api/Driver/OnlineStatus"), 1);
  EXPECT_EQ(badge.setFrom(runTask(repository()->loadAvailableTrips())), 3);  // the reserve, boarding and service offers

  // The next account inherits nothing, though nobody told the holders.
  signInAs(QStringLiteral("multi"));
  EXPECT_FALSE(state->isOnline());
  EXPECT_FALSE(state->expiresAt().isValid());
  EXPECT_EQ(badge.count(), 0);
  runTask(state->refresh());
  EXPECT_FALSE(state->isOnline());
  EXPECT_EQ(runTask(state->request(true)), std::optional<QString>(QStringLiteral("حساب راننده هنوز تأیید نشده است.")));
  EXPECT_FALSE(state->isOnline());
}

TEST_F(DriverOnlineStateTest, DropsARefreshOfAnEarlierAccountOrOvertakenByASwitch) {
  signInAs(QStringLiteral("driver"));
  auto state = holder();
  ASSERT_EQ(runTask(state->request(true)), std::nullopt);
  // A slow refresh that reads "online" loses to a later switch off.
  backend().addFault(be::FaultRule{.method = "GET", .path = "/api/Driver/OnlineStatus", .delayMs = 400});
  auto slow = state->refresh();
  ASSERT_EQ(runTask(state->request(false)), std::nullopt);
  runTask(std::move(slow));
  EXPECT_FALSE(state->isOnline());

  ASSERT_EQ(runTask(state->request(true)), std::nullopt);
  backend().addFault(be::FaultRule{.method = "GET", .path = "/api/Driver/OnlineStatus", .delayMs = 300});
  auto other = state->refresh();
  runTask(tokens_->clear());  // signed out while it ran
  runTask(std::move(other));
  EXPECT_FALSE(state->isOnline());
}

TEST_F(DriverOnlineStateTest, SwitchUnderFaultsSaysWhatTheServerHolds) {
  for (test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("driver"));
    auto state = holder();
    test::addWriteFault(backend(), fault, "PUT", "/api/Driver/OnlineStatus");
    const std::optional<QString> text = runTask(state->request(true));
    const bool stored = serverOnline();
    EXPECT_EQ(state->isOnline(), stored);
    EXPECT_EQ(arrivals("PUT", "/api/Driver/OnlineStatus"), fault == test::WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(stored, fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal);
    EXPECT_EQ(text.has_value(), !stored);
    if (fault == test::WriteFault::ActingForbidden) {
      EXPECT_EQ(text, std::optional<QString>(QStringLiteral("دسترسی شما به این پنل قطع شده است.")));
    }
    EXPECT_FALSE(state->busy());
  }
  // No answer and no read back: the doubt is said, and the next press reads before it sends.
  ASSERT_TRUE(backend().reset());
  signInAs(QStringLiteral("driver"));
  auto state = holder();
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, "PUT", "/api/Driver/OnlineStatus");
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/OnlineStatus", 503, QJsonObject{}));
  EXPECT_EQ(runTask(state->request(true)), std::optional<QString>(DriverOnlineState::kUnknownOutcome));
  EXPECT_EQ(runTask(state->request(true)), std::nullopt);
  EXPECT_TRUE(state->isOnline());
  EXPECT_EQ(arrivals("PUT", "/api/Driver/OnlineStatus"), 1);  // the stored switch was not sent again
}

}  // namespace
}  // namespace brivel
