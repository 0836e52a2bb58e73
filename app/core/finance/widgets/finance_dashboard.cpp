/*
 * Stacks the finance sections on one refreshable page and runs the actions started from them. Data
 * flows down: setData() stores it and apply() hands each section its share. Actions flow up
 * through the lambdas given to the sections into coroutines, which load a record or ask for
 * confirmation, then open a sheet or call back. Each coroutine copies its callback into a local
 * before it waits, because the dashboard may be destroyed meanwhile.
 */
#include "app/core/finance/widgets/finance_dashboard.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/core/finance/finance_format.h"
#include "app/core/finance/widgets/finance_bank_cards.h"
#include "app/core/finance/widgets/finance_figure_sections.h"
#include "app/core/finance/widgets/finance_ledger_section.h"
#include "app/core/finance/widgets/finance_parts.h"
#include "app/core/finance/widgets/finance_settlements.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/bidi.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

QWidget* financeHeader() {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("financeHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new AppIconBox(AppIcon::wallet, 44, AppColors::brand, {}, header));
  auto* column = new QVBoxLayout;
  column->setSpacing(AppSpacing::xxs);
  column->addWidget(new AppText(QStringLiteral("گزارش مالی"), AppTextStyles::size20.c(AppColors::textPrimary), 1, header));
  column->addWidget(new AppText(QStringLiteral("درآمد، کسورات و موجودی قابل تسویه"), financeMutedStyle(), 1, header));
  row->addLayout(column, 1);
  return header;
}

// Wraps a section as a stop of the guided tour; the wrapper goes into the page in place of the
// section.
tour::Coach* step(int order, const char16_t* title, const char16_t* body, QWidget* child) {
  return new tour::Coach(order, tour::CoachTip{QString::fromUtf16(title), QString::fromUtf16(body)}, child);
}

// A sheet in the frame of the finance sheets; completes when it closes.
QCoro::Task<void> showFinanceSheet(QWidget* context, const QString& title, QWidget* content) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) {
    // No host takes the content over in this case, and it was created without a parent, so it is
    // freed here.
    delete content;
    co_return;
  }
  auto* frame = new FinanceSheetFrame(title, content);
  SheetArgs args;
  args.maxWidth = FinanceSheetFrame::kMaxContentWidth + 2 * AppSpacing::lg;
  co_await host->showSheet(frame, args);
}

}  // namespace

FinanceDashboard::FinanceDashboard(FinanceLabels labels, FinanceData data, FinanceCallbacks callbacks, QWidget* parent, Clock* clock)
    : QWidget(parent), labels_(std::move(labels)), data_(std::move(data)), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("financeDashboard"));
  Clock& now = clock ? *clock : Clock::system();

  stats_ = new FinanceStats(labels_);
  chart_ = new FinanceIncomeChart(labels_);
  // The coroutines take their record by value, so it lives on in their frame after the reference
  // passed to these lambdas has ended.
  cards_ = new FinanceBankCardsSection(
      [this] { openAddCard(); }, [this](const FinanceBankCard& card) { openEditCard(card); },
      [this](const FinanceBankCard& card) { confirmDeleteCard(card); });
  breakdown_ = new FinanceIncomeBreakdown(labels_);
  ledger_ = new FinanceLedgerSection(labels_, now);
  history_ = new FinanceSettlementsHistory(labels_, [this](const FinanceSettlement& s) { openSettlementDetails(s); });

  QList<QWidget*> blocks{financeHeader(),
                         step(1, u"خلاصه\u200cی درآمد",
                              u"کل درآمد، درآمد خالص و مبلغ قابل تسویه شما در یک نگاه. با کلید \u2068F5\u2069 اعداد تازه می\u200cشوند.", stats_),
                         chart_};
  // overview_ exists only in this case, so apply() tests it before use. The step numbers are
  // fixed: without this block the tour has 1, 3 and 4.
  if (labels_.showSettlement) {
    overview_ = new FinanceSettlementOverview(labels_);
    blocks << step(2, u"تسویه درآمد",
                   u"مبلغ قابل تسویه اینجاست. درآمدهای تأییدشده بعد از بررسی واحد مالی بریول به حساب شما تسویه می\u200cشود.", overview_);
  }
  blocks << step(3, u"کارت بانکی",
                 u"کارت و شماره\u200cی شبای خودتان را اضافه کنید تا تسویه به آن واریز شود. هر کارت اول توسط بریول بررسی می\u200cشود؛ وضعیت «تأییدشده»، «در انتظار» یا «ردشده» کنار آن می\u200cآید.",
                 cards_)
         << breakdown_
         << step(4, u"دفتر مالی", u"همه\u200cی تراکنش\u200cها به\u200cترتیب تاریخ. اگر حسابدار دارید، با دکمه\u200cی کپی می\u200cتوانید خروجی CSV بگیرید.", ledger_)
         << history_;

  AppPageArgs args;
  args.spacing = kSectionGap;
  args.padding = &FinanceDashboard::paddingFor;
  RefreshAction refresh = callbacks_.onRefresh;
  // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame. The
  // local copy inside keeps the callable alive until the awaited call ends; without a callback the
  // refresh finishes at once.
  args.onRefresh = [refresh]() -> QCoro::Task<void> {
    const auto call = refresh;  // the page may replace its callbacks while this runs
    if (call) co_await call();
  };
  // Has to come before parentWidget() is read below, since the history gets its holder here. The
  // history is also passed without step(): wrapped in a tour stop, its parent would be that stop
  // and not the page's holder.
  page_ = new AppPage(blocks, args);
  // The page holds each block in a holder of its own; the history's goes with its gap.
  historyBlock_ = history_->parentWidget();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new tour::CoachHost(kTourId, page_, this));
  // Comes last, as it needs every section and historyBlock_ to be set.
  apply();
}

FinanceDashboard::~FinanceDashboard() = default;

QMargins FinanceDashboard::paddingFor(int width) {
  if (width >= kWideWidth) return {22, 22, 22, 34};
  return {14, 14, 14, 108};
}

void FinanceDashboard::setData(FinanceData data) {
  data_ = std::move(data);
  QScrollBar* bar = page_->scrollArea()->verticalScrollBar();
  // Remembered before the update, since a section that shrinks can lower the bar's range and pull
  // the value down with it.
  const int scrolled = bar->value();
  apply();
  // Sections change their heights in place; the reader stays where they were.
  if (QWidget* content = page_->scrollArea()->widget(); content && content->layout()) content->layout()->activate();
  // Relies on the layout having been activated just above, so that the range fits the new heights.
  // The bar clamps the value: 900 with a new maximum of 600 ends at 600.
  bar->setValue(scrolled);
}

// Updates the cards alone. The flag is kept so that a setData() during the busy time passes it on
// again through apply().
void FinanceDashboard::setCardsBusy(bool busy) {
  cardsBusy_ = busy;
  cards_->setCards(data_.bankCards, cardsBusy_);
}

void FinanceDashboard::apply() {
  stats_->setData(data_);
  chart_->setTransactions(data_.transactions);
  if (overview_) overview_->setData(data_);
  cards_->setCards(data_.bankCards, cardsBusy_);
  breakdown_->setData(data_);
  ledger_->setTransactions(data_.transactions);
  history_->setSettlements(data_.settlements);
  historyBlock_->setVisible(!data_.settlements.isEmpty());
}

namespace {

// Marks one action's load as running until the load ends, however it ends; a dashboard that went
// meanwhile is not touched.
class LoadRunning {
 public:
  LoadRunning(FinanceDashboard* dashboard, bool& flag) : dashboard_(dashboard), flag_(flag) { flag_ = true; }
  ~LoadRunning() { end(); }
  LoadRunning(const LoadRunning&) = delete;
  LoadRunning& operator=(const LoadRunning&) = delete;
  // Can run twice: the first call clears dashboard_, so the destructor's call does nothing. That
  // matters because the coroutine lives on while its sheet is open, and must not reset the flag of
  // a newer load when it ends.
  void end() {
    if (dashboard_) flag_ = false;
    dashboard_ = nullptr;
  }

 private:
  QPointer<FinanceDashboard> dashboard_;
  // Refers to a member of the dashboard, so it may be written only while dashboard_ is set.
  bool& flag_;
};

}  // namespace

QCoro::Task<void> FinanceDashboard::openSettlementDetails(FinanceSettlement settlement) {
  // A second press while the first one's load runs would open a second sheet over the first.
  if (loadingSettlement_) co_return;
  QPointer<FinanceDashboard> self(this);
  const auto load = callbacks_.onLoadSettlement;
  const FinanceLabels labels = labels_;
  LoadRunning running(this, loadingSettlement_);
  const std::optional<FinanceSettlement> loaded = co_await load(settlement.id);
  // Ended before the sheet opens, so the flag covers the load and not the time the sheet stays
  // open.
  running.end();
  // self is tested first, as isVisible() would touch a destroyed widget. A load without a result,
  // or one that ends after the dashboard was hidden, opens nothing.
  if (!self || !loaded || !isVisible()) co_return;
  // The sheet shows the record that came back, not the list row.
  auto* details = new FinanceSettlementDetails(*loaded, labels);
  co_await showFinanceSheet(this, QStringLiteral("جزئیات تسویه شماره ") + toPersianDigits(QString::number(loaded->id)), details);
}

// Needs no running flag, because the sheet is opened from the data at hand without a load.
QCoro::Task<void> FinanceDashboard::openAddCard() {
  const auto add = callbacks_.onAddCard;
  auto* sheet = new FinanceCardSheet(data_.bankOptions, std::nullopt, [add](FinanceCardFields fields) -> QCoro::Task<bool> {
    // Copied into the coroutine's frame, since the sheet that holds this lambda may close during
    // the call. The answer goes back to the sheet, which closes on true.
    const auto call = add;
    co_return co_await call(std::move(fields));
  });
  co_await showFinanceSheet(this, sheet->title(), sheet);
}

QCoro::Task<void> FinanceDashboard::openEditCard(FinanceBankCard card) {
  if (loadingCard_) co_return;
  QPointer<FinanceDashboard> self(this);
  const auto load = callbacks_.onLoadCard;
  const auto update = callbacks_.onUpdateCard;
  LoadRunning running(this, loadingCard_);
  const std::optional<FinanceBankCard> fresh = co_await load(card.id);
  running.end();
  if (!self || !fresh || !isVisible()) co_return;
  // Read after the wait, so the sheet gets the bank list as it is now, along with the freshly
  // loaded card instead of the list row.
  const QList<FinanceBankOption> banks = data_.bankOptions;
  const int id = fresh->id;
  auto* sheet = new FinanceCardSheet(banks, fresh, [update, id](FinanceCardFields fields) -> QCoro::Task<bool> {
    const auto call = update;
    co_return co_await call(id, std::move(fields));
  });
  co_await showFinanceSheet(this, sheet->title(), sheet);
}

QCoro::Task<void> FinanceDashboard::confirmDeleteCard(FinanceBankCard card) {
  QPointer<FinanceDashboard> self(this);
  const auto remove = callbacks_.onDeleteCard;
  ConfirmArgs ask;
  ask.title = QStringLiteral("حذف کارت بانکی");
  // Isolated, so "•••• 1234" keeps its order inside the right-to-left sentence.
  ask.message = QStringLiteral("کارت ") + isolate(maskedCard(card.cardNumber)) + QStringLiteral(" حذف شود؟");
  ask.confirmLabel = QStringLiteral("حذف کارت");
  ask.destructive = true;
  const bool confirmed = co_await confirmAppAction(this, ask);
  // If the dashboard went while the question was open, nothing is deleted, even after a yes.
  if (!confirmed || !self) co_return;
  // The card list is not changed here; the card leaves the screen when setData() brings a list
  // without it.
  co_await remove(card.id);
}

}  // namespace brivel
