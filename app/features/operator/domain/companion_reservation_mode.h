// The operator desk's reading of a reserve's delivery mode from the server's assistance type id.
#pragma once

#include <QString>

#include "app/core/reserves/domain/companion_reservation_mode.h"

namespace brivel {

// 37 online, 39 at the customer's place, anything else at the centre. Named apart from the
// centre's companionReservationModeOf (anything else unknown there): with one name, the loader
// could bind the desk's calls to the centre's rule.
inline CompanionReservationMode operatorReservationModeOf(qint64 assistanceTypeId) {
  if (assistanceTypeId == 37) return CompanionReservationMode::online;
  if (assistanceTypeId == 39) return CompanionReservationMode::home;
  return CompanionReservationMode::center;
}

inline QString operatorReservationModeLabel(CompanionReservationMode mode) {
  switch (mode) {
    case CompanionReservationMode::online:
      return QStringLiteral("آنلاین");
    case CompanionReservationMode::home:
      return QStringLiteral("در محل کاربر");
    case CompanionReservationMode::center:
    case CompanionReservationMode::unknown:
      break;
  }
  return QStringLiteral("در مرکز");
}

}  // namespace brivel
