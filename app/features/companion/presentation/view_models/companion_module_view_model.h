// The state of one centre module page (packages, team, comments or finance): the last list or
// finance data, the ids whose switch is being saved, the finance action flag and the last
// failure. Loads are single-flight; the forced reload after an action starts even while a load
// runs, and only the newest load's answer is applied.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/finance/finance_data.h"
#include "app/features/companion/domain/companion_panel_data.h"

namespace brivel {

class CompanionRepository;

class CompanionModuleViewModel : public QObject {
  Q_OBJECT
 public:
  CompanionModuleViewModel(std::shared_ptr<CompanionRepository> repository, CompanionModule module, QObject* parent = nullptr);
  ~CompanionModuleViewModel() override;

  CompanionModule module() const { return module_; }
  const std::optional<CompanionModuleResult>& result() const { return result_; }
  const std::optional<FinanceData>& financeData() const { return financeData_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& message() const { return message_; }
  bool isFinanceBusy() const { return financeBusy_; }
  const QSet<int>& busyPackageIds() const { return busyPackageIds_; }
  const QSet<int>& busyMemberIds() const { return busyMemberIds_; }
  const std::optional<QString>& query() const { return query_; }
  const std::shared_ptr<CompanionRepository>& repository() const { return repository_; }

  // Nothing while a load runs. A given query is remembered; a call without one loads without a
  // search text and keeps the remembered one.
  QCoro::Task<void> load(std::optional<QString> query = std::nullopt);
  // The load after an action (a delete, an editor's save): it starts even while another runs,
  // and only the newest load's answer applies.
  QCoro::Task<void> reload(std::optional<QString> query);
  QCoro::Task<bool> setPackageActive(CompanionPanelItem item, bool active);
  QCoro::Task<bool> setTeamMemberActive(CompanionPanelItem item, bool active);
  QCoro::Task<bool> updateCentreComment(CompanionPanelItem item, QString answer, int statusId);
  QCoro::Task<std::optional<FinanceSettlement>> loadSettlement(int id);
  QCoro::Task<std::optional<FinanceBankCard>> loadBankCard(int id);
  QCoro::Task<bool> addBankCard(QString cardHolderName, QString cardNumber, QString shebaNumber);
  QCoro::Task<bool> updateBankCard(QString cardHolderName, QString cardNumber, int id, QString shebaNumber);
  QCoro::Task<bool> deleteBankCard(int id);
  QCoro::Task<bool> requestSettlement(int cardId);

  // The failure's own sentence without a "StateError: " prefix, else `fallback`.
  static QString failureText(std::exception_ptr error, const QString& fallback);

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<bool> switchActive(CompanionPanelItem item, bool active, bool package);
  QCoro::Task<bool> financeAction(std::function<QCoro::Task<void>()> action);

  std::shared_ptr<CompanionRepository> repository_;
  CompanionModule module_;
  std::optional<CompanionModuleResult> result_;
  std::optional<FinanceData> financeData_;
  bool loading_ = false;
  std::optional<QString> message_;
  bool financeBusy_ = false;
  QSet<int> busyPackageIds_;
  QSet<int> busyMemberIds_;
  std::optional<QString> query_;
  quint64 generation_ = 0;
};

}  // namespace brivel
