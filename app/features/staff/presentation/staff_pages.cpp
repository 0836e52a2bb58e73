/*
 * Turns the staff session's reserves into screens by emptying and refilling named holder blocks.
 * The base constructor lays out the frame and listens for session changes; a subclass then adds
 * its blocks and calls render(), which rebuilds the warning and passes one reading of the clock to
 * the subclass's fill(). Choices such as kind, filter, view and search text live in members, and
 * their setters store the value and call rerender(), so the widgets are disposable and the members
 * are the state. StaffMorePage stands outside this frame and replaces its whole inner page
 * instead.
 */
#include "app/features/staff/presentation/staff_pages.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_counter.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/provider_chrome/presentation/pages/provider_more_page.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"
#include "app/features/staff/data/staff_session.h"

namespace brivel {

namespace {

constexpr int kMaxWidth = 1080;
// Not a route: the refresh row of StaffMorePage carries it in its route field, and the callback
// there tests for it before navigating.
const QString kRefreshRow = QStringLiteral("#refresh");

// Climbs from `from` through its parents and stops at the nearest RouterView, so a page inside a
// nested view moves that view's router. Without such an ancestor it falls back to
// AppRouter::router().
void goFrom(QWidget* from, const QString& route) {
  RouterView* view = nullptr;
  for (QWidget* w = from; w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
  (view ? view->router() : AppRouter::router()).go(route);
}

QWidget* tapCard(QWidget* content, std::function<void()> onTap, const QString& name) {
  AppCardArgs args;
  args.tappable = true;
  auto* card = new AppCard(content, args);
  card->setObjectName(name);
  // The card is also the connection's context, so the callback is released when a rebuild deletes
  // the card.
  QObject::connect(card, &AppCard::tapped, card, std::move(onTap));
  return card;
}

QWidget* tileRow(QWidget* a, QWidget* b) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  // Both tiles get stretch 1 and so share the width equally, as far as their minimum sizes allow.
  l->addWidget(a, 1);
  l->addWidget(b, 1);
  return row;
}

QWidget* tile(const QString& label, int value, AdaptiveColor tint, const QString& name) {
  auto* t = new AppStatTile(label, staffNumber(value), tint);
  t->setObjectName(name);
  return t;
}

}  // namespace

// --- frame -------------------------------------------------------------------------------------

StaffBoardPage::StaffBoardPage(StaffSession& session, StaffPageDeps deps, QWidget* parent)
    : QWidget(parent), session_(&session), deps_(std::move(deps)) {
  // render() is not called here: fill() is still pure virtual while the base is being constructed,
  // and the subclass's blocks do not exist yet. Each subclass constructor calls it as its last
  // step.
  setLayoutDirection(Qt::RightToLeft);
  runs_ = new RoleReserveRuns(this);
  AppPageArgs args;
  args.maxWidth = kMaxWidth;
  // The page does not own the session, so the callback holds a QPointer and does nothing once the
  // session is gone.
  QPointer<StaffSession> held(&session);
  args.onRefresh = [held]() -> QCoro::Task<void> {
    if (held) co_await held->refresh();
  };
  page_ = new AppPage({}, args, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);
  warning_ = block(QStringLiteral("staffWarning"));
  connect(&session, &StaffSession::changed, this, &StaffBoardPage::rerender);
}

// The holder returned here stays in place for the life of the page. A rebuild swaps only what its
// layout contains, so pointers such as chips_ or list_ stay valid between passes.
QWidget* StaffBoardPage::block(const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  page_->addBlock(w);
  return w;
}

void StaffBoardPage::clear(QWidget* block) {
  QLayout* layout = block->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater() acts only once control is back in the event loop, so the old widget is
      // hidden now or it would show beside its replacement. The delay also keeps a widget alive
      // while one of its own signals is still being handled.
      w->hide();
      w->deleteLater();
    }
    // The layout item does not own its widget, so both are released separately. Only direct
    // widgets are handled: the widgets of a nested layout would stay behind in the block, so wrap
    // such a layout in a widget, as tileRow() does.
    delete item;
  }
}

// Merges requests: the first sets pending_ and queues a zero timer, and later ones return until it
// fires. A filter tap and a session change within one event make two calls but one render(). The
// page is the timer's context, so a page deleted meanwhile is not rendered.
void StaffBoardPage::rerender() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before render(), so that a change signalled during the rebuild queues another pass
    // instead of being dropped.
    pending_ = false;
    render();
  });
}

void StaffBoardPage::render() {
  // With the session gone the last content stays on screen. The fill() overrides use session_
  // without testing it, so they must be reached through this check.
  if (!session_) return;
  clear(warning_);
  // A role whose reserves could not be read: the rest is shown, and the gap is said.
  warning_->setVisible(!session_->warning().isEmpty());
  if (!session_->warning().isEmpty()) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new AppHint(session_->warning(), AppHintTone::warning), 1);
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary, AppButtonSize::small);
    retry->setObjectName(QStringLiteral("staffWarningRetry"));
    QPointer<StaffSession> held(session_);
    connect(retry, &AppButton::pressed, this, [held] {
      if (held) held->refresh();
    });
    l->addWidget(retry, 0, Qt::AlignVCenter);
    warning_->layout()->addWidget(row);
  }
  // One instant serves the whole pass, so lists and counts agree with each other even if midnight
  // falls during the rebuild.
  fill(session_->clock().now());
}

// With a single kind a badge would say the same on every card. The dashboard and reserves pages
// hide their kind chips by the same test.
bool StaffBoardPage::showKind() const { return session_ && session_->kinds().size() > 1; }

void StaffBoardPage::go(const QString& route) { goFrom(this, route); }

void StaffBoardPage::open(const StaffReserve& reserve) {
  // The returned task is dropped on purpose of the call: a QCoro task starts at once and runs on
  // without its handle while the sheet is open.
  if (session_) openStaffReserve(this, *session_, reserve, deps_.sheet);
}

// runs_ is created once per page and shared by its cards, so it is not tied to the cards that a
// rebuild deletes.
QWidget* StaffBoardPage::card(const StaffReserve& reserve) {
  QPointer<StaffBoardPage> self(this);
  return staffReserveCard(*session_, reserve, showKind(), runs_, [self](const StaffReserve& r) {
    if (self) self->open(r);
  }, deps_.card);
}

QWidget* StaffBoardPage::grid(const QList<StaffReserve>& reserves, const QString& name) {
  QPointer<StaffBoardPage> self(this);
  // The builder captures its own copy of the list, so a later fill() that reassigns sets_, shown_
  // or groups_ cannot shift the indexes under it. It yields null once the page is gone or the
  // index is past the end.
  auto* g = new AppCardGrid(int(reserves.size()), [self, reserves](QWidget*, int index) -> QWidget* {
    return self && index < reserves.size() ? self->card(reserves.at(index)) : nullptr;
  });
  g->setObjectName(name);
  return g;
}

QWidget* gatedStaffPage(StaffSession& session, std::function<QWidget*(StaffSession&)> make) {
  return new StaffGate(session, std::move(make));
}

// --- dashboard ---------------------------------------------------------------------------------

StaffDashboardPage::StaffDashboardPage(StaffSession& session, StaffPageDeps deps, QWidget* parent)
    : StaffBoardPage(session, std::move(deps), parent) {
  setObjectName(QStringLiteral("staffDashboardPage"));
  // All six blocks must exist before render(), because fill() clears and refills each of them.
  chips_ = block(QStringLiteral("staffDashboardChips"));
  summary_ = block(QStringLiteral("staffDashboardSummary"));
  tiles_ = block(QStringLiteral("staffDashboardTiles"));
  online_ = block(QStringLiteral("staffDashboardOnline"));
  today_ = block(QStringLiteral("staffDashboardToday"));
  latest_ = block(QStringLiteral("staffDashboardLatest"));
  render();
}

void StaffDashboardPage::select(std::optional<StaffKind> kind) {
  kind_ = kind;
  rerender();
}

void StaffDashboardPage::fill(const QDateTime& now) {
  StaffSession& s = *session_;
  // An empty kind_ is the value the "همه" chip selects and is passed on as it is. The result is
  // kept in a member, so sets() returns what was last drawn.
  sets_ = staffDashboardSets(s.of(kind_), now);
  QPointer<StaffDashboardPage> self(this);

  clear(chips_);
  chips_->layout()->addWidget(new StaffKindChips(s, kind_, [self](std::optional<StaffKind> k) {
    if (self) self->select(k);
  }));
  chips_->setVisible(s.kinds().size() > 1);

  clear(summary_);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new AppText(QStringLiteral("رزروهای باز سپرده‌شده به من"), AppTextStyles::size13.c(AppColors::textSecondary)));
  auto* counter = new AnimatedCounter(sets_.open, [](qint64 v) { return staffNumber(double(v)) + QStringLiteral(" رزرو"); },
                                      AppTextStyles::size24.c(AppColors::textPrimary));
  counter->setObjectName(QStringLiteral("staffOpenCounter"));
  column->addWidget(counter);
  AppLineChartArgs chart;
  // Built from sets_.all, so the chart follows the chosen kind.
  chart.values = staffDailyCounts(sets_.all, now);
  chart.height = 96;
  auto* line = new AppLineChart(chart);
  line->setObjectName(QStringLiteral("staffChart"));
  column->addWidget(line);
  column->addWidget(new AppText(QStringLiteral("تعداد رزروها در ۳۰ روز گذشته"), AppTextStyles::size11.c(AppColors::textMuted)));
  // The route carries no kind, so a selection made on the dashboard is not passed along with the
  // tap.
  summary_->layout()->addWidget(tapCard(content, [self] {
    if (self) self->go(QStringLiteral("/staff/reserves"));
  }, QStringLiteral("staffSummaryCard")));

  clear(tiles_);
  // Shows the full size of today's list, not the at most five cards drawn further down.
  tiles_->layout()->addWidget(tileRow(tile(QStringLiteral("نوبت‌های امروز"), int(sets_.today.size()), AppColors::textSecondary, QStringLiteral("staffTileToday")),
                                      tile(QStringLiteral("آماده‌ی تکمیل"), sets_.ready, AppColors::info, QStringLiteral("staffTileReady"))));
  tiles_->layout()->addWidget(tileRow(tile(QStringLiteral("منتظر تأیید مالک"), sets_.waiting, AppColors::warning, QStringLiteral("staffTileWaiting")),
                                      tile(QStringLiteral("تکمیل‌شده (۳۰ روز)"), sets_.completed, AppColors::success, QStringLiteral("staffTileCompleted"))));

  clear(online_);
  // Both conditions are needed: a session with online work but no online reserve ahead hides the
  // whole block rather than showing a zero.
  const bool online = s.hasOnline() && sets_.onlineAhead > 0;
  online_->setVisible(online);
  if (online) {
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new AppIconBox(AppIcon::video, 40, AppColors::violet), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new AppText(QStringLiteral("مشاوره‌ی آنلاین"), AppTextStyles::size14.c(AppColors::textPrimary)));
    texts->addWidget(new AppText(staffNumber(sets_.onlineAhead) + QStringLiteral(" رزرو آنلاین پیش‌رو؛ گفتگو و تماس با مشتری"),
                                 AppTextStyles::size12.c(AppColors::textSecondary)));
    row->addLayout(texts, 1);
    online_->layout()->addWidget(tapCard(body, [self] {
      if (self) self->go(QStringLiteral("/staff/online"));
    }, QStringLiteral("staffOnlineCard")));
  }

  clear(today_);
  const auto toReserves = [self] {
    if (self) self->go(QStringLiteral("/staff/reserves"));
  };
  // The header counts the full list while the grid stops at five. With 7 reserves today it says 7,
  // shows 5 cards and offers the link; with exactly 5 all are visible, so there is no link and no
  // callback.
  const bool more = sets_.today.size() > 5;
  today_->layout()->addWidget(new AppSectionHeader(QStringLiteral("برنامه امروز (") + staffNumber(double(sets_.today.size())) + QStringLiteral(")"),
                                                   more ? QStringLiteral("مشاهده همه") : QString(), more ? std::function<void()>(toReserves) : nullptr));
  // Tests today's list alone, so this hint can appear while the latest block below still has
  // cards.
  if (sets_.today.isEmpty()) {
    auto* hint = new AppHint(QStringLiteral("امروز نوبتی به شما سپرده نشده است."), AppHintTone::warning);
    hint->setObjectName(QStringLiteral("staffTodayEmpty"));
    today_->layout()->addWidget(hint);
  } else {
    today_->layout()->addWidget(grid(sets_.today.mid(0, 5), QStringLiteral("staffTodayGrid")));
  }

  clear(latest_);
  latest_->layout()->addWidget(new AppSectionHeader(QStringLiteral("آخرین رزروها"), QStringLiteral("مشاهده همه"), toReserves));
  if (sets_.all.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::calendar, QStringLiteral("هنوز رزروی به شما سپرده نشده"),
                                    QStringLiteral("وقتی مالک رزرو پرداخت‌شده‌ای را به شما بسپارد، اینجا نمایش داده می‌شود."));
    empty->setObjectName(QStringLiteral("staffLatestEmpty"));
    empty->setMinimumHeight(220);
    latest_->layout()->addWidget(empty);
  } else {
    // Takes the first five in the order sets_.all already has; nothing is sorted here. mid()
    // returns fewer when the list is shorter.
    latest_->layout()->addWidget(grid(sets_.all.mid(0, 5), QStringLiteral("staffLatestGrid")));
  }
}

// --- reserves ----------------------------------------------------------------------------------

StaffReservesPage::StaffReservesPage(StaffSession& session, std::optional<StaffKind> type, StaffPageDeps deps, QWidget* parent)
    : StaffBoardPage(session, std::move(deps), parent), kind_(type) {
  // `type` only sets the starting kind; the chips can change it afterwards through select().
  setObjectName(QStringLiteral("staffReservesPage"));
  chips_ = block(QStringLiteral("staffReservesKinds"));
  // The search field sits in a block that fill() never clears. Recreating it on a rebuild would
  // lose the focus and cursor while the user types, since each text change leads to a rebuild. Its
  // block therefore needs no member.
  QWidget* searchBlock = block(QStringLiteral("staffReservesSearch"));
  search_ = new AppSearchField(QStringLiteral("جست‌وجوی مشتری، پت یا کد رزرو"));
  search_->setObjectName(QStringLiteral("staffSearch"));
  searchBlock->layout()->addWidget(search_);
  connect(search_, &AppSearchField::changed, this, [this](const QString& text) {
    query_ = text;
    rerender();
  });
  views_ = block(QStringLiteral("staffReservesViews"));
  filters_ = block(QStringLiteral("staffReservesFilters"));
  list_ = block(QStringLiteral("staffReservesList"));
  render();
}

void StaffReservesPage::select(std::optional<StaffKind> kind) {
  kind_ = kind;
  rerender();
}

// Changes one choice and leaves kind, view and query as they are, so the list is narrowed by the
// combination.
void StaffReservesPage::setFilter(StaffFilter filter) {
  filter_ = filter;
  rerender();
}

void StaffReservesPage::setToday(bool today) {
  today_ = today;
  rerender();
}

// Sets the query from code, and the text in the search field is left as it is. Typing takes the
// other way, through the field's changed signal.
void StaffReservesPage::setQuery(const QString& query) {
  query_ = query;
  rerender();
}

void StaffReservesPage::fill(const QDateTime& now) {
  StaffSession& s = *session_;
  // `all` is limited by kind only. The count of today's reserves and the filter counts are taken
  // from it, while shown_ also takes the view, filter and query into account.
  const QList<StaffReserve> all = s.of(kind_);
  const QList<StaffReserve> today = staffTodayOf(all, now);
  shown_ = staffListed(all, today_, filter_, query_, now);
  QPointer<StaffReservesPage> self(this);

  clear(chips_);
  chips_->layout()->addWidget(new StaffKindChips(s, kind_, [self](std::optional<StaffKind> k) {
    if (self) self->select(k);
  }));
  chips_->setVisible(s.kinds().size() > 1);

  clear(views_);
  // Each segment carries a bool as its value, which comes back in the changed signal as a QVariant
  // and becomes today_ directly.
  auto* segmented = new AppSegmented({{false, QStringLiteral("همه‌ی رزروها")},
                                      {true, QStringLiteral("برنامه امروز (") + staffNumber(double(today.size())) + QStringLiteral(")")}},
                                     today_);
  segmented->setObjectName(QStringLiteral("staffReservesSegmented"));
  connect(segmented, &AppSegmented::changed, this, [self](const QVariant& value) {
    if (self) self->setToday(value.toBool());
  });
  views_->layout()->addWidget(segmented);

  clear(filters_);
  // The status filters belong to the full list and are hidden in today's view. filter_ keeps its
  // value meanwhile, so the same chip is selected on return.
  filters_->setVisible(!today_);
  if (!today_) {
    QList<QWidget*> chips;
    for (StaffFilter f : kStaffFilters) {
      auto* chip = new AppChoiceChip(staffFilterLabel(f), f == filter_);
      // The name ends in the enum's integer value, so reordering StaffFilter renames the chips.
      chip->setObjectName(QStringLiteral("staffFilter_%1").arg(int(f)));
      // Counts over `all`, without the search text or the selected filter. If 12 reserves are held
      // and a search leaves 2 in the list, the chips still count among the 12.
      int count = 0;
      for (const StaffReserve& r : all)
        if (staffFilterMatches(f, r, now)) ++count;
      chip->setCount(count);
      connect(chip, &AppChoiceChip::tapped, this, [self, f] {
        if (self) self->setFilter(f);
      });
      chips.append(chip);
    }
    filters_->layout()->addWidget(new AppChipRow(chips, 0));
  }

  clear(list_);
  if (!shown_.isEmpty()) {
    list_->layout()->addWidget(grid(shown_, QStringLiteral("staffReservesGrid")));
    return;
  }
  // The default title covers reserves that exist but were all filtered or searched away. Today's
  // view is tested first, so it keeps its own title even when there are no reserves at all; the
  // explanatory message appears only in the full view with nothing entrusted for the chosen kind.
  QString title = QStringLiteral("رزروی با این فیلتر پیدا نشد");
  std::optional<QString> message;
  if (today_) {
    title = QStringLiteral("امروز نوبتی ندارید");
  } else if (all.isEmpty()) {
    title = QStringLiteral("هنوز رزروی به شما سپرده نشده");
    message = QStringLiteral("فقط رزروهای پرداخت‌شده‌ای را می‌بینید که مالک به شما سپرده است.");
  }
  auto* empty = new AppEmptyState(AppIcon::calendar, title, message);
  empty->setObjectName(QStringLiteral("staffReservesEmpty"));
  empty->setMinimumHeight(280);
  list_->layout()->addWidget(empty);
}

// --- online ------------------------------------------------------------------------------------

StaffOnlinePage::StaffOnlinePage(StaffSession& session, StaffPageDeps deps, QWidget* parent)
    : StaffBoardPage(session, std::move(deps), parent) {
  setObjectName(QStringLiteral("staffOnlinePage"));
  QWidget* hint = block(QStringLiteral("staffOnlineHint"));
  // Fixed text added once: fill() touches body_ alone, so the hint survives rebuilds.
  hint->layout()->addWidget(new AppHint(
      QStringLiteral("گفتگو برای هر رزرو آنلاینِ پرداخت‌شده باز است. تماس از ۳۰ دقیقه پیش از نوبت، بعد از تأیید مالک فعال می‌شود."), AppHintTone::info));
  body_ = block(QStringLiteral("staffOnlineBody"));
  render();
}

void StaffOnlinePage::fill(const QDateTime& now) {
  // Reads the reserves of all kinds, since this page has no kind chips.
  groups_ = staffOnlineGroups(session_->reserves(), now);
  clear(body_);
  QLayout* l = body_->layout();
  if (!groups_.joinable.isEmpty()) {
    l->addWidget(new AppSectionHeader(QStringLiteral("الان می‌توانید وارد تماس شوید (") + staffNumber(double(groups_.joinable.size())) + QStringLiteral(")")));
    l->addWidget(grid(groups_.joinable, QStringLiteral("staffOnlineJoinable")));
  }
  // This header is drawn even at zero, where the empty state follows it. Count and list are tested
  // separately: with aheadCount 2 and an empty ahead list, the header says 2 and neither a grid
  // nor the empty state is added.
  l->addWidget(new AppSectionHeader(QStringLiteral("رزروهای آنلاین پیش‌رو (") + staffNumber(groups_.aheadCount) + QStringLiteral(")")));
  if (groups_.aheadCount > 0) {
    if (!groups_.ahead.isEmpty()) l->addWidget(grid(groups_.ahead, QStringLiteral("staffOnlineAhead")));
  } else {
    auto* empty = new AppEmptyState(AppIcon::video, QStringLiteral("رزرو آنلاینی ندارید"),
                                    QStringLiteral("رزروهای آنلاینی که مالک به شما بسپارد، اینجا با گفتگو و تماس نمایش داده می‌شود."));
    empty->setObjectName(QStringLiteral("staffOnlineEmpty"));
    empty->setMinimumHeight(220);
    l->addWidget(empty);
  }
  if (!groups_.done.isEmpty()) {
    l->addWidget(new AppSectionHeader(QStringLiteral("انجام‌شده")));
    l->addWidget(grid(groups_.done, QStringLiteral("staffOnlineDone")));
  }
}

// --- more --------------------------------------------------------------------------------------

StaffMorePage::StaffMorePage(StaffSession& session, QWidget* parent) : QWidget(parent), session_(&session), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("staffMorePage"));
  setLayoutDirection(Qt::RightToLeft);
  layout_->setContentsMargins(0, 0, 0, 0);
  connect(&session, &StaffSession::changed, this, [this] {
    // Deferred so that a refresh started from a row does not replace the page while that row's
    // callback is still running. Unlike rerender() nothing is merged: two changes queue two
    // renders.
    QTimer::singleShot(0, this, &StaffMorePage::render);
  });
  render();
}

void StaffMorePage::render() {
  if (!session_) return;
  ProviderMoreGroup centres{QStringLiteral("مراکز من"), {}};
  for (const StaffWorkplace& place : session_->workplaces()) {
    QString line = staffLabel(place.kind) + QStringLiteral(" · پرسنل");
    // Zero adds nothing: a clinic with no open reserves reads "کلینیک · پرسنل", and from 1 upwards
    // the count is appended.
    if (place.openAssignedCount >= 1) line += QStringLiteral(" · ") + staffNumber(place.openAssignedCount) + QStringLiteral(" رزرو باز");
    centres.rows.append({{place.name, AppIcon::users, QStringLiteral("/staff/reserves")}, line, AppColors::info});
  }
  ProviderMoreGroup actions{QString(),
                            {{{QStringLiteral("تازه‌سازی اطلاعات"), AppIcon::refresh, kRefreshRow}, QStringLiteral("رزروهای سپرده‌شده را دوباره از سرور بگیر"), AppColors::info},
                             {{QStringLiteral("تغییر پنل"), AppIcon::users, QStringLiteral("/profiles")}, QStringLiteral("برگشت به انتخاب نقش"), AppColors::warning}}};
  QPointer<StaffSession> held(session_);
  QPointer<StaffMorePage> self(this);
  auto* page = new ProviderMorePage({centres, actions}, [held, self](const QString& route) {
    // Must come before the navigation, because the refresh row's value would otherwise be passed
    // to the router as a route.
    if (route == kRefreshRow) {
      if (held) held->refresh();
      return;
    }
    if (self) goFrom(self, route);
  });
  // Null on the first pass. Later the old page is hidden before the new one is added, and its
  // deletion waits for the event loop.
  if (shown_) {
    shown_->hide();
    shown_->deleteLater();
  }
  shown_ = page;
  layout_->addWidget(page);
}

}  // namespace brivel
