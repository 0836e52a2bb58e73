// "/<root>/team": the staff of the shown clinic, trainer or groomer profile. Members are invited
// by mobile number with optional roles, switched on and off, re-roled and removed; a declined
// invitation can be sent again.
//
// One write per member runs at a time (its card is disabled meanwhile). Every write starts a new
// load generation and only the newest load applies, so a list read before a write never
// undoes what the write shows. The invite dialog stays open with what was typed until its
// write succeeds.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/role_panel/domain/role_records.h"

namespace brivel {

class AppPage;
class RolePageBody;
class RoleRepository;

// The typed mobile as eleven digits starting with "09", or none when it is no mobile number.
std::optional<QString> roleInviteMobile(const QString& typed);

class RoleTeamPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kLoadFailed = QStringLiteral("دریافت پرسنل انجام نشد.");
  static inline const QString kBadMobile = QStringLiteral("شماره‌ی موبایل درست نیست.");

  RoleTeamPage(std::shared_ptr<RoleRepository> repository, RoleProfile profile, QWidget* parent = nullptr);
  ~RoleTeamPage() override;

  QCoro::Task<void> load();
  // The invite dialog; its write runs with the dialog open.
  QCoro::Task<void> invite();
  QCoro::Task<bool> sendInvite(QString mobile, QList<qint64> roleIds);
  QCoro::Task<void> reinvite(RoleStaff member);
  QCoro::Task<void> setActive(RoleStaff member, bool active);
  QCoro::Task<void> editRoles(RoleStaff member);
  QCoro::Task<void> remove(RoleStaff member);

  const std::optional<QList<RoleStaff>>& staff() const { return staff_; }
  const std::optional<QString>& error() const { return error_; }
  bool isBusy(qint64 memberId) const { return busy_.contains(memberId); }
  // The name, else the mobile.
  static QString labelOf(const RoleStaff& member);

 private:
  // Runs `action` for the member (0: a new invitation), reloads after it and tells the outcome;
  // true when it succeeded. A member with a write running is left alone.
  QCoro::Task<bool> run(qint64 memberId, std::function<QCoro::Task<void>()> action, QString success);
  void render();
  QWidget* cardOf(const RoleStaff& member);

  std::shared_ptr<RoleRepository> repository_;
  RoleProfile profile_;
  std::optional<QList<RoleStaff>> staff_;
  std::optional<QString> error_;
  QSet<qint64> busy_;
  quint64 loads_ = 0;
  RolePageBody* body_ = nullptr;
};

}  // namespace brivel
