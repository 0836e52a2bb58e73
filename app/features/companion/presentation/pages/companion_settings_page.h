// "/companion/settings": the centre's public profile. Name, phone, summary, description, the
// address with its map point and the two pictures are edited here; what only support sets
// (active, shown on the site, the referral code) and the review state are shown. Each text keeps
// what the last load applied and what the user made of it, so a reload (pull, the header's
// button, two loads racing) refreshes only the untouched fields and keeps uploaded pictures until
// a save; the newest load alone applies.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/features/companion/domain/companion_settings_data.h"

class QVBoxLayout;

namespace brivel {

class AppAddressField;
class AppPageStates;
class AppTextField;
class CompanionRepository;
class SettingsHeader;
class SettingsMediaPicker;
class SettingsSaveBar;

// What the page asks of the world; tests put their own in place.
struct CompanionSettingsPageSeams {
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(QWidget*, AppImageCropPreset, QString title)> pickPicture;
  std::function<QCoro::Task<std::optional<BrivelAddressPickResult>>(QWidget*, QString, std::optional<double>, std::optional<double>)> pickAddress;
  std::function<void(const QString& location)> navigate;

  // The cropper, the map's address page and the application's router.
  static CompanionSettingsPageSeams defaults();
};

class CompanionSettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit CompanionSettingsPage(std::shared_ptr<CompanionRepository> repository = {},
                                 CompanionSettingsPageSeams seams = CompanionSettingsPageSeams::defaults(), QWidget* parent = nullptr);
  ~CompanionSettingsPage() override;

  const std::optional<CompanionSettingsData>& data() const { return data_; }
  const CompanionSettingsForm& form() const { return form_; }
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  std::optional<CompanionMediaKind> uploading() const { return uploading_; }
  const QHash<CompanionMediaKind, int>& uploadedPictureIds() const { return uploaded_; }

  QCoro::Task<void> load();
  QCoro::Task<void> save();
  QCoro::Task<void> pickImage(CompanionMediaKind kind);
  QCoro::Task<void> pickAddress();

 Q_SIGNALS:
  // Any change of what the page shows.
  void changed();

 private:
  void render();
  QWidget* buildBody();
  QWidget* picturesBlock();
  void showRecord();
  void showFormValues();
  void setBusy();
  std::optional<QString> shownPictureUrl(CompanionMediaKind kind) const;

  std::shared_ptr<CompanionRepository> repository_;
  CompanionSettingsPageSeams seams_;
  std::optional<CompanionSettingsData> data_;
  CompanionSettingsForm form_;
  bool loading_ = true;
  std::optional<QString> loadError_;
  bool saving_ = false;
  std::optional<CompanionMediaKind> uploading_;
  // Picked and uploaded since the last save; a reload keeps them.
  QHash<CompanionMediaKind, QByteArray> picked_;
  QHash<CompanionMediaKind, int> uploaded_;
  quint64 loadGeneration_ = 0;

  AppPageStates* states_;
  QPointer<QWidget> body_;
  QHash<CompanionSettingsText, AppTextField*> fields_;
  AppAddressField* address_ = nullptr;
  QHash<CompanionMediaKind, SettingsMediaPicker*> pictures_;
  SettingsSaveBar* saveBar_ = nullptr;
  SettingsHeader* header_ = nullptr;
  QVBoxLayout* statusRows_ = nullptr;
  std::optional<std::tuple<bool, bool, QString>> shownStatus_;
};

}  // namespace brivel
