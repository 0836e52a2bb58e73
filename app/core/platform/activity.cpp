/*
 * Keeps the shared work count and signals when it drops to zero.
 */
#include "app/core/platform/activity.h"

namespace brivel {

Activity& Activity::instance() {
  static Activity activity;
  return activity;
}

void Activity::end() {
  // A surplus end() neither goes below zero nor signals again.
  if (busy_ > 0 && --busy_ == 0) Q_EMIT idle();
}

}  // namespace brivel
