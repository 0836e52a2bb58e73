// The painted bank card shared by the cards section and the live preview of the card sheet: the
// bank's gradient with its shadow and glows, the chip and the contactless mark, and colours that
// blend to a new bank's over a given time on the motion clock.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QRectF>

#include "app/core/design/bank_visual_style.h"

class QFont;
class QPainter;

namespace brivel {

class MotionAnimation;

// A bank style that moves to a new one over `durationMs`.
class AnimatedBankStyle : public QObject {
  Q_OBJECT
 public:
  AnimatedBankStyle(int durationMs, QEasingCurve curve, QObject* parent);
  // The first call takes the style at once; later ones blend to it.
  void setTarget(const BankVisualStyle& style);
  const BankVisualStyle& target() const { return to_; }
  BankVisualStyle current() const;

 Q_SIGNALS:
  void changed();

 private:
  BankVisualStyle from_;
  BankVisualStyle to_;
  QEasingCurve curve_;
  MotionAnimation* blend_;
  bool set_ = false;
};

// The card's margin around its face, where the shadow falls.
inline constexpr int kCardShadow = 8;
// Background, border, glows (accent 170 across at the top starting corner, white at 16 % 200
// across at the bottom ending corner) inside `face`, clipped to its rounded shape.
void paintCardBackground(QPainter& painter, const QRectF& face, const BankVisualStyle& style, Qt::LayoutDirection direction);
// The gold chip at `at` and the contactless mark beside it.
void paintCardChip(QPainter& painter, QPointF at, Qt::LayoutDirection direction);
// The start and end side of `direction` as absolute alignments: QPainter swaps plain left and
// right in a right-to-left painter.
Qt::Alignment startSide(Qt::LayoutDirection direction);
Qt::Alignment endSide(Qt::LayoutDirection direction);
// `text` on one line left to right in `box`, scaled down to fit its width.
void paintFittedLine(QPainter& painter, const QRectF& box, const QString& text, QFont font, const QColor& color,
                     Qt::Alignment alignment, qreal letterSpacing = 0);

}  // namespace brivel
