// The operator panel's rows of the route table: its shell around "/operator" and its pages.
#pragma once

#include "app/core/router/route_table.h"

namespace brivel {

class Clock;
class HttpClient;
class TimerSource;

// What the desk's shell and pages are built on; every unset member is the process's own.
struct OperatorDeskServices {
  HttpClient* client = nullptr;
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;
};

RouteTable operatorRoutes(OperatorDeskServices services = {});

}  // namespace brivel
