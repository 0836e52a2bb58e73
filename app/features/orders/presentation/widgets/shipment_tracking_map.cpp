#include "app/features/orders/presentation/widgets/shipment_tracking_map.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/map/presentation/brivel_map_controller.h"
#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// A round pin: the colour filled, a 2 px ring and a 25 px icon in the colour on it.
class TrackingPin : public QWidget {
 public:
  TrackingPin(AppIcon icon, AdaptiveColor color) : icon_(icon), color_(color) {
    setFixedSize(ShipmentTrackingMap::kPinSize, ShipmentTrackingMap::kPinSize);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  void setOpacity(qreal opacity) { opacity_ = opacity; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(QColor(AppColors::onBrand), 2));
    p.setBrush(QColor(color_));
    p.drawEllipse(box);
    const qreal side = 25;
    paintAppIcon(p, icon_, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), AppColors::onBrand);
  }

 private:
  AppIcon icon_;
  AdaptiveColor color_;
  qreal opacity_ = 1;
};

BrivelMapPoint midpoint(const BrivelMapPoint& a, const BrivelMapPoint& b) { return {(a.lat() + b.lat()) / 2, (a.lng() + b.lng()) / 2}; }

}  // namespace

ShipmentTrackingMap::ShipmentTrackingMap(BrivelMapPoint store, BrivelMapPoint courier, bool stale, QWidget* parent)
    : ShipmentTrackingMap(store, courier, stale, MotionClock::instance(), parent) {}

ShipmentTrackingMap::ShipmentTrackingMap(BrivelMapPoint store, BrivelMapPoint courier, bool stale, MotionClock& clock, QWidget* parent)
    : QWidget(parent), store_(store), from_(courier), to_(courier), stale_(stale), clock_(clock) {
  setObjectName(QStringLiteral("shipmentTrackingMap"));
  setFixedHeight(kHeight);
  slide_ = new MotionAnimation(kSlideMs, this, clock);
  // At rest at its end: the pin stands on the first point.
  slide_->setCurrentTime(kSlideMs);
  storePin_ = new TrackingPin(AppIcon::store, AppColors::info);
  storePin_->setParent(this);
  storePin_->hide();
  courierPin_ = new TrackingPin(AppIcon::car, AppColors::orange);
  courierPin_->setParent(this);
  courierPin_->hide();

  BrivelMapViewParams params;
  params.center = midpoint(store_, courier);
  params.zoom = kInitialZoom;
  params.interactive = true;
  params.showControls = false;
  params.ownWindow = true;
  QPointer<ShipmentTrackingMap> self(this);
  params.onMapCreated = [self](BrivelMapController* controller) {
    if (self) self->fitOnce(controller);
  };
  view_ = new BrivelMapView(params, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // The page draws the slide's frames; a tick here only says where the pin now is.
  connect(slide_, &QVariantAnimation::valueChanged, this, &ShipmentTrackingMap::courierMoved);
  sendMarkers();
}

ShipmentTrackingMap::~ShipmentTrackingMap() = default;

BrivelMapPoint ShipmentTrackingMap::currentCourier() const {
  const qreal t = std::clamp<qreal>(slide_->t(), 0, 1);
  return {from_.lat() + (to_.lat() - from_.lat()) * t, from_.lng() + (to_.lng() - from_.lng()) * t};
}

bool ShipmentTrackingMap::sliding() const { return slide_->t() < 1.0; }

void ShipmentTrackingMap::setCourier(const BrivelMapPoint& point, bool stale) {
  const bool staleChanged = stale != stale_;
  stale_ = stale;
  if (point.lat() != to_.lat() || point.lng() != to_.lng()) {
    from_ = currentCourier();
    to_ = point;
    slide_->play();
    // One command per slide; the instant clock (snapshots) jumps, as its animations do.
    const auto duration = std::chrono::milliseconds(clock_.mode() == MotionClock::Mode::Instant ? 0 : kSlideMs);
    view_->slideMarker(kCourierMarker, to_, duration);
  }
  if (staleChanged) sendMarkers();
}

void ShipmentTrackingMap::setStore(const BrivelMapPoint& store) {
  if (!store.movedFrom(store_)) return;
  store_ = store;
  sendMarkers();
}

void ShipmentTrackingMap::sendMarkers() {
  static_cast<TrackingPin*>(courierPin_)->setOpacity(stale_ ? 0.45 : 1.0);
  BrivelMapViewParams params = view_->params();
  // The camera stays where it is (the user may have moved it): only the pins change. The courier's
  // pin is named at the slide's end, so a slide under way goes on.
  params.center = view_->cameraCenter();
  params.markers = {BrivelMapMarker{store_, storePin_, storePin_->size(), Qt::AlignCenter},
                    BrivelMapMarker{to_, courierPin_, courierPin_->size(), Qt::AlignCenter}};
  view_->setParams(std::move(params));
}

bool ShipmentTrackingMap::worthFitting(const BrivelMapPoint& a, const BrivelMapPoint& b) {
  return std::abs(a.lat() - b.lat()) >= 0.000001 || std::abs(a.lng() - b.lng()) >= 0.000001;
}

void ShipmentTrackingMap::fitOnce(BrivelMapController* controller) {
  if (fitted_) return;
  fitted_ = true;
  if (!controller || !worthFitting(store_, to_)) return;
  // After the next frame, and only while the view is still there.
  QPointer<BrivelMapController> map(controller);
  QTimer::singleShot(0, this, [this, map] {
    if (map) fitLater(map);
  });
}

QCoro::Task<void> ShipmentTrackingMap::fitLater(QPointer<BrivelMapController> controller) {
  const BrivelMapPoint a = store_;
  const BrivelMapPoint b = to_;
  const QList<BrivelMapPoint> box = {BrivelMapPoint(std::min(a.lat(), b.lat()), std::min(a.lng(), b.lng())),
                                     BrivelMapPoint(std::max(a.lat(), b.lat()), std::max(a.lng(), b.lng()))};
  const QMarginsF inset(kFitInset, kFitInset, kFitInset, kFitInset);
  co_await controller->fitBounds(box, inset, kFitMaxZoom);
}

}  // namespace brivel
