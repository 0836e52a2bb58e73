// The application's one map: a MapLibre map of the packaged style inside a web view, with views
// pinned to coordinates, a route line, zoom buttons and the attribution label. The web engine is
// created when the view is first shown, never before.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/map/domain/brivel_map_point.h"
#include "app/core/map/presentation/brivel_map_controller.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"

class QLabel;
class QToolButton;

namespace brivel {

class BrivelMapSurface;

// One view pinned to the map. The map draws a picture of `child` at `size`; `alignment` names
// the point of the picture that sits on the coordinate (the centre, or the bottom centre for pins).
struct BrivelMapMarker {
  BrivelMapPoint point;
  QPointer<QWidget> child;
  QSize size;
  Qt::Alignment alignment = Qt::AlignCenter;
};

struct BrivelMapViewParams {
  BrivelMapPoint center;
  double zoom = 15;
  bool interactive = true;
  QList<BrivelMapMarker> markers;
  QList<BrivelMapPoint> routePoints;
  AdaptiveColor routeColor = AppColors::orange;
  bool showControls = false;
  std::function<void(const BrivelMapPoint&)> onCameraMove;
  std::function<void(const BrivelMapPoint&)> onCameraIdle;
  std::function<void(BrivelMapController*)> onMapCreated;
  // Nothing outside the view is laid over it, so under a software OpenGL it may show the map in a
  // native window of its own: a picture of the map then redraws the map's area, not the whole
  // window's. Read when the map is made; a real graphics driver is left as it is.
  bool ownWindow = false;
};

class BrivelMapView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 4;
  static constexpr double kMaxZoom = 19;
  static constexpr double kMaxPitch = 60;
  // West, south, east, north in degrees.
  static constexpr double kBounds[4] = {43, 23, 65, 41.5};
  // The map's own colour pairs.
  static constexpr AdaptiveColor kBackground = AppColors::background;
  static constexpr AdaptiveColor kAccent = AppColors::orange;

  explicit BrivelMapView(BrivelMapViewParams params, QWidget* parent = nullptr);
  ~BrivelMapView() override;

  // The caller's new parameters: the camera follows a new centre, gestures a new `interactive`,
  // and markers, route and buttons are drawn again.
  void setParams(BrivelMapViewParams params);
  const BrivelMapViewParams& params() const { return params_; }
  // Moves marker `index` from where the page draws it to `to` over `duration`. The page draws
  // every frame of the move itself, so nothing is sent per frame; zero jumps. A later marker list
  // with the same picture and `to` lets the move go on.
  void slideMarker(qsizetype index, const BrivelMapPoint& to, std::chrono::milliseconds duration);

  // The last centre the map reported, or the last centre applied.
  const BrivelMapPoint& cameraCenter() const { return cameraCenter_; }
  // Null until the map exists.
  BrivelMapController* controller() const { return controller_; }
  // Whether the map is shown in a native window of its own (see BrivelMapViewParams::ownWindow).
  bool inOwnWindow() const { return testAttribute(Qt::WA_NativeWindow); }
  // Whether the style has arrived and the map surface was made.
  bool hasSurface() const { return surface_ != nullptr; }
  // The map could not be shown (no map module, a page that did not load, no map made): the
  // kit's error state with a retry stands in its place.
  bool hasFailed() const { return failure_ != nullptr; }
  void retry();

  // What the view hands the map component for a style text: the style with its archive address
  // put on the configured web-app host.
  static QJsonObject styleForMap(const QString& styleText);

 Q_SIGNALS:
  // The map reported a failure (style, tiles, rendering); for logs and tests.
  void mapError(const QString& message);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<void> start();
  void onStyle(const QString& styleText);
  void onMessage(const QJsonObject& message);
  void zoomBy(double delta);
  void sendGestures();
  void sendMarkers();
  void sendRoute();
  void placeOverlays();
  void fail();
  QJsonObject gestures() const;
  void watchWindow();
  void checkCoveredLater();
  // A child of the watched window stacked over the one holding this view.
  bool stackedOver(const QObject* child) const;
  void setCovered(bool covered);

  BrivelMapViewParams params_;
  BrivelMapPoint cameraCenter_;
  bool started_ = false;
  std::unique_ptr<BrivelMapSurface> surface_;
  BrivelMapController* controller_ = nullptr;
  QWidget* loading_ = nullptr;
  QToolButton* zoomIn_ = nullptr;
  QToolButton* zoomOut_ = nullptr;
  QLabel* attribution_ = nullptr;
  QWidget* failure_ = nullptr;
  // In a window of its own: the window watched for layers over the map, and the map's last
  // picture shown while one covers it.
  QPointer<QWidget> watchedWindow_;
  bool checkQueued_ = false;
  bool covered_ = false;
  QPixmap still_;
  QElapsedTimer shownAgain_;
  bool repaintForLayer_ = false;
  bool inOwnPass_ = false;
};

}  // namespace brivel
