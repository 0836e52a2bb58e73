#include "app/core/reserves/presentation/display/reserve_network_image.h"

#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/http/http_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// Decoded pictures by URL for the process: reserve sheets show the same few pictures again and
// again. Failures are not kept, so a later sheet tries once more.
QHash<QString, QImage>& reservePictureCache() {
  static QHash<QString, QImage> cache;
  return cache;
}

}  // namespace

ReserveNetworkImage::ReserveNetworkImage(std::optional<QString> url, int size, ReserveImageFallback fallback, bool round,
                                         QWidget* parent)
    : QWidget(parent), size_(size), fallback_(std::move(fallback)), round_(round) {
  setObjectName(QStringLiteral("reserveNetworkImage"));
  setFixedSize(size, size);
  setUrl(url);
}

void ReserveNetworkImage::setUrl(const std::optional<QString>& url) {
  const QString address = url.value_or(QString()).trimmed();
  if (address == address_ && (loading_ || !picture_.isNull())) return;
  address_ = address;
  loading_ = false;
  picture_ = QImage();
  update();
  const QUrl parsed(address);
  if (address.isEmpty() || !parsed.isValid() ||
      (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))) {
    return;  // no picture to try: the fallback at once
  }
  if (const auto cached = reservePictureCache().constFind(address); cached != reservePictureCache().constEnd()) {
    picture_ = *cached;
    return;
  }
  loading_ = true;
  QNetworkReply* reply = sharedGet(QNetworkRequest(parsed));
  QPointer<ReserveNetworkImage> self(this);
  QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply, address] {
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    if (!image.isNull()) reservePictureCache().insert(address, image);
    // A view given another address since keeps that one.
    if (!self || self->address_ != address) return;
    self->loading_ = false;
    self->picture_ = image;
    self->update();
  });
}

void ReserveNetworkImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const int side = std::min(width(), height());
  QPainterPath clip;
  if (round_) {
    clip.addEllipse(box);
  } else {
    const qreal radius = AppRadius::fit(side);
    clip.addRoundedRect(box, radius, radius);
  }
  p.setClipPath(clip);
  if (!picture_.isNull()) {
    // Cover: the picture scaled to fill the square, its middle kept.
    const QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    p.drawImage(target, picture_);
  } else if (!fallback_.initial.isEmpty()) {
    const QColor tint = fallback_.tint.value_or(AppColors::brand);
    p.fillPath(clip, atOpacity(tint, 0.14));
    QFont font = p.font();
    font.setPixelSize(fallback_.initialSize);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(tint);
    p.drawText(box, Qt::AlignCenter, fallback_.initial);
  } else {
    p.fillPath(clip, QColor(AppColors::surfaceRaised));
    const qreal iconSide = fallback_.iconShare > 0 ? side * fallback_.iconShare : 25.0;
    const QRectF icon(box.center().x() - iconSide / 2, box.center().y() - iconSide / 2, iconSide, iconSide);
    paintAppIcon(p, fallback_.icon, icon, fallback_.iconColor.value_or(AppIconBox::tintFor(fallback_.icon)), fallback_.iconShare > 0 ? kAppIconStroke : 1.3);
  }
  p.setClipping(false);
  p.setPen(QPen(atOpacity(AppColors::border, 1.0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
}

ReserveRingedImage::ReserveRingedImage(std::optional<QString> url, int outer, ReserveImageFallback fallback, AdaptiveColor ring,
                                       QWidget* parent)
    : QWidget(parent), ring_(ring) {
  setFixedSize(outer, outer);
  image_ = new ReserveNetworkImage(std::move(url), outer - 6, std::move(fallback), true, this);
  image_->move(3, 3);
}

void ReserveRingedImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(atOpacity(ring_, 0.7), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

}  // namespace brivel
