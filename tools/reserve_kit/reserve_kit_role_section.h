// The role section of the reserve kit: the signed-in clinic's, trainer's or groomer's paid
// reserves read through the role repository (every page of the list), each with its state badge,
// its getters at the stand-in back end's clock and its extras (stay, trip, pickup).
#pragma once

#include "tools/reserve_kit/reserve_kit_section.h"

namespace brivel::reservekit {

ReserveKitSection roleKitSection();

}  // namespace brivel::reservekit
