// "/profiles": the panel selection hub every user reaches after sign-in and when leaving a panel.
// A greeting with the options menu, then one scrolling column: load notices, the activity card,
// staff invitations, the panel tiles, hints and the sign-out button.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/features/auth/presentation/view_models/role_selection_view_model.h"

class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AppButton;
struct AppMenuAction;
class RoleTileGrid;

class RoleSelectionPage : public QWidget {
  Q_OBJECT
 public:
  explicit RoleSelectionPage(RoleSelectionDeps deps = RoleSelectionDeps::processDefaults(), QWidget* parent = nullptr);
  ~RoleSelectionPage() override;

  RoleSelectionViewModel& viewModel() { return *viewModel_; }
  RoleTileGrid* grid() const;
  // The options menu's entries as they are offered now, in order (the labels).
  QStringList menuEntries() const;
  void triggerMenuEntry(const QString& label);

  QCoro::Task<void> signOut();
  QCoro::Task<bool> openActivity(BrivelInboxNotification notification);
  QCoro::Task<void> respond(CollaborationInvite invite, bool accept);

 private:
  struct MenuEntry {
    QString label;
    std::function<void()> action;
    bool danger = false;
  };

  void rebuild();
  QWidget* buildLoading();
  QWidget* buildError();
  QWidget* buildContent();
  QWidget* buildGreeting();
  QList<MenuEntry> menu() const;
  QList<AppMenuAction> menuActions() const;
  QCoro::Task<void> newRequest();
  QCoro::Task<void> createThrough(QString wizard, bool goToPansion);
  QCoro::Task<void> replayGuide();
  QCoro::Task<void> prepareNotifications();
  void onApplicationState(Qt::ApplicationState state);

  RoleSelectionDeps deps_;
  RoleSelectionViewModel* viewModel_;
  QVBoxLayout* root_;
  QPointer<QWidget> body_;
  QPointer<RoleTileGrid> grid_;
  QPointer<QWidget> menuButton_;
  QList<QPointer<AppButton>> signOutButtons_;
};

}  // namespace brivel
