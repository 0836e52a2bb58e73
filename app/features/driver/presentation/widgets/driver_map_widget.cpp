/*
 * Draws a driver's map from one set of inputs and turns a few events into camera moves. Every new
 * input goes through rebuild(), which remakes the markers, route line, distance card and
 * navigation button; setParams() then decides separately whether the camera should move. Camera
 * work needs the controller, which arrives through attachController(); requests made before that
 * are dropped, and a trip gets its fit once the controller is there. Work that is queued or
 * suspended holds QPointers, since the widget, controller or actions may be gone when it resumes.
 * A single process-wide pointer publishes the actions through which other widgets drive the map.
 */
#include "app/features/driver/presentation/widgets/driver_map_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/map/presentation/brivel_location_picker.h"
#include "app/core/map/presentation/brivel_map_controller.h"
#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/map/presentation/open_navigation.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/domain/driver_display.h"

namespace brivel {

namespace {

// Returns a reference to the static pointer, so publish() and withdraw() assign through it and
// current() reads the same slot.
DriverMapActions*& publishedActions() {
  static DriverMapActions* actions = nullptr;
  return actions;
}

// A label bubble over a coloured circle; the bottom centre sits on the point.
class TripMarker : public QWidget {
 public:
  // The size is fixed up front because rebuild() copies size() into the marker before the widget
  // is shown. Paint coordinates below are derived from these 128 by 66 pixels.
  TripMarker(QString label, AdaptiveColor colour, AppIcon icon) : label_(std::move(label)), colour_(colour), icon_(icon) {
    setFixedSize(128, 66);
    setLayoutDirection(Qt::RightToLeft);
    setFont(AppTextStyles::size11.font());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(colour_);
    const QFontMetrics metrics(font());
    // Elides to 112 pixels (128 minus 16), so that with 8 pixels of padding on each side the
    // bubble still fits the widget. A short label of 50 pixels gives a bubble of 66, centred at x
    // = 31.
    const QString text = metrics.elidedText(label_, Qt::ElideRight, width() - 16);
    const int bubbleWidth = std::min(width(), metrics.horizontalAdvance(text) + 16);
    const QRectF bubble((width() - bubbleWidth) / 2.0, 1, bubbleWidth, 24);
    QColor fill(AppColors::surface);
    fill.setAlphaF(0.95);
    QColor rim = colour;
    rim.setAlphaF(0.72);
    p.setPen(QPen(rim, 1));
    p.setBrush(fill);
    p.drawRoundedRect(bubble, 8, 8);
    p.setPen(QColor(AppColors::textPrimary));
    p.drawText(bubble, Qt::AlignCenter, text);
    // At 128 by 66 the circle starts at (49.5, 35) and ends at y = 64, leaving 2 pixels below for
    // the white rim and the shadow ring shifted down by 1.
    const QRectF circle((width() - 29) / 2.0, height() - 31, 29, 29);
    p.setPen(QPen(QColor(0, 0, 0, 60), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.translated(0, 1));
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(colour);
    p.drawEllipse(circle);
    paintAppIcon(p, icon_, QRectF(circle.center().x() - 7.5, circle.center().y() - 7.5, 15, 15), QColor(255, 255, 255), 1.8);
  }

 private:
  QString label_;
  AdaptiveColor colour_;
  AppIcon icon_;
};

// Symmetric around its middle, because the car is anchored by its centre, unlike the trip pins,
// which stand on their bottom edge.
class DriverCarMarker : public QWidget {
 public:
  DriverCarMarker() { setFixedSize(54, 54); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor glow(AppColors::info);
    glow.setAlphaF(0.25);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QRectF(1, 1, 52, 52));
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(QColor(AppColors::info));
    p.drawEllipse(QRectF(6, 6, 42, 42));
    paintAppIcon(p, AppIcon::car, QRectF(17, 17, 20, 20), QColor(255, 255, 255), 1.8);
  }
};

}  // namespace

// --- Actions ---------------------------------------------------------------------------------

DriverMapActions::~DriverMapActions() { withdraw(this); }

// rebuild() posts an update each time it runs, so this early return keeps listeners from being
// woken by inputs that leave both flags as they were.
void DriverMapActions::update(bool hasTrip, bool locating) {
  if (hasTrip == hasTrip_ && locating == locating_) return;
  hasTrip_ = hasTrip;
  locating_ = locating;
  Q_EMIT changed();
}

DriverMapActions* DriverMapActions::current() { return publishedActions(); }

// The notifier is separate from any one actions object and lives for the whole process, so a
// listener can stay connected while the published actions come and go.
DriverMapPublication& DriverMapActions::publication() {
  static DriverMapPublication notifier;
  return notifier;
}

// The slot is written before the signal, so a listener that calls current() in its handler gets
// the new actions. Publishing over another object simply replaces it.
void DriverMapActions::publish(DriverMapActions* actions) {
  if (publishedActions() == actions) return;
  publishedActions() = actions;
  Q_EMIT publication().changed();
}

// Does nothing unless `actions` is the published object. When a new page publishes before the old
// one is destroyed, the old destructor's call therefore leaves the new actions in place. The slot
// is cleared before the signal, so listeners don't read a pointer to an object being destroyed.
void DriverMapActions::withdraw(DriverMapActions* actions) {
  if (publishedActions() != actions) return;
  publishedActions() = nullptr;
  Q_EMIT publication().changed();
}

// --- Map -------------------------------------------------------------------------------------

DriverMapWidget::DriverMapWidget(DriverMapParams params, const Clock* clock, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), clock_(clock ? *clock : Clock::system()) {
  setObjectName(QStringLiteral("driverMap"));
  if (params_.height) setFixedHeight(*params_.height);
  auto* layout = new QVBoxLayout(this);
  // Keeps the map off the outer pixel, where paintEvent() draws the border; children paint over
  // their parent and would cover it.
  layout->setContentsMargins(1, 1, 1, 1);

  BrivelMapViewParams mapParams;
  mapParams.center = openingCentre();
  mapParams.zoom = 14;
  mapParams.interactive = params_.interactive;
  mapParams.routeColor = AppColors::orange;
  mapParams.showControls = false;
  QPointer<DriverMapWidget> self(this);
  mapParams.onMapCreated = [self](BrivelMapController* controller) {
    if (self) self->attachController(controller);
  };
  map_ = new BrivelMapView(std::move(mapParams), this);
  layout->addWidget(map_);

  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("driverMapDistanceCard"));
  card_->setMaximumWidth(245);
  auto* cardColumn = new QVBoxLayout(card_);
  cardColumn->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  cardColumn->setSpacing(2);
  cardTrip_ = new AppText({}, AppTextStyles::size12.c(AppColors::textPrimary), 1, card_);
  cardTrip_->setObjectName(QStringLiteral("driverMapTripDistance"));
  cardOrigin_ = new AppText({}, AppTextStyles::size12.c(AppColors::success), 1, card_);
  cardOrigin_->setObjectName(QStringLiteral("driverMapOriginDistance"));
  cardColumn->addWidget(cardTrip_);
  cardColumn->addWidget(cardOrigin_);
  card_->setAutoFillBackground(true);
  QPalette palette = card_->palette();
  palette.setColor(QPalette::Window, QColor(AppColors::surface));
  card_->setPalette(palette);

  AppButtonStyle navigateStyle = AppButtonStyle::of(AppButtonVariant::primary, AppButtonSize::small);
  navigateStyle.fill = AppColors::orange;
  navigate_ = new AppButton(driverNavigationLabel(params_.trip), navigateStyle, this);
  navigate_->setObjectName(QStringLiteral("driverMapNavigate"));
  navigate_->setIcon(AppIcon::mapPin);
  // The target is worked out at the press from the current params_, so trip or position changes
  // after construction count without reconnecting.
  connect(navigate_, &AppButton::pressed, this, [this] {
    const BrivelMapPoint target = driverNavigationTarget(params_.trip, params_.driver);
    if (target.isValid()) openNavigation(this, target.lat(), target.lng());
  });

  // The closures reach the widget through a QPointer, so an actions object that outlives the map
  // can still be called and does nothing.
  if (params_.actions && !bound_) {
    bound_ = true;
    QPointer<DriverMapActions> actions(params_.actions);
    actions->zoomIn = [self] { if (self) self->changeZoom(1); };
    actions->zoomOut = [self] { if (self) self->changeZoom(-1); };
    actions->fitTrip = [self] { if (self) self->fitTrip(); };
    actions->locate = [self] { if (self) self->locateAndRecenter(); };
  }
  // Comes last because rebuild() uses the map, the card with its two texts and the button without
  // null checks.
  rebuild();
}

// Runs before QWidget's destructor deletes the children. Deleting a widget detaches it from its
// parent, so a marker that has been given a parent is not deleted twice.
DriverMapWidget::~DriverMapWidget() { qDeleteAll(markerWidgets_); }

// The three comparisons need the old inputs, so they must stay ahead of the move into params_.
// Moving the driver during a trip updates the car but leaves the camera alone.
void DriverMapWidget::setParams(DriverMapParams params) {
  const bool tripChanged = driverMapTripChanged(params_.trip, params.trip);
  const bool paddingChanged = params.fitBottomPadding != params_.fitBottomPadding;
  const bool driverMoved = driverMapDriverMoved(params_.driver, params.driver);
  DriverMapActions* actions = params_.actions;  // bound once, at creation
  params_ = std::move(params);
  params_.actions = actions;
  rebuild();
  if (tripChanged || paddingChanged) {
    // Queued so the fit runs after the current call has finished, and reads whatever params_ holds
    // by then.
    QPointer<DriverMapWidget> self(this);
    QMetaObject::invokeMethod(this, [self] { if (self) self->fitTrip(); }, Qt::QueuedConnection);
  } else if (driverMoved && !params_.trip) {
    recenterOnDriver();
  }
}

// Builds a complete new set of markers, hands it to the map and only then drops the old set.
// `made` records each widget created here so the next rebuild or the destructor can delete it.
void DriverMapWidget::rebuild() {
  const std::optional<DriverTrip>& trip = params_.trip;
  QList<BrivelMapMarker> markers;
  QList<QWidget*> made;
  if (params_.showDriver && params_.driver.isValid()) {
    auto* car = new DriverCarMarker;
    made << car;
    markers << BrivelMapMarker{params_.driver, car, car->size(), Qt::AlignCenter};
  }
  if (trip) {
    const auto pin = [&](const BrivelMapPoint& point, QString label, AdaptiveColor colour, AppIcon icon) {
      if (!point.isValid()) return;
      auto* marker = new TripMarker(std::move(label), colour, icon);
      made << marker;
      markers << BrivelMapMarker{point, marker, marker->size(), Qt::AlignBottom | Qt::AlignHCenter};
    };
    pin(trip->origin(), QStringLiteral("مبدأ مسافر"), AppColors::info, AppIcon::paw);
    pin(trip->destination(), QStringLiteral("مقصد سفر"), AppColors::orange, AppIcon::mapPin);
    if (params_.liveState && params_.liveState->hasCounterpartLocation()) {
      // Staleness is judged at the moment of the rebuild and changes only the label; the pin stays
      // at the last reported position.
      const bool stale = params_.liveState->isCounterpartLocationStale(clock_.now());
      pin(BrivelMapPoint(*params_.liveState->counterpartLat, *params_.liveState->counterpartLng),
          stale ? QStringLiteral("آخرین موقعیت مسافر") : QStringLiteral("مسافر آنلاین"), AppColors::info, AppIcon::user);
    }
  }

  // Starts from the map's present parameters to keep what the constructor set, such as the zoom,
  // route colour and creation callback.
  BrivelMapViewParams mapParams = map_->params();
  // Once the map exists the camera moves only by the rules above; until then it opens where the
  // newest inputs say.
  if (!controller_) mapParams.center = openingCentre();
  mapParams.interactive = params_.interactive;
  mapParams.markers = markers;
  // The copied parameters still carry the previous route, so it is cleared first; otherwise the
  // line would remain after the trip ends or loses a valid end point.
  mapParams.routePoints.clear();
  if (trip && trip->origin().isValid() && trip->destination().isValid()) mapParams.routePoints = {trip->origin(), trip->destination()};
  map_->setParams(std::move(mapParams));
  // Must follow setParams(): until then the map's parameters still refer to the old marker
  // widgets.
  qDeleteAll(markerWidgets_);
  markerWidgets_ = made;

  card_->setVisible(bool(trip));
  if (trip) {
    const std::optional<double> length = driverTripLengthKm(*trip);
    QString first = QStringLiteral("فاصله ") + driverDistanceText(length);
    if (length) first += QStringLiteral(" · ") + driverMinutesText(length).mid(1);
    cardTrip_->setText(first);
    const std::optional<double> toOrigin = params_.showDriver ? driverDistanceKm(params_.driver, trip->origin()) : std::nullopt;
    // The line to the origin needs a known driver distance and a stage up to 1. At stage 2 it is
    // hidden even when the distance is known.
    const bool originLine = toOrigin && trip->progressStageId <= 1;
    cardOrigin_->setVisible(originLine);
    if (originLine) cardOrigin_->setText(QStringLiteral("تا مبدأ ") + driverDistanceText(toOrigin) + QStringLiteral(" · ") + driverMinutesText(toOrigin).mid(1));
  }
  navigate_->setLabel(driverNavigationLabel(trip));
  navigate_->setEnabled(driverNavigationTarget(trip, params_.driver).isValid());

  // Posted instead of called directly, so listeners of changed() don't run in the middle of a
  // rebuild, which may itself be inside the constructor. The flags are captured by value and
  // describe this rebuild.
  if (params_.actions) {
    QPointer<DriverMapActions> actions(params_.actions);
    const bool hasTrip = bool(trip);
    const bool locating = params_.locating;
    QMetaObject::invokeMethod(this, [actions, hasTrip, locating] { if (actions) actions->update(hasTrip, locating); }, Qt::QueuedConnection);
  }
  // The overlays are sized from their hints, which depend on the texts, the hidden line and the
  // label set above.
  placeOverlays();
}

// Prefers the driver when it is shown or there is no trip, else the trip's origin. If that place
// is invalid the destination is tried, then the picker's default.
BrivelMapPoint DriverMapWidget::openingCentre() const {
  const BrivelMapPoint wanted = params_.showDriver || !params_.trip ? params_.driver : params_.trip->origin();
  if (wanted.isValid()) return wanted;
  if (params_.trip && params_.trip->destination().isValid()) return params_.trip->destination();
  // Only where the camera opens before anything is known: no car, pin or distance is drawn there.
  return BrivelMapPoint(BrivelLocationPicker::kDefaultLat, BrivelLocationPicker::kDefaultLng);
}

// Setting controller_ also stops rebuild() from changing the opening centre. The queued fit makes
// up for fits requested while there was no controller; without a trip the map stays where it
// opened.
void DriverMapWidget::attachController(BrivelMapController* controller) {
  controller_ = controller;
  if (params_.trip) {
    QPointer<DriverMapWidget> self(this);
    QMetaObject::invokeMethod(this, [self] { if (self) self->fitTrip(); }, Qt::QueuedConnection);
  }
}

// The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
void DriverMapWidget::fitTrip() { runFit(); }

// Falls back to the driver when there is nothing to fit. Requests are recorded only once a
// controller exists, and no member is touched after the await, so no check of the widget is needed
// there.
QCoro::Task<void> DriverMapWidget::runFit() {
  const std::optional<DriverMapFit> fit =
      driverMapFit(params_.trip, params_.driver, params_.showDriver, params_.interactive, params_.fitBottomPadding);
  if (!fit) {
    recenterOnDriver();
    co_return;
  }
  if (!controller_) co_return;
  cameraRequests_ << QStringLiteral("fit");
  QPointer<BrivelMapController> controller = controller_;
  co_await controller->fitBounds(fit->points, fit->padding, fit->maxZoom);
}

void DriverMapWidget::recenterOnDriver() {
  if (!controller_ || !params_.driver.isValid()) return;
  cameraRequests_ << QStringLiteral("recentre");
  controller_->animateCamera(params_.driver.forMap(), 15);
}

void DriverMapWidget::changeZoom(double step) { runZoom(step); }

// The new zoom is based on the camera the map reports, which the user may have moved. Widget and
// controller are checked again after that wait, since either may be destroyed meanwhile. Passing
// no target means only a zoom is requested.
QCoro::Task<void> DriverMapWidget::runZoom(double step) {
  if (!controller_) co_return;
  QPointer<DriverMapWidget> self(this);
  QPointer<BrivelMapController> controller = controller_;
  const BrivelMapCamera camera = co_await controller->queryCamera();
  if (!self || !controller) co_return;
  const double zoom = driverMapZoomStep(camera.zoom, step);
  cameraRequests_ << QStringLiteral("zoom %1").arg(zoom);
  co_await controller->animateCamera(std::nullopt, zoom);
}

QCoro::Task<void> DriverMapWidget::locateAndRecenter() {
  QPointer<DriverMapWidget> self(this);
  // Starts as true so that, without an onLocate callback, the camera still goes to the last known
  // driver position.
  bool found = true;
  if (params_.onLocate) {
    // A local copy keeps the callable alive while its coroutine is suspended; setParams() may
    // replace params_ in the meantime.
    std::function<QCoro::Task<bool>()> locate = params_.onLocate;
    found = co_await locate();
  }
  if (self && found) self->recenterOnDriver();
}

void DriverMapWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

// The overlays are outside the layout, so they are placed by hand after each resize or rebuild and
// raised above the map. With a width of 400 and a card 200 wide, the card starts at x = 186, 14
// pixels from the right edge.
void DriverMapWidget::placeOverlays() {
  const QSize cardSize = card_->sizeHint().boundedTo(QSize(245, 200));
  card_->setGeometry(width() - 14 - cardSize.width(), params_.distanceCardTop, cardSize.width(), cardSize.height());
  card_->raise();
  const QSize button = navigate_->sizeHint();
  navigate_->setGeometry(14, height() - 14 - button.height(), button.width(), button.height());
  navigate_->raise();
}

void DriverMapWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(AppColors::border), 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset centres the 1-pixel pen inside the widget; on the bare rectangle half the
  // stroke would be clipped.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::lg, AppRadius::lg);
}

}  // namespace brivel
