// Common ground of the motion components that wrap a child: the wrapper lays out exactly like
// its child (no margins, the child's hints and policies), and an optional front layer paints
// over the child without taking its pointer events.
#pragma once

#include <QWidget>

#include <functional>

namespace brivel {

class MotionFrontLayer;

class MotionWrapper : public QWidget {
  Q_OBJECT
 public:
  explicit MotionWrapper(QWidget* content, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }

 protected:
  // Paints in front of the content on every update of the wrapper.
  void paintInFront(std::function<void(QPainter&, const QRect&)> paint);
  void updateFront();
  // A front layer with nothing to paint can be taken off (it then costs no paint of its own).
  void setFrontShown(bool shown);
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
  MotionFrontLayer* front_ = nullptr;
};

}  // namespace brivel
