#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

PansionCoverPicture::PansionCoverPicture(PansionCoverArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("pansionCoverPicture"));
  if (args_.aspect > 0) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
}

void PansionCoverPicture::setUrl(const std::optional<QString>& url) {
  ++generation_;
  picture_ = QImage();
  if (url && !url->trimmed().isEmpty()) {
    if (const std::optional<QImage> known = VenuePictureCache::instance().cached(*url))
      picture_ = *known;
    else
      fetch(*url);
  }
  update();
}

void PansionCoverPicture::setBytes(const QByteArray& bytes) {
  ++generation_;
  picture_ = QImage::fromData(bytes);
  update();
}

QCoro::Task<void> PansionCoverPicture::fetch(QString url) {
  QPointer<PansionCoverPicture> self(this);
  // Read after setUrl has raised the counter, so it marks this request. By the time the load ends
  // the widget may be gone or may hold another address or picked bytes; either way the image is
  // dropped.
  const quint64 generation = generation_;
  const QImage image = co_await VenuePictureCache::instance().load(url);
  if (!self || generation != self->generation_) co_return;
  self->picture_ = image;
  self->update();
}

void PansionCoverPicture::setCornerWidget(QWidget* corner, int inset) {
  corner_ = corner;
  cornerInset_ = inset;
  corner_->setParent(this);
  corner_->show();
  placeCorner();
}

void PansionCoverPicture::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCorner();
}

void PansionCoverPicture::placeCorner() {
  if (!corner_) return;
  const QSize size = corner_->sizeHint().expandedTo(corner_->minimumSize());
  corner_->setGeometry(width() - cornerInset_ - size.width(), cornerInset_, size.width(), size.height());
}

// Width over aspect, rounded: at aspect 2 a width of 320 gives 160. Without an aspect it returns
// -1, Qt's value for no such dependence.
int PansionCoverPicture::heightForWidth(int width) const { return args_.aspect > 0 ? int(std::lround(width / args_.aspect)) : -1; }

QSize PansionCoverPicture::sizeHint() const {
  if (args_.aspect > 0) return {320, heightForWidth(320)};
  return QWidget::sizeHint();
}

void PansionCoverPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Inset by half a pixel so that the 1 px border, which is centred on the path, stays inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, args_.radius, args_.radius);
  p.setClipPath(clip);
  if (!picture_.isNull()) {
    // Scaled to cover, then centred: a 400 by 200 picture in a 100 by 100 box becomes 200 by 100
    // and loses 50 on the left and on the right to the clip.
    const QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(), scaled.height()), picture_);
  } else if (args_.tint) {
    const QColor tint = *args_.tint;
    p.fillPath(clip, atOpacity(tint, 0.12));
    const QFontMetricsF metrics(AppTextStyles::size12.font());
    const qreal captionHeight = args_.caption.isEmpty() ? 0 : metrics.height() + 6;
    // In the upper part of a banner (its lower part holds the name), else in the middle.
    const qreal middle = args_.gradient ? box.top() + box.height() * 0.38 : box.center().y();
    const qreal top = middle - (args_.iconSize + captionHeight) / 2;
    if (args_.icon)
      paintAppIcon(p, *args_.icon, QRectF(box.center().x() - args_.iconSize / 2.0, top, args_.iconSize, args_.iconSize), tint,
                   std::max(kAppIconStroke, args_.iconSize / 20.0));
    if (!args_.caption.isEmpty()) {
      p.setFont(AppTextStyles::size12.font());
      p.setPen(QColor(AppColors::textSecondary));
      p.drawText(QRectF(box.left(), top + args_.iconSize + 6, box.width(), metrics.height()), Qt::AlignCenter, args_.caption);
    }
  }
  if (args_.gradient) {
    QLinearGradient fade(box.topLeft(), box.bottomLeft());
    const QColor faint = args_.tint ? atOpacity(*args_.tint, 0.06) : atOpacity(AppColors::surface, 0.0);
    fade.setColorAt(0, faint);
    fade.setColorAt(1, atOpacity(AppColors::surface, 0.94));
    p.fillPath(clip, fade);
  }
  // The border is drawn unclipped; the clip runs along the middle of its stroke and would cut off
  // the outer half.
  p.setClipping(false);
  p.setPen(QPen(QColor(AppColors::border), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
}

}  // namespace brivel
