// The coach panel's process-wide session: which coach profile it opens next. The panel selection
// resets it on every visit and opens it when a coach tile is entered.
#pragma once

#include "app/core/setup/profile_session.h"

namespace brivel {

class CoachSession : public ProfileSession {
  Q_OBJECT
 public:
  static CoachSession& instance();
  using ProfileSession::ProfileSession;
};

}  // namespace brivel
