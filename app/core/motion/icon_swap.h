// An icon that turns and fades into a new one (200 ms) whenever its key changes (the theme
// toggle's sun and moon, the driver's online switch).
#pragma once

#include <QIcon>
#include <QVariant>
#include <QWidget>

namespace brivel {

class MotionAnimation;

class IconSwap : public QWidget {
  Q_OBJECT
 public:
  IconSwap(const QIcon& icon, const QVariant& swapKey, int iconSize, QWidget* parent = nullptr);

  // A different key swaps with the animation; the same key replaces the icon in place.
  void setIcon(const QIcon& icon, const QVariant& swapKey);
  const QVariant& swapKey() const { return key_; }
  bool isSwapping() const;

  QSize sizeHint() const override { return {size_, size_}; }

  static constexpr int kDurationMs = 200;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  QIcon previous_;
  QVariant key_;
  int size_;
  MotionAnimation* clock_;
};

}  // namespace brivel
