// The rows of online consultation in the centre's route table: the consultation room, and the
// centre's reserves row whose consultation view is the session queue until the centre's
// reservations page takes it over.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

// "/companion/consultation/room/:id", top level; the extra is read as a ConsultationWindow.
RouteSpec consultationRoomRoute();
// "/companion/reserves": with kind=consultation the session queue (no title), else the stand-in.
RouteSpec companionReservesRoute();

}  // namespace brivel
