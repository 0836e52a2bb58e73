// One choice of a picker fed by the back end: a province, a city, a neighbourhood, a store type,
// a species. `children` holds the ids of the codes under a service option; it is empty for the
// plain look-ups.
#pragma once

#include <QList>
#include <QString>

namespace brivel {

struct CompanionLookupOption {
  CompanionLookupOption(int id, QString label, QList<int> children = {})
      : id(id), label(std::move(label)), children(std::move(children)) {}

  int id;
  QString label;
  QList<int> children;

  bool operator==(const CompanionLookupOption&) const = default;
};

}  // namespace brivel
