// The workspace of one clinic, trainer or groomer reserve: everything the panel knows about it and
// every action on it. Opened from the reserves page and, with an operator's repository, from the
// staff desk, where the owner's money details and owner-only actions are hidden and completion is
// the plain form on the operator path.
//
// Two copies: the reserve (header, state, deadline, closure notice, actions) and the detail (the
// rest), read silently when the sheet opens and both replaced by a fresh read after each action.
// One action runs at a time: a press while one runs (its dialog included) opens and sends nothing.
// The sheet answers its changed flag however it is closed.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/reserves/presentation/completion/provider_reserve_completion.h"
#include "app/features/role_panel/domain/role_reserve.h"

namespace brivel {

class Clock;
class HttpClient;
class ReserveWorkspace;
class RolePanelSession;
class RoleRepository;
class TimerSource;

enum class RoleSheetAction { approve, complete, chat, call, prescription, assign, reschedule, reject, cancel };

// The quick actions a reserve offers, in their order. `prescription`: the clinic's page is wired.
QList<RoleSheetAction> roleSheetActions(const RoleReserve& reserve, const QDateTime& now, bool asOperator, bool prescription);
QString roleSheetActionLabel(RoleSheetAction action, const RoleReserve& reserve);

// The "نوبت" section's rows (label, value), in order; the trainer's boarding reads as a stay.
QList<QPair<QString, QString>> roleSheetRows(const RoleReserve& reserve);
// The closure notice's lines of a rejected, expired or cancelled reserve (each once); none
// otherwise.
std::optional<QStringList> roleClosureLines(const RoleReserve& reserve);
// The packages section's total: the active lines' minutes (0 for a boarding stay).
int roleTotalMinutes(const RoleReserve& reserve);
// Whether the opening read's copy also becomes the reserve: the clinic's in-person reserve whose
// list row came without its trip.
bool adoptDetailWhenTripMissing(const RoleReserve& shown, const RoleReserve& detail);
// The shared completion's arguments: the reserve's owner as the venue, else `profileId`.
ProviderReserveCompletionArgs roleCompletionArgs(const RoleReserve& fresh, qint64 profileId);

struct RoleReserveSheetDeps {
  const Clock* clock = nullptr;        // the system's when null
  TimerSource* timers = nullptr;       // Qt's when null
  HttpClient* petClient = nullptr;     // the pet details' reads; DioClient's when null
  std::function<void(const QString&)> push;  // chat and call pages; the router's when empty
  // The clinic's prescription page; none: the action is not offered.
  std::function<void(const RoleReserve&)> prescription;
  ReserveCompletionEnvironment completion;  // the owner's completion flow
};

class RoleReserveSheet : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kOutdated =
      QStringLiteral("وضعیت این رزرو عوض شده است (مثلاً مهلت پاسخ تمام شد یا لغو شد)؛ جزئیات تازه شد.");
  static inline const QString kActionFailed = QStringLiteral("اقدام انجام نشد؛ دوباره تلاش کنید.");
  static inline const QString kNotCompletable = QStringLiteral("این رزرو در وضعیت فعلی قابل تکمیل نیست.");
  static inline const QString kFuture = QStringLiteral("زمان جدید باید در آینده باشد.");
  static inline const QString kCompletionOpen = QStringLiteral("فرم تکمیل این رزرو جای دیگری باز است.");

  // `changed` outlives the sheet: it is the answer of showRoleReserveSheet on every way out.
  RoleReserveSheet(RolePanelSession& session, RoleReserve reserve, std::shared_ptr<RoleRepository> repository, RoleReserveSheetDeps deps,
                   std::shared_ptr<bool> changed, QWidget* parent = nullptr);
  ~RoleReserveSheet() override;

  const RoleReserve& reserve() const { return reserve_; }
  const std::optional<RoleReserve>& detail() const { return detail_; }
  const RoleReserve& info() const { return detail_ ? *detail_ : reserve_; }
  bool busy() const { return busy_; }
  bool changed() const { return *changed_; }
  bool asOperator() const;
  ReserveWorkspace* workspace() const { return workspace_; }
  QStringList actionLabels() const;
  // Object names of the shown parts ("roleSheetPayment", "roleSheetTrip" …).
  bool shows(const QString& objectName) const;

  void approve();
  void reject();
  void cancel();
  void reschedule();
  void assign();
  void complete();
  void go(RoleSheetAction action);
  void close();

 Q_SIGNALS:
  void redrawn();
  void actionEnded();

 private:
  QCoro::Task<void> start();
  QCoro::Task<void> loadImages();
  QCoro::Task<void> decideFlow(bool approve);
  QCoro::Task<void> cancelFlow();
  QCoro::Task<void> rescheduleFlow();
  QCoro::Task<void> assignFlow();
  QCoro::Task<void> completeFlow();
  // Sends `action` (re-reading first when it needs a waiting reserve), re-reads and tells.
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> action, QString success, bool needsPending);
  // Takes a fresh read as both copies; false when the read failed or the sheet is gone.
  QCoro::Task<bool> refresh();
  bool begin();
  void end();
  void redraw();
  QWidget* build();
  void toast(const QString& text, int type);
  const Clock& clock() const;

  RolePanelSession& session_;
  RoleReserve reserve_;
  std::optional<RoleReserve> detail_;
  std::shared_ptr<RoleRepository> repository_;
  RoleReserveSheetDeps deps_;
  std::shared_ptr<bool> changed_;
  bool busy_ = false;
  QPointer<QWidget> completionDetails_;
  QString completionKey_;
  ReserveWorkspace* workspace_ = nullptr;
};

// Opens the sheet (a window-filling dialog from 900 wide, else a tall sheet); true when anything on
// the reserve may have changed, however it was closed. Without `repository`, the session's.
QCoro::Task<bool> showRoleReserveSheet(QWidget* context, RolePanelSession& session, RoleReserve reserve,
                                       std::shared_ptr<RoleRepository> repository = nullptr, RoleReserveSheetDeps deps = {});

}  // namespace brivel
