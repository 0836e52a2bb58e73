// The team page's and its sheets' pure rules: a role's scope summary, Persian digits, the
// grouping of offered keys into areas and modules, the two toggles of the role editor and the
// invite form's mobile check.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace brivel {

// The labels of the table's areas that `keys` touch, in the table's order, joined by "، ".
QString providerScopeSummary(const QStringList& keys);
// The number's decimal form in Persian digits.
QString providerFaDigits(qint64 number);

struct PermissionModuleGroup {
  QString module;
  QStringList levels;  // of "View" and "Manage", in the order View, Manage
};
struct PermissionAreaGroup {
  QString area;
  QList<PermissionModuleGroup> modules;
};
// The offered keys by area and module: the table's areas (modules) in the table's order, then the
// others in the order they first occur.
QList<PermissionAreaGroup> groupPermissionKeys(const QStringList& offered);

// `chosen` after turning `base`.`level` on or off: Manage brings the View key along when it is
// offered, and View off takes Manage with it.
QStringList toggledPermission(QStringList chosen, const QStringList& offered, const QString& base, const QString& level, bool on);
// Every offered key of `area` added or removed.
QStringList toggledScope(QStringList chosen, const QStringList& offered, const QString& area, bool on);

// The invite form's mobile: trimmed, digits made Latin, eleven digits starting with 09.
bool providerMobileValid(const QString& text);
QString providerMobile(const QString& text);

}  // namespace brivel
