/*
 * Reads finance reports whose key names vary, turning them into uniform transactions and one
 * income figure. financeRows() finds the list, toFinanceTransaction() converts a row, and
 * centreIncome() uses both to take boarding and school shares out of the reported total.
 * Alternative keys are given as lists to the shared readers.
 */
#include "app/features/companion/domain/companion_finance_rows.h"

#include <QJsonArray>

#include "app/features/companion/domain/companion_json.h"

namespace brivel::companion_finance {

using namespace companion_json;

QList<QJsonObject> financeRows(const QJsonObject& report) {
  // The first key holding an array wins, even an empty one: with "transactions" empty and "items"
  // filled, the result is empty. Elements that are not objects are dropped.
  for (const char* key : {"financeCompanionReserves", "transactions", "items", "list", "details", "reserves", "incomes"}) {
    const QJsonValue list = report.value(QLatin1StringView(key));
    if (!list.isArray()) continue;
    QList<QJsonObject> rows;
    for (const QJsonArray jsonList = list.toArray(); const QJsonValue& row : jsonList)
      if (row.isObject()) rows.append(row.toObject());
    return rows;
  }
  return {};
}

FinanceTransaction toFinanceTransaction(const QJsonObject& row) {
  FinanceTransaction t;
  t.code = text(row, {"reserveCode"});
  t.customerName = text(row, {"bookerFullName", "customerName", "userFullName"}, QStringLiteral("مشتری بریول"));
  t.isPansion = asBool(row.value(QLatin1StringView("isPansion")));
  t.settled = asBool(row.value(QLatin1StringView("permitted")));
  t.isSchool = asBool(row.value(QLatin1StringView("isSchool")));
  const bool consultation = asBool(row.value(QLatin1StringView("isConsultation")));
  const QString package = text(row, {"packageName"});
  QString byKind = QStringLiteral("رزرو خدمت");
  // The order settles rows with several flags: consultation comes before school, and school before
  // boarding. The package name, when present, replaces the kind's generic text, and byKind is
  // itself just the fallback for the description.
  if (consultation) {
    byKind = package.isEmpty() ? QStringLiteral("مشاوره آنلاین") : package;
    t.kindLabel = QStringLiteral("مشاوره");
  } else if (t.isSchool) {
    byKind = package.isEmpty() ? QStringLiteral("دوره مدرسه") : package;
    t.kindLabel = QStringLiteral("مدرسه");
  } else if (t.isPansion) {
    byKind = package.isEmpty() ? QStringLiteral("رزرو پانسیون") : package;
  }
  t.description =
      nestedText(row, {{"serviceName"}, {"assistanceName"}, {"companionAssistance", "assistance", "name"}, {"reserve", "serviceName"}, {"description"}}, byKind);
  const QDateTime date = dateTime(text(row, {"date", "createDate", "createdAt", "reserveDate", "paymentDate"}));
  // An unparsable date leaves the field at its default.
  if (date.isValid()) t.date = date;
  t.totalAmount = number(row, {"paymentPrice", "totalPrice", "grossAmount", "income", "amount", "price"});
  t.siteShare = number(row, {"siteShare", "deduction", "commission", "discountAmount", "brivelShare"});
  t.providerShare = number(row, {"companionShare", "netAmount", "payableAmount", "finalAmount"});
  // A missing or non-positive share is derived: a total of 100 with a site share of 20 gives 80.
  if (!(t.providerShare > 0)) t.providerShare = t.totalAmount - t.siteShare;
  t.statusLabel = text(row, {"statusLabel", "statusTitle", "status", "stateTitle"}, QStringLiteral("ثبت\u200cشده"));
  return t;
}

double centreIncome(const QJsonObject& report) {
  double income = number(report, {"totalCompanionShare", "totalIncome", "income", "wallet", "balance", "amount"});
  for (const QJsonObject& row : financeRows(report)) {
    const FinanceTransaction t = toFinanceTransaction(row);
    // A reported 500 with one boarding row of share 80 leaves 420; other rows change nothing.
    if (t.isPansion || t.isSchool) income -= t.providerShare;
  }
  return income;
}

}  // namespace brivel::companion_finance
