#include "app/core/utils/json_read.h"

#include "app/core/utils/digits.h"
#include "app/core/utils/exact_integer.h"

#include <QCborMap>
#include <QCborValue>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <cmath>

namespace brivel {
namespace {

inline QJsonValue at(const QJsonObject& object, const char* key) {
  return object.value(QLatin1StringView(key));
}

inline JsonBytesValue at(const JsonBytesObject& object, const char* key) {
  return object.value(QLatin1StringView(key));
}

inline bool isIntegerLiteral(const QJsonValue& value) {
  return value.toVariant().typeId() == QMetaType::LongLong;
}
inline bool isIntegerLiteral(const JsonBytesValue& value) { return value.isInteger(); }

// Trimmed, with eastern digits made Latin.
QString numericText(const QString& text) {
  return toLatinDigits(text).trimmed();
}

// An optional "-" and 1 to 15 ASCII digits (exact in a double); none for anything else.
std::optional<double> plainWholeNumber(QStringView text) {
  qsizetype i = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
  const qsizetype digits = text.size() - i;
  if (digits < 1 || digits > 15) return std::nullopt;
  qint64 n = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + (c - u'0');
  }
  const double d = double(n);
  return text.front() == u'-' ? -d : d;
}

// The rules below are written once for both value kinds (Qt's and the byte reader's).

// A text holding a number ("٫" as the decimal point); none otherwise.
std::optional<double> numberOfText(const QString& raw) {
  QString text = numericText(raw);
  // Most amounts are whole numbers: read exactly here, the locale-free parser for the rest.
  if (const std::optional<double> whole = plainWholeNumber(text)) return whole;
  text.replace(QChar(u'\u066B'), QLatin1Char('.'));
  bool ok = false;
  const double d = text.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

QString trimmedString(const QJsonValue& value) { return value.toString().trimmed(); }

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lead bytes of the characters beyond ASCII that QString::trimmed takes as white space (U+0085,
// U+00A0, U+1680, U+2000 to U+3000) and of the byte order mark QString::fromUtf8 drops from a
// text's start.
bool mayTrimMore(unsigned char lead) { return lead == 0xC2 || lead == 0xE1 || lead == 0xE2 || lead == 0xE3 || lead == 0xEF; }

[[gnu::always_inline]] inline bool plainAscii(QByteArrayView raw);

// toString().trimmed(), trimmed on the bytes where QString would trim no more: one text made.
QString trimmedString(const JsonBytesValue& value) {
  const QByteArrayView raw = value.rawText();
  const auto* begin = reinterpret_cast<const unsigned char*>(raw.data());
  const auto* end = begin + raw.size();
  if (plainAscii(raw)) {
    // Each byte its character: widened at once, without the UTF-8 decoder's pass and resize.
    while (begin < end && isAsciiSpace(*begin)) ++begin;
    while (end > begin && isAsciiSpace(end[-1])) --end;
    if (begin == end) return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(begin), end - begin);
  }
  if (std::memchr(begin, '\\', std::size_t(raw.size()))) return value.toString().trimmed();
  while (begin < end && isAsciiSpace(*begin)) ++begin;
  while (end > begin && isAsciiSpace(end[-1])) --end;
  if (begin == end) return {};
  if (mayTrimMore(*begin)) return value.toString().trimmed();
  if (end[-1] >= 0x80) {
    // The last character's lead byte (the parser checked the text's UTF-8).
    const unsigned char* lead = end - 1;
    while (lead > begin && (*lead & 0xC0) == 0x80) --lead;
    if (mayTrimMore(*lead)) return value.toString().trimmed();
  }
  return QString::fromUtf8(reinterpret_cast<const char*>(begin), end - begin);
}

template <class V>
QString textOf(const V& value) {
  switch (value.type()) {
    case QJsonValue::String: {
      const QString text = trimmedString(value);
      return text == QLatin1String("null") ? QString() : text;
    }
    case QJsonValue::Double: {
      if (isIntegerLiteral(value)) return QString::number(value.toInteger());
      return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
      return {};
  }
}

template <class V>
std::optional<qint64> integerOf(const V& value) {
  if (value.isDouble()) {
    // The parser keeps integer literals exactly, beyond what a double holds.
    if (isIntegerLiteral(value)) return value.toInteger();
    return exactInteger(std::trunc(value.toDouble()));
  }
  if (!value.isString()) return std::nullopt;
  bool ok = false;
  const qint64 n = numericText(value.toString()).toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

// numberOfText's whole-number case read on the bytes (ASCII white space trimmed, "-" and 1 to 15
// digits), without making the text; none for anything else.
std::optional<double> plainNumber(const QJsonValue&) { return std::nullopt; }
std::optional<double> plainNumber(const JsonBytesValue& value) {
  const QByteArrayView raw = value.rawText();
  const char* begin = raw.data();
  const char* end = begin + raw.size();
  while (begin < end && isAsciiSpace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && isAsciiSpace(static_cast<unsigned char>(end[-1]))) --end;
  const bool negative = begin < end && *begin == '-';
  if (negative) ++begin;
  if (end - begin < 1 || end - begin > 15) return std::nullopt;
  qint64 n = 0;
  for (const char* p = begin; p < end; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    n = n * 10 + (*p - '0');
  }
  return negative ? -double(n) : double(n);
}

template <class V>
std::optional<double> numberOf(const V& value) {
  if (value.isDouble()) return value.toDouble();
  if (!value.isString()) return std::nullopt;
  if (const std::optional<double> plain = plainNumber(value)) return plain;
  return numberOfText(value.toString());
}

template <class V>
std::optional<bool> boolOf(const V& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return value.toBool();
    case QJsonValue::Double:
      return value.toDouble() != 0;
    case QJsonValue::String: {
      const QString text = value.toString().trimmed().toLower();
      return text == QLatin1String("true") || text == QLatin1String("1");
    }
    default:
      return std::nullopt;
  }
}

template <class O>
auto valueOf(const O& object, JsonKeys keys) -> decltype(at(object, "")) {
  for (const char* key : keys) {
    const auto v = at(object, key);
    if (!v.isNull() && !v.isUndefined()) return v;
  }
  return {};
}

template <class O>
QString textOf(const O& object, JsonKeys keys, const QString& fallback) {
  for (const char* key : keys) {
    QString text = textOf(at(object, key));
    if (!text.isEmpty()) return text;
  }
  return fallback;
}

template <class O>
std::optional<qint64> integerOf(const O& object, JsonKeys keys) {
  for (const char* key : keys) {
    if (const auto n = integerOf(at(object, key))) return n;
  }
  return std::nullopt;
}

template <class O>
std::optional<double> numberOf(const O& object, JsonKeys keys) {
  for (const char* key : keys) {
    if (const auto n = numberOf(at(object, key))) return n;
  }
  return std::nullopt;
}

template <class O>
std::optional<bool> boolOf(const O& object, JsonKeys keys) {
  for (const char* key : keys) {
    if (const auto b = boolOf(at(object, key))) return b;
  }
  return std::nullopt;
}

template <class V>
std::optional<bool> boolOrTrueTextOf(const V& value) {
  if (value.isBool()) return value.toBool();
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  if (value.isString()) return value.toString().toLower() == QLatin1String("true");
  // A number or a container: its text form is never "true".
  return false;
}

}  // namespace

namespace {
// No byte above 0x7F and no backslash: eight bytes a step (the last step overlapping), where a
// byte at a time was most of a picture path's read.
[[gnu::always_inline]] inline bool plainAscii(QByteArrayView raw) {
  constexpr quint64 kHigh = 0x8080808080808080ull;
  constexpr quint64 kOnes = 0x0101010101010101ull;
  constexpr quint64 kBackslashes = 0x5C5C5C5C5C5C5C5Cull;
  const auto plainWord = [](const char* p) {
    quint64 w;
    std::memcpy(&w, p, sizeof w);
    const quint64 x = w ^ kBackslashes;  // a zero byte where a backslash was
    return ((w | ((x - kOnes) & ~x)) & kHigh) == 0;
  };
  const char* p = raw.data();
  const qsizetype n = raw.size();
  if (n < 8) {
    for (qsizetype i = 0; i < n; ++i)
      if (static_cast<unsigned char>(p[i]) >= 0x80 || p[i] == '\\') return false;
    return true;
  }
  for (qsizetype i = 0; i + 8 < n; i += 8)
    if (!plainWord(p + i)) return false;
  return plainWord(p + n - 8);
}
}  // namespace

std::optional<QLatin1StringView> jsonAsciiText(const JsonBytesValue& value) {
  if (!value.isString()) return std::nullopt;
  const QByteArrayView raw = value.rawText();
  if (!plainAscii(raw)) return std::nullopt;
  const char* begin = raw.data();
  const char* end = begin + raw.size();
  while (begin < end && isAsciiSpace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && isAsciiSpace(static_cast<unsigned char>(end[-1]))) --end;
  const QLatin1StringView text(begin, end);
  return text == QLatin1StringView("null") ? QLatin1StringView() : text;
}

QString jsonText(const QJsonValue& value) { return textOf(value); }
QString jsonText(const JsonBytesValue& value) { return textOf(value); }
std::optional<qint64> jsonInteger(const QJsonValue& value) { return integerOf(value); }
std::optional<qint64> jsonInteger(const JsonBytesValue& value) { return integerOf(value); }
std::optional<double> jsonNumber(const QJsonValue& value) { return numberOf(value); }
std::optional<double> jsonNumber(const JsonBytesValue& value) { return numberOf(value); }
std::optional<bool> jsonBool(const QJsonValue& value) { return boolOf(value); }
std::optional<bool> jsonBool(const JsonBytesValue& value) { return boolOf(value); }

QJsonValue jsonValue(const QJsonObject& object, JsonKeys keys) {
  const QJsonValue v = valueOf(object, keys);
  return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}
JsonBytesValue jsonValue(const JsonBytesObject& object, JsonKeys keys) { return valueOf(object, keys); }
QString jsonText(const QJsonObject& object, JsonKeys keys, const QString& fallback) { return textOf(object, keys, fallback); }
QString jsonText(const JsonBytesObject& object, JsonKeys keys, const QString& fallback) { return textOf(object, keys, fallback); }
std::optional<qint64> jsonInteger(const QJsonObject& object, JsonKeys keys) { return integerOf(object, keys); }
std::optional<qint64> jsonInteger(const JsonBytesObject& object, JsonKeys keys) { return integerOf(object, keys); }
std::optional<double> jsonNumber(const QJsonObject& object, JsonKeys keys) { return numberOf(object, keys); }
std::optional<double> jsonNumber(const JsonBytesObject& object, JsonKeys keys) { return numberOf(object, keys); }
std::optional<bool> jsonBool(const QJsonObject& object, JsonKeys keys) { return boolOf(object, keys); }
std::optional<bool> jsonBool(const JsonBytesObject& object, JsonKeys keys) { return boolOf(object, keys); }
std::optional<bool> jsonBoolOrTrueText(const QJsonValue& value) { return boolOrTrueTextOf(value); }
std::optional<bool> jsonBoolOrTrueText(const JsonBytesValue& value) { return boolOrTrueTextOf(value); }

QJsonObject jsonObject(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    const QJsonValue v = at(object, key);
    if (v.isObject()) return v.toObject();
  }
  return {};
}

QJsonArray jsonArray(const QJsonObject& object, JsonKeys keys) {
  for (const char* key : keys) {
    const QJsonValue v = at(object, key);
    if (v.isArray()) return v.toArray();
  }
  return {};
}

namespace {

// The keys of one object layout and where each goes. Rows of one list mostly share their keys:
// once a layout is known, a row of it is read by checking its keys against the layout's in
// place (CBOR texts compare without a copy), where reading each key as a QString allocates and
// converts it, which was the larger part of a row read.
struct JsonLayout {
  std::vector<QLatin1StringView> wanted;  // the key list it was made for
  std::vector<QCborValue> keys;           // the object's keys, in its order
  std::vector<int> slot;                  // per key: its index in `wanted`, or -1
};

// A key list is known again by where its keys are (the callers' literals, whose text never
// changes), else by their text.
bool sameKeyList(const std::vector<QLatin1StringView>& held, std::span<const QLatin1StringView> keys) {
  if (held.size() != keys.size()) return false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const QLatin1StringView a = held[i], b = keys[i];
    if ((a.data() != b.data() || a.size() != b.size()) && a != b) return false;
  }
  return true;
}

// The one-pass search of the wanted keys over the object's keys, remembered as a layout.
void learnLayout(JsonLayout& layout, const QJsonObject& object, const QCborMap& map, std::span<const QLatin1StringView> keys) {
  layout.wanted.assign(keys.begin(), keys.end());
  layout.keys.clear();
  layout.slot.clear();
  layout.keys.reserve(std::size_t(object.size()));
  layout.slot.reserve(std::size_t(object.size()));
  // An object walks its keys in sorted order: with `keys` sorted too, the search for the next key
  // starts where the last one was found and mostly hits at once. Any order still reads right.
  std::size_t next = 0;
  auto stored = map.constBegin();
  for (auto it = object.constBegin(); it != object.constEnd(); ++it, ++stored) {
    const QString key = it.key();
    int found = -1;
    for (std::size_t step = 0; !key.isEmpty() && step < keys.size(); ++step) {
      const std::size_t i = (next + step) % keys.size();
      const QLatin1StringView wanted = keys[i];
      // Length and first letter tell most keys apart before a whole comparison.
      if (wanted.size() != key.size() || QLatin1Char(wanted.front()) != key.front() || wanted != key) continue;
      // The key's text may read as `wanted` while the key is not it (a leading byte order mark is
      // dropped from the text): only the member QJsonObject's own look-up finds is taken.
      if (object.constFind(wanted) != it) break;
      found = int(i);
      next = i + 1;
      break;
    }
    // Kept as stored, not as its text: a key with a leading byte order mark reads as the key
    // without it, and an object with that other key must not be taken for this layout.
    layout.keys.push_back(stored.key());
    layout.slot.push_back(found);
  }
}

bool fitsLayout(const JsonLayout& layout, const QCborMap& map) {
  if (layout.keys.size() != std::size_t(map.size())) return false;
  std::size_t i = 0;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it, ++i)
    if (it.key() != layout.keys[i]) return false;
  return true;
}

const JsonLayout& layoutOf(const QJsonObject& object, const QCborMap& map, std::span<const QLatin1StringView> keys) {
  thread_local std::array<JsonLayout, 32> layouts;
  thread_local std::size_t nextSlot = 0;
  for (const JsonLayout& layout : layouts)
    if (layout.keys.size() == std::size_t(object.size()) && sameKeyList(layout.wanted, keys) && fitsLayout(layout, map)) return layout;
  JsonLayout& fresh = layouts[nextSlot++ % layouts.size()];
  learnLayout(fresh, object, map, keys);
  return fresh;
}

}  // namespace

quint64 jsonReadFields(const QJsonObject& object, std::span<const QLatin1StringView> keys, std::span<QJsonValue> into) {
  Q_ASSERT(keys.size() <= into.size() && keys.size() <= 64);
  quint64 present = 0;
  if (keys.empty() || object.isEmpty()) return present;
  // The same elements seen as a CBOR map (shared, not copied), whose keys compare in place.
  const QCborMap map = QCborMap::fromJsonObject(object);
  const JsonLayout& layout = layoutOf(object, map, keys);
  std::size_t k = 0;
  for (auto it = object.constBegin(); it != object.constEnd(); ++it, ++k) {
    const int i = layout.slot[k];
    if (i < 0) continue;
    into[std::size_t(i)] = it.value();
    present |= quint64(1) << i;
  }
  return present;
}

}  // namespace brivel

namespace brivel {

namespace {

template <class V>
std::optional<qint64> positiveIdOf(const V& value) {
  const std::optional<qint64> n = jsonInteger(value);
  if (!n || *n < 1) return std::nullopt;
  return n;
}

// An amount sent as text is mostly digits with thousands commas: read from the bytes as the
// general rule would read it ("-" first, 1 to 15 digits); none for anything else.
std::optional<double> plainAmount(const QJsonValue&) { return std::nullopt; }
std::optional<double> plainAmount(const JsonBytesValue& value) {
  const QByteArrayView raw = value.rawText();
  const char* p = raw.data();
  const char* const end = p + raw.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  // Past 15 digits the sum may wrap (unsigned, so defined), and the text is refused after.
  std::uint64_t n = 0;
  int digits = 0;
  for (; p < end; ++p) {
    if (const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0'; d < 10) {
      n = n * 10 + d;
      ++digits;
    } else if (*p != ',') {
      return std::nullopt;
    }
  }
  if (digits == 0 || digits > 15) return std::nullopt;
  return negative ? -double(n) : double(n);
}

template <class V>
double amountOf(const V& value) {
  if (value.isDouble()) return value.toDouble();
  if (!value.isString()) return 0;
  if (const std::optional<double> plain = plainAmount(value)) return *plain;
  QString text = value.toString();
  text.remove(QLatin1Char(','));
  text.remove(QChar(u'\u066C'));
  return numberOfText(text).value_or(0);
}

template <class V>
double numberOrZeroOf(const V& value) {
  if (value.isDouble()) return value.toDouble();
  return numberOfText(jsonText(value)).value_or(0);
}

template <class V>
qint64 wholeNumberOf(const V& value) {
  if (value.isDouble() && isIntegerLiteral(value)) return value.toInteger();
  return exactInteger(std::trunc(numberOrZeroOf(value))).value_or(0);
}

template <class V>
bool flagOf(const V& value) {
  if (value.isBool()) return value.toBool();
  if (value.isDouble()) return value.toDouble() == 1;
  if (value.isString()) return value.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  return false;
}

template <class V>
qint64 modeIdOf(const V& value) {
  const V id = value.isObject() ? value.toObject().value(QLatin1StringView("id")) : value;
  return jsonInteger(id).value_or(0);
}

template <class V>
std::optional<QString> picturePathOf(const V& value) {
  if (value.isString()) {
    QString text = jsonText(value);
    if (!text.isEmpty()) return text;
  }
  if (!value.isObject()) return std::nullopt;
  QString text = jsonText(valueOf(value.toObject(), {"url", "path", "filePath"}));
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<qint64> jsonPositiveId(const QJsonValue& value) { return positiveIdOf(value); }
std::optional<qint64> jsonPositiveId(const JsonBytesValue& value) { return positiveIdOf(value); }

std::optional<qint64> jsonFirstPositiveId(std::initializer_list<QJsonValue> values) {
  for (const QJsonValue& value : values)
    if (const auto id = jsonPositiveId(value)) return id;
  return std::nullopt;
}

std::optional<QString> jsonFirstText(std::initializer_list<QJsonValue> values) {
  for (const QJsonValue& value : values) {
    QString text = jsonText(value);
    if (!text.isEmpty()) return text;
  }
  return std::nullopt;
}

double jsonAmount(const QJsonValue& value) { return amountOf(value); }
double jsonAmount(const JsonBytesValue& value) { return amountOf(value); }
double jsonNumberOrZero(const QJsonValue& value) { return numberOrZeroOf(value); }
double jsonNumberOrZero(const JsonBytesValue& value) { return numberOrZeroOf(value); }
qint64 jsonWholeNumber(const QJsonValue& value) { return wholeNumberOf(value); }
qint64 jsonWholeNumber(const JsonBytesValue& value) { return wholeNumberOf(value); }
bool jsonFlag(const QJsonValue& value) { return flagOf(value); }
bool jsonFlag(const JsonBytesValue& value) { return flagOf(value); }
qint64 jsonModeId(const QJsonValue& value) { return modeIdOf(value); }
qint64 jsonModeId(const JsonBytesValue& value) { return modeIdOf(value); }
std::optional<QString> jsonPicturePath(const QJsonValue& value) { return picturePathOf(value); }
std::optional<QString> jsonPicturePath(const JsonBytesValue& value) { return picturePathOf(value); }

QString jsonNestedText(const QJsonObject& object, std::initializer_list<JsonPath> paths) {
  for (const JsonPath& path : paths) {
    QJsonValue current(object);
    bool reached = true;
    for (const char* key : path) {
      const QJsonObject step = current.toObject();
      if (!current.isObject() || !step.contains(QLatin1StringView(key))) {
        reached = false;
        break;
      }
      current = step.value(QLatin1StringView(key));
    }
    if (!reached) continue;
    QString text = jsonText(current);
    if (!text.isEmpty()) return text;
  }
  return {};
}

}  // namespace brivel
