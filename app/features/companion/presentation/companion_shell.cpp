#include "app/features/companion/presentation/companion_shell.h"

#include <QPointer>

#include <memory>

#include "app/core/network/dio_client.h"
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

HttpClient& companionShellClient(const CompanionShellServices& services) {
  return services.client ? *services.client : DioClient::instance().httpClient();
}

SelectedSchool& companionShellSchool(const CompanionShellServices& services) {
  return services.selectedSchool ? *services.selectedSchool : SelectedSchool::instance();
}

// The selected school as the chrome's identity; none while no school is selected.
CompanionShellViewModel::SchoolIdentityLoader selectedSchoolIdentity(HttpClient* client, QPointer<SelectedSchool> school) {
  return [client, school]() -> QCoro::Task<std::optional<CompanionIdentity>> {
    const std::optional<int> id = school ? school->schoolId() : std::nullopt;
    if (!id) co_return std::nullopt;
    const CompanionSchool found = co_await CompanionSchoolRepository(*client).loadSchool(*id);
    co_return CompanionIdentity{found.name, found.pictureUrl, found.approve};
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
  return location.endsWith(QLatin1String("/wizard"), Qt::CaseInsensitive) ||
         location.startsWith(QLatin1String("/school/courses/"), Qt::CaseInsensitive);
}

ProviderShellDescriptor companionShellDescriptor(CompanionShellRoot root, CompanionShellServices services) {
  ProviderShellDescriptor d;
  const QString home = companionShellRootRoute(root);
  d.home = home;
  d.client = services.client;
  d.settingsRoute = QStringLiteral("/companion/settings");
  d.bottomExactRoutes = {QStringLiteral("/companion"), QStringLiteral("/pansion")};
  d.isFocusedFlow = &companionFocusedFlow;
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
      d.badge = [pending = services.pending](ProviderIdentityModel*) -> ProviderBadgeSource* {
        return pending ? pending : &CompanionPendingReservesViewModel::instance();
      };
      break;
    case CompanionShellRoot::pansion:
      d.roleLabel = QStringLiteral("پانسیون");
      d.sidebarItems = [acting] { return pansionNavItems(acting); };
      d.mobileItems = d.sidebarItems;
      break;
    case CompanionShellRoot::school: {
      d.roleLabel = QStringLiteral("مدرسه");
      // The school entry opens the selected school's page and stays selected on its pages.
      d.homeSidebarExact = false;
      d.sidebarItems = [acting] { return schoolNavItems(acting); };
      d.mobileItems = d.sidebarItems;
      QPointer<SelectedSchool> school(&companionShellSchool(services));
      d.navigate = [school](const QString& route) {
        const std::optional<int> id = school ? school->schoolId() : std::nullopt;
        if (id && sameLocation(route, QStringLiteral("/school"))) return QStringLiteral("/school/detail/") + QString::number(*id);
        return route;
      };
      break;
    }
  }
  d.identity = [root, services](QObject* parent) -> ProviderIdentityModel* {
    HttpClient* client = &companionShellClient(services);
    QPointer<SelectedSchool> school(&companionShellSchool(services));
    auto* model = new CompanionShellViewModel(std::make_shared<CompanionRepository>(*client),
                                              root == CompanionShellRoot::school ? selectedSchoolIdentity(client, school)
                                                                                 : CompanionShellViewModel::SchoolIdentityLoader{},
                                              services.capabilities, parent);
    model->load();
    // Choosing another school shows its identity.
    if (root == CompanionShellRoot::school && school)
      QObject::connect(school, &SelectedSchool::changed, model, [model] { model->load(); });
    return model;
  };
  return d;
}

}  // namespace brivel
