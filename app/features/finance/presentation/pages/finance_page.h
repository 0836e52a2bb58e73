// The seller's finance screen ("/finance" in the seller panel): the finance dashboard with the
// seller's labels over FinanceRepository's combined load, and the dashboard's card actions run
// directly on a BankCardService, each with a toast and, after a success, a full reload.
//
// Screens: a skeleton of five rows while the first load runs; after a failed first load an
// error hint with "تلاش دوباره"; otherwise the dashboard, with the load's warning (the parts that
// could not be read) in a hint above it. A reload while data is shown keeps the dashboard on
// screen; a failed one keeps the old data and says nothing. Only the newest load applies.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/finance/finance_data.h"
#include "app/core/finance/widgets/finance_dashboard.h"

namespace brivel {

class AppHint;
class AppPageStates;
class BankCardService;
class Clock;
class FinanceRepository;
class HttpClient;

class FinancePage : public QWidget {
  Q_OBJECT
 public:
  enum class Screen { loading, error, dashboard };

  // Over DioClient::instance().
  explicit FinancePage(QWidget* parent = nullptr);
  // Over `transport` (which must outlive the page); `clock` gives the ledger's now.
  FinancePage(HttpClient& transport, Clock* clock, QWidget* parent = nullptr);
  ~FinancePage() override;

  // Loads or reloads the finance data; never fails.
  QCoro::Task<void> load();

  Screen screen() const;
  const std::optional<FinanceData>& data() const { return data_; }
  const std::optional<QString>& warning() const { return warning_; }
  const std::optional<QString>& error() const { return error_; }
  bool isLoading() const { return loading_; }
  bool isBusy() const { return busy_; }
  FinanceDashboard* dashboard() const { return dashboard_; }
  // What the dashboard was given: the card actions, the refresh and the settlement details.
  const FinanceCallbacks& callbacks() const { return callbacks_; }

 Q_SIGNALS:
  // After every change of the fields above.
  void changed();

 private:
  QCoro::Task<bool> run(QCoro::Task<void> action, QString successText);
  void setBusy(bool busy);
  void render();
  QWidget* errorBlock();

  FinanceCallbacks makeCallbacks();

  std::unique_ptr<FinanceRepository> repository_;
  std::unique_ptr<BankCardService> cardService_;
  Clock* clock_;
  std::optional<FinanceData> data_;
  std::optional<QString> warning_;
  std::optional<QString> error_;
  bool loading_ = true;
  bool busy_ = false;
  quint64 loadGeneration_ = 0;
  FinanceCallbacks callbacks_;
  AppPageStates* states_;
  QPointer<QWidget> content_;
  FinanceDashboard* dashboard_ = nullptr;
  AppHint* warningHint_ = nullptr;
};

}  // namespace brivel
