/*
 * Downloads a picture for a fixed-size tile and paints it cropped to the tile's shape, or an icon
 * while there is none. setUrl drops the old picture at once and starts a request; its answer is
 * stored only if the widget still exists and no newer address was set. paintEvent reads just the
 * stored state.
 */
#include "app/features/provider_chrome/presentation/widgets/provider_picture.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

#include <memory>

#include "app/core/network/http/http_client.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

ProviderPicture::ProviderPicture(int size, qreal radius, AppIcon placeholder, QWidget* parent)
    : QWidget(parent), radius_(radius), placeholder_(placeholder) {
  setFixedSize(size, size);
}

void ProviderPicture::setUrl(const QString& url) {
  // Setting the same address again does nothing, so it does not retry a failed download either.
  if (url == url_) return;
  url_ = url;
  picture_ = QImage();
  setProperty("hasPicture", false);
  update();
  // Raised before the address is checked, so an unusable address also invalidates a download still
  // under way.
  const quint64 generation = ++generation_;
  const QUrl address(url.trimmed());
  const QString scheme = address.scheme().toLower();
  if (address.isEmpty() || !address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) return;
  QNetworkReply* reply = sharedGet(QNetworkRequest(address));
  QPointer<ProviderPicture> self(this);
  // The reply is the connection's context, so the handler still runs and frees the reply when the
  // widget has gone.
  connect(reply, &QNetworkReply::finished, reply, [self, reply, generation] {
    reply->deleteLater();
    if (!self || self->generation_ != generation || reply->error() != QNetworkReply::NoError) return;
    QImage picture;
    if (!picture.loadFromData(reply->readAll())) return;
    self->picture_ = picture;
    self->setProperty("hasPicture", true);
    self->update();
  });
}

void ProviderPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  if (radius_ < 0) shape.addEllipse(box);
  else shape.addRoundedRect(box, radius_, radius_);
  const bool tiled = picture_.isNull() && tile_;
  painter.fillPath(shape, tiled ? tile_->resolved() : QColor(AppColors::fieldFill));
  if (!picture_.isNull()) {
    painter.save();
    painter.setClipPath(shape);
    // A 200 by 100 picture in a 40 by 40 tile scales to 80 by 40 and is drawn from x = -20,
    // centred.
    const QSizeF cover = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover), picture_);
    painter.restore();
  } else {
    const qreal side = width() * 0.55;
    paintAppIcon(painter, placeholder_, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                 tiled ? QColor(Qt::white) : QColor(AppColors::textMuted));
  }
  if (tiled) return;
  painter.setPen(QPen(QColor(AppColors::border), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}

}  // namespace brivel
