/*
 * Shows the store's delivery methods as cards and adds new ones through a form in a sheet. The
 * page keeps the loaded list and the load error as its state, and render() redraws header and body
 * from them after each change. A removed card disappears at once, but its request goes out only
 * when the undo bar is destroyed without having been used; if that fails, the card comes back. The
 * form works the same way on a smaller scale, rebuilding its body from its fields. Coroutines here
 * outlive their widgets, so each checks a QPointer after waiting before it touches one.
 */
#include "app/features/delivery/presentation/pages/delivery_page.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"

namespace brivel {

namespace {

struct TypeLook {
  QString hint;
  AdaptiveColor tone;
  AppIcon icon;
};

// An unknown or empty label gets the brand tone, a car and no hint; callers test for the empty
// hint and leave its line out.
TypeLook lookOf(const QString& label) {
  if (label == QLatin1String("DeliveryType_Post")) return {QStringLiteral("با پست پیشتاز؛ خودتان می‌فرستید و کرایه را مشتری می‌دهد."), AppColors::orange, AppIcon::box};
  if (label == QLatin1String("DeliveryType_Tipax")) return {QStringLiteral("با تیپاکس؛ خودتان می‌فرستید و کرایه را مشتری می‌دهد."), AppColors::warning, AppIcon::car};
  if (label == QLatin1String("DeliveryType_Mahex"))
    return {QStringLiteral("با ماهکس به سراسر کشور؛ خودتان می‌فرستید و کرایه را مشتری می‌دهد."), AppColors::warning, AppIcon::car};
  if (label == QLatin1String("DeliveryType_AloPeyk"))
    return {QStringLiteral("فقط تهران؛ پیک الوپیک را خودتان می‌گیرید و کرایه را مشتری می‌دهد."), AppColors::info, AppIcon::car};
  if (label == QLatin1String("DeliveryType_InStore"))
    return {QStringLiteral("مشتری خودش به فروشگاه می‌آید و سفارش را همان‌جا تحویل می‌گیرد."), AppColors::success, AppIcon::store};
  if (label == QLatin1String("DeliveryType_SnappBox") || label == QLatin1String("DeliveryType_Miare"))
    return {QStringLiteral("با پیک موتوری ارسال می‌شود."), AppColors::info, AppIcon::car};
  return {QString(), AppColors::brand, AppIcon::car};
}

// A free function taking its arguments by value, because the page may be gone before the answer
// arrives. The shared pointer keeps the repository alive, and QCoro runs the task on although the
// caller drops it. With the page gone, a failure has nobody to tell and is dropped.
QCoro::Task<void> sendDelete(std::shared_ptr<DeliveryRepository> repository, QPointer<DeliveryPage> page, DeliveryOption option, int position) {
  std::exception_ptr failure;
  try {
    co_await repository->remove(option.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && page) page->deleteFailed(option, position, errorText(failure));
}

}  // namespace

DeliveryForm::DeliveryForm(std::shared_ptr<DeliveryRepository> repository, QList<DeliveryType> types, QSet<qint64> usedTypeIds, QWidget* parent)
    : QWidget(parent), repository_(std::move(repository)), types_(std::move(types)), used_(std::move(usedTypeIds)) {
  setObjectName(QStringLiteral("deliveryForm"));
  auto* column = flatColumn(this, AppSpacing::md);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->addWidget(new AppText(QStringLiteral("افزودن روش ارسال"), AppTextStyles::size16.c(AppColors::textPrimary), 1));
  fare_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("کرایه‌ی ارسال (تومان)"),
                                            .hint = QStringLiteral("مثال: 60,000"),
                                            .keyboardType = AppKeyboardType::number,
                                            .inputFormatters = {std::make_shared<AmountInputFormatter>(12)}});
  fare_->setObjectName(QStringLiteral("deliveryFare"));
  days_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("حداکثر روز تحویل (اختیاری)"),
                                            .hint = QStringLiteral("مثال: 3"),
                                            .keyboardType = AppKeyboardType::number,
                                            .inputFormatters = {std::make_shared<LatinDigitsFormatter>()}});
  days_->setObjectName(QStringLiteral("deliveryDays"));
  // The two fields belong to the form itself and stay hidden until rebuild() places them in a
  // body.
  fare_->setParent(this);
  days_->setParent(this);
  fare_->hide();
  days_->hide();
  // The page passes an empty list when the sheet opens before its own types have arrived; the form
  // then reads them itself. If that read fails, no chips appear and save() asks for a type.
  if (types_.isEmpty()) {
    QPointer<DeliveryForm> self(this);
    repository_->types().then(
        [self](QList<DeliveryType> t) {
          if (!self) return;
          self->types_ = std::move(t);
          self->rebuild();
        },
        [](const std::exception&) {});
  }
  rebuild();
}

void DeliveryForm::select(const DeliveryType& type) {
  // A tap on a used type, or one during a save, changes nothing.
  if (used_.contains(type.id) || saving_) return;
  selectedId_ = type.id;
  selectedLabel_ = type.label;
  rebuild();
}

// The choice survives a change of type; save() counts it for priced types only.
void DeliveryForm::setAfterRent(bool afterRent) {
  afterRent_ = afterRent;
  rebuild();
}

// Throws the old body away and builds a new one from the members, so whoever changes one of them
// must call this afterwards. The fields have to leave the old body first, since a widget deletes
// its children along with itself.
void DeliveryForm::rebuild() {
  if (body_) {
    // The fields outlive the rebuild, so their text stays when the type or fare choice changes.
    fare_->setParent(this);
    days_->setParent(this);
    fare_->hide();
    days_->hide();
    body_->hide();
    // Deleted later, not now: a tap on a chip inside this body can be what started the rebuild,
    // and the chip must survive its own signal. Hiding it covers the time until then.
    body_->deleteLater();
  }
  body_ = new QWidget;
  auto* column = flatColumn(body_, AppSpacing::sm);
  // all_of is true for an empty list, so without the first test the warning would show while the
  // types are still loading.
  const bool allUsed = !types_.isEmpty() && std::all_of(types_.begin(), types_.end(), [this](const DeliveryType& t) { return used_.contains(t.id); });
  if (allUsed) column->addWidget(new AppHint(QStringLiteral("همه‌ی انواع ارسال قبلاً برای فروشگاه شما اضافه شده‌اند."), AppHintTone::warning));
  auto* chips = new QWidget;
  auto* grid = new QGridLayout(chips);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(AppSpacing::sm);
  int i = 0;
  for (const DeliveryType& t : types_) {
    const bool taken = used_.contains(t.id);
    const TypeLook look = lookOf(t.label);
    auto* chip = new AppChoiceChip(t.name + (taken ? QStringLiteral(" · قبلاً اضافه شده") : QString()), t.id == selectedId_, look.tone);
    chip->setObjectName(QStringLiteral("deliveryType_%1").arg(t.id));
    chip->setEnabled(!taken && !saving_);
    // Captures a copy of the type, since the loop's reference would dangle once types_ is
    // replaced.
    connect(chip, &AppChoiceChip::tapped, this, [this, t] { select(t); });
    // Two columns, filled row by row: the fourth chip (i = 3) lands in row 1, column 1.
    grid->addWidget(chip, i / 2, i % 2);
    ++i;
  }
  column->addWidget(chips);
  if (selectedId_ > 0) {
    const QString hint = lookOf(selectedLabel_).hint;
    if (!hint.isEmpty()) column->addWidget(new AppText(hint, AppTextStyles::size12.c(AppColors::textMuted), 0));
  }
  // Before a type is chosen the label is empty, which is not priced, so fare and days stay hidden.
  if (isPricedDelivery(selectedLabel_)) {
    column->addWidget(new AppHint(
        QStringLiteral("این روش به سرویس ارسال وصل نیست و قیمت از سرور نمی‌آید. ارسال با خودتان است: پیک یا مرسوله را خودتان می‌گیرید و می‌فرستید. "
                       "کرایه را یا همین‌جا ثابت بگذارید تا همراه سفارش از مشتری گرفته شود، یا «پس‌کرایه» بزنید تا گیرنده هنگام تحویل بپردازد."),
        AppHintTone::warning));
    auto* fareRow = new QWidget;
    auto* row = flatRow(fareRow, AppSpacing::sm);
    row->addWidget(new AppText(QStringLiteral("کرایه"), AppTextStyles::size13.c(AppColors::textPrimary), 1));
    auto* fixed = new AppChoiceChip(QStringLiteral("کرایه ثابت"), !afterRent_);
    fixed->setObjectName(QStringLiteral("deliveryFixed"));
    connect(fixed, &AppChoiceChip::tapped, this, [this] { setAfterRent(false); });
    auto* receiver = new AppChoiceChip(QStringLiteral("پس‌کرایه"), afterRent_);
    receiver->setObjectName(QStringLiteral("deliveryAfterRent"));
    connect(receiver, &AppChoiceChip::tapped, this, [this] { setAfterRent(true); });
    row->addWidget(fixed);
    row->addWidget(receiver);
    row->addStretch(1);
    column->addWidget(fareRow);
    // With the fare left to the receiver, fare_ stays a hidden child of the form. It keeps its
    // text for a switch back, and save() ignores it.
    if (afterRent_) {
      column->addWidget(new AppText(QStringLiteral("کرایه را گیرنده هنگام تحویل می‌دهد و مبلغی همراه سفارش از مشتری گرفته نمی‌شود."),
                                    AppTextStyles::size12.c(AppColors::textMuted), 0));
    } else {
      column->addWidget(fare_);
      // An explicitly hidden widget stays hidden when a layout takes it in, so it has to be shown
      // again.
      fare_->show();
    }
    column->addWidget(days_);
    days_->show();
    if (selectedLabel_ == QLatin1String("DeliveryType_AloPeyk"))
      column->addWidget(new AppHint(QStringLiteral("الوپیک فقط برای تهران است و فقط به مشتریان شهر تهران نمایش داده می‌شود."), AppHintTone::warning));
  }
  // The fields are reused across rebuilds, so this must also switch them back on after a failed
  // save.
  fare_->setEnabled(!saving_);
  days_->setEnabled(!saving_);
  if (!error_.isEmpty()) {
    auto* box = new AppHint(error_, AppHintTone::error);
    box->setObjectName(QStringLiteral("deliveryFormError"));
    column->addWidget(box);
  }
  auto* submit = new AppButton(saving_ ? QStringLiteral("در حال ذخیره…") : QStringLiteral("ثبت روش ارسال"), AppButtonVariant::primary, AppButtonSize::large);
  submit->setObjectName(QStringLiteral("deliverySave"));
  submit->setIcon(AppIcon::check);
  submit->setExpand(true);
  submit->setLoading(saving_);
  submit->setEnabled(!saving_);
  connect(submit, &AppButton::pressed, this, [this] { save(); });
  column->addWidget(submit);
  layout()->addWidget(body_);
}

// Checks the input, locks the form through saving_, sends the method and closes the sheet on
// success. On failure the form unlocks with the error shown and the typed text kept.
QCoro::Task<void> DeliveryForm::save() {
  if (saving_) co_return;
  if (selectedId_ <= 0) {
    error_ = QStringLiteral("نوع روش ارسال را انتخاب کنید.");
    rebuild();
    co_return;
  }
  if (used_.contains(selectedId_)) {
    error_ = QStringLiteral("این نوع ارسال قبلاً اضافه شده است.");
    rebuild();
    co_return;
  }
  const bool priced = isPricedDelivery(selectedLabel_);
  const bool afterRent = priced && afterRent_;
  // A blank or unreadable fare counts as 0, which the check below refuses for a fixed fare.
  const qint64 fare = fare_->text().trimmed().isEmpty() ? 0 : parseAmount(fare_->text()).value_or(0);
  if (priced && !afterRent && fare <= 0) {
    error_ = QStringLiteral("مبلغ کرایه را وارد کنید یا پس‌کرایه بگذارید.");
    rebuild();
    co_return;
  }
  // Set before the first wait, so a second press returns at the top.
  saving_ = true;
  error_.clear();
  rebuild();
  // Post with a fixed fare of 60000 gives basePrice 60000, provider 0, prepaid on and receiver pay
  // off. The same type paid by the receiver gives basePrice 0, prepaid off and receiver pay on.
  // SnappBox gives basePrice 0, maxDays 0 and provider 3, whatever the hidden fields still hold.
  DeliveryOption option;
  option.deliveryTypeId = selectedId_;
  option.basePrice = priced && !afterRent ? double(fare) : 0;
  option.maxDays = priced ? (days_->text().trimmed().isEmpty() ? 0 : parseAmount(days_->text()).value_or(0)) : 0;
  option.active = true;
  option.afterRent = afterRent;
  option.shippingProvider = priced ? 0 : deliveryProviderFor(selectedLabel_);
  option.livePricing = false;
  option.allowPrepaid = !afterRent;
  option.allowReceiverPay = afterRent;
  QPointer<DeliveryForm> self(this);
  // The coroutine holds its own references: the form may be deleted during the wait, and save()
  // gets the doubts only as a raw pointer.
  const std::shared_ptr<DeliveryRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::optional<DeliveryOption> saved;
  std::exception_ptr failure;
  try {
    saved = co_await repository->save(option, doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  // Members may be used only after this check.
  if (!self) co_return;
  saving_ = false;
  if (saved) {
    result_ = saved;
    // Must run before the close: openEditor() waits for the sheet to end and then reads the result
    // this stores.
    if (onSaved) onSaved(*saved);
    OverlayHost::close(this, true);
    co_return;
  }
  error_ = errorText(failure);
  rebuild();
}

// Builds the fixed frame once. Only the contents of header_ and body_ are replaced by render();
// the express card between them stays as it is.
DeliveryPage::DeliveryPage(DeliveryPageSeams seams, QWidget* parent) : QWidget(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("deliveryPage"));
  HttpClient& client = seams_.client ? *seams_.client : DioClient::instance().httpClient();
  repository_ = std::make_shared<DeliveryRepository>(client);
  // The express card uses the page's client unless it was given its own.
  if (!seams_.express.client) seams_.express.client = seams_.client;
  auto* page = new QWidget;
  auto* column = flatColumn(page, AppSpacing::md);
  header_ = new QWidget;
  flatColumn(header_, 0);
  column->addWidget(header_);
  express_ = new ExpressShippingCard(seams_.express);
  column->addWidget(express_);
  body_ = new QWidget;
  flatColumn(body_, AppSpacing::md);
  column->addWidget(body_, 1);
  column->setContentsMargins(0, 0, 0, AppSpacing::lg);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("deliveryScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(page);
  flatColumn(this, 0)->addWidget(new tour::CoachHost(kTourId, scroll, nullptr, std::chrono::milliseconds(900)));
  QPointer<DeliveryPage> self(this);
  // Types and methods load independently and may arrive in either order. The types supply names
  // and labels the methods lack, so their arrival redraws the cards; if this read fails, the cards
  // fall back to a general title.
  repository_->types().then(
      [self](QList<DeliveryType> types) {
        if (!self) return;
        for (const DeliveryType& t : types) self->types_.insert(t.id, t);
        self->render();
      },
      [](const std::exception&) {});
  // Draws the skeleton, as neither a list nor an error exists yet.
  render();
  load();
}

// Takes the method's own name, then that of its type, then a general title. An unknown type id
// yields a default type with an empty name.
QString DeliveryPage::titleOf(const DeliveryOption& o) const {
  if (!o.name.isEmpty()) return o.name;
  const QString typed = types_.value(o.deliveryTypeId).name;
  return typed.isEmpty() ? QStringLiteral("روش ارسال") : typed;
}

QString DeliveryPage::labelOf(const DeliveryOption& o) const { return o.label.isEmpty() ? types_.value(o.deliveryTypeId).label : o.label; }

// Reads the list and redraws. A failed first load fills the page with the error, while a failed
// reload keeps the cards and only shows a toast.
QCoro::Task<void> DeliveryPage::load() {
  // Lets only the latest of overlapping loads apply. If load 1 answers after load 2 has started, 1
  // no longer equals generation_ and its answer is dropped.
  const quint64 generation = ++generation_;
  QPointer<DeliveryPage> self(this);
  const std::shared_ptr<DeliveryRepository> repository = repository_;
  std::optional<QList<DeliveryOption>> listed;
  std::exception_ptr failure;
  try {
    listed = co_await repository->list();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || generation != generation_) co_return;
  if (listed) {
    methods_ = listed;
    error_.reset();
  } else if (!methods_) {
    error_ = errorText(failure);
  } else {
    showAppToast(this, errorText(failure), ToastType::error);
  }
  render();
}

QCoro::Task<void> DeliveryPage::retry() {
  // Clearing both brings the skeleton back, and makes another failure show as the page's error and
  // not as a toast.
  methods_.reset();
  error_.reset();
  render();
  co_await load();
}

// Needs a loaded list, because the types already in use come from it.
QCoro::Task<void> DeliveryPage::openEditor() {
  OverlayHost* host = OverlayHost::of(this);
  if (!host || !methods_) co_return;
  QPointer<DeliveryPage> self(this);
  QSet<qint64> used;
  for (const DeliveryOption& o : *methods_) used.insert(o.deliveryTypeId);
  auto* form = new DeliveryForm(repository_, types_.values(), used);
  // Kept beside the form: the sheet may delete it before this resumes.
  const auto result = std::make_shared<std::optional<DeliveryOption>>();
  form->onSaved = [result](const DeliveryOption& o) { *result = o; };
  SheetArgs args;
  args.maxWidth = 640;
  args.maxHeightFraction = 0.92;
  co_await host->showSheet(form, args);
  if (!self) co_return;
  // The new method is shown first at once; the reload below then replaces the list with the
  // server's rows and order. That reload also runs when the sheet closed without a result.
  if (*result) {
    if (methods_) methods_->prepend(**result);
    render();
    showAppToast(this, QStringLiteral("روش ارسال اضافه شد."), ToastType::success);
  }
  co_await load();
}

// Takes the card off the page and offers an undo; nothing is sent yet.
void DeliveryPage::remove(const DeliveryOption& option) {
  if (!methods_) return;
  const auto it = std::find_if(methods_->begin(), methods_->end(), [&option](const DeliveryOption& o) { return o.id == option.id; });
  if (it == methods_->end()) return;
  // Remembered so the card can return to its place: in A, B, C, removing B stores 1.
  const int position = int(it - methods_->begin());
  methods_->erase(it);
  render();
  QPointer<DeliveryPage> self(this);
  // Shared by the undo action and the handler of the bar's destruction, since either may outlive
  // this call. The action sets it first, so the destruction that follows sends nothing.
  const auto undone = std::make_shared<bool>(false);
  AppSnackBarArgs args;
  args.action = AppSnackBarAction{QStringLiteral("بازگردانی"), [undone, self, option, position] {
                                    *undone = true;
                                    if (self) self->undo(option, position);
                                  }};
  args.duration = std::chrono::seconds(4);
  args.persist = false;
  args.timers = seams_.timers;
  AppSnackBar* bar = appSnackBar(QStringLiteral("«") + titleOf(option) + QStringLiteral("» حذف شد."), args);
  bar->setObjectName(QStringLiteral("deliveryUndo"));
  // The bar closing any other way (its time, a swipe, the next bar) sends the delete, even when
  // the page is gone by then: the process, not the page, holds it.
  const std::shared_ptr<DeliveryRepository> repository = repository_;
  connect(bar, &QObject::destroyed, QCoreApplication::instance(), [undone, repository, self, option, position] {
    if (!*undone) sendDelete(repository, self, option, position);
  });
  showAppSnackBar(this, bar);
}

void DeliveryPage::restore(const DeliveryOption& option, int position) {
  // With no list loaded there is nothing to insert into; the next load brings the server's state.
  if (!methods_) return;
  // A reload may have brought it back already (its delete was never sent).
  if (std::any_of(methods_->begin(), methods_->end(), [&option](const DeliveryOption& o) { return o.id == option.id; })) return;
  // The list may have shrunk meanwhile: position 2 in a list of one row becomes 1, its end.
  methods_->insert(std::clamp(position, 0, int(methods_->size())), option);
  render();
}

// Purely local: the request has not gone out while the undo is on offer.
void DeliveryPage::undo(const DeliveryOption& option, int position) { restore(option, position); }

// Called by sendDelete() when the request failed. The toast shows even if the card could not be
// put back.
void DeliveryPage::deleteFailed(const DeliveryOption& option, int position, const QString& error) {
  restore(option, position);
  showAppToast(this, error, ToastType::error);
}

// Builds one card from a copy of the method, so its remove button does not depend on methods_
// staying unchanged.
QWidget* DeliveryPage::card(const DeliveryOption& o) {
  const QString label = labelOf(o);
  const TypeLook look = lookOf(label);
  auto* content = new QWidget;
  auto* column = flatColumn(content, AppSpacing::xs);
  auto* top = new QWidget;
  auto* row = flatRow(top, AppSpacing::sm);
  row->addWidget(new AppIconBox(look.icon, 36, look.tone));
  auto* title = new AppText(titleOf(o), AppTextStyles::size14.c(AppColors::textPrimary), 1);
  title->setObjectName(QStringLiteral("deliveryTitle"));
  row->addWidget(title, 1);
  auto* remove = new AppButton(QStringLiteral("حذف"), AppButtonVariant::destructiveSecondary, AppButtonSize::small);
  remove->setObjectName(QStringLiteral("deliveryRemove"));
  remove->setIcon(AppIcon::trash);
  QPointer<DeliveryPage> self(this);
  connect(remove, &AppButton::pressed, this, [self, o] {
    if (self) self->remove(o);
  });
  row->addWidget(remove);
  column->addWidget(top);
  if (!look.hint.isEmpty()) column->addWidget(new AppText(look.hint, AppTextStyles::size12.c(AppColors::textMuted), 0));
  // Empty for types that are not priced, which then get no fare line.
  if (const std::optional<DeliveryPriceLine> price = deliveryPriceLine(o, label)) {
    auto* line = new AppText(price->text, AppTextStyles::size12.c(price->warning ? AppColors::warning : AppColors::textSecondary), 0);
    line->setObjectName(QStringLiteral("deliveryPrice"));
    column->addWidget(line);
  }
  // Zero means no limit was given; the form fills the days in for priced types only.
  if (o.maxDays > 0 && isPricedDelivery(label))
    column->addWidget(new AppText(QStringLiteral("حداکثر ") + toPersianDigits(QString::number(o.maxDays)) + QStringLiteral(" روز"),
                                  AppTextStyles::size12.c(AppColors::textMuted), 1));
  auto* card = new AppCard(content, AppCardArgs{.borderColor = look.tone.withOpacity(0.4)});
  card->setObjectName(QStringLiteral("deliveryCard_%1").arg(o.id));
  return card;
}

namespace {
// Deleting a layout item does not delete its widget, so both are handled here. The widgets go
// later, because remove() and retry() are started by buttons inside the layout being cleared, and
// the method passed to remove() lives in that button's connection. Items without a widget, such as
// the stretch, are simply deleted.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}
}  // namespace

// Draws one of four states: loading (no list, no error), failed (no list, an error), empty, or the
// cards.
void DeliveryPage::render() {
  clearLayout(header_->layout());
  QLayout* layout = body_->layout();
  clearLayout(layout);
  SellerPageHeaderArgs header;
  header.icon = AppIcon::car;
  header.title = QStringLiteral("روش‌های ارسال");
  header.subtitle = QStringLiteral("نوع ارسال فروشگاه را انتخاب کنید");
  if (methods_) header.info = toPersianDigits(formatAmount(double(methods_->size()))) + QStringLiteral(" روش");
  header.actionLabel = QStringLiteral("افزودن روش ارسال");
  QPointer<DeliveryPage> self(this);
  // Without a loaded list the header gets no action, matching the check in openEditor().
  if (methods_) header.onAction = [self] {
    if (self) self->openEditor();
  };
  header.titleTip = tour::CoachTip{QStringLiteral("روش‌های ارسال"),
                                   QStringLiteral("روش و هزینه‌ی ارسال سفارش‌های فروشگاه را اینجا تعیین می‌کنید. برای دریافت سفارش، حداقل یک روش ارسال لازم است.")};
  header_->layout()->addWidget(new SellerPageHeader(header));
  if (!methods_ && !error_) {
    layout->addWidget(new AppSkeletonList(5));
  } else if (!methods_) {
    auto* again = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::medium);
    again->setObjectName(QStringLiteral("deliveryRetry"));
    connect(again, &AppButton::pressed, this, [self] {
      if (self) self->retry();
    });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, again);
    failed->setObjectName(QStringLiteral("deliveryError"));
    layout->addWidget(failed);
  } else if (methods_->isEmpty()) {
    auto* first = new AppButton(QStringLiteral("افزودن اولین روش ارسال"), AppButtonVariant::primary, AppButtonSize::medium);
    first->setObjectName(QStringLiteral("deliveryAddFirst"));
    connect(first, &AppButton::pressed, this, [self] {
      if (self) self->openEditor();
    });
    auto* none = new AppEmptyState(AppIcon::car, QStringLiteral("هنوز روشی برای ارسال تعریف نشده است"),
                                   QStringLiteral("نوع ارسال را انتخاب کنید تا مشتریان بتوانند سفارش ثبت کنند."), first);
    none->setObjectName(QStringLiteral("deliveryEmpty"));
    layout->addWidget(none);
  } else {
    QList<QWidget*> cards;
    for (const DeliveryOption& o : *methods_) cards << card(o);
    layout->addWidget(new AppCardGrid(cards));
  }
  // The cast holds because the constructor gives body_ a vertical column. The stretch keeps the
  // content at the top and is removed again by the next clearLayout().
  static_cast<QVBoxLayout*>(layout)->addStretch(1);
  // Sent after each redraw. The first one happens inside the constructor, before anyone can have
  // connected to the page.
  Q_EMIT rendered();
}

}  // namespace brivel
