// A status label on a tint of its colour. The badge gives colours no meaning: each page passes
// the colour of the status it shows.
#pragma once

#include <QWidget>

#include "app/core/design/app_styles.h"

class QFontMetrics;
class QPainter;

namespace brivel {
class PaintedBoxItem;
}

namespace brivel {

struct StatusBadgeStyle {
  AppTextStyle text = AppTextStyles::size11;
  QMargins padding{AppSpacing::sm, AppSpacing::xxs, AppSpacing::sm, AppSpacing::xxs};
  int radius = AppRadius::fit(32);
  qreal fillOpacity = 0.12;
  qreal borderOpacity = 0.55;
};

// The badge's size for `label` in `metrics` (of the style's font), and the badge painted into `box`
// with its label already cut to the room inside the padding (`shown`), in the painter's font: the
// widget and a card that paints its badge itself share them.
QSize statusBadgeSize(const QFontMetrics& metrics, const QString& label, const StatusBadgeStyle& style);
void paintStatusBadge(QPainter& painter, const QRect& box, const QString& shown, const QColor& color, const StatusBadgeStyle& style);

// A badge as a leaf of its host's layout, placed and painted as the widget would be.
PaintedBoxItem* statusBadgeItem(const QWidget* host, const QString& label, AdaptiveColor color, Qt::Alignment alignment = {},
                                StatusBadgeStyle style = {});

class StatusBadge : public QWidget {
  Q_OBJECT
 public:
  StatusBadge(QString label, AdaptiveColor color, StatusBadgeStyle style = {}, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setColor(AdaptiveColor color);
  QString label() const { return label_; }
  AdaptiveColor color() const { return color_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  AdaptiveColor color_;
  StatusBadgeStyle style_;
  // A list's layout asks for the size many times a frame and a paint shapes the label: both are
  // kept until the label, the font or (for the shown text) the width changes.
  mutable QSize hint_;
  mutable QString shown_;
  mutable int shownWidth_ = -1;
};

}  // namespace brivel
