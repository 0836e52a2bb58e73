// "/dashboard": the seller's home. The setup checklist, the courier queue, the income with its
// 30-day line, three counters and the latest orders under a state filter. Loaded once on
// opening and again only on pull-to-refresh, retry and a change in the courier queue.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/dashboard/presentation/widgets/seller_setup_checklist.h"
#include "app/features/orders/data/models/product_order_enums.h"
#include "app/features/orders/presentation/widgets/miare_queue.h"

class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AnimatedCounter;
class AppChoiceChip;
class AppLineChart;
class AppStatTile;
class Clock;
class HttpClient;
class OrdersCubit;
class SellerDashboardViewModel;
struct SellerDashboardData;
struct SellerDashboardOrder;

struct DashboardHomeSeams {
  // Null: the application's client and clock.
  HttpClient* client = nullptr;
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  MiareQueueSeams queue;
  SellerSetupChecklistSeams checklist;
  // The router by default.
  std::function<void(QString location)> go;
};

class DashboardHomePage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTourId = QStringLiteral("store.dashboard");
  static inline const QString kUnavailable = QStringLiteral("اطلاعات داشبورد در دسترس نیست.");
  static constexpr int kShownOrders = 5;

  explicit DashboardHomePage(DashboardHomeSeams seams = {}, QWidget* parent = nullptr);
  ~DashboardHomePage() override;

  SellerDashboardViewModel& viewModel() const { return *viewModel_; }
  OrdersCubit* ordersCubit() const { return cubit_; }
  std::optional<ProductOrderState> filter() const { return filter_; }
  void setFilter(std::optional<ProductOrderState> state);
  // The recent orders the filter lets through, at most five.
  QList<SellerDashboardOrder> shownOrders() const;
  SellerSetupChecklist* checklist() const { return checklist_; }

 Q_SIGNALS:
  void rendered();

 private:
  void render();
  QWidget* buildContent(const SellerDashboardData& data);
  void fillContent(const SellerDashboardData& data);
  void fillOrders();

  DashboardHomeSeams seams_;
  SellerDashboardViewModel* viewModel_ = nullptr;
  OrdersCubit* cubit_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  std::optional<ProductOrderState> filter_;
  QPointer<QWidget> content_;
  QPointer<QWidget> placeholder_;
  QPointer<SellerSetupChecklist> checklist_;
  QPointer<AnimatedCounter> income_;
  QPointer<AppLineChart> chart_;
  QList<QPointer<AppStatTile>> tiles_;
  QList<QPair<std::optional<ProductOrderState>, QPointer<AppChoiceChip>>> chips_;
  QPointer<QVBoxLayout> orders_;
};

}  // namespace brivel
