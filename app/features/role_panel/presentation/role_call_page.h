// "/<root>/call?id=…&name=…": the in-app voice call of one clinic or trainer reserve, on the
// shared reserve call page. The guard reads the reserve once and names the first reason not to
// call (in the order the rule asks); the controller is an audio one of the role's reserve.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/consultation/data/consultation_call_controller.h"
#include "app/features/consultation/presentation/pages/reserve_call_page.h"
#include "app/features/role_panel/domain/role_reserve.h"

namespace brivel {

class Clock;
class RoleRepository;
class TimerSource;

struct RoleCallPageDeps {
  const Clock* clock = nullptr;   // the system's when null
  TimerSource* timers = nullptr;  // the toasts' (Qt's when null)
  std::function<void(const QString& location)> navigate;  // the router's go when empty
  // The call engine for the ids; the process's own (audio) when empty.
  std::function<ConsultationCallController*(ConsultationCallIds ids)> makeCall;
};

class RoleCallPage : public ReserveCallPage {
  Q_OBJECT
 public:
  static inline const QString kNotOpen = QStringLiteral("این رزرو آنلاین، پرداخت‌شده و لغونشده نیست.");
  static inline const QString kWaiting = QStringLiteral("ابتدا رزرو را تأیید کنید؛ تماس بعد از تأیید باز می‌شود.");
  static inline const QString kEarly = QStringLiteral("تماس از ۳۰ دقیقه پیش از نوبت باز می‌شود.");

  RoleCallPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, qint64 id, QString name,
               RoleCallPageDeps deps = {}, QWidget* parent = nullptr);

  // The first reason not to offer the call, or none: not online, paid and uncancelled; the call
  // is over; the reserve waits for the owner; too early.
  static std::optional<QString> blockOf(const RoleReserve& reserve, const QDateTime& now);
  // The role's reserve id among the call's ids.
  static ConsultationCallIds idsFor(const RolePanelDescriptor& descriptor, qint64 id);
};

}  // namespace brivel
