/*
 * Narrows a transaction list by period and settlement state, then builds totals, month rows and a
 * CSV from what passes. filterLedger runs first and returns positions in the list, not copies.
 * ledgerTotals, monthlySummary and ledgerCsv must get those positions together with the same
 * unchanged list, since they index it directly. Row order therefore follows the source list
 * throughout, except for the month rows, which are sorted by month.
 */
#include "app/core/finance/finance_ledger.h"

#include <QMap>

#include <algorithm>

#include "app/core/finance/finance_format.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/jalali.h"

namespace brivel {

QString financePeriodLabel(FinancePeriod period) {
  switch (period) {
    case FinancePeriod::week: return QStringLiteral("۷ روز");
    case FinancePeriod::month: return QStringLiteral("۳۰ روز");
    case FinancePeriod::quarter: return QStringLiteral("۹۰ روز");
    case FinancePeriod::all: break;
  }
  return QStringLiteral("همه\u200cی زمان\u200cها");
}

std::optional<int> financePeriodDays(FinancePeriod period) {
  switch (period) {
    case FinancePeriod::week: return 7;
    case FinancePeriod::month: return 30;
    case FinancePeriod::quarter: return 90;
    case FinancePeriod::all: break;
  }
  // No value means no limit, and filterLedger then skips the date test altogether.
  return std::nullopt;
}

QList<int> filterLedger(const QList<FinanceTransaction>& items, FinancePeriod period, FinanceFilter filter,
                        const QDateTime& now) {
  constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
  const std::optional<int> days = financePeriodDays(period);
  const qint64 nowMs = now.toMSecsSinceEpoch();
  QList<int> passing;
  passing.reserve(items.size());
  for (int i = 0; i < items.size(); ++i) {
    const FinanceTransaction& item = items[i];
    if (days) {
      // An item without a usable date passes only when the period has no limit.
      if (!item.date || !item.date->isValid()) continue;
      const qint64 ago = nowMs - item.date->toMSecsSinceEpoch();
      // Age counts in full 24-hour blocks back from `now`, not in calendar days. For a week, 6
      // days and 23 hours divides to 6 and stays, while exactly 7 days divides to 7 and drops out.
      // An item dated after `now` stays.
      if (ago > 0 && ago / kDayMs >= *days) continue;
    }
    // Any filter other than these two lets both settled and open items through.
    if (filter == FinanceFilter::payable && item.settled) continue;
    if (filter == FinanceFilter::settled && !item.settled) continue;
    passing.append(i);
  }
  return passing;
}

// Adds up only the passing rows, so the totals follow the chosen period and filter. No rows give
// zero sums.
FinanceLedgerTotals ledgerTotals(const QList<FinanceTransaction>& items, const QList<int>& passing) {
  FinanceLedgerTotals totals;
  totals.count = int(passing.size());
  for (const int i : passing) {
    totals.totalAmount += items[i].totalAmount;
    totals.siteShare += items[i].siteShare;
    totals.providerShare += items[i].providerShare;
  }
  return totals;
}

QList<FinanceMonthBucket> monthlySummary(const QList<FinanceTransaction>& items, const QList<int>& passing) {
  // The map keeps its keys sorted, which the newest-first walk at the end relies on.
  QMap<int, FinanceMonthBucket> buckets;
  for (const int i : passing) {
    const FinanceTransaction& item = items[i];
    if (!item.date || !item.date->isValid()) continue;
    // The day as the item carries it: no move to another zone.
    const JalaliDate jalali = toJalali(item.date->date());
    if (!jalali.isValid()) continue;
    // Year and month become one sortable number: month 2 of 1403 gives 140302, which stays below
    // 140401.
    const int key = jalali.year * 100 + jalali.month;
    auto it = buckets.find(key);
    // The first item of a month creates its bucket with zeros; the lines below then add that item
    // like any later one.
    if (it == buckets.end())
      it = buckets.insert(key, FinanceMonthBucket{key, jalaliMonthName(jalali.month) + QLatin1Char(' ') + toPersianDigits(QString::number(jalali.year)), 0, 0});
    it->count += 1;
    it->net += item.providerShare;
  }
  // A single month yields no rows at all. Undated items were left out above, so they do not help
  // to reach two.
  if (buckets.size() < 2) return {};
  QList<FinanceMonthBucket> newest;
  // cend() points past the last bucket, so the iterator steps back before it is read. The walk
  // stops at the row limit or at the oldest month.
  for (auto it = buckets.cend(); it != buckets.cbegin() && newest.size() < kMonthlySummaryRows;) newest.append(*--it);
  return newest;
}

namespace {

// A spreadsheet runs a cell that starts with one of these as a formula.
bool readsAsFormula(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

void appendCell(QString& out, const QString& text) {
  out += QLatin1Char('"');
  for (const QChar c : text) {
    // A quote inside a cell is doubled, so a"b is written as "a""b". The outer quotes let commas
    // and line breaks stay part of the cell.
    if (c == u'"') out += QLatin1Char('"');
    out += c;
  }
  out += QLatin1Char('"');
}

void appendServerCell(QString& out, const QString& text) {
  // The apostrophe goes in before the quoting and so sits inside the cell: =1+1 becomes "'=1+1".
  appendCell(out, readsAsFormula(text) ? QLatin1Char('\'') + text : text);
}

}  // namespace

QString ledgerCsv(const QList<FinanceTransaction>& items, const QList<int>& passing, const FinanceLabels& labels) {
  QString out;
  // Only an estimate to save reallocations; longer rows still fit because the string grows.
  out.reserve(128 + passing.size() * 96);
  const QStringList header{QStringLiteral("تاریخ"), QStringLiteral("کد ") + labels.unitLabel, QStringLiteral("مشتری"),
                           QStringLiteral("شرح"), QStringLiteral("مبلغ کل"), labels.platformShareLabel,
                           QStringLiteral("سهم شما"), QStringLiteral("وضعیت تسویه")};
  for (qsizetype c = 0; c < header.size(); ++c) {
    if (c > 0) out += QLatin1Char(',');
    appendCell(out, header[c]);
  }
  const QString settled = QStringLiteral("تسویه\u200cشده");
  const QString payable = QStringLiteral("قابل تسویه");
  for (const int i : passing) {
    const FinanceTransaction& item = items[i];
    // The break comes before each row, so the text has no trailing newline, and with no passing
    // rows it is the header alone.
    out += QLatin1Char('\n');
    // An undated item gets an empty quoted cell, which keeps the later columns in place.
    appendCell(out, financeDate(item.date));
    out += QLatin1Char(',');
    // Code, customer and description are free text from the item and take the formula check; the
    // date, amounts and status are produced here and do not.
    appendServerCell(out, item.code);
    out += QLatin1Char(',');
    appendServerCell(out, item.customerName);
    out += QLatin1Char(',');
    appendServerCell(out, item.description);
    for (const double amount : {item.totalAmount, item.siteShare, item.providerShare}) {
      out += QLatin1Char(',');
      // Plain appendCell keeps a negative amount as "-500", without the apostrophe that
      // appendServerCell would put before the minus sign.
      appendCell(out, financePlainAmount(amount));
    }
    out += QLatin1Char(',');
    appendCell(out, item.settled ? settled : payable);
  }
  return out;
}

}  // namespace brivel
