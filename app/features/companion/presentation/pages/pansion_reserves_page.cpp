/*
 * Lists the reserves of the account's boarding centres with a search, filter chips and cards that
 * carry the actions. load() sends the search text to the repository and stores the rows; the
 * filter is then applied locally, so changing it needs no request. render() builds the page frame
 * once and afterwards swaps just the chips and cards blocks, which keeps the search field and its
 * text. Completing a stay, cancelling or approving goes through coroutines that end in another
 * load().
 */
#include "app/features/companion/presentation/pages/pansion_reserves_page.h"

#include <QVBoxLayout>

#include <exception>

#include "app/core/platform/app_lifecycle.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/presentation/companion_reserve_completion.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

namespace brivel {
namespace {

constexpr int kReservesPageSize = 200;
constexpr int kReservesMaxWidth = 1080;
// Up to 30 cards are built at once; from 31 on fillCards() hands the grid a builder instead.
constexpr int kReservesEagerCards = 30;

QString reservesPageDate(const PansionReserveItem& item) {
  // Daycare is dated by one day and its hours, a stay by its first and last day. The day of a
  // daycare reserve is read from the raw row, as it is not taken from fromDate.
  if (item.isDaycare()) {
    const QString day = formatJalali(pansion_json::textForm(item.raw.value(QLatin1StringView("schoolCreateDate"))));
    return joinFilled({day, joinFilled({item.startTime, item.endTime}, QStringLiteral(" تا "))}, QStringLiteral(" · "));
  }
  return joinFilled({formatJalali(item.fromDate), formatJalali(item.toDate)}, QStringLiteral(" تا "));
}

}  // namespace

ReservationCardArgs pansionReserveCardArgs(const PansionReserveItem& item) {
  ReservationCardArgs args;
  args.title = item.customerName;
  args.subtitle = item.reserveCode.isEmpty() ? QStringLiteral("پانسیون #") + QString::number(item.id) : QStringLiteral("رزرو ") + item.reserveCode;
  args.statusLabel = item.statusTitle;
  args.statusColor = pansionStatusColor(item.statusKind, AppColors::textMuted);
  args.serviceTitle = item.pansionName.isEmpty() ? QStringLiteral("پانسیون مرکز") : item.pansionName;
  args.dateText = reservesPageDate(item);
  args.phoneText = item.customerMobile;
  args.petText = item.petName;
  // Without a positive price neither amount nor paid is set, so the card gets no sum rather than a
  // zero. Otherwise paid adds both sources: 300,000 by payment and 200,000 from the wallet give
  // 500,000.
  if (item.price > 0) {
    args.amount = item.price;
    args.paid = item.paymentPrice + item.walletPrice;
  }
  return args;
}

PansionReservesPage::PansionReservesPage(std::shared_ptr<CompanionPansionRepository> repository, Complete complete, const Clock* clock, QWidget* parent)
    : QWidget(parent),
      repository_(repository ? std::move(repository) : makePansionRepository()),
      complete_(complete ? std::move(complete)
                         : Complete([](QWidget* context, PansionReserveItem item) { return completePansionReserve(context, std::move(item)); })),
      clock_(clock),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("pansionReservesPage"));
  QPointer<PansionReservesPage> self(this);
  // The actions object is given a way back to load() and holds the page through a QPointer, since
  // its requests can finish after the page has closed.
  actions_ = new PansionReserveActions(this, repository_, [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  });
  // A card built before its reserve's cancel started offers the cancel no more.
  connect(actions_, &PansionReserveActions::busyChanged, this, [this](qint64 id) {
    // The signal carries just an id, so the reserve is looked up in items_. A card that is
    // filtered out or not yet built is not found, which does no harm: card() asks menuActions()
    // for the current state when it builds one.
    if (!items_) return;
    for (const PansionReserveItem& item : *items_)
      if (item.id == id)
        if (auto* card = findChild<ReservationCard*>(QStringLiteral("pansionReserveCard") + QString::number(id)))
          if (auto* menu = card->findChild<AppOverflowMenu*>(QStringLiteral("pansionReserveMenu"))) menu->setActions(menuActions(item));
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, [this] { load(); });
  load();
}

PansionReservesPage::~PansionReservesPage() = default;

QCoro::Task<void> PansionReservesPage::load() {
  QPointer<PansionReservesPage> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  const quint64 generation = ++generation_;
  // The search field does not exist until the first successful load has drawn the page, so the
  // first query is empty.
  const QString query = search_ ? search_->text() : QString();
  std::optional<QList<PansionReserveItem>> loaded;
  try {
    loaded = co_await repository->loadPansionReserves(query, kReservesPageSize);
  } catch (...) {
  }
  // A later load started meanwhile: its answer is the one to show.
  if (!self || generation != generation_) co_return;
  if (loaded) {
    QList<PansionReserveItem> kept;
    // Rows marked isSchool are dropped unless they still wait for the owner's answer; every other
    // row is kept.
    for (PansionReserveItem& item : *loaded)
      if (!item.isSchool || item.awaitingOwner()) kept.append(std::move(item));
    items_ = std::move(kept);
    error_.reset();
  } else {
    // items_ is left as it was, and render() looks at it first. After a failed refresh the earlier
    // list therefore stays on screen; the error view appears when no load has succeeded yet.
    error_ = QStringLiteral("دریافت رزروهای پانسیون ناموفق بود.");
  }
  render();
}

void PansionReservesPage::setFilter(PansionReserveFilter filter) {
  if (filter_ == filter) return;
  filter_ = filter;
  render();
}

QList<PansionReserveItem> PansionReservesPage::shownItems() const {
  QList<PansionReserveItem> shown;
  if (!items_) return shown;
  for (const PansionReserveItem& item : *items_)
    if (pansionReserveMatches(filter_, item)) shown.append(item);
  return shown;
}

void PansionReservesPage::render() {
  // items_ is never emptied once set, so the loading and error views in this branch belong to the
  // time before the first success.
  if (!items_) {
    if (!error_) {
      if (states_->state() != PageState::loading) states_->showLoading();
      return;
    }
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary);
    retry->setObjectName(QStringLiteral("pansionReservesRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("pansionReservesError"));
    // search_ is a plain pointer into the page content, so both are forgotten together before
    // other content takes its place.
    content_.clear();
    search_ = nullptr;
    states_->showContent(failed);
    return;
  }
  if (!content_) {
    search_ = new AppSearchField(QStringLiteral("جست\u200cوجو با کد رزرو، نام یا موبایل مشتری"));
    search_->setObjectName(QStringLiteral("pansionReservesSearch"));
    connect(search_, &AppSearchField::submitted, this, [this] { load(); });
    chips_ = new QWidget;
    cards_ = new QWidget;
    AppPageArgs args;
    args.maxWidth = kReservesMaxWidth;
    QPointer<PansionReservesPage> self(this);
    args.onRefresh = [self]() -> QCoro::Task<void> {
      if (self) co_await self->load();
    };
    auto* searchTip = new tour::Coach(0, tour::CoachTip{QStringLiteral("جست\u200cوجوی رزرو"), QStringLiteral("با کد رزرو، نام یا موبایل مشتری جست\u200cوجو کنید.")},
                                      search_);
    content_ = new AppPage({searchTip, chips_, cards_}, args);
    content_->setObjectName(QStringLiteral("pansionReservesContent"));
    states_->showContent(new tour::CoachHost(QStringLiteral("pansion.reserves"), content_));
  }
  fillChips();
  fillCards();
}

void PansionReservesPage::fillChips() {
  QList<QWidget*> chips;
  for (PansionReserveFilter filter : pansionReserveFilters()) {
    auto* chip = new AppChoiceChip(pansionReserveLabel(filter), filter == filter_);
    chip->setObjectName(QStringLiteral("pansionReservesChip") + QString::number(int(filter)));
    int count = 0;
    // Counts run over all loaded items, not the shown ones, so the numbers on the chips do not
    // change when another filter is chosen.
    for (const PansionReserveItem& item : *items_) count += pansionReserveMatches(filter, item) ? 1 : 0;
    chip->setCount(count);
    connect(chip, &AppChoiceChip::tapped, this, [this, filter] { setFilter(filter); });
    chips.append(chip);
  }
  auto* row = new AppChipRow(chips);
  row->setObjectName(QStringLiteral("pansionReservesChips"));
  auto* block = new tour::Coach(0, tour::CoachTip{QStringLiteral("وضعیت رزرو"), QStringLiteral("رزروهای منتظر تأیید، فعال و تکمیل\u200cشده را جدا ببینید.")}, row);
  content_->replaceBlock(chips_, block);
  // The member must follow the swap, because the next call passes it to replaceBlock() as the
  // block to take out.
  chips_ = block;
}

void PansionReservesPage::fillCards() {
  const QList<PansionReserveItem> shown = shownItems();
  QWidget* block = nullptr;
  if (shown.isEmpty()) {
    // An empty list has two causes with different texts: nothing was loaded at all, or the filter
    // matches none of the loaded rows.
    auto* empty = new AppEmptyState(AppIcon::bed, items_->isEmpty() ? QStringLiteral("هنوز رزرو پانسیونی ندارید") : QStringLiteral("رزروی با این فیلتر نیست"));
    empty->setObjectName(QStringLiteral("pansionReservesEmpty"));
    block = empty;
  } else if (shown.size() > kReservesEagerCards) {
    // A long list keeps views only for the cards on screen.
    auto* grid = new AppCardGrid(int(shown.size()), [this, shown](QWidget*, int index) { return card(shown[index], index == 0); }, 12);
    grid->setObjectName(QStringLiteral("pansionReservesGrid"));
    block = grid;
  } else {
    QList<QWidget*> cards;
    for (int i = 0; i < shown.size(); ++i) cards.append(card(shown[i], i == 0));
    auto* grid = new AppCardGrid(cards, 12);
    grid->setObjectName(QStringLiteral("pansionReservesGrid"));
    block = grid;
  }
  content_->replaceBlock(cards_, block);
  cards_ = block;
}

QWidget* PansionReservesPage::card(const PansionReserveItem& item, bool first) {
  ReservationCardArgs args = pansionReserveCardArgs(item);
  args.leading = new AppIconBox(item.isDaycare() ? AppIcon::sun : AppIcon::bed, 40);
  QPointer<PansionReservesPage> self(this);
  // canCancel() decides on the whole menu, so the action that records the end of the stay is
  // offered under the same condition as the cancel.
  if (item.canCancel()) {
    auto* menu = new AppOverflowMenu(menuActions(item));
    menu->setObjectName(QStringLiteral("pansionReserveMenu"));
    args.trailing = menu;
  }
  if (item.awaitingOwner()) args.footer = new PansionOwnerApprovalBar(item, actions_, clock_);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  args.onTap = [self, item, repository] {
    if (self) showPansionReserveDetails(self, item, repository);
  };
  auto* view = new ReservationCard(std::move(args));
  view->setObjectName(QStringLiteral("pansionReserveCard") + QString::number(item.id));
  // The grid always gets a Coach around the card, but the first one alone carries the tip, so the
  // tour explains the card once.
  if (!first) return new tour::Coach(0, std::nullopt, view);
  return new tour::Coach(0,
                         tour::CoachTip{QStringLiteral("کارت رزرو پانسیون"),
                                        QStringLiteral("پت، تاریخ ورود و خروج و وضعیت. رزرو منتظر تأیید را از نوار پایین کارت تأیید یا رد کنید و بعد از "
                                                       "اقامت «تکمیل» را بزنید. لغو رزرو از طریق پشتیبانی انجام می\u200cشود.")},
                         view);
}

QCoro::Task<void> PansionReservesPage::complete(PansionReserveItem item) {
  QPointer<PansionReservesPage> self(this);
  // A local copy of the function keeps it alive across the await, since complete_ goes away with
  // the page.
  Complete complete = complete_;
  std::exception_ptr failure;
  bool done = false;
  try {
    done = co_await complete(this, item);
  } catch (...) {
    failure = std::current_exception();
  }
  // The page is tested before success or failure is looked at, as both toasts need it as their
  // context.
  if (!self) co_return;
  if (failure) {
    showAppToast(this, pansionFailureText(failure, QStringLiteral("ثبت پایان اقامت انجام نشد.")), ToastType::error);
    co_return;
  }
  // A false result means nothing was recorded, so there is neither a toast nor a reload.
  if (!done) co_return;
  showAppToast(this, QStringLiteral("پایان اقامت ثبت شد."), ToastType::success);
  co_await load();
}

QList<AppMenuAction> PansionReservesPage::menuActions(const PansionReserveItem& item) {
  QPointer<PansionReservesPage> self(this);
  // The actions carry a copy of the reserve and a QPointer to the page, so an open menu keeps
  // working on its own reserve after a reload has replaced items_. The last value of the cancel
  // entry turns false while that reserve's cancel is running.
  return {{item.isDaycare() ? QStringLiteral("اعلام پایان مهد") : QStringLiteral("اعلام پایان اقامت"),
           [self, item] {
             if (self) self->complete(item);
           }},
          {QStringLiteral("لغو رزرو"),
           [self, item] {
             if (self) self->cancel(item);
           },
           AppColors::danger, !actions_->isCancelling(item.id)}};
}

QCoro::Task<void> PansionReservesPage::cancel(PansionReserveItem item) {
  // The actions reload the page after the cancel.
  co_await actions_->cancel(std::move(item));
}

}  // namespace brivel
