// The coach panel's process-wide session: the role panels' one session, fed by the coach's
// descriptor. The panel selection resets it on every visit and opens it when a tile is entered.
#pragma once

#include "app/features/role_panel/data/role_panel_session.h"

namespace brivel {

struct CoachSession {
  static RolePanelSession& instance();
};

}  // namespace brivel
