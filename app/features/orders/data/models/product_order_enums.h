// What classifies a product order: its stage (four values of the order's status and the
// cancelled value of its state), the customer's confirmation of receipt, and the state tabs of
// the orders page. The receipt's "userDelivery" integers are shared with the stand-in back end.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "app/core/theme/adaptive_color.h"

namespace brivel {

enum class ProductOrderState { pending, processing, shipped, delivered, cancelled };

// The status-code name a state shows ("ProductOrderStatus_Insert" …, "ProductOrderState_Canceled").
QString productOrderStateCode(ProductOrderState state);
// Its code id: 15 to 18, 21 for cancelled.
int productOrderStateValue(ProductOrderState state);
// The code's Persian title.
QString productOrderStateTitle(ProductOrderState state);
// The code's tone: pending amber, delivered green, cancelled red, processing and shipped blue.
AdaptiveColor productOrderStateColor(ProductOrderState state);
// Cancelled when `state` is the cancelled code's id, else fromValue(status).
ProductOrderState productOrderStateFromApi(int state, int status);
// The state whose value is `value`; pending for any other value.
ProductOrderState productOrderStateFromValue(int value);
const QList<ProductOrderState>& allProductOrderStates();

enum class OrderReceipt { awaiting, received, notReceived };

QString orderReceiptLabel(OrderReceipt receipt);
AdaptiveColor orderReceiptColor(OrderReceipt receipt);
// The "userDelivery" query value: 1 awaiting, 2 received, 3 not received.
int orderReceiptUserDelivery(OrderReceipt receipt);
const QList<OrderReceipt>& allOrderReceipts();

enum class OrderFilter { all, pending, processing, shipped, delivered, cancelled };

QString orderFilterLabel(OrderFilter filter);
// The state the tab selects; none for all.
std::optional<ProductOrderState> orderFilterState(OrderFilter filter);
const QList<OrderFilter>& allOrderFilters();

}  // namespace brivel
