// The sheet in which a clinic, trainer or groomer writes one package of a service: its picture,
// name, pet sizes, price rows (one per delivery mode, the one online price, or one price and a
// deposit for a role without modes) and a note. It stores nothing: submitting hands the package
// back to the wizard, which saves it with the service. Only a picked picture is uploaded at
// once, one at a time; an upload that ends after the sheet closed changes nothing.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/features/role_panel/domain/role_package_form.h"

namespace brivel {

class AppButton;
class AppHint;
class AppMoneyTile;
class AppSwitch;
class AppText;
class AppTextField;
class PetSizeSelector;
class RolePackageImageBox;
class RolePayTiles;
class RoleRepository;
class TintedFrame;

// The card that edits one mode's row in place; its own typing repaints only itself.
class RoleModeEditor : public QWidget {
  Q_OBJECT
 public:
  RoleModeEditor(const RolePanelDescriptor& descriptor, RolePackageForm* form, qsizetype index, bool inProfile, QWidget* parent = nullptr);

  RoleModeRow& row() const { return form_->rows[index_]; }
  AppSwitch* enabledSwitch() const { return switch_; }
  AppTextField* priceField() const { return price_; }
  AppTextField* prepayField() const { return prepay_; }
  AppTextField* stayField() const { return stay_; }
  AppTextField* dailyField() const { return daily_; }
  AppTextField* sessionsField() const { return sessions_; }
  RolePayTiles* payTiles() const { return pay_; }
  // The boarding calculator's total and in-app part, as shown; empty while it is hidden.
  QString boardingTotalText() const;
  QString boardingOnlineText() const;
  bool showsLegacyHint() const;
  bool showsOverDepositHint() const;
  // Shows the row as it now is (after a submit changed its flags).
  void refresh();

 Q_SIGNALS:
  void toggled();

 private:
  AppTextField* amountField(const QString& label, const QString& hint, QString RoleModeRow::*text);

  const RolePanelDescriptor& descriptor_;
  RolePackageForm* form_;
  qsizetype index_;
  TintedFrame* frame_;
  AppSwitch* switch_;
  QWidget* body_;
  AppTextField* price_ = nullptr;
  AppTextField* prepay_ = nullptr;
  AppTextField* stay_ = nullptr;
  AppTextField* daily_ = nullptr;
  AppTextField* sessions_ = nullptr;
  AppHint* legacy_ = nullptr;
  QWidget* calculator_ = nullptr;
  AppMoneyTile* total_ = nullptr;
  AppMoneyTile* totalOnline_ = nullptr;
  AppHint* overDeposit_ = nullptr;
  RolePayTiles* pay_ = nullptr;
};

class RolePackageSheet : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kUploadFailed = QStringLiteral("آپلود تصویر انجام نشد: ");

  RolePackageSheet(const RolePanelDescriptor& descriptor, QList<int> allowedModes, double percent, std::optional<RolePackage> package,
                   QList<int> profileModes, std::shared_ptr<RoleRepository> repository, QString serviceName, QWidget* parent = nullptr);

  const RolePackageForm& form() const { return form_; }
  QString title() const;
  AppTextField* nameField() const { return name_; }
  AppTextField* noteField() const { return note_; }
  PetSizeSelector* sizeSelector() const { return sizes_; }
  RolePackageImageBox* imageBox() const { return image_; }
  AppButton* submitButton() const { return submit_; }
  // The one online price, or a role's single price and deposit.
  AppTextField* priceField() const { return price_; }
  AppTextField* depositField() const { return deposit_; }
  RolePayTiles* payTiles() const { return pay_; }
  // The editor of a mode, null when the mode has no row or the sheet shows the one online price.
  RoleModeEditor* editor(int modeId) const { return editors_.value(modeId); }
  bool showsModeMissing() const;
  std::optional<QString> errorText() const { return form_.error; }

  // Validates; on success emits submitted with the package.
  void submit();
  // The picture box's tap: pick and crop, then usePicture.
  QCoro::Task<void> pickImage();
  QCoro::Task<void> usePicture(QByteArray bytes, QString fileName);
  void removePicture();

 Q_SIGNALS:
  void submitted(const brivel::RolePackage& package);

 private:
  QWidget* buildForm(const QList<int>& profileModes, const QString& serviceName);
  QWidget* onlinePrice();
  QWidget* singlePrice();
  void refresh();

  const RolePanelDescriptor& descriptor_;
  std::shared_ptr<RoleRepository> repository_;
  RolePackageForm form_;
  RolePackageImageBox* image_ = nullptr;
  AppTextField* name_ = nullptr;
  AppTextField* note_ = nullptr;
  PetSizeSelector* sizes_ = nullptr;
  AppTextField* price_ = nullptr;
  AppTextField* deposit_ = nullptr;
  RolePayTiles* pay_ = nullptr;
  QMap<int, RoleModeEditor*> editors_;
  AppText* modeMissing_ = nullptr;
  AppHint* error_ = nullptr;
  AppButton* submit_ = nullptr;
};

// Opens the sheet over `context`; the package when it was submitted, none when it was closed.
QCoro::Task<std::optional<RolePackage>> showRolePackageSheet(QWidget* context, const RolePanelDescriptor& descriptor, QList<int> allowedModes,
                                                             double percent, std::optional<RolePackage> package, QList<int> profileModes,
                                                             std::shared_ptr<RoleRepository> repository, QString serviceName);

}  // namespace brivel

Q_DECLARE_METATYPE(brivel::RolePackage)
