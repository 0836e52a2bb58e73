/*
 * Shows the boarding reserves of one centre in a sheet: a header with a count, a server-side
 * search, tabs that filter the fetched rows, and a card per reserve. State changes end in
 * render(), which rebuilds the tabs and the list from the members, so handlers alter a member and
 * then render. load() fetches rows and drops replies that a newer load has overtaken. Ending a
 * stay runs through changeStatus(), while cancelling and the centre's approval go through the
 * shared PansionReserveActions, which calls load() back. The coroutines hold a QPointer to the
 * sheet, because it can close while they wait.
 */
#include "app/features/companion/presentation/widgets/pansion_reserves_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/status/code_status.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/presentation/companion_reserve_completion.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"
#include "app/core/utils/bidi.h"

namespace brivel {
namespace {

constexpr int kSheetMaxWidth = 820;
// A fraction rather than pixels; it is passed as both the height and its upper limit when the
// sheet opens.
constexpr qreal kSheetMaxHeight = 0.92;

// Returns the plain widget, so callers add children through layout() and cast it to QHBoxLayout
// when they need a stretch.
QWidget* reservesSheetRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::sm);
  return row;
}

// Only a fully empty text turns into the dash; one made of spaces does not, which is why
// reservesSheetWhen trims before calling this.
QString reservesSheetOrDash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

// A date the server sent, as every other date is shown: Jalali, with the Tehran time when it has
// one; a text that is no date is shown as sent, a missing one as a dash.
QString reservesSheetWhen(const QString& text) {
  // A parsed time of exactly 00:00 counts as "no time given", so a value that really means
  // midnight is also shown as a bare date.
  const QDateTime at = parseTehranWallClock(text);
  if (!at.isValid()) return reservesSheetOrDash(text.trimmed());
  if (at.time() == QTime(0, 0)) return formatJalali(text);
  return formatTehranDateTime(at);
}

}  // namespace

// A null repository or an empty `complete` is replaced by the real one, so a caller can pass its
// own or leave both out. The body builds the widgets first, then the actions, then renders and
// loads, because those last two use everything made before them.
PansionReservesSheet::PansionReservesSheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository, Complete complete,
                                           QWidget* parent)
    : QWidget(parent),
      centre_(std::move(centre)),
      repository_(repository ? std::move(repository) : makePansionRepository()),
      complete_(complete ? std::move(complete)
                         : Complete([](QWidget* context, PansionReserveItem item) { return completePansionReserve(context, std::move(item)); })) {
  setObjectName(QStringLiteral("pansionReservesSheet"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column_->setSpacing(AppSpacing::md);

  auto* header = reservesSheetRow(this);
  header->layout()->addWidget(new AppIconBox(AppIcon::calendar, 40));
  auto* titles = new QWidget(header);
  auto* titleColumn = new QVBoxLayout(titles);
  titleColumn->setContentsMargins(0, 0, 0, 0);
  titleColumn->setSpacing(2);
  auto* title = new AppText(QStringLiteral("رزروهای پانسیون: ") + centre_.name, AppTextStyles::size16.c(AppColors::textPrimary), 1, titles);
  title->setObjectName(QStringLiteral("pansionReservesSheetTitle"));
  titleColumn->addWidget(title);
  count_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1, titles);
  count_->setObjectName(QStringLiteral("pansionReservesSheetCount"));
  titleColumn->addWidget(count_);
  header->layout()->addWidget(titles);
  // Index 1 is the titles widget, after the icon box; giving it the spare width pushes refresh and
  // close to the far end.
  static_cast<QHBoxLayout*>(header->layout())->setStretch(1, 1);
  auto* refresh = new AppIconButton(AppIcon::refresh, QStringLiteral("تازهسازی"), {}, header);
  refresh->setObjectName(QStringLiteral("pansionReservesSheetRefresh"));
  header->layout()->addWidget(refresh);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), {}, header);
  close->setObjectName(QStringLiteral("pansionReservesSheetClose"));
  header->layout()->addWidget(close);
  column_->addWidget(header);
  connect(refresh, &AppIconButton::pressed, this, [this] { load(); });
  connect(close, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });

  search_ = new AppSearchField(QStringLiteral("جست\u200cوجو با نام مشتری، شماره موبایل یا نام پت..."), {}, this);
  search_->setObjectName(QStringLiteral("pansionReservesSheetSearch"));
  // The query goes to the server when the search is submitted, not on each keystroke.
  connect(search_, &AppSearchField::submitted, this, [this] { load(); });
  column_->addWidget(search_);
  // An empty placeholder that holds the tab row's position in the column until the first render()
  // swaps a real row in.
  tabs_ = new QWidget(this);
  column_->addWidget(tabs_);
  scroll_ = makePansionSheetScroll(this, QStringLiteral("pansionReservesSheetScroll"));
  column_->addWidget(scroll_, 1);
  QPointer<PansionReservesSheet> self(this);
  // Must exist before a card is built, since card() asks it which reserves are being cancelled.
  // The callback holds a QPointer because a request may finish after the sheet has closed.
  actions_ = new PansionReserveActions(this, repository_, [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  });
  // The cancel button of a reserve whose cancel runs gives way to the busy mark.
  connect(actions_, &PansionReserveActions::busyChanged, this, [this] { render(); });
  render();
  // The task is not awaited: the coroutine runs on by itself, and load() turns a failed fetch into
  // the error notice.
  load();
}

QCoro::Task<void> PansionReservesSheet::load() {
  QPointer<PansionReservesSheet> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  // Numbers this call so that the latest one wins. If call 5 is still waiting when call 6 starts,
  // the reply to 5 finds 6 here and returns without touching the rows or the spinner, which now
  // belong to call 6.
  const quint64 generation = ++generation_;
  loading_ = true;
  error_.reset();
  render();
  std::optional<QList<PansionReserveItem>> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await repository->loadPansionReserves(search_->text(), 100, centre_.id);
  } catch (...) {
    failure = std::current_exception();
  }
  // `self` has to be tested first, as `generation_` is a member of a sheet that may be gone.
  if (!self || generation != generation_) co_return;
  // After a failure the earlier rows stay in `items_`, so the header and tab counts keep their old
  // numbers while the list shows the error.
  if (loaded) items_ = std::move(*loaded);
  if (failure) error_ = errorText(failure, QStringLiteral("بارگذاری رزروها انجام نشد. دوباره امتحان کنید."));
  loading_ = false;
  render();
}

void PansionReservesSheet::setTab(PansionReserveTab tab) {
  if (tab_ == tab) return;
  tab_ = tab;
  render();
}

void PansionReservesSheet::render() {
  // Counts all fetched rows whatever tab is chosen.
  count_->setText(formatPersianNumber(items_.size()) + QStringLiteral(" نوبت ثبت\u200cشده در این مرکز"));

  QList<QWidget*> chips;
  for (PansionReserveTab tab : pansionReserveTabs()) {
    int count = 0;
    // Tab counts come from the rows in memory, so switching tabs needs no request.
    for (const PansionReserveItem& item : items_) count += pansionReserveMatches(tab, item) ? 1 : 0;
    auto* chip = new AppChoiceChip(pansionReserveLabel(tab) + QStringLiteral(" (") + formatPersianNumber(count) + QLatin1Char(')'), tab == tab_);
    chip->setObjectName(QStringLiteral("pansionReservesSheetTab") + QString::number(int(tab)));
    connect(chip, &AppChoiceChip::tapped, this, [this, tab] { setTab(tab); });
    chips.append(chip);
  }
  auto* tabs = new AppChipRow(chips, 0);
  tabs->setObjectName(QStringLiteral("pansionReservesSheetTabs"));
  // replaceWidget returns the old layout item, which the caller must delete; that frees the item
  // and not the old tab row, which is handled next.
  delete column_->replaceWidget(tabs_, tabs);
  tabs_->hide();
  // Deleted later, not now, because this render may be running inside the tap signal of a chip in
  // that very row.
  tabs_->deleteLater();
  tabs_ = tabs;

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("pansionReservesSheetBody"));
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(12);
  // Loading wins over an error, and an error over rows, so a retry shows the spinner at once.
  if (loading_) {
    addPansionSheetSpinner(list);
  } else if (error_) {
    addPansionSheetNotice(list, AppIcon::alertCircle, AppColors::danger, *error_, QStringLiteral("pansionReservesSheetError"), [this] { load(); });
  } else {
    int shown = 0;
    for (const PansionReserveItem& item : items_) {
      if (!pansionReserveMatches(tab_, item)) continue;
      list->addWidget(card(item));
      ++shown;
    }
    // Covers both a centre with no rows and a tab that none of the rows match.
    if (shown == 0) {
      addPansionSheetNotice(list, AppIcon::calendar, AppColors::textMuted, QStringLiteral("هیچ رزروی در این بخش یافت نشد."),
                            QStringLiteral("pansionReservesSheetEmpty"));
    }
  }
  // Keeps a short list at the top instead of spreading it over the height.
  list->addStretch(1);
  setPansionSheetBody(scroll_, body);
}

// Builds one card from a row. Cards are thrown away at each render, so lasting state such as the
// busy marks lives in the sheet and in `actions_`, and the handlers copy the item because `items_`
// may be replaced before a tap.
QWidget* PansionReservesSheet::card(const PansionReserveItem& item) {
  const AdaptiveColor tone = pansionStatusColor(item.statusKind, AppColors::info);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);

  auto* top = reservesSheetRow(content);
  // A reserve without a code falls back to its id: id 57 shows as "#57". The code is isolated so
  // that its direction does not disturb the right-to-left text around it.
  top->layout()->addWidget(new AppText(QStringLiteral("کد رزرو: ") + isolate(item.reserveCode.isEmpty() ? QStringLiteral("#") + QString::number(item.id) : item.reserveCode),
                                       AppTextStyles::size13.c(AppColors::textPrimary), 1, top));
  static_cast<QHBoxLayout*>(top->layout())->addStretch(1);
  top->layout()->addWidget(new StatusBadge(item.statusTitle, tone, {}, top));
  column->addWidget(top);

  const AppTextStyle line = AppTextStyles::size12.c(AppColors::textSecondary);
  column->addWidget(new AppText(QStringLiteral("پت: ") + item.petName + (item.petBreed.isEmpty() ? QString() : QStringLiteral(" (") + item.petBreed + QLatin1Char(')')),
                                line, 1, content));
  column->addWidget(new AppText(QStringLiteral("مشتری: ") + item.customerName +
                                    (item.customerMobile.isEmpty() ? QString() : QStringLiteral(" • ") + item.customerMobile),
                                line, 1, content));
  // Daycare takes its day from the raw row and its hours from the item. Other reserves show a date
  // range if at least one end is present, with a dash for the missing one.
  if (item.isDaycare()) {
    const QString day = reservesSheetWhen(pansion_json::textForm(item.raw.value(QLatin1StringView("schoolCreateDate"))));
    column->addWidget(new AppText(QStringLiteral("روز و ساعت مهد: ") + day + QStringLiteral(" · ") + reservesSheetOrDash(item.startTime) + QStringLiteral(" تا ") +
                                      reservesSheetOrDash(item.endTime),
                                  line, 1, content));
  } else if (!item.fromDate.isEmpty() || !item.toDate.isEmpty()) {
    column->addWidget(new AppText(QStringLiteral("بازه اقامت / پذیرش: ") + reservesSheetWhen(item.fromDate) + QStringLiteral(" تا ") +
                                      reservesSheetWhen(item.toDate),
                                  line, 1, content));
  }
  // A price of zero or less is shown as an agreed rate, not as an amount.
  column->addWidget(new AppText(QStringLiteral("مبلغ قابل پرداخت: ") + (item.price > 0 ? reserveTomanText(item.price) : QStringLiteral("تعرفه توافقی")),
                                AppTextStyles::size13.c(AppColors::textPrimary), 1, content));
  if (item.cancelDetail && !item.cancelDetail->isEmpty()) {
    auto* note = new StatusBadge(QStringLiteral("علت لغو: ") + *item.cancelDetail, AppColors::danger, {}, content);
    note->setObjectName(QStringLiteral("pansionReservesSheetCancelNote"));
    column->addWidget(note, 0, Qt::AlignLeading);
  }
  QPointer<PansionReservesSheet> self(this);
  if (item.awaitingOwner()) column->addWidget(new PansionOwnerApprovalBar(item, actions_));
  // Busy means a status change here or a cancel in `actions_`, including while its reason dialog
  // is open. A row that already reads as cancelled gets no spinner, even if the cancel has yet to
  // settle.
  if ((busy_.contains(item.id) || actions_->isCancelling(item.id)) && !item.isCancel) {
    auto* spinner = new AppSpinner(20, 2.5, AppColors::brand, content);
    spinner->setObjectName(QStringLiteral("pansionReservesSheetBusy"));
    column->addWidget(spinner, 0, Qt::AlignLeading);
  } else if (item.canCancel()) {
    auto* actions = reservesSheetRow(content);
    auto* end = new AppButton(QStringLiteral("اعلام پایان اقامت"), AppButtonVariant::primary, AppButtonSize::small, actions);
    end->setObjectName(QStringLiteral("pansionReservesSheetEnd"));
    auto* cancel = new AppButton(QStringLiteral("لغو رزرو"), AppButtonVariant::destructiveSecondary, AppButtonSize::small, actions);
    cancel->setObjectName(QStringLiteral("pansionReservesSheetCancel"));
    actions->layout()->addWidget(end);
    actions->layout()->addWidget(cancel);
    static_cast<QHBoxLayout*>(actions->layout())->addStretch(1);
    column->addWidget(actions);
    connect(end, &AppButton::pressed, this, [this, item] { changeStatus(item, codeIdOf(QStringLiteral("PansionReserveState_Complete"))); });
    // `this->` is needed because the local button named `cancel` hides the method.
    connect(cancel, &AppButton::pressed, this, [this, item] { this->cancel(item); });
  }

  AppCardArgs args;
  args.tappable = true;
  args.borderColor = tone;
  auto* view = new AppCard(content, args);
  view->setObjectName(QStringLiteral("pansionReservesSheetCard") + QString::number(item.id));
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  connect(view, &AppCard::tapped, this, [self, item, repository] {
    if (self) showPansionReserveDetails(self, item, repository);
  });
  return view;
}

// Ends in one of three ways: a failure shows an error toast, a change reloads and shows success,
// and a completion that answers false shows neither. The id is in `busy_` throughout, which hides
// the buttons and blocks a second call.
QCoro::Task<void> PansionReservesSheet::changeStatus(PansionReserveItem item, int statusId) {
  if (busy_.contains(item.id) || actions_->isCancelling(item.id)) co_return;
  QPointer<PansionReservesSheet> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  // Copied to the coroutine, like the repository, so that both survive if the sheet is destroyed
  // during the wait.
  Complete complete = complete_;
  busy_.insert(item.id);
  render();
  std::exception_ptr failure;
  // Starts true because the direct status write returns no value: not throwing is its success.
  // Only the completion flow can set it to false.
  bool changed = true;
  try {
    if (statusId == codeIdOf(QStringLiteral("PansionReserveState_Complete")))
      changed = co_await complete(this, item);
    else
      co_await repository->changePansionReserveStatus(item.id, statusId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showAppToast(this, errorText(failure, QStringLiteral("تغییر وضعیت انجام نشد. دوباره امتحان کنید.")), ToastType::error);
  } else if (changed) {
    // The reload is awaited while the reserve is still busy, so its buttons do not come back on
    // the outdated row. A failed reload lands in `error_` and does not throw, so the success toast
    // still follows the completed write.
    co_await load();
    if (!self) co_return;
    showAppToast(this, QStringLiteral("وضعیت رزرو با موفقیت بهروز شد."), ToastType::success);
  }
  busy_.remove(item.id);
  // load() rendered while the id was still in `busy_`, so one more render is needed to take the
  // busy mark off the card.
  render();
}

// The result is ignored here: `actions_` handles the reason dialog, the toast and the busy signal
// that redraws the cards.
QCoro::Task<void> PansionReservesSheet::cancel(PansionReserveItem item) {
  // The actions reload the sheet after the cancel.
  co_await actions_->cancel(std::move(item));
}

// Returns at once, showing nothing, when the context is null or has no overlay host; otherwise it
// ends when the sheet closes.
QCoro::Task<void> showPansionReservesSheet(QWidget* context, PansionItem centre) {
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  if (!host) co_return;
  SheetArgs args;
  args.maxWidth = kSheetMaxWidth;
  args.heightFraction = kSheetMaxHeight;
  args.maxHeightFraction = kSheetMaxHeight;
  co_await host->showSheet(new PansionReservesSheet(std::move(centre)), args);
}

}  // namespace brivel
