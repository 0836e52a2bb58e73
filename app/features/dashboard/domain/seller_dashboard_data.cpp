/*
 * Reduces the replies that came to the figures and rows the home page shows.
 * assembleSellerDashboard picks out the paid orders first, because both the fallback income and
 * the revenue line are summed from them, then fills the counters and the latest orders from their
 * own replies. Other missing replies leave zeros or an empty list.
 */
#include "app/features/dashboard/domain/seller_dashboard_data.h"

#include "app/core/utils/dates.h"

namespace brivel {

namespace {

// Trimmed, blanks dropped, first occurrence kept.
void appendDistinct(QStringList& list, const QString& value) {
  const QString trimmed = value.trimmed();
  if (!trimmed.isEmpty() && !list.contains(trimmed)) list.append(trimmed);
}

}  // namespace

SellerDashboardOrder SellerDashboardOrder::of(const ProductOrder& order) {
  SellerDashboardOrder o;
  o.id = order.id;
  const QString name = order.customerName.value_or(QString()).trimmed();
  o.customerName = name.isEmpty() ? kFallbackName : name;
  o.total = order.price;
  // Stored as a number from the displayed state; the page turns it back into a state to filter and
  // label the row.
  o.statusId = productOrderStateValue(order.displayState());
  o.code = order.orderCode;
  o.isPaid = order.isPaid;
  for (const ProductOrderItem& item : order.items) {
    // Units, not lines: two items with counts 2 and 3 give 5.
    o.itemCount += item.count;
    appendDistinct(o.productNames, item.name);
    if (item.imageUrl) appendDistinct(o.images, *item.imageUrl);
  }
  o.createdAt = order.createDate;
  return o;
}

QDate sellerOrderDay(const QString& text) {
  // Today is Tehran's: a zoned text's UTC date would put an order made after Tehran's midnight
  // (20:30 UTC) on the day before.
  const QDateTime parsed = parseTehranWallClock(text);
  return parsed.isValid() ? parsed.date() : QDate();
}

QList<double> buildSellerRevenue(const QList<ProductOrderPtr>& orders, QDate today) {
  QList<double> sums(SellerDashboardData::kDays, 0.0);
  for (const ProductOrderPtr& order : orders) {
    if (!order || !order->createDate) continue;
    const QDate day = sellerOrderDay(*order->createDate);
    if (!day.isValid()) continue;
    const qint64 days = today.daysTo(day);
    // With 30 days kept, -29 lands on index 0 and 0 on index 29; -30 or 1 would index outside the
    // list.
    if (days < -(SellerDashboardData::kDays - 1) || days > 0) continue;
    sums[int(days) + SellerDashboardData::kDays - 1] += order->price;
  }
  return sums;
}

SellerDashboardData assembleSellerDashboard(const SellerDashboardParts& parts, QDate today) {
  QList<ProductOrderPtr> paid;
  if (parts.orders)
    for (const ProductOrderPtr& order : *parts.orders)
      if (order && order->isPaid) paid.append(order);

  SellerDashboardData data;
  if (parts.finance) {
    // A share of 0 is the server's figure too; only a missing summary falls back on the orders.
    data.income = parts.finance->totalStoreShare;
    data.orderCount = parts.finance->productOrderCount;
  } else {
    for (const ProductOrderPtr& order : paid) data.income += order->price;
    // Counts the paid orders of the fetched list only, unlike the server's figure above.
    data.orderCount = paid.size();
  }
  data.productCount = parts.productCount.value_or(0);
  // Filtered again by displayed state, so an order in this reply that shows another state is not
  // counted.
  if (parts.pending)
    for (const ProductOrderPtr& order : *parts.pending)
      if (order && order->displayState() == ProductOrderState::pending) ++data.pendingCount;
  data.revenue = buildSellerRevenue(paid, today);
  if (parts.orders)
    for (const ProductOrderPtr& order : *parts.orders) {
      // Tested against the rows already added, so null entries do not use up one of the six
      // places.
      if (data.recentOrders.size() == SellerDashboardData::kRecent) break;
      if (order) data.recentOrders.append(SellerDashboardOrder::of(*order));
    }
  return data;
}

}  // namespace brivel
