#include "app/features/role_panel/presentation/role_routes.h"

#include <QVBoxLayout>

#include "app/core/router/app_router.h"
#include "app/core/router/placeholder_page.h"
#include "app/core/router/route_rows.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/provider_chrome/presentation/provider_shell.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_call_page.h"
#include "app/features/role_panel/presentation/role_chat_page.h"
#include "app/features/role_panel/presentation/role_dashboard_page.h"
#include "app/features/role_panel/presentation/role_finance_page.h"
#include "app/features/role_panel/presentation/role_gate.h"
#include "app/features/role_panel/presentation/role_invites_page.h"
#include "app/features/role_panel/presentation/role_more_page.h"
#include "app/features/role_panel/presentation/role_profile_page.h"
#include "app/features/role_panel/presentation/role_zones_page.h"
#include "app/features/role_panel/presentation/role_team_page.h"
#include "app/features/role_panel/presentation/role_reserve_sheet.h"
#include "app/features/role_panel/presentation/role_reserves_page.h"
#include "app/features/role_panel/presentation/role_service_wizard_page.h"
#include "app/features/role_panel/presentation/role_reviews_page.h"
#include "app/features/role_panel/presentation/role_schedule_page.h"
#include "app/features/role_panel/presentation/role_services_page.h"
#include "app/features/role_panel/presentation/role_shell.h"

namespace brivel {

namespace {

PageArguments reserveAndName(const NavigationState& s) {
  return {{QStringLiteral("id"), argument(intOrZero(s.query(QStringLiteral("id"))))},
          {QStringLiteral("name"), argument(textOrEmpty(s.query(QStringLiteral("name"))))}};
}

// Mirrors the three arguments of the wizard factory. The "from" key is reduced to a flag: it is
// true for "companion", and any other text counts as not coming from there.
PageArguments profileWizard(const NavigationState& s) {
  return {{QStringLiteral("edit"), argument(flagOne(s.query(QStringLiteral("edit"))))},
          {QStringLiteral("step"), argument(intOrZero(s.query(QStringLiteral("step"))))},
          {QStringLiteral("fromCompanion"), argument(equalsText(s.query(QStringLiteral("from")), QStringLiteral("companion")))}};
}

// What a page not built yet shows once its profile is there.
QWidget* standInBody(const RoleProfile& profile) {
  // The id passes through a double on its way to the digits, which is exact up to 2^53.
  auto* body = new AppText(profile.name + QStringLiteral("، شناسه‌ی ") + faNumber(double(profile.id)), AppTextStyles::size13.c(AppColors::textSecondary));
  body->setObjectName(QStringLiteral("roleStandInBody"));
  body->setAlignment(Qt::AlignCenter);
  return body;
}

// A stand-in page that names itself and its arguments, with its body behind the gate.
RouteSpec gatedStandIn(RolePanelSession* session, const QString& pattern, const QString& pageName, RouteArguments arguments = {}) {
  // The name and the argument reader are copied into the route, because a page is built after this
  // function has returned.
  return pageRoute(pattern, [session, pageName, arguments](const NavigationState& s) -> QWidget* {
    // Rows without arguments carry an empty function, and calling an empty std::function throws,
    // so it is tested first.
    auto* page = new PlaceholderPage(pageName, arguments ? arguments(s) : PageArguments{});
    // The cast is unchecked: it holds as long as PlaceholderPage lays itself out with a
    // QVBoxLayout. The stretch of 1 gives the gate the height the placeholder's own widgets leave
    // over.
    static_cast<QVBoxLayout*>(page->layout())->addWidget(new RoleGate(*session, &standInBody), 1);
    return page;
  });
}

}  // namespace

// Appends to the root instead of nesting under it, so "/clinic" gives "/clinic-invites", a path of
// its own beside the panel. The page gets the descriptor and no session, and no gate wraps it.
RouteSpec roleInvitesRoute(const RolePanelDescriptor& descriptor) {
  const RolePanelDescriptor* d = &descriptor;
  return pageRoute(descriptor.root + QStringLiteral("-invites"), [d](const NavigationState&, QWidget* parent) -> QWidget* {
    return new RoleInvitesPage(*d, nullptr, parent);
  });
}

// Collects the rows in order and moves them into the shell at the end. The factories in rows are
// copied into the builders that use them, so rows itself need not live on.
ShellSpec roleShellRoute(const RolePanelDescriptor& descriptor, RolePanelSession& session, RoleRouteRows rows) {
  // The builders capture these pointers by value. Capturing the reference parameters by reference
  // would tie the stored lambdas to a call that has ended.
  const RolePanelDescriptor* d = &descriptor;
  RolePanelSession* s = &session;
  const QString root = descriptor.root;
  const QString prefix = descriptor.noun;
  const bool online = descriptor.onlineConsultation;
  // Captures by reference, so it may be used only while this function runs; what it returns holds
  // copies. With root "/clinic", the suffix "/online" gives "/clinic/online", and the page name is
  // the descriptor's noun followed by the second suffix.
  const auto row = [&](const char* suffix, const char* pageSuffix, RouteArguments arguments = {}) {
    return gatedStandIn(s, root + QLatin1String(suffix), prefix + QLatin1String(pageSuffix), std::move(arguments));
  };


  std::vector<RouteSpec> routes;
  // The sheet offers the prescription where the panel has its page.
  const bool prescription = descriptor.prescriptions && bool(rows.prescription);
  const auto openSheet = [s, d, prescription](QWidget* context, RoleReserve reserve) {
    RoleReserveSheetDeps deps;
    // Left empty otherwise, which is how the sheet knows to leave the prescription out.
    if (prescription) deps.prescription = [d](const RoleReserve& r) { AppRouter::router().push(rolePrescriptionPath(*d, r)); };
    return showRoleReserveSheet(context, *s, std::move(reserve), nullptr, std::move(deps));
  };
  // The gate calls the inner lambda with a profile, so the dashboard is built for the profile
  // shown and not for one fixed when the route was made.
  routes.push_back(pageRoute(root, [s, openSheet](const NavigationState&) -> QWidget* {
    return new RoleGate(*s, [s, openSheet](const RoleProfile& profile) {
      RoleDashboardDeps deps;
      deps.openReserve = openSheet;
      return new RoleDashboardPage(*s, profile, std::move(deps));
    });
  }));
  // The reserves of the profile the gate shows; a card's tap opens its sheet.
  routes.push_back(pageRoute(root + QStringLiteral("/reserves"), [s, openSheet](const NavigationState& n) -> QWidget* {
    // Read here because the navigation state belongs to this call, while the gate may build the
    // page later. Unlike intOrZero, this keeps a missing key apart from an id.
    const std::optional<qint64> open = intOrNone(n.query(QStringLiteral("open")));
    auto* gate = new RoleGate(*s, [s, open, openSheet](const RoleProfile& profile) {
      RoleReservesPageDeps deps;
      deps.openReserve = openSheet;
      return new RoleReservesPage(*s, profile, open, std::move(deps));
    });
    gate->setObjectName(QStringLiteral("roleReservesGate"));
    return gate;
  }));
  if (descriptor.prescriptions && rows.prescription)
    routes.push_back(pageRoute(root + QStringLiteral("/prescription"), [make = rows.prescription](const NavigationState& n) -> QWidget* {
      return make(intOrZero(n.query(QStringLiteral("id"))), textOrEmpty(n.query(QStringLiteral("name"))));
    }));
  else if (descriptor.prescriptions)
    routes.push_back(row("/prescription", "PrescriptionPage", reserveAndName));
  // One switch governs both chat and call; without it neither path exists.
  if (descriptor.chat) {
    // The chat of a reserve of the shown panel; it needs no profile of its own.
    routes.push_back(pageRoute(root + QStringLiteral("/chat"), [s, d](const NavigationState& n, QWidget* parent) -> QWidget* {
      return new RoleChatPage(*d, s->repository(), intOrZero(n.query(QStringLiteral("id"))), textOrEmpty(n.query(QStringLiteral("name"))), {},
                              parent);
    }));
    // Takes the same reserve id and name as the chat, so a link to one differs from a link to the
    // other in its path alone.
    routes.push_back(pageRoute(root + QStringLiteral("/call"), [s, d](const NavigationState& n, QWidget* parent) -> QWidget* {
      return new RoleCallPage(*d, s->repository(), intOrZero(n.query(QStringLiteral("id"))), textOrEmpty(n.query(QStringLiteral("name"))), {},
                              parent);
    }));
  }
  routes.push_back(pageRoute(root + QStringLiteral("/services"), [s, d](const NavigationState&) -> QWidget* {
    return new RoleGate(*s, [s, d](const RoleProfile& profile) { return new RoleServicesPage(*d, s->repository(), profile); });
  }));
  // The service wizard of the profile the gate shows; it leaves to whoever opened it, else the list.
  routes.push_back(pageRoute(root + QStringLiteral("/services/wizard"), [s, d, online](const NavigationState& n) -> QWidget* {
    // The online key counts only in a panel with online consultation; elsewhere it is dropped and
    // the wizard opens as for an ordinary service.
    const RoleWizardRoute route{intOrZero(n.query(QStringLiteral("id"))), intOrZero(n.query(QStringLiteral("assistance"))),
                                online && flagOne(n.query(QStringLiteral("online")))};
    return new RoleGate(*s, [s, d, route](const RoleProfile& profile) -> QWidget* {
      auto* page = new RoleServiceWizardPage(*d, s->repository(), profile, route);
      // Keeps its own copy of the root, so leaving the page does not go back to the descriptor.
      page->onExit = [root = d->root](bool saved) {
        // The opener receives the saved flag through pop. A wizard reached directly by its path
        // has nothing beneath it to pop, so it goes to the service list and the flag is not passed
        // on.
        if (AppRouter::router().canPop()) AppRouter::router().pop(saved);
        else AppRouter::router().go(root + QStringLiteral("/services"));
      };
      return page;
    });
  }));
  if (online) {
    if (rows.online)
      // The online page of the profile the gate shows, which the switcher may have changed.
      routes.push_back(pageRoute(root + QStringLiteral("/online"), [s, make = rows.online](const NavigationState&) -> QWidget* {
        return new RoleGate(*s, [make](const RoleProfile& profile) { return make(profile.id); });
      }));
    else
      routes.push_back(row("/online", "OnlinePage"));
  }
  routes.push_back(pageRoute(root + QStringLiteral("/schedule"), [s, d](const NavigationState&) -> QWidget* {
    return new RoleGate(*s, [s, d](const RoleProfile& profile) { return new RoleSchedulePage(*d, s->repository(), profile); });
  }));
  routes.push_back(pageRoute(root + QStringLiteral("/zones"), [s](const NavigationState&) -> QWidget* {
    return new RoleGate(*s, [s](const RoleProfile& profile) { return new RoleZonesPage(s->repository(), profile); });
  }));
  if (descriptor.portfolio && rows.portfolio)
    routes.push_back(pageRoute(root + QStringLiteral("/portfolio"), [s, make = rows.portfolio](const NavigationState&) -> QWidget* {
      return new RoleGate(*s, [make](const RoleProfile& profile) { return make(profile.id); });
    }));
  else if (descriptor.portfolio)
    routes.push_back(row("/portfolio", "PortfolioPage"));
  routes.push_back(pageRoute(root + QStringLiteral("/team"), [s](const NavigationState&) -> QWidget* {
    return new RoleGate(*s, [s](const RoleProfile& profile) { return new RoleTeamPage(s->repository(), profile); });
  }));
  // Not tied to a descriptor switch, so the path exists in each panel; the factory takes no
  // profile and is therefore not gated.
  if (rows.rebates)
    routes.push_back(pageRoute(root + QStringLiteral("/rebates"), [make = rows.rebates](const NavigationState&) -> QWidget* { return make(); }));
  else
    routes.push_back(row("/rebates", "RebatesPage"));
  routes.push_back(pageRoute(root + QStringLiteral("/reviews"), [s](const NavigationState&) -> QWidget* {
    return new RoleGate(*s, [s](const RoleProfile& profile) { return new RoleReviewsPage(s->repository(), profile); });
  }));
  routes.push_back(pageRoute(root + QStringLiteral("/finance"), [s](const NavigationState&) -> QWidget* {
    return new RoleGate(*s, [s](const RoleProfile& profile) { return new RoleFinancePage(*s, profile); });
  }));
  // The acting pointer may be null here; RoleRouteRows gives the meaning of that.
  routes.push_back(pageRoute(root + QStringLiteral("/more"), [d, acting = rows.acting](const NavigationState&) -> QWidget* { return new RoleMorePage(*d, acting); }));
  routes.push_back(pageRoute(root + QStringLiteral("/profile"), [s](const NavigationState&) -> QWidget* {
    return new RoleGate(*s, [s](const RoleProfile& profile) { return new RoleProfilePage(*s, profile); });
  }));
  if (rows.wizard)
    routes.push_back(pageRoute(root + QStringLiteral("/wizard"), [make = rows.wizard](const NavigationState& n) -> QWidget* {
      return make(flagOne(n.query(QStringLiteral("edit"))), intOrZero(n.query(QStringLiteral("step"))),
                  equalsText(n.query(QStringLiteral("from")), QStringLiteral("companion")));
    }));
  else
    routes.push_back(row("/wizard", "ProfileWizardPage", profileWizard));

  // The shell's name is the root without its leading slash, "/clinic" becoming "clinic". The
  // routes are moved, so nothing may be added to them after this.
  return shellRoute(root.mid(1), providerShell(roleShellDescriptor(descriptor, session, RoleShellServices{rows.acting, nullptr})), rows.title, {},
                    std::move(routes));
}

}  // namespace brivel
