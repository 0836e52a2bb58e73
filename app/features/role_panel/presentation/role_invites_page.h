// "/clinic-invites", "/coach-invites" and "/groomer-invites": the invitations the signed-in user
// has received to join a clinic's, trainer's or groomer's staff, each accepted or rejected once.
// The page stands outside the role's shell (the user need not own such a profile) and builds its
// own repository.
//
// One answer per invitation runs at a time, its buttons disabled meanwhile; only the newest load
// applies, and an answer makes every load begun before it stale, so a list read before the
// answer never brings the invitation back.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/features/role_panel/domain/role_records.h"

namespace brivel {

class HttpClient;
class RolePageBody;
class RoleRepository;

class RoleInvitesPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kLoadFailed = QStringLiteral("دریافت دعوت‌ها انجام نشد.");

  // Without `client`, the app's shared one.
  explicit RoleInvitesPage(const RolePanelDescriptor& descriptor, HttpClient* client = nullptr, QWidget* parent = nullptr);
  ~RoleInvitesPage() override;

  QCoro::Task<void> load();
  QCoro::Task<void> answer(RoleInvite invite, bool accept);

  const RolePanelDescriptor& descriptor() const { return descriptor_; }
  // None until the first load succeeds.
  const std::optional<QList<RoleInvite>>& invites() const { return invites_; }
  const std::optional<QString>& error() const { return error_; }
  bool isAnswering(int id) const { return answering_.contains(id); }

 private:
  void render();
  QWidget* card(const RoleInvite& invite);

  const RolePanelDescriptor& descriptor_;
  std::shared_ptr<RoleRepository> repository_;
  std::optional<QList<RoleInvite>> invites_;
  std::optional<QString> error_;
  // The answer running per invitation: true for an acceptance.
  QHash<int, bool> answering_;
  quint64 loads_ = 0;
  RolePageBody* body_ = nullptr;
};

}  // namespace brivel
