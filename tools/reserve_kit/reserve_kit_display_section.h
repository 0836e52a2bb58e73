// The reserve display kit's section of the kit page: a reserve in its frame and its workspace,
// the client and pet sections, the cards and payment section, the reschedule buttons, the result
// fields, the staff pieces and the zone and size editors, with their snapshot scenes.
#pragma once

#include "tools/reserve_kit/reserve_kit_section.h"

namespace brivel::reservekit {

ReserveKitSection displayKitSection();

}  // namespace brivel::reservekit
