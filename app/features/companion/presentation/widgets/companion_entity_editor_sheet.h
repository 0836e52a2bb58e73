// The entity editor: the bottom sheet in which the centre makes or edits a service, a package, a
// team member (an invitation by mobile) or a boarding centre. `showCompanionEntityEditor` opens it,
// or the boarding wizard for a boarding centre. A draft that cannot be read shows its error and a
// retry; a failed picture upload shows the saved picture again.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/features/companion/domain/companion_entity_draft.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppTextField;
class CompanionEditorViewModel;
class CompanionRepository;
class PackageModePricingController;

struct CompanionEditorSeams {
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(QWidget* context)> pickPicture;
  // The boarding wizard's push; its answer is the wizard's result.
  std::function<QCoro::Task<QVariant>(QString location)> push;
  static CompanionEditorSeams defaults();
};

class CompanionEntityEditorSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxExpertises = 10;

  CompanionEntityEditorSheet(CompanionModule module, int id, std::shared_ptr<CompanionRepository> repository = {},
                             CompanionEditorSeams seams = CompanionEditorSeams::defaults(), QWidget* parent = nullptr);
  ~CompanionEntityEditorSheet() override;

  CompanionEditorViewModel* viewModel() const { return viewModel_; }
  PackageModePricingController* pricing() const { return pricing_; }
  AppTextField* field(const QString& key) const;
  const QList<int>& expertiseIds() const { return expertiseIds_; }
  std::optional<int> stateId() const { return stateId_; }
  std::optional<int> cityId() const { return cityId_; }
  std::optional<int> pictureId() const { return pictureId_; }
  bool isUploading() const { return uploading_; }
  bool showsPickedPicture() const { return !pickedBytes_.isEmpty(); }

  void toggleExpertise(int id);
  void chooseState(int id);
  void chooseCity(int id) { cityId_ = id; }
  void chooseAssistance(int id) { assistanceId_ = id; }
  void chooseCompanionType(int id) { companionTypeId_ = id; }
  void choosePackageService(int id);
  void setSizes(QStringList sizes) { sizes_ = std::move(sizes); }
  void setFlag(const QString& key, bool value);
  QCoro::Task<void> pickPicture();
  // The first failing rule's sentence, or none.
  std::optional<QString> validate() const;
  // The loaded draft with the form's values.
  CompanionEntityDraft editedDraft() const;
  QCoro::Task<void> save();

  static QWidget* framed(CompanionEntityEditorSheet* sheet);

 Q_SIGNALS:
  void changed();

 private:
  void render();
  void initialize(const CompanionEntityDraft& draft);
  void buildForm();
  void fillSlots();
  AppTextField* addField(const QString& key, const QString& label, const QString& hint, int lines, QWidget* parent);
  QWidget* section(const QString& title, const QString& subtitle, QList<QWidget*> children);

  std::shared_ptr<CompanionRepository> repository_;
  CompanionEditorSeams seams_;
  CompanionModule module_;
  int id_;
  CompanionEditorViewModel* viewModel_;
  QVBoxLayout* column_;
  QWidget* form_ = nullptr;
  QVBoxLayout* cities_ = nullptr;
  QVBoxLayout* picture_ = nullptr;
  QVBoxLayout* services_ = nullptr;
  QVBoxLayout* expertises_ = nullptr;
  QVBoxLayout* footer_ = nullptr;
  QHash<QString, AppTextField*> fields_;
  PackageModePricingController* pricing_ = nullptr;
  bool initialized_ = false;
  bool active_ = true;
  bool singlePackage_ = false;
  bool school_ = false;
  bool showToSite_ = true;
  QStringList sizes_;
  std::optional<int> assistanceId_;
  std::optional<int> packageServiceId_;
  std::optional<int> companionTypeId_;
  std::optional<int> stateId_;
  std::optional<int> cityId_;
  std::optional<int> pictureId_;
  QList<int> expertiseIds_;
  QByteArray pickedBytes_;
  bool uploading_ = false;
};

// The editor of `module`'s entity `id` (below 1: a new one); true when something was saved.
QCoro::Task<bool> showCompanionEntityEditor(QWidget* context, int id, CompanionModule module, std::shared_ptr<CompanionRepository> repository = {},
                                            CompanionEditorSeams seams = CompanionEditorSeams::defaults());

}  // namespace brivel
