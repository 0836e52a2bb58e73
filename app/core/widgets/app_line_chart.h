// The panel's one chart: a smooth area line of a short series (index 0 at the right edge),
// revealed from the right, with an optional value grid and labels and a hover or drag read-out
// of single points. Without two values, or with only zeros, it shows a flat line instead.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

class MotionAnimation;

// The value rounded to an integer in Latin digits grouped with "," (1234567 → "1,234,567").
QString plainChartValue(double value);

struct AppLineChartArgs {
  QList<double> values;
  AdaptiveColor color = AppColors::brand;
  int height = 96;
  // plainChartValue when empty.
  std::function<QString(double)> format;
  bool showGrid = false;
  bool showLabels = false;
  std::optional<QString> emptyText;
};

// Where everything of a painted chart goes on a canvas; no painting, so tests can check it.
struct LineChartLayout {
  QRectF plot;
  double lo = 0;
  double hi = 0;
  double range = 1;
  QList<QPointF> points;  // index 0 on the right

  static LineChartLayout of(const QList<double>& values, QSizeF canvas, bool showLabels);

  // Grid line k (0 at the top to 3 at the bottom): its height and the value it stands for.
  qreal gridY(int k) const { return plot.top() + plot.height() * k / 3; }
  double gridValue(int k) const { return hi - k * range / 3; }

  // The index the pointer at `x` of a chart `width` wide selects; none for fewer than 2 values.
  static std::optional<int> indexAt(qreal x, qreal width, int count);
  // The read-out box for a point at `x`: text size plus padding, kept inside the canvas.
  static QRectF tooltipRect(qreal x, QSizeF textSize, qreal canvasWidth);
};

// True when the chart shows the flat empty line: fewer than 2 values, or all of them 0.
bool lineChartIsEmpty(const QList<double>& values);

class AppLineChart : public QWidget {
  Q_OBJECT
 public:
  explicit AppLineChart(AppLineChartArgs args, QWidget* parent = nullptr);

  static constexpr int kRevealMs = 1100;
  static constexpr int kMaxDottedPoints = 32;

  // A new series restarts the reveal, even when its numbers equal the old ones. The selection
  // stays; an index beyond the new series draws nothing.
  void setValues(QList<double> values);
  const QList<double>& values() const { return args_.values; }
  bool isEmpty() const { return lineChartIsEmpty(args_.values); }
  std::optional<int> selected() const { return selected_; }
  // The reveal's eased progress, 0 to 1.
  qreal progress() const;
  QString formatted(double value) const;

  QSize sizeHint() const override { return {320, args_.height}; }
  QSize minimumSizeHint() const override { return {40, args_.height}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void selectAt(qreal x);
  void setSelected(std::optional<int> index);
  void paintEmpty(QPainter& painter);
  void paintChart(QPainter& painter);

  AppLineChartArgs args_;
  MotionAnimation* reveal_;
  std::optional<int> selected_;
  std::optional<QPointF> pressedAt_;
  bool dragging_ = false;
};

}  // namespace brivel
