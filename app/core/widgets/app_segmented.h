// The segmented control: equal cells on a track, a thumb that slides to the cell of `value`.
// It keeps no choice of its own: a tap reports the cell's value (also the current one) and the
// owner sets the new value. Disabled, it is drawn at half opacity and reports nothing.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "app/core/design/app_styles.h"

namespace brivel {

class FocusRing;
class MotionAnimation;

struct AppSegmentedStyle {
  int height = 40;
  int padding = AppSpacing::xs;
  AdaptiveColor track = AppColors::fieldFill;
  AdaptiveColor trackBorder = AppColors::border;
  int trackRadius = AppRadius::sm;
  AdaptiveColor thumb = AppColors::surface;
  AdaptiveColor thumbBorder = AppColors::outline;
  int thumbRadius = AppRadius::fit(32);
  AppTextStyle label = AppTextStyles::size13;
  AdaptiveColor selectedText = AppColors::textPrimary;
  AdaptiveColor text = AppColors::textSecondary;
  qreal disabledOpacity = 0.5;
};

class AppSegmented : public QWidget {
  Q_OBJECT
 public:
  using Options = QList<QPair<QVariant, QString>>;

  AppSegmented(Options options, QVariant value, AppSegmentedStyle style = {}, QWidget* parent = nullptr);

  void setValue(const QVariant& value);
  QVariant value() const { return value_; }
  const Options& options() const { return options_; }

  // Position of `value` among the keys, 0 when it is not one of them.
  int thumbIndex() const;
  // The thumb's alignment from the start side, -1 (start) to 1 (end); 0 with one option.
  qreal thumbAlignment() const;
  // Where cell `index` lies, in this widget's coordinates.
  QRect cellRect(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int kSlideMs = 200;

 Q_SIGNALS:
  void changed(const QVariant& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int cellAt(const QPoint& point) const;
  QRectF innerRect() const;
  QRectF thumbRectAt(qreal position) const;
  qreal shownPosition() const;
  void choose(int index);

  Options options_;
  QVariant value_;
  AppSegmentedStyle style_;
  qreal from_ = 0;
  qreal to_ = 0;
  int pressedCell_ = -1;
  MotionAnimation* slide_;
};

}  // namespace brivel
