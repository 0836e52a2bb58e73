// "/pansion/wizard[?id=]": creates or edits a boarding centre in five steps (kind, introduction,
// address and hours, rates with the accepted species, review). The state and every rule live in
// PansionWizardState; the page draws the current step and hands the state its dialogs, toasts
// and exit. Closes with true once a save went through.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/widgets/app_wizard.h"
#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/domain/pansion_centre_draft.h"

namespace brivel {

class AppWizard;
class CompanionPansionRepository;
class PansionCentreWrites;
class PansionWizardState;

class CompanionPansionWizardPage : public QWidget {
  Q_OBJECT
 public:
  explicit CompanionPansionWizardPage(int id, std::shared_ptr<CompanionPansionRepository> repository = {}, std::shared_ptr<PansionCentreWrites> writes = {},
                                      QWidget* parent = nullptr);
  ~CompanionPansionWizardPage() override;

  PansionWizardState& state() const { return *state_; }
  AppWizard* wizard() const { return wizard_; }
  // Something entered since the centre was read, and not saved: leaving asks first.
  bool hasUnsavedInput() const;

 private:
  void render();
  void showStep();
  QWidget* typeStep();
  QWidget* introStep();
  QWidget* locationStep();
  QWidget* detailsStep();
  QWidget* reviewStep();
  QCoro::Task<void> pickImage();
  QCoro::Task<void> addGalleryImage();
  QCoro::Task<void> pickState();
  QCoro::Task<void> pickCity();
  QCoro::Task<void> pickAddress();
  QCoro::Task<void> pickTime(bool opening);
  QCoro::Task<void> editRate(int speciesId, QString label, std::optional<PansionPetItem> row);
  QCoro::Task<void> offerSupport(QString message);
  void exit(bool saved);

  PansionWizardState* state_;
  QWidget* states_;
  QPointer<AppWizard> wizard_;
  int shownStep_ = -1;
  int builtStep_ = -1;
  bool rebuild_ = false;
  // The centre as read, before anything was entered.
  struct Entered {
    PansionDraft draft;
    QList<PansionPetItem> petRows;
    QList<int> galleryIds;
  };
  std::optional<Entered> read_;
  Entered entered() const;
};

}  // namespace brivel
