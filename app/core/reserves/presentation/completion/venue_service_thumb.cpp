/*
 * Shows service pictures as rounded squares, with an icon while there is none, and a framed box
 * naming the chosen service. A thumb asks the shared cache first and only on a miss starts
 * fetch(), which waits for the cache's load() and repaints. Downloads go through one network
 * manager for the whole program.
 */
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"

#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include <QCoroNetworkReply>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kChosenThumb = 36;

QNetworkAccessManager& pictureNetwork() {
  // One long-lived manager: replies finish inside its signals.
  static auto* manager = new QNetworkAccessManager();
  return *manager;
}

}  // namespace

VenuePictureCache& VenuePictureCache::instance() {
  static VenuePictureCache cache;
  return cache;
}

// A full web address is used as it is, apart from trimming; anything else is handed to
// DioClient::fileUrl() to become one.
std::optional<QString> VenuePictureCache::resolve(const QString& url) {
  const QString trimmed = url.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl parsed(trimmed);
  if (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https")) return trimmed;
  return DioClient::fileUrl(trimmed);
}

// Returns a copy of the QImage, which shares its pixels, so the caller's picture outlives the
// eviction of the cache entry.
std::optional<QImage> VenuePictureCache::cached(const QString& url) const {
  if (const QImage* found = images_.object(url)) return *found;
  return std::nullopt;
}

// Gives a null image on failure and does not cache it, so a later call tries again. The cache key
// is the url as passed in, not the resolved address.
QCoro::Task<QImage> VenuePictureCache::load(QString url) {
  if (const std::optional<QImage> known = cached(url)) co_return *known;
  QImage image;
  if (const std::optional<QString> address = resolve(url)) {
    QNetworkRequest request{QUrl(*address)};
    request.setTransferTimeout(15000);
    QNetworkReply* reply = pictureNetwork().get(request);
    co_await reply;
    if (reply->error() == QNetworkReply::NoError) image = QImage::fromData(reply->readAll());
    // The manager is never destroyed, so replies left to it would pile up.
    reply->deleteLater();
  }
  // The cost is in KiB, at least 1: 200×200 pixels of 4 bytes are 160000 bytes, cost 156, while
  // 10×10 would round down to 0 and count as free. The cache owns the new copy.
  if (!image.isNull()) images_.insert(url, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
  co_return image;
}

VenueServiceThumb::VenueServiceThumb(std::optional<QString> url, AppIcon icon, AdaptiveColor tint, int size, QWidget* parent)
    : QWidget(parent), size_(size), icon_(icon), tint_(tint), fallback_(new AppIconBox(icon, size, tint, {}, this)) {
  setObjectName(QStringLiteral("venueServiceThumb"));
  setFixedSize(size_, size_);
  if (url && !url->trimmed().isEmpty()) {
    // A cached picture is set before the first paint, so rebuilt lists do not flash the icon.
    if (const std::optional<QImage> known = VenuePictureCache::instance().cached(*url))
      image_ = *known;
    else
      fetch(*url);
  }
  fallback_->setVisible(image_.isNull());
}

void VenueServiceThumb::setThumbSize(int size) {
  if (size == size_) return;
  size_ = size;
  setFixedSize(size_, size_);
  // The icon box takes its size at construction, so it is replaced. Its visibility is set anew, as
  // a child added to a shown widget stays hidden by itself.
  delete fallback_;
  fallback_ = new AppIconBox(icon_, size_, tint_, {}, this);
  fallback_->setVisible(image_.isNull());
  update();
}

QCoro::Task<void> VenueServiceThumb::fetch(QString url) {
  QPointer<VenueServiceThumb> self(this);
  // The thumb may be destroyed during the download. A failed one leaves the image null and the
  // icon visible.
  const QImage image = co_await VenuePictureCache::instance().load(url);
  if (!self) co_return;
  image_ = image;
  fallback_->setVisible(image_.isNull());
  update();
}

void VenueServiceThumb::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(rect(), AppRadius::fit(size_), AppRadius::fit(size_));
  p.setClipPath(clip);
  // Cover: the picture fills the square, its overflow cut evenly.
  const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
  const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
  p.drawImage(target, image_);
}

WizardChosenService::WizardChosenService(QString name, std::optional<QString> imageUrl, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("wizardChosenService"));
  auto* outer = new QVBoxLayout(this);
  // The bottom margin is the gap below the box; paintEvent() shortens the frame by the same
  // amount, so both must change together.
  outer->setContentsMargins(0, 0, 0, AppSpacing::lg);
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new VenueServiceThumb(std::move(imageUrl), AppIcon::box, AppColors::brand, kChosenThumb, box));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(QStringLiteral("خدمت انتخاب\u200cشده"), AppTextStyles::size11.c(AppColors::textMuted), 1, box));
  texts->addWidget(new AppText(std::move(name), AppTextStyles::size13.c(AppColors::textPrimary), 1, box));
  row->addLayout(texts, 1);
  outer->addWidget(box);
}

void WizardChosenService::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the centre of the 1-pixel border on pixel centres, which keeps it
  // sharp and inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - AppSpacing::lg);
  const QColor accent = AppColors::brand;
  p.setPen(QPen(atOpacity(accent, 0.3), 1));
  p.setBrush(atOpacity(accent, 0.08));
  p.drawRoundedRect(box, AppRadius::md, AppRadius::md);
}

}  // namespace brivel
