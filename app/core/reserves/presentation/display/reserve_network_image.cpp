#include "app/core/reserves/presentation/display/reserve_network_image.h"

#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/text_measure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/painted_layer.h"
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
  const qreal side = std::min(box.width(), box.height());
  QPainterPath clip;
  qreal radius = 0;
  if (round) {
    clip.addEllipse(box);
  } else {
    radius = AppRadius::fit(int(side));
    clip.addRoundedRect(box, radius, radius);
  }
  // The square inside the clip where it covers every pixel whole: what lies there needs no clip.
  const qreal inner = round ? side / std::sqrt(2.0) - 2 : side - 2 * radius - 2;
  const QRectF whole(box.center().x() - inner / 2, box.center().y() - inner / 2, inner, inner);
  // The picture or the fallback's ground is made once per picture, size and colour and copied
  // after: the clip and the scaling cost far more.
  const QString shape = QStringLiteral("%1 %2x%3").arg(round ? QStringLiteral("round") : QStringLiteral("rounded")).arg(box.width()).arg(box.height());
  const auto underClip = [&clip](const std::function<void(QPainter&)>& draw) {
    return [&clip, draw](QPainter& q) {
      q.setRenderHint(QPainter::Antialiasing);
      q.setRenderHint(QPainter::SmoothPixmapTransform);
      q.setClipPath(clip, Qt::IntersectClip);
      draw(q);
    };
  };
  if (!picture.isNull()) {
    // Cover: the picture scaled to fill the square, its middle kept.
    const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    paintKeptLayer(p, box, QStringLiteral("picture %1 %2").arg(picture.cacheKey()).arg(shape),
                   underClip([&](QPainter& q) { q.drawImage(target, picture); }));
  } else if (!fallback.initial.isEmpty()) {
    const QColor tint = fallback.tint.value_or(AppColors::brand);
    const QColor ground = atOpacity(tint, 0.14);
    paintKeptLayer(p, box, QStringLiteral("ground %1 %2").arg(ground.rgba()).arg(shape), underClip([&](QPainter& q) { q.fillPath(clip, ground); }));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(clip, Qt::IntersectClip);
    QFont font = p.font();
    font.setPixelSize(fallback.initialSize);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(tint);
    drawTextLine(p, box, Qt::AlignCenter, fallback.initial);
    p.restore();
  } else {
    const QColor ground(AppColors::surfaceRaised);
    paintKeptLayer(p, box, QStringLiteral("ground %1 %2").arg(ground.rgba()).arg(shape), underClip([&](QPainter& q) { q.fillPath(clip, ground); }));
    const qreal iconSide = fallback.iconShare > 0 ? side * fallback.iconShare : 25.0;
    const QRectF icon(box.center().x() - iconSide / 2, box.center().y() - iconSide / 2, iconSide, iconSide);
    const qreal stroke = fallback.iconShare > 0 ? kAppIconStroke : 1.3;
    const QColor color = fallback.iconColor.value_or(AppIconBox::tintFor(fallback.icon));
    p.save();
    if (!whole.contains(icon.adjusted(-stroke - 1, -stroke - 1, stroke + 1, stroke + 1))) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setClipPath(clip, Qt::IntersectClip);
    }
    paintAppIcon(p, fallback.icon, icon, color, stroke);
    p.restore();
  }
  // A thin line is drawn: its pieces may blend a pixel twice where they meet, which a copy would not.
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
    const QColor ring = atOpacity(ring_, 0.7);
    const QRectF area(rect());
    paintKeptLayer(p, area, QStringLiteral("ring %1 %2x%3").arg(ring.rgba()).arg(width()).arg(height()), [&](QPainter& q) {
      q.setRenderHint(QPainter::Antialiasing);
      q.setPen(QPen(ring, 2));
      q.setBrush(Qt::NoBrush);
      q.drawEllipse(area.adjusted(1, 1, -1, -1));
    });
  }
  ReserveNetworkImage::paintEvent(event);
}

}  // namespace brivel
