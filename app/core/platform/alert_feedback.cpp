/*
 * Supplies the process-wide alert feedback: a system beep with no haptics, unless setInstance has
 * put another object in its place.
 */
#include "app/core/platform/alert_feedback.h"

#include <QApplication>

namespace brivel {
namespace {

class DesktopAlertFeedback final : public AlertFeedback {
 public:
  void playAlertSound() override { QApplication::beep(); }
  void heavyImpact() override {}
  void vibrate() override {}
};

AlertFeedback* gAlertFeedbackOverride = nullptr;

}  // namespace

AlertFeedback& AlertFeedback::instance() {
  if (gAlertFeedbackOverride) return *gAlertFeedbackOverride;
  static DesktopAlertFeedback feedback;
  return feedback;
}

// The pointer is not owned and must stay valid while set; null restores the desktop default.
void AlertFeedback::setInstance(AlertFeedback* feedback) { gAlertFeedbackOverride = feedback; }

}  // namespace brivel
