/*
 * Keeps one session in a function-local static, built on first use.
 */
#include "app/features/groomer/data/groomer_session.h"

namespace brivel {

RolePanelSession& GroomerSession::instance() {
  static RolePanelSession session(groomerPanel());
  return session;
}

}  // namespace brivel
