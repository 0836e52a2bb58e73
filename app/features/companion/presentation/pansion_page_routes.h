// The rows of the boarding panel's reserves, comments and finance pages inside its shell.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

class HttpClient;

// The pages talk through `client` (DioClient's when null), the shell's own.
RouteSpec pansionReservesRoute(HttpClient* client = nullptr);
RouteSpec pansionCommentsRoute(HttpClient* client = nullptr);
RouteSpec pansionFinanceRoute(HttpClient* client = nullptr);

}  // namespace brivel
