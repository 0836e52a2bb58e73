#include "app/features/orders/presentation/widgets/order_summary_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

class CardDivider : public QWidget {
 public:
  CardDivider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppColors::border.resolved()); }
};

// The "+n" on the thumbnail's bottom start corner.
class ExtraBadge : public QWidget {
 public:
  explicit ExtraBadge(QString text) : text_(std::move(text)) { setFixedSize(26, 18); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::brand.resolved());
    p.drawRoundedRect(QRectF(rect()), 9, 9);
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(AppColors::onBrand.resolved());
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

}  // namespace

OrderSummaryCardData orderSummaryCardData(const ProductOrder& order) {
  OrderSummaryCardData d;
  const ProductOrderState state = order.displayState();
  d.customerName = order.customerName.value_or(QString());
  d.code = order.orderCode.isEmpty() ? order.id : order.orderCode;
  d.statusLabel = productOrderStateTitle(state);
  d.statusColor = productOrderStateColor(state);
  d.title = order.items.isEmpty() ? QStringLiteral("سفارش فروشگاه") : order.items.first().name;
  for (const ProductOrderItem& item : order.items) d.itemCount += item.count;
  d.isPaid = order.isPaid;
  d.amount = order.price;
  if (!order.items.isEmpty()) d.imageUrl = order.items.first().imageUrl;
  d.extraCount = order.items.size() >= 2 ? order.items.size() - 1 : 0;
  d.dateLabel = formatJalali(order.createDate.value_or(QString()));
  if (order.isExpress()) {
    QString label = QStringLiteral("⚡ اکسپرس");
    if (order.deliveryTypeName) label += QStringLiteral(" · ") + *order.deliveryTypeName;
    d.deliveryLabel = label;
  } else {
    d.deliveryLabel = order.deliveryTypeName;
  }
  d.cityLabel = order.cityName;
  if (const std::optional<OrderReceipt> receipt = order.receipt()) {
    d.receiptLabel = orderReceiptLabel(*receipt);
    d.receiptColor = orderReceiptColor(*receipt);
  }
  return d;
}

QString OrderSummaryCard::amountText(double amount) { return formatAmount(amount) + QStringLiteral(" تومان"); }

OrderSummaryCard::OrderSummaryCard(OrderSummaryCardData data, std::function<void()> onTap, std::function<void()> onTrack,
                                   QWidget* handoverBanner, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("orderSummaryCard"));
  auto* content = new QWidget;
  auto* column = flatColumn(content, AppSpacing::sm);
  card_ = new AppCard(content, AppCardArgs{.tappable = true, .borderColor = data_.statusColor.withOpacity(0.4)});
  flatColumn(this, 0)->addWidget(card_);
  connect(card_, &AppCard::tapped, this, &OrderSummaryCard::tap);
  card_->setAccessibleName(QStringLiteral("سفارش #") + data_.code);

  auto* top = new QWidget;
  auto* topRow = flatRow(top, AppSpacing::md);
  auto* thumb = new QWidget;
  thumb->setFixedSize(56, 56);
  const std::optional<QString> url = data_.imageUrl && !data_.imageUrl->isEmpty() ? data_.imageUrl : std::nullopt;
  auto* picture = new ReserveNetworkImage(url, 56, ReserveImageFallback{.icon = AppIcon::box, .iconShare = 0.45});
  picture->setObjectName(QStringLiteral("orderThumbnail"));
  picture->setParent(thumb);
  if (data_.extraCount >= 1) {
    auto* badge = new ExtraBadge(QStringLiteral("+") + toPersianDigits(QString::number(data_.extraCount)));
    badge->setObjectName(QStringLiteral("orderExtraBadge"));
    badge->setParent(thumb);
    badge->move(layoutDirection() == Qt::RightToLeft ? 56 - 26 : 0, 56 - 18);
  }
  topRow->addWidget(thumb, 0, Qt::AlignTop);
  auto* who = new QWidget;
  auto* whoColumn = flatColumn(who, 2);
  auto* name = new CustomerNameText(data_.customerName, kFallbackName, 14, 1);
  name->setObjectName(QStringLiteral("orderCustomer"));
  whoColumn->addWidget(name);
  auto* code = new AppText(QStringLiteral("سفارش #") + data_.code, AppTextStyles::size12.c(AppColors::textSecondary), 1);
  code->setObjectName(QStringLiteral("orderCode"));
  whoColumn->addWidget(code);
  topRow->addWidget(who, 1);
  auto* status = new StatusBadge(data_.statusLabel, data_.statusColor);
  status->setObjectName(QStringLiteral("orderStatus"));
  topRow->addWidget(status, 0, Qt::AlignTop);
  column->addWidget(top);

  auto* title = new AppText(data_.title, AppTextStyles::size13.c(AppColors::textPrimary), 2);
  title->setObjectName(QStringLiteral("orderTitle"));
  column->addWidget(title);
  if (data_.extraCount >= 1) {
    auto* more = new AppText(QStringLiteral("و ") + toPersianDigits(QString::number(data_.extraCount)) + QStringLiteral(" محصول دیگر"),
                             AppTextStyles::size12.c(AppColors::textSecondary), 1);
    more->setObjectName(QStringLiteral("orderMore"));
    column->addWidget(more);
  }

  auto* chips = new AppFlow(AppSpacing::xs);
  chips->setObjectName(QStringLiteral("orderChips"));
  chips->add(new AppInfoChip(AppIcon::box, toPersianDigits(QString::number(data_.itemCount)) + QStringLiteral(" قلم"), AppColors::info));
  chips->add(data_.isPaid ? new AppInfoChip(AppIcon::check, QStringLiteral("پرداخت\u200cشده"), AppColors::success)
                          : new AppInfoChip(AppIcon::clock, QStringLiteral("در انتظار پرداخت"), AppColors::warning));
  if (!data_.dateLabel.isEmpty()) chips->add(new AppInfoChip(AppIcon::calendar, data_.dateLabel, AppColors::textSecondary));
  if (data_.deliveryLabel && !data_.deliveryLabel->isEmpty()) chips->add(new AppInfoChip(AppIcon::car, *data_.deliveryLabel, AppColors::violet));
  if (data_.cityLabel && !data_.cityLabel->isEmpty()) chips->add(new AppInfoChip(AppIcon::mapPin, *data_.cityLabel, AppColors::textSecondary));
  if (data_.receiptLabel) chips->add(new AppInfoChip(AppIcon::box, *data_.receiptLabel, data_.receiptColor.value_or(AppColors::warning)));
  column->addWidget(chips);
  column->addWidget(new CardDivider);
  if (handoverBanner) column->addWidget(handoverBanner);
  if (onTrack) {
    auto* track = new AppButton(QStringLiteral("ردیابی پیک"), AppButtonVariant::tertiary, AppButtonSize::small);
    track->setIcon(AppIcon::car);
    track->setObjectName(QStringLiteral("orderTrack"));
    connect(track, &AppButton::pressed, this, std::move(onTrack));
    column->addWidget(track, 0, Qt::AlignLeading);
  }
  auto* bottom = new QWidget;
  auto* bottomRow = flatRow(bottom, AppSpacing::sm);
  auto* amount = new AnimatedNumberText(amountText(data_.amount), AppTextStyles::size14.c(AppColors::success));
  amount->setObjectName(QStringLiteral("orderAmount"));
  bottomRow->addWidget(amount);
  bottomRow->addStretch(1);
  bottomRow->addWidget(new AppText(QStringLiteral("مشاهده جزئیات"), AppTextStyles::size12.c(AppColors::brand), 1));
  bottomRow->addWidget(new AppIconView(layoutDirection() == Qt::RightToLeft ? AppIcon::chevronLeft : AppIcon::chevronRight, 16, AppColors::brand));
  column->addWidget(bottom);
}

void OrderSummaryCard::tap() {
  if (onTap_) onTap_();
}

}  // namespace brivel
