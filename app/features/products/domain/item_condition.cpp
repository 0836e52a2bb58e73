/*
 * Holds the choices and rules for an item's expiry range and condition: the labels to pick from,
 * the checks with their Persian messages, and the JSON fields to send. The error methods only
 * report, and conditionPayload does not call them, so validation is up to the caller.
 */
#include "app/features/products/domain/item_condition.h"

namespace brivel {

// Built once and returned by reference. The codes 1 to 3 must agree with the bounds in
// expiryError; statuses() and statusError are tied the same way.
const QList<QPair<int, QString>>& ItemCondition::expiryRanges() {
  static const QList<QPair<int, QString>> ranges{
      {1, QStringLiteral("کمتر از ۶ ماه")}, {2, QStringLiteral("۶ ماه تا یک سال")}, {3, QStringLiteral("بیش از یک سال")}};
  return ranges;
}

const QList<QPair<int, QString>>& ItemCondition::statuses() {
  static const QList<QPair<int, QString>> statuses{
      {1, QStringLiteral("کاملاً سالم")}, {2, QStringLiteral("آسیب جزئی")}, {3, QStringLiteral("آسیبدیده")}};
  return statuses;
}

// An absent argument keeps the old value, so a chosen code cannot be cleared here, while an empty
// text does clear the description.
ItemCondition ItemCondition::copyWith(std::optional<int> expiry, std::optional<int> status, std::optional<QString> text) const {
  ItemCondition next = *this;
  if (expiry) next.expiryRange = expiry;
  if (status) next.conditionStatus = status;
  if (text) next.description = *text;
  return next;
}

QString ItemCondition::effectiveDescription() const { return isDamaged(conditionStatus) ? description.trimmed() : QString(); }

std::optional<QString> ItemCondition::expiryError() const {
  if (expiryRange && (*expiryRange < 1 || *expiryRange > 3)) return QStringLiteral("بازه\u200cی انقضا نامعتبر است.");
  return std::nullopt;
}

std::optional<QString> ItemCondition::statusError() const {
  if (conditionStatus && (*conditionStatus < 1 || *conditionStatus > 3)) return QStringLiteral("وضعیت سلامت کالا نامعتبر است.");
  return std::nullopt;
}

std::optional<QString> ItemCondition::descriptionError() const {
  if (!isDamaged(conditionStatus)) return std::nullopt;
  const QString text = description.trimmed();
  if (text.isEmpty()) return QStringLiteral("توضیح آسیب را بنویسید.");
  // Measured after trimming, in UTF-16 units: 500 pass, 501 do not.
  if (text.size() > 500) return QStringLiteral("توضیح آسیب حداکثر ۵۰۰ حرف است.");
  return std::nullopt;
}

// Returns the first error only, in the order expiry, status, description.
std::optional<QString> ItemCondition::validationError() const {
  if (auto e = expiryError()) return e;
  if (auto e = statusError()) return e;
  return descriptionError();
}

QList<OrderedJsonField> conditionPayload(const ItemCondition& condition) {
  QList<OrderedJsonField> payload;
  if (condition.expiryRange) payload << orderedField("expiryRange", *condition.expiryRange);
  if (condition.conditionStatus) {
    payload << orderedField("conditionStatus", *condition.conditionStatus);
    // Goes along whenever a status is set, empty if that status is not a damaged one.
    payload << orderedField("conditionDescription", condition.effectiveDescription());
  }
  return payload;
}

}  // namespace brivel
