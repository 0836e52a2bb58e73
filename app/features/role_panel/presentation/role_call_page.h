// "/<root>/call?id=…&name=…": the in-app voice call of one clinic or trainer reserve. The page
// reads the reserve once and says why no call may start (in the order the rule asks), or hosts
// the shared call screen over an audio controller of the role's reserve. Leaving during a call
// hangs it up on the server before the controller is released; the controller is kept past the
// page for that, never as its child.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/role_panel/domain/role_reserve.h"

class QStackedLayout;

namespace brivel {

class Clock;
class ConsultationCallView;
class RoleRepository;
class TimerSource;

struct RoleCallPageDeps {
  const Clock* clock = nullptr;   // the system's when null
  TimerSource* timers = nullptr;  // the toasts' (Qt's when null)
  std::function<void(const QString& location)> navigate;  // the router's go when empty
  // The call engine for the ids; the process's own (audio) when empty.
  std::function<ConsultationCallController*(ConsultationCallIds ids)> makeCall;
};

class RoleCallPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kUnavailable = QStringLiteral("رزرو در دسترس نیست.");
  static inline const QString kNotOpen = QStringLiteral("این رزرو آنلاین، پرداخت‌شده و لغونشده نیست.");
  static inline const QString kEnded = QStringLiteral("تماس این رزرو پایان یافته است.");
  static inline const QString kWaiting = QStringLiteral("ابتدا رزرو را تأیید کنید؛ تماس بعد از تأیید باز می‌شود.");
  static inline const QString kEarly = QStringLiteral("تماس از ۳۰ دقیقه پیش از نوبت باز می‌شود.");
  static inline const QString kStartFailed = QStringLiteral("شروع تماس انجام نشد.");

  RoleCallPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, qint64 id, QString name,
               RoleCallPageDeps deps = {}, QWidget* parent = nullptr);
  ~RoleCallPage() override;

  // The first reason not to offer the call, or none: not online, paid and uncancelled; the call
  // is over; the reserve waits for the owner; too early.
  static std::optional<QString> blockOf(const RoleReserve& reserve, const QDateTime& now);
  // The role's reserve id among the call's ids.
  static ConsultationCallIds idsFor(const RolePanelDescriptor& descriptor, qint64 id);

  bool checking() const { return checking_; }
  const std::optional<QString>& blockedReason() const { return blocked_; }
  ConsultationCallController* controller() const { return call_; }
  ConsultationCallView* callView() const { return callView_; }
  QCoro::Task<void> start();

 Q_SIGNALS:
  void checked();

 private:
  QCoro::Task<void> check();
  void showBlocked(const QString& reason);
  void showReady();
  void goBack();

  const RolePanelDescriptor& descriptor_;
  std::shared_ptr<RoleRepository> repository_;
  qint64 id_;
  QString name_;
  RoleCallPageDeps deps_;
  bool checking_ = true;
  std::optional<QString> blocked_;
  bool starting_ = false;
  QPointer<ConsultationCallController> call_;
  ConsultationCallView* callView_ = nullptr;
  QStackedLayout* stack_ = nullptr;
};

}  // namespace brivel
