// The camera operations a map's callers use once the map exists: read the camera, move it with
// animation, fit it to points. Handed out by BrivelMapView through onMapCreated.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMarginsF>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

#include "app/core/map/domain/brivel_map_camera.h"
#include "app/core/map/domain/brivel_map_point.h"

namespace brivel {

class BrivelMapController : public QObject {
  Q_OBJECT
 public:
  using Sender = std::function<void(const QJsonObject&)>;

  BrivelMapController(Sender send, const BrivelMapCamera& camera, QObject* parent);

  // The camera as the map last reported it.
  const BrivelMapCamera& camera() const { return camera_; }
  // Asks the map for its camera now; the last report when it does not answer in time.
  QCoro::Task<BrivelMapCamera> queryCamera();
  // Moves with animation to `center` (converted for the map) and/or `zoom`; resumes when the
  // camera comes to rest.
  QCoro::Task<void> animateCamera(std::optional<BrivelMapPoint> center, std::optional<double> zoom);
  // Shows every point, `padding` pixels from the edges.
  QCoro::Task<void> fitBounds(QList<BrivelMapPoint> points, int padding = 48);
  // The same with a padding per side and a closest zoom (none: the map's own).
  QCoro::Task<void> fitBounds(QList<BrivelMapPoint> points, QMarginsF padding, std::optional<double> maxZoom);

  // A report of the page (the view passes every one on).
  void handle(const QJsonObject& message);

  static constexpr std::chrono::milliseconds kAnswerLimit{3000};

 Q_SIGNALS:
  void answered(int id);

 private:
  QCoro::Task<bool> waitFor(int id);

  Sender send_;
  BrivelMapCamera camera_;
  int nextId_ = 1;
  QList<int> answered_;
};

}  // namespace brivel
