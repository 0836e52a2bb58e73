/*
 * Builds the routes of four centre modules that share one page class and differ only in path,
 * module and title.
 */
#include "app/features/companion/presentation/companion_module_routes.h"

#include "app/core/router/route_rows.h"
#include "app/features/companion/presentation/pages/companion_module_page.h"

namespace brivel {
namespace {

// The module and title are captured by value because the builder runs later, when the arguments of
// this call are gone. Each run creates a new page with the default seams and passes it the given
// parent.
RouteSpec companionModuleRoute(const QString& path, CompanionModule module, const QString& title) {
  return pageRoute(path, [module, title](const NavigationState&, QWidget* parent) -> QWidget* { return new CompanionModulePage(module, title, {}, CompanionModulePageSeams::defaults(), parent); });
}

}  // namespace

RouteSpec companionPackagesRoute() { return companionModuleRoute(QStringLiteral("/companion/packages"), CompanionModule::packages, QStringLiteral("پکیج\u200cهای خدماتی")); }
RouteSpec companionTeamRoute() { return companionModuleRoute(QStringLiteral("/companion/team"), CompanionModule::team, QStringLiteral("تیم مرکز")); }
RouteSpec companionCommentsRoute() { return companionModuleRoute(QStringLiteral("/companion/comments"), CompanionModule::comments, QStringLiteral("نظرات")); }
RouteSpec companionFinanceRoute() { return companionModuleRoute(QStringLiteral("/companion/finance"), CompanionModule::finance, QStringLiteral("مالی و تسویه")); }

}  // namespace brivel
