/*
 * Maps the order enums to back-end codes, numbers, Persian labels and colours. An order state is
 * first turned into a code string, and its number, title and colour are then looked up by that
 * code in the shared status table, so those three follow the table rather than values kept here.
 * The way back compares an incoming number with the number of each listed state. Receipts and
 * filters don't use the table: their labels, colours and numbers are written out in the switches.
 */
#include "app/features/orders/data/models/product_order_enums.h"

#include "app/core/status/code_status.h"

namespace brivel {

// These strings are lookup keys for codeIdOf and codeStatus, so their spelling has to match the
// table exactly. Cancelled is the one key with the ProductOrderState_ prefix, in line with
// productOrderStateFromApi, which looks for it in the order's state number first.
QString productOrderStateCode(ProductOrderState state) {
  switch (state) {
    case ProductOrderState::pending: return QStringLiteral("ProductOrderStatus_Insert");
    case ProductOrderState::processing: return QStringLiteral("ProductOrderStatus_Proccess");
    case ProductOrderState::shipped: return QStringLiteral("ProductOrderStatus_Send");
    case ProductOrderState::delivered: return QStringLiteral("ProductOrderStatus_Delivered");
    case ProductOrderState::cancelled: return QStringLiteral("ProductOrderState_Canceled");
  }
  return {};
}

int productOrderStateValue(ProductOrderState state) { return codeIdOf(productOrderStateCode(state)); }

QString productOrderStateTitle(ProductOrderState state) {
  const std::optional<CodeStatus> status = codeStatus(productOrderStateCode(state));
  // A code without a table entry gives an empty title.
  return status ? status->title : QString();
}

AdaptiveColor productOrderStateColor(ProductOrderState state) {
  const std::optional<CodeStatus> status = codeStatus(productOrderStateCode(state));
  // The colour depends on the entry's kind, not on the order state itself, so two states of one
  // kind look the same; a missing entry counts as neutral.
  switch (status ? status->kind : CompanionStatusKind::neutral) {
    case CompanionStatusKind::pending: return AdaptiveColor(0xFFFFAD40, 0xFFA86400);
    case CompanionStatusKind::success: return AdaptiveColor(0xFF38CB89, 0xFF227A52);
    case CompanionStatusKind::danger: return AdaptiveColor(0xFFFE5A5A, 0xFFCB3232);
    case CompanionStatusKind::progress: return AdaptiveColor(0xFF5AA9F0, 0xFF1A56DB);
    case CompanionStatusKind::neutral: return AdaptiveColor(0xFF9AA6BA, 0xFF5F6B7D);
  }
  // Reached only by a kind outside the cases above; repeats the neutral pair.
  return AdaptiveColor(0xFF9AA6BA, 0xFF5F6B7D);
}

const QList<ProductOrderState>& allProductOrderStates() {
  // Built once, on the first call, so the returned reference stays valid for later callers.
  static const QList<ProductOrderState> all{ProductOrderState::pending, ProductOrderState::processing, ProductOrderState::shipped,
                                            ProductOrderState::delivered, ProductOrderState::cancelled};
  return all;
}

// Tries the states in list order and returns the first match; a number that matches none becomes
// pending.
ProductOrderState productOrderStateFromValue(int value) {
  for (ProductOrderState s : allProductOrderStates())
    if (productOrderStateValue(s) == value) return s;
  return ProductOrderState::pending;
}

// Cancellation in state outranks status: an order whose status still says delivered comes out as
// cancelled. Otherwise status alone decides.
ProductOrderState productOrderStateFromApi(int state, int status) {
  if (state == productOrderStateValue(ProductOrderState::cancelled)) return ProductOrderState::cancelled;
  return productOrderStateFromValue(status);
}

QString orderReceiptLabel(OrderReceipt receipt) {
  switch (receipt) {
    case OrderReceipt::awaiting: return QStringLiteral("در انتظار تأیید مشتری");
    case OrderReceipt::received: return QStringLiteral("تحویل گرفته");
    case OrderReceipt::notReceived: return QStringLiteral("تحویل نگرفته");
  }
  return {};
}

AdaptiveColor orderReceiptColor(OrderReceipt receipt) {
  switch (receipt) {
    case OrderReceipt::awaiting: return AdaptiveColor(0xFFFFAD40, 0xFFA86400);
    case OrderReceipt::received: return AdaptiveColor(0xFF38CB89, 0xFF227A52);
    case OrderReceipt::notReceived: return AdaptiveColor(0xFFFE5A5A, 0xFFCB3232);
  }
  return AdaptiveColor(0xFFFFAD40, 0xFFA86400);
}

int orderReceiptUserDelivery(OrderReceipt receipt) {
  switch (receipt) {
    case OrderReceipt::awaiting: return 1;
    case OrderReceipt::received: return 2;
    case OrderReceipt::notReceived: return 3;
  }
  return 0;
}

const QList<OrderReceipt>& allOrderReceipts() {
  static const QList<OrderReceipt> all{OrderReceipt::awaiting, OrderReceipt::received, OrderReceipt::notReceived};
  return all;
}

QString orderFilterLabel(OrderFilter filter) {
  switch (filter) {
    case OrderFilter::all: return QStringLiteral("همه");
    case OrderFilter::pending: return QStringLiteral("جدید");
    case OrderFilter::processing: return QStringLiteral("در حال پردازش");
    case OrderFilter::shipped: return QStringLiteral("ارسال\u200cشده");
    case OrderFilter::delivered: return QStringLiteral("تحویل\u200cشده");
    case OrderFilter::cancelled: return QStringLiteral("لغوشده");
  }
  return {};
}

// None means that the filter names no single state, which is the case for "all".
std::optional<ProductOrderState> orderFilterState(OrderFilter filter) {
  switch (filter) {
    case OrderFilter::all: return std::nullopt;
    case OrderFilter::pending: return ProductOrderState::pending;
    case OrderFilter::processing: return ProductOrderState::processing;
    case OrderFilter::shipped: return ProductOrderState::shipped;
    case OrderFilter::delivered: return ProductOrderState::delivered;
    case OrderFilter::cancelled: return ProductOrderState::cancelled;
  }
  return std::nullopt;
}

const QList<OrderFilter>& allOrderFilters() {
  static const QList<OrderFilter> all{OrderFilter::all,     OrderFilter::pending,   OrderFilter::processing,
                                      OrderFilter::shipped, OrderFilter::delivered, OrderFilter::cancelled};
  return all;
}

}  // namespace brivel
