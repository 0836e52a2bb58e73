// Draws a widget (with its children) faded, scaled, turned and shifted, the way the motion
// components need it; Qt widgets cannot be transformed otherwise. It switches itself off while
// it would change nothing, so a widget at rest paints directly. Do not put it on widgets that
// hold native or GL windows (web views).
#pragma once

#include <QGraphicsEffect>
#include <QPointF>

namespace brivel {

class MotionEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit MotionEffect(QObject* parent = nullptr);

  void setOpacity(qreal opacity);
  void setScale(qreal scale);  // about the centre
  void setTurns(qreal turns);  // about the centre, clockwise
  void setShift(QPointF shift);

  qreal opacity() const { return opacity_; }
  qreal scale() const { return scale_; }
  qreal turns() const { return turns_; }
  QPointF shift() const { return shift_; }

 protected:
  QRectF boundingRectFor(const QRectF& rect) const override;
  void draw(QPainter* painter) override;

 private:
  QTransform transformFor(const QRectF& rect) const;
  void changed();

  qreal opacity_ = 1;
  qreal scale_ = 1;
  qreal turns_ = 0;
  QPointF shift_;
};

}  // namespace brivel
