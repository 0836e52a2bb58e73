// A thin bar with round ends filled from the start side: a course's capacity, an upload's share.
#pragma once

#include <QWidget>

#include "app/core/theme/adaptive_color.h"

namespace brivel {

class SchoolFillBar : public QWidget {
 public:
  SchoolFillBar(double fill, AdaptiveColor color, int height = 6, QWidget* parent = nullptr);
  double fill() const { return fill_; }
  void setFill(double fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fill_;
  AdaptiveColor color_;
};

}  // namespace brivel
