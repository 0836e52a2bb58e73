#include "app/core/widgets/brivel_logo.h"

#include <QPainter>

#include <cmath>

#include "app/core/theme/theme_controller.h"

namespace brivel {

BrivelLogo::BrivelLogo(qreal size, bool onDark, QWidget* parent) : QWidget(parent), size_(size), onDark_(onDark) {
  setObjectName(QStringLiteral("brivelLogo"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString BrivelLogo::picturePath() const {
  return QString::fromLatin1(onDark_ || !ThemeController::isLight() ? kOnDarkPicture : kOnLightPicture);
}

// Each picture is decoded the first time it is shown: a dark window never needs the other one.
const QImage& BrivelLogo::picture() const {
  if (picturePath() == QLatin1String(kOnDarkPicture)) {
    static const QImage onDark(QString::fromLatin1(kOnDarkPicture));
    return onDark;
  }
  static const QImage onLight(QString::fromLatin1(kOnLightPicture));
  return onLight;
}

QSize BrivelLogo::sizeHint() const {
  const QImage& image = picture();
  const qreal ratio = image.isNull() || image.height() == 0 ? 1 : qreal(image.width()) / image.height();
  return {int(std::ceil(size_ * ratio)), int(std::ceil(size_))};
}

void BrivelLogo::paintEvent(QPaintEvent*) {
  const QImage& image = picture();
  if (image.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF shown = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), image);
}

}  // namespace brivel
