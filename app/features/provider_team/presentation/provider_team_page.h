// "/provider-team": the owner's admins and roles in two tabs, with the invite, role-change,
// enable or disable and remove actions on each admin's card and the edit and delete actions on
// each role's; templates are shown, never edited.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include "app/features/provider_team/presentation/provider_team_view_model.h"

class QStackedWidget;

namespace brivel {

class AppPage;

class ProviderTeamPage : public QWidget {
  Q_OBJECT
 public:
  // `client` null: the process's DioClient; `acting` null: the process's.
  explicit ProviderTeamPage(HttpClient* client = nullptr, const ProviderActing* acting = nullptr, QWidget* parent = nullptr);

  ProviderTeamViewModel& viewModel() { return *model_; }

  // The card actions, as their menus run them.
  QCoro::Task<void> invite();
  QCoro::Task<void> changeRole(ProviderStaffMember member);
  QCoro::Task<void> deleteStaff(ProviderStaffMember member);
  QCoro::Task<void> editRole(std::optional<ProviderRole> role);
  QCoro::Task<void> deleteRole(ProviderRole role);

 private:
  void render();
  QList<QWidget*> staffBlocks();
  QList<QWidget*> roleBlocks();
  QWidget* staffCard(const ProviderStaffMember& member);
  QWidget* roleCard(const ProviderRole& role);
  QWidget* templateCard(const ProviderRole& role);
  void goBack();

  ProviderTeamViewModel* model_;
  QStackedWidget* body_;
  QWidget* loading_;
  QWidget* failed_ = nullptr;
  AppPage* page_;
};

}  // namespace brivel
