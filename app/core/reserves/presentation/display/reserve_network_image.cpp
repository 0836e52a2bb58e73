#include "app/core/reserves/presentation/display/reserve_network_image.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/text_measure.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// A failed address is not asked for again before this: a list rebinding its rows, or a screen
// building its cards again, would otherwise send a request for it at every pass.
constexpr qint64 kRetryAfterMs = 30'000;
// The decoded pictures kept: the most recently used, within both bounds.
constexpr qsizetype kKeptBytes = 48ll << 20;
constexpr qsizetype kKeptPictures = 256;
constexpr qsizetype kKeptFailures = 512;

struct KeptPicture {
  QImage image;
  quint64 used = 0;
};

struct PictureWaiter {
  QPointer<QObject> context;
  std::function<void(const QImage&)> done;
};

// The process's pictures by address: views of one address share one decoded copy and one
// request while it is in flight.
struct PictureLoader {
  QHash<QString, KeptPicture> kept;
  qsizetype keptBytes = 0;
  quint64 tick = 0;
  QHash<QString, QList<PictureWaiter>> inFlight;
  // The clock's milliseconds of each address's last failure.
  QHash<QString, qint64> failedAt;
  const Clock* clock = nullptr;

  qint64 now() const { return (clock ? *clock : Clock::system()).now().toMSecsSinceEpoch(); }

  const QImage* find(const QString& address) {
    const auto found = kept.find(address);
    if (found == kept.end()) return nullptr;
    found->used = ++tick;
    return &found->image;
  }

  bool failedLately(const QString& address) {
    const auto found = failedAt.constFind(address);
    if (found == failedAt.constEnd()) return false;
    if (now() - *found < kRetryAfterMs) return true;
    failedAt.erase(found);
    return false;
  }

  void keep(const QString& address, const QImage& image) {
    failedAt.remove(address);
    if (const auto old = kept.constFind(address); old != kept.constEnd()) keptBytes -= old->image.sizeInBytes();
    kept.insert(address, KeptPicture{image, ++tick});
    keptBytes += image.sizeInBytes();
    // The least recently used go first; the newest stays even when it alone is over the bound.
    while (kept.size() > 1 && (kept.size() > kKeptPictures || keptBytes > kKeptBytes)) {
      auto oldest = kept.begin();
      for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->used < oldest->used) oldest = it;
      keptBytes -= oldest->image.sizeInBytes();
      kept.erase(oldest);
    }
  }

  void fail(const QString& address) {
    if (failedAt.size() >= kKeptFailures) {
      const qint64 at = now();
      failedAt.removeIf([at](const auto& entry) { return at - entry.value() >= kRetryAfterMs; });
      if (failedAt.size() >= kKeptFailures) failedAt.clear();
    }
    failedAt.insert(address, now());
  }
};

PictureLoader& pictureLoader() {
  static PictureLoader loader;
  return loader;
}

// `done` with `image` from the event loop, while `context` lives: a caller is never called back
// inside its own call.
void deliverLater(QObject* context, std::function<void(const QImage&)> done, const QImage& image) {
  if (!context) return;
  QMetaObject::invokeMethod(context, [done = std::move(done), image] { done(image); }, Qt::QueuedConnection);
}

// Where decoded pictures come back to: an object of the thread the views live on.
QObject* pictureHome() {
  static QObject* home = new QObject;
  return home;
}

// The end of `address`'s request: kept or failed, and every waiter told.
void settlePicture(const QString& address, const QImage& image) {
  PictureLoader& loader = pictureLoader();
  if (image.isNull()) loader.fail(address);
  else loader.keep(address, image);
  // Taken out first: a waiter may ask for this address again.
  const QList<PictureWaiter> waiters = loader.inFlight.take(address);
  for (const PictureWaiter& waiter : waiters)
    if (waiter.context) waiter.done(image);
  // The request's activity, begun when it was handed to the fetcher.
  Activity::instance().end();
}

// Pictures are asked for and decoded away from the interface thread. Setting up one request on
// Qt's manager (its reply connects a score of signals by name) cost that thread ~140 K
// instructions, and a grid binding two rows of cards asks for six; the reply's signals and the
// decode followed it. Here the interface thread only hands the address over and takes the
// picture back. Decodes run in a small pool of their own: Qt's raster engine spreads a large
// blend over the global pool and waits for it, which must not queue behind photos.
class PictureFetcher {
 public:
  static PictureFetcher& instance() {
    if (!current) {
      current = new PictureFetcher;
      // Ended while the application object still exists: a manager's thread must not outlive it.
      qAddPostRoutine([] {
        delete current;
        current = nullptr;
      });
    }
    return *current;
  }

  // Ends in settlePicture(address, picture or null) on the interface thread.
  void fetch(const QString& address) {
    QMetaObject::invokeMethod(worker_, [this, address] { start(address); }, Qt::QueuedConnection);
  }

 private:
  PictureFetcher() : home_(pictureHome()) {
    decoders_.setMaxThreadCount(2);
    decoders_.setObjectName(QStringLiteral("picture decoders"));
    thread_.setObjectName(QStringLiteral("pictures"));
    worker_->moveToThread(&thread_);
    thread_.start();
  }

  ~PictureFetcher() {
    closing_ = true;
    // What is in flight is dropped: nothing is told any more.
    QMetaObject::invokeMethod(
        worker_,
        [this] {
          if (!manager_) return;
          for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) reply->abort();
          delete manager_;
          manager_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    decoders_.clear();
    decoders_.waitForDone();
    delete worker_;
  }

  // On the fetcher's thread.
  void start(const QString& address) {
    if (closing_) return;
    if (!manager_) manager_ = new QNetworkAccessManager(worker_);
    QNetworkReply* reply = manager_->get(QNetworkRequest(QUrl(address)));
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, address] {
      reply->deleteLater();
      if (closing_) return;
      QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
      if (bytes.isEmpty()) {
        deliver(address, QImage());
        return;
      }
      // A photo's decoding takes several milliseconds.
      decoders_.start([this, bytes = std::move(bytes), address] {
        QImage image;
        image.loadFromData(bytes);
        deliver(address, image);
      });
    });
  }

  void deliver(const QString& address, const QImage& image) {
    if (closing_) return;
    QMetaObject::invokeMethod(home_, [address, image] { settlePicture(address, image); }, Qt::QueuedConnection);
  }

  static inline PictureFetcher* current = nullptr;
  QObject* home_;
  QThread thread_;
  QObject* worker_ = new QObject;
  QNetworkAccessManager* manager_ = nullptr;  // of thread_, made on it
  QThreadPool decoders_;
  std::atomic<bool> closing_ = false;
};

}  // namespace

const QImage* cachedReservePicture(const QString& address) { return pictureLoader().find(address); }

bool reservePictureFailedLately(const QString& address) { return pictureLoader().failedLately(address); }

void setReservePictureClock(const Clock* clock) { pictureLoader().clock = clock; }

void forgetReservePictures() {
  PictureLoader& loader = pictureLoader();
  loader.kept.clear();
  loader.keptBytes = 0;
  loader.failedAt.clear();
}

bool isReservePictureAddress(const QString& address) {
  // Only a text starting "http" (after blanks) can have that scheme: anything else skips the parse.
  qsizetype at = 0;
  while (at < address.size() && address[at].isSpace()) ++at;
  if (!QStringView(address).sliced(at).startsWith(QLatin1String("http"), Qt::CaseInsensitive)) return false;
  if (pictureLoader().kept.contains(address)) return true;
  const QUrl parsed(address);
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void loadReservePicture(const QString& address, QObject* context, std::function<void(const QImage&)> done) {
  PictureLoader& loader = pictureLoader();
  if (const QImage* kept = loader.find(address)) {
    deliverLater(context, std::move(done), *kept);
    return;
  }
  if (loader.failedLately(address)) {
    deliverLater(context, std::move(done), QImage());
    return;
  }
  const auto joined = loader.inFlight.find(address);
  if (joined != loader.inFlight.end()) {
    joined->append(PictureWaiter{context, std::move(done)});
    return;
  }
  loader.inFlight.insert(address, {PictureWaiter{context, std::move(done)}});
  // Activity until the picture is in (or failed), not only until its reply ends: a wait for idle
  // then sees it shown.
  Activity::instance().begin();
  PictureFetcher::instance().fetch(address);
}

namespace {

void drawReservePicture(QPainter& p, const QRectF& box, const QImage& picture, const ReserveImageFallback& fallback, bool round) {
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
  // A thin line is drawn: its pieces may blend a pixel twice where they meet, which a copy of a
  // picture drawn apart would not.
  const auto outline = [&clip](QPainter& q) {
    q.save();
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(QPen(atOpacity(AppColors::border, 1.0), 1));
    q.setBrush(Qt::NoBrush);
    q.drawPath(clip);
    q.restore();
  };
  if (!picture.isNull()) {
    // Cover: the picture scaled to fill the square, its middle kept.
    const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    paintKeptLayer(p, box, QStringLiteral("picture %1 %2").arg(picture.cacheKey()).arg(shape),
                   underClip([&](QPainter& q) { q.drawImage(target, picture); }));
    outline(p);
    return;
  }
  if (!fallback.initial.isEmpty()) {
    const QColor tint = fallback.tint.value_or(AppColors::brand);
    const QColor ground = atOpacity(tint, 0.14);
    paintKeptLayer(p, box, QStringLiteral("ground %1 %2").arg(ground.rgba()).arg(shape), underClip([&](QPainter& g) { g.fillPath(clip, ground); }));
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
    paintKeptLayer(p, box, QStringLiteral("ground %1 %2").arg(ground.rgba()).arg(shape), underClip([&](QPainter& g) { g.fillPath(clip, ground); }));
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
  outline(p);
}

}  // namespace

void paintReservePicture(QPainter& p, const QRectF& box, const QImage& picture, const ReserveImageFallback& fallback, bool round) {
  if (!picture.isNull()) {
    drawReservePicture(p, box, picture, fallback, round);
    return;
  }
  // A list's views show the same fallback over the same ground view after view: copied from the
  // pixels it made there last time when it can be (the outline's pen lies inside the box).
  thread_local KeptKey kept;
  const QString& key = kept.of("pictureFallback",
                               {round, std::bit_cast<qint64>(double(box.width())), std::bit_cast<qint64>(double(box.height())),
                                qint64(atOpacity(AppColors::border, 1.0).rgba()), qint64(fallback.tint.value_or(AppColors::brand).resolved().rgba()),
                                qint64(QColor(AppColors::surfaceRaised).rgba()), qint64(fallback.iconColor.value_or(AppIconBox::tintFor(fallback.icon)).resolved().rgba()),
                                int(fallback.icon), std::bit_cast<qint64>(double(fallback.iconShare)), fallback.initialSize, int(p.layoutDirection())},
                               p.font(), fallback.initial);
  paintOverKeptGround(p, box, key, [&](QPainter& q) { drawReservePicture(q, box, picture, fallback, round); }, 0);
}

ReserveNetworkImage::ReserveNetworkImage(std::optional<QString> url, int size, ReserveImageFallback fallback, bool round,
                                         QWidget* parent)
    : QWidget(parent), size_(size), fallback_(std::move(fallback)), round_(round) {
  setObjectName(QStringLiteral("reserveNetworkImage"));
  setFixedSize(size, size);
  setUrl(url);
}

void ReserveNetworkImage::setUrl(const std::optional<QString>& url) {
  QString address = url ? url->trimmed() : QString();
  // The same address again (a recycled row given its own product back): as it stands, shown,
  // loading or failed.
  if (bound_ && address == address_) return;
  bound_ = true;
  address_ = std::move(address);
  loading_ = false;
  picture_ = QImage();
  update();
  if (!isReservePictureAddress(address_)) return;  // no picture to try: the fallback at once
  if (const QImage* cached = cachedReservePicture(address_)) {
    picture_ = *cached;
    return;
  }
  if (reservePictureFailedLately(address_)) return;
  loading_ = true;
  QPointer<ReserveNetworkImage> self(this);
  loadReservePicture(address_, this, [self, address = address_](const QImage& image) {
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
