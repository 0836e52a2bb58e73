// The centre's decisions on one reservation, each a bottom sheet in the kit's ReserveSheetFrame
// that answers what the user chose (the caller talks to the view model): the cancel reason, the
// result draft, the new day and slot, the new assignee.
#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/companion/domain/companion_reservation_data.h"

Q_DECLARE_METATYPE(brivel::CompanionReservationResultDraft)
Q_DECLARE_METATYPE(brivel::CompanionRescheduleDraft)

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppSwitchTile;
class AppText;
class Clock;
class FinalAmountField;
class StatusChoiceCard;

// The one look of the sheets' text fields: a caption, a filled box whose outline takes the
// accent colour while it has focus.
AppTextFieldArgs companionSheetInput(const QString& label, int minLines, int maxLines);

// --- Cancel --------------------------------------------------------------------------------
class CompanionCancelSheet : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kReasonMissing = QStringLiteral("علت لغو را وارد کنید");
  explicit CompanionCancelSheet(const QString& reserveCode, QWidget* parent = nullptr);
  AppTextField* reason() const { return reason_; }
  AppButton* confirm() const { return confirm_; }
  void submit();

 private:
  AppTextField* reason_;
  AppButton* confirm_;
};
// The trimmed reason, or none when dismissed. `typed`: the reason of a cancel that failed, shown again.
QCoro::Task<std::optional<QString>> askCompanionCancelReason(QWidget* context, const QString& reserveCode, const QString& typed = {});

// --- Result --------------------------------------------------------------------------------
class CompanionResultSheet : public QWidget {
  Q_OBJECT
 public:
  // `typed` is what the user entered before a write that failed: the sheet opens with it.
  explicit CompanionResultSheet(CompanionReservation reservation, const std::optional<CompanionReservationResultDraft>& typed = std::nullopt,
                                QWidget* parent = nullptr);

  int chosenState() const { return state_; }
  void choose(int stateId);
  bool unpaid() const { return unpaid_; }
  bool canBeUnpaid() const;
  double total() const;
  FinalAmountField* amount() const { return amount_; }
  AppTextField* note() const { return note_; }
  AppSwitchTile* unpaidSwitch() const { return unpaidSwitch_; }
  QList<StatusChoiceCard*> choices() const { return choices_; }
  AppButton* submitButton() const { return submit_; }
  // What the sheet closes with.
  CompanionReservationResultDraft draft() const;
  QCoro::Task<void> submit();

 private:
  void refresh();

  CompanionReservation reservation_;
  int state_;
  bool unpaid_;
  FinalAmountField* amount_;
  AppTextField* note_;
  AppSwitchTile* unpaidSwitch_;
  QList<StatusChoiceCard*> choices_;
  QList<int> choiceIds_;
  AppButton* submit_;
};
QCoro::Task<std::optional<CompanionReservationResultDraft>> askCompanionResult(QWidget* context, const CompanionReservation& reservation,
                                                                              std::optional<CompanionReservationResultDraft> typed = std::nullopt);

// --- Reschedule ----------------------------------------------------------------------------
struct CompanionRescheduleSheetArgs {
  QString reserveCode;
  QString currentTime;
  // The slots of a day written "yyyy-MM-dd"; failures are shown in the slot area.
  std::function<QCoro::Task<QList<CompanionRescheduleSlot>>(QString day)> loadSlots;
  const Clock* clock = nullptr;  // the system's when null
  // The date question; the Jalali picker when empty.
  std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QString title, JalaliDatePickerArgs bounds)> pickDate;
  // The reason of a move that failed, shown again.
  QString typedReason;
};

class CompanionRescheduleSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDaysAhead = 120;
  static constexpr int kReasonLimit = 200;
  static inline const QString kReasonMissing = QStringLiteral("دلیل تغییر زمان را وارد کنید");
  static inline const QString kNoSlots = QStringLiteral("در این روز بازه\u200cی فعالی وجود ندارد.");

  explicit CompanionRescheduleSheet(CompanionRescheduleSheetArgs args, QWidget* parent = nullptr);

  // The picker's bounds now: today at 00:00 to now plus 120 days.
  JalaliDatePickerArgs dayBounds() const;
  const std::optional<QDate>& day() const { return day_; }
  const std::optional<QList<CompanionRescheduleSlot>>& slots() const { return slots_; }
  std::optional<qint64> selected() const { return selected_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  AppButton* dayButton() const { return dayButton_; }
  AppButton* submitButton() const { return submit_; }
  AppTextField* reason() const { return reason_; }
  // The slot tiles in the server's order ("companionRescheduleSlot_<id>").
  QList<QWidget*> slotTiles() const;
  QString dayIso() const;

  QCoro::Task<void> pickDay();
  // `day` stands for the picker's answer.
  QCoro::Task<void> chooseDay(QDate day);
  void select(qint64 companionTimeId);
  QCoro::Task<void> submit();

 private:
  void refreshSlots();
  QWidget* slotTile(const CompanionRescheduleSlot& slot);

  CompanionRescheduleSheetArgs args_;
  const Clock& clock_;
  std::optional<QDate> day_;
  std::optional<QList<CompanionRescheduleSlot>> slots_;
  std::optional<qint64> selected_;
  std::optional<QString> error_;
  bool loading_ = false;
  int dayGeneration_ = 0;
  AppButton* dayButton_;
  QWidget* slotArea_;
  QVBoxLayout* slotColumn_;
  AppTextField* reason_;
  AppText* counter_;
  AppButton* submit_;
};
QCoro::Task<std::optional<CompanionRescheduleDraft>> askCompanionReschedule(QWidget* context, CompanionRescheduleSheetArgs args);
// The toast after a move: its lines and whether it is of the error type (the customer got no SMS).
struct CompanionRescheduleToast {
  QString text;
  bool error = false;
};
CompanionRescheduleToast companionRescheduleToast(const CompanionRescheduleResult& result);

// --- Assignee ------------------------------------------------------------------------------
class CompanionAssigneeSheet : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kFailed = QStringLiteral("دریافت فهرست مسئول\u200cها انجام نشد. دوباره تلاش کنید.");
  static inline const QString kEmpty = QStringLiteral(
      "هیچ عضو فعال و تأییدشده\u200cای به این خدمت اختصاص داده نشده است. از بخش خدمات، ویرایش خدمت، اعضای تیم را برای این خدمت فعال کنید.");

  // `members` none: the list failed.
  CompanionAssigneeSheet(std::function<QCoro::Task<std::optional<QList<CompanionReservationAssignee>>>()> members,
                         std::optional<qint64> currentAssignee, QWidget* parent = nullptr);

  bool pending() const { return pending_; }
  std::optional<qint64> selected() const { return selected_; }
  void select(qint64 userId);
  AppButton* submitButton() const { return submit_; }
  QList<QWidget*> tiles() const;

 Q_SIGNALS:
  void loaded();

 private:
  QCoro::Task<void> load(std::function<QCoro::Task<std::optional<QList<CompanionReservationAssignee>>>()> members);
  void showMembers(const std::optional<QList<CompanionReservationAssignee>>& members);
  void refresh();

  std::optional<qint64> current_;
  std::optional<qint64> selected_;
  bool pending_ = true;
  QList<CompanionReservationAssignee> members_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  AppButton* submit_ = nullptr;
};
QCoro::Task<std::optional<qint64>> askCompanionAssignee(
    QWidget* context, std::function<QCoro::Task<std::optional<QList<CompanionReservationAssignee>>>()> members,
    std::optional<qint64> currentAssignee);

}  // namespace brivel
