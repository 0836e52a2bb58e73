// Cycles through a list of words, one every `interval` (2400 ms), each coming in with a 320 ms
// fade and rise. With the desktop asking for no animations the first word stays.
#pragma once

#include <QStringList>

#include <chrono>
#include <optional>

#include "app/core/motion/painted_text.h"

namespace brivel {

class MotionAnimation;
class MotionTicker;

class WordRotate : public PaintedText {
  Q_OBJECT
 public:
  WordRotate(QStringList words, AppTextStyle style = AppTextStyles::size13,
             std::chrono::milliseconds interval = std::chrono::milliseconds(2400), QWidget* parent = nullptr);

  int index() const { return index_; }
  QString currentWord() const { return words_.value(index_); }
  const QStringList& words() const { return words_; }

  QSize sizeHint() const override;

  static constexpr int kSwitchMs = 320;

 protected:
  QString displayText() const override { return currentWord(); }
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void sync();
  void next();

  QStringList words_;
  int index_ = 0;
  int previous_ = -1;
  MotionTicker* ticker_;
  MotionAnimation* switch_;
  mutable std::optional<QSize> sizeHint_;  // of the widest word in the widget's font
};

}  // namespace brivel
