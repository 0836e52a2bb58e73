// "/driver/history": the driver's past trips, newest first, with a search over passenger, places
// and id and a status filter, both applied without a request; a tap opens the trip's detail.
#pragma once

#include <QWidget>

#include <memory>

class QScrollArea;
class QStackedLayout;

namespace brivel {

class AppChoiceChip;
class AppSearchField;
class DriverHistoryViewModel;
class DriverRepository;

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
  QStackedLayout* stack_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* state_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace brivel
