// "/pansion/finance": the boarding centres' income (the shared finance dashboard, for all centres
// or one) and the platform's settlements to them, new and previous. Only the newest load applies,
// so a centre chosen while another's report is on its way shows its own money.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/finance/finance_data.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/domain/companion_school_settlement.h"

class QVBoxLayout;

namespace brivel {

class AppPageStates;
class BankCardActions;
class CompanionRepository;
class CompanionSchoolRepository;
class HttpClient;

class PansionFinancePage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kSettlementPath = QStringLiteral("/api/Provider/PansionSettlement");

  // Without `client`, DioClient's (the repositories and the bank cards all use it).
  explicit PansionFinancePage(HttpClient* client = nullptr, QWidget* parent = nullptr);
  ~PansionFinancePage() override;

  QCoro::Task<void> load();
  // One centre, or all with none; the chosen one again does nothing.
  void filter(std::optional<int> id);
  void setTab(int tab);
  void setShowPrevious(bool previous);

  const std::optional<FinanceData>& data() const { return data_; }
  const std::optional<QString>& error() const { return error_; }
  const QList<PansionFinanceInfo>& centres() const { return centres_; }
  std::optional<int> selected() const { return selected_; }
  int tab() const { return tab_; }
  const QList<SchoolSettlement>& newSettlements() const { return newSettlements_; }
  const QList<SchoolSettlement>& previousSettlements() const { return previousSettlements_; }
  // The labels of the centre chips, "همه‌ی پانسیون‌ها" first; empty when fewer than two centres.
  QStringList chipLabels() const;
  FinanceDashboard* dashboard() const { return dashboard_; }

 private:
  void render();
  QWidget* chipRow();

  std::shared_ptr<CompanionRepository> repository_;
  std::shared_ptr<CompanionSchoolRepository> schools_;
  BankCardActions* cards_;
  AppPageStates* states_;
  QPointer<FinanceDashboard> dashboard_;
  std::optional<FinanceData> data_;
  QList<SchoolSettlement> newSettlements_;
  QList<SchoolSettlement> previousSettlements_;
  std::optional<QString> error_;
  int tab_ = 0;
  bool showPrevious_ = false;
  std::optional<int> selected_;
  QList<PansionFinanceInfo> centres_;
  quint64 generation_ = 0;
};

}  // namespace brivel
