/*
 * Creates the session on first use and keeps one per process.
 */
#include "app/features/coach/data/coach_session.h"

namespace brivel {

RolePanelSession& CoachSession::instance() {
  static RolePanelSession session(coachPanel());
  return session;
}

}  // namespace brivel
