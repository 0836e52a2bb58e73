/*
 * Turns camera requests into JSON commands for the map and suspends the caller until the matching
 * answer arrives. Each command takes a fresh id and goes out through the sender; reports come back
 * through handle(), which stores the camera and records the answered id, and waitFor() matches the
 * two. A wait also ends at the time limit or with the controller, so resuming does not prove that
 * the map obeyed.
 */
#include "app/core/map/presentation/brivel_map_controller.h"

#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>

#include <limits>

namespace brivel {

BrivelMapController::BrivelMapController(Sender send, const BrivelMapCamera& camera, QObject* parent)
    : QObject(parent), send_(std::move(send)), camera_(camera) {}

void BrivelMapController::handle(const QJsonObject& message) {
  const QString type = message.value(QLatin1String("type")).toString();
  const QJsonValue camera = message.value(QLatin1String("camera"));
  // Stored before the answer is announced, so a resumed queryCamera() reads the camera that came
  // with its answer.
  if (camera.isObject()) camera_ = BrivelMapCamera::fromJson(camera.toObject());
  if (type == QLatin1String("moveDone") || type == QLatin1String("camera")) {
    const int id = message.value(QLatin1String("id")).toInt();
    // Kept in a list as well as signalled, because an answer arriving while send_ is still running
    // would otherwise be missed by a wait that has not begun.
    answered_.append(id);
    Q_EMIT answered(id);
  }
}

QCoro::Task<bool> BrivelMapController::waitFor(int id) {
  QPointer<BrivelMapController> self(this);
  QElapsedTimer elapsed;
  elapsed.start();
  while (self && !answered_.contains(id)) {
    const auto left = kAnswerLimit - std::chrono::milliseconds(elapsed.elapsed());
    if (left <= std::chrono::milliseconds(0)) break;
    // Woken by an answer, by the time limit, and by the controller's end: awaiting a signal of
    // the controller itself would never resume once it is gone, and the waiting frame would leak.
    QTimer alarm;
    alarm.setSingleShot(true);
    // Restarting the timer at zero resumes the coroutine from the event loop, not inside the
    // signal or the destructor. An answer to another id wakes this wait too; the loop then sleeps
    // for what is left, for example 1800 ms after 1200 ms.
    const auto wake = [&alarm] { alarm.start(0); };
    QObject::connect(this, &BrivelMapController::answered, &alarm, wake);
    QObject::connect(this, &QObject::destroyed, &alarm, wake);
    alarm.start(left);
    co_await alarm;
  }
  // Members may be touched after an await only once this check has passed.
  if (!self) co_return false;
  // Consumes the id and tells an answer (true) from a timeout (false).
  co_return answered_.removeOne(id);
}

QCoro::Task<BrivelMapCamera> BrivelMapController::queryCamera() {
  QPointer<BrivelMapController> self(this);
  const int id = nextId_++;
  send_(QJsonObject{{QStringLiteral("type"), QStringLiteral("queryCamera")}, {QStringLiteral("id"), id}});
  co_await waitFor(id);
  if (!self) co_return BrivelMapCamera{};
  co_return camera_;
}

QCoro::Task<void> BrivelMapController::animateCamera(std::optional<BrivelMapPoint> center, std::optional<double> zoom) {
  const int id = nextId_++;
  QJsonObject command{{QStringLiteral("type"), QStringLiteral("camera")}, {QStringLiteral("animate"), true}, {QStringLiteral("id"), id}};
  if (center) {
    const BrivelMapPoint p = center->forMap();
    // Longitude goes first, as in the corners fitBounds() sends.
    command.insert(QStringLiteral("center"), QJsonArray{p.lng(), p.lat()});
  }
  if (zoom) command.insert(QStringLiteral("zoom"), *zoom);
  send_(command);
  co_await waitFor(id);
}

QCoro::Task<void> BrivelMapController::fitBounds(QList<BrivelMapPoint> points, int padding) {
  return fitBounds(std::move(points), QMarginsF(padding, padding, padding, padding), std::nullopt);
}

QCoro::Task<void> BrivelMapController::fitBounds(QList<BrivelMapPoint> points, QMarginsF padding, std::optional<double> maxZoom) {
  // Without a point the box would keep its inverted starting extremes.
  if (points.isEmpty()) co_return;
  // The extremes start reversed so the first point replaces all four; longitudes 51.2 and 51.4 end
  // as west 51.2 and east 51.4.
  double west = std::numeric_limits<double>::max(), south = west, east = -west, north = -west;
  for (const BrivelMapPoint& raw : points) {
    const BrivelMapPoint p = raw.forMap();
    west = std::min(west, p.lng());
    east = std::max(east, p.lng());
    south = std::min(south, p.lat());
    north = std::max(north, p.lat());
  }
  const int id = nextId_++;
  QJsonObject message{{QStringLiteral("type"), QStringLiteral("fitBounds")},
                      {QStringLiteral("id"), id},
                      {QStringLiteral("bounds"), QJsonArray{QJsonArray{west, south}, QJsonArray{east, north}}}};
  // Four equal sides travel as one whole number, such as 48; otherwise each side is named.
  if (padding.left() == padding.top() && padding.top() == padding.right() && padding.right() == padding.bottom())
    message.insert(QStringLiteral("padding"), int(padding.top()));
  else
    message.insert(QStringLiteral("padding"), QJsonObject{{QStringLiteral("left"), padding.left()},
                                                          {QStringLiteral("top"), padding.top()},
                                                          {QStringLiteral("right"), padding.right()},
                                                          {QStringLiteral("bottom"), padding.bottom()}});
  if (maxZoom) message.insert(QStringLiteral("maxZoom"), *maxZoom);
  send_(message);
  co_await waitFor(id);
}

}  // namespace brivel
