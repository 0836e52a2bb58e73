/*
 * Turns the JSON of product orders, order list pages and awaiting shipments into typed values, and
 * answers questions about them such as the state to show, the receipt and the share to track.
 * Parsing runs from the outside in: a page parses its rows as orders, and an order finds its
 * stores, buyer and address before it reads its own fields, lines and shares. The small readers at
 * the top turn absent, null or oddly typed values into a fallback or an empty optional, so a bad
 * field does not stop the parse. Key look-ups either need the exact spelling or go through
 * TolerantObject, which also accepts another letter case. The query methods work on the parsed
 * fields alone and change nothing.
 */
#include "app/features/orders/data/models/product_order.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <cmath>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"

namespace brivel {

namespace {

using Keys = std::initializer_list<const char*>;

// Turns an absent key into null, so callers test isNull() alone and need not tell Undefined from
// Null.
QJsonValue at(const QJsonObject& map, const char* key) {
  const QJsonValue v = map.value(QLatin1StringView(key));
  return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

// Same rule for an indexed object, with the exact spelling of the key; use tolerant() where the
// letter case may differ.
QJsonValue at(const order_json::TolerantObject& map, const char* key) {
  const QJsonValue v = map.exact(QLatin1StringView(key));
  return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

// The first of the keys whose value is present and not null.
QJsonValue firstOf(const QJsonObject& map, Keys keys) {
  // The order of the keys is their precedence. A null passes the turn to the next key, but an
  // empty text or a 0 counts as a value and ends the search.
  for (const char* key : keys) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (!v.isUndefined() && !v.isNull()) return v;
  }
  return QJsonValue(QJsonValue::Null);
}

QJsonValue firstOf(const order_json::TolerantObject& map, Keys keys) {
  for (const char* key : keys) {
    const QJsonValue v = map.exact(QLatin1StringView(key));
    if (!v.isUndefined() && !v.isNull()) return v;
  }
  return QJsonValue(QJsonValue::Null);
}

// Anything but an object reads as an empty one, so look-ups can be chained through missing levels
// without a check at each step.
QJsonObject asMap(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// An empty object counts as missing here, so {} under the first candidate does not hide a filled
// object under a later one.
QJsonObject firstMap(std::initializer_list<QJsonValue> candidates) {
  for (const QJsonValue& c : candidates) {
    const QJsonObject m = asMap(c);
    if (!m.isEmpty()) return m;
  }
  return {};
}

// Whole numbers below 1e15 go through qint64 and print as plain digits: 45.0 gives "45". Others
// keep up to 15 significant digits, so 2.5 gives "2.5" and 1e15 gives "1e+15". The bound also
// keeps the cast within the range of qint64.
QString numberText(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
  return QString::number(d, 'g', 15);
}

// Objects and lists have no text form here: a structure is never an id or a name.
QString rawText(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: return numberText(v.toDouble());
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
  }
}

// Blank text counts as missing: a value of only white space gives the fallback, just as null, an
// object or a list does.
QString text(const QJsonValue& v, const QString& fallback = {}) {
  const QString t = rawText(v).trimmed();
  return t.isEmpty() ? fallback : t;
}

// An optional filled from here holds trimmed, non-empty text, so callers need not test for "" as
// well.
std::optional<QString> nullableText(const QJsonValue& v) {
  const QString t = text(v);
  return t.isEmpty() ? std::nullopt : std::optional(t);
}

// Unlike nullableText, this also looks inside objects and lists: {"name": "Box"} gives "Box" here
// and nothing there.
std::optional<QString> nullableDisplayText(const QJsonValue& v) {
  const QString t = order_json::displayText(v);
  return t.isEmpty() ? std::nullopt : std::optional(t);
}

// A whole number as sent, or a text holding one; a fraction reads as the fallback. The JSON
// reader keeps 16.0 as 16, so only a fraction it kept tells.
qint64 integer(const QJsonValue& v, qint64 fallback = 0) {
  if (v.isDouble()) {
    const double d = v.toDouble();
    // The bound lies just under the qint64 maximum of about 9.223e18; casting a double beyond that
    // range would be undefined behaviour.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return qint64(d);
    return fallback;
  }
  if (v.isString()) {
    bool ok = false;
    // The whole text must be an integer after trimming: " 12 " gives 12, while "12.0" and "12a"
    // give the fallback.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : fallback;
  }
  return fallback;
}

// Empty only for null or absent. A value that is there but unreadable, such as "abc", gives 0,
// which is why the id checks further down ask for more than 0.
std::optional<qint64> nullableInteger(const QJsonValue& v) {
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  return integer(v);
}

double number(const QJsonValue& v, double fallback = 0) {
  if (v.isDouble()) return v.toDouble();
  if (v.isString()) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  return fallback;
}

// Three outcomes: true, false and not known. Text counts in any letter case, but a number does
// not: 1 has the text form "1" and gives nothing. receipt() depends on telling false from not
// known.
std::optional<bool> nullableBool(const QJsonValue& v) {
  if (v.isBool()) return v.toBool();
  const QString t = rawText(v).toLower();
  if (t == QLatin1String("true")) return true;
  if (t == QLatin1String("false")) return false;
  return std::nullopt;
}

// Stricter than nullableBool: only a JSON true counts, so the text "true" reads as false here.
bool isTrue(const QJsonValue& v) { return v.isBool() && v.toBool(); }

// Reads the id out of the "label" text of a nested object. No object under the key, or an id of 0
// or less, gives nothing, and the order parser then falls back to its plain number fields.
std::optional<int> labelId(const order_json::TolerantObject& map, const char* key) {
  const QJsonValue v = map.exact(QLatin1StringView(key));
  if (!v.isObject()) return std::nullopt;
  const int id = codeIdOf(text(v.toObject().value(QLatin1StringView("label"))));
  return id > 0 ? std::optional(id) : std::nullopt;
}

bool isMiareLabel(const std::optional<QString>& label) { return label && label->toLower().contains(QLatin1String("miare")); }

// The provider may come as a number or a name. The name must match as a whole, in any letter case,
// whereas isMiareLabel accepts the word anywhere inside a label.
bool isMiareProvider(const QJsonValue& p) {
  if (p.isDouble()) return p.toDouble() == 4;
  return p.isString() && p.toString().toLower() == QLatin1String("miare");
}

// "path" goes before "url" and "url" before "fileName". The choice falls on the first that is not
// null, so a blank "path" gives no picture even when "url" is filled.
std::optional<QString> pictureUrl(const QJsonObject& picture) {
  const std::optional<QString> path = nullableText(firstOf(picture, {"path", "url", "fileName"}));
  return path ? DioClient::fileUrl(*path) : std::nullopt;
}

// Depth-first search for the first object that looks like a person. Objects and lists each use up
// one level; the root is level 0 and nothing is examined from level 6 on, which bounds the work on
// deeply nested answers.
QJsonObject findBuyerMap(const QJsonValue& node, int depth) {
  if (depth >= 6) return {};
  if (node.isObject()) {
    const QJsonObject map = node.toObject();
    const order_json::TolerantObject keys(map);
    // Both a usable name and a contact are needed; a name alone would also fit a city or a
    // category. The name passes through personName, so "null" or "-" does not count as one.
    if (!order_json::personName(order_json::tolerant(keys, {"fullName", "displayName", "firstName", "lastName"})).isEmpty() &&
        !order_json::displayText(order_json::tolerant(keys, {"mobile", "phoneNumber", "phone", "email"})).isEmpty())
      return map;
    // Position i in keys() and in the map's iterator mean the same entry, since both follow the
    // map's sorted order.
    for (qsizetype i = 0; i < keys.keys().size(); ++i) {
      const QString key = keys.keys().at(i).toLower();
      // Branches whose key mentions a product or a store are skipped, so a shop with a name and a
      // phone number is not taken for the buyer. This also rules out keys such as
      // "productOrderStores".
      if (key.contains(QLatin1String("product")) || key.contains(QLatin1String("store"))) continue;
      const QJsonObject found = findBuyerMap((map.constBegin() + i).value(), depth + 1);
      if (!found.isEmpty()) return found;
    }
    return {};
  }
  if (node.isArray()) {
    for (const QJsonValue& element : node.toArray()) {
      const QJsonObject found = findBuyerMap(element, depth + 1);
      if (!found.isEmpty()) return found;
    }
  }
  return {};
}

// What BrivelAddressInfo::parse reads of the root object it is given.
constexpr const char* kRootAddressKeys[] = {"addressText", "address", "userAddress", "location", "latitude", "lat", "longitude", "lng", "long"};

// A hit is only a hint. cleanPersonName then tries to decode the text and keeps it as it was when
// the bytes are not valid UTF-8, so a name that really contains Ñ survives.
bool isGarbleMark(QChar c) {
  switch (c.unicode()) {
    case 0xC3: case 0xD8: case 0xD9: case 0xDB: case 0xD0: case 0xD1: return true;
    default: return false;
  }
}

// Keys are in lower case because shipmentStatusCode lowers its text before the look-up; a new
// entry must be too. "pickedup" and "intransit" share the code 4.
const QHash<QString, int>& shipmentCodes() {
  static const QHash<QString, int> codes{{QStringLiteral("requested"), 2}, {QStringLiteral("courierassigned"), 3},
                                         {QStringLiteral("pickedup"), 4},  {QStringLiteral("intransit"), 4},
                                         {QStringLiteral("delivered"), 5}};
  return codes;
}

// Lower-case keys again. This table knows more names than shipmentCodes: "delayed", for one, has a
// label but no code, so callers must expect one without the other.
const QHash<QString, QString>& shipmentLabels() {
  static const QHash<QString, QString> labels{
      {QStringLiteral("pending"), QStringLiteral("در انتظار")},
      {QStringLiteral("awaitingseller"), QStringLiteral("منتظر پذیرش فروشگاه")},
      {QStringLiteral("sellerconfirmed"), QStringLiteral("در حال آماده\u200cسازی")},
      {QStringLiteral("preparing"), QStringLiteral("در حال آماده\u200cسازی")},
      {QStringLiteral("ready"), QStringLiteral("آماده تحویل به پیک")},
      {QStringLiteral("requested"), QStringLiteral("پیک درخواست شد")},
      {QStringLiteral("courierassigned"), QStringLiteral("پیک در مسیر فروشگاه")},
      {QStringLiteral("pickedup"), QStringLiteral("تحویل پیک شد")},
      {QStringLiteral("intransit"), QStringLiteral("در مسیر مشتری")},
      {QStringLiteral("shipped"), QStringLiteral("ارسال شد")},
      {QStringLiteral("delivered"), QStringLiteral("به مشتری رسید")},
      {QStringLiteral("delayed"), QStringLiteral("تأخیر در ارسال")},
      {QStringLiteral("returning"), QStringLiteral("در حال برگشت")},
      {QStringLiteral("returned"), QStringLiteral("برگشت خورد")},
      {QStringLiteral("canceled"), QStringLiteral("لغو شد")},
      {QStringLiteral("cancelled"), QStringLiteral("لغو شد")},
      {QStringLiteral("failed"), QStringLiteral("ناموفق؛ در پیگیری بریول")},
  };
  return labels;
}

}  // namespace

namespace order_json {

namespace {

// Packs the length into the upper 16 bits and the first character into the lower 16: "id" gives
// 0x00020069. Different tags prove different keys; equal tags still need a full comparison, also
// because lengths above 0xFFFF are capped.
quint32 keyTag(qsizetype size, char16_t first) { return quint32(std::min<qsizetype>(size, 0xFFFF)) << 16 | first; }
// ASCII letters are lowered by adding 0x20, without a call into Qt's Unicode tables; only other
// characters need those.
char16_t folded(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
  return QChar(c).toCaseFolded().unicode();
}
// The multiplication spreads the tag and the shift by 26 leaves its top 6 bits, a number from 0 to
// 63 that picks one bit. ORed over the keys, these bits form a small filter: a clear bit proves a
// key absent, a set one proves nothing.
quint64 tagBit(quint32 tag) { return quint64(1) << ((tag * 0x9E3779B1u) >> 26); }

}  // namespace

// Reads the keys once so that many look-ups on one object stay cheap. The two tag lists run
// parallel to keys_, and index i is also the entry's position in the map; the look-ups rely on all
// of these staying in step.
TolerantObject::TolerantObject(const QJsonObject& map) : map_(map), keys_(map.keys()) {
  exactTags_.reserve(keys_.size());
  foldedTags_.reserve(keys_.size());
  for (const QString& key : std::as_const(keys_)) {
    // An empty key is legal in JSON and has no first character, so it is tagged with 0 instead of
    // calling front().
    const char16_t first = key.isEmpty() ? 0 : key.front().unicode();
    exactTags_.append(keyTag(key.size(), first));
    foldedTags_.append(keyTag(key.size(), folded(first)));
    exactBits_ |= tagBit(exactTags_.back());
    foldedBits_ |= tagBit(foldedTags_.back());
  }
}

qsizetype TolerantObject::exactIndex(QLatin1StringView key) const {
  const quint32 tag = keyTag(key.size(), key.isEmpty() ? 0 : char16_t(key.front().unicode()));
  // Most misses can end here, before the loop; the loop then compares the texts only where the
  // tags agree.
  if (!(exactBits_ & tagBit(tag))) return -1;
  for (qsizetype i = 0; i < exactTags_.size(); ++i)
    if (exactTags_[i] == tag && keys_.at(i) == key) return i;
  return -1;
}

// Undefined means the key is absent, Null that it was sent as null. The check for address keys in
// ProductOrder::parseJson needs this difference.
QJsonValue TolerantObject::exact(QLatin1StringView key) const {
  const qsizetype i = exactIndex(key);
  return i < 0 ? QJsonValue(QJsonValue::Undefined) : (map_.constBegin() + i).value();
}

// Two passes: exact spellings in the order asked, then any letter case. An exact match of a later
// key beats a loose match of an earlier one: with "User" and "customer" in the map, asking for
// {"user", "customer"} returns "customer".
QJsonValue TolerantObject::value(std::initializer_list<const char*> keys) const {
  QVarLengthArray<QLatin1StringView, 8> wanted;
  QVarLengthArray<quint32, 8> tags;
  quint64 bits = 0;
  for (const char* text : keys) {
    const QLatin1StringView key(text);
    // Presence decides, not content: an exact key holding null is returned as null and the later
    // names are not tried, unlike in firstOf.
    if (const qsizetype i = exactIndex(key); i >= 0) return (map_.constBegin() + i).value();
    wanted.append(key);
    tags.append(keyTag(key.size(), key.isEmpty() ? 0 : folded(char16_t(key.front().unicode()))));
    bits |= tagBit(tags.back());
  }
  // QJsonObject keeps its keys sorted, so "the map's own order" is the sorted one here. Case
  // folding here maps letter to letter, so only a key of the same length can match.
  if (!(foldedBits_ & bits)) return QJsonValue(QJsonValue::Null);
  // The map's keys form the outer loop, so the first match in sorted order wins whatever its place
  // in the request: of "Buyer" and "USER", asked for as {"user", "buyer"}, "Buyer" is returned.
  for (qsizetype i = 0; i < keys_.size(); ++i) {
    for (qsizetype k = 0; k < wanted.size(); ++k) {
      if (foldedTags_[i] == tags[k] && keys_.at(i).compare(wanted[k], Qt::CaseInsensitive) == 0) return (map_.constBegin() + i).value();
    }
  }
  return QJsonValue(QJsonValue::Null);
}

// Gives null, not Undefined, when no key matches, so callers can test isNull() alone.
QJsonValue tolerant(const TolerantObject& map, std::initializer_list<const char*> keys) { return map.value(keys); }

// Indexes the whole object for a single look-up. Where several values are read from one object,
// build a TolerantObject once and use the overload above.
QJsonValue tolerant(const QJsonObject& map, std::initializer_list<const char*> keys) { return TolerantObject(map).value(keys); }

// Finds the first non-empty text in a value of unknown shape, recursing into objects and lists.
// {"name": " ", "title": {"fa": "Cat"}} gives "Cat": the blank name is passed over and the title
// opened. Booleans give nothing, unlike in rawText.
QString displayText(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String: return v.toString().trimmed();
    case QJsonValue::Double: return numberText(v.toDouble());
    case QJsonValue::Object: {
      const QJsonObject map = v.toObject();
      // The order of these keys is their precedence; objects with none of them give an empty text,
      // even if other keys hold one.
      for (const char* key : {"name", "title", "value", "text", "fa", "fa-IR", "item1", "item2"}) {
        const QString t = displayText(map.value(QLatin1StringView(key)));
        if (!t.isEmpty()) return t;
      }
      return {};
    }
    case QJsonValue::Array:
      for (const QJsonValue& element : v.toArray()) {
        const QString t = displayText(element);
        if (!t.isEmpty()) return t;
      }
      return {};
    default: return {};
  }
}

QString personName(const QJsonValue& v) { return cleanPersonName(displayText(v)); }

// Repairs and filters a name in a fixed order: decode garbled text, drop the word "null", collapse
// white space, then reject placeholders. The rejection comes last because the earlier steps can
// leave an empty or placeholder text behind. An empty result tells the caller to try its next
// source.
QString cleanPersonName(QString s) {
  if (s.isEmpty()) return s;
  // Ã Ø Ù Û Ð Ñ: the Latin-1 readings of the lead bytes of Persian letters in UTF-8.
  const bool garbled = std::any_of(s.cbegin(), s.cend(), isGarbleMark);
  if (garbled) {
    // Only when each character fits into one byte does toLatin1() give back the original bytes;
    // with a wider character in the text it would lose data.
    const bool latin1 = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (latin1) {
      // The two characters Ø³ are the bytes D8 B3, which decode to the single letter U+0633.
      // Stateless makes a sequence cut off at the end count as an error instead of being held for
      // more input, so the text then stays unrepaired.
      QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString repaired = decode(s.toLatin1());
      if (!decode.hasError()) s = repaired;
    }
  }
  // The word boundaries keep names that merely contain these letters: "Sara null" becomes "Sara",
  // while "Nullah" stays. The plain contains() test below spares most names the regular
  // expression.
  static const QRegularExpression nullWord(QStringLiteral("\\bnull\\b"), QRegularExpression::CaseInsensitiveOption);
  if (s.contains(QLatin1String("null"), Qt::CaseInsensitive)) s.replace(nullWord, QStringLiteral(" "));
  // Every run of white space as one blank, trimmed.
  s = s.simplified();
  // Dashes, empty brackets, text wrapped in braces or brackets and text with the replacement
  // character U+FFFD are no names; returning nothing lets a later candidate be used.
  if (s.isEmpty() || s == QLatin1String("-") || s == QLatin1String("[]") || s == QLatin1String("{}") || s.contains(QChar(0xFFFD)) ||
      (s.startsWith(QLatin1Char('{')) && s.endsWith(QLatin1Char('}'))) || (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))))
    return {};
  return s;
}

// Accepts a number, a text holding a number or a known status name: 3.7 gives 3, "4" gives 4 and
// "PickedUp" gives 4. Unknown names and null give nothing.
std::optional<int> shipmentStatusCode(const QJsonValue& v) {
  if (v.isDouble()) {
    const double d = v.toDouble();
    // The limit of 2e9 is below the int maximum of 2147483647, so the cast cannot overflow.
    if (!std::isfinite(d) || std::fabs(d) > 2e9) return std::nullopt;
    return int(std::trunc(d));
  }
  const QString t = rawText(v).trimmed().toLower();
  bool ok = false;
  const int n = t.toInt(&ok);
  if (ok) return n;
  const auto it = shipmentCodes().constFind(t);
  return it == shipmentCodes().constEnd() ? std::nullopt : std::optional(*it);
}

// Only names have labels. A status sent as the number 3 has a code but no label, so a view cannot
// rely on the label alone.
std::optional<QString> shipmentStatusLabel(const QJsonValue& v) {
  if (!v.isString() && !v.isNull() && !v.isUndefined()) return std::nullopt;
  const auto it = shipmentLabels().constFind(v.toString().trimmed().toLower());
  return it == shipmentLabels().constEnd() ? std::nullopt : std::optional(*it);
}

}  // namespace order_json

using order_json::displayText;
using order_json::personName;
using order_json::tolerant;
using order_json::TolerantObject;

// The product's data may sit at several depths: in the line, in its seller item, or in a product
// item under either. The nested objects are settled first, from the innermost place outwards, and
// the fields are then read from them with fallbacks of their own.
ProductOrderItem ProductOrderItem::parseJson(const QJsonObject& line) {
  const QJsonObject sellerItem = asMap(firstOf(line, {"sellerProductItem", "storeProductItem"}));
  QJsonObject productItem = asMap(line.value(QLatin1StringView("productItem")));
  if (productItem.isEmpty()) productItem = asMap(sellerItem.value(QLatin1StringView("productItem")));
  QJsonObject product = asMap(productItem.value(QLatin1StringView("product")));
  // Tested for emptiness, so an empty product object inside the product item also sends the search
  // on to the line and then to the seller item.
  if (product.isEmpty()) {
    QJsonValue v = firstOf(line, {"product"});
    if (v.isNull()) v = firstOf(sellerItem, {"product"});
    product = asMap(v);
  }
  QJsonObject picture = asMap(product.value(QLatin1StringView("picture")));
  if (picture.isEmpty()) {
    QJsonValue v = firstOf(productItem, {"picture"});
    if (v.isNull()) v = firstOf(line, {"picture"});
    picture = asMap(v);
  }
  QJsonValue unitValue = firstOf(productItem, {"unit"});
  if (unitValue.isNull()) unitValue = firstOf(product, {"unit"});
  const QJsonObject unit = asMap(unitValue);

  ProductOrderItem item;
  item.id = integer(at(line, "id"));
  // This id names the share the line belongs to; miareShareId() falls back to it when an order
  // came without shares.
  item.productOrderStoreId = nullableInteger(at(line, "productOrderStoreId"));
  item.deleted = isTrue(line.value(QLatin1StringView("deleted")));
  item.edited = isTrue(line.value(QLatin1StringView("edited")));
  QJsonValue name = firstOf(product, {"name", "title"});
  if (name.isNull()) name = firstOf(productItem, {"productName"});
  if (name.isNull()) name = firstOf(line, {"productName", "name"});
  // Fallbacks apply only to null, so a blank name sent under the product does not reach the later
  // keys; it ends in the default title below.
  const QString shownName = displayText(name);
  item.name = shownName.isEmpty() ? QStringLiteral("محصول فروشگاه") : shownName;
  // The price on the order line goes before the one in the product item.
  QJsonValue price = firstOf(line, {"price"});
  if (price.isNull()) price = firstOf(productItem, {"price"});
  item.price = number(price);
  item.count = integer(at(line, "count"), 1);
  // Needs price and count to be set already: without a total, 250000 at a count of 3 gives 750000.
  // A missing count reads as 1, so the total then equals the price.
  item.totalPrice = number(at(line, "totalPrice"), item.price * double(item.count));
  item.imageUrl = pictureUrl(picture);
  QStringList varieties;
  for (const char* key : {"varietyItem", "varietyItem2"}) {
    const QString t = text(asMap(productItem.value(QLatin1StringView(key))).value(QLatin1StringView("name")));
    if (!t.isEmpty()) varieties << t;
  }
  // Both parts are joined with the Persian comma; with neither, the variety stays unset.
  if (!varieties.isEmpty()) item.variety = varieties.join(QStringLiteral("، "));
  QJsonValue code = firstOf(product, {"codeValue", "code"});
  if (code.isNull()) code = firstOf(productItem, {"codeValue"});
  if (code.isNull()) code = firstOf(sellerItem, {"codeValue"});
  item.code = nullableDisplayText(code);
  QJsonValue brand = asMap(product.value(QLatin1StringView("brand"))).value(QLatin1StringView("name"));
  // value() gives Undefined for a missing key, so both states are tested here; the same holds for
  // category and unit below.
  if (brand.isNull() || brand.isUndefined()) brand = at(product, "brandName");
  item.brandName = nullableDisplayText(brand);
  QJsonValue category = asMap(product.value(QLatin1StringView("category"))).value(QLatin1StringView("name"));
  if (category.isNull() || category.isUndefined()) category = at(product, "categoryName");
  item.categoryName = nullableDisplayText(category);
  QJsonValue unitName = unit.value(QLatin1StringView("name"));
  if (unitName.isNull() || unitName.isUndefined()) unitName = at(productItem, "unitName");
  item.unitName = nullableDisplayText(unitName);
  return item;
}

// Reads one store's part of an order. Absent store, delivery or shipment objects read as empty
// ones, so their fields just stay unset.
ProductOrderShare ProductOrderShare::parseJson(const QJsonObject& share) {
  const QJsonObject store = asMap(share.value(QLatin1StringView("store")));
  const QJsonObject delivery = asMap(share.value(QLatin1StringView("delivery")));
  const QJsonObject deliveryType = asMap(delivery.value(QLatin1StringView("deliveryType")));
  const QJsonObject shipment = asMap(share.value(QLatin1StringView("shipment")));
  ProductOrderShare s;
  s.id = integer(at(share, "id"));
  s.storeId = integer(at(share, "storeId"));
  s.storeName = nullableDisplayText(at(store, "name"));
  s.deliveryTypeName = nullableDisplayText(at(deliveryType, "name"));
  s.deliveryTypeLabel = nullableText(at(deliveryType, "label"));
  // The share's own provider comes first, then the shipment's, then the delivery's; only null
  // moves on to the next.
  QJsonValue provider = firstOf(share, {"shippingProvider"});
  if (provider.isNull()) provider = firstOf(shipment, {"provider"});
  if (provider.isNull()) provider = firstOf(delivery, {"shippingProvider"});
  // Either sign is enough, the delivery type's label or the provider, since a share may carry only
  // one of them.
  s.isMiare = isMiareLabel(s.deliveryTypeLabel) || isMiareProvider(provider);
  s.isExpress = isTrue(share.value(QLatin1StringView("shippingIsExpress")));
  // Label and code come from the same value but are independent: a number fills only the code, and
  // some names fill only the label.
  s.shipmentStatusLabel = order_json::shipmentStatusLabel(at(shipment, "status"));
  s.shipmentStatusCode = order_json::shipmentStatusCode(at(shipment, "status"));
  s.trackingCode = nullableText(at(shipment, "trackingCode"));
  s.failureReason = nullableText(at(shipment, "failureReason"));
  s.slotStartUtc = parseUtc(at(shipment, "slotStartUtc"));
  s.slotEndUtc = parseUtc(at(shipment, "slotEndUtc"));
  return s;
}

// The order of the steps matters: the stores give the nested order, which may hold the buyer, and
// the buyer may hold the address. Moving one of these up would lose a source.
ProductOrder ProductOrder::parseJson(const QJsonObject& root) {
  const TolerantObject rootKeys(root);
  // Every look-up of the order itself goes through its keys read once.
  const QJsonValue storesValue = tolerant(rootKeys, {"productOrderStores", "stores"});
  const QJsonArray stores = storesValue.isArray() ? storesValue.toArray() : QJsonArray();
  // Only the first store's copy of the order is consulted, as a second source for buyer and
  // address.
  const QJsonObject nestedOrder = stores.isEmpty() ? QJsonObject() : asMap(tolerant(asMap(stores.first()), {"productOrder", "order"}));
  const TolerantObject nestedKeys(nestedOrder);
  // The candidates stand in order of trust in their key names: the order's own keys first, the
  // nested order's last. Empty objects are passed over.
  QJsonObject buyer = firstMap({tolerant(rootKeys, {"user", "buyer", "customer", "endUser", "appUser"}),
                                tolerant(rootKeys, {"createdUser", "userInformation", "productOrderUser"}),
                                tolerant(nestedKeys, {"user", "buyer", "customer", "endUser"})});
  // The deep search only when no known key holds the buyer.
  if (buyer.isEmpty()) buyer = findBuyerMap(root, 0);
  const TolerantObject buyerKeys(buyer);
  // A delivery address on the order goes before the nested order's, and the buyer's own address is
  // the last resort.
  const QJsonObject address = firstMap({tolerant(rootKeys, {"address", "userAddress", "deliveryAddress"}),
                                        tolerant(nestedKeys, {"address", "userAddress", "deliveryAddress"}), tolerant(buyerKeys, {"address"})});
  const TolerantObject addressKeys(address);

  ProductOrder o;
  o.id = text(at(rootKeys, "id"));
  // Uses o.id as the fallback, so the id must be read first.
  o.orderCode = text(at(rootKeys, "orderCode"), o.id);
  // The id in the state's label wins over the plain number fields; with neither, the state is 19.
  // The status works the same way with 15. displayState() uses both values together.
  o.state = int(labelId(rootKeys, "productOrderState").value_or(int(integer(firstOf(rootKeys, {"productOrderStateId", "stateId", "state"}), 19))));
  o.status = int(labelId(rootKeys, "productOrderStatus").value_or(int(integer(firstOf(rootKeys, {"productOrderStatusId", "statusId", "status"}), 15))));
  o.finalPrice = number(firstOf(rootKeys, {"finalPrice", "paymentPrice", "price"}));
  o.basePrice = number(at(rootKeys, "basePrice"));
  o.discountPrice = number(at(rootKeys, "discountPrice"));
  o.deliveryPrice = number(at(rootKeys, "deliveryPrice"));
  o.walletPrice = number(at(rootKeys, "walletPrice"));
  // The same two keys as for finalPrice but in the opposite order, so the two fields differ when
  // both are sent and agree when only one is.
  o.paymentPrice = number(firstOf(rootKeys, {"paymentPrice", "finalPrice"}));
  // Must follow basePrice and discountPrice: without a price, 500000 less 50000 gives 450000.
  o.price = number(at(rootKeys, "price"), o.basePrice - o.discountPrice);
  o.isPaid = isTrue(rootKeys.exact(QLatin1StringView("isPaid")));
  o.createDate = nullableText(firstOf(rootKeys, {"createDate", "createdAt"}));
  o.trackingCode = nullableText(at(rootKeys, "trackingCode"));

  // Three candidates for the name are built: a from a full name, b from first and last name, c
  // from the receiver in the address.
  QJsonValue fullName = tolerant(buyerKeys, {"fullName", "displayName", "name"});
  if (fullName.isNull()) fullName = tolerant(rootKeys, {"buyerName", "customerName"});
  const QString a = personName(fullName);
  QJsonValue first = tolerant(buyerKeys, {"firstName"});
  if (first.isNull()) first = tolerant(rootKeys, {"firstName"});
  QJsonValue last = tolerant(buyerKeys, {"lastName"});
  if (last.isNull()) last = tolerant(rootKeys, {"lastName"});
  // Joined names are cleaned as texts (as personName reads a text value: trimmed first).
  const QString b = order_json::cleanPersonName((personName(first) + QLatin1Char(' ') + personName(last)).trimmed());
  const QString c = order_json::cleanPersonName((personName(tolerant(addressKeys, {"firstName", "receiverFirstName"})) + QLatin1Char(' ') +
                                                  personName(tolerant(addressKeys, {"lastName", "receiverLastName"})))
                                                     .trimmed());
  // The first usable candidate wins, so the receiver's name shows only when the buyer has none.
  // With none at all, customerName keeps its default.
  for (const QString& name : {a, b, c})
    if (!name.isEmpty()) {
      o.customerName = name;
      break;
    }

  // The buyer's number first, then the address's, then the order's own. Each step runs only while
  // the field is unset, and a blank text leaves it unset.
  o.customerMobile = nullableDisplayText(tolerant(buyerKeys, {"mobile", "phoneNumber", "phone"}));
  if (!o.customerMobile) o.customerMobile = nullableDisplayText(tolerant(addressKeys, {"mobile", "phoneNumber", "phone"}));
  if (!o.customerMobile) o.customerMobile = nullableDisplayText(tolerant(rootKeys, {"buyerMobile", "customerMobile"}));
  o.customerEmail = nullableDisplayText(tolerant(buyerKeys, {"email"}));
  if (!o.customerEmail) o.customerEmail = nullableDisplayText(tolerant(rootKeys, {"buyerEmail"}));
  o.customerPictureUrl = pictureUrl(asMap(buyerKeys.exact(QLatin1StringView("picture"))));
  o.addressText = nullableText(firstOf(addressKeys, {"addressValue", "address"}));
  o.cityName = nullableText(at(asMap(addressKeys.exact(QLatin1StringView("city"))), "name"));
  o.postalCode = nullableText(at(addressKeys, "postalCode"));
  // The address reader takes from the order itself only its address text and its point; an order
  // with neither and no address object has the empty address, read once (most orders: a tenth
  // of their read).
  static const BrivelAddressInfo noAddress = BrivelAddressInfo::parse(QJsonObject(), QJsonObject());
  bool addressAtRoot = false;
  // Tests presence, not content: an address key holding null still sends the order through the
  // full address reader.
  for (const char* key : kRootAddressKeys) addressAtRoot = addressAtRoot || !rootKeys.exact(QLatin1StringView(key)).isUndefined();
  o.addressInfo = address.isEmpty() && !addressAtRoot ? noAddress : BrivelAddressInfo::parse(address, root);
  o.userDescription = nullableText(at(rootKeys, "userDescription"));
  o.adminDescription = nullableText(at(rootKeys, "adminDescription"));
  o.cancelRequestDate = nullableText(firstOf(rootKeys, {"hasCancelRequestDate", "cancelRequestDate"}));
  const QJsonObject deliveryType = asMap(rootKeys.exact(QLatin1StringView("deliveryType")));
  o.deliveryTypeName = nullableText(at(deliveryType, "name"));
  o.deliveryTypeLabel = nullableText(at(deliveryType, "label"));
  o.stateDescription = nullableText(at(rootKeys, "stateDescription"));
  // Kept as not known when absent, since receipt() treats a missing answer differently from a
  // "no".
  o.userReceived = nullableBool(tolerant(rootKeys, {"userReceived"}));
  o.userReceivedDate = nullableText(tolerant(rootKeys, {"userReceivedDate"}));
  o.userReceiveNote = nullableText(tolerant(rootKeys, {"userReceiveNote"}));
  o.userReceivedAuto = isTrue(tolerant(rootKeys, {"userReceivedAuto"}));
  o.autoConfirmDate = nullableText(tolerant(rootKeys, {"autoConfirmDate"}));
  o.sentDate = nullableText(tolerant(rootKeys, {"sentDate"}));
  o.canConfirmDelivery = nullableBool(tolerant(rootKeys, {"canConfirmDelivery"}));

  const QJsonValue itemsValue = tolerant(rootKeys, {"items", "productOrderItems"});
  QJsonArray lines;
  // An empty list on the order counts as none, so the lines are then gathered from the stores, in
  // store order. The two sources are not merged, which would count lines twice.
  if (itemsValue.isArray() && !itemsValue.toArray().isEmpty()) {
    lines = itemsValue.toArray();
  } else {
    for (const QJsonValue& share : stores) {
      const QJsonValue list = asMap(share).value(QLatin1StringView("productOrderItems"));
      if (list.isArray())
        for (const QJsonValue& line : list.toArray()) lines.append(line);
    }
  }
  // Entries that are not objects are dropped here instead of becoming blank lines with a default
  // name; the same goes for the shares.
  for (const QJsonValue& line : lines)
    if (line.isObject()) o.items.append(ProductOrderItem::parseJson(line.toObject()));
  for (const QJsonValue& share : stores)
    if (share.isObject()) o.shares.append(ProductOrderShare::parseJson(share.toObject()));
  return o;
}

// Judged by the wording of the admin note, in any letter case; no separate field records it.
bool ProductOrder::sellerConfirmExpired() const { return adminDescription.value_or(QString()).toLower().contains(QLatin1String("did not confirm")); }

// Turns a machine-written admin note into a Persian message. An empty note, or one that already
// contains Arabic-script characters, gives nothing, so text in Persian is not announced as a
// system message.
std::optional<QString> ProductOrder::systemNote() const {
  const QString note = adminDescription.value_or(QString()).trimmed();
  static const QRegularExpression arabicScript(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
  if (note.isEmpty() || note.contains(arabicScript)) return std::nullopt;
  // Must stay ahead of the word tests below: a note such as "did not confirm, not ready" contains
  // "ready" too and would otherwise get the message about the parcel.
  if (sellerConfirmExpired())
    return QStringLiteral("فروشگاه در مهلت تعیین\u200cشده سفارش میاره را نپذیرفت؛ درخواست لغو خودکار ثبت شد و بریول آن را بررسی و مبلغ را به مشتری برمی\u200cگرداند.");
  const QString lower = note.toLower();
  if (lower.contains(QLatin1String("ready"))) return QStringLiteral("فروشگاه در مهلت، آماده بودن بسته را اعلام نکرد؛ سفارش در پیگیری بریول است.");
  if (lower.contains(QLatin1String("courier")) || lower.contains(QLatin1String("trip")))
    return QStringLiteral("پیک میاره سفر را لغو کرد؛ سفارش در پیگیری بریول است.");
  // An unrecognised note is shown as it came, behind a prefix, instead of being lost.
  return QStringLiteral("پیام سیستم: ") + note;
}

ProductOrderState ProductOrder::displayState() const { return productOrderStateFromApi(state, status); }

bool ProductOrder::isBeforeShipping() const {
  const ProductOrderState s = displayState();
  return s == ProductOrderState::pending || s == ProductOrderState::processing;
}

// The sources are asked in order: a delivered state, the buyer's own answer, the server's
// permission to confirm, and last the shipped state. So a shipped order with canConfirmDelivery
// false gives nothing, while one without that field gives awaiting.
std::optional<OrderReceipt> ProductOrder::receipt() const {
  const ProductOrderState s = displayState();
  if (s == ProductOrderState::delivered) return OrderReceipt::received;
  if (userReceived) return *userReceived ? OrderReceipt::received : OrderReceipt::notReceived;
  if (canConfirmDelivery) return *canConfirmDelivery ? std::optional(OrderReceipt::awaiting) : std::nullopt;
  return s == ProductOrderState::shipped ? std::optional(OrderReceipt::awaiting) : std::nullopt;
}

bool ProductOrder::isExpress() const {
  return std::any_of(shares.begin(), shares.end(), [](const ProductOrderShare& s) { return s.isExpress; });
}

bool ProductOrder::isPost() const {
  const QString post = QStringLiteral("DeliveryType_Post");
  // An unset optional is unequal to any text, so a missing label needs no check.
  if (deliveryTypeLabel == post) return true;
  return std::any_of(shares.begin(), shares.end(), [&](const ProductOrderShare& s) { return s.deliveryTypeLabel == post; });
}

bool ProductOrder::isMiare() const {
  return isMiareLabel(deliveryTypeLabel) || std::any_of(shares.begin(), shares.end(), [](const ProductOrderShare& s) { return s.isMiare; });
}

// Prefers a Miare share, then takes any share, then the first line's share id. Ids must be above 0
// because a missing id is read as 0.
std::optional<qint64> ProductOrder::miareShareId() const {
  for (const ProductOrderShare& s : shares)
    if (s.isMiare && s.id > 0) return s.id;
  for (const ProductOrderShare& s : shares)
    if (s.id > 0) return s.id;
  if (!items.isEmpty() && items.first().productOrderStoreId.value_or(0) > 0) return *items.first().productOrderStoreId;
  return std::nullopt;
}

// Stricter than miareShareId: it gives an id only for a paid Miare order and only when the choice
// is unambiguous, so one store's courier is not shown for another.
std::optional<qint64> ProductOrder::miareTrackingShareId(std::optional<qint64> storeId) const {
  if (!isPaid || !isMiare()) return std::nullopt;
  // The pointers refer to elements of shares and are used only within this call.
  QList<const ProductOrderShare*> candidates;
  for (const ProductOrderShare& s : shares)
    if (s.isMiare && s.id > 0) candidates << &s;
  if (storeId && *storeId > 0) {
    for (const ProductOrderShare* s : candidates)
      if (s->storeId == *storeId) return s->id;
    // A store that was asked for but has no Miare share gives nothing; it does not fall back to
    // another store's share.
    return std::nullopt;
  }
  if (candidates.size() == 1) return candidates.first()->id;
  // With no shares at all, miareShareId() can only answer from the first order line. Several
  // candidates without a store id end in nothing below.
  if (shares.isEmpty()) return miareShareId();
  return std::nullopt;
}

std::optional<int> ProductOrder::miareShipmentStatus(std::optional<qint64> storeId) const {
  const std::optional<qint64> id = miareTrackingShareId(storeId);
  if (!id) return std::nullopt;
  // The id may have come from an order line, with no share to match it; the status is then not
  // known.
  for (const ProductOrderShare& s : shares)
    if (s.id == *id) return s.shipmentStatusCode;
  return std::nullopt;
}

// Adds up pieces, not lines: a line of 2 and a deleted line of 3 give 2.
qint64 ProductOrder::liveItemCount() const {
  qint64 n = 0;
  for (const ProductOrderItem& item : items)
    if (!item.deleted) n += item.count;
  return n;
}

// An empty optional means "keep", so this cannot clear a field. The original stays as it was,
// which suits the const orders a page shares; a changed order has to be put in place as a new
// object.
ProductOrder ProductOrder::copyWith(std::optional<QString> admin, std::optional<QString> cancelRequest, std::optional<int> newStatus,
                                    std::optional<QString> tracking) const {
  ProductOrder copy = *this;
  if (admin) copy.adminDescription = std::move(admin);
  if (cancelRequest) copy.cancelRequestDate = std::move(cancelRequest);
  if (newStatus) copy.status = *newStatus;
  if (tracking) copy.trackingCode = std::move(tracking);
  return copy;
}

ProductOrderListResponse ProductOrderListResponse::parseJson(const QJsonObject& json) {
  QJsonObject data = asMap(json.value(QLatin1StringView("data")));
  // Accepts the page inside "data" or at the top level; an empty "data" object also falls back to
  // the top level.
  if (data.isEmpty()) data = json;
  QJsonValue listValue = firstOf(data, {"list"});
  if (!listValue.isArray()) listValue = firstOf(data, {"items"});
  const QJsonArray list = listValue.isArray() ? listValue.toArray() : QJsonArray();
  ProductOrderListResponse page;
  // Each order is held through a shared pointer to const, so copying the page or its list does not
  // copy the orders.
  for (const QJsonValue& row : list)
    if (row.isObject()) page.orders.append(std::make_shared<const ProductOrder>(ProductOrder::parseJson(row.toObject())));
  // Without a total, the number of rows received stands in, including rows that were no objects.
  // fetchedCount below counts only the orders really parsed, so the two may differ.
  page.totalCount = integer(at(data, "totalCount"), list.size());
  page.pageIndex = integer(at(data, "pageIndex"), 1);
  page.pageSize = integer(at(data, "pageSize"), 20);
  page.fetchedCount = page.orders.size();
  page.serverTotal = page.totalCount;
  return page;
}

// Reads one share that waits on the seller. Order id and code are taken from the share itself and,
// when missing or blank there, from the nested order.
AwaitingShipment AwaitingShipment::parseJson(const QJsonObject& m) {
  const TolerantObject keys(m);
  const QJsonObject order = asMap(tolerant(keys, {"productOrder", "order"}));
  AwaitingShipment a;
  a.productOrderStoreId = integer(tolerant(keys, {"productOrderStoreId", "id"}));
  a.step = integer(tolerant(keys, {"step"}), 1);
  const QJsonValue status = tolerant(keys, {"status"});
  // Status stays unset when absent, which differs from 0: awaitsConfirmation() then judges by step
  // instead.
  if (!status.isNull()) a.status = integer(status);
  a.productOrderId = nullableText(tolerant(keys, {"productOrderId"}));
  if (!a.productOrderId) a.productOrderId = nullableText(at(order, "id"));
  a.orderCode = nullableText(tolerant(keys, {"orderCode"}));
  if (!a.orderCode) a.orderCode = nullableText(at(order, "orderCode"));
  a.sellerConfirmDeadlineUtc = parseUtc(tolerant(keys, {"sellerConfirmDeadlineUtc"}));
  a.readyDeadlineUtc = parseUtc(tolerant(keys, {"readyDeadlineUtc"}));
  a.slotStartUtc = parseUtc(tolerant(keys, {"slotStartUtc"}));
  a.slotEndUtc = parseUtc(tolerant(keys, {"slotEndUtc"}));
  a.plannedPickupUtc = parseUtc(tolerant(keys, {"plannedPickupUtc"}));
  a.isExpress = isTrue(tolerant(keys, {"isExpress"}));
  return a;
}

// Accepts a bare list, {"data": [...]}, {"data": {"list": [...]}} or {"list": [...]}, tried in
// that order. With any other shape the value stays null and the result is an empty list.
QList<AwaitingShipment> AwaitingShipment::parseList(const QJsonValue& body) {
  QJsonValue list;
  if (body.isArray()) {
    list = body;
  } else {
    const QJsonObject map = asMap(body);
    const QJsonValue data = map.value(QLatin1StringView("data"));
    if (data.isArray()) list = data;
    else if (asMap(data).value(QLatin1StringView("list")).isArray()) list = asMap(data).value(QLatin1StringView("list"));
    else if (map.value(QLatin1StringView("list")).isArray()) list = map.value(QLatin1StringView("list"));
  }
  QList<AwaitingShipment> shares;
  for (const QJsonValue& element : list.toArray()) {
    if (!element.isObject()) continue;
    const AwaitingShipment a = parseJson(element.toObject());
    // Keeps only shares with a real id and a status of 8 or 9. One without a status is dropped,
    // even though parseJson alone accepts it.
    if (a.productOrderStoreId > 0 && a.status && (*a.status == 8 || *a.status == 9)) shares.append(a);
  }
  return shares;
}

// A known status decides alone: 8 is true and 9 is false, whatever the step. Without one, step 1
// or lower counts, and 1 is also what a missing step reads as.
bool AwaitingShipment::awaitsConfirmation() const { return status ? *status == 8 : step <= 1; }

QDateTime AwaitingShipment::deadline() const {
  if (awaitsConfirmation()) return sellerConfirmDeadlineUtc;
  // An express share keeps the confirmation deadline even after it was confirmed and uses the
  // ready deadline only when the first is not valid.
  if (isExpress) return sellerConfirmDeadlineUtc.isValid() ? sellerConfirmDeadlineUtc : readyDeadlineUtc;
  return readyDeadlineUtc;
}

}  // namespace brivel
