/*
 * Shows one profile's reserves and keeps them current. A load in the model fetches the list, sorts
 * it, passes the pending count to the session and emits changed, then loaded. The page answers
 * changed by deriving its lists from the model and the clock and rebuilding its blocks, and
 * answers loaded by looking for the reserve it was asked to open. Chips and the view switch write
 * to the model, which leads back to the same render. Inbox news, a retry, a refresh and a changed
 * card each start another load. Work that resumes later goes through a QPointer, since the page
 * may be gone by then.
 */
#include "app/features/role_panel/presentation/role_reserves_page.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/notifications/presentation/inbox_refresh.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"

namespace brivel {

namespace {

constexpr int kMaxWidth = 1080;

// Green leaves the switch by break and shares the last return, so a value outside the enum also
// comes out in the success colour.
AdaptiveColor toneColor(TodayTone tone) {
  switch (tone) {
    case TodayTone::grey: return AppColors::textMuted;
    case TodayTone::amber: return AppColors::warning;
    case TodayTone::blue: return AppColors::brand;
    case TodayTone::green: break;
  }
  return AppColors::success;
}

// Gives a bare column that clear() can empty and render() can fill again. The widget has no parent
// until a layout or the page takes it.
QWidget* holder(const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  return w;
}

// Empties a holder but keeps the holder and its layout. Children go through deleteLater because
// the call may come from a signal one of them is still emitting; hiding them first keeps the old
// and new widgets from showing together until the event loop deletes them.
void clear(QWidget* w) {
  QLayout* layout = w->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* child = item->widget()) {
      child->hide();
      child->deleteLater();
    }
    // takeAt() hands the item over to the caller, and deleting it does not delete the widget it
    // wrapped.
    delete item;
  }
}

// Tehran's calendar day of `now`.
QDate tehranDayOf(const QDateTime& now) { return now.toOffsetFromUtc(kTehranOffsetSeconds).date(); }

}  // namespace

// --- today's summary -------------------------------------------------------------------------

RoleTodaySummary::RoleTodaySummary(const QList<RoleReserve>& today, const QDateTime& now, QWidget* parent)
    : QWidget(parent), data_(todaySummary(today, now)) {
  // data_ is worked out once from the list and time passed in, so the card never updates itself;
  // render() builds another one instead. One tone colours the icon, count, message and border,
  // while each small badge brings its own.
  setObjectName(QStringLiteral("roleTodaySummary"));
  const AdaptiveColor tone = toneColor(data_.tone);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::sm);
  top->addWidget(new AppIconBox(AppIcon::calendar, 40, tone), 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  titles->addWidget(new AppText(QStringLiteral("برنامه امروز"), AppTextStyles::size14.c(AppColors::textPrimary)));
  // Weekday and date both come from this shifted time, so they cannot disagree. At 22:00 UTC on a
  // Monday it is already past midnight in Tehran, and the card must say Tuesday with Tuesday's
  // date.
  const QDateTime tehranNow = now.toOffsetFromUtc(kTehranOffsetSeconds);
  titles->addWidget(new AppText(persianWeekdayOf(tehranNow) + QLatin1Char(' ') + toPersianDigits(formatJalali(tehranNow.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))),
                                AppTextStyles::size12.c(AppColors::textSecondary)));
  top->addLayout(titles, 1);
  top->addWidget(new StatusBadge(faNumber(data_.total) + QStringLiteral(" نوبت"), tone), 0, Qt::AlignVCenter);
  column->addLayout(top);
  auto* message = new AppText(data_.message, AppTextStyles::size13.c(tone), 3);
  message->setObjectName(QStringLiteral("roleTodayMessage"));
  column->addWidget(message);
  if (!data_.badges.isEmpty()) {
    auto* badges = new AppFlow(AppSpacing::sm);
    for (const auto& [text, badgeTone] : data_.badges) badges->add(new StatusBadge(text, toneColor(badgeTone)));
    column->addWidget(badges);
  }
  AppCardArgs args;
  args.borderColor = tone.withOpacity(0.6);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new AppCard(content, args));
}

// --- model -----------------------------------------------------------------------------------

RoleReservesModel::RoleReservesModel(RolePanelSession& session, qint64 ownerId, const Clock& clock, QObject* parent)
    : QObject(parent), session_(&session), ownerId_(ownerId), clock_(clock) {}

// Emits even when the filter is unchanged. A filter set before the first answer is kept, because
// load() picks one only when none is there.
void RoleReservesModel::setFilter(RoleReserveFilter filter) {
  filter_ = filter;
  Q_EMIT changed();
}

void RoleReservesModel::setToday(bool today) {
  if (today_ == today) return;
  today_ = today;
  Q_EMIT changed();
}

// Runs up to its first wait in the caller's stack, then resumes from the event loop, possibly
// after the model is destroyed. That is why everything after the wait goes through self. The
// repository is held by a shared pointer for the same stretch.
QCoro::Task<void> RoleReservesModel::load() {
  QPointer<RoleReservesModel> self(this);
  if (!session_) co_return;
  // Example: load 1 starts, a reserve is approved, load 2 starts and answers first. It matches
  // sequence_ 2 and is applied; load 1 returns later with 1, differs from 2 and is dropped,
  // whether it succeeded or failed.
  const int mine = ++sequence_;
  const std::shared_ptr<RoleRepository> repo = session_->repository();
  QList<RoleReserve> reserves;
  std::exception_ptr failure;
  try {
    reserves = co_await repo->loadReserves(ownerId_);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the newest load speaks: an older answer may predate a decision the newer one shows.
  if (!self || mine != self->sequence_) co_return;
  // The previous reserves_ stay in place on failure, so render() goes on showing them; the error
  // takes over the page only when no load has succeeded yet.
  if (failure) {
    self->error_ = roleErrorText(failure, QStringLiteral("دریافت رزروها انجام نشد."));
    Q_EMIT self->changed();
    co_return;
  }
  // The pending count and the first filter are read from the local list, so both must come before
  // it is moved into reserves_. Setting the filter before changed also lets the first build select
  // the right chip.
  sortReservesNewestFirst(reserves);
  if (self->session_) self->session_->setPending(pendingCountOf(reserves));
  if (!self->filter_) self->filter_ = firstFilterFor(reserves, self->clock_.now());
  self->reserves_ = std::move(reserves);
  self->error_.reset();
  // changed comes first so that the page has drawn the new list by the time loaded makes it look
  // for the reserve to open.
  Q_EMIT self->changed();
  Q_EMIT self->loaded();
}

// --- page ------------------------------------------------------------------------------------

RoleReservesPage::RoleReservesPage(RolePanelSession& session, RoleProfile profile, std::optional<qint64> openId, RoleReservesPageDeps deps,
                                   QWidget* parent)
    : QWidget(parent),
      session_(&session),
      profile_(std::move(profile)),
      openId_(openId),
      deps_(std::move(deps)),
      clock_(deps_.clock ? *deps_.clock : Clock::system()) {
  // clock_ is bound from deps_, not from the moved-from parameter, which relies on deps_ being
  // declared before clock_ in the class. Page and model keep references to that clock, so a clock
  // passed in must outlive them.
  setObjectName(QStringLiteral("roleReservesPage"));
  setLayoutDirection(Qt::RightToLeft);
  model_ = new RoleReservesModel(session, profile_.id, clock_, this);
  runs_ = new RoleReserveRuns(this);

  auto* frame = new QWidget;
  stack_ = new QStackedLayout(frame);
  spinner_ = new QWidget;
  spinner_->setObjectName(QStringLiteral("roleReservesLoading"));
  auto* spinnerLayout = new QVBoxLayout(spinner_);
  spinnerLayout->addWidget(new AppSpinner(28, 2.5, AppColors::brand, spinner_), 0, Qt::AlignCenter);
  stack_->addWidget(spinner_);
  failed_ = holder(QStringLiteral("roleReservesFailed"));
  stack_->addWidget(failed_);

  urgent_ = holder(QStringLiteral("roleReservesUrgent"));
  segmentedHolder_ = holder(QStringLiteral("roleReservesViews"));
  filters_ = holder(QStringLiteral("roleReservesFilters"));
  content_ = holder(QStringLiteral("roleReservesContent"));
  QList<QWidget*> blocks{urgent_};
  // The sessions list is created once here and sits between the urgent block and the view switch.
  // render() never rebuilds it, unlike the four holders around it.
  if (session.descriptor().onlineConsultation && deps_.consultations) {
    ConsultationSessionsListDeps listDeps;
    listDeps.http = deps_.http;
    listDeps.clock = deps_.clock;
    listDeps.timers = deps_.timers;
    // Only the resulting bool is captured, so the callback doesn't depend on the session staying
    // alive.
    const bool trainer = session.descriptor().role == RolePanelRole::coach;
    listDeps.isTrainer = [trainer] { return trainer; };
    auto* sessions = new ConsultationSessionsList(QStringLiteral("مشاوره‌های آنلاین"), true, false, nullptr, listDeps);
    sessions->setObjectName(QStringLiteral("roleReservesSessions"));
    blocks.append(sessions);
  }
  blocks << segmentedHolder_ << filters_ << content_;
  AppPageArgs args;
  args.maxWidth = kMaxWidth;
  QPointer<RoleReservesModel> model(model_);
  // Awaits the load instead of just starting it, so the refresh task finishes together with the
  // load.
  args.onRefresh = [model]() -> QCoro::Task<void> {
    if (model) co_await model->load();
  };
  page_ = new AppPage(blocks, args);
  page_->setObjectName(QStringLiteral("roleReservesList"));
  stack_->addWidget(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);

  // Both connections are made before the first load() so that no signal from it can be missed.
  connect(model_, &RoleReservesModel::changed, this, &RoleReservesPage::render);
  connect(model_, &RoleReservesModel::loaded, this, &RoleReservesPage::openRequested);
  QPointer<RoleReservesPage> self(this);
  inboxRefresh_ = InboxRefresh::listen(&InboxRefresh::isReserve, [self] { if (self) self->reload(); },
                                       deps_.inbox ? *deps_.inbox : NotificationInboxViewModel::instance(),
                                       deps_.timers ? *deps_.timers : TimerSource::system());
  // With neither reserves nor an error yet, this first call just selects the spinner.
  render();
  model_->load();
}

RoleReservesPage::~RoleReservesPage() {
  // No reload after the page: its debounce ends with it.
  if (inboxRefresh_) inboxRefresh_->cancel();
}

void RoleReservesPage::reload() { model_->load(); }

// Picks one of the three stacked views, then rebuilds the page blocks from the model. A list that
// was loaded once wins over a later error. During a retry the error view stays up, since load()
// emits nothing until its answer arrives.
void RoleReservesPage::render() {
  const std::optional<QList<RoleReserve>>& reserves = model_->reserves();
  if (!reserves) {
    if (!model_->error()) {
      stack_->setCurrentWidget(spinner_);
      return;
    }
    clear(failed_);
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    connect(retry, &AppButton::pressed, this, &RoleReservesPage::reload);
    auto* state = new AppEmptyState(AppIcon::alertCircle, *model_->error(), std::nullopt, retry);
    state->setObjectName(QStringLiteral("roleReservesError"));
    failed_->layout()->addWidget(state);
    stack_->setCurrentWidget(failed_);
    return;
  }
  stack_->setCurrentWidget(page_);
  const RolePanelDescriptor& d = session_->descriptor();
  // One reading of the clock for the whole build.
  const QDateTime now = clock_.now();
  const RoleReserveFilter filter = model_->filter().value_or(RoleReserveFilter::all);
  // Kept as a member because the grid's builder reads it later, whenever it needs a card, and not
  // just during this call.
  lists_ = deriveReserveLists(d, *reserves, filter, model_->today(), now, tehranDayOf(now));

  clear(urgent_);
  urgent_->setVisible(!lists_.urgent.isEmpty());
  if (!lists_.urgent.isEmpty()) {
    urgent_->layout()->addWidget(new AppSectionHeader(QStringLiteral("مشاوره‌ی آنلاین منتظر پاسخ شما (") + faNumber(lists_.urgent.size()) + QStringLiteral(")")));
    QList<QWidget*> cards;
    for (const RoleReserve& r : lists_.urgent) cards.append(cardFor(r));
    auto* grid = new AppCardGrid(cards);
    grid->setObjectName(QStringLiteral("roleReservesUrgentGrid"));
    urgent_->layout()->addWidget(grid);
  }

  clear(segmentedHolder_);
  // Built again each time because its label carries today's count, which can change with every
  // load or with the day.
  segmented_ = new AppSegmented({{false, QStringLiteral("همه‌ی رزروها")},
                                 {true, QStringLiteral("برنامه امروز (") + faNumber(lists_.today.size()) + QStringLiteral(")")}},
                                model_->today());
  segmented_->setObjectName(QStringLiteral("roleReservesSegmented"));
  QPointer<RoleReservesModel> model(model_);
  connect(segmented_, &AppSegmented::changed, this, [model](const QVariant& value) {
    // The control goes with the build it starts: switch after its signal.
    QTimer::singleShot(0, model, [model, today = value.toBool()] {
      if (model) model->setToday(today);
    });
  });
  segmentedHolder_->layout()->addWidget(segmented_);

  clear(filters_);
  if (model_->today()) {
    filters_->layout()->addWidget(new RoleTodaySummary(lists_.today, now));
  } else {
    QList<QWidget*> chips;
    // filters and counts run in parallel: counts[i] belongs to filters[i], so both lists need the
    // same length and order.
    for (int i = 0; i < lists_.filters.size(); ++i) {
      const RoleReserveFilter f = lists_.filters[i];
      auto* chip = new AppChoiceChip(reserveFilterLabel(f), f == filter);
      chip->setObjectName(QStringLiteral("roleReservesChip_%1").arg(int(f)));
      chip->setCount(lists_.counts[i]);
      connect(chip, &AppChoiceChip::tapped, this, [model, f] {
        QTimer::singleShot(0, model, [model, f] {
          if (model) model->setFilter(f);
        });
      });
      chips.append(chip);
    }
    filters_->layout()->addWidget(new AppChipRow(chips, 0));
  }
  renderContent();
}

// Fills the lower block from lists_, which render() must have derived first. It has three
// outcomes: an empty state, a reused grid or a first grid.
void RoleReservesPage::renderContent() {
  if (lists_.listed.isEmpty()) {
    // clear() is about to delete the grid, so the pointer is dropped first; otherwise the next
    // non-empty list would reuse a dead widget.
    grid_ = nullptr;
    clear(content_);
    // Urgent reserves already fill the top, so a message saying there is nothing would contradict
    // them. With 2 urgent and 0 listed, this block stays blank.
    if (!lists_.urgent.isEmpty()) return;
    QString title;
    std::optional<QString> message;
    if (model_->today()) {
      title = QStringLiteral("امروز نوبتی ندارید");
    } else if (model_->reserves()->isEmpty()) {
      title = QStringLiteral("هنوز رزروی ندارید");
      message = QStringLiteral("رزروهای پرداخت‌شده‌ی مشتری‌ها اینجا نمایش داده می‌شود.");
    } else {
      title = QStringLiteral("رزروی با این فیلتر پیدا نشد");
    }
    auto* empty = new AppEmptyState(AppIcon::calendar, title, message);
    empty->setObjectName(QStringLiteral("roleReservesEmpty"));
    empty->setMinimumHeight(280);
    content_->layout()->addWidget(empty);
    return;
  }
  if (grid_) {
    // The grid's cards on screen are built again for the new list; the scroll stays.
    grid_->setCount(int(lists_.listed.size()));
    grid_->reload();
    return;
  }
  // Removes an empty state left by an earlier build before the grid takes its place.
  clear(content_);
  QPointer<RoleReservesPage> self(this);
  // The builder looks up lists_ at call time, so a kept grid serves the new list without a new
  // lambda. The bound matters because lists_ is replaced before setCount(): if it shrinks from 8
  // to 3, a request for index 5 in between gets null instead of reading past the end.
  grid_ = new AppCardGrid(int(lists_.listed.size()), [self](QWidget*, int index) -> QWidget* {
    return self && index < self->lists_.listed.size() ? self->cardFor(self->lists_.listed.at(index)) : nullptr;
  });
  grid_->setObjectName(QStringLiteral("roleReservesGrid"));
  content_->layout()->addWidget(grid_);
}

// Used by both the urgent and the main grid. All cards share the page's runs_, which outlives
// them, as cards are thrown away on each rebuild. onTap is left unset when no opener was supplied.
QWidget* RoleReservesPage::cardFor(const RoleReserve& reserve) {
  RoleReserveCardArgs args;
  args.session = session_;
  args.reserve = reserve;
  args.runs = runs_;
  args.clock = &clock_;
  args.timers = deps_.timers;
  args.push = deps_.push;
  QPointer<RoleReservesPage> self(this);
  if (deps_.openReserve)
    args.onTap = [self](const RoleReserve& r) {
      if (self) self->open(r);
    };
  args.onChanged = [self] {
    if (self) self->reload();
  };
  return new RoleReserveCard(std::move(args));
}

// Runs after each successful load until the reserve is found. With openId 42, a first list without
// 42 leaves opened_ false and the next load tries again; once 42 is found, later loads return at
// the top.
void RoleReservesPage::openRequested() {
  if (opened_ || !openId_ || !model_->reserves()) return;
  for (const RoleReserve& r : *model_->reserves()) {
    if (r.id != *openId_) continue;
    opened_ = true;
    QPointer<RoleReservesPage> self(this);
    // Opens after the loaded signal has returned. The reserve is copied into the lambda because
    // another load may replace the list before then.
    QTimer::singleShot(0, this, [self, r] {
      if (self) self->open(r);
    });
    return;
  }
}

// Takes the reserve by value, since the coroutine can outlast the card or list it came from. The
// id is recorded even when there is no opener. The list is loaded again only if the sheet reports
// a change and the page still exists.
QCoro::Task<void> RoleReservesPage::open(RoleReserve reserve) {
  QPointer<RoleReservesPage> self(this);
  openedIds_.append(reserve.id);
  if (!deps_.openReserve) co_return;
  QCoro::Task<bool> sheet = deps_.openReserve(this, reserve);
  const bool changed = co_await std::move(sheet);
  if (self && changed) self->reload();
}

}  // namespace brivel
