// "/companion/services": the centre's service list. The in-person tab searches on the server,
// narrows the list by group and by a status or mode chip (in memory, kept across reloads),
// switches a service on or off, deletes it, opens its details and leads to the wizard. The
// online tab holds the consultation packages, which another part of the panel supplies.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/features/companion/domain/companion_service_records.h"

class QVBoxLayout;

namespace brivel {

class AppSearchField;
class AppPageStates;
class CompanionRepository;
class CompanionServicesViewModel;

struct CompanionServicesPageSeams {
  std::function<void(const QString& location)> navigate;
  // The online tab's content; without one, its empty state.
  std::function<QWidget*(QWidget* parent)> onlineTab;
  // The online tab's number of package groups.
  std::function<int()> onlineGroupCount;

  static CompanionServicesPageSeams defaults();
};

class CompanionServicesPage : public QWidget {
  Q_OBJECT
 public:
  enum class Tab { inPerson, online };

  explicit CompanionServicesPage(std::shared_ptr<CompanionRepository> repository = {},
                                 CompanionServicesPageSeams seams = CompanionServicesPageSeams::defaults(), QWidget* parent = nullptr);
  ~CompanionServicesPage() override;

  CompanionServicesViewModel* viewModel() const { return viewModel_; }
  AppSearchField* searchField() const { return search_; }
  Tab tab() const { return tab_; }
  int selectedGroup() const { return selectedGroup_; }
  CompanionServiceFilter filter() const { return filter_; }
  // The services the in-person tab shows now.
  QList<CompanionServiceItem> shownServices() const;

  void setTab(Tab tab);
  void selectGroup(int groupId);
  void setFilter(CompanionServiceFilter filter);
  // Asks first; only a yes deletes.
  QCoro::Task<void> deleteService(CompanionServiceItem item);
  QCoro::Task<void> showDetails(CompanionServiceItem item);
  QCoro::Task<void> refresh();

 Q_SIGNALS:
  void changed();

 private:
  void render();
  QWidget* buildContent();
  void fillTab();
  QWidget* serviceCard(const CompanionServiceItem& item, bool first);

  std::shared_ptr<CompanionRepository> repository_;
  CompanionServicesPageSeams seams_;
  CompanionServicesViewModel* viewModel_;
  AppPageStates* states_;
  QPointer<QWidget> content_;
  QVBoxLayout* tabHolder_ = nullptr;
  QVBoxLayout* tabBody_ = nullptr;
  AppSearchField* search_ = nullptr;
  QWidget* searchRow_ = nullptr;
  Tab tab_ = Tab::inPerson;
  int selectedGroup_ = 0;
  CompanionServiceFilter filter_ = CompanionServiceFilter::all;
};

}  // namespace brivel
