// An animated success mark (840 ms, once when first shown): a circle that pops out with an
// elastic overshoot, then a check drawn stroke by stroke from 40 % of the time on.
#pragma once

#include <QWidget>

namespace brivel {

class MotionAnimation;

class SuccessCheck : public QWidget {
  Q_OBJECT
 public:
  explicit SuccessCheck(int size, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {size_, size_}; }
  // The clock value in [0, 1] (1 after it played).
  qreal t() const;

  static constexpr int kDurationMs = 840;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
  bool played_ = false;
  MotionAnimation* clock_;
};

}  // namespace brivel
