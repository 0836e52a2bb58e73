// The store's percentage discounts as the back end lists them, and a new discount as the form
// sends it. A discount applies to one scope (the whole store, a category, a brand, a product or
// one variety of a product); the back end stores the first day it no longer applies, the panel
// shows and edits the last day it does.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace brivel {

enum class DiscountScope { store, category, brand, product, productItem };

const QList<DiscountScope>& allDiscountScopes();
int discountScopeTypeId(DiscountScope scope);
QString discountScopeLabel(DiscountScope scope);
// "categoryId", "brandId", "productId", "productItemId"; empty for the store.
QString discountScopeTargetKey(DiscountScope scope);
std::optional<DiscountScope> discountScopeFromTypeId(std::optional<qint64> typeId);

// The discount readers' rules, shared with the groups and the target rows.
namespace discount_json {
// A number truncated, a text parsed as an integer; none otherwise.
std::optional<qint64> integer(const QJsonValue& value);
// A boolean as it is, the text "true" or "false" in any case as its value; anything else
// (absent and null too) is true.
bool flag(const QJsonValue& value);
// Of an object only: its "name", or its "label" when "name" is absent or null, trimmed; none for
// an empty result (a blank "name" does not fall back).
std::optional<QString> name(const QJsonValue& value);
}  // namespace discount_json

struct Discount {
  qint64 id = 0;
  qint64 percent = 0;
  bool active = true;
  std::optional<qint64> typeId;
  std::optional<qint64> discountGroupId;
  // The text as sent and what it says, as written (a "Z" text in its UTC fields).
  std::optional<QString> endDateText;
  std::optional<QDateTime> endDate;
  std::optional<QString> groupName;
  std::optional<QString> targetName;
  std::optional<qint64> categoryId;
  std::optional<qint64> brandId;
  std::optional<qint64> productId;
  std::optional<qint64> productItemId;

  static Discount parseJson(const QJsonObject& json);

  std::optional<DiscountScope> scope() const { return discountScopeFromTypeId(typeId); }
  // The day before the calendar date of endDate; none without one.
  std::optional<QDate> lastActiveDay() const;
  // endDate is not after `nowUtc` (a text without a zone is Tehran time).
  bool isExpired(const QDateTime& nowUtc) const;
  // The id of the scope's target; none for the store scope or no scope.
  std::optional<qint64> targetId() const;
};

// The percent as typed: digits only (Latin, Persian or Arabic-Indic), trimmed, with an optional
// "%" or "٪" after them; none for anything else ("1.5" and "-5" are not percents).
std::optional<qint64> parseDiscountPercent(const QString& text);

struct DiscountDraft {
  DiscountScope scope = DiscountScope::store;
  qint64 discountGroupId = 0;
  qint64 percent = 0;
  bool active = true;
  std::optional<QDate> lastActiveDay;
  std::optional<qint64> targetId;

  // "yyyy-MM-dd" of the day after the last active day; none without one.
  std::optional<QString> endDateText() const;
  // The request body, its keys in the order the server documents.
  QByteArray toJson() const;
  // The listed discount this draft would create: the same scope, target, group, percent and end.
  bool describes(const Discount& discount) const;
};

}  // namespace brivel
