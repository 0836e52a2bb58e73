// The card of one order: the customer and code over the status badge, the first product, the
// chips (items, payment, date, delivery, city, receipt) and the amount. The orders page builds it
// from a ProductOrder (orderSummaryCardData); the seller dashboard fills only what it has.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"
#include "app/features/orders/data/models/product_order.h"

namespace brivel {

class AppCard;

struct OrderSummaryCardData {
  QString customerName;
  QString code;
  QString statusLabel;
  AdaptiveColor statusColor = AppColors::textSecondary;
  QString title;
  qint64 itemCount = 0;
  bool isPaid = false;
  double amount = 0;
  std::optional<QString> imageUrl;
  qint64 extraCount = 0;
  QString dateLabel;
  std::optional<QString> deliveryLabel;
  std::optional<QString> cityLabel;
  std::optional<QString> receiptLabel;
  std::optional<AdaptiveColor> receiptColor;
};

// What the page's card shows of an order.
OrderSummaryCardData orderSummaryCardData(const ProductOrder& order);

class OrderSummaryCard : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kFallbackName = QStringLiteral("مشتری بریول");

  // `onTrack` (the courier tracking button) and `handoverBanner` come with the courier hand-over;
  // absent, neither shows.
  OrderSummaryCard(OrderSummaryCardData data, std::function<void()> onTap, std::function<void()> onTrack = {},
                   QWidget* handoverBanner = nullptr, QWidget* parent = nullptr);

  const OrderSummaryCardData& data() const { return data_; }
  // The amount line as shown: grouped Latin digits and " تومان".
  static QString amountText(double amount);
  void tap();

 private:
  OrderSummaryCardData data_;
  std::function<void()> onTap_;
  AppCard* card_ = nullptr;
};

}  // namespace brivel
