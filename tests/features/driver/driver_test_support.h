// What the driver tests share: a client over the stand-in, a repository on it, the request log
// read by path, the back end's wall clock in Tehran, the control call that moves a trip on, and the
// position source and alert the tests drive.
#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/platform/alert_feedback.h"
#include "app/core/platform/geolocation.h"
#include "app/features/driver/data/driver_repository.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel::test {

// The alert's steps as they were asked for.
class RecordingAlerts final : public AlertFeedback {
 public:
  void playAlertSound() override { steps << "sound"; }
  void heavyImpact() override { steps << "impact"; }
  void vibrate() override { steps << "vibrate"; }
  QStringList steps;
};

// A position source the test drives: a fixed answer or failure, and streams it emits on.
class FakeGeolocation final : public Geolocation {
 public:
  bool isServiceEnabled() override { return enabled; }
  GeolocationPermission permission() override { return permissionNow; }
  QCoro::Task<GeolocationPermission> requestPermission() override {
    ++permissionRequests;
    permissionNow = afterRequest;
    co_return permissionNow;
  }
  QCoro::Task<GeoPosition> currentPosition(std::chrono::milliseconds) override {
    if (failure) throw GeolocationError(*failure);
    co_return position;
  }

  bool enabled = true;
  GeolocationPermission permissionNow = GeolocationPermission::Granted;
  GeolocationPermission afterRequest = GeolocationPermission::Granted;
  int permissionRequests = 0;
  std::optional<GeolocationError::Kind> failure;
  GeoPosition position{35.7601, 51.4102};
};


class DriverFixture : public DioClientFixture {
 protected:
  std::shared_ptr<DriverRepository> repository(const Clock* clock = nullptr) {
    return std::make_shared<DriverRepository>(http(), DriverRepositoryDeps{.clock = clock, .fileHost = backend().fileUrl()});
  }

  QList<backend::LoggedRequest> requests(const QByteArray& method, const QString& path) const {
    QList<backend::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  int arrivals(const QByteArray& method, const QString& path) const { return int(requests(method, path).size()); }
  QJsonObject lastBody(const QByteArray& method, const QString& path) const {
    const auto log = requests(method, path);
    return log.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(log.last().body).object();
  }

  static QString failureText(const std::function<void()>& run) {
    try {
      run();
    } catch (...) {
      return errorText(std::current_exception());
    }
    return QStringLiteral("no failure");
  }

  // The back end's now plus `minutes`, as the server writes a time without a zone (Tehran's).
  static QString tehranWallClock(int minutes) {
    return QDateTime::fromMSecsSinceEpoch(backend().nowMs() + qint64(minutes) * 60000, Qt::OffsetFromUTC, 12600)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  }

  static void moveTrip(const QJsonObject& change) {
    QString error;
    ASSERT_TRUE(backend::advanceDriverTrip(backend().state(), change, &error)) << error.toStdString();
  }
  static qint64 addOffer(const QJsonObject& trip = {}) {
    QString error;
    const auto stored = backend::addDriverOffer(backend().state(), QJsonObject{{"driverId", 401}, {"trip", trip}}, &error);
    return stored ? stored->value("id").toInteger() : 0;
  }
};

}  // namespace brivel::test
