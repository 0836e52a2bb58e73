// "/driver/upcoming": the reserve and service trips waiting for the driver and the accepted ones,
// in two tabs. Each card's small map is made the first time the card is painted (a web view per
// card is heavy) and kept, by trip, while the page lives; it is never inside a pressable.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "app/features/driver/presentation/view_models/driver_upcoming_view_model.h"


namespace brivel {

class DriverMapWidget;
class DriverTripList;
class UrlOpener;

struct DriverUpcomingTripsPageDeps {
  DriverUpcomingDeps viewModel;
  UrlOpener* opener = nullptr;  // the desktop's when null
  // False in tests that have no web engine: the cards keep an empty slot for their map.
  bool maps = true;
};

class DriverUpcomingTripsPage : public QWidget {
  Q_OBJECT
 public:
  explicit DriverUpcomingTripsPage(bool flag = true, DriverUpcomingTripsPageDeps deps = {}, QWidget* parent = nullptr);
  ~DriverUpcomingTripsPage() override;

  DriverUpcomingViewModel* viewModel() const { return viewModel_; }
  int mapsMade() const { return int(maps_.size()); }

  QCoro::Task<void> decide(DriverTrip trip, bool accept);
  QCoro::Task<bool> confirmAccept(DriverTrip trip);
  QCoro::Task<void> advance(DriverTrip trip);
  QCoro::Task<void> cancel(DriverTrip trip);
  QCoro::Task<void> open(DriverTrip trip, bool decide);

  // The card's map for `trip`, made on first call and kept.
  QWidget* mapFor(const DriverTrip& trip);

 private:
  void render();
  QWidget* buildCard(const DriverTrip& trip, bool pending);

  DriverUpcomingViewModel* viewModel_;
  UrlOpener* opener_;
  bool withMaps_;
  DriverTripList* list_ = nullptr;
  QWidget* tabs_ = nullptr;
  QWidget* content_ = nullptr;
  QHash<QString, QPointer<QWidget>> maps_;
};

}  // namespace brivel
