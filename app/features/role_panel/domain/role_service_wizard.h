// The service wizard of the clinic, trainer and groomer as plain state and rules: picking a
// catalogue item or taking over a stored service, the lock on the choice, each step's check,
// moving between steps, the package list with the ids to delete, and the labels that follow the
// state. The page shows it; the save (role_service_save.h) writes it and records its progress here.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_records.h"
#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

// The duration step's preset minutes.
inline const QList<int> kRoleDurationPresets{30, 45, 60, 90, 120, 180};

// "/<root>/services/wizard?id=…&assistance=…&online=1".
struct RoleWizardRoute {
  qint64 serviceId = 0;
  qint64 assistanceId = 0;
  bool online = false;  // only when "online" is exactly "1"
};

struct RoleServiceWizard {
  static constexpr int kSteps = 5;  // service, packages, duration, description and people, review
  static constexpr int kMinDuration = 10;
  static constexpr int kMaxDuration = 1440;

  const RolePanelDescriptor* descriptor = nullptr;
  RoleWizardRoute route;
  double profilePercent = 0;  // the profile's commission percent

  qint64 serviceId = 0;  // above 0: a stored service is written (taken over, or created by a save)
  bool online = false;
  QString description;
  QList<RoleCatalogItem> catalog;
  QSet<qint64> usedAssistanceIds;
  QList<RoleService> services;
  QList<WizardPerson> people;
  std::optional<RoleService> service;  // the stored service taken over
  std::optional<RoleCatalogItem> picked;
  int duration = 60;
  bool customDuration = false;
  QList<RolePackage> packages;
  QList<qint64> removedPackageIds;
  QList<qint64> userIds;  // in the order they were chosen
  int step = 0;
  std::optional<QString> error;

  static RoleServiceWizard start(const RolePanelDescriptor& descriptor, RoleWizardRoute route, double profilePercent);

  // What the load gives: the catalogue, the stored services and the people. A usable route item
  // is picked (on step 1); the route's service is taken over.
  void loaded(QList<RoleCatalogItem> catalog, QList<RoleService> services, QList<WizardPerson> people);
  void pick(const RoleCatalogItem& item);
  void adopt(const RoleService& service);
  // Forgets a taken-over service: the wizard starts over on the route's terms.
  void forget();

  bool isEdit() const { return serviceId > 0; }
  // The choice cannot change: a stored service is opened, or a save created one.
  bool locked() const { return route.serviceId >= 1 || (serviceId >= 1 && !service); }
  // The share the minimum prepayment follows: the service's, else the profile's.
  double percent() const;
  // The modes a package row may use: online alone in online mode, else in person and at home;
  // none for a role without modes.
  QList<int> allowedModes() const;
  QString serviceName() const;
  std::optional<QString> servicePicture() const;

  std::optional<QString> validate(int step) const;
  // Forward: every step up to the target is checked, the first refusal becomes current with
  // its message. Back: always.
  void goTo(int target);
  // Checks the current step; true when the review step's check passed (the page saves then).
  bool next();
  void setDuration(int minutes, bool custom);
  void putPackage(std::optional<qsizetype> index, const RolePackage& package);
  void removePackage(qsizetype index);
  void toggleUser(qint64 userId);

  QString nextLabel() const;
  QString savedToast() const;
};

inline const QString kRoleWizardPickService = QStringLiteral("یکی از خدمت‌ها را انتخاب کنید.");
inline const QString kRoleWizardNoPackage = QStringLiteral("حداقل یک بسته با قیمت اضافه کنید.");
inline const QString kRoleWizardDuration = QStringLiteral("مدت باید بین ۱۰ دقیقه تا ۲۴ ساعت باشد.");

}  // namespace brivel
