// The failures the reserve kit's menu orders for the next matching request of the stand-in back
// end: what each does to the request, and which requests a target takes.
#pragma once

#include <QList>
#include <QString>

#include "backend/faults.h"

namespace brivel::reservekit {

enum class ReserveKitFault {
  noAnswer,      // the connection closes before the route runs
  storedDropped, // the route stores the write, then the connection closes unanswered
  serverError,   // 500 before the route runs
  tooMany,       // 429 with Retry-After
  conflict,      // 409
  unauthorized,  // 401: the client renews the session and repeats once
  forbidden,     // 403
};

struct ReserveKitFaultTarget {
  QString title;   // shown in the menu
  QString method;  // or "*"
  QString path;    // glob of backend/faults.h
};

const QList<ReserveKitFault>& reserveKitFaults();
QString reserveKitFaultTitle(ReserveKitFault fault);
// The requests the menu can aim at, most specific first.
const QList<ReserveKitFaultTarget>& reserveKitFaultTargets();
// One rule taking the next request that `target` matches.
backend::FaultRule reserveKitFaultRule(ReserveKitFault fault, const ReserveKitFaultTarget& target);

}  // namespace brivel::reservekit
