// "/<root>/finance" of the clinic, trainer and groomer: "درآمد", the shared finance dashboard fed
// with figures computed from the done reserves and the user's bank cards, and "تسویه‌ها", the
// platform's settlements, each opening a sheet with the reserves it paid.
//
// One load sequence per page (the newest load applies). A failed settlements read shows its
// failure in that tab with a retry, never an empty history, while the income figures still load.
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
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_records.h"

class QStackedLayout;

namespace brivel {

class AppCardGrid;
class BankCardActions;
class FinanceDashboard;
class HttpClient;
class RolePanelSession;
class RolePageBody;
class RoleRepository;

// The row of one settlement: "<amount> تومان", then its date, its reserve count and its card.
QString roleSettlementTitle(const RoleSettlement& settlement);
QString roleSettlementSubtitle(const RoleSettlement& settlement);
// The sheet's amount line, with the tracking code when there is one.
QString roleSettlementAmountLine(const RoleSettlement& settlement);
// One paid reserve of the sheet: "<customer> · <code>" (the code alone without a customer), the
// payment and the platform's share, and the provider's share.
QString roleSettlementItemTitle(const RoleSettlementItem& item);
QString roleSettlementItemSubtitle(const RoleSettlementItem& item);
QString roleSettlementItemShare(const RoleSettlementItem& item);

// The items of one settlement, read once when the sheet is made (not on each repaint).
class RoleSettlementSheet : public QWidget {
  Q_OBJECT
 public:
  RoleSettlementSheet(std::shared_ptr<RoleRepository> repository, RoleSettlement settlement, QWidget* parent = nullptr);

  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QList<RoleSettlementItem>>& items() const { return items_; }

 Q_SIGNALS:
  void loaded();

 private:
  QCoro::Task<void> load();
  void render();

  std::shared_ptr<RoleRepository> repository_;
  RoleSettlement settlement_;
  bool loading_ = true;
  std::optional<QString> error_;
  std::optional<QList<RoleSettlementItem>> items_;
  QWidget* body_;
};

// Opens the sheet of `settlement` over `context`'s window; completes when it closes.
QCoro::Task<void> showRoleSettlementSheet(QWidget* context, std::shared_ptr<RoleRepository> repository, RoleSettlement settlement);

class RoleSettlementList : public QWidget {
  Q_OBJECT
 public:
  using Refresh = std::function<QCoro::Task<void>()>;
  using Open = std::function<QCoro::Task<void>(QWidget* context, RoleSettlement settlement)>;
  // With `failure`, its sentence and a retry instead of the rows.
  RoleSettlementList(QList<RoleSettlement> settlements, std::optional<QString> failure, Refresh refresh, Open open, QWidget* parent = nullptr);

  int count() const { return int(settlements_.size()); }
  AppCardGrid* grid() const { return grid_; }
  // The row's tap: one sheet at a time, a second tap while one is open does nothing.
  void open(int index);
  bool sheetOpen() const { return sheetOpen_; }

 private:
  QCoro::Task<void> openTask(RoleSettlement settlement);

  QList<RoleSettlement> settlements_;
  Refresh refresh_;
  Open open_;
  AppCardGrid* grid_ = nullptr;
  bool sheetOpen_ = false;
};

struct RoleFinanceDeps {
  HttpClient* http = nullptr;  // the bank cards'; DioClient's when null
  // Opens a settlement's sheet; showRoleSettlementSheet when empty.
  RoleSettlementList::Open openSettlement;
};

class RoleFinancePage : public QWidget {
  Q_OBJECT
 public:
  RoleFinancePage(RolePanelSession& session, RoleProfile profile, RoleFinanceDeps deps = {}, QWidget* parent = nullptr);
  ~RoleFinancePage() override;

  QCoro::Task<void> load();
  void setTab(int tab);

  int tab() const { return tab_; }
  const std::optional<FinanceData>& data() const { return data_; }
  const std::optional<QString>& error() const { return error_; }
  const QList<RoleSettlement>& settlements() const { return settlements_; }
  const std::optional<QString>& settlementsError() const { return settlementsError_; }
  int loadsBegun() const { return sequence_; }
  FinanceDashboard* dashboard() const { return dashboard_; }
  RoleSettlementList* settlementList() const { return list_; }
  BankCardActions& cards() const { return *cards_; }

 private:
  void render();

  QPointer<RolePanelSession> session_;
  RoleProfile profile_;
  RoleFinanceDeps deps_;
  std::shared_ptr<RoleRepository> repository_;
  BankCardActions* cards_;
  RolePageBody* body_;
  QPointer<FinanceDashboard> dashboard_;
  QPointer<RoleSettlementList> list_;
  std::optional<FinanceData> data_;
  QList<RoleSettlement> settlements_;
  std::optional<QString> settlementsError_;
  std::optional<QString> error_;
  int tab_ = 0;
  int sequence_ = 0;
};

}  // namespace brivel
