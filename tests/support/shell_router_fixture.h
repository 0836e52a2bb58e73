// A router over a panel's own rows and the in-process back end, for the tests of a panel's shell:
// the rows are the test's, the session is a seed account's (signInAs).
#pragma once

#include <QCoreApplication>

#include <memory>

#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel::test {

class ShellRouterFixture : public DioClientFixture {
 protected:
  void TearDown() override {
    view_.reset();
    router_.reset();
    // The shell's bell and pages read on; a read still running at the end is reported as a leak.
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; })) << "requests still running";
    DioClientFixture::TearDown();
  }
  void startRoutes(RouteTable table) {
    router_ = std::make_unique<AppRouter>(std::move(table), [this] { return tokens_->readSession(); }, acting_);
    view_ = std::make_unique<RouterView>(*router_);
  }
  void go(const QString& location) {
    router_->go(location);
    ASSERT_TRUE(waitUntil([&] { return !router_->isNavigating(); }));
    QCoreApplication::processEvents();
  }

  std::unique_ptr<AppRouter> router_;
  std::unique_ptr<RouterView> view_;
};

}  // namespace brivel::test
