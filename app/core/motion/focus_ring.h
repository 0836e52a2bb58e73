// The ring that keyboard focus draws around a control; every focusable piece of the kit, the
// motion wrappers included, shows the same one.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

// Looks of the focus ring that keyboard focus draws around a control.
struct FocusRingStyle {
  AdaptiveColor color = AppColors::brand;
  qreal width = 2;
  int gap = 1;  // between the control's edge and the ring
};

// Draws a ring around `target` while it has focus from the keyboard (Tab, Backtab, a shortcut),
// outside the target's own rectangle so it never covers the control's border. It lives in the
// target's parent and follows the target's geometry and visibility.
class FocusRing : public QWidget {
  Q_OBJECT
 public:
  static FocusRing* attach(QWidget* target, int radius, FocusRingStyle style = {});

  void setRadius(int radius);
  bool isShowing() const { return showing_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  FocusRing(QWidget* target, int radius, FocusRingStyle style);
  void follow();
  void setShowing(bool showing);
  int outset() const;

  QPointer<QWidget> target_;
  int radius_;
  FocusRingStyle style_;
  bool showing_ = false;
};

}  // namespace brivel
