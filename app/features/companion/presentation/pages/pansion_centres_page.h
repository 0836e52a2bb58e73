// "/pansion": the account's boarding centres as management cards, with a search, an add button
// and the filter chips. From a card the owner opens the centre's details, reserves, gallery,
// species and comments, edits it in the wizard, switches an approved centre on or off and deletes
// it. The state lives in CompanionPansionsViewModel; the page redraws on each of its changes.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

class AppPage;
class AppSearchField;
class CompanionPansionsViewModel;
class CompanionPansionRepository;
class PansionCentreWrites;

// How the page opens a centre's sheets and the wizard; the defaults are the application's own.
struct PansionCentreSheets {
  std::function<QCoro::Task<void>(QWidget*, PansionItem)> reserves, gallery, species, comments;
  // Pushes the wizard ("/pansion/wizard" or "?id=") and answers whether it saved.
  std::function<QCoro::Task<bool>(int id)> editor;
};

class CompanionPansionsPage : public QWidget {
  Q_OBJECT
 public:
  explicit CompanionPansionsPage(std::shared_ptr<CompanionPansionRepository> repository = {}, std::shared_ptr<PansionCentreWrites> writes = {},
                                 PansionCentreSheets sheets = {}, QWidget* parent = nullptr);
  ~CompanionPansionsPage() override;

  CompanionPansionsViewModel& viewModel() const { return *viewModel_; }
  AppSearchField* searchField() const { return search_; }

  QCoro::Task<void> toggle(PansionItem item, bool active);
  QCoro::Task<void> remove(PansionItem item);
  QCoro::Task<void> openEditor(int id = 0);
  void showDetails(const PansionItem& item);

 private:
  void render();
  QWidget* chips();
  QWidget* cards();

  std::shared_ptr<CompanionPansionRepository> repository_;
  PansionCentreSheets sheets_;
  CompanionPansionsViewModel* viewModel_;
  QWidget* states_;
  QPointer<AppPage> content_;
  AppSearchField* search_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* banner_ = nullptr;
  QWidget* cards_ = nullptr;
  // Centres whose delete question is open.
  QSet<int> asking_;
};

}  // namespace brivel
