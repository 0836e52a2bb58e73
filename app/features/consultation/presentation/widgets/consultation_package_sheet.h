// The sheet in which a provider creates or edits one consultation package: cover picture, name,
// length, the channels offered with a price each, description and sale. The form keeps the
// values it opened with and the edited ones (an edit buffer); saving hands the edited ones to
// the repository's group save. A save that stopped midway keeps the packages it wrote as the
// group being edited, so saving again updates them instead of creating them twice.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/features/consultation/domain/companion_consultation_data.h"
#include "app/features/consultation/presentation/view_models/consultation_package_rules.h"

namespace brivel {

class AppButton;
class AppChoiceChip;
class AppHint;
class AppSwitch;
class AppSwitchTile;
class AppText;
class AppTextField;
class CompanionConsultationRepository;
class ConsultationPictureImage;

inline constexpr std::array<int, 5> kConsultationDurations{15, 30, 45, 60, 90};

class ConsultationPackageForm : public QWidget {
  Q_OBJECT
 public:
  ConsultationPackageForm(std::optional<ConsultationPackageGroup> group, std::shared_ptr<CompanionConsultationRepository> repository,
                          QWidget* parent = nullptr);

  const ConsultationPackageFormValues& applied() const { return applied_; }
  const ConsultationPackageFormValues& edited() const { return edited_; }
  bool dirty() const { return edited_ != applied_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& errorText() const { return error_; }
  // The group the next save updates: the one opened, plus what a failed save already wrote.
  const std::optional<ConsultationPackageGroup>& target() const { return target_; }
  QString title() const;

  AppTextField* nameField() const { return name_; }
  AppTextField* descriptionField() const { return description_; }
  AppTextField* priceField(ConsultationChannel c) const { return prices_.value(c); }
  AppSwitch* channelSwitch(ConsultationChannel c) const { return offered_.value(c); }
  QList<AppChoiceChip*> durationChips() const { return chips_; }
  AppSwitchTile* activeTile() const { return active_; }
  AppButton* saveButton() const { return save_; }

  // Runs the save (with the re-approval question when it applies). True when it saved.
  QCoro::Task<bool> save();
  // A picked picture: uploads it and shows it (the cover's tap picks through the crop page).
  QCoro::Task<void> usePicture(QByteArray bytes, QString fileName);
  void removePicture();

 Q_SIGNALS:
  void saved();

 private:
  QWidget* cover();
  QWidget* channelRow(ConsultationChannel channel);
  QCoro::Task<void> pickPicture();
  void setBusy(bool busy, bool uploading = false);
  void refresh();
  void keepSaved(const QList<ConsultationPackage>& saved, const QList<ConsultationChannel>& deleted);

  std::optional<ConsultationPackageGroup> group_;
  std::optional<ConsultationPackageGroup> target_;
  std::shared_ptr<CompanionConsultationRepository> repository_;
  ConsultationPackageFormValues applied_;
  ConsultationPackageFormValues edited_;
  std::optional<QString> pictureUrl_;
  QByteArray picked_;
  bool busy_ = false;
  bool uploading_ = false;
  std::optional<QString> error_;

  AppTextField* name_ = nullptr;
  AppTextField* description_ = nullptr;
  QMap<ConsultationChannel, AppTextField*> prices_;
  QMap<ConsultationChannel, AppSwitch*> offered_;
  QMap<ConsultationChannel, QWidget*> rows_;
  QList<AppChoiceChip*> chips_;
  AppSwitchTile* active_ = nullptr;
  AppHint* errorHint_ = nullptr;
  AppButton* save_ = nullptr;
  QWidget* cover_ = nullptr;
};

// Shows the form in a sheet; true when it saved, none when it was closed otherwise.
QCoro::Task<std::optional<bool>> showConsultationPackageSheet(QWidget* context, std::optional<ConsultationPackageGroup> group,
                                                              std::shared_ptr<CompanionConsultationRepository> repository);

}  // namespace brivel
