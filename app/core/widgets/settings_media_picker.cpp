/*
 * Draws a tappable picture tile and keeps its preview, texts and tap action in step with one set
 * of arguments. The constructor builds the widgets, then runs showPicture() for the image and
 * showState() for the footer; setPicture() repeats both, while setBusy() needs only the second.
 * Bytes are decoded at once and win over an address, which load() fetches in the background. Each
 * call of showPicture() raises loadGeneration_, and a reply that carries an older number is
 * dropped.
 */
#include "app/core/widgets/settings_media_picker.h"

#include <QHBoxLayout>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

// Paints the image it was given, or a tinted ground with an icon while the image is null, so
// setting a null QImage brings the placeholder back.
class MediaPreview : public QWidget {
 public:
  MediaPreview() {
    setObjectName(QStringLiteral("mediaPreview"));
    setFixedHeight(SettingsMediaPicker::kPreviewHeight);
    // Mouse events pass through to the widget beneath, so the preview never takes a tap meant for
    // the tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setImage(QImage image) {
    image_ = std::move(image);
    update();
  }
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (image_.isNull()) {
      painter.fillRect(rect(), atOpacity(AppColors::brand.resolved(), 0.07));
      paintAppIcon(painter, AppIcon::image, QRectF(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36),
                   AppColors::brand.resolved(), 1.4);
      return;
    }
    // Fitted inside, never cropped.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF box(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(box, image_);
  }

 private:
  QImage image_;
};

namespace {

// The tile's face: alternate surface, strong border, contents clipped to the radius.
class MediaFace : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::outline.resolved(), 1));
    painter.setBrush(AppColors::surfaceAlt.resolved());
    // The half-pixel inset keeps the 1 px pen, which is centred on the path, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
  }
  void resizeEvent(QResizeEvent*) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), AppRadius::md, AppRadius::md);
    // The mask cuts the child widgets too, which a clip in paintEvent() would not do. It is in
    // widget coordinates, so it is made again at each resize.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
};

}  // namespace

SettingsMediaPicker::SettingsMediaPicker(SettingsMediaPickerArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("settingsMediaPicker"));
  setFixedWidth(args_.width);
  auto* face = new MediaFace;
  auto* column = new QVBoxLayout(face);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  preview_ = new MediaPreview;
  column->addWidget(preview_);
  column->addWidget(horizontalRule());
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  footer->setSpacing(AppSpacing::sm);
  spinner_ = new AppSpinner(20, 1.6, AppColors::brand);
  icon_ = new AppIconView(AppIcon::imagePlus, 20, AppColors::brand);
  footer->addWidget(spinner_);
  footer->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new AppText(args_.title, AppTextStyles::size12.c(AppColors::textPrimary), 1));
  hint_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textSecondary), 1);
  hint_->setObjectName(QStringLiteral("mediaHint"));
  texts->addWidget(hint_);
  footer->addLayout(texts, 1);
  badge_ = new StatusBadge(QStringLiteral("افزودن"), AppColors::brand);
  footer->addWidget(badge_);
  column->addLayout(footer);

  // Preview and footer sit in one Pressable. Its tap action is still empty here; showState() sets
  // it.
  press_ = new Pressable(face, {}, PressableStyle{AppRadius::md, false});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press_);

  // Both calls use the widgets made above, so they must stay last.
  showPicture();
  showState();
}

void SettingsMediaPicker::setBusy(bool busy) {
  if (busy == args_.busy) return;
  args_.busy = busy;
  showState();
}

void SettingsMediaPicker::setPicture(std::optional<QByteArray> imageBytes, std::optional<QString> imageUrl) {
  // Passing two empty optionals clears the picture; the busy state is left as it is.
  args_.imageBytes = std::move(imageBytes);
  args_.imageUrl = std::move(imageUrl);
  showPicture();
  showState();
}

void SettingsMediaPicker::showPicture() {
  // A load still on its way belongs to the picture before.
  ++loadGeneration_;
  pending_ = false;
  preview_->setImage(QImage());
  if (args_.imageBytes) {
    // Bytes that cannot be decoded give a null image: the placeholder shows, though hasPicture()
    // stays true. No previewSettled() follows on this path.
    preview_->setImage(QImage::fromData(*args_.imageBytes));
  } else if (args_.imageUrl && !args_.imageUrl->isEmpty()) {
    load(*args_.imageUrl);
  }
}

void SettingsMediaPicker::showState() {
  const bool busy = args_.busy;
  spinner_->setVisible(busy);
  icon_->setVisible(!busy);
  icon_->setIcon(hasPicture() ? AppIcon::imageUp : AppIcon::imagePlus);
  hint_->setText(busy ? QStringLiteral("در حال بارگذاری…") : args_.hint);
  badge_->setVisible(!busy);
  badge_->setLabel(hasPicture() ? QStringLiteral("تغییر") : QStringLiteral("افزودن"));
  badge_->setColor(hasPicture() ? AppColors::info : AppColors::brand);
  // While busy the tap action is an empty function; the next call with busy off puts onPick back.
  press_->setOnTap(busy ? std::function<void()>() : args_.onPick);
}

// The bytes count by being set, not by their content, the same test by which showPicture() prefers
// them to the address.
bool SettingsMediaPicker::hasPicture() const { return args_.imageBytes || (args_.imageUrl && !args_.imageUrl->isEmpty()); }

QImage SettingsMediaPicker::previewImage() const { return preview_->image(); }

void SettingsMediaPicker::load(const QString& address) {
  const std::optional<QString> url = DioClient::fileUrl(address);
  if (!url) {
    // Queued, so the signal comes only after the constructor or setPicture() has returned and a
    // caller can still connect to it. pending_ stays false here.
    QMetaObject::invokeMethod(this, &SettingsMediaPicker::previewSettled, Qt::QueuedConnection);
    return;
  }
  QNetworkReply* reply = sharedGet(QNetworkRequest(QUrl(*url)));
  QPointer<SettingsMediaPicker> self(this);
  // Kept by value for the reply. If this load starts as number 1 and setPicture() moves the
  // counter to 2, the late reply finds 1 against 2 and changes nothing.
  const quint64 generation = loadGeneration_;
  pending_ = true;
  // The context is the reply, not the tile, so the handler still runs and frees the reply when the
  // tile is already gone. That is why the tile is reached through a QPointer, checked before any
  // use.
  connect(reply, &QNetworkReply::finished, reply, [self, reply, generation] {
    reply->deleteLater();
    if (!self || self->loadGeneration_ != generation) return;
    self->pending_ = false;
    // A reply without an HTTP status gives 0 here, which passes the test below 300.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A picture that fails to load leaves the placeholder; the tile still counts it as there.
    if (reply->error() == QNetworkReply::NoError && status < 300) self->preview_->setImage(QImage::fromData(reply->readAll()));
    Q_EMIT self->previewSettled();
  });
}

}  // namespace brivel
