/*
 * Flattens a ProductOrder into plain display values and shows them in a card whose widgets are
 * built once and refilled for each order. The constructor lays out a fixed column of rows with
 * mostly empty texts, then hands its arguments to bind(), which is also the entry point for a
 * recycled card. bind() hides what the data lacks instead of removing it, and creates receipt
 * chips, the courier banner and the tracking button only when they are first needed. Taps and
 * tracking presses go through the stored callbacks, so the latest bind() decides where they lead.
 */
#include "app/features/orders/presentation/widgets/order_summary_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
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
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/orders/presentation/widgets/miare_handover.h"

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
  ExtraBadge() { setFixedSize(26, 18); }
  void setText(const QString& text) {
    // bind() sets this text on every call, so an unchanged one returns here without asking for a
    // repaint.
    if (text == text_) return;
    text_ = text;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::brand.resolved());
    // Radius 9 is half the fixed height of 18, which makes both ends full half circles. A change
    // to the height needs the radius changed with it.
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

// The thumbnail painted once for its picture, size and colours: a card scrolled past repaints it
// every frame, and the picture's smooth scaling under a rounded clip was a tenth of that frame.
class OrderThumbnail : public ReserveNetworkImage {
 public:
  using ReserveNetworkImage::ReserveNetworkImage;

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal dpr = devicePixelRatioF();
    const ReserveImageFallback& f = fallback();
    // The key holds what the cached drawing depends on. Colours go in as resolved RGBA values, so
    // a theme switch yields a different key and a redraw even though the picture and the size stay
    // the same.
    const Key key{picture().cacheKey(), size(), dpr, QColor(AppColors::border).rgba(), QColor(AppColors::surfaceRaised).rgba(),
                  QColor(f.iconColor.value_or(AppIconBox::tintFor(f.icon))).rgba()};
    if (pixmap_.isNull() || !(key == key_)) {
      key_ = key;
      // The pixmap is allocated in device pixels: 56 logical pixels at a ratio of 1.5 give 84. The
      // ratio has to be set before the painter opens, so that the drawing below can go on using
      // logical coordinates.
      pixmap_ = QPixmap((QSizeF(size()) * dpr).toSize());
      pixmap_.setDevicePixelRatio(dpr);
      // A new QPixmap starts with undefined contents; without this fill the corners outside the
      // rounded picture could show them.
      pixmap_.fill(Qt::transparent);
      QPainter p(&pixmap_);
      paintReservePicture(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), picture(), f, false);
    }
    QPainter(this).drawPixmap(0, 0, pixmap_);
  }

 private:
  struct Key {
    qint64 picture = 0;
    QSize size;
    qreal dpr = 0;
    QRgb border = 0;
    QRgb surface = 0;
    QRgb icon = 0;
    // The defaulted comparison covers each field, so one added to Key takes part in the cache
    // check with no further change.
    bool operator==(const Key&) const = default;
  };
  Key key_;
  QPixmap pixmap_;
};

}  // namespace

OrderSummaryCardData orderSummaryCardData(const ProductOrder& order) {
  OrderSummaryCardData d;
  const ProductOrderState state = order.displayState();
  d.customerName = order.customerName.value_or(QString());
  // The id stands in for a missing order code. bind() compares this value to tell one order from
  // another, so it does more than fill the visible line.
  d.code = order.orderCode.isEmpty() ? order.id : order.orderCode;
  d.statusLabel = productOrderStateTitle(state);
  d.statusColor = productOrderStateColor(state);
  d.title = order.items.isEmpty() ? QStringLiteral("سفارش فروشگاه") : order.items.first().name;
  // Adds up quantities, whereas extraCount below counts order lines after the first: two lines
  // with counts 3 and 2 give an itemCount of 5 and an extraCount of 1.
  for (const ProductOrderItem& item : order.items) d.itemCount += item.count;
  d.isPaid = order.isPaid;
  d.amount = order.price;
  if (!order.items.isEmpty()) d.imageUrl = order.items.first().imageUrl;
  d.extraCount = order.items.size() >= 2 ? order.items.size() - 1 : 0;
  d.dateLabel = formatJalali(order.createDate.value_or(QString()));
  // An express order gets a label even when the delivery type has no name. Other orders pass the
  // optional on as it is, and bind() hides the chip when it is absent or empty.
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
                                   std::optional<int> handoverStatus, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("orderSummaryCard"));
  auto* content = new QWidget;
  column_ = flatColumn(content, AppSpacing::sm);
  card_ = new AppCard(content, AppCardArgs{.tappable = true, .borderColor = data.statusColor.withOpacity(0.4)});
  flatColumn(this, 0)->addWidget(card_);
  connect(card_, &AppCard::tapped, this, &OrderSummaryCard::tap);

  auto* top = new QWidget;
  auto* topRow = flatRow(top, AppSpacing::md);
  // The holder has no layout, so the picture and the badge can overlap; both are placed by hand
  // inside its 56 by 56 square.
  auto* thumb = new QWidget;
  thumb->setFixedSize(56, 56);
  picture_ = new OrderThumbnail(std::nullopt, 56, ReserveImageFallback{.icon = AppIcon::box, .iconShare = 0.45});
  picture_->setObjectName(QStringLiteral("orderThumbnail"));
  picture_->setParent(thumb);
  auto* badge = new ExtraBadge;
  badge->setObjectName(QStringLiteral("orderExtraBadge"));
  badge->setParent(thumb);
  // The badge measures 26 by 18, so it sits at x 30, y 38 in a right-to-left layout and at x 0, y
  // 38 otherwise. The direction is read once, during construction.
  badge->move(layoutDirection() == Qt::RightToLeft ? 56 - 26 : 0, 56 - 18);
  extraBadge_ = badge;
  topRow->addWidget(thumb, 0, Qt::AlignTop);
  auto* who = new QWidget;
  auto* whoColumn = flatColumn(who, 2);
  name_ = new CustomerNameText(QString(), kFallbackName, 14, 1);
  name_->setObjectName(QStringLiteral("orderCustomer"));
  whoColumn->addWidget(name_);
  code_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1);
  code_->setObjectName(QStringLiteral("orderCode"));
  whoColumn->addWidget(code_);
  topRow->addWidget(who, 1);
  status_ = new StatusBadge(data.statusLabel, data.statusColor);
  status_->setObjectName(QStringLiteral("orderStatus"));
  topRow->addWidget(status_, 0, Qt::AlignTop);
  column_->addWidget(top);

  title_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 2);
  title_->setObjectName(QStringLiteral("orderTitle"));
  column_->addWidget(title_);
  more_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1);
  more_->setObjectName(QStringLiteral("orderMore"));
  column_->addWidget(more_);

  auto* chips = new AppFlow(AppSpacing::xs);
  chips->setObjectName(QStringLiteral("orderChips"));
  chips_ = chips;
  itemsChip_ = new AppInfoChip(AppIcon::box, QString(), AppColors::info);
  paidChip_ = new AppInfoChip(AppIcon::check, QStringLiteral("پرداخت\u200cشده"), AppColors::success);
  unpaidChip_ = new AppInfoChip(AppIcon::clock, QStringLiteral("در انتظار پرداخت"), AppColors::warning);
  dateChip_ = new AppInfoChip(AppIcon::calendar, QString(), AppColors::textSecondary);
  deliveryChip_ = new AppInfoChip(AppIcon::car, QString(), AppColors::violet);
  cityChip_ = new AppInfoChip(AppIcon::mapPin, QString(), AppColors::textSecondary);
  receiptSlot_ = new QWidget;
  receiptSlot_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  flatRow(receiptSlot_, 0);
  // The order of this list is the order in which the chips flow. The casts give the initializer
  // list a single element type.
  for (QWidget* chip : {static_cast<QWidget*>(itemsChip_), static_cast<QWidget*>(paidChip_), static_cast<QWidget*>(unpaidChip_),
                        static_cast<QWidget*>(dateChip_), static_cast<QWidget*>(deliveryChip_), static_cast<QWidget*>(cityChip_), receiptSlot_})
    chips->add(chip);
  column_->addWidget(chips);
  divider_ = new CardDivider;
  column_->addWidget(divider_);
  auto* bottom = new QWidget;
  auto* bottomRow = flatRow(bottom, AppSpacing::sm);
  amount_ = new AnimatedNumberText(QString(), AppTextStyles::size14.c(AppColors::success));
  amount_->setObjectName(QStringLiteral("orderAmount"));
  bottomRow->addWidget(amount_);
  bottomRow->addStretch(1);
  bottomRow->addWidget(new AppText(QStringLiteral("مشاهده جزئیات"), AppTextStyles::size12.c(AppColors::brand), 1));
  bottomRow->addWidget(new AppIconView(layoutDirection() == Qt::RightToLeft ? AppIcon::chevronLeft : AppIcon::chevronRight, 16, AppColors::brand));
  // This row has to stay the last item of the column: bind() inserts the tracking button just
  // before the last one.
  column_->addWidget(bottom);
  // Comes last because bind() dereferences the widgets made above. The status colour and label are
  // read from data earlier, before it is moved away here.
  bind(std::move(data), std::move(onTap), std::move(onTrack), handoverStatus);
}

void OrderSummaryCard::bind(OrderSummaryCardData data, std::function<void()> onTap, std::function<void()> onTrack,
                            std::optional<int> handoverStatus) {
  // Has to be worked out before data_ is overwritten. bound_ is still false on the first call, so
  // the first amount jumps into place instead of counting up.
  const bool sameOrder = bound_ && data.code == data_.code;
  data_ = std::move(data);
  bound_ = true;
  onTap_ = std::move(onTap);
  onTrack_ = std::move(onTrack);

  card_->setBorderColor(data_.statusColor.withOpacity(0.4));
  card_->setAccessibleName(QStringLiteral("سفارش #") + data_.code);
  picture_->setUrl(data_.imageUrl && !data_.imageUrl->isEmpty() ? data_.imageUrl : std::nullopt);
  // The member is a plain QWidget pointer because ExtraBadge exists only in this source file; the
  // cast holds as long as the constructor stores an ExtraBadge there.
  static_cast<ExtraBadge*>(extraBadge_)->setText(QStringLiteral("+") + toPersianDigits(QString::number(data_.extraCount)));
  extraBadge_->setVisible(data_.extraCount >= 1);
  name_->setName(data_.customerName);
  code_->setText(QStringLiteral("سفارش #") + data_.code);
  status_->setLabel(data_.statusLabel);
  status_->setColor(data_.statusColor);
  title_->setText(data_.title);
  if (data_.extraCount >= 1) more_->setText(QStringLiteral("و ") + toPersianDigits(QString::number(data_.extraCount)) + QStringLiteral(" محصول دیگر"));
  more_->setVisible(data_.extraCount >= 1);

  itemsChip_->labelText()->setText(toPersianDigits(QString::number(data_.itemCount)) + QStringLiteral(" قلم"));
  paidChip_->setVisible(data_.isPaid);
  unpaidChip_->setVisible(!data_.isPaid);
  // Shows a chip only for text that is present and not empty. The date is a plain QString and
  // becomes an engaged optional here, so it is the empty check that hides it.
  const auto fill = [](AppInfoChip* chip, const std::optional<QString>& text) {
    const bool shown = text && !text->isEmpty();
    if (shown) chip->labelText()->setText(*text);
    chip->setVisible(shown);
  };
  fill(dateChip_, data_.dateLabel);
  fill(deliveryChip_, data_.deliveryLabel);
  fill(cityChip_, data_.cityLabel);
  // A chip per receipt colour, made the first time it shows and kept: the recycled card of
  // another order shows another receipt about every other time.
  const AdaptiveColor receiptColor = data_.receiptColor.value_or(AppColors::warning);
  AppInfoChip* receipt = nullptr;
  if (data_.receiptLabel) {
    for (const auto& [chip, color] : std::as_const(receiptChips_))
      if (color == receiptColor) receipt = chip;
    if (!receipt) {
      receipt = new AppInfoChip(AppIcon::box, *data_.receiptLabel, receiptColor);
      receiptChips_.append({receipt, receiptColor});
      receiptSlot_->layout()->addWidget(receipt);
    }
    // A reused chip still carries the label of the order it last served, so the text is set even
    // when the colour already matched.
    receipt->labelText()->setText(*data_.receiptLabel);
  }
  for (const auto& [chip, color] : std::as_const(receiptChips_)) chip->setVisible(chip == receipt);
  receiptSlot_->setVisible(receipt != nullptr);
  chips_->updateGeometry();

  // The courier's banner under the divider, made again only when its stage changes.
  if (banner_ && handoverStatus != handoverStatus_) {
    // Deleted at once instead of later, so the column no longer holds the old banner when a new
    // one is inserted below.
    delete banner_;
    banner_ = nullptr;
  }
  handoverStatus_ = handoverStatus;
  if (!banner_ && handoverStatus)
    if ((banner_ = miareHandoverBanner(handoverStatus))) column_->insertWidget(column_->indexOf(divider_) + 1, banner_);
  // Made on the first bind that brings a tracking callback and kept from then on; later binds
  // without one merely hide it.
  if (onTrack_ && !track_) {
    track_ = new AppButton(QStringLiteral("ردیابی پیک"), AppButtonVariant::tertiary, AppButtonSize::small);
    track_->setIcon(AppIcon::car);
    track_->setObjectName(QStringLiteral("orderTrack"));
    // The lambda reads onTrack_ at the moment of the press, so rebinding the card needs no new
    // connection.
    connect(track_, &AppButton::pressed, this, [this] {
      if (onTrack_) onTrack_();
    });
    // Lands just above the amount row: with six items in the column the index is 5. The banner is
    // inserted right after the divider, so it stays above this button whichever of the two is made
    // first.
    column_->insertWidget(column_->count() - 1, track_, 0, Qt::AlignLeading);
  }
  if (track_) track_->setVisible(bool(onTrack_));

  if (sameOrder) amount_->setText(amountText(data_.amount));
  else amount_->jumpTo(amountText(data_.amount));
  updateGeometry();
}

void OrderSummaryCard::tap() {
  // Calling an empty std::function throws, so a card bound without a tap callback ignores the tap.
  if (onTap_) onTap_();
}

}  // namespace brivel
