/*
 * Turns back-end JSON into product records and pages, and a store item back into the fields of a
 * request. Catalogue products go through strict readers that throw JsonTypeError for a wrong id,
 * flag or count, while prices and store items go through tolerant ones that fall back to 0, none
 * or a default. Both page readers share one template and differ in the row reader they hand to it.
 * A store item can be read in two ways: as a Product that describes what is sold, or as a
 * SellerProductItem that can be sent back. The records hold plain values and share no state.
 */
#include "app/features/products/data/models/product.h"

#include <QJsonArray>

#include <cmath>

#include "app/core/utils/exact_integer.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/json_strict.h"

namespace brivel {

namespace {

// The number rule: a JSON number as it is, any other value's text parsed, else 0.
double productNumber(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  return jsonNumber(value).value_or(0);
}

// The integer rule: a JSON number truncated, any other value's text parsed as an integer, else 0.
qint64 productInteger(const QJsonValue& value) {
  if (value.isDouble()) return truncatedInteger(value.toDouble()).value_or(0);
  bool ok = false;
  // Text and numbers part ways on fractions: the number 12.5 gives 12 above, while the text "12.5"
  // is refused as a whole by toLongLong and gives 0.
  const qint64 n = jsonText(value).toLongLong(&ok);
  return ok ? n : 0;
}

// Keeps a missing or null value apart from 0. Text that is present but unreadable still gives 0,
// not none.
std::optional<qint64> productIntegerOrNull(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  return productInteger(value);
}

// A condition code; one beyond an int is kept as an invalid code, not wrapped into a valid one.
std::optional<int> conditionCode(const QJsonValue& value) {
  const std::optional<qint64> n = productIntegerOrNull(value);
  if (!n) return std::nullopt;
  // The clamp has to come before the cast: 4294967297 cast straight to a 32-bit int would become
  // 1, but here it becomes 2147483647.
  return int(std::clamp<qint64>(*n, INT_MIN, INT_MAX));
}

// An empty object stands in for a missing one, so callers can look up keys in it without a check
// and get undefined.
QJsonObject productObject(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// The "name" of a nested object, none when the object is missing or is no object.
std::optional<QString> strictNestedName(const QJsonObject& json, const QString& key) {
  const QJsonValue nested = json.value(key);
  // A category sent as plain text is passed over here, not reported as a type error.
  if (!nested.isObject()) return std::nullopt;
  return strictString(nested.toObject(), QStringLiteral("name"));
}

std::optional<QString> textFormAt(const QJsonObject& json, const QString& object, const QString& key) {
  return jsonTextForm(productObject(json.value(object)).value(key));
}

// Absent or null counts as 0, but a value that is there must be a JSON number exactInteger
// accepts, so the text "5" throws here where productInteger parses it.
qint64 strictWhole(const QJsonObject& json, const QString& key) {
  const QJsonValue v = json.value(key);
  if (v.isUndefined() || v.isNull()) return 0;
  if (!v.isDouble()) throw JsonTypeError(key);
  const std::optional<qint64> n = exactInteger(v.toDouble());
  if (!n) throw JsonTypeError(key);
  return *n;
}

// The row reader is called once per list element and what it throws is not caught here, so one bad
// row fails the whole page.
template <typename Read>
ProductListResponse productPage(const QJsonValue& body, Read read) {
  if (!body.isObject()) throw JsonTypeError(QStringLiteral("data"));
  QJsonObject map = body.toObject();
  const QJsonValue data = map.value(QLatin1StringView("data"));
  // A body without a "data" object is itself taken as the page.
  if (data.isObject()) map = data.toObject();
  ProductListResponse page;
  const std::optional<QJsonArray> list = strictArray(map, QStringLiteral("list"));
  for (const QJsonValue& row : list.value_or(QJsonArray())) {
    if (!row.isObject()) throw JsonTypeError(QStringLiteral("list"));
    page.list.append(read(row.toObject()));
  }
  const QString total = QStringLiteral("totalCount");
  // Without a total the rows read so far stand in for it, so this line must follow the loop: a
  // page of 12 rows reports 12.
  page.totalCount = jsonPresent(map, total) ? strictWhole(map, total) : page.list.size();
  // "pageIndex" wins when both keys are present; with neither, the record's default of 1 stays.
  for (const char* key : {"pageIndex", "pageNumber"}) {
    if (jsonPresent(map, QString::fromLatin1(key))) {
      page.pageIndex = strictWhole(map, QString::fromLatin1(key));
      break;
    }
  }
  if (jsonPresent(map, QStringLiteral("pageSize"))) page.pageSize = strictWhole(map, QStringLiteral("pageSize"));
  return page;
}

std::optional<QString> varietyNameOf(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1StringView(key));
  if (!v.isObject()) return std::nullopt;
  const QString name = jsonTextForm(v.toObject().value(QLatin1StringView("name"))).value_or(QString()).trimmed();
  // A name of spaces counts as none, so it cannot show up as an empty part of varietyLabel.
  if (name.isEmpty()) return std::nullopt;
  return name;
}

}  // namespace

std::optional<ProductAvailability> ProductAvailability::parse(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject map = value.toObject();
  const QJsonValue flag = map.value(QLatin1StringView("isAvailable"));
  // Without a real flag the answer is unknown, so the result is none and not "unavailable".
  if (!flag.isBool()) return std::nullopt;
  ProductAvailability availability;
  availability.isAvailable = flag.toBool();
  const QJsonValue reasons = map.value(QLatin1StringView("reasons"));
  if (reasons.isArray()) {
    for (const QJsonValue& r : reasons.toArray()) {
      if (!r.isObject()) continue;
      const QJsonObject reason = r.toObject();
      // A reason lacking its code or message is kept with empty text in that place; elements that
      // are no objects were skipped above.
      availability.reasons.append({jsonTextForm(reason.value(QLatin1StringView("code"))).value_or(QString()),
                                   jsonTextForm(reason.value(QLatin1StringView("message"))).value_or(QString())});
    }
  }
  return availability;
}

bool ProductAvailability::hasReason(const QString& code) const {
  return std::any_of(reasons.begin(), reasons.end(), [&](const ProductAvailabilityReason& r) { return r.code == code; });
}

// One matching code is enough. isAvailable plays no part, and an empty reason list gives false.
bool ProductAvailability::needsItemFix() const {
  for (const char* code : {"missing_stock", "missing_price", "item_inactive", "no_sellable_variant"})
    if (hasReason(QString::fromLatin1(code))) return true;
  return false;
}

Product Product::parseJson(const QJsonObject& json) {
  Product p;
  const QJsonValue id = json.value(QLatin1StringView("id"));
  // The id has no fallback: when it is missing, is text or is refused by exactInteger, the product
  // fails, since productKey and the look-ups depend on it.
  const std::optional<qint64> whole = id.isDouble() ? exactInteger(id.toDouble()) : std::nullopt;
  if (!whole) throw JsonTypeError(QStringLiteral("id"));
  p.id = *whole;
  p.name = strictString(json, QStringLiteral("name")).value_or(QString());
  p.codeValue = strictString(json, QStringLiteral("codeValue"));
  // Prices, the discount and the rating are tolerant even in this strict reader: text is parsed,
  // and what cannot be parsed becomes 0.
  p.basePrice = productNumber(json.value(QLatin1StringView("basePrice")));
  p.price = productNumber(json.value(QLatin1StringView("price")));
  p.discountPercent = productNumber(json.value(QLatin1StringView("discountPercent")));
  const QJsonValue active = json.value(QLatin1StringView("active"));
  // The check is needed because toBool would quietly turn the text "true" into false. Absent or
  // null is allowed and means inactive.
  if (!active.isUndefined() && !active.isNull() && !active.isBool()) throw JsonTypeError(QStringLiteral("active"));
  p.active = active.toBool(false);
  const QJsonValue picture = json.value(QLatin1StringView("picture"));
  if (picture.isObject()) p.pictureUrl = strictString(picture.toObject(), QStringLiteral("url"));
  p.categoryName = strictNestedName(json, QStringLiteral("category"));
  p.brandName = strictNestedName(json, QStringLiteral("brand"));
  p.statusName = strictNestedName(json, QStringLiteral("status"));
  p.availability = ProductAvailability::parse(json.value(QLatin1StringView("availability")));
  p.sellCount = strictWhole(json, QStringLiteral("sellCount"));
  p.visitCount = strictWhole(json, QStringLiteral("visitCount"));
  p.rateCount = strictWhole(json, QStringLiteral("rateCount"));
  p.rateAvg = productNumber(json.value(QLatin1StringView("rateAvg")));
  return p;
}

// Draws on two levels: name, code, picture and counts come from the nested product, while price,
// discount, active flag and availability belong to the item itself.
Product Product::parseSellerItemJson(const QJsonObject& json) {
  const QJsonObject product = productObject(json.value(QLatin1StringView("product")));
  Product p;
  const QJsonValue productId = json.value(QLatin1StringView("productId"));
  // The result carries the catalogue product's id, not the id of the store row, so productKey
  // gives the same key for both sources. The nested id serves when "productId" is absent or null.
  p.id = productInteger(productId.isUndefined() || productId.isNull() ? product.value(QLatin1StringView("id")) : productId);
  p.name = jsonTextForm(product.value(QLatin1StringView("name")))
               .value_or(jsonTextForm(json.value(QLatin1StringView("productName"))).value_or(QString()));
  p.codeValue = jsonTextForm(product.value(QLatin1StringView("codeValue")));
  QJsonValue price = json.value(QLatin1StringView("price"));
  // The fallback depends on presence, not on value: a price that is there but unreadable gives 0
  // and "basePrice" is not consulted.
  if (price.isUndefined() || price.isNull()) price = json.value(QLatin1StringView("basePrice"));
  p.basePrice = p.price = productNumber(price);
  p.discountPercent = productNumber(json.value(QLatin1StringView("discountPercent")));
  const QJsonValue active = json.value(QLatin1StringView("active"));
  // A store item without a flag counts as active, the opposite of the default in parseJson.
  p.active = active.isBool() ? active.toBool() : true;
  p.pictureUrl = textFormAt(product, QStringLiteral("picture"), QStringLiteral("url"));
  p.categoryName = textFormAt(product, QStringLiteral("category"), QStringLiteral("name"));
  p.brandName = textFormAt(product, QStringLiteral("brand"), QStringLiteral("name"));
  p.statusName = textFormAt(product, QStringLiteral("status"), QStringLiteral("name"));
  p.availability = ProductAvailability::parse(json.value(QLatin1StringView("availability")));
  p.sellCount = productInteger(product.value(QLatin1StringView("sellCount")));
  p.visitCount = productInteger(product.value(QLatin1StringView("visitCount")));
  p.rateCount = productInteger(product.value(QLatin1StringView("rateCount")));
  p.rateAvg = productNumber(product.value(QLatin1StringView("rateAvg")));
  return p;
}

ProductListResponse ProductListResponse::parseJson(const QJsonValue& body) { return productPage(body, &Product::parseJson); }

ProductListResponse ProductListResponse::parseSellerItemJson(const QJsonValue& body) {
  return productPage(body, &Product::parseSellerItemJson);
}

SellerProductItem SellerProductItem::fromJson(const QJsonObject& json) {
  SellerProductItem item;
  const auto at = [&](const char* key) { return json.value(QLatin1StringView(key)); };
  const auto present = [&](const char* key) { return !at(key).isUndefined() && !at(key).isNull(); };
  item.id = productInteger(at("id"));
  item.productId = productInteger(at("productId"));
  // Each price stands in for the other when one is absent or null: with just "price" at 500, both
  // fields become 500.
  item.price = productInteger(present("price") ? at("price") : at("basePrice"));
  item.basePrice = productInteger(present("basePrice") ? at("basePrice") : at("price"));
  item.discountPercent = productInteger(at("discountPercent"));
  item.quantity = productInteger(at("quantity"));
  item.active = at("active").isBool() ? at("active").toBool() : true;
  item.warranty = jsonTextForm(at("warranty"));
  item.varietyName = varietyNameOf(json, "varietyItem");
  item.variety2Name = varietyNameOf(json, "varietyItem2");
  // The ids are read apart from the names, so an item can have a variety id and no name to show
  // for it.
  item.varietyItemId = productIntegerOrNull(at("varietyItemId"));
  item.varietyItem2Id = productIntegerOrNull(at("varietyItem2Id"));
  item.condition.expiryRange = conditionCode(at("expiryRange"));
  item.condition.conditionStatus = conditionCode(at("conditionStatus"));
  item.condition.description = jsonTextForm(at("conditionDescription")).value_or(QString());
  item.availability = ProductAvailability::parse(at("availability"));
  return item;
}

QString SellerProductItem::varietyLabel() const {
  QStringList names;
  for (const std::optional<QString>& name : {varietyName, variety2Name})
    if (name && !name->trimmed().isEmpty()) names << *name;
  return names.isEmpty() ? QStringLiteral("تنوع اصلی محصول") : names.join(QStringLiteral("، "));
}

QList<OrderedJsonField> SellerProductItem::toPayload() const {
  QList<OrderedJsonField> fields;
  // A row not stored yet is sent without an id key.
  if (id > 0) fields << orderedField("id", id);
  // The price goes out under both keys, so the item's own basePrice is not sent: price 900 with
  // basePrice 1000 sends 900 twice. A missing warranty is sent as empty text, not left out.
  fields << orderedField("productId", productId) << orderedField("basePrice", price) << orderedField("price", price)
         << orderedField("discountPercent", discountPercent) << orderedField("quantity", quantity)
         << orderedField("warranty", warranty.value_or(QString()).trimmed()) << orderedField("active", active);
  if (varietyItemId) fields << orderedField("varietyItemId", *varietyItemId);
  if (varietyItem2Id) fields << orderedField("varietyItem2Id", *varietyItem2Id);
  fields << conditionPayload(condition);
  return fields;
}

// The codes are not the enumerator positions, so reordering the enum leaves them intact. A value
// outside the enum falls back to the code of newest.
int catalogSortBy(CatalogSort sort) {
  switch (sort) {
    case CatalogSort::newest: return 1;
    case CatalogSort::name: return 3;
    case CatalogSort::mostVisited: return 4;
    case CatalogSort::bestSelling: return 5;
    case CatalogSort::cheapest: return 6;
    case CatalogSort::mostExpensive: return 7;
  }
  return 1;
}

QString catalogSortLabel(CatalogSort sort) {
  switch (sort) {
    case CatalogSort::newest: return QStringLiteral("جدیدترین");
    case CatalogSort::name: return QStringLiteral("نام محصول");
    case CatalogSort::mostVisited: return QStringLiteral("پربازدیدترین");
    case CatalogSort::bestSelling: return QStringLiteral("پرفروشترین");
    case CatalogSort::cheapest: return QStringLiteral("ارزانترین");
    case CatalogSort::mostExpensive: return QStringLiteral("گرانترین");
  }
  return {};
}

QString productKey(const Product& product) {
  // A code of spaces counts as none, so product 42 with such a code gets "product:42". Products
  // that share a code share a key.
  const QString code = product.codeValue.value_or(QString()).trimmed();
  return code.isEmpty() ? QStringLiteral("product:") + QString::number(product.id) : code;
}

}  // namespace brivel
