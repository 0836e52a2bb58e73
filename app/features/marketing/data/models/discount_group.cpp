/*
 * Reads a discount group from its JSON row, replacing odd fields with defaults or none, and gives
 * it a printable text, a hash and a screen label. A missing name stays distinct from an empty one,
 * except in the label, which skips both.
 */
#include "app/features/marketing/data/models/discount_group.h"

#include <QHash>
#include <QJsonValue>

#include "app/features/marketing/data/models/discount.h"

namespace brivel {

namespace {

std::optional<QString> textForm(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble()) return QString::number(value.toDouble(), 'g', 16);
  if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return std::nullopt;
}

QString shown(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }

}  // namespace

DiscountGroup DiscountGroup::parseJson(const QJsonObject& json) {
  DiscountGroup g;
  g.id = discount_json::integer(json.value(QLatin1String("id"))).value_or(0);
  g.name = textForm(json.value(QLatin1String("name")));
  g.label = textForm(json.value(QLatin1String("label")));
  g.active = discount_json::flag(json.value(QLatin1String("active")));
  return g;
}

QString DiscountGroup::toString() const {
  // The three texts go in through one arg call, so a "%4" inside a name stays as it is instead of
  // being replaced.
  return QStringLiteral("DiscountGroup(id: %1, name: %2, label: %3, active: %4)")
      .arg(id)
      .arg(shown(name), shown(label), active ? QStringLiteral("true") : QStringLiteral("false"));
}

size_t qHash(const DiscountGroup& group, size_t seed) {
  // has_value is hashed beside the text because a missing name and an empty one are unequal under
  // == but give the same string here.
  return qHashMulti(seed, group.id, group.name.value_or(QString()), group.name.has_value(), group.label.value_or(QString()), group.label.has_value(),
                    group.active);
}

QString discountGroupLabel(const DiscountGroup& group) {
  if (group.name && !group.name->isEmpty()) return *group.name;
  if (group.label && !group.label->isEmpty()) return *group.label;
  return QStringLiteral("گروه ") + QString::number(group.id);
}

}  // namespace brivel
