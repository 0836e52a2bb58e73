/*
 * Builds a role's dashboard from four reads and shows it as a column of blocks. load() gathers the
 * profile, reserves, services and hours, derives figures from them and stores the result; render()
 * then empties and refills the holder widgets, which stay in the page throughout. Taps on cards
 * lead to another route or to a form, and a form that reports a saved change triggers load()
 * again. Overlapping loads are settled by a sequence number, and the page's callbacks hold it
 * weakly because it can be deleted while they are pending.
 */
#include "app/features/role_panel/presentation/role_dashboard_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_counter.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/preferences.h"
#include "app/core/router/app_router.h"
#include "app/core/setup/profile_confirmation.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_stat_tile.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_page_body.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"

namespace brivel {

namespace {

// Makes an empty, named container with a vertical layout. The page keeps these containers in fixed
// positions and render() replaces only their children, so a block can be rebuilt or hidden without
// disturbing its neighbours.
QWidget* dashboardHolder(const QString& name, int spacing = 12) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return w;
}

void clearDashboardBlock(QWidget* w) {
  QLayout* layout = w->layout();
  // takeAt(0) hands over the first item and moves the rest up, so the loop ends with a null item
  // once the layout is empty.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* child = item->widget()) {
      // Out of the page at once (a lookup finds only what is shown), gone once its signals end.
      child->hide();
      child->setParent(nullptr);
      child->deleteLater();
    }
    // takeAt passes ownership of the layout item to the caller. Deleting it does not delete the
    // widget it wrapped, which is handled above.
    delete item;
  }
}

QString toman(double amount) { return faNumber(amount); }

const QString kUnit = QStringLiteral("تومان");

// A read whose failure counts as nothing.
template <typename T>
QCoro::Task<QList<T>> orNone(QCoro::Task<QList<T>> task) {
  // Declared outside the try so that a failed read still returns a list, an empty one. The caller
  // therefore cannot tell a failure from a result without rows.
  QList<T> rows;
  try {
    rows = co_await std::move(task);
  } catch (...) {
  }
  co_return rows;
}

}  // namespace

// --- components ------------------------------------------------------------------------------

RoleShortcutCard::RoleShortcutCard(AppIcon icon, QString title, QString line, QWidget* parent) : QWidget(parent), title_(title) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new AppIconBox(icon, 40, AppColors::brand), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // Moving the title is fine at this point because title_ took its copy in the initializer list.
  texts->addWidget(new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary)));
  texts->addWidget(new AppText(std::move(line), AppTextStyles::size12.c(AppColors::textSecondary), 3));
  row->addLayout(texts, 1);
  row->addWidget(new AppIconView(AppIcon::chevronLeft, 16, AppColors::textMuted), 0, Qt::AlignVCenter);
  AppCardArgs args;
  args.tappable = true;
  auto* card = new AppCard(content, args);
  // The inner card's signal is passed on as the widget's own, so users connect to this class and
  // need not know about the card inside.
  connect(card, &AppCard::tapped, this, &RoleShortcutCard::tapped);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
}

RoleShortcutCard* roleAddServiceBox() {
  auto* box = new RoleShortcutCard(AppIcon::plus, QStringLiteral("افزودن خدمات جدید"), QStringLiteral("قدم‌به‌قدم، خدمت و قیمتش را ثبت کنید"));
  box->setObjectName(QStringLiteral("roleAddServiceBox"));
  return box;
}

RoleShortcutCard* roleOnlineCard() {
  auto* card = new RoleShortcutCard(AppIcon::video, QStringLiteral("مشاوره‌ی آنلاین"),
                                    QStringLiteral("قیمت چت، تماس صوتی، تصویری و تلفنی را تعیین کنید و «من آنلاینم» را روشن کنید."));
  card->setObjectName(QStringLiteral("roleOnlineCard"));
  return card;
}

// The disc or ring is drawn in paintEvent and the tick is a child widget. Qt paints children after
// their parent, so the tick ends up on top of the disc.
RoleStepMark::RoleStepMark(bool done, QWidget* parent) : QWidget(parent), done_(done) {
  setFixedSize(24, 24);
  if (done) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppIconView(AppIcon::check, 14, AdaptiveColor{0xFFFFFFFF, 0xFFFFFFFF}), 0, Qt::AlignCenter);
  }
}

void RoleStepMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The inset leaves room for the outline: the 24 px widget gets a 22 px circle, and the 1.5 px
  // pen reaches 0.75 px beyond it, still inside the 1 px margin.
  const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (done_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(AppColors::success));
  } else {
    painter.setPen(QPen(QColor(AppColors::border), 1.5));
    painter.setBrush(Qt::NoBrush);
  }
  painter.drawEllipse(circle);
}

// Computes the checklist once, in the initializer list, and builds the card from it. The card does
// not follow later changes of the data; render() creates a new one instead.
RoleSetupCard::RoleSetupCard(const RoleDashboardData& data, bool confirmed, QWidget* parent)
    : QWidget(parent), checklist_(setupChecklist(data, confirmed)) {
  setObjectName(QStringLiteral("roleSetupCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // With nothing to set up, neither badge nor button is built. The checklist itself stays
  // readable, and render() uses its hidden flag to hide the surrounding holder as well.
  if (checklist_.hidden) {
    hide();
    return;
  }
  // Data without a descriptor falls back to the clinic's texts, so the card can be built without
  // one.
  const RoleDashboardTexts& texts = roleDashboardTexts(data.descriptor ? *data.descriptor : clinicPanel());
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  auto* top = new QHBoxLayout;
  top->addWidget(new AppText(texts.setupTitle, AppTextStyles::size16.c(AppColors::textPrimary)), 1);
  // Done steps come first and the total second: with 2 of 5 steps done the badge joins the texts
  // for 2 and 5 with the word between them. The text is also kept in badge_.
  badge_ = faNumber(checklist_.doneCount) + QStringLiteral(" از ") + faNumber(double(checklist_.steps.size()));
  auto* badge = new StatusBadge(badge_, AppColors::brand);
  badge->setObjectName(QStringLiteral("roleSetupBadge"));
  top->addWidget(badge, 0, Qt::AlignVCenter);
  column->addLayout(top);
  column->addWidget(new AppText(texts.setupLine, AppTextStyles::size12.c(AppColors::textSecondary), 2));
  for (const RoleSetupStep& step : checklist_.steps) {
    auto* row = new QHBoxLayout;
    row->setSpacing(AppSpacing::md);
    auto* mark = new RoleStepMark(step.done);
    mark->setObjectName(step.done ? QStringLiteral("roleStepDone") : QStringLiteral("roleStepOpen"));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* texts2 = new QVBoxLayout;
    texts2->setSpacing(0);
    texts2->addWidget(new AppText(step.title, AppTextStyles::size13.c(step.done ? AppColors::textMuted : AppColors::textPrimary)));
    texts2->addWidget(new AppText(step.subtitle, AppTextStyles::size11.c(AppColors::textSecondary), 3));
    row->addLayout(texts2, 1);
    column->addLayout(row);
  }
  if (checklist_.readyHint) {
    auto* hint = new AppHint(texts.readyHint, AppHintTone::info);
    hint->setObjectName(QStringLiteral("roleSetupReadyHint"));
    column->addWidget(hint);
  }
  // next is an optional index into steps, so it must be tested before it is dereferenced, and it
  // has to lie inside the list. Without a next step the card has no button.
  if (checklist_.next) {
    const RoleSetupStep& next = checklist_.steps[*checklist_.next];
    button_ = new AppButton(next.actionLabel, AppButtonVariant::primary, AppButtonSize::large);
    button_->setObjectName(QStringLiteral("roleSetupButton"));
    button_->setExpand(true);
    // The action is copied into the lambda, because the local reference next is gone by the time
    // the button is pressed. The card only reports the action; the page decides in run() what it
    // leads to.
    connect(button_, &AppButton::pressed, this, [this, action = next.action] { Q_EMIT actionRequested(action); });
    column->addWidget(button_);
  }
  layout->addWidget(new AppCard(content));
}

// Combines two different measures: the counter shows an amount of money, while the chart below it
// plots the number of reserves per day, as its caption says. The whole card acts as one tap
// target.
RoleIncomeCard::RoleIncomeCard(const RoleDashboardFigures& figures, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleIncomeCard"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppText(QStringLiteral("درآمد شما از خدمات انجام‌شده"), AppTextStyles::size12.c(AppColors::textSecondary)));
  auto* amount = new QHBoxLayout;
  amount->setSpacing(AppSpacing::xs);
  counter_ = new AnimatedCounter(figures.totalIncome, [](qint64 v) { return faNumber(double(v)); }, AppTextStyles::size24.c(AppColors::textPrimary));
  counter_->setObjectName(QStringLiteral("roleIncomeCounter"));
  amount->addWidget(counter_);
  amount->addWidget(new AppText(kUnit, AppTextStyles::size13.c(AppColors::textSecondary)), 0, Qt::AlignBottom);
  amount->addStretch(1);
  column->addLayout(amount);
  AppLineChartArgs chart;
  chart.values = figures.dailyCounts;
  chart.color = AppColors::info;
  chart.height = 96;
  chart.format = [](double v) { return faNumber(v); };
  chart_ = new AppLineChart(chart);
  chart_->setObjectName(QStringLiteral("roleIncomeChart"));
  column->addWidget(chart_);
  column->addWidget(new AppText(QStringLiteral("تعداد رزروها در ۳۰ روز گذشته"), AppTextStyles::size11.c(AppColors::textMuted)));
  AppCardArgs args;
  args.tappable = true;
  auto* card = new AppCard(content, args);
  connect(card, &AppCard::tapped, this, &RoleIncomeCard::tapped);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
}

// Each tile has a stretch of 1, so the three share the width of the row equally whatever the
// length of their amounts.
RoleFinanceRow::RoleFinanceRow(const RoleDashboardFigures& figures, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleFinanceRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::sm);
  row->addWidget(new AppMoneyTile(QStringLiteral("قابل تسویه"), toman(figures.payable), AppColors::success, kUnit), 1);
  row->addWidget(new AppMoneyTile(QStringLiteral("تسویه‌شده"), toman(figures.settled), AppColors::info, kUnit), 1);
  row->addWidget(new AppMoneyTile(QStringLiteral("در راه"), toman(figures.upcomingIncome), AppColors::warning, kUnit), 1);
}

// The order of the tiles matters: RoleStatGrid paints the one at index 1 amber and builds object
// names from the index, so inserting or moving a tile shifts both.
QList<RoleStatTile> roleStatTiles(const RolePanelDescriptor& descriptor, const RoleDashboardData& data, const RoleDashboardFigures& figures,
                                  int urgentCount) {
  const QString reserves = descriptor.root + QStringLiteral("/reserves");
  return {{QStringLiteral("نوبت‌های امروز"), faNumber(figures.todayCount), reserves},
          {QStringLiteral("منتظر تأیید"), faNumber(urgentCount), reserves},
          {QStringLiteral("خدمات"), faNumber(double(data.services.size())), descriptor.root + QStringLiteral("/services")},
          {QStringLiteral("امتیاز"), ratingText(data.profile), descriptor.root + QStringLiteral("/reviews")}};
}

RoleStatGrid::RoleStatGrid(QList<RoleStatTile> tiles, std::function<void(const QString&)> go, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("roleStatGrid"));
  auto* grid = new QVBoxLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(12);
  QHBoxLayout* row = nullptr;
  for (int i = 0; i < tiles.size(); ++i) {
    // An even index opens a new row, so four tiles give the pairs 0, 1 and 2, 3. With an odd
    // number the last tile has its row to itself and fills it.
    if (i % 2 == 0) {
      row = new QHBoxLayout;
      row->setSpacing(12);
      grid->addLayout(row);
    }
    const RoleStatTile& tile = tiles[i];
    // "منتظر تأیید" in amber, the others in the text colour.
    const AdaptiveColor color = i == 1 ? AppColors::warning : AppColors::textPrimary;
    AppStatTileStyle style;
    // Fill and border are fully transparent and the padding is zero, because the surrounding
    // AppCard supplies the frame and spacing; otherwise the tile would show a box within a box.
    style.fill = AdaptiveColor{0x00000000, 0x00000000};
    style.border = AdaptiveColor{0x00000000, 0x00000000};
    style.padding = {0, 0, 0, 0};
    auto* stat = new AppStatTile(tile.label, tile.value, color, style);
    AppCardArgs args;
    args.tappable = true;
    args.style.padding = {AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md};
    args.style.radius = AppRadius::md;
    auto* card = new AppCard(stat, args);
    card->setObjectName(QStringLiteral("roleStatTile_%1").arg(i));
    // The callback and route are copied into each connection, so neither depends on the
    // constructor's arguments afterwards. A grid created with an empty callback ignores taps.
    connect(card, &AppCard::tapped, this, [go, route = tile.route] {
      if (go) go(route);
    });
    row->addWidget(card, 1);
  }
}

// --- page ------------------------------------------------------------------------------------

RoleDashboardPage::RoleDashboardPage(RolePanelSession& session, RoleProfile profile, RoleDashboardDeps deps, QWidget* parent)
    : QWidget(parent), session_(&session), profile_(std::move(profile)), deps_(std::move(deps)), clock_(deps_.clock ? *deps_.clock : Clock::system()) {
  setObjectName(QStringLiteral("roleDashboardPage"));
  setLayoutDirection(Qt::RightToLeft);
  // One object shared by all reserve cards. Cards are replaced on each render() while this one
  // belongs to the page, so it outlives the cards it is passed to.
  runs_ = new RoleReserveRuns(this);
  const RolePanelDescriptor& d = session.descriptor();

  // The callbacks below capture this guarded pointer rather than relying on the page itself; it
  // turns null when the page is destroyed.
  QPointer<RoleDashboardPage> self(this);
  body_ = new RolePageBody(QStringLiteral("roleDashboard"), [self] {
    if (self) self->load();
  });
  auto* addService = roleAddServiceBox();
  connect(addService, &RoleShortcutCard::tapped, this, [self] {
    if (self) self->addService();
  });
  QList<QWidget*> blocks{addService};
  if (d.onlineConsultation) {
    auto* online = roleOnlineCard();
    connect(online, &RoleShortcutCard::tapped, this, [self, route = d.root + QStringLiteral("/online")] {
      if (self) self->go(route);
    });
    blocks.append(online);
  }
  hint_ = dashboardHolder(QStringLiteral("roleDashboardHint"));
  setup_ = dashboardHolder(QStringLiteral("roleDashboardSetup"));
  blocks << hint_ << setup_;
  // Two conditions apply: the role must offer online consultation and the dependencies must ask
  // for the list. The list is created once here, so render() does not rebuild it as it does the
  // holders.
  if (d.onlineConsultation && deps_.consultations) {
    ConsultationSessionsListDeps listDeps;
    listDeps.http = deps_.http;
    listDeps.clock = deps_.clock;
    listDeps.timers = deps_.timers;
    // The role is reduced to a bool first, so the lambda holds a plain value instead of a
    // reference to the descriptor.
    const bool trainer = d.role == RolePanelRole::coach;
    listDeps.isTrainer = [trainer] { return trainer; };
    auto* queue = new ConsultationSessionsList(QStringLiteral("مشاوره‌ی آنلاین فوری"), true, false, nullptr, listDeps);
    queue->setObjectName(QStringLiteral("roleDashboardQueue"));
    blocks.append(queue);
  }
  urgent_ = dashboardHolder(QStringLiteral("roleDashboardUrgent"));
  money_ = dashboardHolder(QStringLiteral("roleDashboardMoney"));
  latest_ = dashboardHolder(QStringLiteral("roleDashboardLatest"));
  blocks << urgent_ << money_ << latest_;
  AppPageArgs args;
  // Awaiting load() keeps the refresh task unfinished until the new data is in or the read has
  // failed. The captured pointer is used only before the suspension.
  args.onRefresh = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  // Shown (and owned by the body) once the first load has something to show.
  page_ = new AppPage(blocks, args);
  page_->setObjectName(QStringLiteral("roleDashboardContent"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body_);
  // data_ is still empty here, so this pass puts the body into its first-load state before any
  // read has finished.
  render();
  load();
}

RoleDashboardPage::~RoleDashboardPage() {
  // Until the first successful load page_ has no parent, and nothing else would delete it. Once
  // the body has adopted it, Qt's parent ownership takes over and a delete here would be wrong.
  // Child widgets are destroyed after this destructor body, so the pointer is still valid for the
  // test.
  if (!page_->parent()) delete page_;
}

QCoro::Task<void> RoleDashboardPage::load() {
  QPointer<RoleDashboardPage> self(this);
  if (!session_) co_return;
  // Identifies this call. A later load() raises sequence_, and the earlier one then drops its
  // result after its next check instead of overwriting newer data.
  const int mine = ++sequence_;
  // Every frame that pages on holds the repository itself.
  const std::shared_ptr<RoleRepository> repo = session_->repository();
  const qint64 id = profile_.id;
  // Kept as a pointer through the suspensions and then stored in the data, so the descriptor has
  // to live at least as long as data_ is used.
  const RolePanelDescriptor* d = &session_->descriptor();
  const QString kind = d->noun.toLower();
  // The four reads run at once; the last two count as none when they fail.
  QCoro::Task<RoleProfile> profileRead = repo->loadProfile(id);
  QCoro::Task<QList<RoleReserve>> reservesRead = repo->loadReserves(id);
  QCoro::Task<QList<RoleService>> servicesRead = orNone(repo->loadServices(id));
  QCoro::Task<QList<RoleTimeRange>> timesRead = orNone(repo->loadTimes(id));
  std::optional<RoleProfile> profile;
  QList<RoleReserve> reserves;
  std::exception_ptr failure;
  // The profile and the reserves are required, so their errors are caught and kept. Each await has
  // its own try, which means the reserves are still awaited when the profile has failed.
  try {
    profile = co_await std::move(profileRead);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    reserves = co_await std::move(reservesRead);
  } catch (...) {
    // The first failure wins: if both reads fail, the message comes from the profile's.
    if (!failure) failure = std::current_exception();
  }
  // These two cannot bring in a failure, since orNone turns one into an empty list. They are
  // awaited even after a failure above, so all four reads have ended before the result is judged.
  QList<RoleService> services = co_await std::move(servicesRead);
  QList<RoleTimeRange> times = co_await std::move(timesRead);
  // self comes first in the test, because sequence_ may only be read while the page exists.
  if (!self || mine != self->sequence_) co_return;
  if (failure) {
    // data_ is left alone on failure. render() passes error_ on only while there is no data, so a
    // failed refresh leaves the earlier dashboard on screen.
    self->error_ = roleErrorText(failure, QStringLiteral("دریافت داشبورد انجام نشد."));
    self->render();
    co_return;
  }
  Preferences& preferences = self->deps_.preferences ? *self->deps_.preferences : Preferences::instance();
  const bool confirmed = co_await ProfileConfirmation::isConfirmed(kind, id, preferences);
  // The await above is another suspension, during which the page can go or a newer load can start,
  // so the same test is needed again.
  if (!self || mine != self->sequence_) co_return;
  RoleDashboardData data;
  data.descriptor = d;
  // Without a failure the profile read has assigned its value, which is why the optional can be
  // dereferenced unchecked.
  data.profile = std::move(*profile);
  data.reserves = std::move(reserves);
  data.services = std::move(services);
  // A failed read of the hours arrives as an empty list and so counts as having no hours.
  data.hasHours = !times.isEmpty();
  // Figures and the urgent count have to be taken before data is moved into data_ below.
  self->figures_ = data.figures(tehranToday(self->clock_));
  // Shares the count of urgent reserves with the session, the same list that render() shows in the
  // urgent block.
  if (self->session_) self->session_->setPending(int(data.urgent().size()));
  self->data_ = std::move(data);
  self->confirmed_ = confirmed;
  self->error_.reset();
  self->render();
}

void RoleDashboardPage::go(const QString& route) {
  if (deps_.go) deps_.go(route);
  else AppRouter::router().go(route);
}

// Opens a form and reports whether it saved something. The router's answer is a QVariant; one
// without a value, as from a form closed without an answer, converts to false and so causes no
// reload.
QCoro::Task<bool> RoleDashboardPage::pushForSaved(QString route) {
  if (deps_.pushForSaved) co_return co_await deps_.pushForSaved(std::move(route));
  const QVariant answer = co_await AppRouter::router().push(std::move(route));
  co_return answer.toBool();
}

QCoro::Task<void> RoleDashboardPage::editProfile() {
  QPointer<RoleDashboardPage> self(this);
  if (!session_) co_return;
  QString route = session_->descriptor().root + QStringLiteral("/wizard?edit=1");
  const bool saved = co_await pushForSaved(std::move(route));
  if (!self || !saved) co_return;
  // The session is refreshed before the dashboard, so it has reloaded by the time load() renders.
  if (self->session_) co_await self->session_->reload();
  // The page may have been deleted during the session's reload, so the check after the form is not
  // enough.
  if (self) co_await self->load();
}

// Follows the same path as editProfile, but a new service reloads only the dashboard and not the
// session.
QCoro::Task<void> RoleDashboardPage::addService() {
  QPointer<RoleDashboardPage> self(this);
  if (!session_) co_return;
  QString route = session_->descriptor().root + QStringLiteral("/services/wizard");
  const bool saved = co_await pushForSaved(std::move(route));
  if (self && saved) co_await self->load();
}

// Opens one reserve through the supplied callback and reloads only if that reports a change. After
// the await the page is reached through self alone, since the sheet may outlast it.
QCoro::Task<void> RoleDashboardPage::open(RoleReserve reserve) {
  QPointer<RoleDashboardPage> self(this);
  if (!deps_.openReserve) co_return;
  QCoro::Task<bool> sheet = deps_.openReserve(this, std::move(reserve));
  const bool changed = co_await std::move(sheet);
  if (self && changed) co_await self->load();
}

// Maps the setup card's action to a form or a route. The tasks of the two forms are dropped on
// purpose of the call being void; a QCoro coroutine keeps running when its task object is
// discarded.
void RoleDashboardPage::run(RoleSetupAction action) {
  switch (action) {
    case RoleSetupAction::editProfile: editProfile(); return;
    case RoleSetupAction::addService: addService(); return;
    case RoleSetupAction::schedule:
      if (session_) go(session_->descriptor().root + QStringLiteral("/schedule"));
      return;
    case RoleSetupAction::none: return;
  }
}

// Builds a card for either list, urgent or latest, with the same wiring, so a reserve that appears
// in both behaves alike in each.
QWidget* RoleDashboardPage::cardFor(const RoleReserve& reserve) {
  RoleReserveCardArgs args;
  args.session = session_;
  args.reserve = reserve;
  args.runs = runs_;
  args.clock = &clock_;
  args.timers = deps_.timers;
  QPointer<RoleDashboardPage> self(this);
  // Without a way to open a reserve, onTap stays empty, so the card receives no tap handler that
  // would do nothing.
  if (deps_.openReserve)
    args.onTap = [self](const RoleReserve& r) {
      if (self) self->open(r);
    };
  // A change made on the card itself reloads everything, because it can alter the figures, the
  // pending count and both lists, not only this card.
  args.onChanged = [self] {
    if (self) self->load();
  };
  return new RoleReserveCard(std::move(args));
}

// Rebuilds the screen from the stored fields without reading anything itself. Before the first
// success it hands the error, if there is one, to the body; afterwards it refills each holder in
// turn.
void RoleDashboardPage::render() {
  if (!data_) {
    body_->showFirstLoad(error_);
    return;
  }
  // The content is handed to the body once. Later passes find it in place and change only what is
  // inside the holders.
  if (body_->shown() != page_) body_->showContent(page_);
  if (!session_) return;
  const RolePanelDescriptor& d = session_->descriptor();
  const RoleDashboardData& data = *data_;
  const QString reservesRoute = d.root + QStringLiteral("/reserves");
  QPointer<RoleDashboardPage> self(this);
  // Captures the guarded pointer by value, so copies kept by headers and tiles remain usable after
  // render() returns and do nothing once the page is gone.
  auto goTo = [self](const QString& route) {
    if (self) self->go(route);
  };

  clearDashboardBlock(hint_);
  const QString hint = approvalHint(d, data.profile);
  // The holder is hidden together with its content, since an empty but visible one would still
  // take part in the page's spacing.
  hint_->setVisible(!hint.isEmpty());
  if (!hint.isEmpty()) {
    auto* warning = new AppHint(hint, AppHintTone::warning);
    warning->setObjectName(QStringLiteral("roleApprovalHint"));
    hint_->layout()->addWidget(warning);
  }

  clearDashboardBlock(setup_);
  auto* setup = new RoleSetupCard(data, confirmed_);
  connect(setup, &RoleSetupCard::actionRequested, this, [self](RoleSetupAction action) {
    if (self) self->run(action);
  });
  setup_->layout()->addWidget(setup);
  // The card hides itself when the checklist is done with, but its holder has to be hidden
  // separately.
  setup_->setVisible(!setup->checklist().hidden);

  clearDashboardBlock(urgent_);
  const QList<RoleReserve> urgent = data.urgent();
  urgent_->setVisible(!urgent.isEmpty());
  if (!urgent.isEmpty()) {
    // The link appears only when some reserves are left out; with exactly kUrgentShown of them all
    // fit and no link is needed.
    const bool more = urgent.size() > kUrgentShown;
    auto* header = new AppSectionHeader(QStringLiteral("رزروهای فوری"), more ? QStringLiteral("مشاهده همه") : QString(),
                                        more ? std::function<void()>([goTo, reservesRoute] { goTo(reservesRoute); }) : std::function<void()>());
    header->setObjectName(QStringLiteral("roleUrgentHeader"));
    urgent_->layout()->addWidget(header);
    urgent_->layout()->addWidget(new AppHint(
        QStringLiteral("این رزروها منتظر پاسخ شما هستند. اگر در مهلت تعیین‌شده پاسخ ندهید، رزرو لغو و کل مبلغ به مشتری برمی‌گردد."), AppHintTone::warning));
    QList<QWidget*> cards;
    // Both bounds are needed: the list may be shorter than the limit, and a longer one is cut to
    // its first entries.
    for (qsizetype i = 0; i < urgent.size() && i < kUrgentShown; ++i) cards.append(cardFor(urgent[i]));
    auto* grid = new AppCardGrid(cards);
    grid->setObjectName(QStringLiteral("roleUrgentGrid"));
    urgent_->layout()->addWidget(grid);
  }

  clearDashboardBlock(money_);
  auto* income = new RoleIncomeCard(figures_);
  // The route is built now and captured by value, because d is a local reference that ends with
  // this call.
  connect(income, &RoleIncomeCard::tapped, this, [goTo, route = d.root + QStringLiteral("/finance")] { goTo(route); });
  money_->layout()->addWidget(income);
  money_->layout()->addWidget(new RoleFinanceRow(figures_));
  // The tile receives the full number of urgent reserves, not the number of cards shown above, so
  // it can exceed kUrgentShown.
  money_->layout()->addWidget(new RoleStatGrid(roleStatTiles(d, data, figures_, int(urgent.size())), goTo));

  clearDashboardBlock(latest_);
  // Unlike the urgent block, this one is shown in every case and has its link even when the list
  // is empty.
  auto* header = new AppSectionHeader(QStringLiteral("آخرین رزروها"), QStringLiteral("مشاهده همه"), [goTo, reservesRoute] { goTo(reservesRoute); });
  header->setObjectName(QStringLiteral("roleLatestHeader"));
  latest_->layout()->addWidget(header);
  const QList<RoleReserve> latest = data.latest();
  // An empty list gets an explanation in place of the grid, so the header never stands above a
  // blank area.
  if (latest.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::calendar, QStringLiteral("هنوز رزروی ندارید"),
                                    QStringLiteral("وقتی مشتری‌ها رزرو و پرداخت کنند، اینجا نمایش داده می‌شود."));
    empty->setObjectName(QStringLiteral("roleLatestEmpty"));
    empty->setMinimumHeight(220);
    latest_->layout()->addWidget(empty);
  } else {
    QList<QWidget*> cards;
    for (qsizetype i = 0; i < latest.size() && i < kLatestShown; ++i) cards.append(cardFor(latest[i]));
    auto* grid = new AppCardGrid(cards);
    grid->setObjectName(QStringLiteral("roleLatestGrid"));
    latest_->layout()->addWidget(grid);
  }
}

}  // namespace brivel
