/*
 * Builds the application's route table and hands it to the router. Small helpers turn a pattern, a
 * page name and an argument function into a route; the shell functions group such routes under a
 * shared frame, and the table lists pages, redirects and shells in order. On a navigation, the
 * matched route's argument function reads path parameters, query and extra value from the
 * navigation state and passes them to the page by name. The order of entries matters where a fixed
 * path could also match a pattern with a parameter. Installation has to come before the process's
 * router is first used, since the router is created then.
 */
#include "app/core/router/app_routes.h"

#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/shell_chrome.h"

#include "app/core/router/app_router.h"
#include "app/core/router/placeholder_page.h"
#include "app/core/router/shell_back.h"
#include "app/features/auth/presentation/pages/login_page.h"
#include "app/features/auth/presentation/pages/role_selection_page.h"
#include "app/features/auth/presentation/pages/application_request_page.h"

namespace brivel {

namespace {

using Arguments = std::function<PageArguments(const NavigationState&)>;

// The argument function is moved into the page builder and reads the state of the navigation being
// shown, so nothing about a location is fixed while the table is built. Without one, the page gets
// no arguments from its location. The empty third member means that the route has no redirect of
// its own.
RouteSpec page(const QString& pattern, const QString& pageName, Arguments arguments = {}) {
  return RouteSpec{pattern, placeholderPage(pageName, std::move(arguments)), {}, false};
}

// A page of its own, outside every shell: it carries its own back button.
RouteSpec standalonePage(const QString& pattern, const QString& pageName, Arguments arguments = {}) {
  // The trailing true is the only difference from page(); without it the route would be built like
  // a page inside a shell.
  return RouteSpec{pattern, placeholderPage(pageName, std::move(arguments), true), {}, false};
}

// A page kept out of the floating chrome's insets.
RouteSpec boundaryPage(const QString& pattern, const QString& pageName, Arguments arguments = {}) {
  RouteSpec route = page(pattern, pageName, std::move(arguments));
  // Set on the finished route, so that a boundary page otherwise stays the same as what page()
  // builds.
  route.chromeBoundary = true;
  return route;
}

// The page builder stays empty, so there is nothing to show if `to` gives no location. Each
// function passed here therefore has to return a location in every case, unlike the redirect of
// "/requests/:kind", which returns none to let its own page through.
RouteSpec redirect(const QString& pattern, RouteRedirect to) { return RouteSpec{pattern, {}, std::move(to), false}; }

// `location` followed by the query of the navigation, when it has one.
QString withQuery(const QString& location, const NavigationState& state) {
  // The query is appended as it came, with its question mark put back: "/pansion/wizard" with the
  // query "id=7" becomes "/pansion/wizard?id=7". Without the empty check a navigation without a
  // query would end in a bare question mark.
  return state.rawQuery().isEmpty() ? location : location + QLatin1Char('?') + state.rawQuery();
}

// --- What the routes pass ---------------------------------------------------------------------

PageArguments pathId(const NavigationState& s) { return {{QStringLiteral("id"), argument(intOrZero(s.param(QStringLiteral("id"))))}}; }

// Uses the optional form of the number, so that the page can tell "no reserve asked for" from a
// number, where the id arguments fall back to 0.
PageArguments reserveToOpen(const NavigationState& s) {
  return {{QStringLiteral("open"), argument(intOrNone(s.query(QStringLiteral("open"))))}};
}

// The reserve id comes from the query here, not from the path as in pathId:
// "/clinic/chat?id=12&name=Milo" gives id 12 and name "Milo". Prescription, chat and call share
// it, so a change of key affects all three.
PageArguments reserveAndName(const NavigationState& s) {
  return {{QStringLiteral("id"), argument(intOrZero(s.query(QStringLiteral("id"))))},
          {QStringLiteral("name"), argument(textOrEmpty(s.query(QStringLiteral("name"))))}};
}

// For "/coach/wizard?edit=1&step=2&from=companion" the page gets edit true, step 2 and
// fromCompanion true. With no query it gets false, 0 and false.
PageArguments profileWizard(const NavigationState& s) {
  return {{QStringLiteral("edit"), argument(flagOne(s.query(QStringLiteral("edit"))))},
          {QStringLiteral("step"), argument(intOrZero(s.query(QStringLiteral("step"))))},
          {QStringLiteral("fromCompanion"), argument(equalsText(s.query(QStringLiteral("from")), QStringLiteral("companion")))}};
}

// The course number is the path's "id" and the school number the query's "schoolId":
// "/school/course/5?schoolId=3" gives course 5 and school 3. A link or redirect that drops the
// query leaves the school at 0.
PageArguments courseAndSchool(const NavigationState& s) {
  return {{QStringLiteral("course"), argument(intOrZero(s.param(QStringLiteral("id"))))},
          {QStringLiteral("school"), argument(intOrZero(s.query(QStringLiteral("schoolId"))))}};
}

// The first staff kind whose wire name equals the query "type", letter case ignored.
PageArguments staffKind(const NavigationState& s) {
  // A missing type becomes an empty text, which equals none of the names, so it ends like an
  // unknown type: with no kind.
  const QString type = s.query(QStringLiteral("type")).value_or(QString());
  std::optional<QString> kind;
  for (const char* name : {"Clinic", "Coach", "Groomer"})
    if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
      // Passes on the spelling of the list, not that of the query, so "type=coach" and
      // "type=COACH" both reach the page as "Coach".
      kind = QLatin1String(name);
      break;
    }
  // The key is present even without a match; the page then gets an empty kind.
  return {{QStringLiteral("kind"), argument(kind)}};
}

// Several centre routes show the same CompanionModulePage, and these three values are all that
// tells them apart. The title is text for the user, while the module is the fixed key.
PageArguments companionModule(const QString& module, const QString& title, const QString& icon) {
  return {{QStringLiteral("module"), argument(module)}, {QStringLiteral("title"), argument(title)}, {QStringLiteral("icon"), argument(icon)}};
}

// The boarding, school and centre shells all use the view named CompanionShell and differ by these
// flags: true and false for boarding, false and true for school, both false for the centre.
PageArguments companionShellMode(bool boarding, bool school) {
  return {{QStringLiteral("boardingMode"), argument(boarding)}, {QStringLiteral("schoolMode"), argument(school)}};
}

// --- Shells -------------------------------------------------------------------------------------

ShellSpec shell(const QString& name, ShellFactory view, ShellTitle title, const QString& tourId, std::vector<RouteSpec> routes) {
  // Puts all routes into one branch, which is what a shell without separate stacks needs. A shell
  // with more branches starts from this result and adds to it, as driverShell does.
  ShellSpec spec;
  spec.name = name;
  spec.view = std::move(view);
  spec.title = std::move(title);
  spec.tourId = tourId;
  spec.branches.push_back(std::move(routes));
  return spec;
}

// The reserves page is the only one here that reads its location, through staffKind. The shell has
// an empty tour id.
ShellSpec staffShell() {
  return shell(QStringLiteral("staff"), placeholderShell(QStringLiteral("StaffShell"), QStringLiteral("/staff"), staffShellBack),
               &AppRouter::staffTitle, {},
               {
                   page(QStringLiteral("/staff"), QStringLiteral("StaffDashboardPage")),
                   page(QStringLiteral("/staff/reserves"), QStringLiteral("StaffReservesPage"), staffKind),
                   page(QStringLiteral("/staff/online"), QStringLiteral("StaffOnlinePage")),
                   page(QStringLiteral("/staff/more"), QStringLiteral("StaffMorePage")),
               });
}

// Unlike the other shells, this one has no common path prefix: its routes lie under "/dashboard",
// "/store", "/products", "/orders" and more. Its back function therefore takes no root, and a new
// seller page has to be listed here to appear inside the shell.
ShellSpec sellerShell() {
  return shell(
      QStringLiteral("seller"), placeholderShell(QStringLiteral("DashboardShell"), QStringLiteral("/dashboard"), sellerShellBack),
      &AppRouter::titleFor, QStringLiteral("store.shell"),
      {
          page(QStringLiteral("/dashboard"), QStringLiteral("DashboardHomePage")),
          boundaryPage(QStringLiteral("/more"), QStringLiteral("SellerMorePage")),
          page(QStringLiteral("/store"), QStringLiteral("StorePage")),
          page(QStringLiteral("/store/wizard"), QStringLiteral("StoreProfileWizardPage"),
               [](const NavigationState& s) -> PageArguments {
                 return {{QStringLiteral("step"), argument(intOrZero(s.query(QStringLiteral("step"))))}};
               }),
          boundaryPage(QStringLiteral("/products"), QStringLiteral("ProductsPage")),
          page(QStringLiteral("/products/import"), QStringLiteral("ProductImportPage")),
          page(QStringLiteral("/products/missing"), QStringLiteral("MissingProductsPage")),
          // The review data comes only as the extra value; no value of another type is taken.
          page(QStringLiteral("/products/import/:reviewId"), QStringLiteral("ProductImportReviewPage"),
               [](const NavigationState&) -> PageArguments { return {{QStringLiteral("data"), QVariant()}}; }),
          boundaryPage(QStringLiteral("/catalog"), QStringLiteral("CatalogPage"),
                       [](const NavigationState& s) -> PageArguments {
                         // The search text travels as the navigation's extra value, not in the
                         // query, so opening "/catalog" by its location alone starts without one.
                         return {{QStringLiteral("initialSearch"), argument(extraAs<QString>(s))}};
                       }),
          boundaryPage(QStringLiteral("/orders"), QStringLiteral("OrdersPage"),
                       [](const NavigationState& s) -> PageArguments {
                         // The order to open is kept as text, unlike the numeric "open" of the
                         // reserve pages, so a value such as "0042" is not turned into 42.
                         return {{QStringLiteral("open"), argument(textOrNone(s.query(QStringLiteral("open"))))}};
                       }),
          boundaryPage(QStringLiteral("/store-comments"), QStringLiteral("StoreCommentsPage")),
          boundaryPage(QStringLiteral("/delivery"), QStringLiteral("DeliveryPage")),
          boundaryPage(QStringLiteral("/working-hours"), QStringLiteral("StoreWorkingHoursPage")),
          boundaryPage(QStringLiteral("/discounts"), QStringLiteral("DiscountsPage")),
          page(QStringLiteral("/finance"), QStringLiteral("FinancePage")),
          RouteSpec{QStringLiteral("/support"), [](const NavigationState&) -> QWidget* { return new SupportPage(); }, {}, false},
      });
}

// The back function copies `root` because it is kept in the table and runs long after this
// function has returned.
ShellSpec boardingShell() {
  const QString root = QStringLiteral("/pansion");
  return shell(QStringLiteral("boarding"),
               placeholderShell(QStringLiteral("CompanionShell"), root,
                                [root](const QString& location) { return companionShellBack(location, root); },
                                companionShellMode(true, false)),
               &AppRouter::pansionTitle, QStringLiteral("pansion.shell"),
               {
                   page(QStringLiteral("/pansion"), QStringLiteral("CompanionPansionsPage")),
                   page(QStringLiteral("/pansion/reserves"), QStringLiteral("PansionReservesPage")),
                   page(QStringLiteral("/pansion/rebates"), QStringLiteral("PansionRebatesPage")),
                   page(QStringLiteral("/pansion/finance"), QStringLiteral("PansionFinancePage")),
                   page(QStringLiteral("/pansion/comments"), QStringLiteral("PansionCommentsPage")),
                   page(QStringLiteral("/pansion/wizard"), QStringLiteral("CompanionPansionWizardPage"),
                        [](const NavigationState& s) -> PageArguments {
                          // Without an id the wizard gets 0. The redirect from
                          // "/companion/pansions/wizard" keeps its query so that an id given there
                          // arrives here.
                          return {{QStringLiteral("id"), argument(intOrZero(s.query(QStringLiteral("id"))))}};
                        }),
               });
}

// The patterns "/school/course/:id" and "/school/courses/:id" differ by one letter and open
// different pages with the same arguments, so a link must use the exact form.
ShellSpec schoolShell() {
  const QString root = QStringLiteral("/school");
  return shell(QStringLiteral("school"),
               placeholderShell(QStringLiteral("CompanionShell"), root,
                                [root](const QString& location) { return companionShellBack(location, root); },
                                companionShellMode(false, true)),
               &AppRouter::schoolTitle, QStringLiteral("school.shell"),
               {
                   page(QStringLiteral("/school"), QStringLiteral("CompanionSchoolsPage")),
                   page(QStringLiteral("/school/reserves"), QStringLiteral("SchoolReservesPage")),
                   page(QStringLiteral("/school/rebates"), QStringLiteral("SchoolRebatesPage")),
                   page(QStringLiteral("/school/finance"), QStringLiteral("SchoolFinancePage")),
                   page(QStringLiteral("/school/detail/:id"), QStringLiteral("CompanionSchoolPage"), pathId),
                   page(QStringLiteral("/school/wizard"), QStringLiteral("CompanionSchoolWizardPage"),
                        [](const NavigationState& s) -> PageArguments {
                          // Filled the same way from "/school/wizard" directly and through the
                          // redirect from "/companion/school/wizard", which carries the query
                          // over.
                          return {{QStringLiteral("id"), argument(intOrZero(s.query(QStringLiteral("id"))))}};
                        }),
                   page(QStringLiteral("/school/course/:id"), QStringLiteral("SchoolCourseDetailsPage"), courseAndSchool),
                   page(QStringLiteral("/school/courses/:id"), QStringLiteral("CompanionSchoolCoursePage"), courseAndSchool),
               });
}

// The clinic, trainer and groomer shells: one pattern over the root, with the rows each panel has.
enum class Panel { Clinic, Coach, Groomer };

// Builds patterns and page names from the panel's root and prefix, so the three panels stay alike
// except for the rows chosen by the conditions below. The clinic gets 17 routes, the trainer 16
// and the groomer 14.
ShellSpec panelShell(Panel panel) {
  const QString root = panel == Panel::Clinic ? QStringLiteral("/clinic") : panel == Panel::Coach ? QStringLiteral("/coach") : QStringLiteral("/groomer");
  const QString prefix = panel == Panel::Clinic ? QStringLiteral("Clinic") : panel == Panel::Coach ? QStringLiteral("Coach") : QStringLiteral("Groomer");
  // Decides the chat, call and online rows and the "online" argument of the service wizard
  // together; the groomer has none of them.
  const bool consults = panel != Panel::Groomer;
  // For the clinic, "/chat" and "ChatPage" become the pattern "/clinic/chat" and the page
  // "ClinicChatPage". Capturing by reference is enough because the helper is called only within
  // this function.
  const auto row = [&](const char* suffix, const char* pageSuffix, Arguments arguments = {}) {
    return page(root + QLatin1String(suffix), prefix + QLatin1String(pageSuffix), std::move(arguments));
  };
  // Copies `consults` instead of referring to it: the function is stored in a route and runs on
  // later navigations, when the local variable is gone.
  const Arguments serviceWizard = [consults](const NavigationState& s) {
    PageArguments a{{QStringLiteral("id"), argument(intOrZero(s.query(QStringLiteral("id"))))},
                    {QStringLiteral("assistance"), argument(intOrZero(s.query(QStringLiteral("assistance"))))}};
    // The groomer's wizard gets no "online" key at all, rather than a false one.
    if (consults) a.append({QStringLiteral("online"), argument(flagOne(s.query(QStringLiteral("online"))))});
    return a;
  };

  std::vector<RouteSpec> routes;
  // The empty suffix makes the root itself the pattern, for example "/clinic" with
  // "ClinicDashboardPage".
  routes.push_back(row("", "DashboardPage"));
  routes.push_back(row("/reserves", "ReservesPage", reserveToOpen));
  // Only the clinic writes prescriptions; the page gets its reserve from the query, like chat and
  // call.
  if (panel == Panel::Clinic) routes.push_back(row("/prescription", "PrescriptionPage", reserveAndName));
  if (consults) {
    routes.push_back(row("/chat", "ChatPage", reserveAndName));
    routes.push_back(row("/call", "CallPage", reserveAndName));
  }
  routes.push_back(row("/services", "ServicesPage"));
  routes.push_back(row("/services/wizard", "ServiceWizardPage", serviceWizard));
  if (consults) routes.push_back(row("/online", "OnlinePage"));
  routes.push_back(row("/schedule", "SchedulePage"));
  routes.push_back(row("/zones", "ZonesPage"));
  if (panel == Panel::Groomer) routes.push_back(row("/portfolio", "PortfolioPage"));
  routes.push_back(row("/team", "TeamPage"));
  routes.push_back(row("/rebates", "RebatesPage"));
  routes.push_back(row("/reviews", "ReviewsPage"));
  routes.push_back(row("/finance", "FinancePage"));
  routes.push_back(row("/more", "MorePage"));
  routes.push_back(row("/profile", "ProfilePage"));
  // This wizard edits the panel's profile at "/clinic/wizard" and is separate from the service
  // wizard at "/clinic/services/wizard", which takes other arguments.
  routes.push_back(row("/wizard", "ProfileWizardPage", profileWizard));

  // The title functions share one signature, so the choice is made between plain function pointers
  // and converted to a ShellTitle once.
  const ShellTitle title = panel == Panel::Clinic ? &AppRouter::clinicTitle : panel == Panel::Coach ? &AppRouter::coachTitle : &AppRouter::groomerTitle;
  // Dropping the leading slash gives the shell its name: "/coach" becomes "coach".
  return shell(root.mid(1),
               placeholderShell(prefix + QStringLiteral("Shell"), root, [root](const QString& location) { return panelShellBack(location, root); }),
               title, {}, std::move(routes));
}

// The shell is named "centre" although its root is "/companion". Other table entries also begin
// with "/companion", such as the consultation room and the redirects to boarding and school; they
// are not part of this shell.
ShellSpec centreShell() {
  const QString root = QStringLiteral("/companion");
  return shell(
      QStringLiteral("centre"),
      placeholderShell(QStringLiteral("CompanionShell"), root, [root](const QString& location) { return companionShellBack(location, root); },
                       companionShellMode(false, false)),
      &AppRouter::companionTitle, QStringLiteral("companion.shell"),
      {
          page(QStringLiteral("/companion"), QStringLiteral("CompanionDashboardPage")),
          page(QStringLiteral("/companion/reserves"), QStringLiteral("CompanionReservationsPage"),
               [](const NavigationState& s) -> PageArguments {
                 // Both values are optional, so the page can open without a chosen reserve or a
                 // filter. The redirect from "/companion/consultation" arrives here with kind
                 // "consultation" and no reserve to open.
                 return {{QStringLiteral("open"), argument(intOrNone(s.query(QStringLiteral("open"))))},
                         {QStringLiteral("kind"), argument(textOrNone(s.query(QStringLiteral("kind"))))}};
               }),
          page(QStringLiteral("/companion/services"), QStringLiteral("CompanionServicesPage"),
               [](const NavigationState&) -> PageArguments { return {{QStringLiteral("flag"), argument(false)}}; }),
          page(QStringLiteral("/companion/services/new"), QStringLiteral("CompanionServiceWizardPage"),
               [](const NavigationState&) -> PageArguments { return {{QStringLiteral("id"), argument(qint64(0))}}; }),
          page(QStringLiteral("/companion/services/:id/edit"), QStringLiteral("CompanionServiceWizardPage"), pathId),
          page(QStringLiteral("/companion/packages"), QStringLiteral("CompanionModulePage"),
               [](const NavigationState&) {
                 return companionModule(QStringLiteral("packages"), QStringLiteral("پکیجهای خدماتی"), QStringLiteral("package"));
               }),
          page(QStringLiteral("/companion/team"), QStringLiteral("CompanionModulePage"),
               [](const NavigationState&) { return companionModule(QStringLiteral("team"), QStringLiteral("تیم کلینیک"), QStringLiteral("group")); }),
          page(QStringLiteral("/companion/comments"), QStringLiteral("CompanionModulePage"),
               [](const NavigationState&) { return companionModule(QStringLiteral("comments"), QStringLiteral("نظرات"), QStringLiteral("speech bubble")); }),
          redirect(QStringLiteral("/companion/consultation"),
                   [](const NavigationState& s) -> std::optional<QString> {
                     // "?tab=packages" leads to the services page, not to "/companion/packages";
                     // any other tab, or none, leads to the consultation reserves. The incoming
                     // query is not carried over in either case.
                     if (equalsText(s.query(QStringLiteral("tab")), QStringLiteral("packages"))) return QStringLiteral("/companion/services");
                     return QStringLiteral("/companion/reserves?kind=consultation");
                   }),
          page(QStringLiteral("/companion/finance"), QStringLiteral("CompanionModulePage"),
               [](const NavigationState&) { return companionModule(QStringLiteral("finance"), QStringLiteral("مالی و تسویه"), QStringLiteral("wallet")); }),
          page(QStringLiteral("/companion/more"), QStringLiteral("CompanionMorePage")),
          page(QStringLiteral("/companion/settings"), QStringLiteral("CompanionSettingsPage")),
      });
}

// No back function is given for this shell, unlike the staff, seller and panel shells.
ShellSpec operatorShell() {
  return shell(QStringLiteral("operator"), placeholderShell(QStringLiteral("OperatorShell"), QStringLiteral("/operator")),
               &AppRouter::operatorTitle, QStringLiteral("operator.shell"),
               {
                   page(QStringLiteral("/operator"), QStringLiteral("OperatorDashboardPage")),
                   page(QStringLiteral("/operator/reserves"), QStringLiteral("OperatorReservesPage"),
                        [](const NavigationState& s) -> PageArguments {
                          // Optional text: without a kind in the query the page gets none, rather
                          // than an empty filter.
                          return {{QStringLiteral("kind"), argument(textOrNone(s.query(QStringLiteral("kind"))))}};
                        }),
                   page(QStringLiteral("/operator/records"), QStringLiteral("OperatorPetRecordsPage")),
                   page(QStringLiteral("/operator/consultations"), QStringLiteral("OperatorConsultationsPage")),
                   page(QStringLiteral("/operator/account"), QStringLiteral("OperatorAccountPage")),
               });
}

// The one shell with two branches. The first holds only the dashboard and comes from shell(); the
// second is added below. It has no title function.
ShellSpec driverShell() {
  ShellSpec spec = shell(QStringLiteral("driver"), placeholderShell(QStringLiteral("DriverShell"), QStringLiteral("/driver")), {},
                         QStringLiteral("driver.shell"), {page(QStringLiteral("/driver"), QStringLiteral("DriverDashboardPage"))});
  // Branch 1. Switching to a branch that has not been opened yet shows its first route, so
  // "/driver/wallet" has to stay first unless another page should greet the driver there.
  spec.branches.push_back({
      page(QStringLiteral("/driver/wallet"), QStringLiteral("DriverWalletPage")),
      page(QStringLiteral("/driver/history"), QStringLiteral("DriverHistoryPage")),
      page(QStringLiteral("/driver/profile"), QStringLiteral("DriverProfilePage")),
      page(QStringLiteral("/driver/upcoming"), QStringLiteral("DriverUpcomingTripsPage"),
           [](const NavigationState&) -> PageArguments { return {{QStringLiteral("flag"), argument(true)}}; }),
  });
  // Gives each branch its own page stack, so that going back to a branch returns to the page it
  // showed last.
  spec.stateful = true;
  return spec;
}

}  // namespace

// Makes a new table on each call and keeps no state. Entries are added in matching order, so a
// fixed path that a parameter pattern could also take must come before it.
RouteTable appRouteTable() {
  RouteTable table;
  // The router's default first location, so this pattern has to stay in step with the default in
  // AppRouter's constructor.
  table.emplace_back(RouteSpec{QStringLiteral("/login"), [](const NavigationState&) -> QWidget* { return new LoginPage; }, {}, false});
  table.emplace_back(RouteSpec{QStringLiteral("/profiles"), [](const NavigationState&) -> QWidget* { return new RoleSelectionPage; }, {}, false});
  table.emplace_back(standalonePage(QStringLiteral("/provider-team"), QStringLiteral("ProviderTeamPage")));
  table.emplace_back(standalonePage(QStringLiteral("/provider-staff"), QStringLiteral("ProviderStaffHubPage")));
  table.emplace_back(standalonePage(QStringLiteral("/groomer-invites"), QStringLiteral("GroomerInvitesPage")));
  table.emplace_back(standalonePage(QStringLiteral("/coach-invites"), QStringLiteral("CoachInvitesPage")));
  table.emplace_back(standalonePage(QStringLiteral("/clinic-invites"), QStringLiteral("ClinicInvitesPage")));
  {
    // The kind must name a request kind; the page gets the services chosen in the wizard.
    RouteSpec requests{QStringLiteral("/requests/:kind"),
                       [](const NavigationState& s) -> QWidget* {
                         // The chosen services come as the extra value. When it is missing or is
                         // not a string list, the page gets an empty list, so opening the location
                         // by itself still works.
                         return ApplicationRequestPage::fromRoute(textOrEmpty(s.param(QStringLiteral("kind"))),
                                                                  extraAs<QStringList>(s).value_or(QStringList()));
                       },
                       {},
                       false};
    // A route with both a page and a redirect: returning no location lets the page be shown. The
    // redirect runs before the page is built, so the builder above gets only the kinds listed
    // here.
    requests.redirect = [](const NavigationState& s) -> std::optional<QString> {
      const QString kind = textOrEmpty(s.param(QStringLiteral("kind")));
      // Letter case counts, unlike in staffKind: "store" passes and "Store" does not. A new
      // request kind has to be added to this list before its page can be reached.
      for (const char* name : {"driver", "store", "companion"})
        if (kind == QLatin1String(name)) return std::nullopt;
      return QStringLiteral("/requests");
    };
    table.emplace_back(std::move(requests));
  }
  table.emplace_back(staffShell());
  // The session window comes only as the extra value of its own type, which no panel builds yet.
  table.emplace_back(standalonePage(QStringLiteral("/companion/consultation/room/:id"), QStringLiteral("CompanionConsultationRoomPage"),
                          [](const NavigationState& s) -> PageArguments {
                            return {{QStringLiteral("id"), argument(intOrZero(s.param(QStringLiteral("id"))))}, {QStringLiteral("window"), QVariant()}};
                          }));
  // Example: "/reserve-call/31?video=1&name=Milo&from=operator" gives id 31, video true, name
  // "Milo" and fromOperator true. Any other "from", or none, gives false.
  table.emplace_back(standalonePage(QStringLiteral("/reserve-call/:id"), QStringLiteral("CompanionReserveCallPage"), [](const NavigationState& s) -> PageArguments {
    return {{QStringLiteral("id"), argument(intOrZero(s.param(QStringLiteral("id"))))},
            {QStringLiteral("video"), argument(flagOne(s.query(QStringLiteral("video"))))},
            {QStringLiteral("name"), argument(textOrEmpty(s.query(QStringLiteral("name"))))},
            {QStringLiteral("fromOperator"), argument(equalsText(s.query(QStringLiteral("from")), QStringLiteral("operator")))}};
  }));
  // Takes the same values as the call page except the video flag.
  table.emplace_back(standalonePage(QStringLiteral("/reserve-chat/:id"), QStringLiteral("CompanionReserveChatPage"), [](const NavigationState& s) -> PageArguments {
    return {{QStringLiteral("id"), argument(intOrZero(s.param(QStringLiteral("id"))))},
            {QStringLiteral("name"), argument(textOrEmpty(s.query(QStringLiteral("name"))))},
            {QStringLiteral("fromOperator"), argument(equalsText(s.query(QStringLiteral("from")), QStringLiteral("operator")))}};
  }));
  // Before the seller shell's "/products/import/:reviewId", and outside it.
  table.emplace_back(standalonePage(QStringLiteral("/products/import/camera"), QStringLiteral("ShelfCameraPage")));
  // The tracking code is optional while the shipment is found by the path id, so a link without a
  // code still opens the page. Being outside the seller shell, it is shown as a page of its own
  // over "/orders".
  table.emplace_back(standalonePage(QStringLiteral("/orders/tracking/:id"), QStringLiteral("ShipmentTrackingPage"), [](const NavigationState& s) -> PageArguments {
    return {{QStringLiteral("id"), argument(intOrZero(s.param(QStringLiteral("id"))))},
            {QStringLiteral("code"), argument(textOrNone(s.query(QStringLiteral("code"))))}};
  }));
  table.emplace_back(sellerShell());
  // Leads into the boarding shell and drops any query, as "/pansion" reads none.
  table.emplace_back(redirect(QStringLiteral("/companion/pansions"), [](const NavigationState&) { return std::optional<QString>(QStringLiteral("/pansion")); }));
  // Keeps the query, because the target reads its id from there; without it the wizard would
  // always get 0.
  table.emplace_back(redirect(QStringLiteral("/companion/pansions/wizard"),
                              [](const NavigationState& s) { return std::optional<QString>(withQuery(QStringLiteral("/pansion/wizard"), s)); }));
  table.emplace_back(boardingShell());
  table.emplace_back(redirect(QStringLiteral("/companion/school"), [](const NavigationState&) { return std::optional<QString>(QStringLiteral("/school")); }));
  // The id is passed on as text and encoded again, so that a character with a meaning in paths,
  // such as a slash, stays within its segment. The query is dropped because the detail page reads
  // only the path.
  table.emplace_back(redirect(QStringLiteral("/companion/school/detail/:id"), [](const NavigationState& s) {
    return std::optional<QString>(QStringLiteral("/school/detail/") + encodePathSegment(textOrEmpty(s.param(QStringLiteral("id")))));
  }));
  table.emplace_back(redirect(QStringLiteral("/companion/school/wizard"),
                              [](const NavigationState& s) { return std::optional<QString>(withQuery(QStringLiteral("/school/wizard"), s)); }));
  // Needs both the path id and the query: "/companion/school/courses/8?schoolId=3" becomes
  // "/school/courses/8?schoolId=3", which courseAndSchool reads as course 8 and school 3.
  table.emplace_back(redirect(QStringLiteral("/companion/school/courses/:id"), [](const NavigationState& s) {
    return std::optional<QString>(withQuery(QStringLiteral("/school/courses/") + encodePathSegment(textOrEmpty(s.param(QStringLiteral("id")))), s));
  }));
  table.emplace_back(schoolShell());
  table.emplace_back(panelShell(Panel::Groomer));
  table.emplace_back(panelShell(Panel::Coach));
  table.emplace_back(panelShell(Panel::Clinic));
  // The redirects above share the "/companion" prefix, but none of their patterns overlaps one in
  // this shell, so their place relative to it does not decide which one matches.
  table.emplace_back(centreShell());
  table.emplace_back(operatorShell());
  table.emplace_back(driverShell());
  return table;
}

// Hands over the function, not a finished table. Call it at start, before AppRouter::router() is
// first used, because the process's router is built over the table installed by then.
void installAppRoutes() {
  AppRouter::installRouteTable(&appRouteTable);
  // Set together with the table, since the shells in it are placeholder shells that take their
  // chrome from this one factory.
  PlaceholderShell::setChromeFactory(&placeholderShellChrome);
}

}  // namespace brivel
