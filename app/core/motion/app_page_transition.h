// How a page enters when the router shows it: it fades in while it slides into place from 4 %
// of its width to the left, on the standard easing curve. The page itself is left alone (no
// graphics effect on a whole page, which would cost every frame and lose the layout direction);
// a cover above it shows a picture of the page in motion and is gone when the entrance ends.
#pragma once

#include <QPointer>
#include <QWidget>

namespace brivel {

class MotionAnimation;

class AppPageTransitionsBuilder {
 public:
  static constexpr int kDurationMs = 300;
  // Horizontal offset at the start, in widths of the page (negative: to the left).
  static constexpr qreal kStartOffset = -0.04;

  // Plays the entrance of `page`, which has just become the page shown. Does nothing when the
  // motion clock is instant.
  static void enter(QWidget* page);

  // The page's opacity and horizontal offset (px, for `width`) at linear time `t` in [0, 1].
  static qreal opacityAt(qreal t);
  static qreal offsetAt(qreal t, int width);
};

// The cover of one entrance; it deletes itself when the entrance ends or the page goes away.
class PageEntrance : public QWidget {
  Q_OBJECT
 public:
  explicit PageEntrance(QWidget* page);

  QWidget* page() const { return page_; }
  qreal t() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void capture();

  QPointer<QWidget> page_;
  QPixmap picture_;
  MotionAnimation* clock_;
};

}  // namespace brivel
