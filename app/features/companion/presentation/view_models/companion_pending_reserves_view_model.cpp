#include "app/features/companion/presentation/view_models/companion_pending_reserves_view_model.h"

namespace brivel {

CompanionPendingReservesViewModel& CompanionPendingReservesViewModel::instance() {
  static CompanionPendingReservesViewModel model;
  return model;
}

}  // namespace brivel
