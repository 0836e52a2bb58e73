// The card of one clinic, trainer or groomer reserve (the reserves page, the dashboard, the staff
// desk), the notice of the owner's answer time it shows, and the two flows behind its buttons.
//
// A decision or an assignment belongs to the list that shows the card (RoleReserveRuns), not to
// the card: a list rebuilds and recycles its cards while a request runs, and the card built again
// shows the reserve busy, while the flow's end (its toast, the reload) runs whether or not its
// card is still there.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/features/role_panel/domain/role_reserve.h"

namespace brivel {

class AppButton;
class AppText;
class Clock;
class RolePanelSession;
class RoleRepository;
class Timer;
class TimerSource;
class VenueServiceThumb;

// The decisions and assignments running for one list, by reserve id. `context` is where their
// dialogs and toasts show (the page); it must outlive nothing: once it is gone a flow ends quietly.
class RoleReserveRuns : public QObject {
  Q_OBJECT
 public:
  explicit RoleReserveRuns(QWidget* context);

  QWidget* context() const { return context_; }
  bool busy(qint64 id) const { return running_.contains(id); }
  // Runs `flow` for `id` unless one runs for it already; `then(result)` follows while this lives.
  void run(qint64 id, std::function<QCoro::Task<bool>(QWidget* context)> flow, std::function<void(bool)> then);

 Q_SIGNALS:
  void busyChanged(qint64 id);

 private:
  QCoro::Task<void> runTask(qint64 id, std::function<QCoro::Task<bool>(QWidget*)> flow, std::function<void(bool)> then);

  QPointer<QWidget> context_;
  QSet<qint64> running_;
};

// Confirms (approve) or asks a reason (reject), reads the reserve again and sends nothing when it
// can no longer be decided (a warning), else sends the decision; toasts on `context` while it is
// shown. True once the server step was reached (the caller reloads), false when the user stepped
// back. Without `repository`, the session's.
QCoro::Task<bool> decideRoleReserve(QWidget* context, RolePanelSession& session, RoleReserve reserve, bool approve,
                                    std::shared_ptr<RoleRepository> repository = nullptr);
// Offers the team's active members who accepted their invitation, then stores the pick (or the
// removal) through the session's owner repository. True when the list should be read again: after
// a stored choice, and after a failed send, so the list shows what the server holds.
QCoro::Task<bool> assignRoleReserve(QWidget* context, RolePanelSession& session, RoleReserve reserve);

// The answer time of a waiting reserve: with the role's live banner, a countdown redrawn every
// second (red under 15 whole minutes or once expired, stronger for an urgent online reserve);
// without it, a static hint. Takes no room without a deadline.
class RoleDeadlineNotice : public QWidget {
  Q_OBJECT
 public:
  RoleDeadlineNotice(RoleReserve reserve, const Clock& clock, TimerSource& timers, QWidget* parent = nullptr);

  bool urgent() const { return urgent_; }
  bool expired() const { return expired_; }
  bool danger() const { return danger_; }
  QString title() const;
  QString message() const;
  QString countdown() const;

 private:
  void refresh();

  RoleReserve reserve_;
  const Clock& clock_;
  QPointer<Timer> timer_;
  bool urgent_ = false;
  bool expired_ = false;
  bool danger_ = false;
  AppText* title_ = nullptr;
  AppText* message_ = nullptr;
  AppText* countdown_ = nullptr;
  QWidget* frame_ = nullptr;
};

struct RoleReserveCardArgs {
  RolePanelSession* session = nullptr;  // required: pictures, the owner repository, the team
  RoleReserve reserve;
  std::function<void(const RoleReserve&)> onTap;  // none: the card is not tappable
  std::shared_ptr<RoleRepository> repository;     // for decisions; none: the session's
  std::function<void()> onChanged;                // after an action that asks for a reload
  RoleReserveRuns* runs = nullptr;                // the list's; none: the card keeps its own
  const Clock* clock = nullptr;                   // the system's when null
  TimerSource* timers = nullptr;                  // Qt's when null
  std::function<void(const QString&)> push;       // chat and call pages; the router's push when empty
};

class RoleReserveCard : public QWidget {
  Q_OBJECT
 public:
  explicit RoleReserveCard(RoleReserveCardArgs args, QWidget* parent = nullptr);

  const RoleReserve& reserve() const { return args_.reserve; }
  // The chips' texts, the money tiles' labels and the action buttons' labels, in order.
  QStringList chipTexts() const { return chips_; }
  QStringList moneyLabels() const { return money_; }
  QStringList actionLabels() const;
  bool tappable() const { return bool(args_.onTap); }
  bool busy() const;
  QString headerSubtitle() const { return subtitle_; }
  RoleDeadlineNotice* notice() const { return notice_; }
  VenueServiceThumb* thumb() const { return thumb_; }
  AppButton* button(const QString& label) const;

  void approve() { decide(true); }
  void reject() { decide(false); }
  void assign();

 private:
  void decide(bool approve);
  void showBusy();
  std::optional<QString> imageUrl() const;

  RoleReserveCardArgs args_;
  RoleReserveRuns* runs_;
  QStringList chips_;
  QStringList money_;
  QString subtitle_;
  RoleDeadlineNotice* notice_ = nullptr;
  VenueServiceThumb* thumb_ = nullptr;
  QList<AppButton*> buttons_;
  AppButton* approve_ = nullptr;
  AppButton* reject_ = nullptr;
  AppButton* assign_ = nullptr;
};

}  // namespace brivel
