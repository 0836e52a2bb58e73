#include "app/core/platform/app_lifecycle.h"

#include <QGuiApplication>

namespace brivel {

AppLifecycle& AppLifecycle::instance() {
  static AppLifecycle lifecycle;
  return lifecycle;
}

AppLifecycle::AppLifecycle() {
  // Without a GUI (command-line tools, plain tests) the program counts as in front, so work
  // gated on the foreground still runs.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    state_ = QGuiApplication::applicationState();
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (!driven_) apply(state);
    });
  }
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
