// "/companion/services": the centre's service list. The in-person tab searches on the server,
// narrows the list by group and by a status or mode chip (in memory, kept across reloads),
// switches a service on or off, deletes it, opens its details and leads to the wizard. The
// online tab holds the centre's online switch and its consultation package groups.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/features/companion/domain/companion_service_records.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppSearchField;
class AppPageStates;
class Clock;
class CompanionConsultationRepository;
class CompanionRepository;
class CompanionServicesViewModel;
class ConsultationOnlineSwitch;
class ConsultationPackageGroupsModel;
class ConsultationPackagesSection;
class TimerSource;

struct CompanionServicesPageSeams {
  std::function<void(const QString& location)> navigate;
  // A consultation repository of the signed-in centre; asked once for the package groups and once
  // for the online switch, which keeps its own. Empty: one on DioClient's client.
  std::function<std::shared_ptr<CompanionConsultationRepository>()> consultation;
  // The online switch's clock and timers; null: the system's.
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;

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
  ConsultationPackageGroupsModel& packageGroups() const { return *groups_; }
  // Built the first time the online tab shows; null before.
  ConsultationOnlineSwitch* onlineSwitch() const { return onlineSwitch_; }
  AppButton* newPackageButton() const { return newPackage_; }
  ConsultationPackagesSection* packagesSection() const { return section_; }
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
  void groupsChanged();
  QWidget* onlineTab();
  void fillOnlineList();
  QWidget* serviceCard(const CompanionServiceItem& item, bool first);

  std::shared_ptr<CompanionRepository> repository_;
  CompanionServicesPageSeams seams_;
  CompanionServicesViewModel* viewModel_;
  ConsultationPackageGroupsModel* groups_;
  AppPageStates* states_;
  QPointer<QWidget> content_;
  QVBoxLayout* tabHolder_ = nullptr;
  QVBoxLayout* tabBody_ = nullptr;
  AppSearchField* search_ = nullptr;
  QWidget* searchRow_ = nullptr;
  // The online tab lives as long as the page once built, so its switch keeps its state and timers.
  QPointer<QWidget> online_;
  QVBoxLayout* onlineList_ = nullptr;
  ConsultationOnlineSwitch* onlineSwitch_ = nullptr;
  AppButton* newPackage_ = nullptr;
  ConsultationPackagesSection* section_ = nullptr;
  Tab tab_ = Tab::inPerson;
  int selectedGroup_ = 0;
  CompanionServiceFilter filter_ = CompanionServiceFilter::all;
};

}  // namespace brivel
