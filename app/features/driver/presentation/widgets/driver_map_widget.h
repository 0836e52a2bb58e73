// One trip, or only the driver, on the application's map: the car, origin and destination with
// their labels, the passenger's live position, the straight line between the two places, the
// distance card and the navigation button. The camera fits the trip when the trip or its stage
// changes and follows the driver when there is none; an unknown place gets no pin, "—" for its
// distance and no navigation, and there is no car before the first fix.
//
// DriverMapActions is how the shell's top-bar controls drive the dashboard's map: the dashboard
// publishes its actions while it is on screen.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/map/domain/brivel_map_point.h"
#include "app/features/driver/domain/driver_models.h"

class QLabel;

namespace brivel {

class AppButton;
class AppText;
class BrivelMapController;
class BrivelMapView;
class Clock;

// Announces every change of DriverMapActions::current().
class DriverMapPublication : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 Q_SIGNALS:
  void changed();
};

class DriverMapActions : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~DriverMapActions() override;

  std::function<void()> zoomIn;
  std::function<void()> zoomOut;
  std::function<void()> fitTrip;
  std::function<void()> locate;

  bool locating() const { return locating_; }
  bool hasTrip() const { return hasTrip_; }
  // Notifies only when a flag changed.
  void update(bool hasTrip, bool locating);

  // The actions of the dashboard map on screen, or null.
  static DriverMapActions* current();
  static void publish(DriverMapActions* actions);
  // Clears the published actions when they are `actions`.
  static void withdraw(DriverMapActions* actions);
  static DriverMapPublication& publication();

 Q_SIGNALS:
  void changed();

 private:
  bool locating_ = false;
  bool hasTrip_ = false;
};

struct DriverMapParams {
  bool interactive = true;
  bool showDriver = true;
  double fitBottomPadding = 290;
  BrivelMapPoint driver;  // invalid before the first fix
  std::optional<DriverTrip> trip;
  std::optional<DriverLiveState> liveState;
  std::optional<int> height;
  std::function<QCoro::Task<bool>()> onLocate;
  bool locating = false;
  int distanceCardTop = 12;
  DriverMapActions* actions = nullptr;
};

class DriverMapWidget : public QWidget {
  Q_OBJECT
 public:
  explicit DriverMapWidget(DriverMapParams params, const Clock* clock = nullptr, QWidget* parent = nullptr);
  ~DriverMapWidget() override;

  // New inputs: markers, card and button follow; the camera moves only on a new trip or stage,
  // a new bottom padding, or a driver movement above 0.0002 degree without a trip.
  void setParams(DriverMapParams params);
  const DriverMapParams& params() const { return params_; }

  // The map's controller once it exists (the map view reports it; tests hand one in).
  void attachController(BrivelMapController* controller);
  BrivelMapView* mapView() const { return map_; }
  // The camera requests made so far ("fit", "recentre", "zoom"), for tests and logs.
  const QStringList& cameraRequests() const { return cameraRequests_; }

  void fitTrip();
  void recenterOnDriver();
  void changeZoom(double step);
  QCoro::Task<void> locateAndRecenter();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  BrivelMapPoint openingCentre() const;
  QCoro::Task<void> runFit();
  QCoro::Task<void> runZoom(double step);
  void rebuild();
  void placeOverlays();

  DriverMapParams params_;
  const Clock& clock_;
  BrivelMapView* map_ = nullptr;
  QPointer<BrivelMapController> controller_;
  QWidget* card_ = nullptr;
  AppText* cardTrip_ = nullptr;
  AppText* cardOrigin_ = nullptr;
  AppButton* navigate_ = nullptr;
  QList<QWidget*> markerWidgets_;
  QStringList cameraRequests_;
  bool bound_ = false;
};

}  // namespace brivel
