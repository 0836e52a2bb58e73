/*
 * Feeds the shared provider shell with the staff desk's navigation, titles, badge and identity,
 * all drawn from one StaffSession. The descriptor's callbacks hold that session through a QPointer
 * and fall back to the desk name, an empty label or null once it is gone. The identity model made
 * by one of them starts the load, repeats the session's changed signal as its own and owns the
 * ready count that the badge callback hands out.
 */
#include "app/features/staff/presentation/staff_shell.h"

#include <QPointer>

#include <memory>

#include "app/core/notifications/presentation/inbox_refresh.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/router/shell_back.h"
#include "app/features/staff/data/staff_session.h"

namespace brivel {

namespace {

const QString kDeskName = QStringLiteral("اپراتور مراکز");

// The desk as the chrome shows it, the ready count as the reserves entry's badge, and the
// notification hook; made with each shell, which it starts loading.
class StaffShellIdentity : public ProviderIdentityModel {
 public:
  StaffShellIdentity(StaffSession& session, StaffShellServices services, QObject* parent)
      : ProviderIdentityModel(parent), session_(&session), badge_(new ProviderBadgeCount(this)) {
    // The empty-error test keeps a failed load from starting itself again on the change it
    // reports; a retry after an error has to come from elsewhere.
    connect(&session, &StaffSession::changed, this, [this] {
      if (!session_) return;
      badge_->setCount(session_->readyCount());
      Q_EMIT changed();
      // The panel selection resets the session under a shell that stays: load again.
      if (!session_->isLoading() && !session_->loaded() && session_->error().isEmpty()) session_->load();
    });
    QPointer<StaffSession> held(&session);
    const auto refresh = [held] {
      if (held) held->refresh();
    };
    // Once either service is given, the one left null is filled in with the application's: timers
    // alone still listen to the instance() inbox.
    refresh_ = services.inbox || services.timers
                   ? InboxRefresh::listen(&InboxRefresh::isReserve, refresh,
                                          services.inbox ? *services.inbox : NotificationInboxViewModel::instance(),
                                          services.timers ? *services.timers : TimerSource::system())
                   : InboxRefresh::listen(&InboxRefresh::isReserve, refresh);
    // The connection is made before load(), so changes it reports are not missed; the count is set
    // by hand for a session that already had one.
    badge_->setCount(session.readyCount());
    session.load();
  }

  // The desk name stands in until there is a centres label. The last field tells whether the
  // session is loaded.
  CompanionIdentity identity() const override {
    if (!session_) return {kDeskName, std::nullopt, false};
    const QString centres = session_->centersLabel();
    return {centres.isEmpty() ? kDeskName : centres, std::nullopt, session_->loaded()};
  }

  ProviderBadgeCount* badge() const { return badge_; }

 private:
  QPointer<StaffSession> session_;
  ProviderBadgeCount* badge_;
  std::unique_ptr<InboxRefresh> refresh_;
};

}  // namespace

QList<CompanionNavItem> staffNavItems(bool hasOnline) {
  QList<CompanionNavItem> items{{QStringLiteral("داشبورد"), AppIcon::dashboard, QStringLiteral("/staff")},
                                {QStringLiteral("رزروها"), AppIcon::calendar, QStringLiteral("/staff/reserves")}};
  if (hasOnline) items.append({QStringLiteral("آنلاین"), AppIcon::video, QStringLiteral("/staff/online")});
  items.append({QStringLiteral("بیشتر"), AppIcon::menu, QStringLiteral("/staff/more")});
  return items;
}

ProviderShellDescriptor staffShellDescriptor(StaffSession& session, StaffShellServices services) {
  QPointer<StaffSession> held(&session);
  ProviderShellDescriptor out;
  out.home = QStringLiteral("/staff");
  out.roleLabel = kDeskName;
  out.settingsRoute = QStringLiteral("/staff/more");
  out.settingsLabel = QStringLiteral("بیشتر و تنظیمات");
  // Evaluated at each call, so the online entry can appear after the session has loaded.
  const NavItems items = [held] { return staffNavItems(held && held->hasOnline()); };
  out.sidebarItems = items;
  out.mobileItems = items;
  out.bottomExactRoutes = {QStringLiteral("/staff")};
  out.badgeRoute = QStringLiteral("/staff/reserves");
  // A null identity or one of another class gives no badge: dynamic_cast yields null for both.
  out.badge = [](ProviderIdentityModel* identity) -> ProviderBadgeSource* {
    auto* staff = dynamic_cast<StaffShellIdentity*>(identity);
    return staff ? staff->badge() : nullptr;
  };
  out.back = staffShellBack;
  out.logoPlaceholder = {AppIcon::users, std::nullopt};
  // Title "T" with centres "C" becomes "T · C"; without centres it stays "T".
  out.wideTitle = [held](const QString& title) {
    const QString centres = held ? held->centersLabel() : QString();
    return centres.isEmpty() ? title : title + QStringLiteral(" · ") + centres;
  };
  out.homeBarLines = [held](const CompanionIdentity&) { return std::pair(kDeskName, held ? held->centersLabel() : QString()); };
  out.identity = [held, services](QObject* parent) -> ProviderIdentityModel* {
    if (!held) return nullptr;
    return new StaffShellIdentity(*held, services, parent);
  };
  return out;
}

}  // namespace brivel
