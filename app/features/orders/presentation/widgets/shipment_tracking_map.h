// The tracking page's map: the store and the courier as two round pins on the application's map.
// A new courier point slides the courier's pin there over 700 ms: the map page draws the frames
// from one command, while the motion clock keeps where the pin is for this side. The camera
// stays where the user left it. The first time the map is ready it fits both points (unless they
// are one place).
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "app/core/map/domain/brivel_map_point.h"

namespace brivel {

class BrivelMapController;
class BrivelMapView;
class MotionAnimation;
class MotionClock;

class ShipmentTrackingMap : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 240;
  static constexpr int kSlideMs = 700;
  static constexpr int kPinSize = 48;
  static constexpr double kInitialZoom = 14;
  static constexpr double kFitMaxZoom = 16;
  static constexpr int kFitInset = 42;
  // The courier's place in the map's markers (the store's is 0).
  static constexpr int kCourierMarker = 1;

  ShipmentTrackingMap(BrivelMapPoint store, BrivelMapPoint courier, bool stale, QWidget* parent = nullptr);
  ShipmentTrackingMap(BrivelMapPoint store, BrivelMapPoint courier, bool stale, MotionClock& clock, QWidget* parent = nullptr);
  ~ShipmentTrackingMap() override;

  // The reply's courier point: a point that moved restarts the slide from where the pin is now.
  void setCourier(const BrivelMapPoint& point, bool stale);
  void setStore(const BrivelMapPoint& store);

  // Where the courier's pin is drawn now.
  BrivelMapPoint currentCourier() const;
  BrivelMapPoint target() const { return to_; }
  bool sliding() const;
  bool fitted() const { return fitted_; }
  BrivelMapView* view() const { return view_; }
  // The map's ready callback (public for tests): only the first call acts.
  void fitOnce(BrivelMapController* controller);
  // The two points differ enough to be fitted.
  static bool worthFitting(const BrivelMapPoint& a, const BrivelMapPoint& b);

 Q_SIGNALS:
  void courierMoved();

 private:
  void sendMarkers();
  QCoro::Task<void> fitLater(QPointer<BrivelMapController> controller);

  BrivelMapPoint store_;
  BrivelMapPoint from_;
  BrivelMapPoint to_;
  bool stale_ = false;
  bool fitted_ = false;
  MotionClock& clock_;
  MotionAnimation* slide_;
  BrivelMapView* view_;
  QWidget* storePin_;
  QWidget* courierPin_;
};

}  // namespace brivel
