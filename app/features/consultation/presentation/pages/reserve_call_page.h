// The call page of one reserve, for every panel that calls its customer in the app (the centre,
// the clinic, the trainer): a header with the way back (outside a panel shell), a spinner while the panel's guard
// answers, then either its reason with the way back to the reserves or the shared call screen
// over the panel's controller. The panel hands in what only it knows: the guard, the call engine
// of its reserve and where "back" goes. Leaving during a call hangs it up on the server before
// the controller is released; the controller is kept past the page for that, never as its child.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

#include "app/features/consultation/data/consultation_call_controller.h"

class QStackedLayout;

namespace brivel {

class ConsultationCallView;
class TimerSource;

struct ReserveCallPageSpec {
  QString title;      // the header's; none: no header (the panel shell shows its own)
  QString peerName;   // the customer's, on the call screen ("مشتری" when empty)
  QString backRoute;  // the reserves list of the panel
  // Why no call may start, or none when it may; asked once. A throw reads as unavailable. It
  // must not capture what the page owns: the page may go while it runs.
  std::function<QCoro::Task<std::optional<QString>>()> guard;
  // The call engine, made once the guard has let the call through; the page releases it.
  std::function<ConsultationCallController*()> makeCall;
  TimerSource* timers = nullptr;                           // the toasts' (Qt's when null)
  std::function<void(const QString& location)> navigate;  // the router's go when empty
};

class ReserveCallPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kUnavailable = QStringLiteral("رزرو در دسترس نیست.");
  static inline const QString kEnded = QStringLiteral("تماس این رزرو پایان یافته است.");
  static inline const QString kStartFailed = QStringLiteral("شروع تماس انجام نشد.");

  explicit ReserveCallPage(ReserveCallPageSpec spec, QWidget* parent = nullptr);
  ~ReserveCallPage() override;

  bool checking() const { return checking_; }
  const std::optional<QString>& blockedReason() const { return blocked_; }
  bool starting() const { return starting_; }
  ConsultationCallController* controller() const { return call_; }
  ConsultationCallView* callView() const { return callView_; }
  const QString& listRoute() const { return spec_.backRoute; }

  QCoro::Task<void> start();
  void goBack();

 Q_SIGNALS:
  void checked();

 private:
  QCoro::Task<void> check();
  void showBlocked(const QString& reason);
  void showReady();

  ReserveCallPageSpec spec_;
  bool checking_ = true;
  std::optional<QString> blocked_;
  bool starting_ = false;
  QPointer<ConsultationCallController> call_;
  ConsultationCallView* callView_ = nullptr;
  QStackedLayout* stack_ = nullptr;
};

}  // namespace brivel
