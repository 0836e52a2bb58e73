/*
 * Reads one row of the settlement history into a typed record, leaving a field at its default when
 * the row holds nothing usable.
 */
#include "app/features/companion/domain/companion_school_settlement.h"

#include "app/core/utils/dates.h"
#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

SchoolSettlement SchoolSettlement::fromJson(const QJsonObject& row) {
  using namespace pansion_json;
  SchoolSettlement settlement;
  const QString created = textForm(row.value(QLatin1StringView("createDate"))).trimmed();
  // Text that doesn't parse leaves createDate without a value.
  if (const QDateTime at = parseTehranWallClock(created); at.isValid()) settlement.createDate = at;
  settlement.paidPrice = number(row, {"paidPrice"});
  // Both a JSON null and the literal text "null" end as an empty code.
  const QString tracking = isNull(row.value(QLatin1StringView("trackingCode"))) ? QString() : textForm(row.value(QLatin1StringView("trackingCode"))).trimmed();
  settlement.trackingCode = tracking == QLatin1String("null") ? QString() : tracking;
  settlement.itemCount = int(asInt(row.value(QLatin1StringView("itemCount"))));
  const QString card = textForm(asMap(row.value(QLatin1StringView("userBankCard"))).value(QLatin1StringView("cardNumber"))).trimmed();
  // Keeps just the tail, so "12345678" is stored as "5678".
  if (card.size() >= 4) settlement.cardLastFour = card.right(4);
  return settlement;
}

}  // namespace brivel
