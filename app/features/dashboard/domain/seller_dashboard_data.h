// The seller's home dashboard: the income, the counters, the 30-day revenue line and the latest
// orders, assembled from four replies of which any three may be missing. Pure: the assembly
// takes the replies and today's date, so tests and the fuzz target feed it directly.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/features/finance/data/finance_records.h"
#include "app/features/orders/data/models/product_order.h"

namespace brivel {

struct SellerDashboardOrder {
  static inline const QString kFallbackName = QStringLiteral("مشتری بریول");

  QString id;
  QString customerName;
  double total = 0;
  int statusId = 0;
  QString code;
  qint64 itemCount = 0;
  bool isPaid = false;
  QStringList productNames;
  QStringList images;
  std::optional<QString> createdAt;

  static SellerDashboardOrder of(const ProductOrder& order);
  bool operator==(const SellerDashboardOrder&) const = default;
};

struct SellerDashboardData {
  static constexpr int kDays = 30;
  static constexpr int kRecent = 6;

  double income = 0;
  qint64 orderCount = 0;
  qint64 productCount = 0;
  qint64 pendingCount = 0;
  QList<double> revenue;  // kDays sums, index 0 = 29 days ago
  QList<SellerDashboardOrder> recentOrders;
  bool operator==(const SellerDashboardData&) const = default;
};

// What the four requests brought; none for a request that failed.
struct SellerDashboardParts {
  std::optional<FinanceStore> finance;
  std::optional<QList<ProductOrderPtr>> orders;
  std::optional<QList<ProductOrderPtr>> pending;
  std::optional<qint64> productCount;
};

// The daily sums of the orders' prices over the 30 days ending `today`. An order's day is the
// calendar date of its creation text as written, or its Tehran date when the text names a zone;
// orders without a readable date, after today or more than 29 days back count nowhere.
QList<double> buildSellerRevenue(const QList<ProductOrderPtr>& orders, QDate today);

// The calendar day of an order's creation text by the rule above; invalid when unreadable.
QDate sellerOrderDay(const QString& text);

SellerDashboardData assembleSellerDashboard(const SellerDashboardParts& parts, QDate today);

}  // namespace brivel
