#include "app/features/companion/domain/companion_school_reserve.h"

#include "app/core/utils/json_read.h"

namespace brivel {

std::optional<CompanionSchoolReserve> CompanionSchoolReserve::fromJson(const QJsonObject& json) {
  const std::optional<qint64> id = jsonInteger(json, {"id"});
  if (!id || *id <= 0) return std::nullopt;
  CompanionSchoolReserve reserve;
  reserve.id = *id;
  reserve.schoolId = jsonInteger(jsonObject(json, {"course"}), {"schoolId"})
                         .value_or(jsonInteger(jsonObject(json, {"school"}), {"id"}).value_or(0));
  reserve.price = jsonNumber(json, {"price"}).value_or(0);
  reserve.paymentPrice = jsonNumber(json, {"paymentPrice"}).value_or(0);
  reserve.rebatePrice = jsonNumber(json, {"rebatePrice"}).value_or(0);
  reserve.walletPrice = jsonNumber(json, {"walletPrice"}).value_or(0);
  return reserve;
}

}  // namespace brivel
