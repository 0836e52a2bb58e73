// The review of an invoice's financials: the printed totals, one card per printed row with its
// package binding, the editors of a row and of the totals, and the move of the accepted rows into
// the completion form. Everything is edited in place on the draft's analysis, after which the
// draft is told (reviewChanged) so the review counts as not applied and unconfirmed.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/reserves/domain/reserve_invoice_models.h"
#include "app/core/reserves/presentation/completion/reserve_complete_form_model.h"
#include "app/core/utils/state_error.h"

namespace brivel {

class ReserveInvoiceDraft;

// "وارد نشده" for none, else the amount in Persian digits (at most 8 decimals) and " تومان".
QString invoiceAmountText(std::optional<double> value);
// A typed amount: Persian, Arabic-Indic or Latin digits, "," "٬" and spaces ignored, "٫" as the
// decimal point; none when blank. Throws StateError unless it is a number from 0 to 10^15.
std::optional<double> invoiceNumber(const QString& text);

// The amount a row is shown by and its name: the first of the row total, the net amount, the
// unit price and the catalogue tariff; none (named "نیاز به ورود مبلغ") without any.
struct InvoiceRowAmount {
  std::optional<double> amount;
  QString name;
  bool isTariff = false;
};
InvoiceRowAmount invoiceRowAmount(const ReserveInvoiceSuggestion& row);
// "فاکتور، ردیف N · <amount name>" as a package row lists its invoice rows; each half keeps its
// words on one line, so a wrap falls only at the " · ".
QString invoiceRowLinkLabel(const ReserveInvoiceSuggestion& row, const InvoiceRowAmount& amount);

// A package label of a row: its candidate's name, else the catalogue's, else "پکیج <id>".
QString invoicePackageLabel(const ReserveInvoiceSuggestion& row, const QList<ReserveCompletionPackage>& catalog,
                            const QList<ReserveCompletionPackage>& reserved = {});

using InvoiceApply = std::function<QCoro::Task<bool>(ReserveInvoiceAnalysis analysis)>;

struct ReserveInvoiceReviewArgs {
  ReserveInvoiceDraft* draft = nullptr;  // must hold financials
  ReserveCatalog catalog;
  // The reserve's own packages: their names come first for a row's package.
  ReserveCatalog reserved;
  bool readOnly = false;
  bool locked = false;
  QSet<qint64> removedPackageIds;
  InvoiceApply onApply;  // none: no transfer button
  // Rows whose financial details are open, kept by the owner across rebuilds.
  QSet<QString>* openDetails = nullptr;
};

class ReserveInvoiceReview : public QWidget {
  Q_OBJECT
 public:
  explicit ReserveInvoiceReview(ReserveInvoiceReviewArgs args, QWidget* parent = nullptr);

  // What identifies a row card: the reviewed hash, the currency and the row's index.
  static QString rowKey(const ReserveInvoiceDraft& draft, const ReserveInvoiceSuggestion& row);

 private:
  QWidget* rowCard(int position);
  QCoro::Task<void> manual(int position);
  QCoro::Task<void> apply();

  ReserveInvoiceReviewArgs args_;
};

// The editors, shown as dialogs through the overlay host of `context`. The edit is dropped when
// the draft's financials changed meanwhile or its scope is gone.
QCoro::Task<void> editInvoiceRow(QWidget* context, ReserveInvoiceDraft* draft, int position, bool add = false);
QCoro::Task<void> editInvoiceTotals(QWidget* context, ReserveInvoiceDraft* draft);

// The shared editor dialog's content: one field per entry; it closes with a QVariantMap of every
// key to its raw text after the checks passed.
class ReserveInvoiceEditor : public QWidget {
  Q_OBJECT
 public:
  using Fields = QList<QPair<QString, QPair<QString, QString>>>;  // key → (label, text), in order

  ReserveInvoiceEditor(QString title, Fields fields, QWidget* parent = nullptr);
  // The check of the save button; the message of the first failing field, or none.
  static std::optional<QString> check(const QMap<QString, QString>& texts, const QStringList& order);

 private:
  void save();

  QStringList order_;
  QMap<QString, class AppTextField*> editors_;
  class AppHint* error_;
};

}  // namespace brivel
