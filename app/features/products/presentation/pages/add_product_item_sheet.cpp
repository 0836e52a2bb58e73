/*
 * Builds a form with one card per variety and turns the picked cards into a checked list of store
 * items. The constructor copies the varieties in, lets varietyCard make the inputs and fills them,
 * then runs setSelected to bring every card and the button label in line with the selection. The
 * button calls submit, which reads the inputs back and keeps the outcome in result_; success leads
 * to the submitted signal and the close. open wraps this in a coroutine that shows the sheet and
 * hands over the result.
 */
#include "app/features/products/presentation/pages/add_product_item_sheet.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/domain/typed_number.h"
#include "app/features/products/presentation/widgets/item_condition_fields.h"
#include "app/features/products/presentation/widgets/product_image_suggestion_section.h"
#include "app/features/products/presentation/widgets/product_sheet_parts.h"

namespace brivel {

AddProductItemSheet::AddProductItemSheet(Product product, QList<SellerProductItem> items, QUrl fileHost, QWidget* parent)
    : QWidget(parent), product_(std::move(product)) {
  setObjectName(QStringLiteral("addProductItemSheet"));
  // Starting price for varieties without their own: the product's price, or its base price when
  // that is not above 0, cut to whole units. A price of 0 and a base price of 125000.9 give
  // 125000.
  const double fallback = std::trunc(product_.price > 0 ? product_.price : product_.basePrice);
  // The list is filled before any card exists and keeps its order and length afterwards, because
  // the card callbacks find their variety by index.
  for (qsizetype i = 0; i < items.size(); ++i) varieties_.append(Variety{items[i], items[i].condition, i == 0});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(productSheetHeader(
      ProductSheetHeaderArgs{.pictureUrl = product_.pictureUrl,
                             .fileHost = fileHost,
                             .thumbnailSize = 58,
                             .title = QStringLiteral("تنظیم موجودی محصول"),
                             .name = product_.name,
                             .countLine = QString::number(varieties_.size()) + QStringLiteral(" تنوع؛ فقط موارد قابل فروش را انتخاب کنید")},
      this));
  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
  list->setSpacing(AppSpacing::md);
  for (int i = 0; i < varieties_.size(); ++i) {
    Variety& v = varieties_[i];
    list->addWidget(varietyCard(i));
    const qint64 base = v.item.basePrice;
    // A variety's own base price wins over the fallback. With both below 1 the field stays empty,
    // and submit refuses the variety until a price is typed.
    v.price->setText(base >= 1 ? formatAmount(double(base)) : fallback >= 1 ? formatAmount(fallback) : QString());
    // A stock below 1 is offered as 1, so 0 becomes 1 while 7 stays 7.
    v.quantity->setText(v.item.quantity < 1 ? QStringLiteral("1") : QString::number(v.item.quantity));
    v.warranty->setText(v.item.warranty.value_or(QString()));
  }
  QPointer<AddProductItemSheet> self(this);
  // One photo serves the whole sheet, whichever varieties are picked.
  list->addWidget(new SuggestionPhotoPicker([self](std::optional<QString> photo) {
    if (self) self->setPhoto(std::move(photo));
  }));
  list->addStretch(1);
  column->addWidget(productSheetScroll(content), 1);

  auto* bar = new QWidget;
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::md);
  add_ = new AppButton(addLabel(), AppButtonVariant::primary, AppButtonSize::large);
  add_->setObjectName(QStringLiteral("addProductSubmit"));
  add_->setIcon(AppIcon::box);
  add_->setExpand(true);
  add_->setMinimumHeight(48);
  connect(add_, &AppButton::pressed, this, [self] {
    if (!self) return;
    // submitted goes out before the close because open copies the result in that signal's handler
    // and reads only its copy afterwards. A refused submit leaves the sheet open for correction.
    if (self->submit()) {
      Q_EMIT self->submitted();
      OverlayHost::close(self, true);
    }
  });
  barLayout->addWidget(add_);
  column->addWidget(bar);
  // Comes last, because setSelected needs the cards' widgets and also relabels the button.
  for (int i = 0; i < varieties_.size(); ++i) setSelected(i, varieties_[i].selected);
}

QString AddProductItemSheet::addLabel() const {
  int n = 0;
  for (const Variety& v : varieties_) n += v.selected;
  return QStringLiteral("افزودن ") + QString::number(n) + QStringLiteral(" تنوع به فروشگاه");
}

QWidget* AddProductItemSheet::varietyCard(int index) {
  Variety& v = varieties_[index];
  auto* card = new TintedFrame(TintedFrameStyle{.fill = AppColors::surface, .border = AppColors::border, .radius = AppRadius::md});
  card->setObjectName(QStringLiteral("catalogVariant_%1").arg(index));
  v.card = card;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::md);
  auto* head = new QHBoxLayout;
  v.check = new QCheckBox;
  v.check->setObjectName(QStringLiteral("catalogVariantCheck"));
  // Checked before the toggled handler is connected: setSelected would otherwise run while
  // v.fields is still null.
  v.check->setChecked(v.selected);
  connect(v.check, &QCheckBox::toggled, this, [this, index](bool on) { setSelected(index, on); });
  head->addWidget(v.check);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(new AppText(v.item.varietyLabel(), AppTextStyles::size13.c(AppColors::textPrimary), 1));
  auto* note = new AppText(QString(), AppTextStyles::size11, 1);
  note->setObjectName(QStringLiteral("catalogVariantNote"));
  names->addWidget(note);
  head->addLayout(names, 1);
  column->addLayout(head);

  v.fields = new QWidget;
  auto* fields = new QVBoxLayout(v.fields);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setSpacing(AppSpacing::md);
  v.price = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("قیمت فروشنده (تومان)"),
                                              .hint = QStringLiteral("قیمت دلخواه شما؛ مثلاً ۴۸۰٬۰۰۰"),
                                              .keyboardType = AppKeyboardType::number,
                                              .inputFormatters = {std::make_shared<AmountInputFormatter>(12)}});
  v.price->setObjectName(QStringLiteral("catalogVariantPrice"));
  v.quantity = new AppTextField(
      AppTextFieldArgs{.label = QStringLiteral("موجودی اولیه"), .hint = QStringLiteral("مثلاً ۱۰"), .keyboardType = AppKeyboardType::number});
  v.quantity->setObjectName(QStringLiteral("catalogVariantQuantity"));
  fields->addWidget(new SideBySideFields(v.price, v.quantity, 500));
  v.warranty = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("گارانتی یا ضمانت کالا (اختیاری)"),
                                                 .hint = QStringLiteral("مثلاً ضمانت اصالت و تاریخ انقضای معتبر"),
                                                 .maxLines = 2});
  v.warranty->setObjectName(QStringLiteral("catalogVariantWarranty"));
  fields->addWidget(v.warranty);
  // Edits land in this variety's condition, separate from item.condition, and submit copies them
  // over at the end.
  v.conditionFields = new ItemConditionFields(
      v.condition, [this, index](const ItemCondition& c) { varieties_[index].condition = c; }, showErrors_);
  fields->addWidget(v.conditionFields);
  column->addWidget(v.fields);
  return card;
}

void AddProductItemSheet::setSelected(int index, bool selected) {
  Variety& v = varieties_[index];
  v.selected = selected;
  // Setting the box emits toggled and so enters setSelected again with the same value; there the
  // box already matches, which ends the recursion.
  if (v.check->isChecked() != selected) v.check->setChecked(selected);
  // Hiding the fields keeps what was typed, so picking the variety again brings its values back.
  v.fields->setVisible(selected);
  // The cast holds because varietyCard stores a TintedFrame in card.
  auto* frame = static_cast<TintedFrame*>(v.card);
  TintedFrameStyle style = frame->frameStyle();
  style.border = selected ? AppColors::brand : AppColors::border;
  frame->setFrameStyle(style);
  // The card owns a single effect, which later calls find and reuse, changing only its opacity.
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(v.card->graphicsEffect());
  if (!fade) {
    fade = new QGraphicsOpacityEffect(v.card);
    v.card->setGraphicsEffect(fade);
  }
  fade->setOpacity(selected ? 1.0 : 0.58);
  if (auto* note = v.card->findChild<AppText*>(QStringLiteral("catalogVariantNote"))) {
    note->setText(selected ? QStringLiteral("برای فروش فعال می\u200cشود") : QStringLiteral("افزوده نمی\u200cشود"));
    note->setTextStyle(AppTextStyles::size11.c(selected ? AppColors::success : AppColors::textMuted));
  }
  if (add_) add_->setLabel(addLabel());
}

void AddProductItemSheet::showError(const QString& text) { showAppToast(this, text, ToastType::error); }

// Checks the picked varieties in list order and stops at the first problem, so a refused attempt
// shows one toast and result_ is set only when everything passed.
std::optional<AddToStoreResult> AddProductItemSheet::submit() {
  QList<const Variety*> picked;
  for (const Variety& v : varieties_)
    if (v.selected) picked << &v;
  if (picked.isEmpty()) {
    showError(QStringLiteral("حداقل یک تنوع را برای افزودن انتخاب کنید."));
    return std::nullopt;
  }
  AddToStoreResult result;
  for (const Variety* v : picked) {
    const QString label = v->item.varietyLabel();
    const std::optional<qint64> price = parseTypedNumber(v->price->text());
    if (!price || *price < 1) {
      showError(QStringLiteral("برای «") + label + QStringLiteral("» قیمت فروشنده را وارد کنید."));
      return std::nullopt;
    }
    const std::optional<qint64> quantity = parseTypedNumber(v->quantity->text());
    // Zero is accepted as an opening stock; only an unreadable or negative entry stops here.
    if (!quantity || *quantity < 0) {
      showError(QStringLiteral("موجودی «") + label + QStringLiteral("» نمی\u200cتواند منفی باشد."));
      return std::nullopt;
    }
    // Expiry, status and description are tried in that order, and the first complaint is the one
    // shown.
    std::optional<QString> error = v->condition.expiryError();
    if (!error) error = v->condition.statusError();
    if (!error) error = v->condition.descriptionError();
    if (error) {
      // Error display is turned on in the condition fields of every card, unpicked ones included,
      // not just the one named in the toast.
      showErrors_ = true;
      for (const Variety& all : varieties_) all.conditionFields->setShowErrors(true);
      showError(QStringLiteral("«") + label + QStringLiteral("»: ") + *error);
      return std::nullopt;
    }
    // Starts from the catalogue's item so that fields not edited here carry over. Price and base
    // price both get the typed price, and a blank warranty becomes an empty string rather than
    // none.
    SellerProductItem item = v->item;
    item.price = *price;
    item.basePrice = *price;
    item.quantity = *quantity;
    item.active = true;
    item.warranty = v->warranty->text().trimmed();
    item.condition = v->condition;
    result.items << item;
  }
  result.photo = photo_;
  result_ = result;
  return result;
}

QCoro::Task<std::optional<AddToStoreResult>> AddProductItemSheet::open(QWidget* context, Product product, QList<SellerProductItem> items,
                                                                        QUrl fileHost) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return std::nullopt;
  auto* sheet = new AddProductItemSheet(std::move(product), std::move(items), std::move(fileHost));
  // Shared with the signal handler, so the answer does not depend on the sheet still existing
  // after the close.
  auto result = std::make_shared<std::optional<AddToStoreResult>>();
  connect(sheet, &AddProductItemSheet::submitted, sheet, [result, sheet] { *result = sheet->result(); });
  SheetArgs args;
  args.heightFraction = 0.94;
  args.maxHeightFraction = 0.94;
  args.maxWidth = 780;
  const OverlayResult closed = co_await host->showSheet(sheet, args);
  if (!closed) co_return std::nullopt;
  co_return *result;
}

}  // namespace brivel
