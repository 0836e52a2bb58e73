// Sample finance data covering each state the finance screen tells apart, dated relative to a
// given now so the time windows always have something to show.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/finance/finance_data.h"

namespace brivel::samples {

// A role that settles through the platform: 20 transactions (future, 6 d 23 h and 7 d old, an
// undated one, two either side of a Jalali month end, with and without code, lines, warning,
// kind), 6 settlements, 7 cards in every review state, banks with awkward prefixes.
FinanceData financeSettling(const QDateTime& now);
// A role that does not settle: one transaction, a negative net, 5 settlements, one card.
FinanceData financePlain(const QDateTime& now);
// Nothing loaded yet, or nothing there.
FinanceData financeEmpty();

// The bank list of the samples.
QList<FinanceBankOption> financeSampleBanks();

// "settling", "plain", "empty".
QStringList financeSampleNames();
std::optional<FinanceData> financeSample(const QString& name, const QDateTime& now);
// The labels each sample is shown with.
const FinanceLabels& financeSampleLabels(const QString& name);

// `count` generated transactions, newest first, one every few hours back from `now`.
QList<FinanceTransaction> generatedTransactions(int count, const QDateTime& now);

}  // namespace brivel::samples
