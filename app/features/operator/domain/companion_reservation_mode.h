// The operator desk's reading of a reserve's delivery mode from the server's assistance type id.
#pragma once

#include <QString>

#include "app/core/reserves/domain/companion_reservation_mode.h"

namespace brivel {

// 37 online, 39 at the customer's place, anything else at the centre.
inline CompanionReservationMode companionReservationModeOf(qint64 assistanceTypeId) {
  if (assistanceTypeId == 37) return CompanionReservationMode::online;
  if (assistanceTypeId == 39) return CompanionReservationMode::home;
  return CompanionReservationMode::center;
}

inline QString companionReservationModeLabel(CompanionReservationMode mode) {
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
