/*
 * Draws the keyboard focus outline as a separate sibling of the control it watches. An event
 * filter on the control turns changes of focus, visibility, geometry, parent and enabled state
 * into calls that show, hide or move the ring. showing_ records that the ring is wanted and can
 * stay true while the widget is hidden, which lets the ring come back with its window or control.
 */
#include "app/core/motion/focus_ring.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brivel {

FocusRing* FocusRing::attach(QWidget* target, int radius, FocusRingStyle style) {
  return new FocusRing(target, radius, style);
}

FocusRing::FocusRing(QWidget* target, int radius, FocusRingStyle style)
    : QWidget(target->parentWidget()), target_(target), radius_(radius), style_(style) {
  setObjectName(QStringLiteral("focusRing"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  target->installEventFilter(this);
  // The ring goes when its control goes.
  connect(target, &QObject::destroyed, this, &QObject::deleteLater);
}

void FocusRing::setRadius(int radius) {
  radius_ = radius;
  update();
}

// With the default gap of 1 and width of 2 the ring widget reaches 3 px beyond the control on each
// side.
int FocusRing::outset() const { return style_.gap + int(std::ceil(style_.width)); }

void FocusRing::follow() {
  if (!target_ || parentWidget() == nullptr) return;
  const int d = outset();
  setGeometry(target_->geometry().adjusted(-d, -d, d, d));
  raise();
}

void FocusRing::setShowing(bool showing) {
  showing_ = showing && target_ && target_->isVisible() && parentWidget() != nullptr;
  if (showing_) {
    follow();
    show();
  } else {
    hide();
  }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  switch (event->type()) {
    case QEvent::FocusIn: {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::ShortcutFocusReason;
      // A window coming back keeps the ring the control had.
      if (keyboard || (reason == Qt::ActiveWindowFocusReason && showing_)) setShowing(true);
      break;
    }
    case QEvent::FocusOut:
      // A window losing activation only hides the widget and keeps showing_, which FocusIn tests
      // when the window returns; other reasons clear it.
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) setShowing(false);
      else hide();
      break;
    case QEvent::Hide:
      hide();
      break;
    case QEvent::Show:
      if (showing_ && target_->hasFocus()) setShowing(true);
      break;
    case QEvent::Move:
    case QEvent::Resize:
      if (isVisible()) follow();
      break;
    case QEvent::ParentChange:
      setParent(target_->parentWidget());
      // setParent() hides a widget, so a wanted ring has to be shown again in its new parent.
      if (showing_) setShowing(target_->hasFocus());
      break;
    case QEvent::EnabledChange:
      if (!target_->isEnabled()) setShowing(false);
      break;
    default:
      break;
  }
  // False lets the control handle the event itself.
  return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal half = style_.width / 2;
  // The pen is centred on its path, so an inset of half its width keeps the stroke inside the
  // widget.
  const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
  // The radius belongs to the middle of the stroke: a control radius of 8 gives 8 + 3 - 1 = 10
  // with the default style. It is capped at half the shorter side.
  const qreal r = std::min<qreal>(radius_ + outset() - half, std::min(ring.width(), ring.height()) / 2);
  painter.setPen(QPen(style_.color.resolved(), style_.width));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(ring, r, r);
}

}  // namespace brivel
