/*
 * Puts the content in a layout without margins and keeps the front layer outside that layout, as a
 * plain child stacked on top. Because no layout manages the layer, its geometry and stacking are
 * set by hand when it is made and on every resize.
 */
#include "app/core/motion/motion_wrapper.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace brivel {

class MotionFrontLayer : public QWidget {
 public:
  // `paint` must hold a function, as paintEvent() calls it without a check.
  MotionFrontLayer(std::function<void(QPainter&, const QRect&)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_(painter, rect());
  }

 private:
  std::function<void(QPainter&, const QRect&)> paint_;
};

MotionWrapper::MotionWrapper(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (content_ != nullptr) {
    layout->addWidget(content_);
    setSizePolicy(content_->sizePolicy());
  }
}

void MotionWrapper::paintInFront(std::function<void(QPainter&, const QRect&)> paint) {
  // At most one layer exists: a second call replaces the first.
  delete front_;
  front_ = new MotionFrontLayer(std::move(paint), this);
  front_->setGeometry(rect());
  front_->raise();
  front_->show();
}

void MotionWrapper::updateFront() {
  if (front_ != nullptr) front_->update();
}

void MotionWrapper::setFrontShown(bool shown) {
  // Asks about the layer relative to the wrapper, so the answer is right even while the wrapper
  // itself is not on screen.
  if (front_ == nullptr || front_->isVisibleTo(this) == shown) return;
  front_->setVisible(shown);
  if (shown) front_->raise();
}

void MotionWrapper::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (front_ != nullptr) {
    front_->setGeometry(rect());
    front_->raise();
  }
}

}  // namespace brivel
