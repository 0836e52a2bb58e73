#include "app/features/companion/domain/pansion_finance_info.h"

#include "app/core/utils/json_read.h"
#include "app/features/companion/domain/companion_json.h"

namespace brivel {

PansionFinanceInfo PansionFinanceInfo::fromJson(const QJsonObject& row) {
  using namespace companion_json;
  PansionFinanceInfo info;
  info.id = asNullableInt(row.value(QLatin1StringView("id"))).value_or(0);
  info.name = text(row, {"name", "title"}, QStringLiteral("پانسیون ") + QString::number(info.id));
  info.isDayCare = asBool(jsonValue(row, {"isDayCare", "dayCare", "isDaycare"}));
  info.active = asBool(jsonValue(row, {"active", "isActive"}));
  info.deleted = asBool(jsonValue(row, {"isDeleted", "deleted"}));
  info.providerId = asNullableInt(row.value(QLatin1StringView("providerId")));
  info.companionId = asNullableInt(row.value(QLatin1StringView("companionId")));
  info.commission = jsonNumber(row, {"commission", "commissionPercent", "commissionAmount"});
  info.commissionIsPercent = !asBool(jsonValue(row, {"commissionIsFixed", "isFixedCommission"}));
  return info;
}

}  // namespace brivel
