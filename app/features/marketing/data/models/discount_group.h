// A discount group the platform defines; a discount belongs to one.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivel {

struct DiscountGroup {
  qint64 id = 0;
  std::optional<QString> name;   // as sent, not trimmed
  std::optional<QString> label;  // as sent, not trimmed
  bool active = true;

  static DiscountGroup parseJson(const QJsonObject& json);
  QString toString() const;
  bool operator==(const DiscountGroup&) const = default;
};

size_t qHash(const DiscountGroup& group, size_t seed = 0);

// How a group is named on screen: its name, else its label, else "گروه " and its id.
QString discountGroupLabel(const DiscountGroup& group);

}  // namespace brivel
