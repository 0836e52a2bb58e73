/*
 * Builds the clinic's panel session on first use and shares it.
 */
#include "app/features/clinic/data/clinic_session.h"

namespace brivel {

RolePanelSession& ClinicSession::instance() {
  static RolePanelSession session(clinicPanel());
  return session;
}

}  // namespace brivel
