#include "app/features/products/presentation/widgets/product_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/border_beam.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/dio_client.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// A hairline in the theme's border colour.
class ProductDivider : public QWidget {
 public:
  ProductDivider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(AppColors::border)); }
};

// A text in a small box tinted by the text itself.
class TintedChip : public QWidget {
 public:
  explicit TintedChip(const QString& text) : text_(text) {
    setObjectName(QStringLiteral("productChip"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 16, 22}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = AppColors::tintFor(text_);
    p.setPen(Qt::NoPen);
    p.setBrush(atOpacity(tint, 0.12));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setPen(tint);
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// An amount crossed out: the list price beside a discounted one.
class StruckText : public QWidget {
 public:
  explicit StruckText(const QString& text) : text_(text) {
    QFont f = font();
    f.setPixelSize(11);
    f.setStrikeOut(true);
    setFont(f);
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height()}; }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QColor(AppColors::textMuted));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, text_);
  }

 private:
  QString text_;
};

// A small round badge on the thumbnail's corner.
class PhotoBadge : public QWidget {
 public:
  PhotoBadge(AppIcon icon, AdaptiveColor color, const QString& tip) : icon_(icon), color_(color) {
    setObjectName(QStringLiteral("productPhotoBadge"));
    setFixedSize(22, 22);
    setToolTip(tip);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(AppColors::surface), 2));
    p.setBrush(QColor(color_));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    paintAppIcon(p, icon_, QRectF(5, 5, 12, 12), Qt::white);
  }

 private:
  AppIcon icon_;
  AdaptiveColor color_;
};

QString tomanText(double amount) { return toPersianDigits(formatAmount(amount)) + QStringLiteral(" تومان"); }

QWidget* metricBox(const QString& label, const QString& value, AdaptiveColor color, const QString& name) {
  auto* box = new TintedFrame(TintedFrameStyle{.fill = color, .fillOpacity = 0.12, .border = color, .borderOpacity = 0, .radius = 8, .borderWidth = 0});
  box->setObjectName(name);
  auto* column = flatColumn(box, 0);
  column->setContentsMargins(10, 4, 10, 4);
  auto* v = new AppText(value, AppTextStyles::size13.c(color), 1);
  v->setObjectName(name + QStringLiteral("Value"));
  v->setAlignment(Qt::AlignCenter);
  auto* l = new AppText(label, AppTextStyles::size11.c(AppColors::textSecondary), 1);
  l->setAlignment(Qt::AlignCenter);
  column->addWidget(v);
  column->addWidget(l);
  return box;
}

}  // namespace

QWidget* productThumbnail(const std::optional<QString>& pictureUrl, int size, const QUrl& fileHost) {
  const std::optional<QString> url = pictureUrl && !pictureUrl->isEmpty() ? DioClient::fileUrl(*pictureUrl, fileHost) : std::nullopt;
  auto* image = new ReserveNetworkImage(url, size, ReserveImageFallback{.icon = AppIcon::store, .iconShare = 0.45});
  image->setObjectName(QStringLiteral("productThumbnail"));
  return image;
}

std::optional<QString> productPhotoBadgeTooltip(const std::optional<QString>& pictureUrl, const std::optional<ProductImageSuggestion>& suggestion) {
  if (suggestion && suggestion->status == ImageSuggestionStatus::pending) return QStringLiteral("عکس شما در انتظار بررسی است");
  if (suggestion && suggestion->status == ImageSuggestionStatus::rejected) return QStringLiteral("عکس شما رد شد؛ برای دیدن دلیل محصول را باز کنید");
  if (!pictureUrl || pictureUrl->isEmpty()) return QStringLiteral("این محصول عکس ندارد؛ عکس بفرستید");
  return std::nullopt;
}

QWidget* correctionReasons(const QList<ProductAvailabilityReason>& reasons) {
  auto* box = new TintedFrame(
      TintedFrameStyle{.fill = AppColors::warning, .fillOpacity = 0.1, .border = AppColors::warning, .borderOpacity = 0.35, .radius = 10});
  box->setObjectName(QStringLiteral("productCorrectionReasons"));
  auto* column = flatColumn(box, 4);
  column->setContentsMargins(10, 8, 10, 8);
  auto* head = new QWidget;
  auto* headRow = flatRow(head, 6);
  headRow->addWidget(new AppIconView(AppIcon::info, 16, AppColors::warning));
  headRow->addWidget(new AppText(QStringLiteral("موارد نیازمند اصلاح"), AppTextStyles::size12.c(AppColors::warning), 1), 1);
  column->addWidget(head);
  for (const ProductAvailabilityReason& reason : reasons) {
    auto* line = new AppText(QStringLiteral("• ") + reason.message, AppTextStyles::size12.c(AppColors::textPrimary), 0);
    line->setObjectName(QStringLiteral("productCorrectionReason"));
    column->addWidget(line);
  }
  return box;
}

QWidget* availabilityPanel(const std::optional<ProductAvailability>& availability, std::function<void()> onFix) {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("productAvailabilityPanel"));
  auto* column = flatColumn(panel, AppSpacing::sm);
  StatusBadge* badge = !availability               ? new StatusBadge(QStringLiteral("اطلاعات وضعیت دریافت نشده"), AppColors::textSecondary)
                       : availability->isAvailable ? new StatusBadge(QStringLiteral("موجود"), AppColors::success)
                                                   : new StatusBadge(QStringLiteral("ناموجود"), AppColors::warning);
  badge->setObjectName(QStringLiteral("productAvailabilityBadge"));
  column->addWidget(badge, 0, Qt::AlignLeading);
  if (availability && !availability->isAvailable && !availability->reasons.isEmpty()) column->addWidget(correctionReasons(availability->reasons));
  if (onFix && availability && !availability->isAvailable) {
    const bool photo = availability->hasReason(QStringLiteral("missing_image"));
    const bool item = availability->needsItemFix();
    if (photo || item) {
      auto* buttons = new QWidget;
      auto* row = flatRow(buttons, AppSpacing::sm);
      const auto add = [&](const QString& label, AppIcon icon, const QString& name) {
        auto* button = new AppButton(label, AppButtonVariant::tertiary, AppButtonSize::small);
        button->setObjectName(name);
        button->setIcon(icon);
        QObject::connect(button, &AppButton::pressed, button, [onFix] { onFix(); });
        row->addWidget(button);
      };
      if (photo) add(QStringLiteral("ارسال عکس"), AppIcon::imagePlus, QStringLiteral("productFixPhoto"));
      if (item) add(QStringLiteral("ویرایش قیمت و موجودی"), AppIcon::edit, QStringLiteral("productFixItems"));
      row->addStretch(1);
      column->addWidget(buttons);
    }
  }
  return panel;
}

ProductCard::ProductCard(QUrl fileHost, std::function<void(const Product&)> onTap, QWidget* parent)
    : QWidget(parent), fileHost_(std::move(fileHost)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("productCard"));
  auto* content = new QWidget;
  body_ = flatColumn(content, AppSpacing::md);
  card_ = new AppCard(content, AppCardArgs{.tappable = true});
  auto* outer = flatColumn(this, 0);
  outer->addWidget(card_);
  connect(card_, &AppCard::tapped, this, &ProductCard::tap);
}

void ProductCard::tap() {
  if (data_.busy || !onTap_) return;
  onTap_(data_.product);
}

void ProductCard::bind(ProductCardData data) {
  data_ = std::move(data);
  const Product& p = data_.product;
  // The old content may be running the tap that rebinds the card: it goes later, out of sight.
  while (QLayoutItem* item = body_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  setProperty("productId", p.id);
  card_->setBorderColor(p.active ? AppColors::success : AppColors::danger);
  card_->setTappable(!data_.busy);

  auto* top = new QWidget;
  auto* topRow = flatRow(top, AppSpacing::md);
  auto* thumb = new QWidget;
  thumb->setFixedSize(64, 64);
  auto* picture = productThumbnail(p.pictureUrl, 64, fileHost_);
  picture->setParent(thumb);
  if (const std::optional<QString> tip = productPhotoBadgeTooltip(p.pictureUrl, data_.suggestion)) {
    const bool pending = data_.suggestion && data_.suggestion->status == ImageSuggestionStatus::pending;
    const bool rejected = data_.suggestion && data_.suggestion->status == ImageSuggestionStatus::rejected;
    auto* badge = new PhotoBadge(pending ? AppIcon::clock : rejected ? AppIcon::alertCircle : AppIcon::imagePlus,
                                 pending ? AppColors::warning : rejected ? AppColors::danger : AppColors::info, *tip);
    badge->setParent(thumb);
    badge->move(layoutDirection() == Qt::RightToLeft ? 0 : 42, 42);
  }
  topRow->addWidget(thumb, 0, Qt::AlignTop);
  auto* text = new QWidget;
  auto* textColumn = flatColumn(text, AppSpacing::xs);
  auto* name = new AppText(p.name, AppTextStyles::size14.c(AppColors::textPrimary), 2);
  name->setObjectName(QStringLiteral("productName"));
  textColumn->addWidget(name);
  auto* chips = new AppFlow(AppSpacing::xs);
  if (!p.categoryName.value_or(QString()).trimmed().isEmpty()) chips->add(new TintedChip(*p.categoryName));
  if (!p.brandName.value_or(QString()).trimmed().isEmpty()) chips->add(new TintedChip(*p.brandName));
  const QString status = p.statusName ? *p.statusName : p.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال");
  auto* statusBadge = new StatusBadge(status, p.active ? AppColors::success : AppColors::danger);
  statusBadge->setObjectName(QStringLiteral("productStatus"));
  chips->add(statusBadge);
  textColumn->addWidget(chips);
  topRow->addWidget(text, 1);
  body_->addWidget(top);

  QPointer<ProductCard> self(this);
  std::function<void()> fix;
  if (!data_.busy)
    fix = [self] {
      if (self) self->tap();
    };
  body_->addWidget(availabilityPanel(p.availability, fix));
  body_->addWidget(new ProductDivider);

  auto* bottom = new QWidget;
  auto* bottomRow = flatRow(bottom, AppSpacing::sm);
  auto* priceBox = new QWidget;
  auto* priceColumn = flatColumn(priceBox, 0);
  priceColumn->addWidget(new AppText(QStringLiteral("قیمت فروش"), AppTextStyles::size11.c(AppColors::textSecondary), 1));
  auto* price = new AnimatedNumberText(tomanText(p.price), AppTextStyles::size14.c(AppColors::textPrimary));
  price->setObjectName(QStringLiteral("productPrice"));
  priceColumn->addWidget(price);
  if (p.discountPercent > 0) {
    auto* base = new StruckText(tomanText(p.basePrice));
    base->setObjectName(QStringLiteral("productBasePrice"));
    priceColumn->addWidget(base);
  }
  bottomRow->addWidget(priceBox, 1);
  bottomRow->addWidget(metricBox(QStringLiteral("فروش"), toPersianDigits(QString::number(p.sellCount)), AppColors::success, QStringLiteral("productSales")));
  bottomRow->addWidget(metricBox(QStringLiteral("امتیاز"), p.rateAvg == 0 ? QStringLiteral("—") : QString::number(p.rateAvg, 'f', 1),
                                 AppColors::warning, QStringLiteral("productRating")));
  if (data_.busy) {
    auto* spinner = new AppSpinner(18, 2, AppColors::brand);
    spinner->setObjectName(QStringLiteral("productBusy"));
    bottomRow->addWidget(spinner);
  } else {
    auto* edit = new AppIconBox(AppIcon::edit, 34, AppColors::info);
    edit->setObjectName(QStringLiteral("productEdit"));
    bottomRow->addWidget(edit);
  }
  body_->addWidget(bottom);
  // A layout shows new children of a visible widget only on a later turn; the grid measures
  // the card now.
  for (int i = 0; i < body_->count(); ++i)
    if (QWidget* w = body_->itemAt(i)->widget()) w->show();
  updateGeometry();
}

QWidget* productCorrectionCard(const Product& product, bool busy, std::function<void()> onTap, const QUrl& fileHost) {
  auto* content = new QWidget;
  auto* column = flatColumn(content, AppSpacing::sm);
  auto* top = new QWidget;
  auto* topRow = flatRow(top, AppSpacing::md);
  topRow->addWidget(productThumbnail(product.pictureUrl, 64, fileHost), 0, Qt::AlignTop);
  auto* text = new QWidget;
  auto* textColumn = flatColumn(text, AppSpacing::xs);
  textColumn->addWidget(new AppText(product.name, AppTextStyles::size13.c(AppColors::textPrimary), 2));
  QStringList meta;
  for (const std::optional<QString>& v : {product.brandName, product.categoryName})
    if (v && !v->isEmpty()) meta << *v;
  if (!meta.isEmpty()) textColumn->addWidget(new AppText(meta.join(QStringLiteral(" · ")), AppTextStyles::size11.c(AppColors::textMuted), 1));
  topRow->addWidget(text, 1);
  column->addWidget(top);
  if (product.availability && !product.availability->reasons.isEmpty()) column->addWidget(correctionReasons(product.availability->reasons));
  auto* button = new AppButton(busy ? QStringLiteral("در حال دریافت…") : QStringLiteral("تکمیل اطلاعات محصول"), AppButtonVariant::secondary,
                               AppButtonSize::small);
  button->setObjectName(QStringLiteral("productCorrectionButton"));
  if (busy) button->setLoading(true);
  else button->setIcon(AppIcon::edit);
  button->setEnabled(bool(onTap));
  if (onTap) QObject::connect(button, &AppButton::pressed, button, [onTap] { onTap(); });
  column->addWidget(button, 0, Qt::AlignTrailing);
  auto* card = new AppCard(content, AppCardArgs{.tappable = bool(onTap), .borderColor = AppColors::warning, .shadow = false});
  card->setObjectName(QStringLiteral("productCorrectionCard"));
  card->setProperty("productId", product.id);
  if (onTap) QObject::connect(card, &AppCard::tapped, card, [onTap] { onTap(); });
  return card;
}

QWidget* smartImportBanner(std::function<void()> onTap) {
  auto* content = new TintedFrame(TintedFrameStyle{.fill = AppColors::surface, .border = AppColors::violet, .borderOpacity = 0.35, .radius = AppRadius::md});
  auto* row = flatRow(content, AppSpacing::md);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->addWidget(new AppIconBox(AppIcon::star, 40, AppColors::violet));
  auto* text = new QWidget;
  auto* column = flatColumn(text, 2);
  auto* titleRow = new QWidget;
  auto* titleLayout = flatRow(titleRow, AppSpacing::sm);
  titleLayout->addWidget(new AppText(QStringLiteral("افزودن هوشمند از بریول"), AppTextStyles::size14.c(AppColors::textPrimary), 1));
  titleLayout->addWidget(new StatusBadge(QStringLiteral("جدید"), AppColors::violet));
  titleLayout->addStretch(1);
  column->addWidget(titleRow);
  column->addWidget(new AppText(QStringLiteral("شناسایی کالا و تطبیق با کاتالوگ بریول"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
  row->addWidget(text, 1);
  row->addWidget(new AppIconView(AppIcon::chevronLeft, 18, AppColors::textSecondary));
  content->setObjectName(QStringLiteral("productSmartImportFace"));
  auto* pressable = new Pressable(content, std::move(onTap));
  auto* beam = new BorderBeam(pressable, AppColors::violet, AppRadius::md);
  beam->setObjectName(QStringLiteral("productSmartImport"));
  return beam;
}

}  // namespace brivel
