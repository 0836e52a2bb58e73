/*
 * Turns a discount row from the server into a Discount and a DiscountDraft into a request body,
 * both resting on one table that ties a scope to its type id, label and target key. Reading is
 * lenient: a bad field becomes a default or none instead of failing the row. The scope is worked
 * out from typeId when asked, and targetId() then picks the matching id field. describes()
 * compares a draft with a parsed row, so both directions must agree on how the end date is
 * written.
 */
#include "app/features/marketing/data/models/discount.h"

#include <cmath>

#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/ordered_json.h"

namespace brivel {

namespace {

struct ScopeRow {
  DiscountScope scope;
  int typeId;
  const char16_t* label;
  const char* key;
};

// The store row must stay first, since rowOf falls back to it. A new scope needs a row here, an
// entry in allDiscountScopes and a case in targetId().
constexpr ScopeRow kScopes[] = {
    {DiscountScope::store, 95, u"کل فروشگاه", ""},
    {DiscountScope::category, 96, u"دسته", "categoryId"},
    {DiscountScope::brand, 97, u"برند", "brandId"},
    {DiscountScope::product, 98, u"محصول", "productId"},
    {DiscountScope::productItem, 99, u"تنوع مشخص", "productItemId"},
};

const ScopeRow& rowOf(DiscountScope scope) {
  for (const ScopeRow& row : kScopes)
    if (row.scope == scope) return row;
  return kScopes[0];
}

}  // namespace

const QList<DiscountScope>& allDiscountScopes() {
  static const QList<DiscountScope> all{DiscountScope::store, DiscountScope::category, DiscountScope::brand, DiscountScope::product,
                                        DiscountScope::productItem};
  return all;
}

int discountScopeTypeId(DiscountScope scope) { return rowOf(scope).typeId; }
QString discountScopeLabel(DiscountScope scope) { return QString::fromUtf16(rowOf(scope).label); }
QString discountScopeTargetKey(DiscountScope scope) { return QString::fromLatin1(rowOf(scope).key); }

// Unlike rowOf there is no fallback to the store: an id outside the table, such as 94, gives none,
// and describes() then cannot match the discount.
std::optional<DiscountScope> discountScopeFromTypeId(std::optional<qint64> typeId) {
  if (!typeId) return std::nullopt;
  for (const ScopeRow& row : kScopes)
    if (row.typeId == *typeId) return row.scope;
  return std::nullopt;
}

namespace discount_json {

std::optional<qint64> integer(const QJsonValue& value) {
  if (value.isDouble()) {
    const double d = value.toDouble();
    // Casting a double outside the qint64 range is undefined; 9.0e18 lies just below the limit of
    // about 9.22e18.
    if (!std::isfinite(d) || d > 9.0e18 || d < -9.0e18) return std::nullopt;
    return qint64(d);
  }
  if (value.isString()) {
    bool ok = false;
    // toLongLong takes whole numbers only, so the text " 12 " gives 12 and "12.5" gives none,
    // though the number 12.5 gives 12.
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    if (ok) return parsed;
  }
  return std::nullopt;
}

bool flag(const QJsonValue& value) {
  if (value.isBool()) return value.toBool();
  // The text "false" is the server's false too: read as true it would show the discount on and
  // its switch would send false again.
  if (value.isString()) {
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("false")) return false;
  }
  return true;
}

std::optional<QString> name(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  QJsonValue chosen = object.value(QLatin1String("name"));
  if (chosen.isUndefined() || chosen.isNull()) chosen = object.value(QLatin1String("label"));
  const QString text = jsonText(chosen);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace discount_json

Discount Discount::parseJson(const QJsonObject& json) {
  using namespace discount_json;
  Discount d;
  d.id = integer(json.value(QLatin1String("id"))).value_or(0);
  d.percent = integer(json.value(QLatin1String("percent"))).value_or(0);
  d.active = flag(json.value(QLatin1String("active")));
  d.typeId = integer(json.value(QLatin1String("typeId")));
  d.discountGroupId = integer(json.value(QLatin1String("discountGroupId")));
  const QJsonValue end = json.value(QLatin1String("endDate"));
  if (end.isString()) {
    const QDateTime parsed = QDateTime::fromString(end.toString().trimmed(), Qt::ISODateWithMs);
    // The text and the date are set together or not at all, because isExpired tests only the text
    // before it dereferences the date. An unreadable end leaves the discount without one.
    if (parsed.isValid()) {
      d.endDateText = end.toString().trimmed();
      d.endDate = parsed;
    }
  }
  d.groupName = name(json.value(QLatin1String("discountGroup")));
  const QJsonValue item = json.value(QLatin1String("productItem"));
  // The first usable name wins, from the narrowest target to the widest. When productItem is
  // missing, toObject() gives an empty object and name() turns the undefined value into none.
  for (const QJsonValue& candidate : {item, item.toObject().value(QLatin1String("product")), json.value(QLatin1String("product")),
                                      json.value(QLatin1String("brand")), json.value(QLatin1String("category"))}) {
    d.targetName = name(candidate);
    if (d.targetName) break;
  }
  d.categoryId = integer(json.value(QLatin1String("categoryId")));
  d.brandId = integer(json.value(QLatin1String("brandId")));
  d.productId = integer(json.value(QLatin1String("productId")));
  d.productItemId = integer(json.value(QLatin1String("productItemId")));
  return d;
}

std::optional<QDate> Discount::lastActiveDay() const {
  if (!endDate) return std::nullopt;
  // The date as the text carries it: Qt keeps a "Z" text in UTC and an offset text at its offset.
  return endDate->date().addDays(-1);
}

bool Discount::isExpired(const QDateTime& nowUtc) const {
  if (!endDateText) return false;
  const QDateTime instant = parseTehranWallClock(*endDateText);
  // The date Qt parsed stands in when the Tehran reading is not valid. An end equal to nowUtc
  // already counts as expired.
  const QDateTime end = instant.isValid() ? instant : *endDate;
  return end <= nowUtc;
}

std::optional<qint64> Discount::targetId() const {
  const std::optional<DiscountScope> s = scope();
  if (!s) return std::nullopt;
  // The scope decides, not which ids are present: typeId 96 with categoryId 12 and productId 7
  // gives 12.
  switch (*s) {
    case DiscountScope::store: return std::nullopt;
    case DiscountScope::category: return categoryId;
    case DiscountScope::brand: return brandId;
    case DiscountScope::product: return productId;
    case DiscountScope::productItem: return productItemId;
  }
  return std::nullopt;
}

std::optional<qint64> parseDiscountPercent(const QString& text) {
  QString t = text.trimmed();
  if (t.endsWith(QLatin1Char('%')) || t.endsWith(QChar(0x066A))) t.chop(1);
  // With the sign already removed, six digits keep the value at 999999 or less, so the sum below
  // cannot overflow. A lone "%" is empty here and gives none; "25 %" fails in the loop on the
  // space left behind.
  if (t.isEmpty() || t.size() > 6) return std::nullopt;
  qint64 value = 0;
  for (const QChar c : t) {
    const ushort u = c.unicode();
    int digit = -1;
    if (u >= '0' && u <= '9') digit = u - '0';
    else if (u >= 0x06F0 && u <= 0x06F9) digit = u - 0x06F0;
    else if (u >= 0x0660 && u <= 0x0669) digit = u - 0x0660;
    if (digit < 0) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<QString> DiscountDraft::endDateText() const {
  if (!lastActiveDay || !lastActiveDay->isValid()) return std::nullopt;
  // A last active day of 2025-03-31 is sent as "2025-04-01".
  const QDate next = lastActiveDay->addDays(1);
  return QStringLiteral("%1-%2-%3").arg(next.year(), 4, 10, QLatin1Char('0')).arg(next.month(), 2, 10, QLatin1Char('0')).arg(next.day(), 2, 10, QLatin1Char('0'));
}

QByteArray DiscountDraft::toJson() const {
  const std::optional<QString> end = endDateText();
  QList<OrderedJsonField> fields{orderedField("typeId", discountScopeTypeId(scope)),
                                 orderedField("discountGroupId", double(discountGroupId)),
                                 orderedField("percent", double(percent)),
                                 orderedField("endDate", end ? QJsonValue(*end) : QJsonValue(QJsonValue::Null)),
                                 orderedField("active", active)};
  // A store discount sends all four target keys as null; another scope sends its own key alone,
  // null when the draft has no target.
  if (scope == DiscountScope::store) {
    for (const char* key : {"categoryId", "brandId", "productId", "productItemId"}) fields << orderedField(key, QJsonValue(QJsonValue::Null));
  } else {
    fields << orderedField(discountScopeTargetKey(scope), targetId ? QJsonValue(double(*targetId)) : QJsonValue(QJsonValue::Null));
  }
  return orderedJsonObject(fields);
}

bool DiscountDraft::describes(const Discount& discount) const {
  if (discount.scope() != scope || discount.discountGroupId != discountGroupId || discount.percent != percent) return false;
  if (scope != DiscountScope::store && discount.targetId() != targetId) return false;
  const std::optional<QString> end = endDateText();
  // Only calendar dates are compared, so a listed "2025-04-01T00:00:00" matches a draft whose last
  // active day is 2025-03-31. Two missing ends match too.
  const std::optional<QDate> listedEnd = discount.endDate ? std::optional(discount.endDate->date()) : std::nullopt;
  const std::optional<QDate> sentEnd = end ? std::optional(QDate::fromString(*end, Qt::ISODate)) : std::nullopt;
  return listedEnd == sentEnd;
}

}  // namespace brivel
