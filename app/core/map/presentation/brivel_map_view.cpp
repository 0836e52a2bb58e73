/*
 * Shows a map drawn by a separate surface and lays zoom buttons, an attribution label and a
 * loading or failure box over it. The first show event loads the style text; onStyle() then makes
 * the surface and sends it the init command, the markers and the route, in that order. Reports
 * come back through onMessage(), which makes the controller once the map exists and passes camera
 * moves to the caller. A failure tears down surface, controller and loading box, and retry() goes
 * through the same start again. In a native window of its own, the view also filters the events of
 * its top-level window, so that it can swap the live map for a still picture while a layer covers
 * it.
 */
#include "app/core/map/presentation/brivel_map_view.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QChildEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/core/map/data/brivel_map_style_loader.h"
#include "app/core/map/presentation/brivel_map_surface.h"
#include "app/core/network/app_config.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// Used both for the fixed size of the buttons and for the stacking sums in placeOverlays(), so the
// two stay in step.
constexpr int kButtonSize = 40;
constexpr int kButtonMargin = 12;
constexpr int kButtonGap = 8;
constexpr int kAttributionMargin = 10;

// Longitude comes first, as in GeoJSON, while the BrivelMapPoint constructor takes latitude first.
QJsonArray lngLat(const BrivelMapPoint& point) {
  const BrivelMapPoint p = point.forMap();
  return QJsonArray{p.lng(), p.lat()};
}

// Joins a vertical and a horizontal name; a centred axis gives no name. AlignTop | AlignLeft
// becomes "top-left", AlignBottom | AlignHCenter becomes "bottom", and AlignCenter, with neither
// name, becomes "center".
QString anchorFor(Qt::Alignment alignment) {
  const Qt::Alignment v = alignment & Qt::AlignVertical_Mask;
  const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
  QString vertical = v & Qt::AlignTop ? QStringLiteral("top") : v & Qt::AlignBottom ? QStringLiteral("bottom") : QString();
  QString horizontal = h & Qt::AlignLeft ? QStringLiteral("left") : h & Qt::AlignRight ? QStringLiteral("right") : QString();
  if (vertical.isEmpty() && horizontal.isEmpty()) return QStringLiteral("center");
  if (vertical.isEmpty()) return horizontal;
  if (horizontal.isEmpty()) return vertical;
  return vertical + QLatin1Char('-') + horizontal;
}

// A picture of the marker's view at its size, for the page to pin.
QString pictureOf(QWidget* child, QSize size) {
  // The empty string tells sendMarkers() to leave the marker out. A zero or negative width or
  // height counts as empty.
  if (!child || size.isEmpty()) return {};
  // The caller's own widget is resized here and keeps that size afterwards.
  child->resize(size);
  // The grab follows the device pixel ratio: at a ratio of 2 a 40 by 40 marker gives 80 by 80
  // pixels. That is why sendMarkers() sends the logical width and height beside the picture.
  const QPixmap pixmap = child->grab(QRect(QPoint(0, 0), size));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Paints on 36 by 36 pixels with a ratio of 2, so the coordinates below run from 0 to 18 with the
// centre at 9. The colour is fixed when the icon is painted, so a theme change needs a new icon.
QIcon signIcon(bool plus) {
  QPixmap pixmap(QSize(18, 18) * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppColors::textPrimary.resolved(), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 9), QPointF(14, 9));
  if (plus) p.drawLine(QPointF(9, 4), QPointF(9, 14));
  return QIcon(pixmap);
}

// The turning ring shown until the style is there.
class LoadingBox : public QWidget {
 public:
  explicit LoadingBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&timer_, &QTimer::timeout, this, [this] {
      // Steps of 30 degrees every 80 ms make a full turn in 12 ticks, a little under a second.
      angle_ = (angle_ + 30) % 360;
      update();
    });
    timer_.start(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), BrivelMapView::kBackground.resolved());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28);
    p.setPen(QPen(BrivelMapView::kAccent.resolved(), 3, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree and counter-clockwise, so the negated start turns
    // the ring clockwise. The span of 270 degrees leaves a quarter of it open.
    p.drawArc(ring, -angle_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};

}  // namespace

// Builds the overlay widgets only; the style and the surface wait for showEvent(). Positions are
// set by placeOverlays(), first reached through the resize event.
BrivelMapView::BrivelMapView(BrivelMapViewParams params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  // Not WA_OpaquePaintEvent, though it fills its rect: Qt leaves an opaque child out when an
  // ancestor repaints, so after a fade or slide through a graphics effect (a dialog, a reveal)
  // the map kept the faded, shifted picture of its buttons painted through the effect.
  cameraCenter_ = params_.center;

  loading_ = new LoadingBox(this);

  zoomIn_ = new QToolButton(this);
  zoomIn_->setObjectName(QStringLiteral("brivelMapZoomIn"));
  zoomIn_->setToolTip(QStringLiteral("بزرگنمایی"));
  zoomOut_ = new QToolButton(this);
  zoomOut_->setObjectName(QStringLiteral("brivelMapZoomOut"));
  zoomOut_->setToolTip(QStringLiteral("کوچکنمایی"));
  for (QToolButton* b : {zoomIn_, zoomOut_}) {
    b->setFixedSize(kButtonSize, kButtonSize);
    b->setCursor(Qt::PointingHandCursor);
    // Button and sign are captured by value, because the loop variable is gone by the time a later
    // theme change runs this. The icon is rebuilt together with the style sheet, as both hold
    // resolved colours.
    followTheme(b, [w = b, plus = b == zoomIn_] {
      w->setIcon(signIcon(plus));
      w->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(AppColors::surface.resolved().name(QColor::HexArgb), AppColors::border.resolved().name(QColor::HexArgb)));
    });
  }
  connect(zoomIn_, &QToolButton::clicked, this, [this] { zoomBy(1); });
  connect(zoomOut_, &QToolButton::clicked, this, [this] { zoomBy(-1); });

  attribution_ = new QLabel(QStringLiteral("© Brivel Map · OSM"), this);
  attribution_->setObjectName(QStringLiteral("brivelMapAttribution"));
  attribution_->setTextFormat(Qt::PlainText);
  attribution_->setLayoutDirection(Qt::LeftToRight);
  // Presses and drags on the label go to what lies beneath it, so it leaves no dead spot on the
  // map.
  attribution_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont small = attribution_->font();
  small.setPointSizeF(11);
  attribution_->setFont(small);
  followTheme(attribution_, [w = attribution_] { w->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 2px 6px; }")
                                  .arg(AppColors::surface.withOpacity(0.85).resolved().name(QColor::HexArgb),
                                       AppColors::textSecondary.resolved().name(QColor::HexArgb))); });
  // The label is in no layout and has to be given its size. Font and padding both change that
  // size, so this comes after them.
  attribution_->adjustSize();

  zoomIn_->setVisible(params_.showControls);
  zoomOut_->setVisible(params_.showControls);
}

BrivelMapView::~BrivelMapView() {
  // The handler captures this view, so it is taken away before the members are destroyed; a late
  // report would otherwise call into a dying object.
  if (surface_) surface_->setMessageHandler({});
}

void BrivelMapView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Done at every show, since the view may have been moved to another window in between;
  // watchWindow() returns at once when the window is the same.
  if (inOwnWindow()) watchWindow();
  if (started_) return;
  started_ = true;
  // setParams() leaves cameraCenter_ alone when movedFrom() sees no move, so the exact centre of
  // the parameters is taken here.
  cameraCenter_ = params_.center;
  start();
}

QCoro::Task<void> BrivelMapView::start() {
  // The view can be destroyed while the style loads. This pointer lives in the coroutine and turns
  // null then, so no member may be touched after the wait before it is tested.
  QPointer<BrivelMapView> self(this);
  const QString style = co_await BrivelMapStyleLoader::instance().load();
  if (!self) co_return;
  onStyle(style);
}

// Of the archive address only the path is kept and set on the web-app base address; a query or a
// host of its own is dropped. A style without this source or prefix comes back unchanged, and text
// that is not a JSON object gives an empty object.
QJsonObject BrivelMapView::styleForMap(const QString& styleText) {
  QJsonObject style = QJsonDocument::fromJson(styleText.toUtf8()).object();
  QJsonObject sources = style.value(QLatin1String("sources")).toObject();
  QJsonObject protomaps = sources.value(QLatin1String("protomaps")).toObject();
  const QString url = protomaps.value(QLatin1String("url")).toString();
  const QString prefix = QStringLiteral("pmtiles://");
  if (url.startsWith(prefix)) {
    const QUrl archive(url.mid(prefix.size()));
    QUrl onHost = AppConfig::webappBaseUrl();
    onHost.setPath(archive.path());
    // The JSON objects above are copies, so the new address has to be written back level by level:
    // into the source, the source list and the style.
    protomaps.insert(QStringLiteral("url"), prefix + onHost.toString());
    sources.insert(QStringLiteral("protomaps"), protomaps);
    style.insert(QStringLiteral("sources"), sources);
  }
  return style;
}

// One flag switches rotating, panning and zooming together; pitch stays off either way.
QJsonObject BrivelMapView::gestures() const {
  const bool on = params_.interactive;
  return QJsonObject{{QStringLiteral("rotate"), on}, {QStringLiteral("pan"), on}, {QStringLiteral("zoom"), on}, {QStringLiteral("pitch"), false}};
}

void BrivelMapView::onStyle(const QString& styleText) {
  // Before the web view exists, so its picture is composed in this window from its first frame.
  // Its ancestors become native windows too; their other children stay as they are.
  if (params_.ownWindow && !inOwnWindow() && brivelMapSoftwareOpenGl()) {
    // This switch holds for the whole application and has to be on before the view turns native.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_NativeWindow);
  }
  // The view may have turned native just above, after showEvent() had already made its own check.
  if (inOwnWindow()) watchWindow();
  surface_ = brivelMapSurfaceFactory()(this);
  if (!surface_) {
    // No report is being handled at this point, so fail() can run directly instead of being queued
    // as in onMessage().
    fail();
    return;
  }
  QWidget* map = surface_->widget();
  map->setGeometry(rect());
  map->show();
  // Set before "init" goes out, so no report that answers it is missed.
  surface_->setMessageHandler([this](const QJsonObject& m) { onMessage(m); });
  // The camera's centre and not the parameter's: after a failure and a retry the map opens where
  // it last stood.
  const BrivelMapPoint center = cameraCenter_.forMap();
  surface_->send(QJsonObject{
      {QStringLiteral("type"), QStringLiteral("init")},
      {QStringLiteral("style"), styleForMap(styleText)},
      {QStringLiteral("center"), QJsonArray{center.lng(), center.lat()}},
      {QStringLiteral("zoom"), params_.zoom},
      {QStringLiteral("minZoom"), kMinZoom},
      {QStringLiteral("maxZoom"), kMaxZoom},
      {QStringLiteral("minPitch"), 0},
      {QStringLiteral("maxPitch"), kMaxPitch},
      {QStringLiteral("maxBounds"), QJsonArray{QJsonArray{kBounds[0], kBounds[1]}, QJsonArray{kBounds[2], kBounds[3]}}},
      {QStringLiteral("gestures"), gestures()},
  });
  // Sent without waiting for the page, since the surface keeps early commands in order behind
  // "init".
  sendMarkers();
  sendRoute();
  delete loading_;
  loading_ = nullptr;
  // The surface was made after the buttons and so lies above them until this call lowers it.
  placeOverlays();
  update();
}

void BrivelMapView::onMessage(const QJsonObject& message) {
  const QString type = message.value(QLatin1String("type")).toString();
  // Passed on before the callbacks below, so the controller has already seen the report when one
  // of them uses it.
  if (controller_) controller_->handle(message);
  const QJsonObject camera = message.value(QLatin1String("camera")).toObject();
  if (type == QLatin1String("created")) {
    // A repeated "created" keeps the first controller, whose pointer the caller may already hold.
    if (controller_) return;
    controller_ = new BrivelMapController([this](const QJsonObject& c) { if (surface_) surface_->send(c); },
                                          BrivelMapCamera::fromJson(camera), this);
    if (params_.onMapCreated) params_.onMapCreated(controller_);
  } else if (type == QLatin1String("move")) {
    cameraCenter_ = BrivelMapPoint(camera.value(QLatin1String("lat")).toDouble(), camera.value(QLatin1String("lng")).toDouble());
    if (params_.onCameraMove) params_.onCameraMove(cameraCenter_);
  } else if (type == QLatin1String("idle")) {
    if (params_.onCameraIdle) params_.onCameraIdle(cameraCenter_);
  } else if (type == QLatin1String("failed")) {
    qDebug().noquote() << "[BrivelMap] Map not shown:" << message.value(QLatin1String("message")).toString();
    // Out of the page's report first: the surface goes with the failure.
    QMetaObject::invokeMethod(this, &BrivelMapView::fail, Qt::QueuedConnection);
  } else if (type == QLatin1String("error")) {
    // Unlike "failed", this leaves the surface and the controller in place.
    const QString text = message.value(QLatin1String("message")).toString();
    qDebug().noquote() << "[BrivelMap] Map error:" << text;
    Q_EMIT mapError(text);
  }
}

void BrivelMapView::fail() {
  // The failure box doubles as the failed state, so a second queued report finds it and changes
  // nothing.
  if (failure_) return;
  if (surface_) {
    // The handler goes first so that the teardown cannot report back. The widget belongs to its
    // parent, not to the surface, so its pointer is fetched before the surface is destroyed and it
    // is deleted separately.
    surface_->setMessageHandler({});
    QWidget* map = surface_->widget();
    surface_.reset();
    if (map) map->deleteLater();
  }
  delete controller_;
  controller_ = nullptr;
  delete loading_;
  loading_ = nullptr;
  // setCovered() does nothing without a surface, so the covered state is cleared here; otherwise
  // paintEvent() would go on drawing the old picture.
  covered_ = false;
  still_ = {};
  auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary, AppButtonSize::small);
  retry->setObjectName(QStringLiteral("brivelMapRetry"));
  retry->setIcon(AppIcon::refresh);
  connect(retry, &AppButton::pressed, this, &BrivelMapView::retry);
  failure_ = new AppEmptyState(AppIcon::mapPin, QStringLiteral("نقشه نمایش داده نشد"), QStringLiteral("اتصال را بررسی و دوباره تلاش کنید."), retry, this);
  failure_->setObjectName(QStringLiteral("brivelMapFailure"));
  failure_->show();
  placeOverlays();
  update();
}

void BrivelMapView::retry() {
  if (!failure_) return;
  failure_->hide();
  // The call can come from the button given to this box, so the box is hidden now and deleted from
  // the event loop, not in the middle of that button's signal.
  failure_->deleteLater();
  failure_ = nullptr;
  loading_ = new LoadingBox(this);
  // A child added to a parent that is already visible stays hidden until it is shown.
  loading_->show();
  placeOverlays();
  // started_ stays true, so a later show event does not begin a second load.
  start();
}

void BrivelMapView::setParams(BrivelMapViewParams params) {
  // Compared before the next line overwrites the old parameters.
  const bool gesturesChanged = params.interactive != params_.interactive;
  params_ = std::move(params);
  if (gesturesChanged && surface_) sendGestures();
  // Compared with where the camera is now, not with the previous parameter. A caller that hands
  // back the centre it got from onCameraMove starts no animation, while one that repeats its old
  // centre after the user panned away brings the camera back. A changed zoom alone moves nothing.
  if (params_.center.movedFrom(cameraCenter_)) {
    cameraCenter_ = params_.center;
    if (controller_) controller_->animateCamera(params_.center, params_.zoom);
  }
  // Without a surface nothing is lost: onStyle() later sends the lists from params_.
  if (surface_) {
    sendMarkers();
    sendRoute();
  }
  zoomIn_->setVisible(params_.showControls);
  zoomOut_->setVisible(params_.showControls);
  placeOverlays();
}

void BrivelMapView::slideMarker(qsizetype index, const BrivelMapPoint& to, std::chrono::milliseconds duration) {
  if (index < 0 || index >= params_.markers.size()) return;
  // Stored even when a slide follows, so that the next sendMarkers() repeats the target and not
  // the old place.
  params_.markers[index].point = to;
  // Before the map exists the first marker list puts it there.
  if (!surface_) return;
  const BrivelMapPoint p = to.forMap();
  // A negative duration is sent as 0, which makes the marker jump.
  surface_->send(QJsonObject{{QStringLiteral("type"), QStringLiteral("slideMarker")},
                             {QStringLiteral("index"), index},
                             {QStringLiteral("lng"), p.lng()},
                             {QStringLiteral("lat"), p.lat()},
                             {QStringLiteral("duration"), qint64(std::max<std::chrono::milliseconds::rep>(duration.count(), 0))}});
}

// Uses surface_ without testing it, as do sendMarkers() and sendRoute(); callers check it first.
void BrivelMapView::sendGestures() {
  surface_->send(QJsonObject{{QStringLiteral("type"), QStringLiteral("gestures")}, {QStringLiteral("gestures"), gestures()}});
}

// Sends the complete list and renders and encodes each picture again, so it costs far more than
// slideMarker() when just a position changes.
void BrivelMapView::sendMarkers() {
  QJsonArray markers;
  for (const BrivelMapMarker& m : std::as_const(params_.markers)) {
    const QString picture = pictureOf(m.child, m.size);
    if (picture.isEmpty()) continue;
    const BrivelMapPoint p = m.point.forMap();
    markers.append(QJsonObject{{QStringLiteral("lng"), p.lng()},
                               {QStringLiteral("lat"), p.lat()},
                               {QStringLiteral("image"), picture},
                               {QStringLiteral("width"), m.size.width()},
                               {QStringLiteral("height"), m.size.height()},
                               {QStringLiteral("anchor"), anchorFor(m.alignment)}});
  }
  // Sent even when the list is empty, so the page also learns that the last marker is gone.
  surface_->send(QJsonObject{{QStringLiteral("type"), QStringLiteral("markers")}, {QStringLiteral("markers"), markers}});
}

void BrivelMapView::sendRoute() {
  QJsonObject route{{QStringLiteral("type"), QStringLiteral("route")}};
  // A line needs two points. With fewer, null coordinates are sent instead of no message, so an
  // earlier route does not remain unnoticed.
  if (params_.routePoints.size() >= 2) {
    QJsonArray coordinates;
    for (const BrivelMapPoint& p : std::as_const(params_.routePoints)) coordinates.append(lngLat(p));
    route.insert(QStringLiteral("coordinates"), coordinates);
    // This format carries no alpha; the opacity travels as a value of its own.
    route.insert(QStringLiteral("color"), params_.routeColor.resolved().name(QColor::HexRgb));
    route.insert(QStringLiteral("width"), 5);
    route.insert(QStringLiteral("opacity"), 1);
    route.insert(QStringLiteral("gapWidth"), 0);
  } else {
    route.insert(QStringLiteral("coordinates"), QJsonValue::Null);
  }
  surface_->send(route);
}

void BrivelMapView::zoomBy(double delta) {
  if (!controller_) return;
  // The step is held within the map's range: from 18.5 a press on plus asks for 19.5 and gets 19,
  // and at 4 a press on minus stays at 4.
  const double zoom = std::clamp(controller_->camera().zoom + delta, kMinZoom, kMaxZoom);
  controller_->animateCamera(std::nullopt, zoom);
}

// Sets geometry and stacking anew, so it has to run after a surface or a box is made as well as on
// resize. From the bottom up the order is the map, the loading or failure box, then buttons and
// label.
void BrivelMapView::placeOverlays() {
  if (surface_) {
    surface_->widget()->setGeometry(rect());
    surface_->widget()->lower();
  }
  if (loading_) loading_->setGeometry(rect());
  if (failure_) {
    failure_->setGeometry(rect());
    failure_->raise();
  }
  // The corners are named on screen, whatever the layout direction.
  zoomOut_->move(kButtonMargin, height() - kButtonMargin - kButtonSize);
  // In a view 400 high, minus sits at 400 - 12 - 40 = 348 and plus at 400 - 12 - 80 - 8 = 300,
  // which leaves the gap of 8 between them.
  zoomIn_->move(kButtonMargin, height() - kButtonMargin - 2 * kButtonSize - kButtonGap);
  attribution_->move(kAttributionMargin, kAttributionMargin);
  zoomIn_->raise();
  zoomOut_->raise();
  attribution_->raise();
}

void BrivelMapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

// A native window shows nothing of the window's own children laid over it (dialogs, sheets,
// toasts and their backdrops): while one covers the map, the web view steps aside and the map's
// last picture is painted in its place, under them.
void BrivelMapView::watchWindow() {
  QWidget* top = window();
  // A view that is itself the window has no siblings that could cover it.
  if (top == this || top == watchedWindow_) return;
  // The view has moved to another window, so the old one must stop reporting its layers here.
  if (watchedWindow_) {
    watchedWindow_->removeEventFilter(this);
    for (QObject* child : watchedWindow_->children()) child->removeEventFilter(this);
  }
  watchedWindow_ = top;
  top->installEventFilter(this);
  for (QObject* child : top->children()) {
    if (child->isWidgetType()) child->installEventFilter(this);
  }
  // A layer may already be open when watching begins.
  checkCoveredLater();
}

bool BrivelMapView::eventFilter(QObject* watched, QEvent* event) {
  if (watchedWindow_) {
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (watched == watchedWindow_) {
          // The new child may still be under construction, so it is only asked for its widget
          // flag; the check of its place and size waits for the event loop.
          QObject* child = static_cast<QChildEvent*>(event)->child();
          if (child->isWidgetType()) child->installEventFilter(this);
        }
        checkCoveredLater();
        break;
      case QEvent::Paint:
        // What a layer over the map draws reaches the screen only when the map's own window is
        // drawn again, which the layer's paint alone does not ask for.
        if (covered_ && !inOwnPass_ && stackedOver(watched)) {
          const auto* w = static_cast<QWidget*>(watched);
          // The painted area is in the layer's own coordinates, so both rectangles are brought
          // into the window's: an area at (0, 0) in a layer at (100, 50) becomes (100, 50).
          const QRect over = static_cast<QPaintEvent*>(event)->rect().translated(w->mapTo(watchedWindow_, QPoint(0, 0)));
          const QRect mine(mapTo(watchedWindow_, QPoint(0, 0)), size());
          // All of it: a part under an opaque layer alone would not be drawn, nor its window.
          if (over.intersects(mine)) {
            // Lets paintEvent() tell this pass from an ordinary repaint.
            repaintForLayer_ = true;
            update();
          }
        }
        break;
      case QEvent::ChildRemoved:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ZOrderChange:
        checkCoveredLater();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Qt keeps children in stacking order, the topmost last. The walk therefore answers true only if
// it passes the child holding this view before it meets the one asked about: with children A,
// holder, B, it is false for A and for the holder and true for B.
bool BrivelMapView::stackedOver(const QObject* child) const {
  if (!watchedWindow_ || child->parent() != watchedWindow_) return false;
  bool above = false;
  for (const QObject* sibling : watchedWindow_->children()) {
    if (sibling == child) return above;
    if (auto* w = qobject_cast<const QWidget*>(sibling); w && (w == this || w->isAncestorOf(this))) above = true;
  }
  return false;
}

void BrivelMapView::checkCoveredLater() {
  // Opening one layer sends several events, and these share a single check, made once the window
  // has settled.
  if (checkQueued_) return;
  checkQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    // Cleared before the early return below, or no further check could ever be queued.
    checkQueued_ = false;
    QWidget* top = watchedWindow_;
    if (!top || !surface_) return;
    const QRect mine(mapTo(top, QPoint(0, 0)), size());
    bool covered = false;
    for (QObject* child : top->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      // Windows of their own, such as separate dialogs, are left out, because the window system
      // stacks those over native windows itself.
      if (w && !w->isWindow() && w->isVisible() && stackedOver(w) && w->geometry().intersects(mine)) covered = true;
    }
    setCovered(covered && isVisible());
  }, Qt::QueuedConnection);
}

void BrivelMapView::setCovered(bool covered) {
  if (covered == covered_ || !surface_) return;
  covered_ = covered;
  QWidget* map = surface_->widget();
  if (covered) {
    // Shown again a moment ago, the web view may not have drawn a new frame yet: the picture
    // taken before stays.
    if (still_.isNull() || !shownAgain_.isValid() || shownAgain_.elapsed() > 1000) still_ = screen()->grabWindow(internalWinId());
    // Hidden only after the grab above, which reads the window from the screen and would otherwise
    // miss the map.
    map->hide();
  } else {
    map->show();
    // Starts the second in which the old picture is reused: covered again after 300 ms the map
    // keeps it, after 1500 ms it takes a new one.
    shownAgain_.start();
  }
  update();
}

void BrivelMapView::paintEvent(QPaintEvent*) {
  // A pass asked for by a layer's paint paints that layer again: until the event loop's next
  // turn, its paints ask for nothing more.
  if (repaintForLayer_) {
    repaintForLayer_ = false;
    inOwnPass_ = true;
    QMetaObject::invokeMethod(this, [this] { inOwnPass_ = false; }, Qt::QueuedConnection);
  }
  QPainter p(this);
  p.fillRect(rect(), kBackground.resolved());
  // Stretched to the whole view, so a picture in device pixels or of an earlier size still fills
  // it.
  if (covered_ && !still_.isNull()) p.drawPixmap(rect(), still_);
  // False while the map is covered, so the hole is not cut through the still picture.
  if (surface_ && surface_->widget()->isVisible()) {
    // The web view is composed under the window's backing store: what lies under it must stay
    // see-through, or (in the light theme) the background colour hid the whole map.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode replaces the pixels together with their alpha; in the default mode a transparent
    // fill would change nothing.
    p.fillRect(surface_->widget()->geometry(), Qt::transparent);
  }
}

}  // namespace brivel
