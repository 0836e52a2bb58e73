/*
 * Reads one row of the finance report into a PansionFinanceInfo without ever rejecting the row: a
 * field that cannot be read becomes none or its default. The two helpers accept numbers as well as
 * numeric text, while the flags accept only real JSON booleans.
 */
#include "app/features/companion/domain/pansion_finance_info.h"
#include "app/core/utils/exact_integer.h"

#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {
namespace {

// A JSON number goes through truncatedInt; anything else is parsed from its trimmed text form,
// which must be a whole integer: "12" reads as 12, "12.5" as none.
std::optional<int> financeInfoInteger(const QJsonValue& value) {
  if (value.isDouble()) return truncatedInt(value.toDouble());
  bool ok = false;
  const int parsed = pansion_json::textForm(value).trimmed().toInt(&ok);
  return ok ? std::optional<int>(parsed) : std::nullopt;
}

std::optional<double> financeInfoDecimal(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  bool ok = false;
  const double parsed = pansion_json::textForm(value).trimmed().toDouble(&ok);
  return ok ? std::optional<double>(parsed) : std::nullopt;
}

}  // namespace

PansionFinanceInfo PansionFinanceInfo::fromJson(const QJsonObject& row) {
  PansionFinanceInfo info;
  info.id = financeInfoInteger(row.value(QLatin1StringView("id"))).value_or(0);
  const QJsonValue name = row.value(QLatin1StringView("name"));
  info.name = pansion_json::isNull(name) ? QString() : pansion_json::textForm(name).trimmed();
  if (const QJsonValue daycare = row.value(QLatin1StringView("isDaycare")); daycare.isBool()) info.isDaycare = daycare.toBool();
  // A missing key yields an undefined value, which equals neither boolean, so active stays true
  // while deleted and hasCommission stay false.
  info.active = row.value(QLatin1StringView("active")) != QJsonValue(false);
  info.deleted = row.value(QLatin1StringView("deleted")) == QJsonValue(true);
  info.providerId = financeInfoInteger(row.value(QLatin1StringView("providerId")));
  info.companionId = financeInfoInteger(row.value(QLatin1StringView("companionId")));
  info.dailyCommissionPercent = financeInfoDecimal(row.value(QLatin1StringView("dailyCommissionPercent")));
  info.hourlyCommissionPercent = financeInfoDecimal(row.value(QLatin1StringView("hourlyCommissionPercent")));
  info.hasCommission = row.value(QLatin1StringView("hasCommission")) == QJsonValue(true);
  return info;
}

}  // namespace brivel
