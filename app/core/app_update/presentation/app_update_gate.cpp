/*
 * Keeps one update card in step with the view model's release and the gate's own flags. Each
 * change, from a check, a button press, download progress or a closed card, updates the fields
 * first and then runs syncCard(), which opens, refreshes or closes the card to match. Checks start
 * on the first show, on a return to the foreground, on a timer tick after a failure, or from a
 * page through checkForUpdates(). The coroutines can outlive the gate, so after a wait they test a
 * QPointer before touching members, and a generation number tells presentCard() whether its card
 * is still the current one.
 */
#include "app/core/app_update/presentation/app_update_gate.h"

#include <QGuiApplication>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/app_update/data/app_update_repository.h"
#include "app/core/app_update/data/update_public_key.h"
#include "app/core/app_update/domain/update_format_error.h"
#include "app/core/app_update/presentation/app_update_card.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/process_launcher.h"
#include "app/core/platform/url_opener.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/utils/digits.h"

namespace brivel {
namespace {

const QString kUnverifiedText =
    QStringLiteral("نصب خودکار این نسخه ممکن نیست چون فایل آن تأیید نشد؛ کمی بعد دوباره تلاش کنید.");
const QString kInstallFailedText = QStringLiteral(
    "دانلود و نصب خودکار انجام نشد. اتصال اینترنت را بررسی کنید؛ می\u200cتوانید با دکمه\u200cی پایین از مرورگر هم دانلود کنید.");

// Identity of an offer, such as "2.1.0|34|" for version 2.1.0, build 34 and no digest. The digest
// is part of it, so a replaced file under the same version and build counts as a different release
// and clears an earlier failure.
std::optional<QString> releaseKey(const std::optional<AppRelease>& release) {
  if (!release) return std::nullopt;
  return release->latestVersion() + QLatin1Char('|') + QString::number(release->latestBuild()) + QLatin1Char('|') +
         release->sha256().value_or(QString());
}

// The nearest gate above `context` wins. Only when there is none does the search go down from its
// window.
AppUpdateGate* gateFor(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget())
    if (auto* gate = qobject_cast<AppUpdateGate*>(w)) return gate;
  // Sheets and dialogs live in the window's overlay layers, beside the page stack, not in it.
  return context && context->window() ? context->window()->findChild<AppUpdateGate*>() : nullptr;
}

}  // namespace

WindowsInstallerOptions defaultGateInstallerOptions() {
  WindowsInstallerOptions options;
  options.download.allowLoopbackHttp = testUpdateKeyAllowed();
  return options;
}

AppUpdateGate::AppUpdateGate(QWidget* child, AppUpdateGateOptions options, QWidget* parent)
    : QWidget(parent),
      child_(child),
      viewModel_(new AppUpdateViewModel(options.repository ? options.repository : std::make_shared<AppUpdateRepository>(),
                                        std::move(options.installedVersion), this)),
      timer_((options.timers ? *options.timers : TimerSource::system()).createTimer(this)),
      installer_(std::move(options.installer)),
      openUrl_(options.openUrl ? std::move(options.openUrl)
                               : std::function<bool(const QUrl&)>([](const QUrl& url) { return UrlOpener::instance().openExternal(url); })) {
  setObjectName(QStringLiteral("appUpdateGate"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);

  // Connected before any check can start, as the first one waits for showEvent().
  connect(viewModel_, &AppUpdateViewModel::changed, this, &AppUpdateGate::releaseChanged);
  connect(timer_, &Timer::timeout, this, &AppUpdateGate::timerTicked);
  timer_->startRepeating(std::chrono::seconds(kRetrySeconds));
  if (options.followApplicationState) {
    // The window may not be active yet while it is being built: that is not a return.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppUpdateGate::setApplicationState);
  }
}

// Members still exist while this body runs, so a presentCard() resumed by the dismissal would find
// its QPointer set. The raised generation makes it return before it changes flags or opens a new
// card.
AppUpdateGate::~AppUpdateGate() {
  viewModel_->dispose();
  ++cardGeneration_;
  if (card_) OverlayHost::dismiss(card_);
}

void AppUpdateGate::setChild(QWidget* child) {
  QWidget* previous = child_;
  if (previous == child) return;
  child_ = child;
  if (previous) {
    // replaceWidget() keeps the position in the layout, takes the new child in and hands back the
    // old layout item, which the caller must delete.
    if (child) delete layout()->replaceWidget(previous, child);
    // Hidden at once because deleteLater() waits for the event loop; until then both widgets would
    // show.
    previous->hide();
    previous->deleteLater();
  }
  // Reached with a foreign parent when there was no previous widget to replace, or when that
  // widget had already been destroyed.
  if (child && child->parentWidget() != this) layout()->addWidget(child);
}

// A forced release overrides dismissed_. If a later check makes the same release mandatory, a card
// that was put away comes back.
bool AppUpdateGate::isCardVisible() const {
  return viewModel_->status() == AppUpdateStatus::available && viewModel_->release() &&
         !(dismissed_ && !viewModel_->forced());
}

// The order of the tests matters: busy_ is also set while downloading, so the stage is asked
// first, and busy_ without a stage means the browser is being opened. The fallback and retry
// labels appear only when nothing runs.
QString AppUpdateGate::buttonLabel() const {
  if (stage_ == Stage::installing) return QStringLiteral("در حال نصب و باز کردن دوباره...");
  if (stage_ == Stage::downloading) {
    if (!progress_) return QStringLiteral("در حال دانلود...");
    // Rounded down: 0.999 shows 99, so 100 appears only for a complete fraction.
    const int percent = int(std::floor(*progress_ * 100));
    return QStringLiteral("در حال دانلود ") + toPersianDigits(QString::number(percent)) + QStringLiteral("٪");
  }
  if (busy_) return QStringLiteral("در حال باز کردن دانلود...");
  if (browserFallback_) return QStringLiteral("دانلود از مرورگر");
  if (retry_) return QStringLiteral("تلاش دوباره");
  return QStringLiteral("دانلود و بهروزرسانی");
}

void AppUpdateGate::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it reappears; only the first one schedules a check.
  if (firstCheckScheduled_) return;
  firstCheckScheduled_ = true;
  // After the first frame: the check does not hold up the window.
  QTimer::singleShot(0, this, [this] { check(); });
}

QCoro::Task<void> AppUpdateGate::check() {
  // A result arriving in mid-download could withdraw the release and close the card that shows the
  // progress.
  if (busy_) co_return;
  co_await viewModel_->check();
}

void AppUpdateGate::setApplicationState(Qt::ApplicationState state) {
  const bool wasForeground = foreground_;
  // Any state other than active counts as background, so a window that merely lost the focus is
  // checked again when it regains it.
  foreground_ = state == Qt::ApplicationActive;
  if (foreground_ && !wasForeground) check();
}

void AppUpdateGate::timerTicked() {
  // While a release is on offer, a failed re-check leaves the status at available, so the timer
  // does not repeat it.
  if (foreground_ && viewModel_->status() == AppUpdateStatus::failed) check();
}

// Runs for both signals of a check, its start and its end. An unchanged key leaves the flags
// alone, but syncCard() still runs because the texts or the forced flag may differ.
void AppUpdateGate::releaseChanged() {
  const std::optional<QString> key = releaseKey(viewModel_->release());
  if (key != releaseKey_) {
    // A different release starts afresh; the same one keeps its card put away and its failure.
    releaseKey_ = key;
    dismissed_ = false;
    browserFallback_ = false;
    retry_ = false;
    errorText_.reset();
  }
  syncCard();
  Q_EMIT stateChanged();
}

void AppUpdateGate::dismiss() {
  if (viewModel_->forced()) return;
  dismissed_ = true;
  syncCard();
  Q_EMIT stateChanged();
}

void AppUpdateGate::syncCard() {
  const bool visible = isCardVisible();
  const bool forced = viewModel_->forced();
  // Whether a card can be dismissed is fixed when its dialog opens, so a change of the forced flag
  // needs a new card, not just new state.
  if (card_ && (!visible || forced != cardForced_)) {
    // Closed by us: not the user putting it away.
    ++cardGeneration_;
    // card_ is cleared before the dismissal, so whatever runs during it already sees no card; the
    // local pointer keeps the target.
    QPointer<AppUpdateCard> closing = card_;
    card_ = nullptr;
    OverlayHost::dismiss(closing);
  }
  if (!visible) return;

  const AppRelease& release = *viewModel_->release();
  AppUpdateCardState state;
  state.title = release.title();
  state.message = release.message();
  state.installedVersion = viewModel_->installed() ? viewModel_->installed()->version() : QStringLiteral("نامشخص");
  state.latestVersion = release.latestVersion();
  state.releaseNotes = release.releaseNotes();
  state.forced = forced;
  state.busy = busy_;
  state.buttonLabel = buttonLabel();
  if (stage_ == Stage::downloading) state.progress = progress_;
  state.errorText = errorText_;

  if (card_) {
    card_->setState(state);
    // The overlay sizes its card when the widget it serves lays out, which need not be the
    // top-level window (the root view inside the host's window); a card that grew by an error
    // line was cut off otherwise.
    if (OverlayHost* host = OverlayHost::of(this)) {
      if (auto* served = qobject_cast<QWidget*>(host->parent())) QCoreApplication::postEvent(served, new QEvent(QEvent::LayoutRequest));
    }
    return;
  }
  OverlayHost* host = OverlayHost::of(this);
  // A gate that is itself the top-level window gets no host of its own making. Without a host
  // card_ stays null, and the next syncCard() tries again.
  if (!host && window() && window() != this) host = new WindowOverlayHost(window());
  if (!host) return;
  auto* card = new AppUpdateCard;
  card->setState(state);
  connect(card, &AppUpdateCard::updatePressed, this, [this] { download(); });
  connect(card, &AppUpdateCard::laterPressed, this, &AppUpdateGate::dismiss);
  // Must be set before the call below: a QCoro task runs at once up to its first suspension, and
  // presentCard() reads card_.
  card_ = card;
  cardForced_ = forced;
  presentCard(++cardGeneration_, forced);
}

QCoro::Task<void> AppUpdateGate::presentCard(int generation, bool forced) {
  OverlayHost* host = OverlayHost::of(this);
  if (!host || !card_) co_return;
  QPointer<AppUpdateGate> self(this);
  DialogArgs args;
  // A tap on the dimmed window puts a card away that is not forced; a forced one stays.
  args.dismissible = !forced;
  args.maxWidth = 480;
  args.maxHeight = 680;
  co_await host->showDialog(card_, args);
  // Example: a card opened as generation 1 is closed by syncCard(), which raises the number to 2
  // and opens its successor as 3. The wait for 1 then ends here and leaves the new card alone.
  if (!self || generation != cardGeneration_) co_return;
  card_ = nullptr;
  // Here the dialog was closed from outside syncCard(). An optional card counts as put away; a
  // forced one stays wanted, so syncCard() opens it again.
  if (!viewModel_->forced()) dismissed_ = true;
  syncCard();
  Q_EMIT stateChanged();
}

QCoro::Task<void> AppUpdateGate::download() {
  if (busy_ || !viewModel_->release()) co_return;
  // Copied because a check that was already running can replace or reset the model's release
  // during the waits.
  const AppRelease release = *viewModel_->release();
  if (browserFallback_) co_await openInBrowser(release);
  else co_await installInApp(release);
}

void AppUpdateGate::onDownloadProgress(std::optional<double> fraction) {
  // An unknown fraction becomes -1, and lastPercent_ starts at -2, so the first report gets
  // through even when it is unknown. Of 0.421 and 0.428, both 42, only the first redraws the card.
  const int percent = fraction ? int(std::floor(*fraction * 100)) : -1;
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  progress_ = fraction;
  syncCard();
  Q_EMIT stateChanged();
}

QCoro::Task<void> AppUpdateGate::installInApp(AppRelease release) {
  QPointer<AppUpdateGate> self(this);
  // Set before the first wait, so a second press is turned away by download() and check() holds
  // back.
  busy_ = true;
  errorText_.reset();
  progress_.reset();
  lastPercent_ = -2;
  stage_ = Stage::downloading;
  syncCard();
  Q_EMIT stateChanged();

  std::exception_ptr failure;
  try {
    // Thrown inside the try so that a missing digest ends like any other format error: retry, and
    // no browser.
    if (!release.sha256()) throw UpdateFormatError(QStringLiteral("The release names no SHA-256 digest."));
    // The download may still report after the gate is gone, hence the guarded pointer in place of
    // `this`.
    UpdateProgress progress = [self](std::optional<double> fraction) {
      if (self) self->onDownloadProgress(fraction);
    };
    const QString file = co_await WindowsUpdateInstaller::download(release.url(), progress, *release.sha256(), installer_);
    // If the gate died during the download, the file is left uninstalled.
    if (self) {
      stage_ = Stage::installing;
      syncCard();
      Q_EMIT stateChanged();
      WindowsUpdateInstaller::installAndExit(file, installer_.launcher);
    }
  } catch (...) {
    // Only stored here; the handling below writes members and has to wait until the gate is known
    // to exist.
    failure = std::current_exception();
  }
  if (!self) co_return;

  if (failure) {
    // Back to idle, or buttonLabel() would go on showing the download in place of the retry or
    // browser label.
    stage_ = Stage::idle;
    progress_.reset();
    try {
      std::rethrow_exception(failure);
    } catch (const UpdateFormatError&) {
      // Nothing unverified is ever recommended: the same file in the browser is no better.
      errorText_ = kUnverifiedText;
      retry_ = true;
      browserFallback_ = false;
    } catch (const ProcessStartError& error) {
      errorText_ = error.message();
      retry_ = false;
      browserFallback_ = true;
    } catch (...) {
      errorText_ = kInstallFailedText;
      retry_ = false;
      browserFallback_ = true;
    }
  }
  busy_ = false;
  syncCard();
  Q_EMIT stateChanged();
}

// browserFallback_ stays set, so a further press opens the browser again until a different release
// arrives. A refusal and an exception from openUrl_ are treated alike, and a forced card remains
// after success.
QCoro::Task<void> AppUpdateGate::openInBrowser(AppRelease release) {
  busy_ = true;
  errorText_.reset();
  syncCard();
  bool opened = false;
  try {
    opened = openUrl_(release.url());
  } catch (...) {
    opened = false;
  }
  if (!opened) errorText_ = QStringLiteral("لینک دانلود باز نشد. اتصال اینترنت را بررسی و دوباره تلاش کنید.");
  else if (!viewModel_->forced()) dismissed_ = true;
  busy_ = false;
  syncCard();
  Q_EMIT stateChanged();
  co_return;
}

QCoro::Task<void> AppUpdateGate::checkForUpdates(QWidget* context) {
  AppUpdateGate* found = gateFor(context);
  if (!found) {
    showAppToast(context, QStringLiteral("بررسی بهروزرسانی در این صفحه در دسترس نیست."), ToastType::warning);
    co_return;
  }
  QPointer<QWidget> page(context);
  QPointer<AppUpdateGate> gate(found);
  co_await found->check();
  // The page or the gate may have been destroyed during the check.
  if (!page || !gate) co_return;

  AppUpdateViewModel* model = gate->viewModel();
  // Asked before the error text: when a re-check fails but a release is still on offer, the user
  // gets the card and not a toast.
  if (model->status() == AppUpdateStatus::available) {
    // Undoes an earlier dismissal, since the user has now asked for the update.
    gate->dismissed_ = false;
    gate->syncCard();
    Q_EMIT gate->stateChanged();
    co_return;
  }
  if (model->errorText()) {
    showAppToast(page, *model->errorText(), ToastType::warning);
  } else if (model->installed()) {
    showAppToast(page,
                    QStringLiteral("نسخهٔ نصب\u200cشده ") + model->installed()->version() + QStringLiteral("، بیلد ") +
                        QString::number(model->installed()->build()) + QStringLiteral(" است؛ نسخهٔ جدیدتری منتشر نشده است."),
                    ToastType::info);
  } else {
    showAppToast(page, QStringLiteral("نسخهٔ نصب\u200cشده مشخص نشد."), ToastType::info);
  }
}

}  // namespace brivel
