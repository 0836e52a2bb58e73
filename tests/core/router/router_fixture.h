// A router of its own for each test: the real TokenStorage over the in-memory secure store, an
// acting instance of the test's own, and a RouterView showing the page stack offscreen.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "app/core/network/http/http_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/router/app_router.h"
#include "app/routes/app_routes.h"
#include "app/core/router/placeholder_page.h"
#include "app/core/router/router_error_page.h"
#include "app/core/router/router_view.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant& v, std::ostream* os) {
  *os << (v.isValid() ? v.typeName() + std::string(" ") + v.toString().toStdString() : std::string("none"));
}

namespace brivel::test {

class RouterFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    view_.reset();
    router_.reset();
    // Pages read through the process's client; a read still running when the process ends
    // (the token read of a slow keyring, under load) is left suspended and reported as a leak.
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; })) << "requests still running";
  }

  void start(RouteTable table = appRouteTable()) {
    router_ = std::make_unique<AppRouter>(std::move(table), [this] { return tokens_.readSession(); }, acting_);
    view_ = std::make_unique<RouterView>(*router_);
    view_->resize(800, 600);
    settle();
  }

  void signIn() { runTask(tokens_.save(QStringLiteral("access-token"), QStringLiteral("refresh-token"))); }
  void signOut() { runTask(tokens_.clear()); }
  void storeRecord(const QString& json) { store_.values.insert(QString::fromLatin1(TokenStorage::kSessionKey), json); }

  // Acting under a membership whose only section is the clinic's reserves.
  void actForClinicReserves() {
    acting_.enter(ProviderMembership::fromJson(QJsonObject{
        {QStringLiteral("providerId"), 7},
        {QStringLiteral("permissions"), QJsonArray{QStringLiteral("Clinic.Reserve.View")}},
    }));
  }

  void settle() { EXPECT_TRUE(waitUntil([&] { return !router_->isNavigating(); })) << "navigation did not settle"; }

  // Replaces the location and gives where the router ended.
  QString go(const QString& location, const QVariant& extra = {}) {
    router_->go(location, extra);
    settle();
    return router_->location();
  }

  PlaceholderPage* page() const { return qobject_cast<PlaceholderPage*>(view_->currentPage()); }
  // A stand-in's own name, else a built page's object name.
  QString pageName() const {
    if (page()) return page()->pageName();
    return view_->currentPage() ? view_->currentPage()->objectName() : QStringLiteral("(no page)");
  }
  RouterError error() const {
    auto* e = qobject_cast<RouterErrorPage*>(view_->currentPage());
    return e ? e->error() : RouterError::None;
  }

  FakeSecureStore store_;
  AppSecureStorage secure_{store_};
  TokenStorage tokens_{secure_};
  ProviderActing acting_;
  std::unique_ptr<AppRouter> router_;
  std::unique_ptr<RouterView> view_;
};

}  // namespace brivel::test
