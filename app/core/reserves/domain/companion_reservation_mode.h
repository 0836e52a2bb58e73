// The delivery mode of a reserve: online (assistance type 37), at the centre (38), at the
// customer's place (39), or unknown.
#pragma once

namespace brivel {

enum class CompanionReservationMode { online, center, home, unknown };

}  // namespace brivel
