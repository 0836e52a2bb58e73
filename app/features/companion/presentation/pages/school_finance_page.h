// "/school/finance": what the account's schools earned (the shared finance dashboard, figured
// from every paid enrolment) and the platform's settlements to it. A failed settlements read
// says so with a retry; it is never shown as "no settlement yet".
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
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/domain/companion_school_settlement.h"

namespace brivel {

class AppPageStates;
class BankCardActions;
class ChromeScope;
class CompanionSchoolRepository;
class FinanceDashboard;
class HttpClient;

// The figures of the paid enrolments: cancelled ones left out; the platform's share is the
// enrolment's own, else its payment times the course's percentage.
FinanceData schoolFinanceFromReserves(const QList<CompanionSchoolReserve>& reserves);

class SchoolFinancePage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kSettlementsFailed = QStringLiteral("دریافت تسویه\u200cهای مدرسه انجام نشد.");

  // Without `client`, DioClient's (the repository and the bank cards use it).
  explicit SchoolFinancePage(HttpClient* client = nullptr, QWidget* parent = nullptr);
  ~SchoolFinancePage() override;

  QCoro::Task<void> load();
  void setTab(int tab);

  const std::optional<FinanceData>& data() const { return data_; }
  const QList<SchoolSettlement>& settlements() const { return settlements_; }
  // The settlements read failed: its tab shows that and a retry.
  const std::optional<QString>& settlementsError() const { return settlementsError_; }
  const std::optional<QString>& error() const { return error_; }
  int tab() const { return tab_; }
  FinanceDashboard* dashboard() const { return dashboard_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  std::shared_ptr<CompanionSchoolRepository> repository_;
  BankCardActions* cards_;
  AppPageStates* states_;
  QPointer<FinanceDashboard> dashboard_;
  // The shell's floating bar: the tabs stay below it.
  QPointer<ChromeScope> chrome_;
  std::optional<FinanceData> data_;
  QList<SchoolSettlement> settlements_;
  std::optional<QString> settlementsError_;
  std::optional<QString> error_;
  int tab_ = 0;
  quint64 generation_ = 0;
};

}  // namespace brivel
