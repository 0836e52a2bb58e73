// The sheet in which a provider closes a delivered service: the packages really delivered
// (removed, restored, added from the venue's catalogue), the final amount, what was collected at
// the venue and whether the rest becomes the customer's debt, the invoice file and its review,
// an optional note. It sends nothing itself but through the invoice draft's savePending and the
// caller's submit, and closes only after the submit succeeded. Without packages, kind and draft
// (the operator desks) only the money section is shown.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/reserves/presentation/completion/reserve_complete_form_model.h"
#include "app/core/reserves/presentation/completion/reserve_completion_keys.h"

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppHint;
class AppIconButton;
class AppMoneyTile;
class AppSwitchTile;
class AppText;
class AppTextField;
class Clock;
class CompletionSection;
class FileChooser;
class ReserveInvoiceDraft;
class ReserveInvoicePanel;
class TimerSource;

using ReserveCompleteSubmit = std::function<QCoro::Task<void>(ReserveCompleteInput input)>;
using ReservePackagePick = std::function<QCoro::Task<std::optional<QList<ReserveCompletionPackage>>>(QList<qint64> chosenIds)>;

struct ReserveCompleteSheetArgs {
  ReserveCompleteSubmit onSubmit;
  double onlinePaid = 0;
  double total = 0;
  std::optional<ReserveBoardingStay> boarding;
  ReserveCatalog catalog;
  std::optional<double> debtBasePrice;  // the total when none
  ReserveInvoiceDraft* invoice = nullptr;
  std::optional<ReserveKind> kind;
  std::optional<QList<ReserveCompletionPackage>> packages;
  ReservePackagePick pickPackages;
  // Seams of the invoice panel.
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  FileChooser* chooser = nullptr;
};

class ReserveCompleteSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTwoColumnsFrom = 860;

  // `result` receives the submitted input just before the sheet closes.
  ReserveCompleteSheet(ReserveCompleteSheetArgs args, std::shared_ptr<std::optional<ReserveCompleteInput>> result,
                       QWidget* parent = nullptr);
  ~ReserveCompleteSheet() override;

  const ReserveCompleteFormModel& model() const { return model_; }
  bool busy() const;
  bool canClose() const;
  bool twoColumns() const { return twoColumns_; }
  ReserveInvoiceDraft* draft() const { return draft_; }
  ReserveInvoicePanel* invoicePanel() const { return invoicePanel_; }

  // The user's actions, also for tests and the kit's scenes.
  QCoro::Task<void> submit();
  QCoro::Task<void> addPackages();
  QCoro::Task<bool> applyAnalysis(ReserveInvoiceAnalysis analysis);
  void close();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildPackagesSection();
  QWidget* buildMoneySection();
  QWidget* buildFooter();
  void placeSections();
  void refresh();
  void refreshPackages();
  void refreshMoney();
  void refreshFooter();
  void syncField(AppTextField* field, const QString& text);

  ReserveCompleteSheetArgs args_;
  std::shared_ptr<std::optional<ReserveCompleteInput>> result_;
  ReserveCompleteFormModel model_;
  QPointer<ReserveInvoiceDraft> draft_;
  bool twoColumns_ = false;

  AppIconButton* closeButton_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QWidget* packagesSection_ = nullptr;
  QWidget* sideColumn_ = nullptr;
  QWidget* moneySection_ = nullptr;
  ReserveInvoicePanel* invoicePanel_ = nullptr;

  // Packages section.
  class StatusBadge* packageCount_ = nullptr;
  QVBoxLayout* tilesLayout_ = nullptr;
  QPointer<QWidget> tiles_;
  AppButton* pickButton_ = nullptr;
  AppHint* removedHint_ = nullptr;
  AppTextField* reasonField_ = nullptr;
  QVBoxLayout* restoreLayout_ = nullptr;
  QPointer<QWidget> restores_;
  AppText* packageTotal_ = nullptr;

  // Money section.
  AppTextField* daysField_ = nullptr;
  AppTextField* finalField_ = nullptr;
  AppButton* autoTotal_ = nullptr;
  AppMoneyTile* onlineTile_ = nullptr;
  AppMoneyTile* remainingTile_ = nullptr;
  QWidget* collectBox_ = nullptr;
  AppTextField* receivedField_ = nullptr;
  AppSwitchTile* notReceivedSwitch_ = nullptr;
  AppHint* debtHint_ = nullptr;   // warning tone
  AppHint* debtError_ = nullptr;  // the debt is above what may stay owed
  AppTextField* noteField_ = nullptr;
  AppButton* noteButton_ = nullptr;

  // Footer.
  AppHint* error_ = nullptr;
  AppText* finalLine_ = nullptr;
  AppButton* submitButton_ = nullptr;
  AppButton* cancelButton_ = nullptr;
};

// Opens the sheet on the overlay host of `context` and answers the submitted input, or none when
// the user closed the form. `key` holds the reserve's open-completion key (ReserveCompletionKeys::
// keyOf), taken by the caller before its first await and kept until the sheet closes, so one
// reserve has one form open wherever it is opened from; a key not held shows nothing (none).
QCoro::Task<std::optional<ReserveCompleteInput>> showReserveCompleteSheet(QWidget* context, ReserveCompleteSheetArgs args,
                                                                          ReserveCompletionKeyHold key);

}  // namespace brivel
