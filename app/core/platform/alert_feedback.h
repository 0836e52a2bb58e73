// The system's alert sound, a haptic impact and a vibration, behind a seam: a desktop has a beep
// and neither of the others (they do nothing), and tests record what was played.
#pragma once

namespace brivel {

class AlertFeedback {
 public:
  virtual ~AlertFeedback() = default;

  virtual void playAlertSound() = 0;
  virtual void heavyImpact() = 0;
  virtual void vibrate() = 0;

  static AlertFeedback& instance();
  static void setInstance(AlertFeedback* feedback);  // nullptr restores the desktop's
};

}  // namespace brivel
