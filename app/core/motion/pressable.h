// The press response of every tappable surface: scaled to 0.98 while pressed (120 ms) and a
// faint background while hovered (200 ms). With an action it is also a keyboard stop: Space and
// Enter tap it and keyboard focus shows the kit's focus ring. Without an action it is inert and
// keeps the child's cursor. The scale is a graphics effect only while it differs from 1.
#pragma once

#include <functional>

#include "app/core/design/app_radius.h"
#include "app/core/motion/motion_wrapper.h"

class QMouseEvent;
class QPainter;

namespace brivel {

class MotionAnimation;
class MotionEffect;

// The press response on a surface: the scale while pressed, the hover fill, the pointing cursor
// while active. A Pressable wraps content in it; a surface that paints its own ground (a painted
// card) holds one itself and paints the fill under what it draws. Its clocks and the scale's
// effect are made on the first press or hover.
class PressResponse {
 public:
  PressResponse(QWidget* surface, int radius);

  void setActive(bool active);
  bool isActive() const { return active_; }
  bool isPressed() const { return pressed_; }
  bool isHovered() const { return hovered_; }
  qreal scale() const { return scale_; }
  qreal hoverAmount() const { return hover_; }

  // The surface's mouse events. True when taken: a left press on an active surface and its
  // release, which sets `tapped` when it ends inside the surface.
  bool press(QMouseEvent* event);
  bool release(QMouseEvent* event, bool& tapped);
  void enter() { setHovered(true); }
  void leave();
  // The hover fill over the surface's rectangle; nothing at rest.
  void paintHover(QPainter& painter) const;

 private:
  void setPressed(bool pressed);
  void setHovered(bool hovered);
  void animateScale(qreal target);
  void animateHover(qreal target);

  QWidget* surface_;
  int radius_;
  bool active_ = false;
  bool pressed_ = false;
  bool hovered_ = false;
  qreal scale_ = 1;
  qreal hover_ = 0;
  qreal scaleFrom_ = 1;
  qreal scaleTo_ = 1;
  qreal hoverFrom_ = 0;
  qreal hoverTo_ = 0;
  MotionAnimation* scaleClock_ = nullptr;
  MotionAnimation* hoverClock_ = nullptr;
  MotionEffect* effect_ = nullptr;
};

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
  bool isPressed() const { return press_.isPressed(); }
  bool isHovered() const { return press_.isHovered(); }
  // Current look: scale of the whole, strength of the hover background (0 to 1).
  qreal scale() const { return press_.scale(); }
  qreal hoverAmount() const { return press_.hoverAmount(); }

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
  std::function<void()> onTap_;
  PressableStyle style_;
  PressResponse press_;
};

}  // namespace brivel
