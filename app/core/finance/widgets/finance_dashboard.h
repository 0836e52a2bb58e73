// The finance screen of every provider panel. A page owns loading, card requests and messages; it
// hands the dashboard one FinanceData, one FinanceLabels set and the callbacks it uses. The
// dashboard lays out the sections, runs pull-to-refresh and the guided tour "finance", and opens
// the settlement details and the card sheets in the window's overlay host.
//
//   FinanceCallbacks calls;
//   calls.onRefresh = [this]() -> QCoro::Task<void> { co_await reload(); };
//   calls.onDeleteCard = [this](int id) -> QCoro::Task<bool> { co_return co_await deleteCard(id); };
//   auto* dashboard = new FinanceDashboard(FinanceLabels::seller, data, calls, this);
//   ... later: dashboard->setData(fresh);   // the ledger's window, filter and the scroll stay
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/finance/finance_data.h"
#include "app/core/finance/widgets/finance_card_sheet.h"

namespace brivel {

class AppPage;
class Clock;
class FinanceBankCardsSection;
class FinanceIncomeBreakdown;
class FinanceIncomeChart;
class FinanceLedgerSection;
class FinanceSettlementOverview;
class FinanceSettlementsHistory;
class FinanceStats;

// What the dashboard asks of its page. Every default completes at once (false, or nothing), so a
// page sets only what it uses. The callbacks report their own failures.
struct FinanceCallbacks {
  // Pull-to-refresh and F5: the indicator spins until it ends.
  std::function<QCoro::Task<void>()> onRefresh = []() -> QCoro::Task<void> { co_return; };
  // The add sheet's save; true closes the sheet.
  std::function<QCoro::Task<bool>(FinanceCardFields)> onAddCard = [](FinanceCardFields) -> QCoro::Task<bool> { co_return false; };
  // Kept for the pages; no control of the dashboard calls it.
  std::function<QCoro::Task<bool>(int bankCardId)> onRequestSettlement = [](int) -> QCoro::Task<bool> { co_return false; };
  // After the delete confirmation; the answer is not used.
  std::function<QCoro::Task<bool>(int cardId)> onDeleteCard = [](int) -> QCoro::Task<bool> { co_return false; };
  // A fresh copy of the card before its edit sheet opens; nothing opens no sheet.
  std::function<QCoro::Task<std::optional<FinanceBankCard>>(int cardId)> onLoadCard =
      [](int) -> QCoro::Task<std::optional<FinanceBankCard>> { co_return std::nullopt; };
  // The edit sheet's save with the edited card's id; true closes the sheet.
  std::function<QCoro::Task<bool>(int id, FinanceCardFields)> onUpdateCard =
      [](int, FinanceCardFields) -> QCoro::Task<bool> { co_return false; };
  // One settlement for the details sheet; nothing opens nothing.
  std::function<QCoro::Task<std::optional<FinanceSettlement>>(int settlementId)> onLoadSettlement =
      [](int) -> QCoro::Task<std::optional<FinanceSettlement>> { co_return std::nullopt; };
};

class FinanceDashboard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideWidth = 720;
  static constexpr int kSectionGap = 16;
  static inline const QString kTourId = QStringLiteral("finance");

  // `clock` gives the ledger's now.
  FinanceDashboard(FinanceLabels labels, FinanceData data, FinanceCallbacks callbacks, QWidget* parent = nullptr,
                   Clock* clock = nullptr);
  ~FinanceDashboard() override;

  // New data in place: the ledger's window, filter and "show all", the history's expansion, the
  // pager's card and the scroll position stay.
  void setData(FinanceData data);
  void setCardsBusy(bool busy);
  const FinanceData& data() const { return data_; }
  const FinanceLabels& labels() const { return labels_; }
  bool cardsBusy() const { return cardsBusy_; }

  // The outer padding at `width`: wide 22, 22, 22 and 34 at the bottom from 720 on, else 14, 14,
  // 14 and 108.
  static QMargins paddingFor(int width);

  // The entry points the sections call; public so pages and tests can reach them. While the
  // card (settlement) for one sheet loads, further requests to open an edit (details) sheet are
  // ignored.
  QCoro::Task<void> openSettlementDetails(FinanceSettlement settlement);
  QCoro::Task<void> openAddCard();
  QCoro::Task<void> openEditCard(FinanceBankCard card);
  QCoro::Task<void> confirmDeleteCard(FinanceBankCard card);

  AppPage* page() const { return page_; }
  FinanceStats* stats() const { return stats_; }
  FinanceIncomeChart* chart() const { return chart_; }
  FinanceSettlementOverview* overview() const { return overview_; }
  FinanceBankCardsSection* cards() const { return cards_; }
  FinanceIncomeBreakdown* breakdown() const { return breakdown_; }
  FinanceLedgerSection* ledger() const { return ledger_; }
  FinanceSettlementsHistory* history() const { return history_; }

 private:
  void apply();

  FinanceLabels labels_;
  FinanceData data_;
  FinanceCallbacks callbacks_;
  bool cardsBusy_ = false;
  bool loadingCard_ = false;
  bool loadingSettlement_ = false;
  AppPage* page_;
  FinanceStats* stats_;
  FinanceIncomeChart* chart_;
  FinanceSettlementOverview* overview_ = nullptr;
  FinanceBankCardsSection* cards_;
  FinanceIncomeBreakdown* breakdown_;
  FinanceLedgerSection* ledger_;
  FinanceSettlementsHistory* history_;
  QWidget* historyBlock_;
};

}  // namespace brivel
