// What the services page of a clinic, trainer or groomer shows and where it leads, as rules
// without widgets: the catalogue entries still to add, the wizard's location, the card's lines
// and the delete question, and the per-role sentences of the services and hours pages.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

struct RoleServicesTexts {
  QString emptyMessage;     // under "هنوز خدمتی اضافه نکرده‌اید"
  QString emptyButton;      // the groomer's one button; empty: the two add buttons
  QStringList scheduleHints;  // the hours page's notes, in order
};
const RoleServicesTexts& roleServicesTexts(const RolePanelDescriptor& descriptor);

// The available catalogue entries no service uses, in catalogue order.
QList<RoleCatalogItem> addableRoleItems(const QList<RoleCatalogItem>& catalog, const QList<RoleService>& services);
// Where the service wizard opens: for a service, a catalogue entry, or a new service.
QString roleServiceWizardLocation(const RolePanelDescriptor& descriptor, const RoleService* service, std::optional<qint64> assistanceId);
// "<n> دقیقه" and, with packages, " · از <lowest shown price> تومان".
QString roleServiceSummary(const RoleService& service);
// "«<name>» با <n> پکیجش حذف می‌شود. …".
QString roleServiceDeleteQuestion(const RoleService& service);
// Whether the note about the platform's approval shows.
bool anyRoleServiceAwaiting(const QList<RoleService>& services);
// The package box's muted line: the sizes, then the modes' prices (the trainer one line per
// mode, the clinic one line); the groomer's sizes alone.
QString rolePackageBoxLine(const RolePanelDescriptor& descriptor, const RolePackage& package);
// "از <price> تومان" where packages have modes, else "<price> تومان"; the shown price.
QString rolePackageBoxPrice(const RolePanelDescriptor& descriptor, const RolePackage& package);

}  // namespace brivel
