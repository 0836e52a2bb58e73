#include "app/features/coach/data/coach_session.h"

namespace brivel {

CoachSession& CoachSession::instance() {
  static CoachSession session;
  return session;
}

}  // namespace brivel
