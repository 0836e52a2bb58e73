/*
 * Turns loosely typed JSON from the analysis into typed rows and writes a reviewed row back as
 * JSON for the store. The small readers at the top give an empty optional for what they cannot
 * read, and the fromJson methods then choose the default. ProductImportCandidate::fromJson leads
 * the reading: it calls the match reader, which calls the variant reader, and hands its own object
 * to the box reader. A candidate's status, confidence and missing-match reason are not stored but
 * worked out from its fields on each call.
 */
#include "app/features/products/domain/product_import_models.h"

#include <QJsonArray>

#include <algorithm>

#include "app/core/utils/exact_integer.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/ordered_json.h"

namespace brivel {

namespace {

// Takes the first key whose value is neither missing nor null, so {"rowId": null, "id": 7} gives
// 7. An empty text counts as present and stops the search.
QJsonValue present(const QJsonObject& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (!v.isUndefined() && !v.isNull()) return v;
  }
  return QJsonValue(QJsonValue::Undefined);
}

// A whole number: a number's integer part, or a text of ASCII digits once "," and "٬" are gone.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
  if (value.isDouble()) return truncatedInteger(value.toDouble());
  if (!value.isString()) return std::nullopt;
  QString text = value.toString();
  text.remove(QLatin1Char(',')).remove(QChar(0x066C));
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  // A sign is accepted in the first place only. "1,250,000" arrives here as 1250000 and passes,
  // while "12.5" and Persian digits end with no number.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))) return std::nullopt;
  }
  // The conversion still has to be checked: a lone "-" passes the loop, and so does a number too
  // large for 64 bits.
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  return ok ? std::optional(n) : std::nullopt;
}

std::optional<double> realNumber(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (!value.isString()) return std::nullopt;
  bool ok = false;
  const double d = value.toString().trimmed().toDouble(&ok);
  return ok ? std::optional(d) : std::nullopt;
}

// A text that is there and not blank, trimmed.
std::optional<QString> someText(const QJsonValue& value) {
  // Objects and arrays are turned away before jsonText, so a nested value never becomes a label or
  // a code.
  if (value.isUndefined() || value.isNull() || value.isObject() || value.isArray()) return std::nullopt;
  const QString text = jsonText(value);
  return text.isEmpty() ? std::nullopt : std::optional(text);
}

// An id of 1 or more; 0 and below are no id.
std::optional<qint64> positiveId(const QJsonValue& value) {
  const std::optional<qint64> n = wholeNumber(value);
  return n && *n > 0 ? n : std::nullopt;
}

}  // namespace

QString productImportSourceLabel(ProductImportSource source) {
  return source == ProductImportSource::excel ? QStringLiteral("فایل اکسل") : QStringLiteral("اسکن قفسه");
}

QString productImportSourceWire(ProductImportSource source) {
  return source == ProductImportSource::excel ? QStringLiteral("excel") : QStringLiteral("shelf");
}

ProductImportServiceStatus ProductImportServiceStatus::fromJson(const QJsonObject& json) {
  ProductImportServiceStatus s;
  const QJsonValue available = json.value(QLatin1StringView("available"));
  // Accepts a JSON true or the text "true" in any case with blanks around it. Everything else, a
  // number 1 or a missing key included, means unavailable.
  s.available = available.isBool() ? available.toBool() : available.isString() && available.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  s.provider = someText(json.value(QLatin1StringView("provider")));
  return s;
}

QList<ProductBoundingBox> ProductBoundingBox::parseAll(const QJsonObject& object) {
  QList<QJsonValue> raw;
  const QJsonValue many = object.value(QLatin1StringView("boundingBoxes"));
  if (many.isArray())
    for (const QJsonValue& v : many.toArray()) raw << v;
  // Either key may be missing; the undefined value then goes into the list too and parse() drops
  // it with the other unreadable ones.
  raw << object.value(QLatin1StringView("boundingBox")) << object.value(QLatin1StringView("box_2d"));
  const QJsonValue evidence = object.value(QLatin1StringView("evidence"));
  if (evidence.isArray())
    for (const QJsonValue& e : evidence.toArray())
      if (e.isObject()) raw << e.toObject().value(QLatin1StringView("boundingBox"));
  QList<ProductBoundingBox> boxes;
  for (const QJsonValue& v : raw)
    if (const std::optional<ProductBoundingBox> box = parse(v)) boxes << *box;
  return boxes;
}

std::optional<ProductBoundingBox> ProductBoundingBox::parse(const QJsonValue& value) {
  std::optional<double> left, top, width, height;
  if (value.isObject()) {
    const QJsonObject m = value.toObject();
    // Tries the keys in order and takes the first that reads as a number, so an unreadable "x"
    // still falls back to "left".
    const auto real = [&](std::initializer_list<const char*> keys) -> std::optional<double> {
      for (const char* key : keys)
        if (const std::optional<double> d = realNumber(m.value(QLatin1StringView(key)))) return d;
      return std::nullopt;
    };
    left = real({"x", "left"});
    top = real({"y", "top"});
    if (!left || !top) return std::nullopt;
    width = real({"width", "w"});
    height = real({"height", "h"});
    // A given width wins over "right". Without one, left 100 and right 400 give a width of 300;
    // the height follows from "bottom" in the same way.
    if (!width)
      if (const std::optional<double> right = real({"right"})) width = *right - *left;
    if (!height)
      if (const std::optional<double> bottom = real({"bottom"})) height = *bottom - *top;
    if (!width || !height) return std::nullopt;
  } else if (value.isArray() && value.toArray().size() == 4) {
    std::optional<double> v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = realNumber(value.toArray().at(i));
      if (!v[i]) return std::nullopt;
    }
    // The list starts with the vertical edge. [100, 200, 500, 600] means top 100, left 200, width
    // 600 - 200 = 400 and height 500 - 100 = 400.
    top = v[0];
    left = v[1];
    width = *v[3] - *v[1];
    height = *v[2] - *v[0];
  } else {
    return std::nullopt;
  }
  double x = *left, y = *top, w = *width, h = *height;
  // The limit of 1.5 leaves room for fractions that run a little past the photo's edge. One larger
  // edge puts the whole box on the grid, so all four numbers are divided together: left 200 and
  // width 400 become 0.2 and 0.4.
  if (x > 1.5 || y > 1.5 || x + w > 1.5 || y + h > 1.5) {
    x /= 1000;
    y /= 1000;
    w /= 1000;
    h /= 1000;
  }
  // The corner is clamped first because the size is limited by what remains beside it: x 0.9 with
  // width 0.3 leaves 0.1. With x and y within 0..1, the upper bounds below cannot fall under zero,
  // which std::clamp requires.
  x = std::clamp(x, 0.0, 1.0);
  y = std::clamp(y, 0.0, 1.0);
  w = std::clamp(w, 0.0, 1.0 - x);
  h = std::clamp(h, 0.0, 1.0 - y);
  // This also drops boxes whose right edge lies left of their left edge: their negative width was
  // clamped to 0 just above.
  if (w < 0.02 || h < 0.02) return std::nullopt;
  return ProductBoundingBox{x, y, w, h};
}

ProductImportVariantOption ProductImportVariantOption::fromJson(const QJsonObject& json) {
  ProductImportVariantOption o;
  o.id = positiveId(json.value(QLatin1StringView("productItemId")));
  o.label = someText(json.value(QLatin1StringView("label"))).value_or(QStringLiteral("تنوع اصلی محصول"));
  o.varietyItemId = positiveId(json.value(QLatin1StringView("varietyItemId")));
  o.varietyItem2Id = positiveId(json.value(QLatin1StringView("varietyItem2Id")));
  const QJsonValue exists = json.value(QLatin1StringView("existsForCurrentStore"));
  // Without an explicit flag, having a store item id means that the store has the variant. An
  // explicit false wins even when an id is there.
  o.existsForCurrentStore = exists.isBool() ? exists.toBool() : o.id.has_value();
  return o;
}

ProductImportMatchOption ProductImportMatchOption::fromJson(const QJsonObject& json) {
  ProductImportMatchOption o;
  // An unreadable id becomes 0 and the option is still returned; the candidate reader is the one
  // that leaves out options without a positive id.
  o.productId = wholeNumber(json.value(QLatin1StringView("productId"))).value_or(0);
  o.name = someText(json.value(QLatin1StringView("name"))).value_or(ProductImportCandidate::kUnnamed);
  const QJsonValue items = json.value(QLatin1StringView("productItems"));
  if (items.isArray())
    for (const QJsonValue& v : items.toArray())
      if (v.isObject()) o.variants << ProductImportVariantOption::fromJson(v.toObject());
  return o;
}

QString productMatchConfidenceLabel(ProductMatchConfidence confidence) {
  switch (confidence) {
    case ProductMatchConfidence::high: return QStringLiteral("مطمئن");
    case ProductMatchConfidence::medium: return QStringLiteral("نیازمند بررسی");
    case ProductMatchConfidence::low: return QStringLiteral("نامطمئن");
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return {};
}

ProductImportCandidate ProductImportCandidate::fromJson(const QJsonObject& json) {
  ProductImportCandidate c;
  c.rowId = jsonText(present(json, {"rowId", "id"}));
  const QJsonValue name = present(json, {"detectedName", "name"});
  // kUnnamed stands in only when both keys are missing or null; a name that is present but empty
  // does not get it.
  c.detectedName = name.isUndefined() ? kUnnamed : jsonText(name);
  c.externalCode = someText(json.value(QLatin1StringView("externalCode")));
  c.price = wholeNumber(json.value(QLatin1StringView("price")));
  c.quantity = wholeNumber(json.value(QLatin1StringView("quantity")));
  c.productId = positiveId(json.value(QLatin1StringView("productId")));
  c.productItemId = positiveId(json.value(QLatin1StringView("productItemId")));
  c.productName = someText(json.value(QLatin1StringView("productName")));
  c.sourcePictureId = someText(json.value(QLatin1StringView("sourcePictureId")));
  // A missing or unreadable score counts as 0, which confidence() reports as low.
  c.confidenceScore = realNumber(json.value(QLatin1StringView("confidence"))).value_or(0);
  // Trimming only decides whether an issue is blank; the text is stored with its blanks as sent.
  // Numbers and booleans are kept as text, nested values and nulls are skipped.
  const QJsonValue issues = json.value(QLatin1StringView("issues"));
  if (issues.isArray())
    for (const QJsonValue& v : issues.toArray())
      if (!v.isObject() && !v.isArray() && !v.isNull() && !v.toVariant().toString().trimmed().isEmpty()) c.issues << v.toVariant().toString();
  const QJsonValue matches = json.value(QLatin1StringView("matches"));
  if (matches.isArray())
    for (const QJsonValue& v : matches.toArray()) {
      if (!v.isObject()) continue;
      ProductImportMatchOption option = ProductImportMatchOption::fromJson(v.toObject());
      // Options without a usable id must stay out, because catalogStatus() calls a row ambiguous
      // as soon as this list holds anything.
      if (option.productId > 0) c.matches << std::move(option);
    }
  c.brand = someText(json.value(QLatin1StringView("brand")));
  c.packageSize = someText(json.value(QLatin1StringView("packageSize")));
  c.boundingBoxes = ProductBoundingBox::parseAll(json);
  // Only a JSON true sets this; a text or a number reads as false.
  c.catalogMatchFailed = json.value(QLatin1StringView("catalogMatchFailed")).toBool(false);
  return c;
}

// The order of the checks decides. A failed match outranks a product id that came with it, and an
// id outranks the list of options, so a row with an id and three matches is matched, not
// ambiguous.
ProductCatalogStatus ProductImportCandidate::catalogStatus() const {
  if (catalogMatchFailed) return ProductCatalogStatus::failed;
  if (productId) return ProductCatalogStatus::matched;
  if (!matches.isEmpty()) return ProductCatalogStatus::ambiguous;
  return ProductCatalogStatus::missing;
}

// Both limits belong to the higher level: 0.8 is high, 0.79 and 0.5 are medium, 0.49 is low.
ProductMatchConfidence ProductImportCandidate::confidence() const {
  if (confidenceScore >= 0.8) return ProductMatchConfidence::high;
  if (confidenceScore >= 0.5) return ProductMatchConfidence::medium;
  return ProductMatchConfidence::low;
}

std::optional<QString> ProductImportCandidate::noMatchReason() const {
  switch (catalogStatus()) {
    case ProductCatalogStatus::missing:
      return QStringLiteral("در کاتالوگ بریول پیدا نشد؛ می\u200cتوانید آن را به\u200cعنوان محصول ثبت\u200cنشده بفرستید.");
    case ProductCatalogStatus::failed: return QStringLiteral("تطبیق با کاتالوگ کامل نشد؛ همان عکس را دوباره تحلیل کنید.");
    // Matched and ambiguous rows have something to choose from the catalogue, so there is no
    // reason to give.
    default: return std::nullopt;
  }
}

std::optional<QString> ProductCatalogPreview::brandOrCategory() const {
  QStringList parts;
  // A brand "A" with a blank category gives just "A", without a separator; with neither, the
  // result is none rather than an empty text.
  for (const std::optional<QString>& part : {brand, category})
    if (part && !part->trimmed().isEmpty()) parts << part->trimmed();
  return parts.isEmpty() ? std::nullopt : std::optional(parts.join(QStringLiteral(" • ")));
}

// toProductItemJson() dereferences the variant and its id on the strength of this test, so both
// checks must stay part of it.
bool ProductImportReviewUpdate::updatesStoreItem() const { return variant && variant->existsForCurrentStore && variant->id; }

QByteArray ProductImportReviewUpdate::toProductItemJson() const {
  // Fields are collected in a list because QJsonObject sorts its keys and would lose the order.
  QList<OrderedJsonField> fields;
  // An id of 0 stands for a new store item.
  fields << orderedField("id", updatesStoreItem() ? *variant->id : qint64(0)) << orderedField("productId", productId)
         << orderedField("basePrice", basePrice) << orderedField("quantity", quantity);
  // The variety ids are sent whether the item is new or updated, each one only when the variant
  // carries it.
  if (variant && variant->varietyItemId) fields << orderedField("varietyItemId", *variant->varietyItemId);
  if (variant && variant->varietyItem2Id) fields << orderedField("varietyItem2Id", *variant->varietyItem2Id);
  fields << orderedField("active", true) << orderedField("warranty", QString()) << conditionPayload(condition);
  return orderedJsonObject(fields);
}

}  // namespace brivel
