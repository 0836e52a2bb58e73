#include "app/features/clinic/data/clinic_session.h"

namespace brivel {

ClinicSession& ClinicSession::instance() {
  static ClinicSession session;
  return session;
}

}  // namespace brivel
