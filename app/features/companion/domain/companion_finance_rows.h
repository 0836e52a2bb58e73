// The rows of the centre's and the boarding centres' finance reports as finance ledger rows, and
// the income the centre dashboard shows. Pure.
#pragma once

#include <QJsonObject>
#include <QList>

#include "app/core/finance/finance_data.h"

namespace brivel::companion_finance {

// The first of "financeCompanionReserves", "transactions", "items", "list", "details", "reserves"
// and "incomes" that is a list: its object rows.
QList<QJsonObject> financeRows(const QJsonObject& report);
FinanceTransaction toFinanceTransaction(const QJsonObject& row);

// The report's total (the first of "totalCompanionShare", "totalIncome", "income", "wallet",
// "balance", "amount" that reads as a number) without the net share of boarding and school rows.
double centreIncome(const QJsonObject& report);

}  // namespace brivel::companion_finance
