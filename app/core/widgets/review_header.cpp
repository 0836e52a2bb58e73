/*
 * Builds the review card: an avatar beside a name and an optional subtitle. The avatar takes its
 * picture from bytes at hand or starts a download, and reply_ marks the one in progress. When it
 * finishes, the handler clears reply_, stores what could be decoded, repaints and emits
 * pictureChanged. Painting falls back to the icon while there is no picture.
 */
#include "app/core/widgets/review_header.h"

#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/network/http/http_client.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// Pictures are cropped to cover the circle.
QImage decoded(const QByteArray& bytes) {
  // Bytes that cannot be read as an image leave this null, which paintEvent shows as the icon.
  QImage image;
  image.loadFromData(bytes);
  return image;
}

}  // namespace

ReviewAvatar::ReviewAvatar(const ReviewHeaderArgs& args, QWidget* parent) : QWidget(parent), icon_(args.icon) {
  setObjectName(QStringLiteral("reviewAvatar"));
  setFixedSize(kSize, kSize);
  // Given bytes are decoded here at once, without a request and without pictureChanged; the URL is
  // used only when there are none.
  if (!args.imageBytes.isEmpty()) {
    picture_ = decoded(args.imageBytes);
  } else if (!args.imageUrl.isEmpty()) {
    fetch(args.imageUrl);
  }
}

ReviewAvatar::~ReviewAvatar() {
  // Aborting emits finished at once; the handler would clear reply_ and paint a widget being
  // destroyed, so the reply is cut loose first.
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  if (reply != nullptr) {
    reply->disconnect(this);
    reply->abort();
    // The finished handler, which otherwise does this, has just been disconnected.
    reply->deleteLater();
  }
}

void ReviewAvatar::fetch(const QString& url) {
  const QUrl address(url);
  const QString scheme = address.scheme().toLower();
  // Only pictures on the web; anything else (a file, a script address) shows the icon.
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
  QNetworkRequest request(address);
  // Follows redirects, but not from https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = sharedNetworkAccessManager()->get(request);
  reply_ = reply;
  // With `this` as context the connection ends with the avatar, so the handler cannot run on a
  // deleted one.
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    if (reply != reply_) return;
    // Cleared before the signal, so a listener that asks isLoading() gets false. A failed download
    // gets here too and emits pictureChanged with the picture still null.
    reply_ = nullptr;
    if (reply->error() == QNetworkReply::NoError) picture_ = decoded(reply->readAll());
    update();
    Q_EMIT pictureChanged();
  });
}

void ReviewAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Half a pixel in on each side, so the 1 px outline lies wholly inside the widget.
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addEllipse(circle);
  p.fillPath(clip, AppColors::surfaceRaised.resolved());
  if (!picture_.isNull()) {
    p.save();
    p.setClipPath(clip);
    // Scales the shorter side to the circle and lets the longer one overhang evenly: a 200x100
    // picture becomes 128x64 and is drawn from x = (64 - 128) / 2 = -32.
    const QSize cover = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover);
    p.drawImage(target, picture_);
    // Lifts the clip again, so that the outline drawn last over the picture's edge is not cut by
    // it.
    p.restore();
  } else {
    const qreal icon = 24;
    paintAppIcon(p, icon_, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                 AppColors::textSecondary.resolved());
  }
  p.setPen(QPen(AppColors::outline.resolved(), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(circle);
}

ReviewHeader::ReviewHeader(ReviewHeaderArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reviewHeader"));
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::lg);
  avatar_ = new ReviewAvatar(args);
  row->addWidget(avatar_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xs);
  // Together with the stretch after the texts, this centres them vertically beside the avatar.
  texts->addStretch(1);
  // A name of nothing but spaces counts as empty; any other is passed on untrimmed.
  const QString name = args.name.trimmed().isEmpty() ? QStringLiteral("—") : args.name;
  auto* title = new AppText(name, AppTextStyles::size16.c(AppColors::textPrimary), 1);
  title->setObjectName(QStringLiteral("reviewName"));
  // Ignores the text's own width, so a long name cannot widen the card; the label takes what the
  // row has left.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(title);
  if (!args.subtitle.isEmpty()) {
    auto* subtitle = new AppText(args.subtitle, AppTextStyles::size12.c(AppColors::textSecondary), 2);
    subtitle->setObjectName(QStringLiteral("reviewSubtitle"));
    texts->addWidget(subtitle);
  }
  texts->addStretch(1);
  row->addLayout(texts, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(content));
}

}  // namespace brivel
