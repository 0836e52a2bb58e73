/*
 * Checks the ledger functions that narrow a list of transactions, total it, group it by month and
 * export it as text. filterLedger answers with positions in the list rather than copies, and
 * ledgerTotals, monthlySummary and ledgerCsv take the list together with such positions. The tests
 * pass hand-written positions to those three, so a failure there does not depend on the filter.
 * The current time is an argument of the filter, which lets a fixed moment stand in for the clock.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/core/finance/finance_ledger.h"

namespace brivel {
namespace {

QString fa(const char16_t* text) { return QString::fromUtf16(text); }

// No zone is given, so Qt reads this as local time. The window tests derive their dates from it
// and pass it as the current time, so the day of the run does not matter.
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0));

// The default share of 100 gives sums that are easy to predict. The date has no default, so an
// undated item has to be asked for with nullopt.
FinanceTransaction dated(std::optional<QDateTime> date, bool settled = false, double share = 100) {
  FinanceTransaction t;
  t.date = date;
  t.settled = settled;
  t.providerShare = share;
  return t;
}

// An item passes while its count of whole elapsed days is below 7, 30 or 90. An age of 6 d 23 h
// counts as 6 and stays in the week, while exactly 7 d counts as 7 and drops out. A future date
// passes every window; an undated item passes only when the period is all.
TEST(FinanceLedgerWindow, WholeDaysBeforeNowAgainstTheWindow) {
  const QList<FinanceTransaction> items{
      dated(kNow.addSecs(3600)),                          // 0: in the future
      dated(kNow.addDays(-6).addSecs(-23 * 3600)),        // 1: 6 d 23 h ago
      dated(kNow.addDays(-7)),                            // 2: exactly 7 d ago
      dated(kNow.addDays(-29).addSecs(-86399)),           // 3: just under 30 d
      dated(kNow.addDays(-30)),                           // 4: exactly 30 d
      dated(kNow.addDays(-89)),                           // 5
      dated(kNow.addDays(-90)),                           // 6
      dated(std::nullopt),                                // 7: undated
  };
  // The numbers are positions in items, so inserting an entry in the middle shifts the
  // expectations after it.
  const std::pair<FinancePeriod, QList<int>> cases[] = {
      {FinancePeriod::all, {0, 1, 2, 3, 4, 5, 6, 7}},
      {FinancePeriod::week, {0, 1}},
      {FinancePeriod::month, {0, 1, 2, 3}},
      {FinancePeriod::quarter, {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& [period, expected] : cases)
    EXPECT_EQ(filterLedger(items, period, FinanceFilter::all, kNow), expected) << financePeriodLabel(period).toStdString();
}

TEST(FinanceLedgerWindow, StatusFilterAfterTheWindowKeepsListOrder) {
  const QList<FinanceTransaction> items{dated(kNow, true), dated(kNow.addDays(-10), false), dated(std::nullopt, false),
                                        dated(kNow.addDays(-1), true)};
  EXPECT_EQ(filterLedger(items, FinancePeriod::all, FinanceFilter::payable, kNow), (QList<int>{1, 2}));
  EXPECT_EQ(filterLedger(items, FinancePeriod::all, FinanceFilter::settled, kNow), (QList<int>{0, 3}));
  // Both payable items fail the week: one is 10 days old and the other has no date.
  EXPECT_TRUE(filterLedger(items, FinancePeriod::week, FinanceFilter::payable, kNow).isEmpty());
  // Only the listed positions are summed: 100 + 100 = 200, where the whole list would give 400.
  const FinanceLedgerTotals totals = ledgerTotals(items, {0, 3});
  EXPECT_EQ(totals.count, 2);
  EXPECT_DOUBLE_EQ(totals.providerShare, 200);
}

TEST(FinanceMonthlySummary, BucketsByEachDatesOwnDayNewestFirst) {
  // 22:00 UTC on the last day of Esfand is already Farvardin in Tehran; the bucket follows the
  // date as carried, with no move to another zone.
  const QList<FinanceTransaction> items{
      dated(QDateTime(QDate(2025, 3, 21), QTime(0, 30)), false, 50),        // 1404/01/01
      dated(QDateTime(QDate(2025, 3, 20), QTime(22, 0), Qt::UTC), false, 70),  // 1403/12/30
      dated(QDateTime(QDate(2025, 3, 20), QTime(23, 30)), false, 30),       // 1403/12/30
      dated(std::nullopt, false, 1000),
  };
  // The undated item is passed in on purpose. It gets no bucket, and its share of 1000 would stand
  // out in either sum if it were counted.
  const QList<FinanceMonthBucket> buckets = monthlySummary(items, {0, 1, 2, 3});
  ASSERT_EQ(buckets.size(), 2);
  // The key is the Jalali year times 100 plus the month, 1404 * 100 + 1 = 140401, so comparing
  // keys as numbers orders them by time even across a new year.
  EXPECT_EQ(buckets[0], (FinanceMonthBucket{140401, fa(u"فروردین ۱۴۰۴"), 1, 50}));
  EXPECT_EQ(buckets[1], (FinanceMonthBucket{140312, fa(u"اسفند ۱۴۰۳"), 2, 100}));
}

TEST(FinanceMonthlySummary, NothingUnderTwoMonthsAndAtMostSixRows) {
  // Both dates fall in Esfand 1403, and the undated item adds no month, so there is only one month
  // and the summary stays empty.
  EXPECT_TRUE(monthlySummary({dated(kNow), dated(kNow.addDays(-1)), dated(std::nullopt)}, {0, 1, 2}).isEmpty());
  QList<FinanceTransaction> year;
  QList<int> all;
  // Stepping back by Gregorian months from the 10th lands in nine different Jalali months, more
  // than the summary may show.
  for (int m = 0; m < 9; ++m) {
    year << dated(kNow.addMonths(-m));
    all << m;
  }
  const QList<FinanceMonthBucket> buckets = monthlySummary(year, all);
  ASSERT_EQ(buckets.size(), kMonthlySummaryRows);
  // Together with the size check this pins the direction: the newest month comes first.
  EXPECT_GT(buckets.front().key, buckets.back().key);
}

TEST(FinanceLedgerCsv, ExactTextForEveryRole) {
  FinanceTransaction quoted = dated(QDateTime(QDate(2025, 3, 20), QTime(23, 0)), true);
  quoted.code = QStringLiteral("ORD-7");
  quoted.customerName = fa(u"علی \"پت\" رضایی");
  quoted.description = QStringLiteral("a,b");
  // Amounts are written as whole numbers without grouping, with halves going away from zero:
  // 1234.5 becomes 1235, 0.4 becomes 0 and -12.5 becomes -13.
  quoted.totalAmount = 1234.5;
  quoted.siteShare = 0.4;
  quoted.providerShare = -12.5;
  FinanceTransaction risky = dated(std::nullopt, false);
  // Text that starts with =, @, +, -, a tab or a carriage return gets a leading apostrophe, so
  // that a spreadsheet shows it instead of running it as a formula. The negative amount -13 above
  // gets none, since it is a number the ledger wrote itself.
  risky.code = QStringLiteral("=HYPERLINK(\"x\")");
  risky.customerName = QStringLiteral("@admin");
  risky.description = QStringLiteral("\t+1");
  risky.totalAmount = 0;
  risky.siteShare = 0;
  risky.providerShare = 0;
  FinanceTransaction more = dated(std::nullopt, false);
  more.customerName = QStringLiteral("-2");
  more.description = QStringLiteral("\rx");
  more.code = QStringLiteral("+9");

  const QString csv = ledgerCsv({quoted, risky, more}, {0, 1, 2}, FinanceLabels::clinic);
  // Every cell is quoted, numbers and empty dates included, and a quote inside a cell is doubled.
  // That keeps the comma in a,b and the carriage return inside their own cells.
  const QString expected = fa(
      u"\"تاریخ\",\"کد رزرو\",\"مشتری\",\"شرح\",\"مبلغ کل\",\"سهم بریول\",\"سهم شما\",\"وضعیت تسویه\"\n"
      u"\"1403/12/30\",\"ORD-7\",\"علی \"\"پت\"\" رضایی\",\"a,b\",\"1235\",\"0\",\"-13\",\"تسویه\u200cشده\"\n"
      u"\"\",\"'=HYPERLINK(\"\"x\"\")\",\"'@admin\",\"'\t+1\",\"0\",\"0\",\"0\",\"قابل تسویه\"\n"
      u"\"\",\"'+9\",\"'-2\",\"'\rx\",\"0\",\"0\",\"100\",\"قابل تسویه\"");
  EXPECT_EQ(csv.toStdString(), expected.toStdString());
  EXPECT_FALSE(csv.startsWith(QChar(0xFEFF)));
  EXPECT_FALSE(csv.endsWith(QLatin1Char('\n')));
  // Only the passing items, header alone for none.
  EXPECT_EQ(ledgerCsv({quoted, risky}, {}, FinanceLabels::seller).count(QLatin1Char('\n')), 0);
  // The role changes the header wording: the site's share is a commission for a seller and a plain
  // share for the clinic above.
  EXPECT_TRUE(ledgerCsv({quoted}, {}, FinanceLabels::seller).contains(fa(u"\"کمیسیون بریول\"")));
}

}  // namespace
}  // namespace brivel
