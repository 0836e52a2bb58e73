// The state of the update check: the installed version, the release on offer and whether it must
// be installed. One check runs at a time; later callers share it.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/app_update/domain/app_release.h"
#include "app/core/app_update/domain/installed_app_version.h"
#include "app/core/platform/shared_task.h"

namespace brivel {

class AppUpdateRepository;

enum class AppUpdateStatus { idle, checking, available, unavailable, failed };

// Reads the installed version; none when it could not be read.
using InstalledVersionLoader = std::function<QCoro::Task<std::optional<InstalledAppVersion>>()>;

class AppUpdateViewModel : public QObject {
  Q_OBJECT
 public:
  // `installedVersion` empty: InstalledAppVersion::load().
  explicit AppUpdateViewModel(std::shared_ptr<AppUpdateRepository> repository,
                              InstalledVersionLoader installedVersion = {}, QObject* parent = nullptr);
  ~AppUpdateViewModel() override;

  // Completes when the check is over; never fails. A check in flight is joined, not repeated.
  QCoro::Task<void> check();
  // A check still in flight ends without announcing anything.
  void dispose();

  AppUpdateStatus status() const { return status_; }
  const std::optional<AppRelease>& release() const { return release_; }
  bool forced() const { return forced_; }
  const std::optional<QString>& errorText() const { return errorText_; }
  const std::optional<InstalledAppVersion>& installed() const { return installed_; }
  bool isChecking() const { return inFlight_ != nullptr; }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<void> runCheck();

  std::shared_ptr<AppUpdateRepository> repository_;
  InstalledVersionLoader installedVersion_;
  std::shared_ptr<SharedTask<void>> inFlight_;
  std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
  std::optional<InstalledAppVersion> installed_;
  AppUpdateStatus status_ = AppUpdateStatus::idle;
  std::optional<AppRelease> release_;
  bool forced_ = false;
  std::optional<QString> errorText_;
};

}  // namespace brivel
