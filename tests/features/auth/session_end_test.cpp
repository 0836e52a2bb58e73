// Every way a session ends at the hub (sign-out, an expired session, a refused renewal) stops the
// old account's notifications: after the next sign-in nothing of the old account is shown.
#include <gtest/gtest.h>

#include "app/core/network/companion_identity_cache.h"
#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/features/auth/presentation/view_models/role_selection_view_model.h"
#include "tests/core/notifications/notification_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// One service, one inbox and one cache serve the cases one after another, so whatever an exit
// leaves running would still be there in the next round.
class SessionEndTest : public test::NotificationFixture {
 protected:
  void SetUp() override {
    NotificationFixture::SetUp();
    service_ = std::make_unique<BrivelNotificationService>(notifier_, http(), *tokens_, *secure_, preferences_, *channel_, clock_);
    inbox_ = std::make_unique<NotificationInboxViewModel>(http(), clock_);
    cache_ = std::make_unique<CompanionIdentityCache>(preferences_);
  }
  // Open work is settled first. The inbox and the service then go before the base fixture's own
  // teardown, since they were built on its client and stores.
  void TearDown() override {
    settle();
    inbox_.reset();
    service_.reset();
    NotificationFixture::TearDown();
  }

  RoleSelectionDeps deps() {
    RoleSelectionDeps d;
    d.dio = client_.get();
    d.tokens = tokens_.get();
    d.acting = &acting_;
    d.identityCache = cache_.get();
    d.inbox = inbox_.get();
    // Navigation is only recorded, which lets the test ask for one visit to the login page and no
    // second one.
    d.goTo = [this](const QString& location) { visited_.append(location); };
    d.initializeNotifications = [this] { return service_->initialize(); };
    d.unsubscribeNotifications = [this] { service_->unsubscribe(); };
    return d;
  }

  // What a sign-in starts: the desktop notifications, then the inbox.
  void startNotifications() {
    // A failed ASSERT returns from this helper alone: the inbox is then not started, and the
    // calling test goes on.
    ASSERT_TRUE(runTask(service_->initialize()));
    runTask(inbox_->start());
  }
  QStringList toastTitles() const {
    QStringList out;
    for (const DesktopToast& toast : notifier_.shown) out.append(toast.title);
    return out;
  }
  QStringList inboxTitles() const {
    QStringList out;
    for (const BrivelInboxNotification& item : inbox_->items()) out.append(item.title());
    return out;
  }

  std::unique_ptr<BrivelNotificationService> service_;
  std::unique_ptr<NotificationInboxViewModel> inbox_;
  std::unique_ptr<CompanionIdentityCache> cache_;
  QStringList visited_;
};

TEST_F(SessionEndTest, EveryExitStopsTheOldAccountsNotificationsBeforeTheNextSignIn) {
  struct Case {
    const char* what;
    std::function<void(RoleSelectionViewModel&)> exit;
  };
  const Case cases[] = {
      {"sign-out", [](RoleSelectionViewModel& vm) { runTask(vm.signOut()); }},
      {"expired session",
       [this](RoleSelectionViewModel& vm) {
         // Only the access token is stored, and it is refused: nothing can renew it.
         const SessionSnapshot session = runTask(tokens_->readSession());
         runTask(tokens_->save(*session.access, std::nullopt));
         fail(QStringLiteral("/api/EndUser/CurrentUser"), 401, 2);
         EXPECT_ANY_THROW(runTask(vm.load()));
       }},
      {"refused renewal",
       [this](RoleSelectionViewModel& vm) {
         // This moves the back end's time, so the stored token is out of date and load() has to
         // ask for a renewal, which the next rule refuses with 401.
         backend().advanceClock(std::chrono::hours(2));
         fail(QStringLiteral("/api/Account/refreshtoken"), 401);
         EXPECT_ANY_THROW(runTask(vm.load()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Toasts and visits are compared as whole lists below, so leftovers of the previous case would
    // fail this one.
    backend().reset();
    notifier_.shown.clear();
    visited_.clear();
    signInAs(QStringLiteral("multi"));
    startNotifications();
    // Without something in the inbox here, finding it empty after the exit would prove nothing.
    ASSERT_FALSE(inbox_->items().isEmpty());
    // Set so that its removal by the exit can be seen.
    client_->setStoreId(QStringLiteral("502"));

    RoleSelectionViewModel vm(deps());
    c.exit(vm);

    EXPECT_EQ(visited_, QStringList{QStringLiteral("/login")});
    EXPECT_FALSE(runTask(tokens_->readSession()).access.has_value());
    EXPECT_FALSE(service_->isSubscribed());
    EXPECT_FALSE(inbox_->isPolling());
    EXPECT_TRUE(inbox_->items().isEmpty());
    EXPECT_FALSE(client_->storeId().has_value());

    // The old account gets news; then another account signs in and time passes.
    arrive(QStringLiteral("multi"), QStringLiteral("خبر حساب قبلی"));
    signInAs(QStringLiteral("seller"));
    // A poll of the old account that outlived the exit would come due here, before the next
    // account's notifications start, and find the news.
    clock_.advance(BrivelNotificationService::kPollInterval);
    settle();
    startNotifications();
    // In this second interval the next account's own polls run, and what they find first must not
    // be shown as new.
    clock_.advance(BrivelNotificationService::kPollInterval);
    settle();

    EXPECT_TRUE(notifier_.shown.isEmpty()) << "the next account's first polls only record: " << toastTitles().join(", ").toStdString();
    EXPECT_FALSE(inboxTitles().contains(QStringLiteral("خبر حساب قبلی")));
    // The next round signs in from scratch, so this account's tokens, subscription and inbox are
    // cleared here too.
    runTask(tokens_->clear());
    service_->unsubscribe();
    inbox_->reset();
  }
}

}  // namespace
}  // namespace brivel
