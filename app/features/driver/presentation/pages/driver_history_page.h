// "/driver/history": the driver's past trips, newest first, with a search over passenger, places
// and id and a status filter, both applied without a request; a tap opens the trip's detail.
#pragma once

#include <QWidget>

#include <memory>

#include "app/features/driver/domain/driver_models.h"

namespace brivel {

class AppChoiceChip;
class AppSearchField;
class DriverHistoryViewModel;
class DriverRepository;
class DriverTripList;

class DriverHistoryPage : public QWidget {
  Q_OBJECT
 public:
  explicit DriverHistoryPage(std::shared_ptr<DriverRepository> repository = nullptr, QWidget* parent = nullptr);

  DriverHistoryViewModel* viewModel() const { return viewModel_; }
  AppSearchField* searchField() const { return search_; }

 private:
  void render();

  DriverHistoryViewModel* viewModel_;
  AppSearchField* search_ = nullptr;
  QList<AppChoiceChip*> chips_;
  DriverTripList* list_ = nullptr;
  // The trips as loaded (shared with the view model's) and the positions the search and filter
  // leave, in the order shown.
  QList<DriverTrip> trips_;
  QList<int> shown_;
};

}  // namespace brivel
