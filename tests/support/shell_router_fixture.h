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
    // A chain of reads may go on from a queued resumption after its last request ended (a shared
    // look-up answering), so no request in flight has to hold for a while before the client goes.
    int calm = 0;
    EXPECT_TRUE(waitUntil([&calm] {
      calm = HttpClient::requestsInFlight() == 0 ? calm + 1 : 0;
      return calm >= 20;
    })) << "requests still running";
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
