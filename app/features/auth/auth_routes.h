// Sign-in's rows in the application's route table.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/login" and the panel selection on "/profiles".
RouteTable authRoutes();
// The onboarding request page of "/requests/:kind".
RouteTable applicationRequestRoutes();

}  // namespace brivel
