// The completion section of the reserve kit: the account's seed reserves by kind, each opening
// the completion flow, the completed details or the operator's form.
#pragma once

#include "tools/reserve_kit/reserve_kit_section.h"

namespace brivel::reservekit {

ReserveKitSection completionKitSection();

}  // namespace brivel::reservekit
