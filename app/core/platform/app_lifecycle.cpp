#include "app/core/platform/app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace brivel {

AppLifecycle& AppLifecycle::instance() {
  static AppLifecycle lifecycle;
  return lifecycle;
}

AppLifecycle::AppLifecycle(QObject* parent) : QObject(parent) {
  // Without a GUI (command-line tools, plain tests) the program counts as in front, so work
  // gated on the foreground still runs.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  platform_ = QGuiApplication::applicationState();
  state_ = foregroundState(platform_, anyWindowShown());
  connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    platform_ = state;
    review();
  });
  // A window shown, hidden, minimised or restored: the platform's state need not change with it
  // (a window minimised without the focus, or shown without a window manager to focus it).
  for (QWindow* window : QGuiApplication::topLevelWindows()) watch(window);
  app->installEventFilter(this);
}

AppLifecycle::~AppLifecycle() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

Qt::ApplicationState AppLifecycle::foregroundState(Qt::ApplicationState platform, bool windowShown) {
  // Inactive only means that no window of ours has the focus; one behind another still shows.
  if (platform == Qt::ApplicationHidden || platform == Qt::ApplicationSuspended) return platform;
  return windowShown ? Qt::ApplicationActive : Qt::ApplicationHidden;
}

bool AppLifecycle::anyWindowShown() {
  const QWindowList windows = QGuiApplication::topLevelWindows();
  return std::any_of(windows.begin(), windows.end(), [](const QWindow* window) {
    const Qt::WindowType type = window->type();
    return (type == Qt::Window || type == Qt::Dialog) && window->isVisible() && !(window->windowStates() & Qt::WindowMinimized);
  });
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (watched->isWindowType()) watch(static_cast<QWindow*>(watched));
      [[fallthrough]];
    case QEvent::Hide:
    case QEvent::WindowStateChange:
      if (watched->isWindowType()) scheduleReview();
      break;
    default:
      break;
  }
  return false;
}

void AppLifecycle::watch(QWindow* window) {
  connect(window, &QWindow::visibilityChanged, this, &AppLifecycle::scheduleReview, Qt::UniqueConnection);
  connect(window, &QWindow::windowStateChanged, this, &AppLifecycle::scheduleReview, Qt::UniqueConnection);
}

void AppLifecycle::scheduleReview() {
  if (driven_ || reviewPending_) return;
  reviewPending_ = true;
  // Queued: a window's visibility settles after its show or hide event is delivered.
  QTimer::singleShot(0, this, [this] {
    reviewPending_ = false;
    review();
  });
}

void AppLifecycle::review() {
  if (!driven_) apply(foregroundState(platform_, anyWindowShown()));
}

void AppLifecycle::setState(Qt::ApplicationState state) {
  driven_ = true;
  apply(state);
}

void AppLifecycle::apply(Qt::ApplicationState state) {
  if (state == state_) return;
  const bool wasActive = isActive();
  state_ = state;
  Q_EMIT stateChanged(state);
  if (!wasActive && isActive()) Q_EMIT resumed();
  if (wasActive && !isActive()) Q_EMIT suspended();
}

}  // namespace brivel
