// "/driver/wallet": the driver's income as the shared finance screen, its ledger built on the
// device from the completed trips (the panel has no finance endpoint), and the bank cards.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/finance/finance_data.h"
#include "app/features/driver/domain/driver_models.h"

namespace brivel {

class AppPageStates;
class BankCardActions;
class DriverRepository;
class FinanceDashboard;

// One ledger row per completed trip; the shares are the trip's own when the server gave them.
FinanceTransaction driverWalletTransaction(const DriverTrip& trip);
FinanceData driverWalletData(const QList<DriverTrip>& history);

class DriverWalletPage : public QWidget {
  Q_OBJECT
 public:
  explicit DriverWalletPage(std::shared_ptr<DriverRepository> repository = nullptr, BankCardActions* cards = nullptr, QWidget* parent = nullptr);
  ~DriverWalletPage() override;

  const std::optional<FinanceData>& data() const { return data_; }
  const std::optional<QString>& error() const { return error_; }
  QCoro::Task<void> load();

 private:
  void render();

  std::shared_ptr<DriverRepository> repository_;
  BankCardActions* cards_;
  AppPageStates* states_;
  QPointer<FinanceDashboard> dashboard_;
  std::optional<FinanceData> data_;
  std::optional<QString> error_;
  quint64 generation_ = 0;
};

}  // namespace brivel
