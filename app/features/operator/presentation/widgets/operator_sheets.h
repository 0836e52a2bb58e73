// The operator desk's three sheets over one reserve and its pet: the reserve's file (read only,
// with the pet's latest records, the chat and the call), the result and cost report, and the
// pet's medical file with its add form. Each is shown through the overlay host, reaches the back
// end only through the opening page's view model and drops answers that come after it closed.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

#include "app/core/design/app_radius.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/operator/domain/operator_records.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppCard;
class AppSearchField;
class AppSwitchTile;
class AppTextField;
class FinalAmountField;
class HttpClient;
class OperatorDashboardViewModel;
class StatusChoiceCard;

// A bordered card without shadow around `body`, `padding` on every side.
AppCard* operatorFlatCard(QWidget* body, int padding = AppSpacing::md);

// --- Reserve detail -----------------------------------------------------------------------

// "#,### تومان" with Latin digits.
QString operatorMoney(double amount);
// The operator's final price when set, else the price less the discounts; never below 0.
double operatorFinalAmount(const OperatorReserveItem& item);
QList<ReserveInfoRow> operatorInvoiceRows(const OperatorReserveItem& item);
QList<ReserveInfoRow> operatorNoteRows(const OperatorReserveItem& item, bool medical);
bool operatorIsMedical(const OperatorReserveItem& item);
// "پرونده رزرو #" and the reserve code, or the id without one.
QString operatorDetailTitle(const OperatorReserveItem& item);
// The kit's detail of `item` with the call and chat actions given (either may be empty).
ReserveDetailData operatorDetailData(const OperatorReserveItem& item, std::function<void()> onJoinCall, std::function<void()> onChat);
// Where chat and call go: the centre's pages, the booker's name percent-encoded.
QString operatorChatLocation(const OperatorReserveItem& item);
QString operatorCallLocation(const OperatorReserveItem& item);

struct OperatorSheetDeps {
  HttpClient* client = nullptr;                           // DioClient's when null
  std::function<void(const QString& location)> navigate;  // the router's go when empty
};

// Toasts of a sheet go to the page that opened it (which outlives the sheet).
class OperatorSheetToasts {
 public:
  void setToastContext(QWidget* context) { toastContext_ = context; }

 protected:
  void toast(QWidget* self, const QString& text, std::optional<ToastType> type = std::nullopt) const;

 private:
  QPointer<QWidget> toastContext_;
};

class OperatorReserveDetailSheet : public QWidget, public OperatorSheetToasts {
  Q_OBJECT
 public:
  static inline const QString kNoRecords = QStringLiteral("سابقه\u200cای در پرونده این پت ثبت نشده است.");
  static constexpr int kShownRecords = 5;

  OperatorReserveDetailSheet(OperatorReserveItem item, OperatorDashboardViewModel* viewModel, OperatorSheetDeps deps = {}, QWidget* parent = nullptr);

  const OperatorReserveItem& shown() const { return refreshed_ ? *refreshed_ : item_; }
  bool recordsLoaded() const { return records_.has_value(); }

 Q_SIGNALS:
  void rebuilt();

 private:
  QCoro::Task<void> loadRecords();
  QCoro::Task<void> loadDetail();
  QCoro::Task<void> joinCall();
  void rebuild();
  QWidget* recordsSection();

  OperatorReserveItem item_;
  QPointer<OperatorDashboardViewModel> viewModel_;
  OperatorSheetDeps deps_;
  std::optional<OperatorReserveItem> refreshed_;
  std::optional<QList<OperatorPetRecord>> records_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
};

QCoro::Task<void> showOperatorReserveDetail(QWidget* context, OperatorReserveItem item, OperatorDashboardViewModel* viewModel, OperatorSheetDeps deps = {});

// --- Result and cost report ---------------------------------------------------------------

// Stuff and wages together, else the package price; none when neither is above 0.
double operatorReportStartAmount(const OperatorReserveItem& item);

class OperatorUpdateSheet : public QWidget, public OperatorSheetToasts {
  Q_OBJECT
 public:
  static constexpr qint64 kComplete = 35;
  static constexpr qint64 kCancelled = 36;
  static inline const QString kDescriptionNeeded = QStringLiteral("برای لغو نوبت، شرح ضروری است.");
  static inline const QString kStored = QStringLiteral("گزارش و وضعیت نوبت با موفقیت در سیستم ثبت شد.");
  static inline const QString kFailed = QStringLiteral("ثبت نتیجه انجام نشد؛ دوباره تلاش کنید.");

  OperatorUpdateSheet(OperatorReserveItem item, OperatorDashboardViewModel* viewModel, QWidget* parent = nullptr);

  qint64 chosenState() const { return stateId_; }
  void choose(qint64 stateId);
  bool unpaid() const { return unpaid_; }
  double amount() const;
  bool isBusy() const { return busy_; }
  AppTextField* description() const { return description_; }
  FinalAmountField* amountField() const { return amount_; }
  AppSwitchTile* unpaidSwitch() const { return unpaidSwitch_; }
  QList<StatusChoiceCard*> choices() const { return choices_; }
  AppButton* submitButton() const { return submit_; }
  QCoro::Task<void> submit();

 private:
  void refresh();

  OperatorReserveItem item_;
  QPointer<OperatorDashboardViewModel> viewModel_;
  qint64 stateId_;
  bool unpaid_;
  bool busy_ = false;
  AppTextField* description_;
  FinalAmountField* amount_;
  AppSwitchTile* unpaidSwitch_;
  QList<StatusChoiceCard*> choices_;
  AppButton* submit_;
};

QCoro::Task<void> showOperatorUpdateSheet(QWidget* context, OperatorReserveItem item, OperatorDashboardViewModel* viewModel);

// --- Pet records --------------------------------------------------------------------------

struct PetRecordsSheetArgs {
  qint64 userPetId = 0;  // 0: the pet has none
  QString petName;
  std::optional<QString> petPictureUrl;
  QString petKind;
  QString petBreed;
  QString petGender;
  QString petAge;
  QString petWeight;
  QString microChipCode;
  bool isSterile = false;
  QString specificDisease;
  QString specificMedicine;
  QString bookerName;
  QString bookerMobile;

  static PetRecordsSheetArgs of(const OperatorReserveItem& item);
};

// The pet's facts as (label, value), in order, the empty ones left out ("عقیم‌شده" always).
QList<std::pair<QString, QString>> petRecordFacts(const PetRecordsSheetArgs& pet);
// The records whose title, description or operator contains the trimmed query, any case.
QList<OperatorPetRecord> filterPetRecords(const QList<OperatorPetRecord>& records, const QString& query);

class PetRecordsSheet : public QWidget, public OperatorSheetToasts {
  Q_OBJECT
 public:
  static inline const QString kTitleNeeded = QStringLiteral("لطفاً عنوان سابقه بالینی را وارد کنید.");
  static inline const QString kAdded = QStringLiteral("سابقه بالینی با موفقیت در پرونده پزشکی پت ثبت شد.");
  static inline const QString kAddFailed = QStringLiteral("ثبت انجام نشد. دوباره امتحان کنید.");
  static inline const QString kEmpty = QStringLiteral("هنوز سابقه\u200cای در پرونده این پت ثبت نشده است.");
  static inline const QString kNoMatch = QStringLiteral("سابقه\u200cای مطابق جست\u200cوجو پیدا نشد.");
  static constexpr int kSearchFrom = 4;

  PetRecordsSheet(PetRecordsSheetArgs pet, OperatorDashboardViewModel* viewModel, QWidget* parent = nullptr);

  bool isFormOpen() const { return formOpen_; }
  void setFormOpen(bool open);
  bool isBusy() const { return busy_; }
  bool recordsLoaded() const { return records_.has_value(); }
  AppTextField* titleField() const { return title_; }
  AppTextField* descriptionField() const { return description_; }
  AppButton* formButton() const { return formButton_; }
  AppButton* addButton() const { return add_; }
  // The titles of the records on screen, in order.
  QStringList shownTitles() const;
  QCoro::Task<void> addRecord();

 Q_SIGNALS:
  void recordsShown();

 private:
  QCoro::Task<void> loadRecords();
  void refreshRecords();
  QWidget* header();
  QWidget* infoPanel();

  PetRecordsSheetArgs pet_;
  QPointer<OperatorDashboardViewModel> viewModel_;
  std::optional<QList<OperatorPetRecord>> records_;
  int generation_ = 0;
  bool formOpen_ = false;
  bool busy_ = false;
  AppButton* formButton_;
  QWidget* form_;
  AppTextField* title_;
  AppTextField* description_;
  AppButton* add_;
  AppSearchField* search_ = nullptr;
  QWidget* searchBox_ = nullptr;
  QVBoxLayout* recordsColumn_;
  QWidget* recordsContent_ = nullptr;
  QStringList shownTitles_;
};

QCoro::Task<void> showPetRecordsSheet(QWidget* context, PetRecordsSheetArgs pet, OperatorDashboardViewModel* viewModel);

}  // namespace brivel
