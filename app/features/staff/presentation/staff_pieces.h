// What the four staff pages share: the gate before any content, the reserve card and sheet (the
// role panels' own, over an operator repository, so every reserve request goes to
// "/api/Operator/"), the role chips and the number format.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/role_panel/presentation/role_reserve_sheet.h"
#include "app/features/staff/data/staff_session.h"
#include "app/features/staff/domain/staff_reserve.h"

class QVBoxLayout;

namespace brivel {

class RolePanelSession;
class RoleRepository;
class RoleReserveRuns;
class StaffSession;
struct RolePanelDescriptor;

const RolePanelDescriptor& staffRoleDescriptor(StaffKind kind);

// The role views' context of one staff session: per role, an unloaded role session (the card
// and sheet draw from it) and the operator repository on the staff session's client, kept while
// the staff session lives, so a write's doubt outlives the sheet that sent it. A reset of the
// staff session (another account, another panel) starts the repositories afresh.
class StaffRoleViews : public QObject {
  Q_OBJECT
 public:
  static StaffRoleViews& of(StaffSession& session);
  RolePanelSession& session(StaffKind kind);
  const std::shared_ptr<RoleRepository>& repository(StaffKind kind);

 private:
  explicit StaffRoleViews(StaffSession& session);
  StaffSession& staff_;
  RolePanelSession* sessions_[3] = {};
  std::shared_ptr<RoleRepository> repositories_[3];
  quint64 resets_ = 0;
};

// `_n`: the value rounded half away from zero, Persian digits with grouping.
QString staffNumber(double value);

// Spinner, error with retry, "not a member yet", or the page's content, made once the session is
// loaded with a role and dropped when it is no longer.
class StaffGate : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(StaffSession& session)>;
  StaffGate(StaffSession& session, Builder builder, QWidget* parent = nullptr);

  enum class State { loading, failed, noWorkplace, content };
  State state() const { return state_; }
  QWidget* content() const { return content_; }

 private:
  void render();

  QPointer<StaffSession> session_;
  Builder builder_;
  State state_ = State::loading;
  bool first_ = true;
  QWidget* content_ = nullptr;
  QWidget* shown_ = nullptr;
  QVBoxLayout* layout_;
};

struct StaffCardDeps {
  const Clock* clock = nullptr;               // the session's when null
  TimerSource* timers = nullptr;              // Qt's when null
  std::function<void(const QString&)> push;   // chat and call; the router's when empty
};

// The role's card over the reserve's row, with the role's badge above when `showKind`.
QWidget* staffReserveCard(StaffSession& session, const StaffReserve& reserve, bool showKind, RoleReserveRuns* runs,
                          std::function<void(const StaffReserve&)> onTap, StaffCardDeps deps = {});

// The role's sheet over an operator repository; the panel is read again when it reports a change.
QCoro::Task<void> openStaffReserve(QWidget* context, StaffSession& session, StaffReserve reserve, RoleReserveSheetDeps deps = {});

// "همه" and one chip per role with their counts; nothing for a member of one role.
class StaffKindChips : public QWidget {
  Q_OBJECT
 public:
  StaffKindChips(StaffSession& session, std::optional<StaffKind> kind, std::function<void(std::optional<StaffKind>)> onSelect,
                 QWidget* parent = nullptr);
};

}  // namespace brivel
