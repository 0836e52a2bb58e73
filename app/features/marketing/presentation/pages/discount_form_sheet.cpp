/*
 * Builds the discount form, holds the entered values and passes them as a draft to the page's
 * callback. The setters change a member and call refresh, which copies the members into the
 * widgets; the percent is the exception, as it lives in its text field and is read from there. The
 * pickers are coroutines that wait for a choice and store it only if the sheet still exists.
 * submit runs validate, sets busy_ to block further input, awaits the callback and then closes the
 * sheet or shows the answer.
 */
#include "app/features/marketing/presentation/pages/discount_form_sheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// A store-wide discount has no target, so its label is empty; refresh hides the field built with
// it. Without a default branch the compiler can point out a scope added later.
QString targetLabel(DiscountScope scope) {
  switch (scope) {
    case DiscountScope::category: return QStringLiteral("دسته");
    case DiscountScope::brand: return QStringLiteral("برند");
    case DiscountScope::product: return QStringLiteral("محصول");
    case DiscountScope::productItem: return QStringLiteral("محصول و تنوع");
    case DiscountScope::store: break;
  }
  return {};
}

// The store case gives no text because validate asks for a target in the other scopes alone.
QString missingTarget(DiscountScope scope) {
  switch (scope) {
    case DiscountScope::category: return QStringLiteral("دسته را انتخاب کنید.");
    case DiscountScope::brand: return QStringLiteral("برند را انتخاب کنید.");
    case DiscountScope::product: return QStringLiteral("محصول را انتخاب کنید.");
    case DiscountScope::productItem: return QStringLiteral("محصول و تنوع مورد نظر را انتخاب کنید.");
    case DiscountScope::store: break;
  }
  return {};
}

// Products and varieties share the default text, since choosing a variety also begins with the
// product list.
QString noTargets(DiscountScope scope) {
  switch (scope) {
    case DiscountScope::category: return QStringLiteral("برای کالاهای فروشگاه دسته\u200cای پیدا نشد.");
    case DiscountScope::brand: return QStringLiteral("برای کالاهای فروشگاه برندی پیدا نشد.");
    default: return QStringLiteral("هنوز محصولی در فروشگاه ندارید.");
  }
}

}  // namespace

// Members are filled from the discount first, then the widgets are built, and refresh brings the
// two together at the end. A null clock means the system clock; a given one is kept as a plain
// pointer and must outlive the sheet.
DiscountFormSheet::DiscountFormSheet(std::optional<Discount> discount, QList<DiscountGroup> groups, std::shared_ptr<DiscountRepository> repository,
                                     DiscountSubmit submit, const Clock* clock, QWidget* parent)
    : QWidget(parent), discount_(std::move(discount)), groups_(std::move(groups)), repository_(std::move(repository)), submit_(std::move(submit)),
      clock_(clock ? clock : &Clock::system()) {
  setObjectName(QStringLiteral("discountFormSheet"));
  QString percentText;
  if (discount_) {
    const Discount& d = *discount_;
    percentText = QString::number(d.percent);
    scope_ = d.scope().value_or(DiscountScope::store);
    active_ = d.active;
    lastDay_ = d.lastActiveDay();
    // The group is taken over only if it is in the given list. A discount in group 5 with groups 2
    // and 3 on offer opens without a group, and validate then asks for one.
    for (const DiscountGroup& g : groups_)
      if (d.discountGroupId && g.id == *d.discountGroupId) {
        group_ = g;
        break;
      }
    // The id decides what is saved; the name is for display, so a general caption stands in when
    // it is absent.
    const QString name = d.targetName.value_or(QStringLiteral("مورد انتخاب\u200cشده"));
    const std::optional<qint64> id = d.targetId();
    // A discount on a variety brings one id and one name, so varietyProduct_ stays empty and
    // refresh shows the variety's label alone.
    if (id && scope_ == DiscountScope::productItem)
      variety_ = DiscountSku{*id, name};
    else if (id && scope_ != DiscountScope::store)
      target_ = DiscountTarget{*id, name};
  }

  auto* column = flatColumn(this, AppSpacing::md);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->addWidget(new AppText(isEdit() ? QStringLiteral("ویرایش تخفیف") : QStringLiteral("افزودن تخفیف جدید"), AppTextStyles::size16.c(AppColors::textPrimary)));
  if (isEdit())
    column->addWidget(new AppHint(QStringLiteral("ویرایش تخفیف ممکن نیست؛ با ذخیره، تخفیف قبلی حذف و یک تخفیف تازه با این مشخصات ساخته می\u200cشود.")));
  column->addWidget(new AppText(QStringLiteral("تخفیف روی چه چیزی اعمال شود؟"), AppTextStyles::size12.c(AppColors::textSecondary)));
  QList<QWidget*> chips;
  for (const DiscountScope s : allDiscountScopes()) {
    auto* chip = new AppChoiceChip(discountScopeLabel(s), s == scope_);
    chip->setObjectName(QStringLiteral("discountScope%1").arg(discountScopeTypeId(s)));
    // setScope does not look at busy_ itself, so the tap checks it: a scope change during a save
    // would clear the target.
    connect(chip, &AppChoiceChip::tapped, this, [this, s] {
      if (!busy_) setScope(s);
    });
    chips_.append({s, chip});
    chips << chip;
  }
  auto* flow = new AppFlow(AppSpacing::sm);
  for (QWidget* chip : chips) flow->add(chip);
  column->addWidget(flow);

  // The host keeps the field's place in the column while buildTargetField swaps the field inside
  // it.
  targetHost_ = new QWidget;
  flatColumn(targetHost_, 0);
  column->addWidget(targetHost_);
  // Needed for the store scope too, because refresh uses targetField_ even when its host is
  // hidden.
  buildTargetField();

  groupField_ = new AppPickerField({.label = QStringLiteral("گروه تخفیف"), .placeholder = QStringLiteral("انتخاب گروه")});
  groupField_->setObjectName(QStringLiteral("discountGroup"));
  connect(groupField_, &AppPickerField::tapped, this, [this] { pickGroup(); });
  column->addWidget(groupField_);

  percent_ = new AppTextField({.label = QStringLiteral("درصد تخفیف * (۱ تا ۹۹)"),
                               .hint = QStringLiteral("مثلاً ۲۰"),
                               .keyboardType = AppKeyboardType::number,
                               .prefixIcon = AppIcon::percent});
  percent_->setObjectName(QStringLiteral("discountPercent"));
  // The one place where the percent text is set. refresh leaves it alone, so what the seller has
  // typed survives changes to other fields.
  percent_->setText(percentText);
  column->addWidget(percent_);

  dateField_ = new AppPickerField({.label = QStringLiteral("آخرین روز اعمال تخفیف (اختیاری)"),
                                   .placeholder = QStringLiteral("بدون تاریخ پایان"),
                                   .helperText = QStringLiteral("تخفیف تا پایان همین روز اعمال می\u200cشود.")});
  dateField_->setObjectName(QStringLiteral("discountLastDay"));
  connect(dateField_, &AppPickerField::tapped, this, [this] { pickDate(); });
  column->addWidget(dateField_);
  clearDate_ = new AppButton(QStringLiteral("حذف تاریخ پایان"), AppButtonVariant::tertiary, AppButtonSize::small);
  clearDate_->setObjectName(QStringLiteral("discountClearDate"));
  connect(clearDate_, &AppButton::pressed, this, [this] { setLastActiveDay(std::nullopt); });
  column->addWidget(clearDate_, 0, Qt::AlignLeading);

  auto* activeRow = new QWidget;
  auto* row = flatRow(activeRow, AppSpacing::md);
  auto* activeTexts = new QWidget;
  auto* activeColumn = flatColumn(activeTexts, 2);
  activeColumn->addWidget(new AppText(QStringLiteral("فعال باشد"), AppTextStyles::size13.c(AppColors::textPrimary)));
  activeNote_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textMuted), 2);
  activeColumn->addWidget(activeNote_);
  row->addWidget(activeTexts, 1);
  switch_ = new AppSwitch(active_);
  switch_->setObjectName(QStringLiteral("discountActive"));
  connect(switch_, &AppSwitch::changed, this, [this](bool value) { setActive(value); });
  row->addWidget(switch_);
  column->addWidget(activeRow);

  messageHint_ = new AppHint(QString(), AppHintTone::error);
  messageHint_->setObjectName(QStringLiteral("discountMessage"));
  column->addWidget(messageHint_);

  save_ = new AppButton(isEdit() ? QStringLiteral("ذخیره (حذف و ساخت مجدد)") : QStringLiteral("ثبت تخفیف"), AppButtonVariant::primary, AppButtonSize::large);
  save_->setObjectName(QStringLiteral("discountSave"));
  save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Inside the constructor the parameter submit hides the method of that name, hence the explicit
  // this.
  connect(save_, &AppButton::pressed, this, [this] { this->submit(); });
  column->addWidget(save_);
  // Must come last, as it uses all the widgets created above.
  refresh();
}

// The new field has no value and no enabled state of its own, so callers run refresh afterwards.
// The old field is deleted at once, so this must not be called from that field's own tapped
// handler. On the first call the pointer is null and the delete does nothing.
void DiscountFormSheet::buildTargetField() {
  // The caption names the scope, so a scope change builds the field anew.
  delete targetField_;
  targetField_ = new AppPickerField({.label = targetLabel(scope_), .placeholder = QStringLiteral("انتخاب از کالاهای فروشگاه")});
  targetField_->setObjectName(QStringLiteral("discountTarget"));
  connect(targetField_, &AppPickerField::tapped, this, [this] { pickTarget(); });
  targetHost_->layout()->addWidget(targetField_);
}

// Goes through the clock so that a clock passed to the constructor also decides where the date
// range starts.
QDate DiscountFormSheet::today() const { return clock_->now().date(); }

// Derives the widgets' display from the members and changes no member, so it can be called after
// any change, in any number.
void DiscountFormSheet::refresh() {
  for (const auto& [s, chip] : chips_) {
    chip->setSelected(s == scope_);
    chip->setEnabled(!busy_);
  }
  targetHost_->setVisible(scope_ != DiscountScope::store);
  targetField_->setEnabled(!busy_);
  QString targetText;
  // Product "Shirt" with variety "Red" reads "Shirt — Red". In this scope target_ is empty, so
  // before a variety is chosen the text is empty and the placeholder can show.
  if (scope_ == DiscountScope::productItem && variety_)
    targetText = varietyProduct_ ? varietyProduct_->name + QStringLiteral(" — ") + variety_->label : variety_->label;
  else if (target_)
    targetText = target_->name;
  targetField_->setValue(targetText);
  // Without groups the field cannot be opened, and its helper text says why; saving then stops at
  // validate, which demands a group.
  groupField_->setEnabled(!busy_ && !groups_.isEmpty());
  groupField_->setPlaceholder(groups_.isEmpty() ? QStringLiteral("گروه فعالی وجود ندارد") : QStringLiteral("انتخاب گروه"));
  groupField_->setHelperText(groups_.isEmpty() ? QStringLiteral("گروه\u200cهای تخفیف را بریول تعریف می\u200cکند؛ با پشتیبانی تماس بگیرید.") : QString());
  groupField_->setValue(group_ ? discountGroupLabel(*group_) : QString());
  percent_->setEnabled(!busy_);
  dateField_->setEnabled(!busy_);
  // lastDay_ stays a plain QDate; the Jalali form exists only as the field's text.
  dateField_->setValue(lastDay_ ? formatJalali(lastDay_->toString(Qt::ISODate)) : QString());
  clearDate_->setVisible(lastDay_.has_value());
  clearDate_->setEnabled(!busy_);
  activeNote_->setText(active_ ? QStringLiteral("تخفیف بعد از ثبت روی قیمت اعمال می\u200cشود.") : QStringLiteral("ثبت می\u200cشود ولی روی قیمت اثری ندارد."));
  switch_->setValue(active_);
  switch_->setEnabled(!busy_);
  messageHint_->setVisible(message_.has_value());
  messageHint_->setText(message_.value_or(QString()));
  save_->setLoading(busy_);
  save_->setEnabled(!busy_);
}

// Tapping the current scope again keeps the chosen target. A real change drops it, because an id
// such as 12 would name a category in one scope and a brand in another. The message goes too, as
// it may be about the old target.
void DiscountFormSheet::setScope(DiscountScope scope) {
  if (scope == scope_) return;
  scope_ = scope;
  target_.reset();
  varietyProduct_.reset();
  variety_.reset();
  message_.reset();
  buildTargetField();
  refresh();
}

void DiscountFormSheet::setActive(bool active) {
  active_ = active;
  refresh();
}

void DiscountFormSheet::setGroup(std::optional<DiscountGroup> group) {
  group_ = std::move(group);
  refresh();
}

// Takes the day as given: the range from today onwards is applied in pickDate, not here.
void DiscountFormSheet::setLastActiveDay(std::optional<QDate> day) {
  lastDay_ = day;
  refresh();
}

// For a variety this is the variety's id, not its product's. No value is normal for the store
// scope and means a missing choice in the others.
std::optional<qint64> DiscountFormSheet::selectedTargetId() const {
  if (scope_ == DiscountScope::store) return std::nullopt;
  if (scope_ == DiscountScope::productItem) return variety_ ? std::optional(variety_->id) : std::nullopt;
  return target_ ? std::optional(target_->id) : std::nullopt;
}

// Checks the group, then the percent, then the target, so with several gaps the seller sees one
// message at a time. 1 and 99 pass, 0 and 100 do not, and text that gives no number is refused
// with the same message. The last day is not checked.
std::optional<QString> DiscountFormSheet::validate() const {
  if (!group_) return QStringLiteral("گروه تخفیف را انتخاب کنید.");
  const std::optional<qint64> percent = parseDiscountPercent(percent_->text());
  if (!percent || *percent < 1 || *percent > 99) return kPercentInvalid;
  if (scope_ != DiscountScope::store && !selectedTargetId()) return missingTarget(scope_);
  return std::nullopt;
}

// The zeros for a missing group or percent are mere fillers: validate refuses both cases, so they
// do not reach the page through submit.
DiscountDraft DiscountFormSheet::draft() const {
  DiscountDraft d;
  d.scope = scope_;
  d.discountGroupId = group_ ? group_->id : 0;
  d.percent = parseDiscountPercent(percent_->text()).value_or(0);
  d.active = active_;
  d.lastActiveDay = lastDay_;
  d.targetId = selectedTargetId();
  return d;
}

QCoro::Task<void> DiscountFormSheet::pickGroup() {
  if (busy_ || groups_.isEmpty()) co_return;
  QPointer<DiscountFormSheet> self(this);
  const QList<DiscountGroup> groups = groups_;
  const std::function<QString(const DiscountGroup&)> label = [](const DiscountGroup& g) { return discountGroupLabel(g); };
  const std::optional<DiscountGroup> current = group_;
  const QString title = QStringLiteral("گروه تخفیف");
  const std::optional<PickerResult<DiscountGroup>> picked = co_await showAppPicker<DiscountGroup>(this, groups, label, title, current);
  // A picker closed without a choice, or a result without a value, leaves the group as it was.
  if (!self || !picked || !picked->value) co_return;
  self->setGroup(picked->value);
}

// Reads the lists once and keeps them for the sheet's life, so later taps in any scope need no new
// read. A failure is passed on to pickTarget, but only after the loading flags have been reset.
QCoro::Task<DiscountTargets> DiscountFormSheet::targets() {
  if (targets_) co_return *targets_;
  const std::shared_ptr<DiscountRepository> repository = repository_;
  QPointer<DiscountFormSheet> self(this);
  loadingTargets_ = true;
  targetField_->setLoading(true);
  std::optional<DiscountTargets> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await repository->loadTargets();
  } catch (...) {
    failure = std::current_exception();
  }
  // targetField_ is read afresh here, because a scope change during the wait replaces the widget.
  if (self) {
    self->loadingTargets_ = false;
    self->targetField_->setLoading(false);
    // A failed read is forgotten, so the next tap reads again.
    if (loaded) self->targets_ = loaded;
  }
  if (failure) std::rethrow_exception(failure);
  co_return *loaded;
}

// Runs one or two pickers depending on the scope. One try block covers both reads, so a failure of
// either ends in the same message, and loadingTargets_ turns away a second tap while the lists are
// being read.
QCoro::Task<void> DiscountFormSheet::pickTarget() {
  if (busy_ || loadingTargets_) co_return;
  QPointer<DiscountFormSheet> self(this);
  // The scope at the time of the tap. Results are compared with it after each picker, so a
  // category chosen late cannot become the target of a brand discount.
  const DiscountScope scope = scope_;
  bool failed = false;
  try {
    const DiscountTargets lists = co_await targets();
    if (!self) co_return;
    QString title = QStringLiteral("انتخاب محصول");
    // The product list serves both the product and the variety scope; the next two lines replace
    // it for categories and brands.
    QList<DiscountTarget> list = lists.products;
    if (scope == DiscountScope::category) title = QStringLiteral("انتخاب دسته"), list = lists.categories;
    if (scope == DiscountScope::brand) title = QStringLiteral("انتخاب برند"), list = lists.brands;
    // An empty list gives a message in the sheet instead of a picker with nothing to pick.
    if (list.isEmpty()) {
      self->message_ = noTargets(scope);
      self->refresh();
      co_return;
    }
    const std::function<QString(const DiscountTarget&)> label = [](const DiscountTarget& t) { return t.name; };
    // Marks the earlier choice, which for a variety is its product. When editing a variety
    // discount nothing is marked at first, since the product is not known.
    const std::optional<DiscountTarget> marked = scope == DiscountScope::productItem ? varietyProduct_ : target_;
    const std::optional<PickerResult<DiscountTarget>> picked = co_await showAppPicker<DiscountTarget>(this, list, label, title, marked);
    if (!self || !picked || !picked->value || self->scope_ != scope) co_return;
    if (scope != DiscountScope::productItem) {
      self->target_ = picked->value;
      self->refresh();
      co_return;
    }
    // Kept in a local until a variety is chosen too, so leaving the second picker keeps the
    // earlier product and variety together.
    const DiscountTarget product = *picked->value;
    const std::shared_ptr<DiscountRepository> repository = repository_;
    const QList<DiscountSku> skus = co_await repository->loadSkus(product.id);
    if (!self) co_return;
    const std::function<QString(const DiscountSku&)> skuLabel = [](const DiscountSku& s) { return s.label; };
    const QString skuTitle = QStringLiteral("انتخاب تنوع «") + product.name + QStringLiteral("»");
    const std::optional<PickerResult<DiscountSku>> sku = co_await showAppPicker<DiscountSku>(this, skus, skuLabel, skuTitle);
    if (!self || !sku || !sku->value || self->scope_ != scope) co_return;
    self->varietyProduct_ = product;
    self->variety_ = sku->value;
    self->refresh();
  } catch (...) {
    failed = true;
  }
  // The sheet may have gone while a read was failing, so self is checked before the message is
  // set.
  if (failed && self) {
    self->message_ = kListFailed;
    self->refresh();
  }
}

QCoro::Task<void> DiscountFormSheet::pickDate() {
  if (busy_) co_return;
  QPointer<DiscountFormSheet> self(this);
  const QDate first = today();
  JalaliDatePickerArgs args;
  args.firstDate = first;
  // Counted from today: with 1 January 2025 as the first day, 730 days reach 1 January 2027.
  args.lastDate = first.addDays(kMaxDays);
  // An existing discount may have ended already; its day would lie before the range, so the picker
  // opens on today instead.
  args.initialDate = lastDay_ && *lastDay_ >= first ? *lastDay_ : first;
  args.clock = clock_;
  const QString title = QStringLiteral("آخرین روز اعمال تخفیف");
  const std::optional<QDate> picked = co_await showAppJalaliDatePicker(this, title, args);
  if (!self || !picked) co_return;
  self->setLastActiveDay(*picked);
}

// busy_ is set before the wait, so a second press returns at once and the draft goes out once. A
// failed check returns earlier, with busy_ still false and the callback not called.
QCoro::Task<void> DiscountFormSheet::submit() {
  if (busy_) co_return;
  if (const std::optional<QString> failure = validate()) {
    message_ = failure;
    refresh();
    co_return;
  }
  busy_ = true;
  message_.reset();
  refresh();
  QPointer<DiscountFormSheet> self(this);
  // Copied into the coroutine because the sheet, and submit_ with it, may be destroyed while the
  // callback is still running.
  const DiscountSubmit submit = submit_;
  const DiscountDraft d = draft();
  const std::optional<QString> answer = co_await submit(d);
  if (!self) co_return;
  // No answer means success: true goes to whoever opened the overlay. busy_ stays set, so the
  // sheet takes no further input while it closes.
  if (!answer) {
    OverlayHost::close(this, QVariant(true));
    co_return;
  }
  // Unlocks the fields and shows the page's message, so the seller can correct the values and save
  // again.
  busy_ = false;
  message_ = answer;
  refresh();
}

}  // namespace brivel
