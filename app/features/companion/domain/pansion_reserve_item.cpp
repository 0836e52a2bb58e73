#include "app/features/companion/domain/pansion_reserve_item.h"

#include "app/core/utils/json_read.h"

namespace brivel {

PansionReserveItem PansionReserveItem::fromJson(const QJsonObject& json) {
  PansionReserveItem item;
  item.id = jsonInteger(json, {"id"}).value_or(0);
  item.pansionId = jsonInteger(json, {"pansionId"}).value_or(0);
  item.price = jsonNumber(json, {"price", "totalPrice"}).value_or(0);
  item.walletPrice = jsonNumber(json, {"walletPrice"}).value_or(0);
  item.paymentPrice = jsonNumber(json, {"paymentPrice"}).value_or(0);
  item.discount = jsonNumber(json, {"discount", "rebatePrice"}).value_or(0);
  return item;
}

}  // namespace brivel
