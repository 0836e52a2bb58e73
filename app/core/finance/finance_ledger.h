// The ledger's rules: the time window and the settlement filter, the totals of what passes, the
// summary per Jalali month and the CSV the provider's accountant receives. Indices into the
// data's transactions stand for the items that pass, so a refresh copies no rows.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

#include "app/core/finance/finance_data.h"

namespace brivel {

enum class FinancePeriod { all, week, month, quarter };
inline constexpr std::array<FinancePeriod, 4> kFinancePeriods{FinancePeriod::all, FinancePeriod::week,
                                                              FinancePeriod::month, FinancePeriod::quarter};
QString financePeriodLabel(FinancePeriod period);
// None for all times.
std::optional<int> financePeriodDays(FinancePeriod period);

enum class FinanceFilter { all, payable, settled };

// The indices of the items that pass, in list order. With a day count an item passes when it has
// a date whose whole days to `now` (truncated) stay below the count; a future date always passes.
QList<int> filterLedger(const QList<FinanceTransaction>& items, FinancePeriod period, FinanceFilter filter,
                        const QDateTime& now);

struct FinanceLedgerTotals {
  int count = 0;
  double totalAmount = 0;
  double siteShare = 0;
  double providerShare = 0;
};
FinanceLedgerTotals ledgerTotals(const QList<FinanceTransaction>& items, const QList<int>& passing);

struct FinanceMonthBucket {
  int key = 0;  // Jalali year × 100 + month
  QString name;  // month name, a blank, the year in Persian digits
  int count = 0;
  double net = 0;
  friend bool operator==(const FinanceMonthBucket&, const FinanceMonthBucket&) = default;
};
inline constexpr int kMonthlySummaryRows = 6;
// The buckets of the dated items that pass by the Jalali month of each date's own calendar day,
// newest first, at most six; empty when fewer than two months hold items.
QList<FinanceMonthBucket> monthlySummary(const QList<FinanceTransaction>& items, const QList<int>& passing);

// The CSV of the items that pass: a header and one line per item, every cell quoted with its
// quotes doubled, "," between cells, "\n" between lines, none after the last, no byte-order mark.
// A server text that a spreadsheet would run as a formula gets a leading apostrophe.
QString ledgerCsv(const QList<FinanceTransaction>& items, const QList<int>& passing, const FinanceLabels& labels);

}  // namespace brivel
