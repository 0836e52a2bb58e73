#include "app/features/companion/domain/companion_school_settlement.h"

#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

SchoolSettlement SchoolSettlement::fromJson(const QJsonObject& row) {
  using namespace pansion_json;
  SchoolSettlement settlement;
  const QString created = textForm(row.value(QLatin1StringView("createDate"))).trimmed();
  // A date without a zone is the server's local wall-clock time.
  if (QDateTime at = QDateTime::fromString(created, Qt::ISODateWithMs); at.isValid()) settlement.createDate = at.toLocalTime();
  settlement.paidPrice = number(row, {"paidPrice"});
  const QString tracking = isNull(row.value(QLatin1StringView("trackingCode"))) ? QString() : textForm(row.value(QLatin1StringView("trackingCode"))).trimmed();
  settlement.trackingCode = tracking == QLatin1String("null") ? QString() : tracking;
  settlement.itemCount = int(asInt(row.value(QLatin1StringView("itemCount"))));
  const QString card = textForm(asMap(row.value(QLatin1StringView("userBankCard"))).value(QLatin1StringView("cardNumber"))).trimmed();
  if (card.size() >= 4) settlement.cardLastFour = card.right(4);
  return settlement;
}

}  // namespace brivel
