// "/driver", the driver's live desk: today's income and trips, the reserved trips ahead, the map
// with the trip in focus, and at the bottom the ready or the offline card. While offers wait the
// offer sheet stays up over the whole window (the window shows through, undimmed, but takes no
// input). The page keeps its view model in step with the shell's online flag and turns the
// driver's actions into its operations with confirmations and toasts.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/features/driver/presentation/view_models/driver_dashboard_view_model.h"

class QStackedLayout;

namespace brivel {

class AppStatTile;
class ActiveTripSheet;
class AppText;
class DriverMapActions;
class DriverMapWidget;
class DriverOnlineState;
class NewTripOfferSheet;
class UrlOpener;

struct DriverDashboardPageDeps {
  DriverDashboardDeps viewModel;
  DriverOnlineState* online = nullptr;  // the process's when null
  UrlOpener* opener = nullptr;          // the desktop's when null
};

class DriverDashboardPage : public QWidget {
  Q_OBJECT
 public:
  explicit DriverDashboardPage(DriverDashboardPageDeps deps = {}, QWidget* parent = nullptr);
  ~DriverDashboardPage() override;

  DriverDashboardViewModel* viewModel() const { return viewModel_; }
  DriverMapActions* mapActions() const { return actions_; }
  DriverMapWidget* map() const { return map_; }
  NewTripOfferSheet* offerSheet() const;
  bool isOfferSheetOpen() const { return sheetOpen_; }
  double offerSheetHeight() const { return sheetHeight_; }
  // What the map is told to keep clear at the bottom.
  double fitBottomPadding() const;

  QCoro::Task<void> acceptOffer(DriverTrip trip);
  QCoro::Task<void> rejectOffer(DriverTrip trip);
  QCoro::Task<bool> locate();
  ActiveTripSheet* tripSheet() const { return tripSheet_; }

 private:
  void render();
  void syncOfferSheet();
  QCoro::Task<void> openOfferSheet();
  void onGlobalOnlineChanged();
  void onSheetHeight(double height);
  QWidget* buildDesk();
  QWidget* buildPending();
  void renderTripSheet(bool running);
  QCoro::Task<void> nextStage();
  QCoro::Task<void> confirmCash(qint64 tripId);

  std::shared_ptr<DriverRepository> repository_;
  DriverDashboardViewModel* viewModel_;
  DriverOnlineState& online_;
  UrlOpener* opener_;
  DriverMapActions* actions_;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* pending_ = nullptr;
  AppText* pendingMessage_ = nullptr;
  QWidget* desk_ = nullptr;
  AppStatTile* income_ = nullptr;
  AppStatTile* trips_ = nullptr;
  QWidget* banner_ = nullptr;
  AppText* bannerText_ = nullptr;
  QWidget* mapArea_ = nullptr;
  DriverMapWidget* map_ = nullptr;
  QWidget* readyCard_ = nullptr;
  AppText* readyTitle_ = nullptr;
  AppText* readyBody_ = nullptr;
  QWidget* offlineCard_ = nullptr;
  ActiveTripSheet* tripSheet_ = nullptr;
  bool sheetOpen_ = false;
  bool sheetClosing_ = false;
  QPointer<NewTripOfferSheet> sheet_;
  double sheetHeight_ = 0;
};

}  // namespace brivel
