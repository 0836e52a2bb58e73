// The application's foreground state, observed once for the whole program. Polls, timers and
// pages that work only while the window is in front listen here rather than to QGuiApplication,
// so a test can put the program in the background and back without a window manager.
#pragma once

#include <QObject>

namespace brivel {

class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  static AppLifecycle& instance();

  Qt::ApplicationState state() const { return state_; }
  bool isActive() const { return state_ == Qt::ApplicationActive; }

  // Sets the state as a test or a host sees it. From the first call on, the platform's own
  // reports are ignored: an offscreen or nested window system flips activation on its own, and a
  // test that put the program in the background must not find it in front again.
  void setState(Qt::ApplicationState state);

 Q_SIGNALS:
  void stateChanged(Qt::ApplicationState state);
  // The program came back to the foreground (any other state to active).
  void resumed();
  // The program left the foreground (active to any other state).
  void suspended();

 private:
  AppLifecycle();
  void apply(Qt::ApplicationState state);

  Qt::ApplicationState state_ = Qt::ApplicationActive;
  bool driven_ = false;
};

}  // namespace brivel
