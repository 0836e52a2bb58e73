// The ledger card: the role's transactions in a time window and, for roles that settle through
// the platform, by settlement status; their totals, a summary per Jalali month, the rows (six, or
// all of them built as they scroll into view) and the CSV copy for the accountant. The window,
// the filter and "show all" survive new data.
#pragma once

#include <QList>
#include <QWidget>

#include "app/core/finance/finance_data.h"
#include "app/core/finance/finance_ledger.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppChoiceChip;
class AppIconButton;
class AppText;
class Clock;
class FinanceFigureTile;
class FinanceLazyRows;

class FinanceLedgerSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCollapsedRows = 6;

  FinanceLedgerSection(FinanceLabels labels, Clock& clock, QWidget* parent = nullptr);
  void setTransactions(const QList<FinanceTransaction>& items);

  FinancePeriod period() const { return period_; }
  FinanceFilter filter() const { return filter_; }
  bool showsAll() const { return showAll_; }
  void setPeriod(FinancePeriod period);
  void setFilter(FinanceFilter filter);
  void setShowAll(bool showAll);
  // The items that pass, as indices into the transactions.
  const QList<int>& passing() const { return passing_; }
  // Puts the CSV of the passing items on the clipboard and confirms with a toast.
  void copyCsv();

  FinanceLazyRows* rows() const { return rows_; }
  AppButton* toggleButton() const { return toggle_; }
  AppIconButton* copyButton() const { return copy_; }
  QList<AppChoiceChip*> periodChips() const { return periodChips_; }
  QList<AppChoiceChip*> statusChips() const { return statusChips_; }
  bool showsMonthlySummary() const;
  bool showsEmptyText() const;
  QStringList totals() const;

 private:
  void refilter();
  void redraw();

  FinanceLabels labels_;
  Clock& clock_;
  QList<FinanceTransaction> items_;
  QList<int> passing_;
  FinancePeriod period_ = FinancePeriod::all;
  FinanceFilter filter_ = FinanceFilter::all;
  bool showAll_ = false;

  AppText* title_;
  AppIconButton* copy_;
  QList<AppChoiceChip*> periodChips_;
  QList<AppChoiceChip*> statusChips_;
  QList<FinanceFigureTile*> totals_;
  QWidget* summary_;
  QVBoxLayout* summaryRows_;
  QList<FinanceMonthBucket> shownBuckets_;
  FinanceLazyRows* rows_;
  bool rowsBound_ = false;
  AppText* empty_;
  AppButton* toggle_;
};

// One ledger item: its title and badge, the caption, the amounts, the extra lines and the warning.
class FinanceTransactionRow : public QWidget {
  Q_OBJECT
 public:
  FinanceTransactionRow(const FinanceLabels& labels, QWidget* parent = nullptr);
  void bind(const FinanceTransaction& item);

  QString title() const;
  QString caption() const;
  // "" when the role does not settle.
  QString badge() const;
  QStringList amountLabels() const;

 private:
  const FinanceLabels& labels_;
  AppText* title_;
  class StatusBadge* badge_;
  AppText* caption_;
  struct Amount {
    QWidget* box;
    AppText* label;
    class AnimatedNumberText* value;
  };
  QList<Amount> amounts_;
  QVBoxLayout* extras_;
  QList<FinanceAmountLine> shownLines_;
  std::optional<QString> shownWarning_;
};

}  // namespace brivel
