// The outlined signs that tell a message's kind in toasts, hints and dialogs: a circle with an
// exclamation mark, a triangle with one, a circle with the letter i, a circle with a check, and
// the copy mark of the error dialog. Drawn on a 24-unit grid in a colour pair read at paint time.
#pragma once

#include <QWidget>

#include "app/core/theme/adaptive_color.h"

class QPainter;

namespace brivel {

enum class ToneGlyph { circleExclamation, triangleExclamation, circleInfo, circleCheck, copy };

// Draws `glyph` fitted into the square `box` with a `stroke` px line.
void paintToneGlyph(QPainter& painter, ToneGlyph glyph, const QRectF& box, const QColor& color, qreal stroke = 1.5);

class ToneIcon : public QWidget {
  Q_OBJECT
 public:
  ToneIcon(ToneGlyph glyph, int size, AdaptiveColor color, qreal stroke = 1.5, QWidget* parent = nullptr);

  ToneGlyph glyph() const { return glyph_; }
  AdaptiveColor color() const { return color_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToneGlyph glyph_;
  int size_;
  AdaptiveColor color_;
  qreal stroke_;
};

}  // namespace brivel
