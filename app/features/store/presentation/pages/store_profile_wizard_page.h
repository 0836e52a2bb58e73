// "/store/wizard?step=n": edits the store profile in five steps (introduction, contact, location,
// preparation time, review). It reads the store through its own repository, uploads each picture
// to the file host as soon as it is picked (the logo and the banner each on their own), and on
// save writes the whole profile, marks it confirmed and leaves with true.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/widgets/app_wizard.h"
#include "app/features/store/domain/store_model.h"
#include "app/features/store/domain/store_profile_rules.h"
#include "app/features/store/presentation/widgets/store_brand_media.h"

namespace brivel {

class AppPageStates;
class HttpClient;
class Preferences;
class StoreRepository;

enum class StoreMediaKind { logo, banner };
inline size_t qHash(StoreMediaKind kind, size_t seed = 0) noexcept { return ::qHash(int(kind), seed); }

struct StoreWizardSeams {
  // Null: the application's client, file host and preferences.
  HttpClient* client = nullptr;
  QUrl fileHost;
  Preferences* preferences = nullptr;
  // The picture picker with its crop page (pickAndCropImage by default).
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(AppImageCropPreset preset, QString title)> pickImage;
  // The address picker (showBrivelAddressPicker by default).
  std::function<QCoro::Task<std::optional<BrivelAddressPickResult>>(QString address, std::optional<double> latitude,
                                                                    std::optional<double> longitude)>
      pickAddress;
  // Leaves the page (the router's pop with the result, else "/store", by default).
  std::function<void(bool saved)> exit;
};

class StoreProfileWizardPage : public QWidget {
  Q_OBJECT
 public:
  explicit StoreProfileWizardPage(int step = 0, StoreWizardSeams seams = {}, QWidget* parent = nullptr);
  ~StoreProfileWizardPage() override;

  QCoro::Task<void> load();
  void next();
  void back();
  void goTo(int target);
  QCoro::Task<void> pickImage(StoreMediaKind kind);
  QCoro::Task<void> pickAddress();
  QCoro::Task<void> save();

  int step() const { return step_; }
  bool loading() const { return loading_; }
  bool saving() const { return saving_; }
  bool uploading(StoreMediaKind kind) const { return uploading_.contains(kind); }
  const std::optional<QString>& stepError() const { return stepError_; }
  const std::optional<QString>& loadError() const { return loadError_; }
  const StoreWizardInput& input() const { return input_; }
  std::optional<int> uploadedId(StoreMediaKind kind) const;
  AppWizard* wizard() const { return wizard_; }
  StoreBrandMedia* brandMedia() const { return media_; }
  StoreRepository& repository() const { return *repository_; }
  // Something entered or a picture picked since the store was read, and not saved: leaving asks.
  bool hasUnsavedInput() const;

 Q_SIGNALS:
  void changed();

 private:
  StoreWizardInput validationInput() const;
  void render();
  void showStep();
  void setStepError(std::optional<QString> error);
  QWidget* introStep();
  QWidget* contactStep();
  QWidget* locationStep();
  QWidget* preparationStep();
  QWidget* reviewStep();
  void refreshMedia();
  void leave(bool saved);

  StoreWizardSeams seams_;
  // Shared with the requests it runs: a page that leaves mid-read must not free it under them.
  std::shared_ptr<StoreRepository> repository_;
  AppPageStates* states_;
  QPointer<AppWizard> wizard_;
  QPointer<StoreBrandMedia> media_;
  StoreWizardInput input_;
  std::optional<StoreModel> store_;
  bool loading_ = true;
  bool saving_ = false;
  QSet<StoreMediaKind> uploading_;
  std::optional<QString> stepError_;
  std::optional<QString> loadError_;
  int step_ = 0;
  int builtStep_ = -1;
  QHash<StoreMediaKind, QByteArray> pickedBytes_;
  QHash<StoreMediaKind, int> uploadedIds_;
  // The fields as read, before anything was entered.
  std::optional<StoreWizardInput> read_;
  QHash<StoreMediaKind, int> readIds_;
  bool saved_ = false;
};

}  // namespace brivel
