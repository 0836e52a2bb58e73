// A provider's team over the back end, from both sides: the owner's admins, roles and the
// permission keys it may hand out, and the invited user's invitations and memberships. Keeping
// the acting membership fresh when the server starts refusing requests made under it.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include "app/core/network/http/http_types.h"
#include "app/core/provider_acting/provider_acting.h"

namespace brivel {

class HttpClient;

// An invitation the signed-in user received to become an admin of another provider.
struct ProviderInvite {
  int id = 0;
  QString providerName;
  QString roleName;

  static ProviderInvite fromJson(const QJsonObject& row);
};

// One admin of the owner's team.
struct ProviderStaffMember {
  int id = 0;  // the provider-user row: what delete, enable and role change name
  QString name;
  QString mobile;
  int roleId = 0;
  QString roleName;
  std::optional<bool> accepted;  // none while the invitation is pending
  bool active = true;

  // The name, or the mobile when it has none.
  QString title() const { return name.isEmpty() ? mobile : name; }

  static ProviderStaffMember fromJson(const QJsonObject& row);
};

struct ProviderRole {
  int id = 0;
  QString name;
  QString description;
  QStringList permissionKeys;  // each once, in the order read
  int userCount = 0;
  bool isTemplate = false;
  QString scope;
  int priority = 0;

  static ProviderRole fromJson(const QJsonObject& row);
};

// area.module.level, the level "View" or "Manage".
const QRegularExpression& permissionKeyPattern();
// The areas a provider may own and the modules of a panel, with their labels, in display order.
const QList<std::pair<QString, QString>>& scopeLabels();
const QList<std::pair<QString, QString>>& moduleLabels();
// The label of an area or module; none outside the tables.
std::optional<QString> scopeLabel(const QString& area);
std::optional<QString> moduleLabel(const QString& module);
QStringList scopeOrder();

// Every text that is a permission key, anywhere inside `node` (lists item by item, objects value
// by value), each once in the order found.
QStringList permissionKeysIn(const QJsonValue& node);

// Templates first, by the position of their scope in `order` (outside it: after the last), then
// by priority; the other roles keep their order.
QList<ProviderRole> sortProviderRoles(QList<ProviderRole> roles, const QStringList& order);

class ProviderTeamRepository {
 public:
  static inline const QString kMembershipPath = QStringLiteral("/api/EndUser/ProviderMembership");
  static inline const QString kInvitePath = QStringLiteral("/api/EndUser/ProviderUserInvite");
  static inline const QString kStaffPath = QStringLiteral("/api/Provider/ProviderUser");
  static inline const QString kRolePath = QStringLiteral("/api/Provider/ProviderUserRole");
  static inline const QString kPermissionPath = QStringLiteral("/api/Provider/ProviderPermission");
  // The owner's operations refuse locally while acting for another provider.
  static inline const QString kNotWhileActing = QStringLiteral("مدیریت تیم در حالت ادمین ارائه\u200cدهندهٔ دیگر ممکن نیست.");

  // `client` must outlive the repository. `acting` null: the process's.
  explicit ProviderTeamRepository(HttpClient& client, const ProviderActing* acting = nullptr);

  // The invited user's side.
  QCoro::Task<QList<ProviderMembership>> memberships();
  QCoro::Task<void> leave(int providerUserId);
  QCoro::Task<QList<ProviderInvite>> invites();
  QCoro::Task<void> answerInvite(int id, bool accept);

  // The owner's side.
  QCoro::Task<QList<ProviderStaffMember>> staff();
  QCoro::Task<void> invite(QString mobile, int roleId);
  QCoro::Task<void> deleteStaff(int id);
  QCoro::Task<void> setActive(int id, bool active);
  QCoro::Task<void> changeRole(int id, int roleId);
  QCoro::Task<QList<ProviderRole>> roles();
  QCoro::Task<void> saveRole(int id, QString name, QString description, QStringList permissionKeys);
  QCoro::Task<void> deleteRole(int id);
  QCoro::Task<QStringList> permissionKeys();

  // The body `saveRole` sends.
  static QByteArray roleBody(int id, const QString& name, const QString& description, QStringList permissionKeys);

 private:
  enum class Method { get, post, put, del };
  // The envelope rule of every operation: a refusal or a failed request throws ApiFailure with
  // the server's readable text or `fallback`; the answer is "data" when the body has it.
  QCoro::Task<QJsonValue> call(Method method, QString path, QString fallback, RequestBody body = RequestBody(), QueryItems query = QueryItems());
  void refuseWhileActing() const;

  HttpClient& client_;
  const ProviderActing* acting_;
};

// The list inside an answer: the answer itself, or its first "list", "items" or "data" that is one.
QJsonArray providerTeamRows(const QJsonValue& answer);

// Re-reads the memberships and re-enters the acting one with fresh data; when it is gone, acting
// ends and `goTo("/profiles")` runs. One run at a time; does nothing when not acting, or when the
// acting membership changed while the list loaded. Never fails.
QCoro::Task<void> refreshActingMembership(HttpClient& client, ProviderActing& acting, std::function<void(const QString&)> goTo);

}  // namespace brivel
