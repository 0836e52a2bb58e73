#include "app/features/products/presentation/widgets/product_widgets.h"

#include <QEvent>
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
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    hint_ = QSize();
    updateGeometry();
    update();
  }
  // Asked for many times a frame by the card's flow: the text is measured once.
  QSize sizeHint() const override {
    if (!hint_.isValid()) hint_ = QSize(fontMetrics().horizontalAdvance(text_) + 16, 22);
    return hint_;
  }

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::FontChange) hint_ = QSize();
    QWidget::changeEvent(event);
  }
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
  mutable QSize hint_;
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
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
  }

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
  void set(AppIcon icon, AdaptiveColor color, const QString& tip) {
    if (icon == icon_ && color == color_ && tip == toolTip()) return;
    icon_ = icon;
    color_ = color;
    setToolTip(tip);
    update();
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

QWidget* metricBox(const QString& label, const QString& value, AdaptiveColor color, const QString& name, AppText** valueText = nullptr) {
  auto* box = new TintedFrame(TintedFrameStyle{.fill = color, .fillOpacity = 0.12, .border = color, .borderOpacity = 0, .radius = 8, .borderWidth = 0});
  box->setObjectName(name);
  auto* column = flatColumn(box, 0);
  column->setContentsMargins(10, 4, 10, 4);
  auto* v = new AppText(value, AppTextStyles::size13.c(color), 1);
  v->setObjectName(name + QStringLiteral("Value"));
  v->setAlignment(Qt::AlignCenter);
  if (valueText) *valueText = v;
  auto* l = new AppText(label, AppTextStyles::size11.c(AppColors::textSecondary), 1);
  l->setAlignment(Qt::AlignCenter);
  column->addWidget(v);
  column->addWidget(l);
  return box;
}

}  // namespace

std::optional<QString> productPictureUrl(const std::optional<QString>& pictureUrl, const QUrl& fileHost) {
  return pictureUrl && !pictureUrl->isEmpty() ? DioClient::fileUrl(*pictureUrl, fileHost) : std::nullopt;
}

ReserveNetworkImage* productThumbnail(const std::optional<QString>& pictureUrl, int size, const QUrl& fileHost) {
  const std::optional<QString> url = productPictureUrl(pictureUrl, fileHost);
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

namespace {

// "موارد نیازمند اصلاح" over one line per reason; lines are kept and refilled.
class CorrectionReasons : public TintedFrame {
 public:
  CorrectionReasons()
      : TintedFrame(TintedFrameStyle{.fill = AppColors::warning, .fillOpacity = 0.1, .border = AppColors::warning, .borderOpacity = 0.35, .radius = 10}) {
    setObjectName(QStringLiteral("productCorrectionReasons"));
    column_ = flatColumn(this, 4);
    column_->setContentsMargins(10, 8, 10, 8);
    auto* head = new QWidget;
    auto* headRow = flatRow(head, 6);
    headRow->addWidget(new AppIconView(AppIcon::info, 16, AppColors::warning));
    headRow->addWidget(new AppText(QStringLiteral("موارد نیازمند اصلاح"), AppTextStyles::size12.c(AppColors::warning), 1), 1);
    column_->addWidget(head);
  }
  // Lines made up to `count`, hidden until a reason fills them.
  void reserveLines(qsizetype count) {
    for (qsizetype i = lines_.size(); i < count; ++i) {
      auto* line = new AppText(QString(), AppTextStyles::size12.c(AppColors::textPrimary), 0);
      line->setObjectName(QStringLiteral("productCorrectionReason"));
      line->hide();
      column_->addWidget(line);
      lines_ << line;
    }
  }
  void setReasons(const QList<ProductAvailabilityReason>& reasons) {
    reserveLines(reasons.size());
    for (qsizetype i = 0; i < lines_.size(); ++i) {
      if (i < reasons.size()) lines_[i]->setText(QStringLiteral("• ") + reasons[i].message);
      lines_[i]->setVisible(i < reasons.size());
    }
  }

 private:
  QVBoxLayout* column_;
  QList<AppText*> lines_;
};

}  // namespace

QWidget* correctionReasons(const QList<ProductAvailabilityReason>& reasons) {
  auto* box = new CorrectionReasons;
  box->setReasons(reasons);
  return box;
}

AvailabilityPanel::AvailabilityPanel(std::function<void()> onFix, QWidget* parent) : QWidget(parent), onFix_(std::move(onFix)) {
  setObjectName(QStringLiteral("productAvailabilityPanel"));
  column_ = flatColumn(this, AppSpacing::sm);
  badge_ = new StatusBadge(QString(), AppColors::textSecondary);
  badge_->setObjectName(QStringLiteral("productAvailabilityBadge"));
  column_->addWidget(badge_, 0, Qt::AlignLeading);
}

void AvailabilityPanel::setAvailability(const std::optional<ProductAvailability>& availability, bool fixable) {
  if (!availability) {
    badge_->setLabel(QStringLiteral("اطلاعات وضعیت دریافت نشده"));
    badge_->setColor(AppColors::textSecondary);
  } else if (availability->isAvailable) {
    badge_->setLabel(QStringLiteral("موجود"));
    badge_->setColor(AppColors::success);
  } else {
    badge_->setLabel(QStringLiteral("ناموجود"));
    badge_->setColor(AppColors::warning);
  }
  const bool unavailable = availability && !availability->isAvailable;
  const bool showReasons = unavailable && !availability->reasons.isEmpty();
  if (showReasons && !reasons_) {
    reasons_ = new CorrectionReasons;
    column_->insertWidget(1, reasons_);
  }
  if (reasons_) {
    if (showReasons) static_cast<CorrectionReasons*>(reasons_)->setReasons(availability->reasons);
    reasons_->setVisible(showReasons);
  }
  const bool photo = onFix_ && fixable && unavailable && availability->hasReason(QStringLiteral("missing_image"));
  const bool item = onFix_ && fixable && unavailable && availability->needsItemFix();
  // Each button is made the first time its reason shows; the photo one stays first.
  if (photo) makeButton(photo_, QStringLiteral("ارسال عکس"), AppIcon::imagePlus, QStringLiteral("productFixPhoto"), 0);
  if (item) makeButton(items_, QStringLiteral("ویرایش قیمت و موجودی"), AppIcon::edit, QStringLiteral("productFixItems"), photo_ ? 1 : 0);
  if (buttons_) {
    if (photo_) photo_->setVisible(photo);
    if (items_) items_->setVisible(item);
    buttons_->setVisible(photo || item);
  }
}

void AvailabilityPanel::makeButton(AppButton*& made, const QString& label, AppIcon icon, const QString& name, int at) {
  if (made) return;
  if (!buttons_) {
    buttons_ = new QWidget;
    auto* row = flatRow(buttons_, AppSpacing::sm);
    row->addStretch(1);
    column_->addWidget(buttons_);
  }
  made = new AppButton(label, AppButtonVariant::tertiary, AppButtonSize::small);
  made->setObjectName(name);
  made->setIcon(icon);
  QObject::connect(made, &AppButton::pressed, this, [this] {
    if (onFix_) onFix_();
  });
  static_cast<QHBoxLayout*>(buttons_->layout())->insertWidget(at, made);
}

void AvailabilityPanel::prepareParts(int lines) {
  if (!reasons_) {
    reasons_ = new CorrectionReasons;
    reasons_->hide();
    column_->insertWidget(1, reasons_);
  }
  static_cast<CorrectionReasons*>(reasons_)->reserveLines(lines);
  if (!onFix_) return;
  makeButton(photo_, QStringLiteral("ارسال عکس"), AppIcon::imagePlus, QStringLiteral("productFixPhoto"), 0);
  makeButton(items_, QStringLiteral("ویرایش قیمت و موجودی"), AppIcon::edit, QStringLiteral("productFixItems"), 1);
  photo_->hide();
  items_->hide();
  buttons_->hide();
}

QWidget* availabilityPanel(const std::optional<ProductAvailability>& availability, std::function<void()> onFix) {
  auto* panel = new AvailabilityPanel(std::move(onFix));
  panel->setAvailability(availability);
  return panel;
}

namespace {

// Past this many, the kept heights start over (a few megabytes).
constexpr qsizetype kKeptCardHeights = 100'000;

// Everything a card's layout follows: the texts that wrap or size its chips, the reasons and the
// fix buttons they call for, which parts show, and how wide its figures are. The picture, the
// badge and the price are a fixed size or one line in a box that does not follow its text.
size_t cardShape(const ProductCardData& data) {
  const Product& p = data.product;
  size_t seed = qHashMulti(0, p.name, p.categoryName.value_or(QString()), p.brandName.value_or(QString()), p.statusName.value_or(QString()),
                           p.active, data.busy, p.discountPercent > 0, p.availability.has_value());
  // The figures' boxes are as wide as their texts.
  seed = qHashMulti(seed, QString::number(p.sellCount).size(), p.rateAvg == 0);
  if (p.availability) {
    seed = qHashMulti(seed, p.availability->isAvailable, p.availability->reasons.size());
    for (const ProductAvailabilityReason& reason : p.availability->reasons) seed = qHashMulti(seed, reason.code, reason.message);
  }
  return seed;
}

}  // namespace

std::optional<int> ProductCardHeights::find(size_t shape, int width) const {
  const auto found = heights_.constFind({shape, width});
  return found == heights_.constEnd() ? std::nullopt : std::optional(*found);
}

void ProductCardHeights::keep(size_t shape, int width, int height) {
  if (heights_.size() >= kKeptCardHeights) heights_.clear();
  heights_.insert({shape, width}, height);
}

ProductCard::ProductCard(QUrl fileHost, std::function<void(const Product&)> onTap, std::shared_ptr<ProductCardHeights> heights, QWidget* parent)
    : QWidget(parent), heights_(std::move(heights)), fileHost_(std::move(fileHost)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("productCard"));
  auto* content = new QWidget;
  auto* body = flatColumn(content, AppSpacing::md);

  auto* top = new QWidget;
  auto* topRow = flatRow(top, AppSpacing::md);
  auto* thumb = new QWidget;
  thumb->setFixedSize(64, 64);
  picture_ = productThumbnail(std::nullopt, 64, fileHost_);
  picture_->setParent(thumb);
  badge_ = new PhotoBadge(AppIcon::imagePlus, AppColors::info, QString());
  badge_->setParent(thumb);
  badge_->hide();
  topRow->addWidget(thumb, 0, Qt::AlignTop);
  auto* text = new QWidget;
  auto* textColumn = flatColumn(text, AppSpacing::xs);
  name_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), 2);
  name_->setObjectName(QStringLiteral("productName"));
  textColumn->addWidget(name_);
  chips_ = new AppFlow(AppSpacing::xs);
  categoryChip_ = new TintedChip(QString());
  brandChip_ = new TintedChip(QString());
  status_ = new StatusBadge(QString(), AppColors::success);
  status_->setObjectName(QStringLiteral("productStatus"));
  for (QWidget* chip : {categoryChip_, brandChip_, static_cast<QWidget*>(status_)}) chips_->add(chip);
  textColumn->addWidget(chips_);
  topRow->addWidget(text, 1);
  body->addWidget(top);

  QPointer<ProductCard> self(this);
  panel_ = new AvailabilityPanel([self] {
    if (self) self->tap();
  });
  // Most cards of a store in need of fixes show two or three reasons.
  panel_->prepareParts(3);
  body->addWidget(panel_);
  body->addWidget(new ProductDivider);

  auto* bottom = new QWidget;
  auto* bottomRow = flatRow(bottom, AppSpacing::sm);
  auto* priceBox = new QWidget;
  auto* priceColumn = flatColumn(priceBox, 0);
  priceColumn->addWidget(new AppText(QStringLiteral("قیمت فروش"), AppTextStyles::size11.c(AppColors::textSecondary), 1));
  price_ = new AnimatedNumberText(QString(), AppTextStyles::size14.c(AppColors::textPrimary));
  price_->setObjectName(QStringLiteral("productPrice"));
  // One line: the card's height then never follows the price.
  price_->setMaxLines(1);
  priceColumn->addWidget(price_);
  basePrice_ = new StruckText(QString());
  basePrice_->setObjectName(QStringLiteral("productBasePrice"));
  priceColumn->addWidget(basePrice_);
  bottomRow->addWidget(priceBox, 1);
  bottomRow->addWidget(metricBox(QStringLiteral("فروش"), QString(), AppColors::success, QStringLiteral("productSales"), &sales_));
  bottomRow->addWidget(metricBox(QStringLiteral("امتیاز"), QString(), AppColors::warning, QStringLiteral("productRating"), &rating_));
  spinner_ = new AppSpinner(18, 2, AppColors::brand);
  spinner_->setObjectName(QStringLiteral("productBusy"));
  bottomRow->addWidget(spinner_);
  edit_ = new AppIconBox(AppIcon::edit, 34, AppColors::info);
  edit_->setObjectName(QStringLiteral("productEdit"));
  bottomRow->addWidget(edit_);
  body->addWidget(bottom);

  card_ = new AppCard(content, AppCardArgs{.tappable = true});
  auto* outer = flatColumn(this, 0);
  outer->addWidget(card_);
  connect(card_, &AppCard::tapped, this, &ProductCard::tap);
  layouts_ = findChildren<QLayout*>();
}

int ProductCard::heightForWidth(int width) const {
  if (!heights_ || !bound_) return QWidget::heightForWidth(width);
  if (const std::optional<int> known = heights_->find(shape_, width)) return *known;
  const int height = QWidget::heightForWidth(width);
  heights_->keep(shape_, width, height);
  return height;
}

void ProductCard::changeEvent(QEvent* event) {
  // Another font or style measures every card anew.
  if (heights_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) heights_->clear();
  QWidget::changeEvent(event);
}

void ProductCard::tap() {
  if (data_.busy || !onTap_) return;
  onTap_(data_.product);
}

void ProductCard::bind(ProductCardData data) {
  // Another product's number appears at once; a new price of the same product animates.
  const bool sameProduct = bound_ && data.product.id == data_.product.id;
  // Held while the parts are refilled: each part shown would otherwise lay the whole card out
  // again at once, at its old size.
  for (QLayout* layout : std::as_const(layouts_)) layout->setEnabled(false);
  const size_t shapeWas = shape_;
  data_ = std::move(data);
  const bool wasBound = bound_;
  bound_ = true;
  shape_ = cardShape(data_);
  const Product& p = data_.product;
  setProperty("productId", p.id);
  card_->setBorderColor(p.active ? AppColors::success : AppColors::danger);
  card_->setTappable(!data_.busy);

  picture_->setUrl(productPictureUrl(p.pictureUrl, fileHost_));
  auto* badge = static_cast<PhotoBadge*>(badge_);
  if (const std::optional<QString> tip = productPhotoBadgeTooltip(p.pictureUrl, data_.suggestion)) {
    const bool pending = data_.suggestion && data_.suggestion->status == ImageSuggestionStatus::pending;
    const bool rejected = data_.suggestion && data_.suggestion->status == ImageSuggestionStatus::rejected;
    badge->set(pending ? AppIcon::clock : rejected ? AppIcon::alertCircle : AppIcon::imagePlus,
               pending ? AppColors::warning : rejected ? AppColors::danger : AppColors::info, *tip);
    badge->move(layoutDirection() == Qt::RightToLeft ? 0 : 42, 42);
    badge->show();
  } else {
    badge->hide();
  }
  name_->setText(p.name);
  const QString category = p.categoryName.value_or(QString());
  const QString brand = p.brandName.value_or(QString());
  static_cast<TintedChip*>(categoryChip_)->setText(category);
  categoryChip_->setVisible(!category.trimmed().isEmpty());
  static_cast<TintedChip*>(brandChip_)->setText(brand);
  brandChip_->setVisible(!brand.trimmed().isEmpty());
  status_->setLabel(p.statusName ? *p.statusName : p.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"));
  status_->setColor(p.active ? AppColors::success : AppColors::danger);
  chips_->updateGeometry();

  panel_->setAvailability(p.availability, !data_.busy);

  if (sameProduct) price_->setText(tomanText(p.price));
  else price_->jumpTo(tomanText(p.price));
  if (p.discountPercent > 0) static_cast<StruckText*>(basePrice_)->setText(tomanText(p.basePrice));
  basePrice_->setVisible(p.discountPercent > 0);
  sales_->setText(toPersianDigits(QString::number(p.sellCount)));
  rating_->setText(p.rateAvg == 0 ? QStringLiteral("—") : QString::number(p.rateAvg, 'f', 1));
  spinner_->setVisible(data_.busy);
  edit_->setVisible(!data_.busy);
  // A text that changed drops only its own layout's measure: the boxes around it keep the last
  // product's, until a layout pass that a card measured at once (a recycled one) has not had. A
  // card of the same shape is laid out as it was.
  const bool reshaped = shape_ != shapeWas || !wasBound;
  for (QLayout* layout : std::as_const(layouts_)) {
    layout->setEnabled(true);
    if (!reshaped) continue;
    layout->invalidate();
    layout->parentWidget()->updateGeometry();
  }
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
