/*
 * Collects the role names each item carries, brings them to lowercase English keys and keeps the
 * items whose names hold the wanted role. The fields may hold a text, an object or an array of
 * either, and roleNames flattens them all into one list per item. The filter needs two passes,
 * because whether any item carries role information decides if filtering happens at all.
 */
#include "app/core/utils/role_filter.h"

#include "app/core/utils/json_read.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include <array>

namespace brivel {
namespace {

// Every one of these fields is read and their names are added together; an earlier field does not
// hide a later one.
constexpr std::array<const char*, 5> kRoleFields = {"providerRole", "providerRoles",
                                                    "providerRoleName", "providerRoleLabel",
                                                    "providerRoleEnum"};
constexpr std::array<const char*, 5> kNestedFields = {"enum", "name", "label", "title", "value"};

QString roleKey(const QString& word) {
  static const QHash<QString, QString> persian = {
      {QStringLiteral(u"مربی"), QStringLiteral("coach")},
      {QStringLiteral(u"کلینیک"), QStringLiteral("clinic")},
      {QStringLiteral(u"آرایشگاه"), QStringLiteral("groomer")},
      {QStringLiteral(u"گرومینگ"), QStringLiteral("groomer")},
      {QStringLiteral(u"پانسیون"), QStringLiteral("pansion")},
      {QStringLiteral(u"مدرسه"), QStringLiteral("school")},
      {QStringLiteral(u"نماینده"), QStringLiteral("companion")},
  };
  // A word outside the table comes back as it is, so English names pass through.
  return persian.value(word, word);
}

bool isIntegerText(const QString& text) {
  bool ok = false;
  text.toLongLong(&ok);
  return ok;
}

void addText(const QJsonValue& value, QStringList& names) {
  if (!value.isString()) return;  // numbers contribute nothing
  const QString text = value.toString().trimmed().toLower();
  // A text such as "3" is an id rather than a name, so it must not make an item look as if it had
  // a role name.
  if (text.isEmpty() || isIntegerText(text)) return;
  names.append(roleKey(text));
}

void addRoleValue(const QJsonValue& value, QStringList& names) {
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    // Nested values go straight to addText, so only one level of object is read; absent fields are
    // not strings and add nothing.
    for (const char* field : kNestedFields) addText(object.value(QLatin1StringView(field)), names);
  } else {
    addText(value, names);
  }
}

QStringList roleNames(const QJsonObject& item) {
  QStringList names;
  for (const char* field : kRoleFields) {
    const QJsonValue value = item.value(QLatin1StringView(field));
    if (value.isArray()) {
      for (const QJsonArray jsonList = value.toArray(); const QJsonValue& element : jsonList) addRoleValue(element, names);
    } else {
      addRoleValue(value, names);
    }
  }
  return names;
}

}  // namespace

QList<QJsonObject> filterAssistancesByRole(const QList<QJsonObject>& items, const QString& role,
                                           bool groomingCounts) {
  // Entry i belongs to items[i]; the second loop relies on the two lists staying in step.
  QList<QStringList> names;
  names.reserve(items.size());
  bool anyRoleInformation = false;
  for (const QJsonObject& item : items) {
    names.append(roleNames(item));
    // A bare "providerRoleId" counts as information although it gives no name. If one item has
    // only that and the rest have nothing, filtering still runs and drops the unnamed items.
    if (!names.last().isEmpty() || item.contains(QLatin1StringView("providerRoleId"))) {
      anyRoleInformation = true;
    }
  }
  if (!anyRoleInformation) return items;

  // Lowercased but not passed through roleKey, so the caller gives the English name: "Coach"
  // matches an item labelled "مربی".
  const QString wanted = role.toLower();
  QList<QJsonObject> kept;
  for (qsizetype i = 0; i < items.size(); ++i) {
    const bool byRole = names[i].contains(wanted);
    // The grooming flag speaks only for items without names; an item named for another role is not
    // pulled in by it.
    const bool byGrooming = groomingCounts && names[i].isEmpty() &&
                            jsonBool(items[i].value(QLatin1StringView("isGrooming"))).value_or(false);
    if (byRole || byGrooming) kept.append(items[i]);
  }
  return kept;
}

}  // namespace brivel
