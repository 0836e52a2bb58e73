// A line of text with a bright band passing through it every 1800 ms while on screen, saying
// that work is under way.
#pragma once

#include "app/core/motion/painted_text.h"

namespace brivel {

class MotionAnimation;

class TextShimmer : public PaintedText {
  Q_OBJECT
 public:
  explicit TextShimmer(const QString& text, AppTextStyle style = AppTextStyles::size13, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }

  static constexpr int kCycleMs = 1800;

 protected:
  QString displayText() const override { return text_; }
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString text_;
  MotionAnimation* clock_;
};

}  // namespace brivel
