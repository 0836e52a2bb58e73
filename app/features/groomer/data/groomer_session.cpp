#include "app/features/groomer/data/groomer_session.h"

namespace brivel {

GroomerSession& GroomerSession::instance() {
  static GroomerSession session;
  return session;
}

}  // namespace brivel
