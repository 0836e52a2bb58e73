// "/provider-staff": the home of a user acting as an admin of another provider. It lists the
// provider's centres the membership's role reaches (from the membership's centres, else one read
// per scope under the acting header), opens one in its own panel, leaves acting, and ends the
// collaboration. Leaving is sent while still acting (an EndUser path: no acting header, no
// refresh hook) and only a leave that holds ends acting, so a failure changes nothing.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/provider_acting/provider_acting.h"
#include "app/core/widgets/app_toast.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppPage;
class DioClient;
class HttpClient;

struct ProviderHubEntry {
  int id = 0;
  std::optional<QString> image;
  QString name;
  QString scope;  // "Store", "Clinic", "Groomer", "Coach", "Pansion" or "School"
  bool operator==(const ProviderHubEntry&) const = default;
};

// What the hub touches outside itself; processDefaults() gives the process's own.
struct ProviderStaffHubDeps {
  HttpClient* client = nullptr;
  ProviderActing* acting = nullptr;
  std::function<void(std::optional<QString>)> setStoreId;
  std::function<void(const QString& location)> goTo;
  // Opens a clinic, trainer, groomer or school for its panel.
  std::function<void(const QString& scope, int id)> openProfile;

  static ProviderStaffHubDeps processDefaults();
};

class ProviderStaffHubModel : public QObject {
  Q_OBJECT
 public:
  static inline const QString kLeaveUnknown =
      QStringLiteral("معلوم نشد ترک همکاری ثبت شد یا نه؛ تلاش بعدی پیش از ارسال آن را بررسی می\u200cکند.");

  explicit ProviderStaffHubModel(ProviderStaffHubDeps deps, QObject* parent = nullptr);

  const std::optional<QList<ProviderHubEntry>>& centers() const { return centers_; }
  const std::optional<QString>& error() const { return error_; }
  bool isLeaving() const { return leaving_; }
  // The scope labels a store-scoped membership misses ("فروشگاه" when no store entry came).
  QStringList missingScopes() const;
  const ProviderStaffHubDeps& deps() const { return deps_; }

  QCoro::Task<void> load();
  QCoro::Task<void> refresh();
  void open(const ProviderHubEntry& entry);
  void exit();
  // Ends the collaboration (the page has asked for confirmation).
  QCoro::Task<void> leave();

  // The entries a membership's own centres give, without a request.
  static QList<ProviderHubEntry> entriesOf(const ProviderMembership& membership);
  static std::optional<QString> scopeLabelOf(const QString& scope);

 Q_SIGNALS:
  void changed();
  void toast(const QString& text, ToastType type);

 private:
  QCoro::Task<QList<ProviderHubEntry>> currentStore(std::optional<int> storeId);
  QCoro::Task<QList<ProviderHubEntry>> panelsOf(QString scope);
  bool sameMembership(const std::optional<ProviderMembership>& before) const;

  ProviderStaffHubDeps deps_;
  std::optional<QList<ProviderHubEntry>> centers_;
  std::optional<QString> error_;
  bool leaving_ = false;
  bool refreshing_ = false;
  // A leave whose outcome stayed unknown: the next press reads the memberships first.
  bool leaveInDoubt_ = false;
  int loads_ = 0;
};

class ProviderStaffHubPage : public QWidget {
  Q_OBJECT
 public:
  explicit ProviderStaffHubPage(ProviderStaffHubDeps deps = ProviderStaffHubDeps::processDefaults(), QWidget* parent = nullptr);

  ProviderStaffHubModel& model() { return *model_; }
  // Asks, then leaves.
  QCoro::Task<void> leave();

 private:
  void render();

  ProviderStaffHubModel* model_;
  QVBoxLayout* body_;
  QWidget* shown_ = nullptr;
  AppButton* leaveButton_ = nullptr;
};

}  // namespace brivel
