// A boarding reserve as the completion reads it: its id, its boarding centre and its amounts.
// The boarding panel reads the rest of the record itself.
#pragma once

#include <QJsonObject>

namespace brivel {

struct PansionReserveItem {
  qint64 id = 0;
  qint64 pansionId = 0;
  double price = 0;         // "price", else "totalPrice"
  double walletPrice = 0;
  double paymentPrice = 0;
  double discount = 0;      // "discount", else "rebatePrice"

  // Amounts as numbers or numeric text; 0 when absent.
  static PansionReserveItem fromJson(const QJsonObject& json);
};

}  // namespace brivel
