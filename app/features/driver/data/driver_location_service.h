// The driver's position, once or as a stream, through the platform's geolocation, with every
// refusal of it as one Persian sentence; and the new-trip alert, never twice within 3 s.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>

#include "app/core/platform/geolocation.h"

namespace brivel {

class Clock;
class TimerSource;

struct DriverCoordinates {
  double latitude = 0;
  double longitude = 0;
};

class DriverLocationException : public std::exception {
 public:
  DriverLocationException(QString message, bool needsSettings) : message_(std::move(message)), needsSettings_(needsSettings), what_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  // Access is blocked for good: only the system's settings can lift it.
  bool needsSettings() const { return needsSettings_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  bool needsSettings_;
  QByteArray what_;
};

class DriverLocationService {
 public:
  // `geolocation` null: the process's.
  explicit DriverLocationService(Geolocation* geolocation = nullptr);

  // Throws DriverLocationException.
  QCoro::Task<DriverCoordinates> currentPosition();
  // High accuracy, 12 m between positions; owned by `owner`, ended by stopStream.
  PositionStream* positionStream(QObject* owner);
  void stopStream(PositionStream* stream);
  bool openLocationSettings();

  // The sentence for each way the position can fail.
  static DriverLocationException exceptionFor(GeolocationError::Kind kind);
  static inline const QString kDefault = QStringLiteral("موقعیت فعلی دریافت نشد. دوباره امتحان کنید.");

 private:
  Geolocation& geolocation_;
};

// The new-trip alert: the alert sound, a heavy impact, 300 ms, a vibration, 300 ms, the sound
// again. Skipped while fewer than 3 whole seconds passed since the last one started, across the
// process.
using AlertSequenceHandle = QObject*;

class DriverSoundHelper {
 public:
  // Starts the alert without waiting; null when it was skipped.
  static AlertSequenceHandle startNewTripAlert(const Clock& clock, TimerSource& timers);
  // Completes when the alert has played or was skipped.
  static QCoro::Task<void> playNewTripAlert(const Clock& clock, TimerSource& timers);
  // Forgets the last alert (tests).
  static void resetForTest();
};

}  // namespace brivel
