/*
 * Reads the device's position through one lazily made Qt position source, either as a single
 * awaited fix or as a stream of fixes. Single requests and streams listen to the same source, so a
 * fix produced for one also reaches the others. The source starts its regular updates with the
 * first stream and stops them when the last stream object is destroyed. A refusal of access seen
 * on either path is remembered and becomes the answer of the permission calls.
 */
#include "app/core/platform/geolocation.h"

#include <QCoroSignal>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/core/platform/url_opener.h"

#include <optional>

namespace brivel {
namespace {

Geolocation* gGeolocationOverride = nullptr;

// Turns the source's two outcomes into one signal a coroutine can await.
class PositionWait : public QObject {
  Q_OBJECT
 public:
  // Both connections use this object as their context, so they end with it and a later signal from
  // the source can't touch a finished wait.
  explicit PositionWait(QGeoPositionInfoSource* source) {
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
      // An invalid fix doesn't end the wait; a later valid one can still answer it.
      if (!info.isValid() || !info.coordinate().isValid()) return;
      // Stored before the signal goes out: the coroutine reads the outcome from these fields,
      // since the signal carries nothing.
      position = GeoPosition{info.coordinate().latitude(), info.coordinate().longitude()};
      Q_EMIT done();
    });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
      if (e == QGeoPositionInfoSource::NoError) return;
      error = e;
      Q_EMIT done();
    });
  }

  std::optional<GeoPosition> position;
  std::optional<QGeoPositionInfoSource::Error> error;

 Q_SIGNALS:
  void done();
};

GeolocationError::Kind kindOf(QGeoPositionInfoSource::Error error) {
  switch (error) {
    case QGeoPositionInfoSource::AccessError: return GeolocationError::Kind::AccessDenied;
    case QGeoPositionInfoSource::ClosedError: return GeolocationError::Kind::ServiceOff;
    case QGeoPositionInfoSource::UpdateTimeoutError: return GeolocationError::Kind::Timeout;
    default: return GeolocationError::Kind::Failed;
  }
}

}  // namespace

PositionStream* Geolocation::startUpdates(QObject* owner, double) {
  auto* stream = new PositionStream(owner);
  // The zero timer fires from the event loop, after the caller has had its chance to connect. With
  // the stream as context, a stream deleted before then emits nothing.
  QTimer::singleShot(0, stream, [stream] { Q_EMIT stream->failed(GeolocationError::Kind::ServiceOff); });
  return stream;
}

void Geolocation::stopUpdates(PositionStream* stream) { delete stream; }

bool Geolocation::openSettings() {
#ifdef Q_OS_WIN
  return UrlOpener::instance().openExternal(QUrl(QStringLiteral("ms-settings:privacy-location")));
#else
  return false;
#endif
}

const char* GeolocationError::what() const noexcept {
  switch (kind_) {
    case Kind::ServiceOff: return "no position source is switched on";
    case Kind::AccessDenied: return "access to the position was refused";
    case Kind::Timeout: return "no position within the time limit";
    case Kind::Failed: return "the position could not be read";
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
  // about a new kind without a text.
  return "geolocation failed";
}

Geolocation& Geolocation::instance() {
  // Checked before the static below, so the Qt-backed object isn't built as long as a replacement
  // is set. The replacement isn't owned here and must outlive its use.
  if (gGeolocationOverride) return *gGeolocationOverride;
  static QtGeolocation geolocation;
  return geolocation;
}

void Geolocation::setInstance(Geolocation* geolocation) { gGeolocationOverride = geolocation; }

QtGeolocation::QtGeolocation(SourceFactory factory) : factory_(std::move(factory)), owner_(std::make_unique<QObject>()) {
  // The source is created as a child of `owner_`, which deletes it together with this object.
  if (!factory_) factory_ = [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); };
}

QtGeolocation::~QtGeolocation() = default;

QGeoPositionInfoSource* QtGeolocation::source() {
  // The flag, not the pointer, marks the attempt: a factory that returned null isn't asked again
  // on every call.
  if (!sourceMade_) {
    sourceMade_ = true;
    source_ = factory_(owner_.get());
    if (source_) source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
  }
  return source_;
}

bool QtGeolocation::isServiceEnabled() {
  QGeoPositionInfoSource* s = source();
  if (!s) return false;
  if (s->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods) return false;
  return s->error() != QGeoPositionInfoSource::ClosedError;
}

GeolocationPermission QtGeolocation::permission() {
  // Plain Denied is never answered here: there is no prompt that could be repeated, so a refusal
  // counts as final.
  return accessRefused_ ? GeolocationPermission::DeniedForever : GeolocationPermission::Granted;
}

QCoro::Task<GeolocationPermission> QtGeolocation::requestPermission() { co_return permission(); }

QCoro::Task<GeoPosition> QtGeolocation::currentPosition(std::chrono::milliseconds timeLimit) {
  QPointer<QGeoPositionInfoSource> s = source();
  if (!s) throw GeolocationError(GeolocationError::Kind::ServiceOff);
  // Listens before the request is made, so an answer given inside requestUpdate() is recorded
  // rather than lost.
  auto wait = std::make_unique<PositionWait>(s);
  QPointer<PositionWait> waiting = wait.get();
  s->requestUpdate(int(timeLimit.count()));
  // The source ends the request itself at the limit; the extra second covers a source that
  // never answers at all.
  // A source may answer inside requestUpdate() already (an NMEA log does).
  if (!wait->position && !wait->error) co_await qCoro(waiting.data(), &PositionWait::done, timeLimit + std::chrono::seconds(1));
  if (!waiting) throw GeolocationError(GeolocationError::Kind::Failed);
  // The result of the timed wait is ignored; the recorded fields decide. A position wins even if
  // an error was recorded too, and neither of them means that the wait ran out.
  if (wait->position) co_return *wait->position;
  if (!wait->error) throw GeolocationError(GeolocationError::Kind::Timeout);
  switch (*wait->error) {
    case QGeoPositionInfoSource::AccessError:
      // Remembered before throwing, so permission() already answers DeniedForever when the caller
      // handles the error.
      accessRefused_ = true;
      throw GeolocationError(GeolocationError::Kind::AccessDenied);
    case QGeoPositionInfoSource::ClosedError:
      throw GeolocationError(GeolocationError::Kind::ServiceOff);
    case QGeoPositionInfoSource::UpdateTimeoutError:
      throw GeolocationError(GeolocationError::Kind::Timeout);
    default:
      throw GeolocationError(GeolocationError::Kind::Failed);
  }
}

PositionStream* QtGeolocation::startUpdates(QObject* owner, double distanceMeters) {
  QGeoPositionInfoSource* s = source();
  if (!s) return Geolocation::startUpdates(owner, distanceMeters);
  auto* stream = new PositionStream(owner);
  // Shared because the handler is a const lambda that must update it between calls. It starts
  // empty, so the first valid fix always passes. With a distance of 10, fixes at 0, 6 and 12
  // metres along a line give 0 and 12: the one at 6 is dropped without becoming the new reference.
  auto last = std::make_shared<std::optional<QGeoCoordinate>>();
  QObject::connect(s, &QGeoPositionInfoSource::positionUpdated, stream, [stream, last, distanceMeters](const QGeoPositionInfo& info) {
    if (!info.isValid() || !info.coordinate().isValid()) return;
    // Our own filter: a source's distance setting is only a hint.
    if (*last && (*last)->distanceTo(info.coordinate()) < distanceMeters) return;
    *last = info.coordinate();
    Q_EMIT stream->position(GeoPosition{info.coordinate().latitude(), info.coordinate().longitude()});
  });
  QObject::connect(s, &QGeoPositionInfoSource::errorOccurred, stream, [this, stream](QGeoPositionInfoSource::Error e) {
    if (e == QGeoPositionInfoSource::NoError) return;
    if (e == QGeoPositionInfoSource::AccessError) accessRefused_ = true;
    Q_EMIT stream->failed(kindOf(e));
  });
  // Counts on destruction rather than in stopUpdates(), so a stream deleted by its owner is
  // counted too. The context `owner_` drops this connection once the geolocation itself is gone.
  QObject::connect(stream, &QObject::destroyed, owner_.get(), [this] {
    if (--streams_ == 0 && source_) source_->stopUpdates();
  });
  // Runs after the handlers are connected, so a source that answers at once is heard. A second
  // stream joins the running updates: the count goes 0, 1, 2 with one start, then 1, 0 with one
  // stop.
  if (streams_++ == 0) s->startUpdates();
  return stream;
}

void QtGeolocation::stopUpdates(PositionStream* stream) { delete stream; }

}  // namespace brivel

#include "geolocation.moc"
