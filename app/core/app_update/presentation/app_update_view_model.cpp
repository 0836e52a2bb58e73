/*
 * Runs the update check and turns its outcome into a status, a release and an error text. check()
 * starts runCheck() or joins the one in flight; runCheck() reads the installed version, fetches
 * the release, compares the two and emits changed() at the start and the end. A disposed model
 * ends its check without the second signal.
 */
#include "app/core/app_update/presentation/app_update_view_model.h"

#include <QPointer>

#include "app/core/app_update/data/app_update_repository.h"
#include "app/core/app_update/domain/update_format_error.h"

namespace brivel {

AppUpdateViewModel::AppUpdateViewModel(std::shared_ptr<AppUpdateRepository> repository,
                                       InstalledVersionLoader installedVersion, QObject* parent)
    : QObject(parent),
      repository_(std::move(repository)),
      installedVersion_(installedVersion ? std::move(installedVersion) : InstalledVersionLoader([]() -> QCoro::Task<std::optional<InstalledAppVersion>> {
        co_return co_await InstalledAppVersion::load();
      })) {}

AppUpdateViewModel::~AppUpdateViewModel() { dispose(); }

// The flag lives on the heap and is shared with a running check, which can still read it after the
// model is gone.
void AppUpdateViewModel::dispose() { *disposed_ = true; }

QCoro::Task<void> AppUpdateViewModel::check() {
  if (*disposed_) co_return;
  if (!inFlight_) {
    inFlight_ = SharedTask<void>::start(runCheck());
    // Cleared once it is over, whether it succeeded or not (runCheck itself never throws).
    if (inFlight_->isDone()) inFlight_.reset();
  }
  if (!inFlight_) co_return;
  std::shared_ptr<SharedTask<void>> flight = inFlight_;
  QPointer<AppUpdateViewModel> self(this);
  co_await flight->wait();
  // Several callers wait on one flight. The first to resume clears it, and a new check may have
  // begun before the next resumes; the comparison keeps that one in place.
  if (self && inFlight_ == flight) inFlight_.reset();
}

QCoro::Task<void> AppUpdateViewModel::runCheck() {
  // Kept alive for the whole check even if this model dies on the way.
  const std::shared_ptr<bool> disposed = disposed_;
  const std::shared_ptr<AppUpdateRepository> repository = repository_;
  const InstalledVersionLoader loadInstalled = installedVersion_;
  QPointer<AppUpdateViewModel> self(this);

  errorText_.reset();
  // With a release on offer the status stays available, so its card does not vanish during a
  // re-check.
  if (!release_) status_ = AppUpdateStatus::checking;
  Q_EMIT changed();

  std::optional<InstalledAppVersion> installed;
  std::optional<AppRelease> fetched;
  std::exception_ptr failure;
  bool fetchedAny = false;
  try {
    installed = co_await loadInstalled();
    if (*disposed || !self) co_return;
    if (installed) {
      installed_ = installed;
      fetched = co_await repository->fetchRelease(AppReleasePlatform::windows);
      fetchedAny = true;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (*disposed || !self) co_return;

  if (!failure && !installed) {
    errorText_ = QStringLiteral("خواندن نسخهٔ نصب\u200cشده انجام نشد؛ دوباره تلاش کنید.");
    status_ = release_ ? AppUpdateStatus::available : AppUpdateStatus::failed;
  } else if (!failure && fetchedAny) {
    if (!fetched || !fetched->isNewerThan(installed->version(), installed->build())) {
      release_.reset();
      forced_ = false;
      status_ = AppUpdateStatus::unavailable;
    } else {
      // Decided anew after each successful fetch. A failed check leaves it alone, so a mandatory
      // update stays mandatory.
      forced_ = fetched->mustUpdate(installed->version(), installed->build());
      release_ = fetched;
      status_ = AppUpdateStatus::available;
    }
  } else {
    // An offered release survives a failed re-check.
    status_ = release_ ? AppUpdateStatus::available : AppUpdateStatus::failed;
    bool formatError = false;
    try {
      // `failure` is set here: without one, either the version was missing or the fetch finished,
      // and both cases are handled above.
      std::rethrow_exception(failure);
    } catch (const UpdateFormatError&) {
      formatError = true;
    } catch (...) {
    }
    errorText_ = formatError ? QStringLiteral("اطلاعات بهروزرسانی تأیید نشد؛ کمی بعد دوباره بررسی کنید.")
                             : QStringLiteral("دریافت اطلاعات بهروزرسانی انجام نشد؛ اتصال را بررسی و دوباره تلاش کنید.");
  }
  Q_EMIT changed();
}

}  // namespace brivel
