/*
 * Keeps one status in step with the server through reads, renewals and switches, which share the
 * counters issued_ and applied_. Each request takes its number before it suspends, and its status
 * reaches applyStatus() only if no newer number has been applied. A switch also sets busy_, which
 * holds off further switches and renewals until its answer is in. An applied read or switch
 * restarts the timers through scheduleTimers(), and onTick() asks for a new read when the time
 * left is zero. The coroutines hold the repository themselves and test the model after each
 * request, since it may be destroyed meanwhile.
 */
#include "app/features/consultation/presentation/view_models/consultation_online_switch_model.h"

#include <QPointer>

#include <exception>

#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/utils/state_error.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

namespace brivel {
namespace {

// Rethrows the stored exception to learn its type: a refusal gives its message, anything else
// gives none. The pointer must not be null, as rethrowing a null one is undefined; both callers
// come here only without an answer, when their catch has filled it.
std::optional<QString> deniedTextOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ConsultationOnlineDenied& e) {
    return e.message();
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

ConsultationOnlineSwitchModel::ConsultationOnlineSwitchModel(std::shared_ptr<CompanionConsultationRepository> repository, const Clock& clock,
                                                             TimerSource& timers, QObject* parent)
    : QObject(parent),
      repository_(std::move(repository)),
      clock_(clock),
      countdown_(timers.createTimer(this)),
      keepAlive_(timers.createTimer(this)) {
  connect(countdown_, &Timer::timeout, this, &ConsultationOnlineSwitchModel::onTick);
  connect(keepAlive_, &Timer::timeout, this, [this] { runRenew(); });
  connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, [this] { runLoad(true); });
  // Comes after both timers exist, because a read that ends without suspending goes straight on to
  // scheduleTimers().
  load();
}

ConsultationOnlineSwitchModel::~ConsultationOnlineSwitchModel() = default;

std::chrono::milliseconds ConsultationOnlineSwitchModel::onlineWindow() const { return repository_->owner().onlineWindow(); }

QString ConsultationOnlineSwitchModel::windowText() const {
  return onlineWindow() == std::chrono::hours(6) ? QStringLiteral("۶ ساعت") : QStringLiteral("۳ ساعت");
}

QString ConsultationOnlineSwitchModel::onlineToast() const {
  return QStringLiteral("تا ") + windowText() + QStringLiteral(" دیگر برای مشاوره آنلاین می\u200cمانید؛ بعد از آن باید دوباره روشنش کنید.");
}

std::optional<std::chrono::milliseconds> ConsultationOnlineSwitchModel::remaining() const {
  using std::chrono::milliseconds;
  if (!online()) return std::nullopt;
  const QDateTime now = clock_.now();
  // With a 3-hour window, an expiry 2 h 50 min or 3 h 4 min ahead is used as it is; one 3 h 10 min
  // ahead or already past falls through to the local time below.
  if (status_->expiresAt.isValid()) {
    const milliseconds left(now.msecsTo(status_->expiresAt));
    if (left >= milliseconds::zero() && left <= onlineWindow() + kTrustSlack) return left;
  }
  // Online since 10:00 with a 3-hour window leaves 30 minutes at 12:30; at 13:20 the difference is
  // negative and becomes zero, the exact value onTick() tests for.
  if (onlineSince_.isValid()) return std::max(milliseconds::zero(), onlineWindow() - milliseconds(onlineSince_.msecsTo(now)));
  return std::nullopt;
}

QString ConsultationOnlineSwitchModel::formatCountdown(std::chrono::milliseconds d) {
  // Part seconds are cut off and negative values become zero: 3,725,000 ms is 3725 s and gives
  // "1:02:05", and -5 s gives "0:00:00".
  const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(d).count());
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool ConsultationOnlineSwitchModel::countdownRunning() const { return countdown_->isActive(); }
bool ConsultationOnlineSwitchModel::keepAliveRunning() const { return keepAlive_->isActive(); }

bool ConsultationOnlineSwitchModel::accept(quint64 ticket) {
  // An equal number passes on purpose: runToggle() has already put its own number into applied_
  // when its answer arrives.
  if (ticket < applied_) return false;
  applied_ = ticket;
  return true;
}

void ConsultationOnlineSwitchModel::load() { runLoad(false); }

QCoro::Task<void> ConsultationOnlineSwitchModel::runLoad(bool renewAfter) {
  QPointer<ConsultationOnlineSwitchModel> self(this);
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  const quint64 ticket = ++issued_;
  std::optional<ConsultationOnlineStatus> read;
  std::exception_ptr failure;
  try {
    ++inFlight_;
    read = co_await repository->onlineStatus();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  --inFlight_;
  // An outdated read is dropped whether it succeeded or failed; changed() is still emitted because
  // inFlight_ went down.
  if (ticket < applied_) {
    Q_EMIT changed();
  } else if (read) {
    accept(ticket);
    applyStatus(*read, false);
    denied_.reset();
    error_.reset();
    scheduleTimers();
    Q_EMIT changed();
  } else {
    // A failed read does not raise applied_, so an older read still under way may yet deliver a
    // status.
    if (std::optional<QString> denied = deniedTextOf(failure)) {
      denied_ = std::move(denied);
      // The refusal replaces the general error, so the two texts are not shown for the same
      // failure.
      error_.reset();
    } else if (!status_) {
      // Set only while no status was ever applied; later failures leave the last known status in
      // place without an error.
      error_ = consultationFailureText(failure);
    }
    Q_EMIT changed();
  }
  // Back in the foreground the renewal follows the re-read whatever it brought: a failed read
  // must not let an online provider lapse (the renewal itself checks that it is still online).
  if (renewAfter) co_await runRenew();
}

QCoro::Task<void> ConsultationOnlineSwitchModel::runRenew() {
  // Renewing sends the same request as switching on, so without the online test a timer or a
  // return to the foreground could put an offline provider online.
  if (busy_ || !online()) co_return;
  QPointer<ConsultationOnlineSwitchModel> self(this);
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  const quint64 ticket = ++issued_;
  std::optional<ConsultationOnlineStatus> renewed;
  try {
    ++inFlight_;
    renewed = co_await repository->setOnline(true);
  } catch (...) {
    // A failed renewal stays quiet: the countdown runs on and re-reads at zero.
  }
  if (!self) co_return;
  --inFlight_;
  if (!renewed || !accept(ticket)) {
    Q_EMIT changed();
    co_return;
  }
  // Passed as a renewal, which restarts the local online-since time even though the status was
  // online before.
  applyStatus(*renewed, true);
  Q_EMIT changed();
}

void ConsultationOnlineSwitchModel::toggle(bool value) {
  if (busy_) return;
  runToggle(value);
}

QCoro::Task<void> ConsultationOnlineSwitchModel::runToggle(bool value) {
  QPointer<ConsultationOnlineSwitchModel> self(this);
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  // Every read and renewal started before the switch is superseded by it.
  const quint64 ticket = ++issued_;
  // With reads 7 and 8 under way, a switch takes 9 and sets applied_ to 9 at once, so both are
  // dropped even if the switch itself fails.
  applied_ = ticket;
  busy_ = true;
  Q_EMIT changed();
  std::optional<ConsultationOnlineStatus> result;
  std::exception_ptr failure;
  try {
    ++inFlight_;
    result = co_await repository->setOnline(value);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  --inFlight_;
  busy_ = false;
  if (result) {
    // A read started during the switch has a higher number and may have been applied first; its
    // status then stays, while the toast still reports this answer.
    if (accept(ticket)) {
      applyStatus(*result, false);
      denied_.reset();
      error_.reset();
      scheduleTimers();
    }
    Q_EMIT changed();
    // The toast tells what the server did, not what was asked.
    if (result->online != value) Q_EMIT toast(kSwitchFailed, ToastType::error);
    else if (value) Q_EMIT toast(onlineToast(), ToastType::success);
    else Q_EMIT toast(kWentOffline, ToastType::info);
    co_return;
  }
  if (std::optional<QString> denied = deniedTextOf(failure)) denied_ = std::move(denied);
  Q_EMIT changed();
  Q_EMIT toast(consultationFailureText(failure), ToastType::error);
  // The request may have reached the server before it failed, so the real state is read again,
  // under a number above this one.
  load();
}

void ConsultationOnlineSwitchModel::applyStatus(const ConsultationOnlineStatus& status, bool renewed) {
  // Taken before status_ is replaced, since online() looks at status_.
  const bool wasOnline = online();
  if (!status.online) onlineSince_ = QDateTime();
  else if (!wasOnline || renewed) onlineSince_ = clock_.now();
  status_ = status;
}

void ConsultationOnlineSwitchModel::scheduleTimers() {
  // Both stop first, so an offline status leaves neither running and an online one begins both
  // periods anew.
  keepAlive_->stop();
  countdown_->stop();
  if (!online()) return;
  keepAlive_->startRepeating(kKeepAlive);
  countdown_->startRepeating(kTick);
}

void ConsultationOnlineSwitchModel::onTick() {
  const std::optional<std::chrono::milliseconds> left = remaining();
  if (left && *left == std::chrono::milliseconds::zero()) {
    // Stopped before the read, or each further tick at zero would start another one; an online
    // answer starts it again in scheduleTimers().
    countdown_->stop();
    load();
    return;
  }
  Q_EMIT changed();
}

}  // namespace brivel
