/*
 * Assembles the descriptor that turns the shared provider shell into the centre, boarding or
 * school shell. Common routes and callbacks are set first, then the root's own labels, menus and
 * badge, and last the identity factory. When called, that factory creates the view model with the
 * loader for its root and starts the first load. The callbacks keep plain pointers to the client
 * and the acting object, so these must outlive the descriptor and its models, whereas the selected
 * school is tracked by a guarded pointer.
 */
#include "app/features/companion/presentation/companion_shell.h"

#include <QPointer>

#include <memory>

#include "app/core/network/dio_client.h"
#include "app/core/network/provider_panels.h"
#include "app/core/utils/json_read.h"
#include "app/core/router/navigation_state.h"
#include "app/core/router/shell_back.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/companion_nav_items.h"
#include "app/features/companion/presentation/view_models/companion_pending_reserves_view_model.h"
#include "app/features/companion/presentation/view_models/companion_shell_view_model.h"

namespace brivel {

namespace {

// Services passed in take precedence; a null member falls back to the application's shared
// instance.
HttpClient& companionShellClient(const CompanionShellServices& services) {
  return services.client ? *services.client : DioClient::instance().httpClient();
}

SelectedSchool& companionShellSchool(const CompanionShellServices& services) {
  return services.selectedSchool ? *services.selectedSchool : SelectedSchool::instance();
}

// The selected school as the chrome's identity. Before one is selected, the account's schools as
// the boarding panel names its centres: one school by its name, several (or none yet) as
// "مدرسه‌های من", approved once any is; never the centre's "کلینیک / نمایندگی".
CompanionShellViewModel::SchoolIdentityLoader selectedSchoolIdentity(HttpClient* client, QPointer<SelectedSchool> school) {
  // The captures are read only before the first co_await. They live in the lambda and not in the
  // coroutine's frame, so later code must use locals such as the repository and the id. The school
  // is read on each run, which lets a reload pick up a new selection.
  return [client, school]() -> QCoro::Task<std::optional<CompanionIdentity>> {
    const std::optional<int> id = school ? school->schoolId() : std::nullopt;
    CompanionSchoolRepository schools(*client);
    if (id) {
      const CompanionSchool found = co_await schools.loadSchool(*id);
      co_return CompanionIdentity{found.name, found.pictureUrl, found.approve};
    }
    const QList<CompanionSchool> list = co_await schools.loadSchoolList();
    if (list.size() == 1) co_return CompanionIdentity{list.first().name, list.first().pictureUrl, list.first().approve};
    CompanionIdentity identity{QStringLiteral("مدرسه\u200cهای من"), std::nullopt, false};
    for (const CompanionSchool& one : list) identity.approved = identity.approved || one.approve;
    co_return identity;
  };
}

// The boarding owner's centres as the chrome's identity, as the hub's tile names them: one centre
// by its name, several as "پانسیون‌های من"; approved once any of them is. None without a centre.
CompanionShellViewModel::SchoolIdentityLoader boardingIdentity(HttpClient* client) {
  return [client]() -> QCoro::Task<std::optional<CompanionIdentity>> {
    const QList<QJsonObject> centres = co_await loadProviderPanels(*client, QStringLiteral("Pansion"));
    if (centres.isEmpty()) co_return std::nullopt;
    CompanionIdentity identity;
    const QString single = jsonText(centres.first().value(QLatin1String("name")));
    // A single centre without a name still gets a generic title, so the identity is never blank.
    // With several centres the individual names aren't used.
    identity.name = centres.size() == 1 ? (single.isEmpty() ? QStringLiteral("پانسیون من") : single) : QStringLiteral("پانسیون\u200cهای من");
    for (const QJsonObject& centre : centres) {
      QJsonValue approve = centre.value(QLatin1String("approve"));
      // "approved" is consulted only when "approve" is missing altogether; a false or null
      // "approve" stands. Only a JSON true counts, not 1 or "true".
      if (approve.isUndefined()) approve = centre.value(QLatin1String("approved"));
      if (approve == QJsonValue(true)) identity.approved = true;
    }
    // The picture is the first centre's, even when the title speaks for several.
    const QString picture = jsonText(centres.first().value(QLatin1String("_resolvedImageUrl")));
    if (!picture.isEmpty()) identity.pictureUrl = DioClient::fileUrl(picture);
    co_return identity;
  };
}

}  // namespace

QString companionShellRootRoute(CompanionShellRoot root) {
  switch (root) {
    case CompanionShellRoot::pansion:
      return QStringLiteral("/pansion");
    case CompanionShellRoot::school:
      return QStringLiteral("/school");
    case CompanionShellRoot::centre:
      break;
  }
  return QStringLiteral("/companion");
}

bool companionFocusedFlow(const QString& location) {
  // The trailing slash in the second test matters: "/school/courses/5" is a focused flow, while
  // "/school/courses" itself keeps its navigation.
  return location.endsWith(QLatin1String("/wizard"), Qt::CaseInsensitive) ||
         location.startsWith(QLatin1String("/school/courses/"), Qt::CaseInsensitive);
}

ProviderShellDescriptor companionShellDescriptor(CompanionShellRoot root, CompanionShellServices services) {
  ProviderShellDescriptor d;
  const QString home = companionShellRootRoute(root);
  d.home = home;
  d.client = services.client;
  d.settingsRoute = QStringLiteral("/companion/settings");
  d.settingsLabel = QStringLiteral("تنظیمات مرکز");
  d.bottomExactRoutes = {QStringLiteral("/companion"), QStringLiteral("/pansion")};
  d.isFocusedFlow = &companionFocusedFlow;
  // The home path is captured by value, since this callback runs after the function has returned.
  d.back = [home](const QString& location) { return companionShellBack(location, home); };
  const ProviderActing* acting = services.acting;
  switch (root) {
    case CompanionShellRoot::centre:
      d.roleLabel = QStringLiteral("نماینده");
      d.sidebarItems = [] { return companionNavItems(); };
      d.mobileItems = [] { return companionMobileNavItems(); };
      d.moreItems = [] { return companionMoreNavItems(); };
      d.moreRoute = QStringLiteral("/companion/more");
      d.badgeRoute = QStringLiteral("/companion/reserves");
      // The shared view model is looked up only when the badge is requested, so building a
      // descriptor doesn't create it.
      d.badge = [pending = services.pending](ProviderIdentityModel*) -> ProviderBadgeSource* {
        return pending ? pending : &CompanionPendingReservesViewModel::instance();
      };
      break;
    case CompanionShellRoot::pansion:
      d.roleLabel = QStringLiteral("پانسیون");
      d.sidebarItems = [acting] { return pansionNavItems(acting); };
      // Copies the callback just assigned, so the sidebar items must be set first; the copy would
      // otherwise be empty. The school root below relies on the same order.
      d.mobileItems = d.sidebarItems;
      break;
    case CompanionShellRoot::school: {
      d.roleLabel = QStringLiteral("مدرسه");
      // The school entry opens the selected school's page and stays selected on its pages.
      d.homeSidebarExact = false;
      d.sidebarItems = [acting] { return schoolNavItems(acting); };
      d.mobileItems = d.sidebarItems;
      QPointer<SelectedSchool> school(&companionShellSchool(services));
      // The selection is read at each navigation, not when the descriptor is built. With school 7
      // selected, "/school" becomes "/school/detail/7"; other routes, or no selection, pass
      // through unchanged.
      d.navigate = [school](const QString& route) {
        const std::optional<int> id = school ? school->schoolId() : std::nullopt;
        if (id && sameLocation(route, QStringLiteral("/school"))) return QStringLiteral("/school/detail/") + QString::number(*id);
        return route;
      };
      break;
    }
  }
  // The services are captured by value, which copies their pointers but not the objects behind
  // them. Each call makes a separate model, owned through the given parent.
  d.identity = [root, services](QObject* parent) -> ProviderIdentityModel* {
    HttpClient* client = &companionShellClient(services);
    QPointer<SelectedSchool> school(&companionShellSchool(services));
    // The centre root passes an empty loader, leaving its identity to the view model and the
    // repository.
    auto* model = new CompanionShellViewModel(std::make_shared<CompanionRepository>(*client),
                                              root == CompanionShellRoot::school    ? selectedSchoolIdentity(client, school)
                                              : root == CompanionShellRoot::pansion ? boardingIdentity(client)
                                                                                    : CompanionShellViewModel::SchoolIdentityLoader{},
                                              services.capabilities, parent);
    model->load();
    // Choosing another school shows its identity.
    if (root == CompanionShellRoot::school && school)
      QObject::connect(school, &SelectedSchool::changed, model, [model] { model->load(); });
    // The model is also the connection's context object, so destroying it ends the connection and
    // the reload can't reach a deleted model.
    return model;
  };
  return d;
}

}  // namespace brivel
