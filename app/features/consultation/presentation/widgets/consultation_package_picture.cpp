/*
 * Downloads a picture over HTTP and paints it cropped into a rounded area. setInputs starts a
 * round: it resets the state, then goes to fetch when an address was given or to resolveFromId
 * when not. A failed fetch falls back to resolveFromId, which calls fetch again if it gets a
 * different address. Both asynchronous steps remember the input count they began with and drop
 * their result once the widget is gone or the count has moved on.
 */
#include "app/features/consultation/presentation/widgets/consultation_package_picture.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/network/http/http_client.h"

namespace brivel {

ConsultationPictureImage::ConsultationPictureImage(std::optional<QString> url, std::optional<qint64> pictureId,
                                                   ConsultationPictureResolver resolvePictureUrl, QWidget* placeholder, int radius,
                                                   QWidget* parent)
    : QWidget(parent), resolve_(std::move(resolvePictureUrl)), placeholder_(placeholder), radius_(radius) {
  setObjectName(QStringLiteral("consultationPictureImage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (placeholder_) layout->addWidget(placeholder_);
  setInputs(std::move(url), pictureId);
}

void ConsultationPictureImage::setInputs(std::optional<QString> url, std::optional<qint64> pictureId) {
  // The count is zero only on the constructor's call, which must run even when both inputs are
  // empty and so equal the fresh members. The comparison uses givenUrl_, since url_ may have been
  // replaced by a resolved address.
  if (inputs_ > 0 && url == givenUrl_ && pictureId == pictureId_) return;
  ++inputs_;
  givenUrl_ = url;
  pictureId_ = pictureId;
  url_ = std::move(url);
  resolveStarted_ = false;
  picture_ = QImage();
  if (!url_) resolveFromId();
  else fetch();
  update();
}

void ConsultationPictureImage::fetch() {
  if (placeholder_) placeholder_->setVisible(picture_.isNull());
  const QUrl parsed(url_.value_or(QString()));
  QPointer<ConsultationPictureImage> self(this);
  const quint64 inputs = inputs_;
  const QString address = url_.value_or(QString());
  auto failed = [self, inputs, address](const QString& error) {
    if (!self || self->inputs_ != inputs) return;
    qDebug().noquote() << QStringLiteral("تصویر پکیج مشاوره باز نشد: ") + address + QStringLiteral(" (") + error + QStringLiteral(")");
    self->loading_ = false;
    // One fresh URL from the id, after the current frame.
    if (!self->resolveStarted_) QTimer::singleShot(0, self, [self] {
        if (self) self->resolveFromId();
      });
  };
  // An empty, relative or non-web address fails here without a request, and takes the same way to
  // the id as a failed download.
  if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))) {
    failed(QStringLiteral("not an http(s) address"));
    return;
  }
  loading_ = true;
  QNetworkReply* reply = sharedNetworkAccessManager()->get(QNetworkRequest(parsed));
  QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply, inputs, failed] {
    // The reply is the connection's context, so this handler runs, and frees the reply, even when
    // the widget is already gone.
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    if (!self || self->inputs_ != inputs) return;
    if (image.isNull()) return failed(reply->error() == QNetworkReply::NoError ? QStringLiteral("not a picture") : reply->errorString());
    self->loading_ = false;
    self->picture_ = image;
    if (self->placeholder_) self->placeholder_->hide();
    self->update();
  });
}

QCoro::Task<void> ConsultationPictureImage::resolveFromId() {
  if (resolveStarted_ || pictureId_.value_or(0) <= 0 || !resolve_) co_return;
  // Set before the co_await, so a second call during the wait returns at once.
  resolveStarted_ = true;
  ++resolutions_;
  QPointer<ConsultationPictureImage> self(this);
  const quint64 inputs = inputs_;
  // Copied into the coroutine, because the widget and its resolve_ may be destroyed while the call
  // is pending.
  const ConsultationPictureResolver resolve = resolve_;
  std::optional<QString> answer;
  try {
    answer = co_await resolve(*pictureId_);
  } catch (...) {
  }
  // An answer equal to the current address is dropped, as loading it again would repeat the
  // download that led here.
  if (!self || self->inputs_ != inputs || !answer || answer == url_) co_return;
  url_ = answer;
  fetch();
}


void ConsultationPictureImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.setClipPath(clip);
  // Cover: scale to fill, centre, crop the rest.
  const QSize scaled = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
  // A 400x200 picture in a 100x100 widget scales to 200x100 and is drawn from x = -50, so 50
  // pixels are cut on each side.
  const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
  p.drawImage(target, picture_);
}

}  // namespace brivel
