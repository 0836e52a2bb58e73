// The last few hundred readings of texts a reader turned into values, for readers whose lists
// repeat their texts (the same dates on every row) and whose reading is dear (a time-zone look-up).
#pragma once

#include <QHash>
#include <QString>

namespace brivel {

template <typename Value, qsizetype Capacity = 512>
class RecentReadings {
 public:
  // The value `read()` gave for `text`, read again only when `text` is not among the kept ones;
  // all are dropped once `Capacity` are held.
  template <typename Read>
  Value get(const QString& text, Read&& read) {
    if (const auto it = values_.constFind(text); it != values_.constEnd()) return *it;
    if (values_.size() >= Capacity) values_.clear();
    return *values_.insert(text, read());
  }

 private:
  QHash<QString, Value> values_;
};

}  // namespace brivel
