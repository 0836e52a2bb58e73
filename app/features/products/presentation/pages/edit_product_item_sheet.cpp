/*
 * Lets a seller edit the store items of one product: a header, the availability panel, the photo
 * proposal section and one card per item, above a single save button. Each row keeps its stored
 * item, and beside it the live switch and condition values and pointers to its text fields, which
 * are read when saving. submit() runs save() to check the rows and build the edited list, awaits
 * the store callback if one was given, then emits saved and closes. open() catches that signal to
 * hand the list to its caller. The coroutines hold a QPointer to the sheet, because it can be
 * closed while they wait.
 */
#include "app/features/products/presentation/pages/edit_product_item_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/data/product_image_suggestion_repository.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/domain/typed_number.h"
#include "app/features/products/presentation/widgets/item_condition_fields.h"
#include "app/features/products/presentation/widgets/product_image_suggestion_section.h"
#include "app/features/products/presentation/widgets/product_sheet_parts.h"
#include "app/features/products/presentation/widgets/product_widgets.h"

namespace brivel {

namespace {

// The row number in a small tinted square.
class RowNumber : public QWidget {
 public:
  // The digits are converted once here, so painting only draws the ready text.
  explicit RowNumber(int n) : text_(toPersianDigits(QString::number(n))) { setFixedSize(30, 30); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(atOpacity(AppColors::brand, 0.14));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    // Text is drawn with the pen, which was switched off for the borderless square, so it has to
    // be set again or the number would not appear.
    p.setPen(QColor(AppColors::brand));
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

}  // namespace

// One row gets wording without a number; other counts are put in the label, so 3 rows read as
// saving 3 varieties.
QString EditProductItemSheet::saveLabel(int rows) {
  return rows == 1 ? QStringLiteral("ذخیره تغییرات محصول") : QStringLiteral("ذخیره ") + QString::number(rows) + QStringLiteral(" تنوع محصول");
}

// args_ is declared before availability_, so it already holds the moved-in arguments when
// availability_ is copied from it. The order of those two members in the class matters for this.
EditProductItemSheet::EditProductItemSheet(EditProductItemSheetArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), availability_(args_.availability) {
  setObjectName(QStringLiteral("editProductItemSheet"));
  // The widget pointers of a row stay null here and are filled by rowCard(). The condition and the
  // active flag are copied out as the live values, while item keeps what was stored.
  for (const SellerProductItem& item : args_.items) rows_.append(Row{item, item.condition, item.active});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(productSheetHeader(
      ProductSheetHeaderArgs{.pictureUrl = args_.product.pictureUrl,
                             .fileHost = args_.fileHost,
                             .title = QStringLiteral("ویرایش محصول فروشگاه"),
                             .name = args_.product.name,
                             .countLine = toPersianDigits(QString::number(rows_.size())) + QStringLiteral(" تنوع قابل ویرایش")},
      this));
  auto* divider = new TintedFrame(TintedFrameStyle{.fill = AppColors::border, .border = AppColors::border, .radius = 0, .borderWidth = 0});
  divider->setFixedHeight(1);
  column->addWidget(divider);

  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
  list->setSpacing(AppSpacing::md);
  auto* availabilityHost = new QWidget;
  availabilityBox_ = new QVBoxLayout(availabilityHost);
  availabilityBox_->setContentsMargins(0, 0, 0, 0);
  list->addWidget(availabilityHost);
  // Needs availabilityBox_, which is set just above; refreshAvailability() later redraws the same
  // box in place.
  renderAvailability();
  QPointer<EditProductItemSheet> self(this);
  // The section calls back into the sheet, possibly after it has gone, hence the QPointer. The
  // callback reads self before its await and not after it, because lambda captures live in the
  // closure and not in the coroutine frame. The flag after it tells the section whether the
  // product has a picture; a missing URL and an empty one both count as none.
  auto* section = new ProductImageSuggestionSection(
      args_.suggestions, args_.product.id,
      [self]() -> QCoro::Task<void> {
        if (self) co_await self->refreshAvailability();
      },
      !args_.product.pictureUrl.value_or(QString()).isEmpty(), args_.fileHost);
  list->addWidget(section);
  // The cards are built after every row has been appended, because rowCard() holds a reference
  // into rows_ that an append could invalidate.
  for (int i = 0; i < rows_.size(); ++i) list->addWidget(rowCard(i));
  list->addStretch(1);
  column->addWidget(productSheetScroll(content), 1);

  auto* bar = new QWidget;
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::md);
  save_ = new AppButton(saveLabel(int(rows_.size())), AppButtonVariant::primary, AppButtonSize::large);
  save_->setObjectName(QStringLiteral("editProductSave"));
  save_->setIcon(AppIcon::check);
  save_->setExpand(true);
  save_->setMinimumHeight(48);
  // The task submit() returns is dropped on purpose: a QCoro task starts at once and carries on
  // without its handle.
  connect(save_, &AppButton::pressed, this, [self] {
    if (self) self->submit();
  });
  barLayout->addWidget(save_);
  column->addWidget(bar);
}

// Builds the card of one row and stores its input widgets in rows_[index]. save() dereferences
// those pointers, so each row needs its card before anything can be saved.
QWidget* EditProductItemSheet::rowCard(int index) {
  Row& row = rows_[index];
  auto* card = new TintedFrame(TintedFrameStyle{.fill = AppColors::surface, .border = AppColors::border, .radius = AppRadius::md});
  card->setObjectName(QStringLiteral("variantEditor_%1").arg(index));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::md);

  auto* head = new QHBoxLayout;
  head->setSpacing(AppSpacing::sm);
  head->addWidget(new RowNumber(index + 1));
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* label = new AppText(row.item.varietyLabel(), AppTextStyles::size13.c(AppColors::textPrimary), 1);
  label->setObjectName(QStringLiteral("variantLabel"));
  names->addWidget(label);
  // An id below 1 marks an item the store does not hold yet: 0 reads as a new item, 57 is shown as
  // the store id 57.
  auto* stored = new AppText(row.item.id < 1 ? QStringLiteral("آیتم جدید انبار") : QStringLiteral("شناسه انبار ") + QString::number(row.item.id),
                             AppTextStyles::size11.c(AppColors::textMuted), 1);
  stored->setObjectName(QStringLiteral("variantStored"));
  names->addWidget(stored);
  head->addLayout(names, 1);
  auto* state = new AppText(QString(), AppTextStyles::size12, 1);
  state->setObjectName(QStringLiteral("variantActiveText"));
  // Captures the label by raw pointer. The label and the switch that triggers this belong to the
  // same card, so they go together.
  const auto paintState = [state](bool active) {
    state->setText(active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"));
    state->setTextStyle(AppTextStyles::size12.c(active ? AppColors::success : AppColors::danger));
  };
  paintState(row.active);
  head->addWidget(state);
  row.activeSwitch = new AppSwitch(row.active);
  row.activeSwitch->setObjectName(QStringLiteral("variantActive"));
  // The row is looked up by index on each change. A captured reference could dangle once the QList
  // copies its storage, for example after a caller took a copy of rows().
  connect(row.activeSwitch, &AppSwitch::changed, this, [this, index, paintState](bool value) {
    rows_[index].active = value;
    paintState(value);
  });
  head->addWidget(row.activeSwitch);
  column->addLayout(head);

  row.price = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("قیمت فروشنده (تومان)"),
                                                .keyboardType = AppKeyboardType::number,
                                                .inputFormatters = {std::make_shared<AmountInputFormatter>(12)}});
  row.price->setObjectName(QStringLiteral("variantPrice"));
  // The double holds whole numbers exactly up to 2^53, about 9 quadrillion, so ordinary amounts
  // lose nothing in the conversion.
  row.price->setText(formatAmount(double(row.item.basePrice)));
  row.quantity = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("موجودی انبار"), .keyboardType = AppKeyboardType::number});
  row.quantity->setObjectName(QStringLiteral("variantQuantity"));
  row.quantity->setText(QString::number(row.item.quantity));
  column->addWidget(new SideBySideFields(row.price, row.quantity, 520));
  row.warranty = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("گارانتی و ضمانت کالا"),
                                                   .hint = QStringLiteral("مثلاً ضمانت اصالت و تاریخ انقضای معتبر"),
                                                   .maxLines = 2});
  row.warranty->setObjectName(QStringLiteral("variantWarranty"));
  row.warranty->setText(row.item.warranty.value_or(QString()));
  column->addWidget(row.warranty);
  // The condition fields report each edit into the row, so save() reads row.condition and not the
  // widgets. Errors stay hidden at first, as showErrors_ is false while the constructor builds the
  // cards.
  row.conditionFields = new ItemConditionFields(
      row.condition, [this, index](const ItemCondition& condition) { rows_[index].condition = condition; }, showErrors_);
  column->addWidget(row.conditionFields);
  return card;
}

// Checks the rows in order and stops at the first bad one, so the toast names one row and later
// rows are not looked at yet. Nothing in rows_ changes, which lets the user correct the value and
// try again.
std::optional<QList<SellerProductItem>> EditProductItemSheet::save() {
  QList<SellerProductItem> edited;
  for (int i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const QString n = QString::number(i + 1);
    const std::optional<qint64> price = parseTypedNumber(row.price->text());
    const std::optional<qint64> quantity = parseTypedNumber(row.quantity->text());
    // The price must be at least 1 and the stock at least 0: price 1 with stock 0 passes, price 0
    // with stock 5 does not. Text that gives no number fails as well.
    if (!price || *price < 1 || !quantity || *quantity < 0) {
      showAppToast(this, QStringLiteral("مقادیر تنوع ") + n + QStringLiteral(" معتبر نیست؛ قیمت باید مثبت و موجودی صفر یا بیشتر باشد."), ToastType::error);
      return std::nullopt;
    }
    // Starts from the stored item, so fields without an input here, such as the id, pass through
    // unchanged. The typed price goes into both price and basePrice.
    SellerProductItem item = row.item;
    item.price = *price;
    item.basePrice = *price;
    item.quantity = *quantity;
    item.active = row.active;
    // A cleared field gives an empty string, not an absent warranty.
    item.warranty = row.warranty->text().trimmed();
    item.condition = row.condition;
    if (const std::optional<QString> error = row.condition.validationError()) {
      showErrors_ = true;
      // One bad condition turns on the error marks in every card, and they stay on for the rest of
      // the sheet's life.
      for (const Row& r : rows_) r.conditionFields->setShowErrors(true);
      showAppToast(this, QStringLiteral("تنوع ") + n + QStringLiteral(": ") + *error, ToastType::error);
      return std::nullopt;
    }
    edited.append(item);
  }
  return edited;
}

void EditProductItemSheet::renderAvailability() {
  // takeAt() hands over the layout item but does not delete its widget, so both are released here.
  // The widget goes through deleteLater() because it may still be handling an event.
  while (QLayoutItem* item = availabilityBox_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  availabilityBox_->addWidget(availabilityPanel(availability_, nullptr));
}

QCoro::Task<void> EditProductItemSheet::refreshAvailability() {
  QPointer<EditProductItemSheet> self(this);
  // The repository, the callback and the id are copied into the coroutine, because args_ goes away
  // with the sheet if it closes during the read.
  const std::shared_ptr<ProductRepository> repository = args_.repository;
  const std::function<QCoro::Task<void>()> changed = args_.onChanged;
  const qint64 id = args_.product.id;
  std::exception_ptr failure;
  try {
    const std::optional<ProductAvailability> read = co_await repository->getAvailability(id);
    if (self) {
      availability_ = read;
      renderAvailability();
      if (changed) co_await changed();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !failure) co_return;
  // After a failure the old availability is dropped, so the panel does not go on showing a state
  // that could not be confirmed.
  availability_.reset();
  renderAvailability();
  showAppToast(this, errorText(failure), ToastType::error);
}

QCoro::Task<void> EditProductItemSheet::submit() {
  // A second press while the first store is still running is ignored.
  if (storing_) co_return;
  const std::optional<QList<SellerProductItem>> items = save();
  if (!items) co_return;
  // Without a store callback the sheet only hands over the checked items, and sending them is left
  // to the opener.
  if (!args_.store) {
    Q_EMIT saved(*items);
    OverlayHost::close(this, true);
    co_return;
  }
  QPointer<EditProductItemSheet> self(this);
  storing_ = true;
  save_->setLoading(true);
  // A copy keeps the callable alive while it is suspended. If it is a coroutine lambda, its
  // captures live in the callable, and args_.store would be destroyed with the sheet.
  const std::function<QCoro::Task<void>(QList<SellerProductItem>)> store = args_.store;
  std::exception_ptr failure;
  try {
    co_await store(*items);
  } catch (...) {
    failure = std::current_exception();
  }
  // If the sheet was closed meanwhile, the items may well be stored, but saved is not emitted and
  // no member may be touched.
  if (!self) co_return;
  storing_ = false;
  save_->setLoading(false);
  if (failure) {
    showAppToast(this, errorText(failure), ToastType::error);
    co_return;
  }
  // The signal has to come before the close: open() copies the items from it and reads that copy
  // once the sheet has closed.
  Q_EMIT saved(*items);
  OverlayHost::close(this, true);
}

QCoro::Task<std::optional<QList<SellerProductItem>>> EditProductItemSheet::open(QWidget* context, EditProductItemSheetArgs args) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return std::nullopt;
  auto* sheet = new EditProductItemSheet(std::move(args));
  // Shared between the signal handler and this coroutine, so the items outlive the sheet that
  // emitted them.
  auto result = std::make_shared<std::optional<QList<SellerProductItem>>>();
  connect(sheet, &EditProductItemSheet::saved, sheet, [result](QList<SellerProductItem> items) { *result = std::move(items); });
  SheetArgs sheetArgs;
  sheetArgs.heightFraction = 0.94;
  sheetArgs.maxHeightFraction = 0.94;
  sheetArgs.maxWidth = 780;
  const OverlayResult closed = co_await host->showSheet(sheet, sheetArgs);
  if (!closed) co_return std::nullopt;
  co_return *result;
}

}  // namespace brivel
