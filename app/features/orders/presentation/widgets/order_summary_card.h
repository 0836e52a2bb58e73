// The card of one order: the customer and code over the status badge, the first product, the
// chips (items, payment, date, delivery, city, receipt) and the amount. The orders page builds it
// from a ProductOrder (orderSummaryCardData); the seller dashboard fills only what it has.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"
#include "app/features/orders/data/models/product_order.h"

class QVBoxLayout;

namespace brivel {

class AnimatedNumberText;
class AppButton;
class AppCard;
class AppInfoChip;
class AppText;
class CustomerNameText;
class ReserveNetworkImage;
class StatusBadge;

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

  // `onTrack` (the courier tracking button) and `handoverStatus` (the courier's hand-over banner)
  // come with the courier hand-over; absent, neither shows.
  OrderSummaryCard(OrderSummaryCardData data, std::function<void()> onTap, std::function<void()> onTrack = {},
                   std::optional<int> handoverStatus = std::nullopt, QWidget* parent = nullptr);

  // Shows another order (a recycled row) or the same one changed: everything shown comes from
  // the arguments, so a view can be dropped and another filled in its place at any time. The
  // amount moves to a new value of the same order and jumps to another order's.
  void bind(OrderSummaryCardData data, std::function<void()> onTap, std::function<void()> onTrack = {},
            std::optional<int> handoverStatus = std::nullopt);

  const OrderSummaryCardData& data() const { return data_; }
  // The amount line as shown: grouped Latin digits and " تومان".
  static QString amountText(double amount);
  void tap();

 private:
  OrderSummaryCardData data_;
  bool bound_ = false;
  std::function<void()> onTap_;
  std::function<void()> onTrack_;
  std::optional<int> handoverStatus_;
  AppCard* card_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  ReserveNetworkImage* picture_ = nullptr;
  QWidget* extraBadge_ = nullptr;
  CustomerNameText* name_ = nullptr;
  AppText* code_ = nullptr;
  StatusBadge* status_ = nullptr;
  AppText* title_ = nullptr;
  AppText* more_ = nullptr;
  QWidget* chips_ = nullptr;
  AppInfoChip* itemsChip_ = nullptr;
  AppInfoChip* paidChip_ = nullptr;
  AppInfoChip* unpaidChip_ = nullptr;
  AppInfoChip* dateChip_ = nullptr;
  AppInfoChip* deliveryChip_ = nullptr;
  AppInfoChip* cityChip_ = nullptr;
  // Holds the receipt chips, one per colour.
  QWidget* receiptSlot_ = nullptr;
  QList<std::pair<AppInfoChip*, AdaptiveColor>> receiptChips_;
  QWidget* divider_ = nullptr;
  QWidget* banner_ = nullptr;
  AppButton* track_ = nullptr;
  AnimatedNumberText* amount_ = nullptr;
};

}  // namespace brivel
