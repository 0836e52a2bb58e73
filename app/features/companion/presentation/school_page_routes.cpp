/*
 * Builds the router's rows for the school pages: each function pairs a path pattern with a builder
 * that creates a new page whenever the router calls it. A builder picks the HTTP client, wraps it
 * in repositories and a writer where the page needs them, reads ids from the navigation state and
 * hands all of it to the page. The rows capture the client as a bare pointer and the repositories
 * take it by reference, so a given client has to outlive both the rows and the pages made from
 * them.
 */
#include "app/features/companion/presentation/school_page_routes.h"

#include "app/core/network/dio_client.h"
#include "app/core/router/route_rows.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/companion_school_writes.h"
#include "app/features/companion/presentation/pages/companion_school_page.h"
#include "app/features/companion/presentation/pages/school_course_details_page.h"
#include "app/features/companion/presentation/pages/school_course_editor_page.h"
#include "app/features/companion/data/school_course_writes.h"
#include "app/features/companion/presentation/pages/companion_school_wizard_page.h"
#include "app/features/companion/presentation/pages/companion_schools_page.h"
#include "app/features/companion/presentation/pages/school_finance_page.h"
#include "app/features/companion/presentation/pages/school_reserves_page.h"

namespace brivel {

RouteSpec schoolReservesRoute(HttpClient* client) {
  return pageRoute(QStringLiteral("/school/reserves"), [client](const NavigationState&) -> QWidget* {
    // Resolved when the page is built rather than when the row is made, so setting up the routes
    // with a null client does not touch DioClient yet.
    HttpClient& http = client ? *client : DioClient::instance().httpClient();
    SchoolReservesPageSeams seams;
    // The seam receives the pointer as it was given, so it stays null when the default client is
    // in use; only the repository gets the resolved one.
    seams.environment.client = client;
    return new SchoolReservesPage(std::make_shared<CompanionSchoolRepository>(http), std::move(seams));
  });
}

RouteSpec schoolsRoute(HttpClient* client) {
  return pageRoute(QStringLiteral("/school"), [client](const NavigationState&) -> QWidget* {
    HttpClient& http = client ? *client : DioClient::instance().httpClient();
    auto schools = std::make_shared<CompanionSchoolRepository>(http);
    // The writer and the page share one school repository. The writer must be made first, because
    // the next statement moves `schools` away.
    auto writes = std::make_shared<SchoolWrites>(schools, std::make_shared<CompanionPansionRepository>(http), http);
    return new CompanionSchoolsPage(std::move(schools), std::move(writes));
  });
}

RouteSpec schoolDetailRoute(HttpClient* client) {
  return pageRoute(QStringLiteral("/school/detail/:id"), [client](const NavigationState& state) -> QWidget* {
    HttpClient& http = client ? *client : DioClient::instance().httpClient();
    auto schools = std::make_shared<CompanionSchoolRepository>(http);
    auto writes = std::make_shared<SchoolWrites>(schools, std::make_shared<CompanionPansionRepository>(http), http);
    CompanionSchoolPageSeams seams;
    seams.teaching = &http;
    // The id is the path's last segment: "/school/detail/12" opens school 12.
    return new CompanionSchoolPage(int(intOrZero(state.param(QStringLiteral("id")))), std::move(schools), std::move(writes), std::move(seams));
  });
}

RouteSpec schoolWizardRoute(HttpClient* client) {
  return pageRoute(QStringLiteral("/school/wizard"), [client](const NavigationState& state) -> QWidget* {
    HttpClient& http = client ? *client : DioClient::instance().httpClient();
    auto schools = std::make_shared<CompanionSchoolRepository>(http);
    auto writes = std::make_shared<SchoolWrites>(schools, std::make_shared<CompanionPansionRepository>(http), http);
    // The id is a query key here, not part of the path, so "/school/wizard" matches with or
    // without it; "/school/wizard?id=12" passes 12.
    return new CompanionSchoolWizardPage(int(intOrZero(state.query(QStringLiteral("id")))), std::move(schools), std::move(writes));
  });
}

RouteSpec schoolFinanceRoute(HttpClient* client) {
  // The page gets the pointer unresolved, so it has to handle null itself.
  return pageRoute(QStringLiteral("/school/finance"), [client](const NavigationState&) -> QWidget* { return new SchoolFinancePage(client); });
}

RouteSpec schoolCourseEditorRoute(HttpClient* client) {
  return pageRoute(QStringLiteral("/school/courses/:id"), [client](const NavigationState& state) -> QWidget* {
    HttpClient& http = client ? *client : DioClient::instance().httpClient();
    auto schools = std::make_shared<CompanionSchoolRepository>(http);
    // Course writes need no boarding repository, unlike SchoolWrites above; they go through the
    // school repository and the client alone.
    auto writes = std::make_shared<SchoolCourseWrites>(schools, http);
    SchoolCourseEditorSeams seams;
    seams.teaching = &http;
    // "/school/courses/7?schoolId=3" opens course 7 of school 3.
    return new CompanionSchoolCoursePage(intOrZero(state.param(QStringLiteral("id"))), intOrZero(state.query(QStringLiteral("schoolId"))), std::move(schools),
                                         std::move(writes), std::move(seams));
  });
}

RouteSpec schoolCourseDetailsRoute(HttpClient* client) {
  // Differs from the editor's pattern only by the singular "course". A link with the wrong form
  // opens the other page with the same two ids.
  return pageRoute(QStringLiteral("/school/course/:id"), [client](const NavigationState& state) -> QWidget* {
    HttpClient& http = client ? *client : DioClient::instance().httpClient();
    auto schools = std::make_shared<CompanionSchoolRepository>(http);
    auto writes = std::make_shared<SchoolCourseWrites>(schools, http);
    SchoolCourseDetailsSeams seams;
    seams.teaching = &http;
    return new SchoolCourseDetailsPage(intOrZero(state.param(QStringLiteral("id"))), intOrZero(state.query(QStringLiteral("schoolId"))), std::move(schools),
                                       std::move(writes), std::move(seams));
  });
}

}  // namespace brivel
