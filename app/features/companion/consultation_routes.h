// The row of online consultation in the centre's route table: the consultation room (the session
// queue is the reservations page's consultation view).
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/companion/consultation/room/:id", top level; the extra is read as a ConsultationWindow.
RouteSpec consultationRoomRoute();

}  // namespace brivel
