// Fades and slides its child into place the first time it is shown; the index-th item of a list
// waits min(index, 8) × 40 ms first, so lists come in one after another.
#pragma once

#include "app/core/motion/motion_wrapper.h"

namespace brivel {

class MotionAnimation;
class MotionEffect;

struct RevealStyle {
  qreal offset = 12;  // px the child travels
  Qt::Orientation axis = Qt::Vertical;
  // No graphics effect: the child is moved and the window colour is painted over it, fading out.
  // For what may hold a web view (a map), which shows wrongly through an effect; it needs a
  // ground of the window colour (a page), as it fades from that colour.
  bool painted = false;
};

class Reveal : public MotionWrapper {
  Q_OBJECT
 public:
  Reveal(QWidget* content, int index = 0, RevealStyle style = {}, QWidget* parent = nullptr);

  // The eased value: 0 hidden, 1 in place.
  qreal value() const;

  static int waitMs(int index);
  static constexpr int kMoveMs = 420;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyValue();
  QPointF travel() const;

  int index_;
  RevealStyle style_;
  bool played_ = false;
  MotionAnimation* clock_;
  MotionEffect* effect_ = nullptr;
};

}  // namespace brivel
