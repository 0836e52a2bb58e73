/*
 * Turns a FinanceData into the numbers behind the tiles, the chart and the breakdown bars. Tiles
 * and bars carry raw amounts with a tone. The text comes from figureText, and a bar's length from
 * breakdownShare with the denominator of breakdownDenominator. With a total of 1000 and a site
 * share of 200, the net bar is 800 / 1000 = 0.8, which sharePercent writes as 80 percent.
 */
#include "app/core/finance/finance_figures.h"

#include <algorithm>
#include <cmath>

#include "app/core/finance/finance_format.h"

namespace brivel {

QList<FinanceFigure> financeFigures(const FinanceData& data, const FinanceLabels& labels) {
  QList<FinanceFigure> figures{{QStringLiteral("کل درآمد"), data.totalIncome, false, FinanceTone::brand},
                               {QStringLiteral("درآمد خالص"), data.netIncome(), false, FinanceTone::success}};
  if (labels.showSettlement) figures.append({QStringLiteral("قابل تسویه"), data.payableAmount, false, FinanceTone::warning});
  // The count travels as a double like the amounts; the true flag makes figureText pick the unit
  // label over the currency.
  figures.append({labels.listTitle, double(data.itemCount), true, FinanceTone::violet});
  return figures;
}

QString figureText(const FinanceFigure& figure, const FinanceLabels& labels) {
  return financeMoney(figure.value) + QLatin1Char(' ') + (figure.isCount ? labels.unitLabel : labels.currency);
}

QList<double> incomeChartValues(const QList<FinanceTransaction>& newestFirst) {
  // With fewer than 16 items n is the list's size, and an empty list gives no values.
  const qsizetype n = std::min<qsizetype>(kChartItems, newestFirst.size());
  QList<double> values;
  values.reserve(n);
  // Walks backwards because the input is newest first while the chart runs from oldest to newest.
  for (qsizetype i = n - 1; i >= 0; --i) values.append(newestFirst[i].providerShare);
  return values;
}

double incomeChartSum(const QList<FinanceTransaction>& newestFirst) {
  const qsizetype n = std::min<qsizetype>(kChartItems, newestFirst.size());
  double sum = 0;
  // Covers the same n items as incomeChartValues, so the sum matches the drawn values.
  for (qsizetype i = 0; i < n; ++i) sum += newestFirst[i].providerShare;
  return sum;
}

QList<FinanceBar> breakdownBars(const FinanceData& data, const FinanceLabels& labels) {
  QList<FinanceBar> bars{{QStringLiteral("سهم شما از مبلغ کل"), data.netIncome(), FinanceTone::success},
                         {QStringLiteral("کسورات و کارمزد بریول"), data.siteShare, FinanceTone::danger}};
  if (labels.showSettlement) {
    bars.append({QStringLiteral("تسویه\u200cشده"), data.settledAmount, FinanceTone::info});
    bars.append({QStringLiteral("مانده قابل تسویه"), data.payableAmount, FinanceTone::warning});
  }
  return bars;
}

// The floor of 1 keeps a zero or negative total from becoming the divisor.
double breakdownDenominator(const FinanceData& data) { return std::max(data.totalIncome, 1.0); }

double breakdownShare(double amount, double denominator) {
  // Written as a negated comparison so that a NaN denominator also ends here with 0.
  if (!(denominator > 0) || !std::isfinite(amount)) return 0;
  // A negative net income gives an empty bar, and an amount above the total a full one.
  return std::clamp(amount / denominator, 0.0, 1.0);
}

QString sharePercent(double share) { return financeMoney(share * 100) + QStringLiteral("٪"); }

}  // namespace brivel
