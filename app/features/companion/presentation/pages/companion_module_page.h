// "/companion/packages", "/companion/team", "/companion/comments" and "/companion/finance": one
// page per module. Finance shows the shared finance dashboard with the centre's labels; the others
// a searchable, filterable grid of cards with their items' actions. Every change reloads the
// module from the server; nothing is patched on screen.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/features/companion/domain/companion_module_filters.h"

class QVBoxLayout;

namespace brivel {

class AppPageStates;
class AppSearchField;
class CompanionModuleViewModel;
class CompanionRepository;

struct CompanionModulePageSeams {
  std::function<QCoro::Task<bool>(QWidget* context, int id, CompanionModule module)> openEditor;
  std::function<QCoro::Task<bool>(QWidget* context, int serviceId)> openSchedule;
  static CompanionModulePageSeams defaults();
};

class CompanionModulePage : public QWidget {
  Q_OBJECT
 public:
  CompanionModulePage(CompanionModule module, QString title, std::shared_ptr<CompanionRepository> repository = {},
                      CompanionModulePageSeams seams = CompanionModulePageSeams::defaults(), QWidget* parent = nullptr);
  ~CompanionModulePage() override;

  // The module of a route's "module" argument ("packages" …); none for another text.
  static std::optional<CompanionModule> moduleNamed(const QString& name);

  CompanionModule module() const { return module_; }
  CompanionModuleViewModel* viewModel() const { return viewModel_; }
  AppSearchField* searchField() const { return search_; }
  FinanceDashboard* dashboard() const { return dashboard_; }
  // The items the grid shows now, in order.
  QList<CompanionPanelItem> shownItems() const;

  void setPackageFilter(CompanionPackageFilter filter);
  void setTeamFilter(CompanionTeamFilter filter);
  void setCommentFilter(CompanionCommentFilter filter);
  void selectService(std::optional<int> serviceId);
  // What the search field's submit does.
  void submitSearch();
  // The finance dashboard's callbacks over the view model, with their toasts.
  FinanceCallbacks financeCallbacks();

  QCoro::Task<void> remove(CompanionPanelItem item);
  QCoro::Task<void> openEditor(int id = 0);
  QCoro::Task<void> toggle(CompanionPanelItem item, bool active);
  QCoro::Task<void> showPackageDetails(CompanionPanelItem item);
  QCoro::Task<void> showTeamDetails(CompanionPanelItem item);
  QCoro::Task<void> showCommentDetails(CompanionPanelItem item);
  QCoro::Task<void> answerComment(CompanionPanelItem item);

 Q_SIGNALS:
  void changed();

 private:
  void render();
  QWidget* buildList();
  void fillList();
  QWidget* cardFor(const CompanionPanelItem& item);

  CompanionModule module_;
  QString title_;
  std::shared_ptr<CompanionRepository> repository_;
  CompanionModulePageSeams seams_;
  CompanionModuleViewModel* viewModel_;
  AppPageStates* states_;
  QPointer<QWidget> content_;
  QPointer<FinanceDashboard> dashboard_;
  QVBoxLayout* body_ = nullptr;
  AppSearchField* search_ = nullptr;
  QString appliedSearch_;
  CompanionPackageFilter packageFilter_ = CompanionPackageFilter::all;
  std::optional<int> selectedServiceId_;
  CompanionTeamFilter teamFilter_ = CompanionTeamFilter::all;
  CompanionCommentFilter commentFilter_ = CompanionCommentFilter::all;
};

}  // namespace brivel
