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

const QImage* cachedReservePicture(const QString& address) {
  const auto found = reservePictureCache().constFind(address);
  return found == reservePictureCache().constEnd() ? nullptr : &*found;
}

bool isReservePictureAddress(const QString& address) {
  const QUrl parsed(address);
  const QString scheme = parsed.scheme().toLower();
  return !address.isEmpty() && parsed.isValid() && !parsed.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void loadReservePicture(const QString& address, QObject* context, std::function<void(const QImage&)> done) {
  QNetworkReply* reply = sharedGet(QNetworkRequest(QUrl(address)));
  QPointer<QObject> alive(context);
  QObject::connect(reply, &QNetworkReply::finished, reply, [alive, reply, address, done = std::move(done)] {
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    if (!image.isNull()) reservePictureCache().insert(address, image);
    if (alive) done(image);
  });
}

void paintReservePicture(QPainter& p, const QRectF& box, const QImage& picture, const ReserveImageFallback& fallback, bool round) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal side = std::min(box.width(), box.height());
  QPainterPath clip;
  if (round) {
    clip.addEllipse(box);
  } else {
    const qreal radius = AppRadius::fit(int(side));
    clip.addRoundedRect(box, radius, radius);
  }
  p.setClipPath(clip, Qt::IntersectClip);
  if (!picture.isNull()) {
    // Cover: the picture scaled to fill the square, its middle kept.
    const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    p.drawImage(target, picture);
  } else if (!fallback.initial.isEmpty()) {
    const QColor tint = fallback.tint.value_or(AppColors::brand);
    p.fillPath(clip, atOpacity(tint, 0.14));
    QFont font = p.font();
    font.setPixelSize(fallback.initialSize);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(tint);
    p.drawText(box, Qt::AlignCenter, fallback.initial);
  } else {
    p.fillPath(clip, QColor(AppColors::surfaceRaised));
    const qreal iconSide = fallback.iconShare > 0 ? side * fallback.iconShare : 25.0;
    const QRectF icon(box.center().x() - iconSide / 2, box.center().y() - iconSide / 2, iconSide, iconSide);
    paintAppIcon(p, fallback.icon, icon, fallback.iconColor.value_or(AppIconBox::tintFor(fallback.icon)), fallback.iconShare > 0 ? kAppIconStroke : 1.3);
  }
  p.restore();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(atOpacity(AppColors::border, 1.0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
  p.restore();
}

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
  if (!isReservePictureAddress(address)) return;  // no picture to try: the fallback at once
  if (const QImage* cached = cachedReservePicture(address)) {
    picture_ = *cached;
    return;
  }
  loading_ = true;
  QPointer<ReserveNetworkImage> self(this);
  loadReservePicture(address, this, [self, address](const QImage& image) {
    // A view given another address since keeps that one.
    if (!self || self->address_ != address) return;
    self->loading_ = false;
    self->picture_ = image;
    self->update();
  });
}

void ReserveNetworkImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintReservePicture(p, QRectF(rect().adjusted(inset_, inset_, -inset_, -inset_)).adjusted(0.5, 0.5, -0.5, -0.5), picture_, fallback_, round_);
}

ReserveRingedImage::ReserveRingedImage(std::optional<QString> url, int outer, ReserveImageFallback fallback, AdaptiveColor ring,
                                       QWidget* parent)
    : ReserveNetworkImage(std::move(url), outer, std::move(fallback), true, parent), ring_(ring) {
  inset_ = 3;
}

void ReserveRingedImage::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(atOpacity(ring_, 0.7), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  ReserveNetworkImage::paintEvent(event);
}

}  // namespace brivel
