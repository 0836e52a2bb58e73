/*
 * Wraps a vector icon in a QIcon engine, so that it is drawn anew at the size asked for instead of
 * being scaled from a bitmap. QIcon calls paint() directly or asks for a pixmap, and pixmap() goes
 * through paint() as well, so both give the same picture.
 */
#include "app/core/widgets/app_qicon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace brivel {

namespace {

class AppIconEngine final : public QIconEngine {
 public:
  AppIconEngine(AppIcon icon, AdaptiveColor color, qreal stroke) : icon_(icon), color_(color), stroke_(stroke) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal side = qMin(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2.0 + 0.5, rect.center().y() - side / 2.0 + 0.5, side, side);
    QColor color = color_.resolved();
    // Disabled icons keep their colour at half its alpha.
    if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The stroke is given for a side of 20 and grows with the icon: at side 40 it is twice as
    // thick.
    paintAppIcon(*painter, icon_, box, color, stroke_ * side / 20.0);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    // A new pixmap holds undefined pixels, so it is cleared before the icon is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new AppIconEngine(icon_, color_, stroke_); }

 private:
  AppIcon icon_;
  AdaptiveColor color_;
  qreal stroke_;
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon appQIcon(AppIcon icon, AdaptiveColor color, qreal stroke) { return QIcon(new AppIconEngine(icon, color, stroke)); }

}  // namespace brivel
