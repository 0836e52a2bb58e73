// The press response of every tappable surface: scaled to 0.98 while pressed (120 ms) and a
// faint background while hovered (200 ms). With an action it is also a keyboard stop: Space and
// Enter tap it and keyboard focus shows the kit's focus ring. Without an action it is inert and
// keeps the child's cursor. The scale is a graphics effect only while it differs from 1.
#pragma once

#include <functional>

#include "app/core/design/app_radius.h"
#include "app/core/motion/motion_wrapper.h"

namespace brivel {

class MotionAnimation;
class MotionEffect;

struct PressableStyle {
  int borderRadius = AppRadius::md;
  // Desktops have no haptic engine; kept so callers state what phones would do.
  bool haptic = false;
  // Off where the widget around it already takes the keyboard (and draws the ring).
  bool takesFocus = true;
};

class Pressable : public MotionWrapper {
  Q_OBJECT
 public:
  Pressable(QWidget* content, std::function<void()> onTap, PressableStyle style = {}, QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap);
  bool isActive() const { return bool(onTap_); }
  bool isPressed() const { return pressed_; }
  bool isHovered() const { return hovered_; }
  // Current look: scale of the whole, strength of the hover background (0 to 1).
  qreal scale() const { return scale_; }
  qreal hoverAmount() const { return hover_; }

  static constexpr qreal kPressedScale = 0.98;
  static constexpr int kScaleMs = 120;
  static constexpr int kHoverMs = 200;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setPressed(bool pressed);
  void setHovered(bool hovered);
  void animateScale(qreal target);
  void animateHover(qreal target);

  std::function<void()> onTap_;
  PressableStyle style_;
  bool pressed_ = false;
  bool hovered_ = false;
  qreal scale_ = 1;
  qreal hover_ = 0;
  qreal scaleFrom_ = 1;
  qreal scaleTo_ = 1;
  qreal hoverFrom_ = 0;
  qreal hoverTo_ = 0;
  MotionAnimation* scaleClock_;
  MotionAnimation* hoverClock_;
  MotionEffect* effect_ = nullptr;
};

}  // namespace brivel
