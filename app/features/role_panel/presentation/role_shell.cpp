/*
 * Builds a role's menu lists and hands the shared provider shell a descriptor made of callbacks.
 * The full menu is built first, the bottom bar and the more page are cut out of it, and the acting
 * membership filters a list just before it is returned. The callbacks keep plain pointers to the
 * role descriptor and the acting membership and read them at call time, so both must outlive the
 * shell descriptor. The session is held weakly instead. The identity callback makes the object
 * that loads the session, and the badge callback finds the pending count in that same object.
 */
#include "app/features/role_panel/presentation/role_shell.h"

#include <QPointer>

#include "app/core/provider_acting/provider_acting.h"
#include "app/core/router/navigation_state.h"
#include "app/core/router/shell_back.h"
#include "app/features/role_panel/data/role_panel_session.h"

namespace brivel {

namespace {

AppIcon servicesIcon(RolePanelRole role) {
  switch (role) {
    case RolePanelRole::coach: return AppIcon::school;
    case RolePanelRole::groomer: return AppIcon::scissors;
    case RolePanelRole::clinic: break;
  }
  return AppIcon::stethoscope;
}

// The role's whole menu, in order; the other tables are made of its entries.
QList<CompanionNavItem> allItems(const RolePanelDescriptor& d) {
  // mobileItems and moreItems address the first three entries by position, so these must stay
  // first and unconditional. Optional entries belong further down: the list has 10 entries without
  // them and 12 with both.
  const QString r = d.root;
  QList<CompanionNavItem> items{
      {QStringLiteral("داشبورد"), AppIcon::dashboard, r},
      {QStringLiteral("رزروها"), AppIcon::calendar, r + QStringLiteral("/reserves")},
      {QStringLiteral("خدمات"), servicesIcon(d.role), r + QStringLiteral("/services")},
  };
  if (d.onlineConsultation) items.append({QStringLiteral("مشاوره آنلاین"), AppIcon::video, r + QStringLiteral("/online")});
  items.append({QStringLiteral("ساعت کاری"), AppIcon::clock, r + QStringLiteral("/schedule")});
  items.append({QStringLiteral("محدوده خدمت"), AppIcon::mapPin, r + QStringLiteral("/zones")});
  if (d.portfolio) items.append({QStringLiteral("نمونه‌کارها"), AppIcon::image, r + QStringLiteral("/portfolio")});
  items.append({QStringLiteral("پرسنل"), AppIcon::users, r + QStringLiteral("/team")});
  items.append({QStringLiteral("کدهای تخفیف"), AppIcon::percent, r + QStringLiteral("/rebates")});
  items.append({QStringLiteral("نظرات"), AppIcon::chat, r + QStringLiteral("/reviews")});
  items.append({QStringLiteral("مالی"), AppIcon::wallet, r + QStringLiteral("/finance")});
  items.append({d.texts.profileLabel, AppIcon::settings, r + QStringLiteral("/profile")});
  return items;
}

// The comparison is exact and the first match wins. A route that is not in the list gives a
// default entry, not an error.
CompanionNavItem byRoute(const QList<CompanionNavItem>& items, const QString& route) {
  for (const CompanionNavItem& item : items)
    if (item.route == route) return item;
  return {};
}

QList<CompanionNavItem> mobileItems(const RolePanelDescriptor& d) {
  const QList<CompanionNavItem> all = allItems(d);
  // The "/more" entry exists only here, not in allItems, so moreItems cannot list the more page
  // inside itself.
  return {all.at(0), all.at(1), all.at(2), byRoute(all, d.root + QStringLiteral("/finance")),
          {QStringLiteral("بیشتر"), AppIcon::menu, d.root + QStringLiteral("/more")}};
}

// Everything but the bottom bar's entries, in the menu's order.
QList<CompanionNavItem> moreItems(const RolePanelDescriptor& d) {
  QList<CompanionNavItem> out;
  const QString finance = d.root + QStringLiteral("/finance");
  const QList<CompanionNavItem> all = allItems(d);
  // Starts behind the bar's first three entries and drops finance, the fourth: 12 entries leave 8,
  // and 10 leave 6.
  for (qsizetype i = 3; i < all.size(); ++i)
    if (all.at(i).route != finance) out.append(all.at(i));
  return out;
}

QList<CompanionNavItem> visible(const QList<CompanionNavItem>& items, const ProviderActing* acting) {
  // The application's membership is looked up at each call, so a null `acting` is never frozen
  // into the callbacks.
  const ProviderActing& membership = acting ? *acting : ProviderActing::instance();
  return membership.visible<CompanionNavItem>(items, [](const CompanionNavItem& item) { return item.route; });
}

// The open profile as the chrome shows it, and the pending count as the bottom bar's badge. Made
// with each shell: it starts the session's first load, and loads again when the session is reset
// under it (the panel selection resets every session when its list arrives), so the gate never
// waits for a load nobody started.
class RoleShellIdentity : public ProviderIdentityModel {
 public:
  RoleShellIdentity(RolePanelSession& session, QObject* parent) : ProviderIdentityModel(parent), session_(&session), badge_(new ProviderBadgeCount(this)) {
    connect(&session, &RolePanelSession::changed, this, [this] {
      if (!session_) return;
      badge_->setCount(session_->pendingCount());
      Q_EMIT changed();
      // Without the error test a failed load would start the next one from its own change signal,
      // over and over. A reset session has all three flags down and so passes.
      if (!session_->loading() && !session_->loaded() && !session_->error()) start();
    });
    // The signal reports later changes only; a session that already holds a count needs it copied
    // here.
    badge_->setCount(session.pendingCount());
    start();
  }

  CompanionIdentity identity() const override {
    // Without a profile the role's default name stands in, with no picture and no approval. Once
    // the session is gone the name is empty too.
    if (!session_ || !session_->profile()) return {session_ ? session_->descriptor().texts.defaultName : QString(), std::nullopt, false};
    const RoleProfile& p = *session_->profile();
    return {p.name, p.pictureUrl, p.approved};
  }

  ProviderBadgeCount* badge() const { return badge_; }

 private:
  QCoro::Task<void> start() {
    // The shell may close during the load and take this object along, so only the local pointer is
    // touched afterwards. Callers make sure session_ is set before calling.
    QPointer<RolePanelSession> session(session_);
    co_await session_->load();
    if (session) co_await session->refreshPending();
  }

  QPointer<RolePanelSession> session_;
  ProviderBadgeCount* badge_;
};

}  // namespace

QList<CompanionNavItem> roleNavItems(const RolePanelDescriptor& d, const ProviderActing* acting) { return visible(allItems(d), acting); }
QList<CompanionNavItem> roleMobileNavItems(const RolePanelDescriptor& d, const ProviderActing* acting) { return visible(mobileItems(d), acting); }
QList<CompanionNavItem> roleMoreNavItems(const RolePanelDescriptor& d, const ProviderActing* acting) { return visible(moreItems(d), acting); }

bool roleFocusedFlow(const RolePanelDescriptor& d, const QString& location) {
  // Looks at the end of the location alone, so a wizard at any depth matches, in any letter case.
  if (location.endsWith(QLatin1String("/wizard"), Qt::CaseInsensitive)) return true;
  if (d.chat && (sameLocation(location, d.root + QStringLiteral("/chat")) || sameLocation(location, d.root + QStringLiteral("/call")))) return true;
  return d.prescriptions && sameLocation(location, d.root + QStringLiteral("/prescription"));
}

ProviderShellDescriptor roleShellDescriptor(const RolePanelDescriptor& descriptor, RolePanelSession& session, RoleShellServices services) {
  const RolePanelDescriptor* d = &descriptor;
  const ProviderActing* acting = services.acting;
  const QString root = descriptor.root;
  ProviderShellDescriptor out;
  out.home = root;
  out.roleLabel = descriptor.label;
  out.settingsRoute = root + QStringLiteral("/profile");
  out.settingsLabel = descriptor.texts.settingsLabel;
  out.client = services.client;
  out.sidebarItems = [d, acting] { return roleNavItems(*d, acting); };
  out.mobileItems = [d, acting] { return roleMobileNavItems(*d, acting); };
  out.moreItems = [d, acting] { return roleMoreNavItems(*d, acting); };
  out.moreRoute = root + QStringLiteral("/more");
  out.bottomExactRoutes = {root};
  out.badgeRoute = root + QStringLiteral("/reserves");
  // A null identity, or one of another type, fails the cast and gives no badge.
  out.badge = [](ProviderIdentityModel* identity) -> ProviderBadgeSource* {
    auto* role = dynamic_cast<RoleShellIdentity*>(identity);
    return role ? role->badge() : nullptr;
  };
  out.isFocusedFlow = [d](const QString& location) { return roleFocusedFlow(*d, location); };
  out.back = [root](const QString& location) { return panelShellBack(location, root); };
  // The callback may be called after the session is destroyed; it then returns null instead of
  // building on a dangling reference.
  QPointer<RolePanelSession> held(&session);
  out.identity = [held](QObject* parent) -> ProviderIdentityModel* {
    if (!held) return nullptr;
    return new RoleShellIdentity(*held, parent);
  };
  return out;
}

}  // namespace brivel
