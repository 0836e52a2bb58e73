/*
 * Paints small line signs from coordinates on a 24-unit grid, scaled to the box they are given.
 * The free function does all the drawing and leaves the caller's painter as it found it, so it can
 * be used within another widget's painting. The widget only stores the arguments and passes them
 * on at each paint.
 */
#include "app/core/widgets/app_tone_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace brivel {

void paintToneGlyph(QPainter& painter, ToneGlyph glyph, const QRectF& box, const QColor& color, qreal stroke) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Scale comes from the width alone, so the box must be square. The stroke stays in pixels: in a
  // 16 px box a unit is 0.67 px, and the circle reaches 9.5 * 0.67 + 0.75 = 7.1 px from the
  // centre, inside the 8 available.
  const qreal unit = box.width() / 24.0;
  auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
  QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A dot sits on the stroke's own width, a little heavier so it reads at 16 to 20 px.
  auto dot = [&](qreal x, qreal y) {
    // Restores the pen afterwards, as circleInfo still draws its stem after the dot.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal r = stroke * 0.75;
    painter.drawEllipse(at(x, y), r, r);
    painter.restore();
  };
  auto circle = [&] { painter.drawEllipse(at(12, 12), 9.5 * unit, 9.5 * unit); };

  switch (glyph) {
    case ToneGlyph::circleExclamation:
      circle();
      painter.drawLine(at(12, 7.5), at(12, 13));
      dot(12, 16.5);
      break;
    case ToneGlyph::triangleExclamation: {
      QPainterPath triangle(at(12, 3.5));
      triangle.lineTo(at(21.5, 20));
      triangle.lineTo(at(2.5, 20));
      triangle.closeSubpath();
      painter.drawPath(triangle);
      painter.drawLine(at(12, 9.5), at(12, 14));
      dot(12, 17);
      break;
    }
    case ToneGlyph::circleInfo:
      circle();
      dot(12, 7.5);
      painter.drawLine(at(12, 11), at(12, 16.5));
      break;
    case ToneGlyph::circleCheck: {
      circle();
      QPainterPath check(at(7.5, 12.5));
      check.lineTo(at(10.5, 15.5));
      check.lineTo(at(16.5, 9));
      painter.drawPath(check);
      break;
    }
    case ToneGlyph::copy: {
      QPainterPath front;
      front.addRoundedRect(QRectF(at(8.5, 8), at(20, 21)), 2 * unit, 2 * unit);
      painter.drawPath(front);
      // Left open where the front sheet lies: with no fill, a full outline would show through it.
      QPainterPath back(at(4.5, 16.5));
      back.lineTo(at(4.5, 5));
      back.quadTo(at(4.5, 3.5), at(6, 3.5));
      back.lineTo(at(15.5, 3.5));
      painter.drawPath(back);
      break;
    }
  }
  painter.restore();
}

ToneIcon::ToneIcon(ToneGlyph glyph, int size, AdaptiveColor color, qreal stroke, QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(color), stroke_(stroke) {
  setFixedSize(size, size);
  // Clicks on the sign reach the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ToneIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintToneGlyph(painter, glyph_, QRectF(rect()), color_.resolved(), stroke_);
}

}  // namespace brivel
