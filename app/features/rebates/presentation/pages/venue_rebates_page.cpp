/*
 * Shows the discount codes of one centre and lets its owner create, switch and delete them. The
 * model holds the centres, the chosen one, its codes and its scope options, and the page rebuilds
 * all its blocks from them on each changed signal. init() reads the centres and hands the first to
 * load(); switches, deletes and successful creates end in a fresh load(), so the list comes from
 * the server and not from local edits. The create sheet lives in an overlay, turns its fields into
 * a draft and passes it to a callback that leads back to the model. Coroutines can resume after
 * their widget or model has gone, hence the QPointer checks after awaits.
 */
#include "app/features/rebates/presentation/pages/venue_rebates_page.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPointer>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include "app/core/motion/pressable.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/bidi.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr int kMaxWidth = 720;
const QString kPageHint = QStringLiteral(
    "تخفیف از سهم همین مرکز کم می‌شود، نه از سهم بریول. کد فقط روی رزرو خدمات همین مرکز معتبر است. اگر تخفیف از سهم مرکز بیشتر شود، سرور آن کد را روی آن رزرو رد "
    "می‌کند.");

// Equal stretch gives both widgets half the width. The row makes the new box their parent, and the
// box itself gets a parent once the caller adds it to a layout.
QWidget* sideBySide(QWidget* a, QWidget* b) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::sm);
  row->addWidget(a, 1);
  row->addWidget(b, 1);
  return box;
}

QString jalaliDay(const QDate& day) { return formatJalali(day.toString(Qt::ISODate)); }

// An empty or unreadable field counts as 0, which leaves it to the draft's own rules to refuse it.
qint64 amountOf(const AppTextField* field) { return parseAmount(field->text()).value_or(0); }

}  // namespace

QString rebateFa(double value) { return formatPersianNumber(value); }

// --- The model -----------------------------------------------------------------------------------

VenueRebatesModel::VenueRebatesModel(RebateTarget target, RebateCentresLoader loader, HttpClient& client, QObject* parent)
    : QObject(parent), target_(target), loader_(std::move(loader)), repo_(std::make_shared<VenueRebateRepository>(client)) {}

// Reads the centres again and selects the first, whichever was chosen before. centres_ and
// selected_ keep their old values until the answer comes, so the page can still show the centre's
// name above the spinner.
QCoro::Task<void> VenueRebatesModel::init() {
  QPointer<VenueRebatesModel> self(this);
  error_.reset();
  codes_.reset();
  // A load of the centre shown before must not apply while the centres are read again.
  ++loads_;
  // With neither codes nor an error set, this signal makes the page draw its loading state.
  Q_EMIT changed();
  std::optional<QList<RebateCenter>> centres;
  // The exception is carried out of the handler because turning it into error_ touches members,
  // which may happen only after the check that the model still exists.
  std::exception_ptr failure;
  try {
    centres = co_await loader_();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    error_ = errorText(failure);
    Q_EMIT changed();
    co_return;
  }
  centres_ = *centres;
  if (centres_.isEmpty()) {
    // Having no centre is a finished answer. codes_ becomes an empty list and not an absent one,
    // as an absent list would leave the page on its spinner.
    selected_.reset();
    codes_ = QList<VenueRebate>();
    Q_EMIT changed();
    co_return;
  }
  selected_ = centres_.first();
  co_await load();
}

// Reads the chosen centre's codes and then its scope options, and applies both together. Each load
// takes the next number from loads_ and its result counts only while that number is the latest: if
// centre A loads as 4 and the owner picks B, which loads as 5, A's late answer finds 4 != 5 and is
// dropped.
QCoro::Task<void> VenueRebatesModel::load() {
  if (!selected_) co_return;
  QPointer<VenueRebatesModel> self(this);
  const std::shared_ptr<VenueRebateRepository> repo = repo_;
  const int number = ++loads_;
  const qint64 centre = selected_->id;
  std::optional<QList<VenueRebate>> codes;
  std::exception_ptr failure;
  try {
    codes = co_await repo->list(target_, centre);
  } catch (...) {
    failure = std::current_exception();
  }
  // The options are asked for only once the codes have arrived. If that request fails, this
  // one-entry list remains, and the create sheet then shows no scope chips at all.
  QList<RebateScopeOption> options{RebateScopeOption::wholeCentreOption()};
  if (codes) {
    // Without the options a code is made for the whole centre.
    try {
      options = co_await repo->scopeOptions(target_, centre);
    } catch (...) {
    }
  }
  if (!self || number != loads_) co_return;
  if (failure) {
    // codes_ is left alone, so a failed reload after a write keeps the cards on screen. The page
    // shows error_ only when it has no codes to show.
    error_ = errorText(failure);
  } else {
    options_ = std::move(options);
    codes_ = std::move(*codes);
    error_.reset();
  }
  Q_EMIT changed();
}

QCoro::Task<void> VenueRebatesModel::selectCentre(RebateCenter centre) {
  // Picking the centre already shown costs no request.
  if (selected_ && selected_->id == centre.id) co_return;
  selected_ = centre;
  // The old codes go before the signal, so the new centre's name does not stand above the other
  // centre's codes while load() runs.
  codes_.reset();
  error_.reset();
  Q_EMIT changed();
  co_await load();
}

// The common path of a switch or a delete: mark the code busy, await the request, report a
// failure, reload, release. Busy is kept per id, so the other cards stay usable, and a second
// request for the same code is ignored until the first is through.
QCoro::Task<void> VenueRebatesModel::run(qint64 id, std::function<QCoro::Task<void>()> request) {
  if (busy_.contains(id)) co_return;
  QPointer<VenueRebatesModel> self(this);
  busy_.insert(id);
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await request();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // A failure goes out as a toast and not through error_, because the reload below clears error_
  // when it succeeds and the page would not show it beside a list.
  if (failure) Q_EMIT toast(errorText(failure), ToastType::error);
  // The reload follows a failed write too, so the cards return to what the server holds. The id is
  // released only afterwards; released earlier, the card would offer its switch again on the old
  // state.
  co_await load();
  if (!self) co_return;
  busy_.remove(id);
  Q_EMIT changed();
}

QCoro::Task<void> VenueRebatesModel::setActive(VenueRebate code, bool active) {
  if (!selected_) co_return;
  // All the request needs is copied before anything is awaited, so it stays tied to this centre
  // even if another is picked meanwhile. `doubts` is passed on as a raw pointer; the share held by
  // the closure keeps it alive until the request ends.
  const std::shared_ptr<VenueRebateRepository> repo = repo_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  const RebateTarget target = target_;
  const qint64 centre = selected_->id;
  const qint64 id = code.id;
  std::function<QCoro::Task<void>()> request = [repo, doubts, target, centre, id, active] {
    return repo->setActive(target, centre, id, active, doubts.get());
  };
  co_await run(id, std::move(request));
}

// Takes the same route as setActive(). The code leaves the list through the reload in run();
// codes_ is not edited here.
QCoro::Task<void> VenueRebatesModel::remove(VenueRebate code) {
  if (!selected_) co_return;
  const std::shared_ptr<VenueRebateRepository> repo = repo_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  const RebateTarget target = target_;
  const qint64 centre = selected_->id;
  const qint64 id = code.id;
  std::function<QCoro::Task<void>()> request = [repo, doubts, target, centre, id] { return repo->remove(target, centre, id, doubts.get()); };
  co_await run(id, std::move(request));
}

// Does not go through run(): a new code has no id to mark busy, and the exception has to reach the
// create sheet, which shows it and stays open. The reload is left to the page, once the sheet has
// closed. Tries share doubts_, so one made after a lost answer can read back before it sends
// again.
QCoro::Task<void> VenueRebatesModel::create(VenueRebateDraft draft) {
  if (!selected_) throw StateError(QStringLiteral("مرکزی برای ساخت کد تخفیف پیدا نشد"));
  const std::shared_ptr<VenueRebateRepository> repo = repo_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  const qint64 centre = selected_->id;
  co_await repo->create(target_, centre, std::move(draft), doubts.get());
}

// Names what a code applies to. No scope at all means the whole centre, and otherwise type and id
// must both match an option. Types 3 and 4 fall back to fixed names when no option matches; any
// other scope is labelled as a removed target, so one with id 12 ends in "#12".
QString VenueRebatesModel::scopeLabel(const VenueRebate& code) const {
  if (!code.scopeType && !code.scopeId) return kWholeCentreScope;
  for (const RebateScopeOption& o : options_)
    if (!o.wholeCentre && o.scopeType == code.scopeType && o.scopeId == code.scopeId) return o.name;
  if (code.scopeType == 3) return QStringLiteral("مهد روزانه");
  if (code.scopeType == 4) return QStringLiteral("اقامت شبانه");
  return QStringLiteral("هدف حذف‌شده #") + (code.scopeId ? QString::number(*code.scopeId) : QString());
}

// --- The card ------------------------------------------------------------------------------------

VenueRebateCard::VenueRebateCard(const VenueRebate& code, const QString& scopeLabel, bool busy, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rebateCard:") + QString::number(code.id));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(AppSpacing::xs);

  auto* head = new QHBoxLayout;
  head->addWidget(new AppText(code.name, AppTextStyles::size14.c(AppColors::textPrimary)), 1);
  auto* badge = code.active ? new StatusBadge(QStringLiteral("فعال"), AppColors::success) : new StatusBadge(QStringLiteral("غیرفعال"), AppColors::textMuted);
  badge->setObjectName(QStringLiteral("rebateStatus"));
  head->addWidget(badge);
  rows->addLayout(head);

  auto* codeRow = new QHBoxLayout;
  auto* value = new AppText(isolate(code.codeValue), AppTextStyles::size14.c(AppColors::brand));
  value->setObjectName(QStringLiteral("rebateCode"));
  // A code reads left to right whatever the page's direction.
  value->setLayoutDirection(Qt::LeftToRight);
  codeRow->addWidget(value);
  copy_ = new AppIconButton(AppIcon::clipboard, QStringLiteral("کپی کد"));
  copy_->setObjectName(QStringLiteral("rebateCopy"));
  // The clipboard gets the plain code, captured by value, and not the isolated text made for
  // display.
  connect(copy_, &AppIconButton::pressed, this, [this, text = code.codeValue] {
    QApplication::clipboard()->setText(text);
    showAppToast(this, QStringLiteral("کد کپی شد."), ToastType::success);
  });
  codeRow->addWidget(copy_);
  codeRow->addStretch(1);
  rows->addLayout(codeRow);

  const AppTextStyle detail = AppTextStyles::size12.c(AppColors::textSecondary);
  const QString discount = code.isPriceRebate ? rebateFa(code.priceValue) + QStringLiteral(" تومان") : rebateFa(code.priceValue) + QStringLiteral("٪");
  QStringList lines{QStringLiteral("تخفیف ") + discount, QStringLiteral("هدف: ") + scopeLabel};
  // A minimum of 0 means no minimum, so the line is left out.
  if (code.minCartPrice > 0) lines.append(QStringLiteral("حداقل رزرو ") + rebateFa(code.minCartPrice) + QStringLiteral(" تومان"));
  lines.append(QStringLiteral("استفاده ") + QString::number(code.usedCount) + QStringLiteral(" از ") + QString::number(code.useCount) +
               QStringLiteral(" (هر مشتری ") + QString::number(code.maxUsePerUser) + QLatin1Char(')'));
  // Both ends must have been read as dates before the line appears, though what is formatted is
  // the text as it was sent.
  if (code.start && code.end) lines.append(formatJalali(code.startText) + QStringLiteral(" تا ") + formatJalali(code.endText));
  // The two shares are shown side by side. With a platform share of 30 and no centre share sent,
  // the line reads 30 and 100 - 30 = 70; with neither sent it reads 0 and 100.
  lines.append(QStringLiteral("تأمین تخفیف: ") + rebateFa(code.siteFundedPercent.value_or(0)) + QStringLiteral("٪ بریول / ") +
               rebateFa(code.effectiveProviderPercent()) + QStringLiteral("٪ مرکز"));
  // The numbering follows the lines actually present: rebateLine2 is the minimum when there is one
  // and the usage line when there is not.
  for (int i = 0; i < lines.size(); ++i) {
    auto* line = new AppText(lines[i], detail, 2);
    line->setObjectName(QStringLiteral("rebateLine%1").arg(i));
    rows->addWidget(line);
  }

  if (code.canManage()) {
    auto* controls = new QHBoxLayout;
    // A busy card shows a spinner in place of the switch and a disabled delete button, matching
    // run(), which would ignore a second request for this id anyway.
    if (busy) {
      auto* spinner = new AppSpinner(18, 2, AppColors::brand);
      spinner->setObjectName(QStringLiteral("rebateBusy"));
      controls->addWidget(spinner);
    } else {
      switch_ = new AppSwitch(code.active);
      switch_->setObjectName(QStringLiteral("rebateSwitch"));
      switch_->setAccessibleName(QStringLiteral("فعال"));
      // The card only passes the wish on. The page knows which code it belongs to and calls the
      // model.
      connect(switch_, &AppSwitch::changed, this, &VenueRebateCard::switched);
      controls->addWidget(switch_);
    }
    controls->addStretch(1);
    delete_ = new AppIconButton(AppIcon::trash, QStringLiteral("حذف"));
    delete_->setObjectName(QStringLiteral("rebateDelete"));
    delete_->setEnabled(!busy);
    connect(delete_, &AppIconButton::pressed, this, &VenueRebateCard::deleteRequested);
    controls->addWidget(delete_);
    rows->addLayout(controls);
  } else {
    auto* notice = new AppHint(QStringLiteral("این کد را ادمین بریول ساخته؛ فقط قابل مشاهده است."), AppHintTone::warning);
    notice->setObjectName(QStringLiteral("rebateReadOnly"));
    rows->addWidget(notice);
  }
  outer->addWidget(new AppCard(body));
}

// --- The create sheet ----------------------------------------------------------------------------

VenueRebateCreateSheet::VenueRebateCreateSheet(QList<RebateScopeOption> options, Submit onSubmit, const Clock* clock, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), submit_(std::move(onSubmit)), clock_(clock ? clock : &Clock::system()) {
  setObjectName(QStringLiteral("rebateCreateSheet"));
  // The proposed validity runs from today to 30 days later, for example 1 May to 31 May. today()
  // reads clock_, which the initialiser list has already set to the system clock if none was
  // given.
  start_ = today();
  end_ = start_.addDays(30);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
  layout->setSpacing(AppSpacing::md);
  layout->addWidget(new AppHint(QStringLiteral("تخفیف از سهم همین مرکز کم می‌شود. مبلغ‌ها و حداقل رزرو به تومان هستند."), AppHintTone::info));

  // With a single option there is nothing to choose, so no chips are made.
  if (options_.size() > 1) {
    layout->addWidget(new AppText(QStringLiteral("کد روی چه چیزی معتبر باشد؟"), AppTextStyles::size13.c(AppColors::textPrimary)));
    auto* flow = new AppFlow(AppSpacing::sm);
    for (int i = 0; i < options_.size(); ++i) {
      auto* chip = new AppChoiceChip(options_[i].name, i == scope_);
      chip->setObjectName(QStringLiteral("rebateScope%1").arg(i));
      connect(chip, &AppChoiceChip::tapped, this, [this, i] { chooseScope(i); });
      flow->add(chip);
      // Chips are kept in the order of options_, so one index serves both lists in chooseScope()
      // and refresh().
      scopeChips_.append(chip);
    }
    layout->addWidget(flow);
  }

  name_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("عنوان (مثل تخفیف پاییز)")});
  name_->setObjectName(QStringLiteral("rebateName"));
  layout->addWidget(name_);

  code_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("کد تخفیف"), .hint = QStringLiteral("autumn10"), .textDirection = Qt::LeftToRight});
  code_->setObjectName(QStringLiteral("rebateCodeField"));
  auto* generateButton = new AppButton(QStringLiteral("تولید کد"), AppButtonVariant::secondary, AppButtonSize::medium);
  generateButton->setObjectName(QStringLiteral("rebateGenerate"));
  connect(generateButton, &AppButton::pressed, this, &VenueRebateCreateSheet::generate);
  auto* codeRow = new QWidget;
  auto* codeLayout = new QHBoxLayout(codeRow);
  codeLayout->setContentsMargins(0, 0, 0, 0);
  codeLayout->setSpacing(AppSpacing::sm);
  codeLayout->addWidget(code_, 1);
  codeLayout->addWidget(generateButton, 0, Qt::AlignBottom);
  layout->addWidget(codeRow);

  auto* modes = new QHBoxLayout;
  percentChip_ = new AppChoiceChip(QStringLiteral("درصدی"), true);
  percentChip_->setObjectName(QStringLiteral("rebatePercent"));
  fixedChip_ = new AppChoiceChip(QStringLiteral("مبلغ ثابت"), false);
  fixedChip_->setObjectName(QStringLiteral("rebateFixed"));
  connect(percentChip_, &AppChoiceChip::tapped, this, [this] { setPriceRebate(false); });
  connect(fixedChip_, &AppChoiceChip::tapped, this, [this] { setPriceRebate(true); });
  modes->addWidget(percentChip_);
  modes->addWidget(fixedChip_);
  modes->addStretch(1);
  layout->addLayout(modes);

  const auto amountFormatter = std::make_shared<AmountInputFormatter>(12);
  // The field's caption follows the mode; the field itself (and what was typed) stays.
  amountLabel_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary));
  amountLabel_->setObjectName(QStringLiteral("rebateAmountLabel"));
  amount_ = new AppTextField(AppTextFieldArgs{.keyboardType = AppKeyboardType::number, .inputFormatters = {amountFormatter}});
  amount_->setObjectName(QStringLiteral("rebateAmount"));
  auto* amountBox = new QVBoxLayout;
  amountBox->setSpacing(AppSpacing::xs);
  amountBox->addWidget(amountLabel_);
  amountBox->addWidget(amount_);
  layout->addLayout(amountBox);
  minimum_ = new AppTextField(
      AppTextFieldArgs{.label = QStringLiteral("حداقل مبلغ رزرو (تومان)"), .keyboardType = AppKeyboardType::number, .inputFormatters = {amountFormatter}});
  minimum_->setObjectName(QStringLiteral("rebateMinimum"));
  layout->addWidget(minimum_);

  const auto digits = std::make_shared<LatinDigitsFormatter>();
  total_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("سقف کل استفاده"), .keyboardType = AppKeyboardType::number, .inputFormatters = {digits}});
  total_->setObjectName(QStringLiteral("rebateTotal"));
  // The defaults are ordinary field text: an owner who clears the field sends 0 to the draft's
  // rules, not 100.
  total_->setText(QStringLiteral("100"));
  perUser_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("سقف هر مشتری"), .keyboardType = AppKeyboardType::number, .inputFormatters = {digits}});
  perUser_->setObjectName(QStringLiteral("rebatePerUser"));
  perUser_->setText(QStringLiteral("1"));
  layout->addWidget(sideBySide(total_, perUser_));

  startButton_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::medium);
  startButton_->setObjectName(QStringLiteral("rebateStart"));
  startButton_->setIcon(AppIcon::calendar);
  startButton_->setExpand(true);
  connect(startButton_, &AppButton::pressed, this, [this] { pickDate(true); });
  endButton_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::medium);
  endButton_->setObjectName(QStringLiteral("rebateEnd"));
  endButton_->setIcon(AppIcon::calendar);
  endButton_->setExpand(true);
  connect(endButton_, &AppButton::pressed, this, [this] { pickDate(false); });
  layout->addWidget(sideBySide(startButton_, endButton_));

  errorHint_ = new AppHint(QString(), AppHintTone::error);
  errorHint_->setObjectName(QStringLiteral("rebateError"));
  layout->addWidget(errorHint_);

  submitButton_ = new AppButton(QStringLiteral("ثبت کد تخفیف"), AppButtonVariant::primary, AppButtonSize::large);
  submitButton_->setObjectName(QStringLiteral("rebateSubmit"));
  submitButton_->setExpand(true);
  // The task is dropped, not awaited: a QCoro task starts at once and runs on by itself. Nobody is
  // there to receive an exception, so submit() turns a failed write into the sheet's error.
  connect(submitButton_, &AppButton::pressed, this, [this] { submit(); });
  layout->addWidget(submitButton_);
  // Fills in what was created empty above, namely the amount caption and both date labels, and
  // hides the error hint.
  refresh();
}

// Opens the sheet over `context` and waits until it closes. The result is true only when submit()
// closed it after a successful write; closing it by the button, or having no overlay host, gives
// false.
QCoro::Task<bool> VenueRebateCreateSheet::show(QWidget* context, QString centreName, QList<RebateScopeOption> options, Submit submit, const Clock* clock) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return false;
  auto* sheet = new VenueRebateCreateSheet(std::move(options), std::move(submit), clock);
  auto* frame = new ReserveSheetFrame(ReserveSheetFrameArgs{.title = QStringLiteral("کد تخفیف ") + centreName, .child = sheet, .icon = AppIcon::percent});
  frame->header()->closeButton()->setAccessibleName(QStringLiteral("بستن"));
  frame->header()->closeButton()->setToolTip(QStringLiteral("بستن"));
  QPointer<QWidget> close(frame->header()->closeButton());
  // The close button is disabled while a write runs, because closing would take away the sheet
  // that has to show how it ended. A failed write enables it again.
  connect(sheet, &VenueRebateCreateSheet::savingChanged, frame, [close](bool saving) {
    if (close) close->setEnabled(!saving);
  });
  SheetArgs args = ReserveSheetFrame::sheetArgs();
  // Esc or a click outside would leave a write under way unanswered.
  args.dismissible = false;
  const OverlayResult result = co_await host->showSheet(frame, args);
  co_return result && result->toBool();
}

// Draws eight symbols independently from the system's random source. bounded() excludes its upper
// limit, so the index stays within kSymbols.
QString VenueRebateCreateSheet::generateCode() {
  QString code;
  for (int i = 0; i < 8; ++i) code.append(kSymbols.at(int(QRandomGenerator::system()->bounded(quint32(kSymbols.size())))));
  return code;
}

// The calendar day in Tehran whatever zone the device is set to: the time is taken in UTC, shifted
// by the offset, and only then cut to a date. With an offset of 3 h 30 min, 21:00 UTC on 4 May is
// already 5 May.
QDate VenueRebateCreateSheet::today() const { return clock_->now().toUTC().addSecs(kTehranOffsetSeconds).date(); }

// Only the meaning of the amount changes, not its text: 20 typed as a percent becomes 20 toman.
void VenueRebateCreateSheet::setPriceRebate(bool price) {
  priceRebate_ = price;
  refresh();
}

void VenueRebateCreateSheet::chooseScope(int index) {
  // An index outside the list is ignored, so a tap cannot leave scope_ pointing past options_.
  if (index < 0 || index >= options_.size()) return;
  scope_ = index;
  refresh();
}

void VenueRebateCreateSheet::generate() { code_->setText(generateCode()); }

void VenueRebateCreateSheet::pickedStart(QDate day) {
  start_ = day;
  // A start moved past the end takes the end with it, so the range does not turn round. With 1 to
  // 10 May, picking the 15th gives 15 to 15 May, a one-day code.
  if (end_ < start_) end_ = start_;
  refresh();
}

// Takes the day as given; pickDate() keeps the order by passing start_ to the picker as the
// earliest end day.
void VenueRebateCreateSheet::pickedEnd(QDate day) {
  end_ = day;
  refresh();
}

QCoro::Task<void> VenueRebateCreateSheet::pickDate(bool start) {
  QPointer<VenueRebateCreateSheet> self(this);
  JalaliDatePickerArgs args;
  // A start can be chosen from today on, an end from the chosen start on. Both stop 1500 days
  // after today.
  args.firstDate = start ? today() : start_;
  args.initialDate = start ? start_ : end_;
  args.lastDate = today().addDays(1500);
  args.clock = clock_;
  const QString title = start ? QStringLiteral("شروع اعتبار") : QStringLiteral("پایان اعتبار");
  QCoro::Task<std::optional<QDate>> asked = showAppJalaliDatePicker(this, title, args);
  const std::optional<QDate> day = co_await std::move(asked);
  // No day means the picker was closed without a choice, and the dates stay as they were.
  if (!self || !day) co_return;
  if (start) pickedStart(*day);
  else pickedEnd(*day);
}

VenueRebateDraft VenueRebateCreateSheet::draft() const {
  VenueRebateDraft d;
  d.name = name_->text();
  d.code = code_->text();
  // Whitespace is removed everywhere and not just at the ends, so "autumn 10" is sent as
  // "autumn10".
  d.code.remove(QRegularExpression(QStringLiteral("\\s")));
  d.isPriceRebate = priceRebate_;
  d.priceValue = amountOf(amount_);
  d.minCartPrice = amountOf(minimum_);
  d.useCount = amountOf(total_);
  d.maxUsePerUser = amountOf(perUser_);
  d.start = start_;
  d.end = end_;
  // value() returns a copy, which the const reference keeps alive to the end of the function. An
  // index outside the list gives the whole-centre option.
  const RebateScopeOption& option = options_.value(scope_, RebateScopeOption::wholeCentreOption());
  d.scopeType = option.scopeType;
  d.scopeId = option.scopeId;
  return d;
}

// Checks the draft, sends it through the callback, then either closes the sheet or shows why it
// failed. saving_ is set before the await, so a second tap during the write returns at once and
// sends nothing.
QCoro::Task<void> VenueRebateCreateSheet::submit() {
  if (saving_) co_return;
  QPointer<VenueRebateCreateSheet> self(this);
  VenueRebateDraft d = draft();
  // A draft that breaks a rule is stopped here: nothing is sent, and the first broken rule appears
  // as the error.
  if (const std::optional<QString> invalid = d.validationError()) {
    error_ = invalid;
    refresh();
    co_return;
  }
  saving_ = true;
  error_.reset();
  refresh();
  Q_EMIT savingChanged(true);
  std::exception_ptr failure;
  try {
    co_await submit_(std::move(d));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    // Closing with true is what makes show() return true. saving_ stays set, so the button does
    // not become active again while the sheet goes away.
    OverlayHost::close(this, true);
    co_return;
  }
  // After a failure the sheet stays open with its fields untouched, ready for another try with the
  // same values.
  saving_ = false;
  error_ = errorText(failure);
  refresh();
  Q_EMIT savingChanged(false);
}

// Puts the sheet's state onto its widgets. The handlers change a member and then call this, so
// chips, captions, dates, error and button are set in one place and agree with each other.
void VenueRebateCreateSheet::refresh() {
  for (int i = 0; i < scopeChips_.size(); ++i) scopeChips_[i]->setSelected(i == scope_);
  percentChip_->setSelected(!priceRebate_);
  fixedChip_->setSelected(priceRebate_);
  amountLabel_->setText(priceRebate_ ? QStringLiteral("مبلغ تخفیف (تومان)") : QStringLiteral("درصد تخفیف (۱ تا ۹۹)"));
  // The caption is a separate text, so the field needs its name set by hand each time the mode
  // changes.
  amount_->setAccessibleName(amountLabel_->text());
  // Only a fixed amount brings this hint. For a discount of 50,000 toman it asks for a minimum of
  // at least 51,000.
  minimum_->setHelperText(priceRebate_ ? QStringLiteral("برای مبلغ ثابت دست‌کم مبلغ تخفیف + ۱٬۰۰۰ تومان") : QString());
  startButton_->setLabel(QStringLiteral("شروع: ") + jalaliDay(start_));
  endButton_->setLabel(QStringLiteral("پایان: ") + jalaliDay(end_));
  errorHint_->setText(error_.value_or(QString()));
  errorHint_->setVisible(error_.has_value());
  submitButton_->setLoading(saving_);
  submitButton_->setEnabled(!saving_);
}

// --- The page ------------------------------------------------------------------------------------

VenueRebatesPage::VenueRebatesPage(RebateTarget target, RebateCentresLoader loader, HttpClient* client, const Clock* clock, QWidget* parent)
    : QWidget(parent),
      model_(new VenueRebatesModel(target, std::move(loader), client ? *client : DioClient::instance().httpClient(), this)),
      clock_(clock) {
  setObjectName(QStringLiteral("venueRebatesPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AppPageArgs args;
  args.maxWidth = kMaxWidth;
  // The model's task is handed back, so the page can tell when the refresh has ended.
  args.onRefresh = [model = model_] { return model->init(); };
  page_ = new AppPage({}, args);
  page_->setObjectName(QStringLiteral("rebatesList"));
  layout->addWidget(page_);
  connect(model_, &VenueRebatesModel::changed, this, &VenueRebatesPage::render);
  connect(model_, &VenueRebatesModel::toast, this, [this](const QString& text, ToastType type) { showAppToast(this, text, type); });
  // The first drawing and the connections come before init(), which sends its first changed signal
  // before it returns.
  render();
  model_->init();
}

// Rebuilds the page from the model, keeping no widget from the previous drawing. The order of the
// tests matters: a failure and a load both lack codes, so the error is looked at first, then the
// missing list, then the empty one.
void VenueRebatesPage::render() {
  // The loop runs over a copy, as removeBlock() changes the page's own list.
  for (QWidget* block : QList<QWidget*>(page_->blocks())) page_->removeBlock(block);
  const QString label = rebateTargetLabel(model_->target());
  const std::optional<RebateCenter>& selected = model_->selected();
  // Two or more centres need a picker. A single one is shown as plain text, and with none selected
  // neither appears.
  if (model_->centres().size() >= 2) {
    auto* picker = new AppPickerField(AppPickerFieldArgs{.label = label, .placeholder = QStringLiteral("انتخاب ") + label,
                                                         .value = selected ? selected->name : QString()});
    picker->setObjectName(QStringLiteral("rebateCentre"));
    connect(picker, &AppPickerField::tapped, this, [this] { pickCentre(); });
    page_->addBlock(picker);
  } else if (selected) {
    auto* name = new AppText(selected->name, AppTextStyles::size16.c(AppColors::textPrimary));
    name->setObjectName(QStringLiteral("rebateCentreName"));
    page_->addBlock(name);
  }
  page_->addBlock(new AppHint(kPageHint, AppHintTone::info));

  const std::optional<QList<VenueRebate>>& codes = model_->codes();
  // An error beside codes already read does not replace them; the list stays.
  if (model_->error() && !codes) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("rebateRetry"));
    connect(retry, &AppButton::pressed, this, [this] { model_->init(); });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, *model_->error(), std::nullopt, retry);
    failed->setObjectName(QStringLiteral("rebateFailed"));
    page_->addBlock(failed);
    return;
  }
  if (!codes) {
    auto* spinner = new AppSpinner(32, 3, AppColors::brand);
    spinner->setObjectName(QStringLiteral("rebateLoading"));
    page_->addBlock(spinner);
    return;
  }
  // Without a centre there is nothing to create a code for, so the button is left out and the
  // empty state below says that no centre was found.
  if (selected) {
    auto* create = new AppButton(QStringLiteral("ساخت کد تخفیف"), AppButtonVariant::primary, AppButtonSize::large);
    create->setObjectName(QStringLiteral("rebateCreate"));
    create->setIcon(AppIcon::plus);
    create->setExpand(true);
    connect(create, &AppButton::pressed, this, [this] { openCreate(); });
    page_->addBlock(create);
  }
  if (codes->isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::percent, selected ? QStringLiteral("هنوز کد تخفیفی ندارید") : QStringLiteral("مرکزی برای ساخت کد تخفیف پیدا نشد"));
    empty->setObjectName(QStringLiteral("rebateEmpty"));
    page_->addBlock(empty);
    return;
  }
  for (const VenueRebate& code : *codes) {
    auto* card = new VenueRebateCard(code, model_->scopeLabel(code), model_->isBusy(code.id));
    // The handlers hold their own copy of the code, because a later load replaces the list this
    // loop refers to.
    connect(card, &VenueRebateCard::switched, this, [this, code](bool active) { model_->setActive(code, active); });
    connect(card, &VenueRebateCard::deleteRequested, this, [this, code] { confirmDelete(code); });
    page_->addBlock(card);
  }
}

QCoro::Task<void> VenueRebatesPage::pickCentre() {
  QPointer<VenueRebatesPage> self(this);
  const QString title = QStringLiteral("انتخاب ") + rebateTargetLabel(model_->target());
  std::optional<RebateCenter> current = model_->selected();
  std::function<QString(const RebateCenter&)> labelOf = [](const RebateCenter& c) { return c.name; };
  QCoro::Task<std::optional<PickerResult<RebateCenter>>> asked = showAppPicker<RebateCenter>(this, model_->centres(), labelOf, title, current);
  const std::optional<PickerResult<RebateCenter>> picked = co_await std::move(asked);
  // A picker closed without a choice, or one that returns no value, leaves the centre as it is.
  if (!self || !picked || !picked->value) co_return;
  co_await model_->selectCentre(*picked->value);
}

// Opens the create sheet for the chosen centre and, when a code was made, reports it and reloads.
// The reload is needed here because the model's create() does not do it.
QCoro::Task<bool> VenueRebatesPage::openCreate() {
  if (!model_->selected()) co_return false;
  QPointer<VenueRebatesPage> self(this);
  // The sheet belongs to the overlay and may still be open when the page and its model have gone.
  // The callback then throws, and the sheet shows the message as it would for a failed write.
  QPointer<VenueRebatesModel> model(model_);
  VenueRebateCreateSheet::Submit submit = [model](VenueRebateDraft draft) -> QCoro::Task<void> {
    if (!model) throw StateError(kDefaultErrorFallback);
    co_await model->create(std::move(draft));
  };
  const QString name = model_->selected()->name;
  QCoro::Task<bool> shown = VenueRebateCreateSheet::show(this, name, model_->options(), std::move(submit), clock_);
  const bool made = co_await std::move(shown);
  // The result is returned even if the page has gone, since the code was made all the same; only
  // the toast and the reload are skipped.
  if (!self || !made) co_return made;
  showAppToast(this, QStringLiteral("کد تخفیف ساخته شد."), ToastType::success);
  co_await model_->load();
  co_return true;
}

// `code` is taken by value: the dialog can stay open while the page is redrawn and the card that
// asked has been removed.
QCoro::Task<void> VenueRebatesPage::confirmDelete(VenueRebate code) {
  QPointer<VenueRebatesPage> self(this);
  const ConfirmArgs args{QStringLiteral("حذف کد تخفیف"), QStringLiteral("کد «") + isolate(code.codeValue) + QStringLiteral("» حذف می‌شود و دیگر قابل استفاده نیست."),
                         QStringLiteral("حذف")};
  QCoro::Task<bool> asked = confirmAppAction(this, args);
  const bool confirmed = co_await std::move(asked);
  if (!self || !confirmed) co_return;
  // The model ignores the request if this code became busy while the dialog was open.
  co_await model_->remove(code);
}

}  // namespace brivel
