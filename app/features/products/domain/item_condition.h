// What a store item declares about itself: how close it is to expiry and whether the goods are
// damaged. Both are optional; only a damaged status carries a description.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

#include "app/core/utils/ordered_json.h"

namespace brivel {

struct ItemCondition {
  std::optional<int> expiryRange;
  std::optional<int> conditionStatus;
  QString description;

  // The expiry ranges and statuses with their labels, in the order the editor shows them.
  static const QList<QPair<int, QString>>& expiryRanges();
  static const QList<QPair<int, QString>>& statuses();
  static bool isDamaged(std::optional<int> status) { return status == 2 || status == 3; }

  // A null argument keeps the old value: a field once declared is not cleared through it.
  ItemCondition copyWith(std::optional<int> expiry = std::nullopt, std::optional<int> status = std::nullopt,
                         std::optional<QString> text = std::nullopt) const;
  QString effectiveDescription() const;
  std::optional<QString> expiryError() const;
  std::optional<QString> statusError() const;
  std::optional<QString> descriptionError() const;
  std::optional<QString> validationError() const;

  bool operator==(const ItemCondition&) const = default;
};

// The condition's keys of an item's request, in order: "expiryRange" when declared;
// "conditionStatus" and "conditionDescription" only with a status.
QList<OrderedJsonField> conditionPayload(const ItemCondition& condition);

}  // namespace brivel
