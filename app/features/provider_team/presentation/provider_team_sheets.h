// The team page's two sheets, each the child of a ReserveSheetFrame: the role editor (name,
// description and the offered keys by area and module, Manage bringing View along) and the
// invite form (a mobile and a role, or only a role for an admin whose role changes). Each hands
// its values to a callback that answers whether the write holds, stays open and keeps what was
// typed while it does not, and closes itself with true once it does.
#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/provider_team/data/provider_team_repository.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppHint;
class AppTextField;

class ProviderRoleSheet : public QWidget {
  Q_OBJECT
 public:
  using Save = std::function<QCoro::Task<bool>(QString name, QString description, QStringList keys)>;

  ProviderRoleSheet(std::optional<ProviderRole> role, QStringList availableKeys, Save onSave, QWidget* parent = nullptr);

  // The frame's title for this sheet.
  static QString titleFor(const std::optional<ProviderRole>& role);
  // Shown over `context`; true once a save held.
  static QCoro::Task<bool> show(QWidget* context, std::optional<ProviderRole> role, QStringList availableKeys, Save onSave);

  const QStringList& chosen() const { return chosen_; }
  bool canSave() const;
  bool isSaving() const { return saving_; }
  AppTextField* nameField() const { return name_; }
  AppTextField* descriptionField() const { return description_; }
  AppButton* saveButton() const { return save_; }

  void toggle(const QString& base, const QString& level, bool on);
  void toggleScope(const QString& area, bool on);
  QCoro::Task<void> save();

 private:
  void rebuild();
  void refreshButton();

  QStringList available_;
  QStringList chosen_;
  Save onSave_;
  bool saving_ = false;
  AppTextField* name_;
  AppTextField* description_;
  QVBoxLayout* areas_;
  AppHint* noKeys_;
  AppButton* save_;
};

class ProviderInviteSheet : public QWidget {
  Q_OBJECT
 public:
  using Submit = std::function<QCoro::Task<bool>(QString mobile, int roleId)>;

  ProviderInviteSheet(QList<ProviderRole> roles, std::optional<ProviderStaffMember> member, Submit onSubmit, QWidget* parent = nullptr);

  static QString titleFor(const std::optional<ProviderStaffMember>& member);
  // A chip's label: a template's name carries its area.
  static QString chipLabel(const ProviderRole& role);
  static QCoro::Task<bool> show(QWidget* context, QList<ProviderRole> roles, std::optional<ProviderStaffMember> member, Submit onSubmit);

  int roleId() const { return roleId_; }
  bool mobileValid() const;
  bool canSubmit() const;
  bool isSending() const { return sending_; }
  AppTextField* mobileField() const { return mobile_; }
  AppButton* submitButton() const { return submit_; }

  void chooseRole(int roleId);
  QCoro::Task<void> submit();

 private:
  void refresh();

  QList<ProviderRole> roles_;
  bool changing_;
  Submit onSubmit_;
  int roleId_ = 0;
  bool sending_ = false;
  AppTextField* mobile_ = nullptr;
  QVBoxLayout* chips_;
  AppButton* submit_;
};

}  // namespace brivel
