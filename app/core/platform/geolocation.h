// The seam to the device's position. The real one reads Qt Positioning's default source; tests
// give it a source of their own (an NMEA log) or a recording fake.
#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class QGeoPositionInfoSource;
class QObject;

namespace brivel {

struct GeoPosition {
  double latitude = 0;
  double longitude = 0;
};

enum class GeolocationPermission { Granted, Denied, DeniedForever };

// Why a position could not be read.
class GeolocationError : public std::exception {
 public:
  enum class Kind { ServiceOff, AccessDenied, Timeout, Failed };
  explicit GeolocationError(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  const char* what() const noexcept override;

 private:
  Kind kind_;
};

// Positions as the source reports them, each at least the stream's distance from the last one
// given. A failure is reported once and ends the stream.
class PositionStream : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 Q_SIGNALS:
  void position(brivel::GeoPosition position);
  void failed(brivel::GeolocationError::Kind kind);
};

class Geolocation {
 public:
  virtual ~Geolocation() = default;

  // Whether the device has a position source that is switched on.
  virtual bool isServiceEnabled() = 0;
  virtual GeolocationPermission permission() = 0;
  // Asks the user once where the system can; answers the permission afterwards.
  virtual QCoro::Task<GeolocationPermission> requestPermission() = 0;
  // One position with the best accuracy the source has, within `timeLimit`; throws
  // GeolocationError otherwise.
  virtual QCoro::Task<GeoPosition> currentPosition(std::chrono::milliseconds timeLimit) = 0;

  // Starts a stream owned by `owner`, filtered to `distanceMeters`; stopUpdates ends and deletes
  // it. Without a source the stream fails at once (after the caller has connected).
  virtual PositionStream* startUpdates(QObject* owner, double distanceMeters);
  virtual void stopUpdates(PositionStream* stream);
  // The system's settings page for the position; false where there is none to open.
  virtual bool openSettings();

  // Qt Positioning's default source, or the geolocation a test put in its place.
  static Geolocation& instance();
  static void setInstance(Geolocation* geolocation);  // nullptr restores the default
};

// Over a Qt position source. Qt 6.4 has no location permission of its own: the permission counts
// as granted until the source refuses access, which only the system's settings can undo.
class QtGeolocation final : public Geolocation {
 public:
  // Makes the source on first use; null means the device has none.
  using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

  explicit QtGeolocation(SourceFactory factory = {});
  ~QtGeolocation() override;

  bool isServiceEnabled() override;
  GeolocationPermission permission() override;
  QCoro::Task<GeolocationPermission> requestPermission() override;
  QCoro::Task<GeoPosition> currentPosition(std::chrono::milliseconds timeLimit) override;
  PositionStream* startUpdates(QObject* owner, double distanceMeters) override;
  void stopUpdates(PositionStream* stream) override;

 private:
  QGeoPositionInfoSource* source();
  int streams_ = 0;

  SourceFactory factory_;
  std::unique_ptr<QObject> owner_;
  QGeoPositionInfoSource* source_ = nullptr;
  bool sourceMade_ = false;
  bool accessRefused_ = false;
};

}  // namespace brivel
