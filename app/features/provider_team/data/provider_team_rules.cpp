/*
 * Turns flat lists of dotted permission keys into the grouped form a role editor needs, applies
 * its switches to the chosen keys, and normalises a typed mobile number. Grouping and summary take
 * their order from the shared label tables, while the toggles receive the chosen keys by value and
 * return the changed list. No mutable state is kept between calls.
 */
#include "app/features/provider_team/data/provider_team_rules.h"

#include <QRegularExpression>
#include <QSet>

#include "app/core/utils/digits.h"
#include "app/features/provider_team/data/provider_team_repository.h"

namespace brivel {

namespace {

// The table's names first, in its order, then the rest in the order given.
QStringList tableOrder(const QStringList& names, const QList<std::pair<QString, QString>>& table) {
  // With a table of A, B and the names X, B, A the result is A, B, X; a repeated name comes out
  // once.
  QStringList out;
  for (const auto& [name, label] : table)
    if (names.contains(name)) out.append(name);
  for (const QString& name : names)
    if (!out.contains(name)) out.append(name);
  return out;
}

}  // namespace

QString providerScopeSummary(const QStringList& keys) {
  QSet<QString> areas;
  // The text before the first dot is the area; an area missing from the table adds nothing to the
  // summary.
  for (const QString& key : keys) areas.insert(key.section(QLatin1Char('.'), 0, 0));
  QStringList labels;
  for (const auto& [area, label] : scopeLabels())
    if (areas.contains(area)) labels.append(label);
  return labels.join(QStringLiteral("، "));
}

QString providerFaDigits(qint64 number) { return toPersianDigits(QString::number(number)); }

QList<PermissionAreaGroup> groupPermissionKeys(const QStringList& offered) {
  QStringList areas;
  QHash<QString, QStringList> modulesOf;
  QHash<QString, QSet<QString>> levelsOf;  // "area.module" -> levels
  for (const QString& key : offered) {
    const QStringList parts = key.split(QLatin1Char('.'));
    // A key without exactly three parts is left out of the groups.
    if (parts.size() != 3) continue;
    if (!areas.contains(parts[0])) areas.append(parts[0]);
    // This reference stays valid because nothing else is inserted into modulesOf while it is in
    // use.
    QStringList& modules = modulesOf[parts[0]];
    if (!modules.contains(parts[1])) modules.append(parts[1]);
    levelsOf[parts[0] + QLatin1Char('.') + parts[1]].insert(parts[2]);
  }
  QList<PermissionAreaGroup> out;
  for (const QString& area : tableOrder(areas, scopeLabels())) {
    PermissionAreaGroup group{area, {}};
    for (const QString& module : tableOrder(modulesOf.value(area), moduleLabels())) {
      const QSet<QString> levels = levelsOf.value(area + QLatin1Char('.') + module);
      PermissionModuleGroup row{module, {}};
      // Levels other than these two are not copied, so a module offered just as "a.b.Edit" gets a
      // row with empty levels.
      for (const char* level : {"View", "Manage"})
        if (levels.contains(QLatin1String(level))) row.levels.append(QLatin1String(level));
      group.modules.append(row);
    }
    out.append(group);
  }
  return out;
}

QStringList toggledPermission(QStringList chosen, const QStringList& offered, const QString& base, const QString& level, bool on) {
  const QString view = base + QStringLiteral(".View");
  const QString manage = base + QStringLiteral(".Manage");
  const auto add = [&chosen](const QString& key) {
    if (!chosen.contains(key)) chosen.append(key);
  };
  if (level == QLatin1String("Manage")) {
    if (on) {
      add(manage);
      if (offered.contains(view)) add(view);
    } else {
      chosen.removeAll(manage);
    }
  } else if (level == QLatin1String("View")) {
    if (on) {
      add(view);
    } else {
      // From x.View and x.Manage, switching View off leaves neither, whereas switching Manage off
      // keeps x.View.
      chosen.removeAll(view);
      chosen.removeAll(manage);
    }
  }
  return chosen;
}

QStringList toggledScope(QStringList chosen, const QStringList& offered, const QString& area, bool on) {
  // The dot keeps area "Shop" from also matching keys of "Shopping".
  const QString prefix = area + QLatin1Char('.');
  for (const QString& key : offered) {
    if (!key.startsWith(prefix)) continue;
    if (on && !chosen.contains(key)) chosen.append(key);
    if (!on) chosen.removeAll(key);
  }
  return chosen;
}

QString providerMobile(const QString& text) { return toLatinDigits(text.trimmed()); }

bool providerMobileValid(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^09\\d{9}$"));
  // \d would take other scripts' digits too: only ASCII ones count.
  const QString mobile = providerMobile(text);
  if (!pattern.match(mobile).hasMatch()) return false;
  for (const QChar c : mobile)
    if (c.unicode() > 127) return false;
  return true;
}

}  // namespace brivel
