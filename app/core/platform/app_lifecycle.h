// The application's foreground state, observed once for the whole program. Polls, timers and
// pages that work only while the window is in front listen here rather than to QGuiApplication,
// so a test can put the program in the background and back without a window manager.
//
// On a desktop the program is in the foreground while one of its windows shows: a window behind
// another one, without the focus, still counts. It is in the background when the platform says
// it is hidden or suspended, or when no window of it is visible and not minimised.
#pragma once

#include <QObject>

class QWindow;

namespace brivel {

class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  static AppLifecycle& instance();

  // An observer of its own (tests); the program uses instance().
  explicit AppLifecycle(QObject* parent = nullptr);
  ~AppLifecycle() override;

  // Active in the foreground; in the background the platform's state (hidden when it only lacks
  // a shown window).
  Qt::ApplicationState state() const { return state_; }
  bool isActive() const { return state_ == Qt::ApplicationActive; }

  // Sets the state as a test or a host sees it: active puts the program in front, any other state
  // in the background. From the first call on, the platform's own reports are ignored: an
  // offscreen or nested window system flips activation on its own, and a test that put the
  // program in the background must not find it in front again.
  void setState(Qt::ApplicationState state);

  // The foreground rule: the platform's state and whether a window shows.
  static Qt::ApplicationState foregroundState(Qt::ApplicationState platform, bool windowShown);
  // Whether one of the program's windows (not a tooltip or popup) is visible and not minimised.
  static bool anyWindowShown();

 Q_SIGNALS:
  void stateChanged(Qt::ApplicationState state);
  // The program came back to the foreground (any other state to active).
  void resumed();
  // The program left the foreground (active to any other state).
  void suspended();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply(Qt::ApplicationState state);
  void watch(QWindow* window);
  // Looks at the platform and the windows again, after the events of the moment are handled.
  void scheduleReview();
  void review();

  Qt::ApplicationState state_ = Qt::ApplicationActive;
  Qt::ApplicationState platform_ = Qt::ApplicationActive;
  bool driven_ = false;
  bool reviewPending_ = false;
};

}  // namespace brivel
