/*
 * Paints the parts of a bank card and moves its colours from one bank's to the next.
 * AnimatedBankStyle keeps a start and an end style; while its animation runs it emits changed(),
 * and the owner repaints with current(), the mix for that moment. The paint functions hold no
 * state: they take geometry, colours and layout direction as arguments and put the painter back as
 * they found it.
 */
#include "app/core/finance/widgets/finance_card_face.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextOption>

#include "app/core/motion/motion_clock.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

BankVisualStyle blendStyle(const BankVisualStyle& a, const BankVisualStyle& b, qreal t) {
  return {blend(a.gradientStart, b.gradientStart, t), blend(a.gradientEnd, b.gradientEnd, t), blend(a.glow, b.glow, t)};
}

}  // namespace

AnimatedBankStyle::AnimatedBankStyle(int durationMs, QEasingCurve curve, QObject* parent)
    : QObject(parent), curve_(std::move(curve)), blend_(new MotionAnimation(durationMs, this)) {
  connect(blend_, &QVariantAnimation::valueChanged, this, &AnimatedBankStyle::changed);
}

// A repeated target returns early and leaves a running blend undisturbed. A new target during a
// blend starts from the colours on screen: halfway from A to B, a call with C blends from that mix
// to C without a jump.
void AnimatedBankStyle::setTarget(const BankVisualStyle& style) {
  if (set_ && style == to_) return;
  if (!set_) {
    set_ = true;
    from_ = to_ = style;
    Q_EMIT changed();
    return;
  }
  // Read before to_ changes, because current() mixes from_ and to_.
  from_ = current();
  to_ = style;
  blend_->play();
}

// With no blend running this is the end style itself; the easing curve is applied here, to the
// animation's t().
BankVisualStyle AnimatedBankStyle::current() const {
  if (blend_->state() != QAbstractAnimation::Running) return to_;
  return blendStyle(from_, to_, curve_.valueForProgress(blend_->t()));
}

namespace {

void glow(QPainter& painter, QPointF centre, qreal diameter, const QColor& colour) {
  QRadialGradient gradient(centre, diameter / 2);
  gradient.setColorAt(0, colour);
  QColor rim = colour;
  rim.setAlpha(0);
  gradient.setColorAt(1, rim);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

}  // namespace

void paintCardBackground(QPainter& painter, const QRectF& face, const BankVisualStyle& style, Qt::LayoutDirection direction) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  constexpr qreal radius = 18;
  // Soft shadow in the gradient's last colour.
  for (int i = kCardShadow; i > 0; i -= 2) {
    // Four layers, i = 8, 6, 4, 2, at alpha 10 each, add up towards the face where they overlap.
    // The widest reaches 4 to the sides, 2 up and 8 down.
    QColor shade = style.gradientEnd;
    shade.setAlpha(10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(face.adjusted(-i / 2.0, -i / 4.0, i / 2.0, i), radius + i / 2.0, radius + i / 2.0);
  }
  QPainterPath shape;
  shape.addRoundedRect(face, radius, radius);
  QLinearGradient gradient(face.topRight(), face.bottomLeft());
  gradient.setColorAt(0, style.gradientStart);
  gradient.setColorAt(1, style.gradientEnd);
  painter.fillPath(shape, gradient);
  // Keeps the glows, whose circles reach past the corners, inside the rounded face. The clip is
  // lifted before the border, since half of that stroke lies outside the path.
  painter.setClipPath(shape);
  const bool rtl = direction == Qt::RightToLeft;
  // The starting corner is the right one in a right-to-left layout.
  glow(painter, rtl ? face.topRight() + QPointF(-20, 10) : face.topLeft() + QPointF(20, 10), 170, style.glow);
  glow(painter, rtl ? face.bottomLeft() + QPointF(30, -10) : face.bottomRight() + QPointF(-30, -10), 200, QColor(255, 255, 255, 41));
  painter.setClipping(false);
  painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
  painter.restore();
}

void paintCardChip(QPainter& painter, QPointF at, Qt::LayoutDirection direction) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF chip(at, QSizeF(38, 28));
  QLinearGradient gold(chip.topLeft(), chip.bottomRight());
  gold.setColorAt(0, QColor(0xF5, 0xD7, 0x7A));
  gold.setColorAt(1, QColor(0xC9, 0x9A, 0x2E));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gold);
  painter.drawRoundedRect(chip, 6, 6);
  painter.setPen(QPen(QColor(0x8A, 0x64, 0x12, 140), 1));
  painter.drawLine(QPointF(chip.left() + 12, chip.top()), QPointF(chip.left() + 12, chip.bottom()));
  painter.drawLine(QPointF(chip.right() - 12, chip.top()), QPointF(chip.right() - 12, chip.bottom()));
  painter.drawLine(QPointF(chip.left(), chip.center().y()), QPointF(chip.right(), chip.center().y()));
  // Contactless waves beside the chip, on the inner side.
  const bool rtl = direction == Qt::RightToLeft;
  const QPointF origin = rtl ? QPointF(chip.left() - 14, chip.center().y()) : QPointF(chip.right() + 14, chip.center().y());
  painter.setPen(QPen(QColor(255, 255, 255, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
  for (int k = 0; k < 3; ++k) {
    const qreal r = 4 + 4 * k;
    const QRectF arc(origin.x() - r, origin.y() - r, 2 * r, 2 * r);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: -45 to 45
    // bulges right, 135 to 225 bulges left, away from the chip.
    painter.drawArc(arc, (rtl ? 135 : -45) * 16, 90 * 16);
  }
  painter.restore();
}

Qt::Alignment startSide(Qt::LayoutDirection direction) {
  return Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

Qt::Alignment endSide(Qt::LayoutDirection direction) {
  return Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
}

void paintFittedLine(QPainter& painter, const QRectF& box, const QString& text, QFont font, const QColor& color,
                     Qt::Alignment alignment, qreal letterSpacing) {
  painter.save();
  if (letterSpacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  qreal width = QFontMetricsF(font).horizontalAdvance(text);
  if (width > box.width() && width > 0) {
    // Shrinks by the ratio of box to text: text 250 wide in a box of 200 takes a 20 pixel font to
    // 16 and letter spacing 2 to 1.6. Below the floor of 8 pixels a long text runs past the box.
    // The font needs a pixel size, as pixelSize() is -1 for one set in points.
    font.setPixelSize(std::max(8, int(font.pixelSize() * box.width() / width)));
    if (letterSpacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing * box.width() / width);
  }
  painter.setFont(font);
  painter.setPen(color);
  QTextOption option(alignment);
  option.setTextDirection(Qt::LeftToRight);
  option.setWrapMode(QTextOption::NoWrap);
  painter.drawText(box, text, option);
  painter.restore();
}

}  // namespace brivel
