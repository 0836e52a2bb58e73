/*
 * Shows the boarding centres' income and the settlements paid to them on two tabs. load() reads
 * both settlement lists and then the finance report, stores them together and calls render(),
 * which rebuilds the view from the members. data_ and error_ encode the view: data wins, then the
 * error, and with neither the page is loading. Choosing a centre clears both and loads again,
 * whereas switching a tab only draws what is already held.
 */
#include "app/features/companion/presentation/pages/pansion_finance_page.h"

#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/finance/bank_card_actions.h"
#include "app/core/finance/bank_card_service.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_segmented.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/presentation/widgets/settlement_history_list.h"

namespace brivel {
namespace {

// A settlement list whose failure is silent: that list is empty.
QCoro::Task<QList<SchoolSettlement>> financeSettlementsOrNone(std::shared_ptr<CompanionSchoolRepository> schools, QueryItems query) {
  QList<SchoolSettlement> rows;
  try {
    // A throw leaves `rows` empty, so a failed settlements read cannot stop the finance report
    // that load() asks for afterwards.
    rows = co_await schools->loadSettlements(PansionFinancePage::kSettlementPath, std::move(query));
  } catch (...) {
  }
  co_return rows;
}

}  // namespace

PansionFinancePage::PansionFinancePage(HttpClient* client, QWidget* parent)
    : QWidget(parent),
      repository_(std::make_shared<CompanionRepository>(client ? *client : DioClient::instance().httpClient())),
      schools_(std::make_shared<CompanionSchoolRepository>(client ? *client : DioClient::instance().httpClient())),
      cards_(new BankCardActions(this, std::make_unique<BankCardService>(client ? *client : DioClient::instance().httpClient()))),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("pansionFinancePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // The helper gets the addresses of dashboard_ and data_, both still empty here, so those two
  // members must stay in place for as long as it follows them.
  cards_->follow(this, &dashboard_, &data_);
  render();
  load();
}

PansionFinancePage::~PansionFinancePage() = default;

QCoro::Task<void> PansionFinancePage::load() {
  QPointer<PansionFinancePage> self(this);
  std::shared_ptr<CompanionRepository> repository = repository_;
  // The settlements read goes on page after page after the page may have closed: it keeps its
  // repository alive itself.
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  const quint64 generation = ++generation_;
  // The choice is fixed before the first await. The request and the later decision about centres_
  // must speak of the same centre, even if selected_ changes in between.
  const std::optional<int> selected = selected_;
  // Arguments built before the await: g++ 12 mishandles braced temporaries inside one.
  QueryItems none;
  QueryItems earlier{{QStringLiteral("kind"), QStringLiteral("1")}};
  QList<SchoolSettlement> fresh = co_await financeSettlementsOrNone(schools, std::move(none));
  // The page is tested after each settlements read, so a closed page sends no further requests.
  // The generation is compared once, at the end, before anything is stored.
  if (!self) co_return;
  QList<SchoolSettlement> previous = co_await financeSettlementsOrNone(schools, std::move(earlier));
  if (!self) co_return;
  std::optional<FinanceData> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await repository->loadFinance(true, selected);
  } catch (...) {
    // The exception is kept and turned into text further down, after the check that this load
    // still counts, so an outdated failure never reaches error_.
    failure = std::current_exception();
  }
  // Another centre was chosen (or a refresh started) meanwhile: only the newest load applies.
  if (!self || generation != generation_) co_return;
  if (loaded) {
    data_ = std::move(loaded);
    // The chip list is taken from a load of all centres and left alone otherwise, so the other
    // chips remain while one centre's report is shown.
    if (!selected) centres_ = repository->lastPansions();
    newSettlements_ = std::move(fresh);
    previousSettlements_ = std::move(previous);
    error_.reset();
  } else {
    data_.reset();
    error_ = errorText(failure, QStringLiteral("دریافت مالی پانسیون ناموفق بود."));
  }
  render();
}

void PansionFinancePage::filter(std::optional<int> id) {
  if (id == selected_) return;
  selected_ = id;
  // With data_ and error_ both empty render() shows the loading state, so the former centre's
  // money is not on screen under the newly chosen chip.
  data_.reset();
  error_.reset();
  render();
  load();
}

void PansionFinancePage::setTab(int tab) {
  if (tab_ == tab) return;
  tab_ = tab;
  render();
}

void PansionFinancePage::setShowPrevious(bool previous) {
  if (showPrevious_ == previous) return;
  showPrevious_ = previous;
  render();
}

QStringList PansionFinancePage::chipLabels() const {
  // A choice between centres needs at least two of them. With two centres the result has three
  // labels, the first standing for all.
  if (centres_.size() < 2) return {};
  QStringList labels{QStringLiteral("همه\u200cی پانسیون\u200cها")};
  for (const PansionFinanceInfo& centre : centres_) labels.append(centre.name + (centre.deleted ? QStringLiteral(" (حذف\u200cشده)") : QString()));
  return labels;
}

QWidget* PansionFinancePage::chipRow() {
  QList<QWidget*> chips;
  const QStringList labels = chipLabels();
  for (int i = 0; i < labels.size(); ++i) {
    // Labels are one ahead of centres_ because of the leading "all" entry. With centres of ids 7
    // and 9, i = 0 gives no id, i = 1 gives 7 and i = 2 gives 9; the "all" chip is named with 0.
    const std::optional<int> id = i == 0 ? std::nullopt : std::optional<int>(centres_[i - 1].id);
    auto* chip = new AppChoiceChip(labels[i], id == selected_);
    chip->setObjectName(QStringLiteral("pansionFinanceChip") + QString::number(id.value_or(0)));
    connect(chip, &AppChoiceChip::tapped, this, [this, id] { filter(id); });
    chips.append(chip);
  }
  auto* row = new AppChipRow(chips, 0);
  row->setObjectName(QStringLiteral("pansionFinanceChips"));
  return row;
}

void PansionFinancePage::render() {
  // The dashboard belongs to the content about to be replaced. It stays null unless the income tab
  // below builds a new one.
  dashboard_.clear();
  if (!data_) {
    if (!error_) {
      if (states_->state() != PageState::loading) states_->showLoading();
      return;
    }
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("pansionFinanceRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("pansionFinanceError"));
    states_->showContent(failed);
    return;
  }
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("pansionFinanceContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, 0);
  column->setSpacing(AppSpacing::md);
  auto* tabs = new AppSegmented({{0, QStringLiteral("درآمد")}, {1, QStringLiteral("تسویه\u200cها")}}, tab_);
  tabs->setObjectName(QStringLiteral("pansionFinanceTabs"));
  connect(tabs, &AppSegmented::changed, this, [this](const QVariant& value) { setTab(value.toInt()); });
  column->addWidget(tabs);
  QPointer<PansionFinancePage> self(this);
  // The callback holds a QPointer, not `this`, since the views may call it when the page is
  // already being torn down.
  auto reload = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  if (tab_ == 0) {
    if (centres_.size() >= 2) column->addWidget(chipRow());
    if (data_->transactions.isEmpty()) {
      auto* hint = new AppHint(QStringLiteral("هنوز رزروی ثبت نشده"), AppHintTone::info);
      hint->setObjectName(QStringLiteral("pansionFinanceNoReserves"));
      column->addWidget(hint);
    }
    FinanceCallbacks callbacks;
    callbacks.onRefresh = reload;
    dashboard_ = cards_->dashboard(FinanceLabels::boarding, *data_, callbacks, content);
    column->addWidget(dashboard_, 1);
  } else {
    auto* which = new AppSegmented({{false, QStringLiteral("جدید")}, {true, QStringLiteral("قبلی")}}, showPrevious_);
    which->setObjectName(QStringLiteral("pansionFinanceWhich"));
    connect(which, &AppSegmented::changed, this, [this](const QVariant& value) { setShowPrevious(value.toBool()); });
    SettlementHistoryArgs args;
    args.settlements = showPrevious_ ? previousSettlements_ : newSettlements_;
    args.onRefresh = reload;
    args.unit = QStringLiteral("رزرو");
    args.emptyMessage = QStringLiteral("سهم رزروهای پانسیون در تسویه\u200cهای بریول اینجا می\u200cآید.");
    args.header = which;
    column->addWidget(new SettlementHistoryList(std::move(args), content), 1);
  }
  states_->showContent(content);
}

}  // namespace brivel
