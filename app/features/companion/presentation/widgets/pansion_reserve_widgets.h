// The pieces of a boarding reserve that the reserves page and the per-centre reserves sheet
// share: the centre's decision bar, the required-reason dialog, cancelling with a reason, and the
// details sheet with the data it shows.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/companion/domain/companion_pansion_data.h"

class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppText;
class Clock;
class CompanionPansionRepository;

// A boarding sheet's list area: it scrolls, and each render hands it a whole new body.
QScrollArea* makePansionSheetScroll(QWidget* parent, const QString& name);
void setPansionSheetBody(QScrollArea* scroll, QWidget* body);
// What a sheet's list shows in place of rows: `icon` over `text` (named `textName`), with a
// retry button (named `textName` + "Retry") when `retry` is given.
void addPansionSheetNotice(QVBoxLayout* list, AppIcon icon, AdaptiveColor color, const QString& text, const QString& textName,
                           std::function<void()> retry = {});
void addPansionSheetSpinner(QVBoxLayout* list);
// The side margin of a boarding sheet's list: wider on windows at least 1024 wide.
int pansionSheetSide(const QWidget* sheet);

// The repository every boarding page and sheet builds for itself, over DioClient's client.
std::shared_ptr<CompanionPansionRepository> makePansionRepository();

// A dialog that needs a reason before it lets the user go on.
struct PansionReasonDialog {
  QString title;
  QString message;
  QString fieldLabel;
  QString requiredError;
  QString submitLabel;

  static const PansionReasonDialog reject;
  static const PansionReasonDialog cancel;
};

// The trimmed reason, or none when the dialog was left (or no overlay host serves `context`).
// The field starts with `initial`. With `submit` the dialog runs it with the reason and closes
// only when it answers true: a failed write keeps the dialog and what was typed.
QCoro::Task<std::optional<QString>> askPansionReason(QWidget* context, PansionReasonDialog dialog, QString initial = {},
                                                      std::function<QCoro::Task<bool>(QString reason)> submit = {});

// A failure's own sentence when it is a state error (the server's words or the flow's), else
// `fallback`.
QString pansionFailureText(std::exception_ptr error, const QString& fallback);

// The colour of a status kind: success green, pending amber, danger red, the rest `other`.
AdaptiveColor pansionStatusColor(CompanionStatusKind kind, AdaptiveColor other);

// The deadline line of an awaiting reserve at `now`; none when the deadline does not read.
std::optional<QString> pansionDeadlineLine(const QString& deadline, const QDateTime& now);

// The approvals, rejections and cancels of one page or sheet, by reserve id. They outlive the
// cards that started them: a card rebuilt while its request runs shows its reserve busy, and the
// toast and the owner's reload follow the request's end whatever became of the card. While an
// action runs for a reserve (or its reason dialog is open) the same action on it is ignored.
class PansionReserveActions : public QObject {
  Q_OBJECT
 public:
  using Changed = std::function<QCoro::Task<void>()>;

  // `owner` shows the toasts and the reason dialogs; `onChanged` reloads it after each request.
  PansionReserveActions(QWidget* owner, std::shared_ptr<CompanionPansionRepository> repository, Changed onChanged);

  bool isDeciding(qint64 id) const { return deciding_.contains(id); }
  bool isCancelling(qint64 id) const { return cancelling_.contains(id) || asking_.contains(id); }
  // A reason whose write failed, offered again when its dialog reopens.
  QString draftReason(qint64 id) const { return drafts_.value(id); }

  QCoro::Task<void> approve(PansionReserveItem item);
  // Asks the reason and sends it from the dialog.
  QCoro::Task<void> reject(PansionReserveItem item);
  // Asks the reason, then cancels; true when the reserve was cancelled.
  QCoro::Task<bool> cancel(PansionReserveItem item);

 Q_SIGNALS:
  void busyChanged(qint64 id);

 private:
  using Request = std::function<QCoro::Task<void>(std::shared_ptr<CompanionPansionRepository> repository, qint64 id, QString reason)>;
  QCoro::Task<bool> askAndSend(PansionReserveItem item, PansionReasonDialog dialog, QSet<qint64> PansionReserveActions::*running, Request request,
                               QString successText, QString fallback);
  QCoro::Task<bool> send(qint64 id, QSet<qint64> PansionReserveActions::*running, std::function<QCoro::Task<void>()> request, QString successText,
                         QString fallback, bool awaitReload);
  QCoro::Task<void> settle(qint64 id, QSet<qint64> PansionReserveActions::*running);

  QPointer<QWidget> owner_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  Changed onChanged_;
  QSet<qint64> deciding_;
  QSet<qint64> cancelling_;
  QSet<qint64> asking_;
  QHash<qint64, QString> drafts_;
};

// The bar under a card whose reserve waits for the centre: the deadline, approve and reject. It
// shows the busy mark `actions` keeps for its reserve.
class PansionOwnerApprovalBar : public QWidget {
  Q_OBJECT
 public:
  PansionOwnerApprovalBar(PansionReserveItem item, PansionReserveActions* actions, const Clock* clock = nullptr, QWidget* parent = nullptr);

  bool isBusy() const;
  AppButton* approveButton() const { return approve_; }
  AppButton* rejectButton() const { return reject_; }
  std::optional<QString> deadlineText() const { return deadline_; }

  // What a tap does; a tap while a decision runs is ignored.
  QCoro::Task<void> approve();
  QCoro::Task<void> reject();

 private:
  void showBusy();

  PansionReserveItem item_;
  QPointer<PansionReserveActions> actions_;
  AppButton* approve_;
  AppButton* reject_;
  std::optional<QString> deadline_;
};

// The details of one reserve: the list row with the detail read put over it, and its pet.
ReserveDetailData pansionReserveDetailData(const PansionReserveItem& item, const QJsonObject& merged, const CompanionReservationPet& pet);
// The row with every entry of the detail read over it.
QJsonObject pansionMergedRow(const PansionReserveItem& item, const QJsonObject& detail);
// The pet of the details when its object does not read.
CompanionReservationPet pansionFallbackPet(const PansionReserveItem& item);

// The details sheet's content: a spinner while the detail and the pet are read (once per open),
// then the detail body, the completion details and, for a live reserve, the reschedule button.
class PansionReserveDetailsView : public QWidget {
  Q_OBJECT
 public:
  PansionReserveDetailsView(PansionReserveItem item, std::shared_ptr<CompanionPansionRepository> repository, QWidget* parent = nullptr);

  bool isBuilt() const { return built_; }
  const std::optional<ReserveDetailData>& data() const { return data_; }
  // Ends when the detail data is built.
  QCoro::Task<void> build();

 Q_SIGNALS:
  void built();

 private:
  void show(ReserveDetailData data);

  PansionReserveItem item_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  std::optional<ReserveDetailData> data_;
  bool built_ = false;
};

// Opens the details sheet of one reserve; ends when the sheet closes.
QCoro::Task<void> showPansionReserveDetails(QWidget* context, PansionReserveItem item, std::shared_ptr<CompanionPansionRepository> repository);

}  // namespace brivel
