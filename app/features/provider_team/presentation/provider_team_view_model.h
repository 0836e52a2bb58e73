// The state of the owner's team page: the roles (sorted), the admins, the keys the provider may
// hand out, the tab and the load error. Loads are numbered and only the newest one's answer
// applies, so a pull during the reload after a write never brings back what the write changed.
// Every write goes through `run`: sent once; when its answer is lost (or is a server error, or a
// delete meets 404) the team is read again and what the server holds decides what the user is
// told; when that read fails too, the doubt is kept and the same write's next press reads before
// it sends.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/widgets/app_toast.h"
#include "app/features/provider_team/data/provider_team_repository.h"

namespace brivel {

struct ProviderTeamSnapshot {
  QList<ProviderRole> roles;  // sorted
  QList<ProviderStaffMember> staff;
  QStringList keys;
};

class ProviderTeamViewModel : public QObject {
  Q_OBJECT
 public:
  enum class Tab { admins, roles };
  using Held = std::function<bool(const ProviderTeamSnapshot&)>;

  static inline const QString kOutcomeUnknown =
      QStringLiteral("معلوم نشد تغییر در سرور ثبت شد یا نه؛ فهرست دوباره خوانده می\u200cشود و تلاش بعدی پیش از ارسال آن را بررسی می\u200cکند.");

  // `client` outlives the view model; `acting` null: the process's.
  explicit ProviderTeamViewModel(HttpClient& client, const ProviderActing* acting = nullptr, QObject* parent = nullptr);

  bool isLoaded() const { return loaded_; }
  const std::optional<QString>& loadError() const { return error_; }
  const QList<ProviderRole>& roles() const { return snapshot_.roles; }
  const QList<ProviderStaffMember>& staff() const { return snapshot_.staff; }
  const QStringList& availableKeys() const { return snapshot_.keys; }
  Tab tab() const { return tab_; }
  void setTab(Tab tab);
  const std::shared_ptr<ProviderTeamRepository>& repository() const { return repository_; }

  QCoro::Task<void> load();

  // The page's operations: each tells the user through `toast` and answers whether it holds.
  QCoro::Task<bool> invite(QString mobile, int roleId);
  QCoro::Task<bool> changeRole(ProviderStaffMember member, int roleId);
  QCoro::Task<bool> toggleActive(ProviderStaffMember member);
  QCoro::Task<bool> deleteStaff(ProviderStaffMember member);
  QCoro::Task<bool> saveRole(int id, QString name, QString description, QStringList keys);
  QCoro::Task<bool> deleteRole(ProviderRole role);

  // The role name an admin's card shows: its own, the loaded role's of its id, or "—".
  QString roleNameOf(const ProviderStaffMember& member) const;

 Q_SIGNALS:
  void changed();
  void toast(const QString& text, ToastType type);

 private:
  QCoro::Task<ProviderTeamSnapshot> fetch();
  void apply(ProviderTeamSnapshot snapshot, int number);
  // `key` names the write for the doubt it may leave; `deletes` makes a 404 a question too.
  QCoro::Task<bool> run(QString key, std::function<QCoro::Task<void>()> write, QString successText, Held held, bool deletes = false);

  // Shared with every running request, so a page closed meanwhile leaves none dangling.
  std::shared_ptr<ProviderTeamRepository> repository_;
  ProviderTeamSnapshot snapshot_;
  bool loaded_ = false;
  std::optional<QString> error_;
  Tab tab_ = Tab::admins;
  int loads_ = 0;    // numbers handed out
  int applied_ = 0;  // the newest number applied
  // Writes whose outcome is still unknown, by key, with what says they were stored.
  QHash<QString, Held> doubts_;
};

}  // namespace brivel
