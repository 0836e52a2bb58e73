// A container painted as a rounded box whose fill and border are theme colours at fixed
// opacities (the kit's tinted tiles, notices and sections). Its content goes into its layout.
#pragma once

#include <QWidget>

#include "app/core/design/app_radius.h"
#include "app/core/theme/adaptive_color.h"

class QPainter;

namespace brivel {

struct TintedFrameStyle {
  AdaptiveColor fill;
  qreal fillOpacity = 1;
  AdaptiveColor border;
  qreal borderOpacity = 1;
  int radius = AppRadius::md;
  qreal borderWidth = 1;
};

// Paints the frame into `box` as the widget of that geometry paints itself (the stroke inside it).
void paintTintedFrame(QPainter& painter, const QRect& box, const TintedFrameStyle& style);

class TintedFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TintedFrame(TintedFrameStyle style, QWidget* parent = nullptr);

  void setFrameStyle(TintedFrameStyle style);
  const TintedFrameStyle& frameStyle() const { return style_; }
  QColor fillColor() const;
  QColor borderColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TintedFrameStyle style_;
};

// A 1 px line across the width in the border colour.
QWidget* horizontalRule();

}  // namespace brivel
