// The state of the panel selection hub: loads everything the hub shows into one
// RoleSelectionData, drops answers that arrive after a reload, a sign-out or a change of the
// signed-in account, leaves for "/login" when the session expired, signs the user out, and opens
// a chosen panel. Every load first closes whatever panel session was open.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include "app/core/setup/panel_menu.h"
#include "app/features/auth/domain/role_selection_data.h"

namespace brivel {

class BrivelInboxNotification;
class CompanionIdentityCache;
class DioClient;
class HttpClient;
class NotificationInboxViewModel;
class ProviderActing;
class TokenStorage;

// What the hub touches outside itself; processDefaults() gives the process's own.
struct RoleSelectionDeps {
  DioClient* dio = nullptr;
  TokenStorage* tokens = nullptr;
  ProviderActing* acting = nullptr;
  CompanionIdentityCache* identityCache = nullptr;
  // May be null (tests without an inbox).
  NotificationInboxViewModel* inbox = nullptr;
  std::function<void(const QString& location)> goTo;
  // Desktop notifications: set up (true when they run) with its last error, and stopped.
  std::function<QCoro::Task<bool>()> initializeNotifications;
  std::function<std::optional<QString>()> notificationError;
  std::function<void()> unsubscribeNotifications;
  // Names the user whose guided-tour flags apply.
  std::function<void(const QString&)> setTourUser;

  static RoleSelectionDeps processDefaults();
};

// Closes every role session and enters `choice`: acting or not, its store id, its profile
// session, then goes to `location` or the choice's own route. Installs the acting-membership
// refresh as the client's forbidden hook the first time an acting choice is entered.
void enterRole(const RoleChoice& choice, const std::optional<QString>& location, DioClient& dio, ProviderActing& acting,
               const std::function<void(const QString&)>& goTo);

// The end of a signed-in session on this device, whichever exit it takes (sign-out, an expired
// session, a refused renewal): stops the desktop notifications and the inbox, leaves acting,
// closes every panel session, forgets the store id and the identity caches, and clears the
// stored tokens (a second time when the first clear fails). False when the tokens stayed.
QCoro::Task<bool> endSession(RoleSelectionDeps deps);

// Signing out: nothing of the account shows while the server is told (an unreachable server does
// not keep the session), then endSession. False when the tokens stayed.
QCoro::Task<bool> signOutOfDevice(RoleSelectionDeps deps);

// The hub's last choices for the signed-in account, but the panel entered last, as the chrome's
// menu lists them; opening one asks any unsaved page first, then enters it as the hub does.
QList<PanelMenuEntry> hubPanelMenuEntries(const RoleSelectionDeps& deps);

// The panel route an inbox location belongs to ("/dashboard" for orders and the store).
QString panelRouteOf(const QString& location);

class RoleSelectionViewModel : public QObject {
  Q_OBJECT
 public:
  enum class Status { loading, failed, ready };

  static inline const QString kAccountChanged = QStringLiteral("حساب کاربری تغییر کرده است؛ دوباره تلاش کنید.");
  static inline const QString kNoCurrentUser = QStringLiteral("اطلاعات کاربر جاری دریافت نشد.");
  static inline const QString kSignOutIncomplete =
      QStringLiteral("پاک کردن نشست روی این دستگاه انجام نشد؛ برای امنیت دوباره خارج شوید.");

  explicit RoleSelectionViewModel(RoleSelectionDeps deps, QObject* parent = nullptr);
  ~RoleSelectionViewModel() override;

  Status status() const { return status_; }
  // The last finished load's record; the empty record before and after a failure.
  const RoleSelectionData& data() const { return data_; }
  std::exception_ptr failure() const { return failure_; }
  bool isSigningOut() const { return signingOut_; }
  // A sign-out ran to its end: what the page shows belongs to a session that is gone.
  bool isSignedOut() const { return signedOut_; }
  quint64 loadGeneration() const { return loadGeneration_; }

  // Starts a new load; the screen follows only the newest one.
  void retry();
  // One load, as the screen runs it (public for tests). Fails with the account-changed error
  // when it became stale.
  QCoro::Task<RoleSelectionData> load();
  // Sets up the desktop notifications; the warning to show when they do not run.
  QCoro::Task<std::optional<QString>> prepareNotifications();
  // After the user confirmed: ends on "/login" with the local session cleared whatever the back
  // end answered; a local step that failed is reported through signOutProblem. Ignored while
  // one runs.
  QCoro::Task<void> signOut();
  // The page went away: every running load is stale.
  void dispose();

  void enter(const RoleChoice& choice, const std::optional<QString>& location = std::nullopt);
  // The candidates among the hub's choices for an inbox item's location; empty when none.
  QList<RoleChoice> candidatesFor(const QString& location) const;

 Q_SIGNALS:
  void changed();
  void signOutProblem(const QString& text);

 private:
  QCoro::Task<void> runLoad();
  QCoro::Task<QJsonObject> withProfilePicture(QJsonObject user);

  RoleSelectionDeps deps_;
  Status status_ = Status::loading;
  RoleSelectionData data_;
  std::exception_ptr failure_;
  bool signingOut_ = false;
  bool signedOut_ = false;
  quint64 loadGeneration_ = 0;
};

}  // namespace brivel
