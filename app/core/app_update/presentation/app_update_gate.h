// Wraps the page stack: checks for a newer release by itself, shows the update card above
// whatever page is open (through the window's overlay host), installs in the app or hands the
// download to the browser, and blocks the app while an update is mandatory.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/app_update/data/windows_update_installer.h"
#include "app/core/app_update/presentation/app_update_card.h"
#include "app/core/app_update/presentation/app_update_view_model.h"

namespace brivel {

class AppUpdateRepository;
class Timer;
class TimerSource;

// Installer options of a gate: https only, except http on this machine in builds for the tests
// and the demo (whose stand-in file host is plain http on loopback).
WindowsInstallerOptions defaultGateInstallerOptions();

struct AppUpdateGateOptions {
  std::shared_ptr<AppUpdateRepository> repository;  // null: one over the file host
  InstalledVersionLoader installedVersion;          // empty: InstalledAppVersion::load()
  TimerSource* timers = nullptr;                    // null: TimerSource::system()
  WindowsInstallerOptions installer = defaultGateInstallerOptions();  // folder, http policy, launcher
  std::function<bool(const QUrl&)> openUrl;         // empty: UrlOpener (the system's browser)
  // Follows the application's lifecycle unless a test drives setApplicationState itself.
  bool followApplicationState = true;
};

class AppUpdateGate : public QWidget {
  Q_OBJECT
 public:
  enum class Stage { idle, downloading, installing };
  static constexpr int kRetrySeconds = 60;

  explicit AppUpdateGate(QWidget* child, AppUpdateGateOptions options = {}, QWidget* parent = nullptr);
  ~AppUpdateGate() override;

  // A manual check from a page below a gate: shows the card again when a release is on offer,
  // else a toast with the error text or the installed version. Without a gate above `context`,
  // a warning toast and no check.
  static QCoro::Task<void> checkForUpdates(QWidget* context);

  QWidget* child() const { return child_; }
  // Puts `child` in place of the wrapped widget, which is deleted; the gate's own state (a card
  // put away, a failed installation) stays.
  void setChild(QWidget* child);
  AppUpdateViewModel* viewModel() const { return viewModel_; }
  // The card on screen; null when none.
  AppUpdateCard* card() const { return card_; }
  bool isCardVisible() const;

  Stage stage() const { return stage_; }
  bool isBusy() const { return busy_; }
  bool isDismissed() const { return dismissed_; }
  bool offersBrowser() const { return browserFallback_; }
  bool offersRetry() const { return retry_; }
  const std::optional<QString>& errorText() const { return errorText_; }
  QString buttonLabel() const;

  // Checks while mounted and not busy; waits for the check.
  QCoro::Task<void> check();
  // The application went to or came back from the background.
  void setApplicationState(Qt::ApplicationState state);
  // Progress of the download: stored and shown only when its whole percent changes.
  void onDownloadProgress(std::optional<double> fraction);

 Q_SIGNALS:
  // The gate's own state changed (stage, busy, dismissed, error, progress).
  void stateChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void releaseChanged();
  void syncCard();
  QCoro::Task<void> presentCard(int generation, bool forced);
  QCoro::Task<void> download();
  QCoro::Task<void> installInApp(AppRelease release);
  QCoro::Task<void> openInBrowser(AppRelease release);
  void timerTicked();
  void dismiss();

  QPointer<QWidget> child_;
  AppUpdateViewModel* viewModel_;
  Timer* timer_;
  WindowsInstallerOptions installer_;
  std::function<bool(const QUrl&)> openUrl_;
  bool foreground_ = true;
  bool firstCheckScheduled_ = false;
  std::optional<QString> releaseKey_;
  bool dismissed_ = false;
  bool busy_ = false;
  bool browserFallback_ = false;
  bool retry_ = false;
  std::optional<QString> errorText_;
  std::optional<double> progress_;
  int lastPercent_ = -2;
  Stage stage_ = Stage::idle;
  QPointer<AppUpdateCard> card_;
  bool cardForced_ = false;
  int cardGeneration_ = 0;
};

}  // namespace brivel
