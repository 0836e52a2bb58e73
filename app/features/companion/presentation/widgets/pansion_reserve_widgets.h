// The pieces of a boarding reserve that the reserves page and the per-centre reserves sheet
// share: the centre's decision bar, the required-reason dialog, cancelling with a reason, and the
// details sheet with the data it shows.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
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
QCoro::Task<std::optional<QString>> askPansionReason(QWidget* context, PansionReasonDialog dialog);

// A failure's own sentence when it is a state error (the server's words or the flow's), else
// `fallback`.
QString pansionFailureText(std::exception_ptr error, const QString& fallback);

// The colour of a status kind: success green, pending amber, danger red, the rest `other`.
AdaptiveColor pansionStatusColor(CompanionStatusKind kind, AdaptiveColor other);

// The deadline line of an awaiting reserve at `now`; none when the deadline does not read.
std::optional<QString> pansionDeadlineLine(const QString& deadline, const QDateTime& now);

// The bar under a card whose reserve waits for the centre: the deadline, approve and reject.
class PansionOwnerApprovalBar : public QWidget {
  Q_OBJECT
 public:
  using Changed = std::function<QCoro::Task<void>()>;

  PansionOwnerApprovalBar(PansionReserveItem item, std::shared_ptr<CompanionPansionRepository> repository, Changed onChanged,
                          const Clock* clock = nullptr, QWidget* parent = nullptr);

  bool isBusy() const { return busy_; }
  AppButton* approveButton() const { return approve_; }
  AppButton* rejectButton() const { return reject_; }
  std::optional<QString> deadlineText() const { return deadline_; }

  // What a tap does; a tap while a decision runs is ignored.
  QCoro::Task<void> approve();
  QCoro::Task<void> reject();

 private:
  QCoro::Task<void> run(QCoro::Task<void> request, QString successText);
  void setBusy(bool busy);

  PansionReserveItem item_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  Changed onChanged_;
  AppButton* approve_;
  AppButton* reject_;
  std::optional<QString> deadline_;
  bool busy_ = false;
};

// Asks the cancel reason, then cancels; true when the reserve was cancelled.
QCoro::Task<bool> cancelPansionReserveWithReason(QWidget* context, PansionReserveItem item, std::shared_ptr<CompanionPansionRepository> repository);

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
