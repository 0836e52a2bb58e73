// The rows of the school panel's schools list, school page, school wizard, course editor and details, enrolments and finance pages inside its shell.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

class HttpClient;

// The pages talk through `client` (DioClient's when null), the shell's own.
RouteSpec schoolsRoute(HttpClient* client = nullptr);
RouteSpec schoolReservesRoute(HttpClient* client = nullptr);
RouteSpec schoolDetailRoute(HttpClient* client = nullptr);
RouteSpec schoolWizardRoute(HttpClient* client = nullptr);
RouteSpec schoolFinanceRoute(HttpClient* client = nullptr);
// "/school/courses/:id" (the course editor, 0 for a new course) and "/school/course/:id" (its
// details), each with the query key "schoolId".
RouteSpec schoolCourseEditorRoute(HttpClient* client = nullptr);
RouteSpec schoolCourseDetailsRoute(HttpClient* client = nullptr);

}  // namespace brivel
