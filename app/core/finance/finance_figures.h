// What the figure tiles, the income chart and the income breakdown show of a FinanceData.
#pragma once

#include <QList>
#include <QString>

#include "app/core/finance/finance_data.h"

namespace brivel {

enum class FinanceTone { brand, success, warning, info, danger, violet };

struct FinanceFigure {
  QString label;
  double value = 0;
  bool isCount = false;  // written with the unit label instead of the currency
  FinanceTone tone = FinanceTone::brand;
};
// The tiles in order: total, net, payable (only when the role settles), the item count.
QList<FinanceFigure> financeFigures(const FinanceData& data, const FinanceLabels& labels);
// "۱۲ تومان" for amounts, "۱۲ سفارش" for counts.
QString figureText(const FinanceFigure& figure, const FinanceLabels& labels);
// Tiles stand in one row from this card width on, else two per row.
inline constexpr int kFiguresOneRowWidth = 900;
inline int figureColumns(int cardWidth, int tileCount) { return cardWidth >= kFiguresOneRowWidth ? tileCount : 2; }

inline constexpr int kChartItems = 16;
// The provider shares of the sixteen newest items, oldest first.
QList<double> incomeChartValues(const QList<FinanceTransaction>& newestFirst);
double incomeChartSum(const QList<FinanceTransaction>& newestFirst);

struct FinanceBar {
  QString label;
  double amount = 0;
  FinanceTone tone = FinanceTone::brand;
};
// The bars: the provider's net, the platform's deductions, and for roles that settle the settled
// and the payable amounts.
QList<FinanceBar> breakdownBars(const FinanceData& data, const FinanceLabels& labels);
// The one denominator of every bar: the total income, at least 1.
double breakdownDenominator(const FinanceData& data);
// amount ÷ denominator within 0 to 1.
double breakdownShare(double amount, double denominator);
// The share as a whole percentage in Persian digits with "٪".
QString sharePercent(double share);

}  // namespace brivel
