// The completion form's state and rules without any widget: what the fields hold, the amounts
// derived from them, the package changes, the checks before a submit and the building of what
// an invoice review moves into the form. The sheet (reserve_complete_sheet.h) shows it and
// forwards the user's edits here.
#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/reserves/domain/reserve_invoice_models.h"
#include "app/core/reserves/domain/reserve_kind.h"

namespace brivel {

// A trainer's stay priced by the day: the price without the stay, one day's price, the booked days.
struct ReserveBoardingStay {
  double base = 0;
  double daily = 0;
  int days = 0;
};

// The venue's choosable rows, one list shared by the flow, the form and the picker and refilled
// in place after a catalogue edit.
using ReserveCatalog = std::shared_ptr<QList<ReserveCompletionPackage>>;

// How many packages a completion of `kind` may hold; none without a limit.
std::optional<int> reservePackageLimit(std::optional<ReserveKind> kind);

struct ReserveCompleteFormInputs {
  qint64 total = 0;
  qint64 onlinePaid = 0;
  std::optional<ReserveBoardingStay> boarding;
  // None: operator mode, without the packages section.
  std::optional<QList<ReserveCompletionPackage>> packages;
  qint64 debtBasePrice = 0;
  std::optional<ReserveKind> kind;
  ReserveCatalog catalog;
  bool canPick = false;
};

struct ReserveCompleteFormFields {
  QString finalText;
  QString receivedText;
  QString daysText;
  QString noteText;
  QString removalReasonText;
  QList<qint64> removedIds;      // own packages removed, in the order removed
  QList<qint64> userRemovedIds;  // every id removed in this form (own or added)
  QList<ReserveCompletionPackage> added;
  bool notReceived = false;
  bool receivedEdited = false;
  bool receivedRequired = false;
  bool finalEdited = false;
  bool noteOpen = false;
  bool picking = false;
  bool submitting = false;
  std::optional<QString> error;
};

class ReserveCompleteFormModel {
 public:
  static constexpr qint64 kMaxAmount = 1'000'000'000'000'000;
  static constexpr int kMaxChanges = 100;
  static constexpr int kMaxReason = 1000;
  static constexpr int kMaxNote = 500;

  explicit ReserveCompleteFormModel(ReserveCompleteFormInputs inputs);

  const ReserveCompleteFormInputs& inputs() const { return inputs_; }
  ReserveCompleteFormFields& fields() { return fields_; }
  const ReserveCompleteFormFields& fields() const { return fields_; }

  // --- Derived values ---------------------------------------------------------------------
  qint64 finalValue() const;
  QList<ReserveCompletionPackage> packages() const;
  const QList<ReserveCompletionPackage>& ownPackages() const;
  QList<ReserveCompletionPackage> removedOwnPackages() const;
  qint64 packageTotal() const;
  qint64 addedTotal() const;
  qint64 removedTotal() const;
  qint64 online() const;
  qint64 remainder() const { return finalValue() - online(); }
  qint64 receivedValue() const;
  qint64 maxDebt() const;
  // What is left to collect at the venue (never below 0), what was collected of it, and the rest.
  qint64 dueAtVenue() const { return std::max<qint64>(0, remainder()); }
  qint64 collected() const { return std::clamp<qint64>(receivedValue(), 0, dueAtVenue()); }
  qint64 uncollected() const { return dueAtVenue() - collected(); }
  // The final amount the packages and stay days give: (typed days ? stay price : total) + added − removed.
  qint64 automaticFinal() const;
  bool isAdded(qint64 id) const;

  // --- Edits --------------------------------------------------------------------------------
  void editFinal(const QString& text);
  void editReceived(const QString& text);
  void editDays(const QString& text);
  void setNotReceived(bool value);
  void recomputeFinal();  // the automatic-total button
  void removePackage(qint64 id);
  void restorePackage(qint64 id);
  // Adds what the picker returned; false (with the error set) when the limit would be passed.
  bool addPicked(const QList<ReserveCompletionPackage>& picked);

  // What an accepted invoice review brings in, in order, or the message refusing it.
  std::variant<QString, QList<ReserveCompletionPackage>> analysisPackages(const ReserveInvoiceAnalysis& analysis) const;
  // Moves the packages in and, with `takeInvoiceAmount`, the invoice's final amount.
  void applyAnalysis(const QList<ReserveCompletionPackage>& packages, bool takeInvoiceAmount, std::optional<double> invoiceAmount);

  // The checks before a submit, in order; the message of the first that fails, else the body.
  std::variant<QString, ReserveCompleteInput> validate() const;

 private:
  void syncTotal();
  void onFinalChanged();
  std::optional<ReserveCompletionPackage> ownPackage(qint64 id) const;

  ReserveCompleteFormInputs inputs_;
  ReserveCompleteFormFields fields_;
};

}  // namespace brivel
