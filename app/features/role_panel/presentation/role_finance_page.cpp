/*
 * Shows a provider's income and settlements as two tabs, plus a sheet with the items of one
 * settlement. The page's load() reads the reserves, then the settlements, stores both results in
 * the page and calls render(), which rebuilds the whole content for the current tab from those
 * fields. Switching tabs goes through render() alone and sends no request. A tapped settlement
 * travels from the list through the page's openSettlement callback to the sheet, which loads its
 * items itself. The coroutines outlive the widgets that start them, so each rechecks its widget
 * after an await before touching it.
 */
#include "app/features/role_panel/presentation/role_finance_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/finance/bank_card_actions.h"
#include "app/core/finance/bank_card_service.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/network/dio_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/bidi.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_dashboard.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_page_body.h"

namespace brivel {

namespace {

// The leading space is part of the unit, so it can be appended straight to a number.
const QString kSettlementToman = QStringLiteral(" تومان");

// The settlements, or the sentence of their failure.
struct SettlementsRead {
  QList<RoleSettlement> rows;
  std::optional<QString> failure;
};

// Turns a failed request into a sentence instead of letting it throw, so the page can still show
// the income when only the settlements fail. The repository is taken by value, which keeps it
// alive in this frame during the request.
QCoro::Task<SettlementsRead> readSettlements(std::shared_ptr<RoleRepository> repository) {
  SettlementsRead read;
  try {
    read.rows = co_await repository->loadSettlements();
  } catch (...) {
    read.failure = roleErrorText(std::current_exception(), QStringLiteral("دریافت تسویه‌ها انجام نشد."));
  }
  co_return read;
}

// The button's object name derives from the state's: "roleSettlementsError" gives
// "roleSettlementsErrorRetry". The button is also the connection's context, so the callback goes
// away with it.
QWidget* retryState(const QString& text, const QString& name, std::function<void()> retry) {
  auto* button = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
  button->setObjectName(name + QStringLiteral("Retry"));
  QObject::connect(button, &AppButton::pressed, button, std::move(retry));
  auto* state = new AppEmptyState(AppIcon::alertCircle, text, std::nullopt, button);
  state->setObjectName(name);
  return state;
}

}  // namespace

QString roleSettlementTitle(const RoleSettlement& s) { return faNumber(s.paidPrice) + kSettlementToman; }

QString roleSettlementSubtitle(const RoleSettlement& s) {
  // A missing date or card number goes in as an empty string. The dots and digits are isolated as
  // one piece, so a card ending in 1234 is placed in the Persian line as ••••1234.
  return joinFilled({s.createDate ? formatJalaliDateTime(*s.createDate) : QString(), faNumber(double(s.itemCount)) + QStringLiteral(" رزرو"),
                     s.cardLast4.isEmpty() ? QString() : QStringLiteral("کارت ") + isolate(QStringLiteral("••••") + s.cardLast4)},
                    QStringLiteral(" · "));
}

QString roleSettlementAmountLine(const RoleSettlement& s) {
  QString line = QStringLiteral("مبلغ ثبت‌شده در تسویه: ") + faNumber(s.paidPrice) + kSettlementToman;
  // The separator is added together with the code, so a settlement without one leaves no dangling
  // dot.
  if (!s.trackingCode.isEmpty()) line += QStringLiteral(" · کد پیگیری ") + isolate(s.trackingCode);
  return line;
}

QString roleSettlementItemTitle(const RoleSettlementItem& item) {
  const QString code = isolate(item.code);
  // Without a booker's name the code stands alone, with no separator in front of it.
  return item.bookerFullName.isEmpty() ? code : item.bookerFullName + QStringLiteral(" · ") + code;
}

QString roleSettlementItemSubtitle(const RoleSettlementItem& item) {
  return QStringLiteral("پرداخت ") + faNumber(item.paymentPrice) + QStringLiteral(" · سهم بریول ") + faNumber(item.siteShare);
}

QString roleSettlementItemShare(const RoleSettlementItem& item) { return faNumber(item.providerShare) + kSettlementToman; }

// --- the sheet -------------------------------------------------------------------------------

RoleSettlementSheet::RoleSettlementSheet(std::shared_ptr<RoleRepository> repository, RoleSettlement settlement, QWidget* parent)
    : QWidget(parent), repository_(std::move(repository)), settlement_(std::move(settlement)) {
  setObjectName(QStringLiteral("roleSettlementSheet"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppText(QStringLiteral("ریز تسویه"), AppTextStyles::size16.c(AppColors::textPrimary)));
  auto* line = new AppText(roleSettlementAmountLine(settlement_), AppTextStyles::size13.c(AppColors::textSecondary), 2);
  line->setObjectName(QStringLiteral("roleSettlementAmountLine"));
  column->addWidget(line);
  body_ = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(AppSpacing::sm);
  column->addWidget(body_, 1);
  // Draws the waiting state first, so the sheet has content while the request runs. The task of
  // load() is not awaited: a QCoro task starts at once and goes on after the constructor has
  // returned, and load() renders again when it has an answer.
  render();
  load();
}

QCoro::Task<void> RoleSettlementSheet::load() {
  QPointer<RoleSettlementSheet> self(this);
  // The repository and the id are copied into the coroutine's frame because the sheet may be
  // closed and deleted while the request is pending.
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 id = settlement_.id;
  QList<RoleSettlementItem> items;
  std::optional<QString> failure;
  try {
    items = co_await repository->loadSettlementItems(id);
  } catch (...) {
    failure = roleErrorText(std::current_exception(), QStringLiteral("دریافت ریز تسویه انجام نشد."));
  }
  // Nothing of the sheet may be touched after the await before this check.
  if (!self) co_return;
  self->loading_ = false;
  // One answer fills either the error or the items. render() relies on this: once loading and
  // error are ruled out, it dereferences the items without a further check.
  if (failure) self->error_ = failure;
  else self->items_ = std::move(items);
  self->render();
  // Emitted after the render, and for a failed request as well as a successful one.
  Q_EMIT self->loaded();
}

void RoleSettlementSheet::render() {
  QLayout* layout = body_->layout();
  // takeAt() hands the layout item to the caller, so it is deleted here. Its widget is separate
  // and goes with deleteLater(), once control is back in the event loop. The stretch has no
  // widget, hence the null check.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* child = item->widget()) child->deleteLater();
    delete item;
  }
  if (loading_) {
    auto* spinner = new AppSpinner(24, 2.5, AppColors::brand);
    spinner->setObjectName(QStringLiteral("roleSettlementLoading"));
    layout->addWidget(spinner);
    layout->setAlignment(spinner, Qt::AlignCenter);
    return;
  }
  if (error_) {
    auto* text = new AppText(*error_, AppTextStyles::size13.c(AppColors::textSecondary), 3);
    text->setObjectName(QStringLiteral("roleSettlementError"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return;
  }
  for (const RoleSettlementItem& item : *items_) {
    AppListRowArgs args;
    args.title = roleSettlementItemTitle(item);
    args.subtitle = roleSettlementItemSubtitle(item);
    args.trailing = new AppText(roleSettlementItemShare(item), AppTextStyles::size13.c(AppColors::success));
    auto* row = new AppListRow(args);
    row->setObjectName(QStringLiteral("roleSettlementItem"));
    layout->addWidget(row);
  }
  // The constructor gives the body a QVBoxLayout, which is what makes the cast valid. The stretch
  // takes the spare height, so a few rows stay together at the top.
  static_cast<QVBoxLayout*>(layout)->addStretch(1);
}

QCoro::Task<void> showRoleSettlementSheet(QWidget* context, std::shared_ptr<RoleRepository> repository, RoleSettlement settlement) {
  OverlayHost* host = OverlayHost::of(context);
  // The host is looked up before the sheet is created, so without one the task ends at once and
  // leaves no ownerless widget behind.
  if (!host) co_return;
  auto* sheet = new RoleSettlementSheet(std::move(repository), std::move(settlement));
  SheetArgs args;
  args.maxHeightFraction = 0.8;
  co_await host->showSheet(sheet, args);
}

// --- the list --------------------------------------------------------------------------------

RoleSettlementList::RoleSettlementList(QList<RoleSettlement> settlements, std::optional<QString> failure, Refresh refresh, Open open,
                                       QWidget* parent)
    : QWidget(parent), settlements_(std::move(settlements)), refresh_(std::move(refresh)), open_(std::move(open)) {
  setObjectName(QStringLiteral("roleSettlementList"));
  QList<QWidget*> blocks;
  QPointer<RoleSettlementList> self(this);
  // The failure is tested before emptiness: a failed read also comes with no rows and would
  // otherwise read as "no settlements yet".
  if (failure) {
    Refresh again = refresh_;
    blocks.append(retryState(*failure, QStringLiteral("roleSettlementsError"), [again] {
      if (again) again();
    }));
  } else if (settlements_.isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::wallet, QStringLiteral("هنوز تسویه‌ای ثبت نشده است"),
                                    QStringLiteral("سهم رزروهای انجام‌شده در تسویه‌های بریول اینجا می‌آید."));
    empty->setObjectName(QStringLiteral("roleSettlementsEmpty"));
    empty->setMinimumHeight(280);
    blocks.append(empty);
  } else {
    // Built as they scroll in: a long history costs only the rows on screen.
    grid_ = new AppCardGrid(int(settlements_.size()), [self](QWidget*, int index) -> QWidget* {
      // The builder runs after the constructor has returned, so it checks that the list still
      // exists and that the index is in range before reading the row.
      if (!self || index >= self->settlements_.size()) return nullptr;
      const RoleSettlement& s = self->settlements_[index];
      AppListRowArgs args;
      args.title = roleSettlementTitle(s);
      args.subtitle = roleSettlementSubtitle(s);
      args.icon = AppIcon::wallet;
      args.color = AppColors::success;
      args.tappable = true;
      auto* row = new AppListRow(args);
      row->setObjectName(QStringLiteral("roleSettlementRow"));
      // The closure keeps just the index; open() checks it again and looks the settlement up at
      // the time of the tap.
      QObject::connect(row, &AppListRow::tapped, self, [self, index] {
        if (self) self->open(index);
      });
      return row;
    });
    grid_->setObjectName(QStringLiteral("roleSettlementGrid"));
    blocks.append(grid_);
  }
  AppPageArgs args;
  Refresh refreshCopy = refresh_;
  args.onRefresh = [refreshCopy]() -> QCoro::Task<void> {
    if (refreshCopy) co_await refreshCopy();
  };
  auto* page = new AppPage(blocks, args);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
}

void RoleSettlementList::open(int index) {
  // While a sheet is open, further taps are dropped. openTask() sets the flag before its first
  // await, and a QCoro task runs that far inside the call, so a quick second tap already finds it
  // set.
  if (sheetOpen_ || index < 0 || index >= settlements_.size()) return;
  openTask(settlements_[index]);
}

QCoro::Task<void> RoleSettlementList::openTask(RoleSettlement settlement) {
  QPointer<RoleSettlementList> self(this);
  sheetOpen_ = true;
  // The page's default opener is a coroutine lambda, whose captured repository lives in the
  // function object and not in the coroutine's frame. This copy keeps that object alive until the
  // sheet is done, even if a refresh has replaced the list meanwhile.
  const Open open = open_;
  if (open) co_await open(this, std::move(settlement));
  // A reload can delete the list while its sheet is open, so the flag is cleared only if the list
  // is still there.
  if (self) self->sheetOpen_ = false;
}

// --- the page --------------------------------------------------------------------------------

RoleFinancePage::RoleFinancePage(RolePanelSession& session, RoleProfile profile, RoleFinanceDeps deps, QWidget* parent)
    : QWidget(parent),
      session_(&session),
      profile_(std::move(profile)),
      deps_(std::move(deps)),
      repository_(session.repository()),
      cards_(new BankCardActions(this, std::make_unique<BankCardService>(deps_.http ? *deps_.http : DioClient::instance().httpClient()))),
      body_(new RolePageBody(QStringLiteral("roleFinance"), [this] { load(); }, this)) {
  setObjectName(QStringLiteral("roleFinancePage"));
  setLayoutDirection(Qt::RightToLeft);
  // The default has to be in place before the first render with data, because render() passes this
  // callback on to the list. It captures the repository and not the page, so an open sheet does
  // not depend on the page.
  if (!deps_.openSettlement) {
    std::shared_ptr<RoleRepository> repository = repository_;
    deps_.openSettlement = [repository](QWidget* context, RoleSettlement settlement) -> QCoro::Task<void> {
      co_await showRoleSettlementSheet(context, repository, std::move(settlement));
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body_);
  // The members' addresses are passed because both are still empty here: load() and render() fill
  // them later and replace them on each new build.
  cards_->follow(this, &dashboard_, &data_);
  render();
  load();
}

RoleFinancePage::~RoleFinancePage() = default;

QCoro::Task<void> RoleFinancePage::load() {
  QPointer<RoleFinancePage> self(this);
  // Each load takes the next number, and only the holder of the latest may apply its result. If
  // load 1 is still waiting when a refresh starts load 2, the sequence is 2, so the late answer of
  // load 1 fails the test 1 == 2 and is dropped.
  const int mine = ++sequence_;
  // The frames page on after the page may have closed: each holds the repository itself.
  const std::shared_ptr<RoleRepository> repository = repository_;
  const RolePanelDescriptor& descriptor = repository->descriptor();
  const qint64 id = profile_.id;
  QList<RoleReserve> reserves;
  std::exception_ptr failure;
  try {
    reserves = co_await repository->loadReserves(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || mine != self->sequence_) co_return;
  if (failure) {
    // The earlier data is left untouched: render() shows the error only while there is no data, so
    // a failed refresh keeps the figures already on screen.
    self->error_ = roleErrorText(failure, roleDashboardTexts(descriptor).financeFailed);
    self->render();
    co_return;
  }
  SettlementsRead settlements = co_await readSettlements(repository);
  // The second await needs its own check, since the page may have closed or a newer load may have
  // begun during the settlements request.
  if (!self || mine != self->sequence_) co_return;
  // No await separates these assignments, so both tabs are filled from the same load. A
  // settlements failure is stored beside the income and replaces any older message, or clears it
  // when the read succeeded.
  self->data_ = financeFromReserves(descriptor, reserves);
  self->settlements_ = std::move(settlements.rows);
  self->settlementsError_ = std::move(settlements.failure);
  self->error_.reset();
  self->render();
}

void RoleFinancePage::setTab(int tab) {
  // Choosing the current tab again would otherwise rebuild the content for nothing.
  if (tab_ == tab) return;
  tab_ = tab;
  render();
}

void RoleFinancePage::render() {
  // Both pointers belong to the build about to be replaced. Only the tab being built sets its own
  // again, so the other stays null.
  dashboard_.clear();
  list_.clear();
  if (!data_) {
    body_->showFirstLoad(error_);
    return;
  }
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("roleFinanceContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, 0);
  column->setSpacing(AppSpacing::md);
  auto* tabs = new AppSegmented({{0, QStringLiteral("درآمد")}, {1, QStringLiteral("تسویه‌ها")}}, tab_);
  tabs->setObjectName(QStringLiteral("roleFinanceTabs"));
  QPointer<RoleFinancePage> self(this);
  connect(tabs, &AppSegmented::changed, this, [self](const QVariant& value) {
    // The control goes with the build it starts: switch after its signal.
    QMetaObject::invokeMethod(
        self.data(), [self, tab = value.toInt()] {
          // The call is queued, so the page is checked once more when it finally runs.
          if (self) self->setTab(tab);
        },
        Qt::QueuedConnection);
  });
  column->addWidget(tabs);
  // Both tabs share this callback, so a refresh or retry in either one reloads the reserves and
  // the settlements together.
  auto reload = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  if (tab_ == 0) {
    // The settlements live in the other tab: the dashboard's own settlement controls keep their
    // inert defaults.
    FinanceCallbacks callbacks;
    callbacks.onRefresh = reload;
    dashboard_ = cards_->dashboard(roleDashboardTexts(repository_->descriptor()).labels, *data_, callbacks, content);
    column->addWidget(dashboard_, 1);
  } else {
    // The list receives its own copies of the rows and the failure. A later load does not alter an
    // existing list; render() builds a new one.
    list_ = new RoleSettlementList(settlements_, settlementsError_, reload, deps_.openSettlement, content);
    column->addWidget(list_, 1);
  }
  body_->showContent(content);
}

}  // namespace brivel
