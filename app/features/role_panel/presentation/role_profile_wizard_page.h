// "/<root>/wizard?edit=1&step=n&from=companion": the five-step profile wizard of the clinic,
// trainer and groomer panels on AppWizard over RoleProfileWizardModel. A step's body is built
// only when the step changes; an upload, a city list, the zones or a look-up answering update
// their own widget in place, so a field being typed keeps its focus and caret.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/core/widgets/app_wizard.h"
#include "app/features/role_panel/presentation/role_profile_wizard_model.h"

namespace brivel {

class AppPageStates;
class AppPickerField;
class AppText;
class AppTextField;
class SettingsMediaPicker;

// What a test replaces; empty members are the application's own pickers and router.
struct RoleWizardSeams {
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(QString title)> pickImage;
  std::function<QCoro::Task<std::optional<BrivelAddressPickResult>>(QString address, std::optional<double> latitude,
                                                                    std::optional<double> longitude)>
      pickAddress;
  // A single choice among `items`; none when dismissed.
  std::function<QCoro::Task<std::optional<CompanionLookupOption>>(QString title, QList<CompanionLookupOption> items,
                                                                  std::optional<CompanionLookupOption> selected)>
      pickOption;
  std::function<QCoro::Task<std::optional<QList<qint64>>>(QString title, QList<CompanionLookupOption> items, QList<qint64> selected)> pickMany;
  // The zone picker over the wizard's look-ups (pickServiceZone by default).
  std::function<QCoro::Task<std::optional<ServiceZonePick>>(std::optional<ServiceZoneCity> city)> pickZone;
  std::function<QCoro::Task<bool>(QString title, QString message, QString confirm)> confirm;
  std::function<void(bool saved)> exit;
};

class RoleProfileWizardPage : public QWidget {
  Q_OBJECT
 public:
  RoleProfileWizardPage(RolePanelSession& session, RoleWizardOptions options, RoleWizardSeams seams = {}, QWidget* parent = nullptr);
  ~RoleProfileWizardPage() override;

  RoleProfileWizardModel& model() const { return *model_; }
  AppWizard* wizard() const { return wizard_; }

  QCoro::Task<void> pickImage();
  QCoro::Task<void> pickState();
  QCoro::Task<void> pickCity();
  QCoro::Task<void> pickAddress();
  QCoro::Task<void> pickPets();
  QCoro::Task<void> addZone(std::optional<int> index = std::nullopt);
  QCoro::Task<void> save();
  void next();
  void back();

 Q_SIGNALS:
  void left(bool saved);

 private:
  void render();
  void showStep();
  void refreshPicture();
  void refreshCities();
  void refreshZones();
  void refreshPets();
  void leave(bool saved);
  QWidget* frame(const QString& heading, const QString& hint, QList<QWidget*> parts);
  AppTextField* field(const QString& name, const QString& label, const QString& hint, QString* target, int lines = 1,
                      bool leftToRight = false, bool number = false);
  QWidget* introStep();
  QWidget* locationStep();
  QWidget* methodStep();
  QWidget* rulesStep();
  QWidget* reviewStep();

  RoleProfileWizardModel* model_;
  RoleWizardSeams seams_;
  AppPageStates* states_;
  QPointer<AppWizard> wizard_;
  int builtStep_ = -1;
  // The parts of the shown step that change in place.
  QPointer<SettingsMediaPicker> logo_;
  QPointer<AppPickerField> stateField_;
  QPointer<AppPickerField> cityField_;
  QPointer<QWidget> zoneSlot_;
  QPointer<QWidget> capacityField_;
  QPointer<AppText> maxPetsValue_;
  QPointer<AppPickerField> petsField_;
  QPointer<QWidget> locationButton_;
  bool leftPage_ = false;
};

// The route's body: a page over `session` (which outlives every page).
std::function<QWidget*(bool edit, int step, bool fromCompanion)> roleProfileWizardRoute(RolePanelSession& session);

}  // namespace brivel
