// Route registration: one file per feature, each adding its handlers to the routers of the
// origins it serves. A new feature adds its function here and one line to registerAllRoutes.
#pragma once

#include "backend/router.h"

namespace brivel::backend {

struct Routes {
  Router& api;
  Router& file;
  Router& webapp;
};

void registerAllRoutes(const Routes& routes);

void registerAccountRoutes(const Routes& routes);
void registerProviderPanelRoutes(const Routes& routes);
void registerStaticFileRoutes(const Routes& routes);
void registerMapRoutes(const Routes& routes);

}  // namespace brivel::backend
