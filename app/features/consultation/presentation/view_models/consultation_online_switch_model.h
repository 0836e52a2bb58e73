// The state of the consultation online switch: the last status the server gave, a refusal, a
// failed first read, the busy flag of a switch, the countdown to the automatic switch-off (1 s)
// and the keep-alive renewal (every 45 minutes) while online. Reads run on creation, after the
// countdown reaches zero, after a failed switch and on every return to the foreground; a return
// to the foreground also renews once the read is in.
//
// Answers apply newest first: every read, renewal and switch takes a number when it starts, and an
// answer older than one already applied is dropped, so a read started before a switch-off can
// never land after it and show (and keep alive) an online state the provider left.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "app/core/widgets/app_toast.h"
#include "app/features/consultation/domain/companion_consultation_data.h"

namespace brivel {

class Clock;
class CompanionConsultationRepository;
class Timer;
class TimerSource;

class ConsultationOnlineSwitchModel : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kTick{1};
  static constexpr std::chrono::seconds kKeepAlive{2700};
  static constexpr std::chrono::minutes kTrustSlack{5};
  static inline const QString kSwitchFailed = QStringLiteral("تغییر وضعیت آنلاین انجام نشد.");
  static inline const QString kWentOffline = QStringLiteral("شما برای مشاوره آفلاین شدید.");

  // Starts the first read at once. `clock` and `timers` must outlive the model.
  ConsultationOnlineSwitchModel(std::shared_ptr<CompanionConsultationRepository> repository, const Clock& clock, TimerSource& timers,
                                QObject* parent = nullptr);
  ~ConsultationOnlineSwitchModel() override;

  const std::optional<ConsultationOnlineStatus>& status() const { return status_; }
  bool online() const { return status_ && status_->online; }
  const std::optional<QString>& deniedText() const { return denied_; }
  const std::optional<QString>& errorText() const { return error_; }
  bool busy() const { return busy_; }
  const std::shared_ptr<CompanionConsultationRepository>& repository() const { return repository_; }

  std::chrono::milliseconds onlineWindow() const;
  // "۶ ساعت" for a 6-hour window, else "۳ ساعت".
  QString windowText() const;
  // Time left until the automatic switch-off; none while offline. A server expiry counts only
  // between now and the window plus five minutes ahead; otherwise the local online-since time.
  std::optional<std::chrono::milliseconds> remaining() const;
  // "H:MM:SS" with Latin digits, hours unpadded.
  static QString formatCountdown(std::chrono::milliseconds d);
  // The toast of a switch-on: "تا ۳ ساعت دیگر …".
  QString onlineToast() const;

  // Requests under way (reads, renewals, switches).
  int inFlight() const { return inFlight_; }
  bool countdownRunning() const;
  bool keepAliveRunning() const;

  // Reads the status again (also the retry of the error notice).
  void load();
  // The user moved the switch; ignored while busy.
  void toggle(bool value);

 Q_SIGNALS:
  void changed();
  void toast(const QString& message, ToastType type);

 private:
  QCoro::Task<void> runLoad(bool renewAfter);
  QCoro::Task<void> runRenew();
  QCoro::Task<void> runToggle(bool value);
  void applyStatus(const ConsultationOnlineStatus& status, bool renewed);
  void scheduleTimers();
  void onTick();
  bool accept(quint64 ticket);

  std::shared_ptr<CompanionConsultationRepository> repository_;
  const Clock& clock_;
  Timer* countdown_;
  Timer* keepAlive_;
  std::optional<ConsultationOnlineStatus> status_;
  std::optional<QString> denied_;
  std::optional<QString> error_;
  bool busy_ = false;
  QDateTime onlineSince_;
  quint64 issued_ = 0;   // the number of the newest request started
  quint64 applied_ = 0;  // the number of the newest answer applied
  int inFlight_ = 0;
};

}  // namespace brivel
