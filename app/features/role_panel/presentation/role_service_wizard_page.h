// The service wizard page of the clinic, trainer and groomer: the five steps on the kit's wizard
// frame over one RoleServiceWizard, whose step body is built when the step changes; a pick, a
// package, a duration or a person changing refills only the part that shows it, in place. Saving writes through
// saveRoleService and keeps its progress for a retry.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/core/widgets/app_text_field.h"
#include "app/features/role_panel/data/role_service_save.h"
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_service_wizard.h"

class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppHint;
class AppWizard;
class AppTextField;
class RoleRepository;

class RoleServiceWizardPage : public QWidget {
  Q_OBJECT
 public:
  RoleServiceWizardPage(const RolePanelDescriptor& descriptor, std::shared_ptr<RoleRepository> repository, RoleProfile profile, RoleWizardRoute route,
                        QWidget* parent = nullptr);

  const RoleServiceWizard& state() const { return *wizard_; }
  bool loading() const { return loading_; }
  bool saving() const { return saving_; }
  AppWizard* frame() const { return frame_; }
  AppTextField* descriptionField() const { return description_; }

  QCoro::Task<void> load();
  // The forward action: the next step, or the save on the review.
  QCoro::Task<void> next();
  void goTo(int step);
  void pick(const RoleCatalogItem& item);
  QCoro::Task<void> editPackage(std::optional<qsizetype> index);
  void removePackage(qsizetype index);
  void toggleUser(qint64 userId);
  QCoro::Task<void> pickCustomDuration();
  QCoro::Task<bool> save();
  // Leaves: back to the list, or to whoever opened the page.
  std::function<void(bool saved)> onExit;

 private:
  void render();
  QWidget* stepBody();
  QWidget* serviceStep();
  QWidget* packagesStep();
  QWidget* durationStep();
  QWidget* extraStep();
  QWidget* reviewStep();
  QWidget* serviceIntro();
  QWidget* catalogGrid();
  QWidget* packageTiles();
  QWidget* durationGrid();
  QString durationHintText() const;
  QWidget* peopleCards();
  void refreshStep();
  static QWidget* slotFor(QVBoxLayout* column, QPointer<QWidget>& slot);
  static void refill(QWidget* slot, QWidget* content);
  static QList<QWidget*> focusable(QWidget* slot);
  void exit(bool saved);

  const RolePanelDescriptor& descriptor_;
  std::shared_ptr<RoleRepository> repository_;
  RoleProfile profile_;
  std::shared_ptr<RoleServiceWizard> wizard_;
  std::shared_ptr<RoleSaveDoubts> doubts_ = std::make_shared<RoleSaveDoubts>();
  bool loading_ = true;
  bool saving_ = false;
  int loadGeneration_ = 0;
  QStackedLayout* stack_;
  QWidget* placeholder_;
  AppWizard* frame_;
  QPointer<AppTextField> description_;
  int builtStep_ = -1;
  bool shownOnline_ = false;
  // The parts of the shown step that change in place.
  QPointer<QWidget> intro_;
  QPointer<QWidget> choices_;
  QPointer<AppButton> addPackage_;
  QPointer<AppHint> durationHint_;
  QPointer<QWidget> failed_;  // the error view of a first load that failed
};

}  // namespace brivel
