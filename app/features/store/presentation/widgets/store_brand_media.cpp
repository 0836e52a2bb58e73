#include "app/features/store/presentation/widgets/store_brand_media.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/http/http_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr int kChipInset = 12;
constexpr int kLogoInset = 16;
constexpr int kLogoRing = 4;
constexpr int kBadge = 28;

bool storeMediaActivates(const QKeyEvent* event) {
  return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

// --- The chip ----------------------------------------------------------------------------------

StoreBrandChip::StoreBrandChip(QWidget* parent) : QWidget(parent), ring_(new AppSpinner(14, 2, AppColors::brand, this)) {
  setObjectName(QStringLiteral("storeBannerChip"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(AppTextStyles::size12.font());
  ring_->hide();
}

void StoreBrandChip::setState(QString label, bool busy) {
  label_ = std::move(label);
  busy_ = busy;
  setToolTip(label_);
  ring_->setVisible(busy_);
  updateGeometry();
  resize(sizeHint());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  ring_->move(rtl ? width() - 10 - 14 : 10, (height() - 14) / 2);
  update();
}

QSize StoreBrandChip::sizeHint() const { return {fontMetrics().horizontalAdvance(label_) + 46, 30}; }

void StoreBrandChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(hasFocus() ? QPen(QColor(AppColors::brand), 2) : Qt::NoPen);
  p.setBrush(QColor(AppColors::surfaceRaised));
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, height() / 2.0);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF icon(rtl ? width() - 10 - 14 : 10, (height() - 14) / 2.0, 14, 14);
  if (!busy_) paintAppIcon(p, AppIcon::imageUp, icon, QColor(AppColors::brand));
  p.setPen(QColor(AppColors::textPrimary));
  p.setLayoutDirection(layoutDirection());
  const QRect text = rtl ? QRect(10, 0, width() - 38, height()) : QRect(28, 0, width() - 38, height());
  p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), label_);
}

void StoreBrandChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !busy_) Q_EMIT pressed();
}

void StoreBrandChip::keyPressEvent(QKeyEvent* event) {
  if (storeMediaActivates(event)) {
    if (!busy_) Q_EMIT pressed();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- The block ---------------------------------------------------------------------------------

StoreBrandMedia::StoreBrandMedia(StoreBrandMediaArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("storeBrandMedia"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  canvas_ = new QWidget(this);
  canvas_->setFixedHeight(kBlockHeight);
  canvas_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(canvas_);
  caption_ = new AppText(QStringLiteral("بنر: تصویر افقی (۱۶:۷) · لوگو: تصویر مربع؛ بعد از انتخاب می\u200cتوانید برش دهید."),
                         AppTextStyles::size11.c(AppColors::textMuted), 2, this);
  caption_->setObjectName(QStringLiteral("storeBrandCaption"));
  column->addWidget(caption_);
  chip_ = new StoreBrandChip(this);
  connect(chip_, &StoreBrandChip::pressed, this, [this] {
    if (!args_.bannerBusy && args_.onBanner) args_.onBanner();
  });
  logoRing_ = new AppSpinner(16, 2, AppColors::brand, this);
  logoRing_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The logo takes the keyboard through the block itself.
  setFocusPolicy(Qt::StrongFocus);
  setToolTip(QStringLiteral("لوگوی فروشگاه"));
  setCursor(Qt::PointingHandCursor);
  apply(true);
}

StoreBrandMedia::~StoreBrandMedia() {
  for (Loaded* slot : {&bannerLoad_, &logoLoad_}) {
    QNetworkReply* reply = slot->reply;
    slot->reply = nullptr;
    if (!reply) continue;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
}

void StoreBrandMedia::setArgs(StoreBrandMediaArgs args) {
  args_ = std::move(args);
  apply(false);
}

bool StoreBrandMedia::hasBanner() const { return !args_.bannerBytes.isEmpty() || (args_.bannerUrl && !args_.bannerUrl->isEmpty()); }
bool StoreBrandMedia::hasLogo() const { return !args_.logoBytes.isEmpty() || (args_.logoUrl && !args_.logoUrl->isEmpty()); }

void StoreBrandMedia::apply(bool force) {
  if (!args_.bannerBytes.isEmpty()) {
    banner_ = QImage::fromData(args_.bannerBytes);
    bannerLoad_.url.clear();
  } else if (force || bannerLoad_.url != args_.bannerUrl.value_or(QString())) {
    fetch(bannerLoad_, args_.bannerUrl, banner_);
  }
  if (!args_.logoBytes.isEmpty()) {
    logo_ = QImage::fromData(args_.logoBytes);
    logoLoad_.url.clear();
  } else if (force || logoLoad_.url != args_.logoUrl.value_or(QString())) {
    fetch(logoLoad_, args_.logoUrl, logo_);
  }
  chip_->setState(hasBanner() ? QStringLiteral("تغییر بنر") : QStringLiteral("افزودن بنر"), args_.bannerBusy);
  logoRing_->setVisible(args_.logoBusy);
  place();
  update();
}

void StoreBrandMedia::fetch(Loaded& slot, const std::optional<QString>& url, QImage& into) {
  if (QNetworkReply* old = slot.reply) {
    slot.reply = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
  }
  into = QImage();
  slot.url = url.value_or(QString());
  const QUrl address(slot.url);
  const QString scheme = address.scheme().toLower();
  if (slot.url.isEmpty() || !address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = sharedNetworkAccessManager()->get(request);
  slot.reply = reply;
  connect(reply, &QNetworkReply::finished, this, [this, reply, &slot, &into] {
    reply->deleteLater();
    if (slot.reply != reply) return;
    slot.reply = nullptr;
    if (reply->error() == QNetworkReply::NoError) into = QImage::fromData(reply->readAll());
    update();
  });
}

QSize StoreBrandMedia::sizeHint() const { return {480, kBlockHeight + AppSpacing::sm + caption_->sizeHint().height()}; }

QRect StoreBrandMedia::bannerRect() const { return {0, 0, width(), kBannerHeight}; }

QRect StoreBrandMedia::logoRect() const {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int x = rtl ? width() - kLogoInset - kLogoSize : kLogoInset;
  return {x, kBlockHeight - kLogoSize, kLogoSize, kLogoSize};
}

void StoreBrandMedia::place() {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QSize chip = chip_->sizeHint();
  // The end corner: the left in a right-to-left layout.
  chip_->setGeometry(rtl ? kChipInset : width() - kChipInset - chip.width(), kChipInset, chip.width(), chip.height());
  const QRect logo = logoRect();
  const QRect badge(rtl ? logo.left() : logo.right() - kBadge, logo.bottom() - kBadge, kBadge, kBadge);
  logoRing_->move(badge.center() - QPoint(8, 8));
  chip_->raise();
}

void StoreBrandMedia::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void StoreBrandMedia::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF banner = bannerRect();
  QPainterPath bannerShape;
  bannerShape.addRoundedRect(banner, 16, 16);
  if (!banner_.isNull()) {
    p.fillPath(bannerShape, QColor(AppColors::fieldFill));
    p.save();
    p.setClipPath(bannerShape);
    // Fitted inside: the whole picture shows.
    const QSizeF fit = QSizeF(banner_.size()).scaled(banner.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(banner.center() - QPointF(fit.width() / 2, fit.height() / 2), fit), banner_);
    p.restore();
  } else {
    QLinearGradient soft(banner.topLeft(), banner.bottomRight());
    soft.setColorAt(0, atOpacity(AppColors::brand, 0.14));
    soft.setColorAt(1, atOpacity(AppColors::violet, 0.10));
    p.fillPath(bannerShape, soft);
    paintAppIcon(p, AppIcon::image, QRectF(banner.center().x() - 14, banner.center().y() - 30, 28, 28), QColor(AppColors::textMuted));
    p.setPen(QColor(AppColors::textSecondary));
    p.setFont(AppTextStyles::size12.font());
    p.setLayoutDirection(layoutDirection());
    p.drawText(QRectF(banner.left(), banner.center().y() + 4, banner.width(), 24), Qt::AlignCenter, QStringLiteral("بنر فروشگاه را اضافه کنید"));
  }
  const QRectF logo = logoRect();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(AppColors::background));
  p.drawEllipse(logo);
  const QRectF inner = logo.adjusted(kLogoRing, kLogoRing, -kLogoRing, -kLogoRing);
  QPainterPath circle;
  circle.addEllipse(inner);
  p.fillPath(circle, QColor(AppColors::surfaceRaised));
  if (!logo_.isNull()) {
    p.save();
    p.setClipPath(circle);
    const QSizeF cover = QSizeF(logo_.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(inner.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), logo_);
    p.restore();
  } else {
    paintAppIcon(p, AppIcon::store, QRectF(inner.center().x() - 18, inner.center().y() - 18, 36, 36), QColor(AppColors::textMuted));
  }
  if (hasFocus()) {
    p.setPen(QPen(QColor(AppColors::brand), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(logo.adjusted(1, 1, -1, -1));
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF badge(rtl ? logo.left() : logo.right() - kBadge, logo.bottom() - kBadge, kBadge, kBadge);
  p.setPen(QPen(QColor(AppColors::background), 2));
  p.setBrush(QColor(AppColors::brand));
  p.drawEllipse(badge);
  if (!args_.logoBusy) paintAppIcon(p, AppIcon::image, badge.adjusted(7, 7, -7, -7), QColor(Qt::white));
}

void StoreBrandMedia::keyPressEvent(QKeyEvent* event) {
  if (storeMediaActivates(event)) {
    if (!args_.logoBusy && args_.onLogo) args_.onLogo();
    return;
  }
  QWidget::keyPressEvent(event);
}

void StoreBrandMedia::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  QPainterPath circle;
  circle.addEllipse(QRectF(logoRect()));
  if (circle.contains(at)) {
    if (!args_.logoBusy && args_.onLogo) args_.onLogo();
    return;
  }
  if (bannerRect().contains(at) && !args_.bannerBusy && args_.onBanner) args_.onBanner();
}

}  // namespace brivel
