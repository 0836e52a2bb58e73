#include "app/core/widgets/brivel_logo.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <future>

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

namespace {

// Each picture is decoded once, on a thread of its own, the first time it is asked for: a dark
// window never needs the other one, and the start asks for the dark one early, so its decode
// runs beside the rest of the start instead of in the first page's layout.
const std::shared_future<QImage>& decodedLogo(bool onDark) {
  const auto decode = [](const char* path) {
    return std::async(std::launch::async, [path] {
             // Qt's own PNG reader, named: left to find the format, the reader first loads every
             // image plugin on the system to ask whether it reads PNG (ten libraries, 1.4 MB).
             QImageReader reader(QString::fromLatin1(path), "png");
             reader.setAutoDetectImageFormat(false);
             return reader.read();
           }).share();
  };
  if (onDark) {
    static const std::shared_future<QImage> dark = decode(BrivelLogo::kOnDarkPicture);
    return dark;
  }
  static const std::shared_future<QImage> light = decode(BrivelLogo::kOnLightPicture);
  return light;
}

}  // namespace

void BrivelLogo::prepareOnDarkPicture() { decodedLogo(true); }

const QImage& BrivelLogo::pictureFor(bool onDark) { return decodedLogo(onDark).get(); }

const QImage& BrivelLogo::picture() const { return pictureFor(picturePath() == QLatin1String(kOnDarkPicture)); }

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
