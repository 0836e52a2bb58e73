#include "app/core/utils/json_bytes.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <limits>

namespace brivel {

using json_bytes::Kind;
using json_bytes::Node;

namespace {

// --- Checking and noting, by QJsonDocument::fromJson's rules ----------------------------------
// Its quirks are kept on purpose, so both accept the same texts: an unknown escape stands for the
// byte after the backslash, a number may end in "." or start "-.", and the last value of a
// document must not end on its last byte (the closing bracket always follows).

class Parser {
 public:
  Parser(const char* begin, const char* end, std::vector<Node>& nodes) : begin_(begin), p_(begin), end_(end), nodes_(nodes) {}

  bool run();

 private:
  bool eatSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    return p_ < end_;
  }
  // The next byte after white space, taken; 0 when it is none of the structural ones.
  char nextToken() {
    if (!eatSpace()) return 0;
    const char token = *p_++;
    switch (token) {
      case '[': case '{': case ':': case ',': case ']': case '}': case '"': return token;
      default: return 0;
    }
  }
  bool open(Kind kind);
  bool close();
  // A value at p_ (not at the end). Opens a container; notes anything else.
  bool value();
  bool string();
  bool number();
  bool literal(const char* rest, std::size_t need, Kind kind);
  bool utf8Char();

  const char* begin_;
  const char* p_;
  const char* end_;
  std::vector<Node>& nodes_;
  // The open containers' node indices, innermost last.
  std::vector<std::uint32_t> open_;
};

bool Parser::open(Kind kind) {
  if (open_.size() >= std::size_t(kJsonMaxDepth)) return false;
  Node node;
  node.kind = kind;
  node.len = 0;
  open_.push_back(std::uint32_t(nodes_.size()));
  nodes_.push_back(node);
  return true;
}

bool Parser::close() {
  const std::uint32_t at = open_.back();
  open_.pop_back();
  nodes_[at].span = std::uint32_t(nodes_.size() - at);
  return true;
}

bool Parser::literal(const char* rest, std::size_t need, Kind kind) {
  // The letter is taken; as Qt asks, the rest and one more byte must be there.
  if (std::size_t(end_ - p_) < need) return false;
  const std::size_t n = std::strlen(rest);
  if (std::memcmp(p_, rest, n) != 0) return false;
  p_ += n;
  Node node;
  node.kind = kind;
  nodes_.push_back(node);
  return true;
}

// One UTF-8 character at p_ (its first byte at or above 0x80): no overlong form, no surrogate,
// nothing past U+10FFFF, nothing cut off.
bool Parser::utf8Char() {
  const auto b = static_cast<unsigned char>(*p_);
  std::ptrdiff_t need;
  char32_t min, uc;
  if (b <= 0xC1) return false;
  if (b < 0xE0) {
    need = 2, min = 0x80, uc = b & 0x1F;
  } else if (b < 0xF0) {
    need = 3, min = 0x800, uc = b & 0x0F;
  } else if (b < 0xF5) {
    need = 4, min = 0x10000, uc = b & 0x07;
  } else {
    return false;
  }
  if (end_ - p_ < need) return false;
  for (std::ptrdiff_t i = 1; i < need; ++i) {
    const auto c = static_cast<unsigned char>(p_[i]);
    if ((c & 0xC0) != 0x80) return false;
    uc = (uc << 6) | (c & 0x3F);
  }
  if (uc < min || (uc >= 0xD800 && uc <= 0xDFFF) || uc > 0x10FFFF) return false;
  p_ += need;
  return true;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// p_ is after the opening quote.
bool Parser::string() {
  const char* start = p_;
  bool escaped = false;
  while (p_ < end_) {
    const char c = *p_;
    if (c == '"') break;
    if (c == '\\') {
      escaped = true;
      if (++p_ >= end_) return false;
      if (*p_++ == 'u') {
        if (end_ - p_ < 4) return false;
        for (int i = 0; i < 4; ++i)
          if (!isHex(*p_++)) return false;
      }
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      ++p_;
      continue;
    }
    if (!utf8Char()) return false;
  }
  if (end_ - p_ < 2) return false;  // no closing quote, or it is the last byte
  Node node;
  node.kind = Kind::string;
  node.escaped = escaped;
  node.pos = std::uint32_t(start - begin_);
  node.len = std::uint32_t(p_ - start);
  ++p_;
  nodes_.push_back(node);
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whole within qint64: QJsonDocument keeps such a double as a whole number.
bool wholeNumber(double d, qint64* n) {
  constexpr double top = 9223372036854775808.0;  // 2^63
  if (!(d >= -top) || d >= top) return false;
  *n = qint64(d);
  return double(*n) == d;
}

bool Parser::number() {
  const char* start = p_;
  bool isInt = true;
  bool plain = true;  // digits only, after an optional "-"
  if (p_ < end_ && *p_ == '-') ++p_;
  const char* digits = p_;
  if (p_ < end_ && *p_ == '0') {
    ++p_;
  } else {
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  const std::ptrdiff_t digitCount = p_ - digits;
  if (p_ < end_ && *p_ == '.') {
    plain = false;
    ++p_;
    while (p_ < end_ && isDigit(*p_)) {
      isInt = isInt && *p_ == '0';
      ++p_;
    }
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    isInt = false;
    plain = false;
    ++p_;
    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  if (p_ >= end_) return false;
  Node node;
  if (plain && digitCount >= 1 && digitCount <= 18) {
    qint64 n = 0;
    for (const char* d = digits; d < digits + digitCount; ++d) n = n * 10 + (*d - '0');
    node.kind = Kind::integer;
    node.integer = *start == '-' ? -n : n;
    nodes_.push_back(node);
    return true;
  }
  const QByteArray text = QByteArray::fromRawData(start, p_ - start);
  bool ok = false;
  if (isInt) {
    const qlonglong n = text.toLongLong(&ok);
    if (ok) {
      node.kind = Kind::integer;
      node.integer = n;
      nodes_.push_back(node);
      return true;
    }
  }
  const double d = text.toDouble(&ok);
  if (!ok) return false;
  if (qint64 n; wholeNumber(d, &n)) {
    node.kind = Kind::integer;
    node.integer = n;
  } else {
    node.kind = Kind::real;
    node.real = d;
  }
  nodes_.push_back(node);
  return true;
}

bool Parser::value() {
  switch (*p_++) {
    case 'n': return literal("ull", 4, Kind::null);
    case 't': return literal("rue", 4, Kind::trueValue);
    case 'f': return literal("alse", 5, Kind::falseValue);
    case '"': return string();
    case '[': return open(Kind::array);
    case '{': return open(Kind::object);
    case ',': case ']': case '}': return false;
    default:
      --p_;
      return number();
  }
}

// A loop over the open containers in place of recursion: a deep text costs no stack.
bool Parser::run() {
  if (end_ - p_ > 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
  const char first = nextToken();
  if (first == '[') {
    if (!open(Kind::array)) return false;
  } else if (first == '{') {
    if (!open(Kind::object)) return false;
  } else {
    return false;
  }
  // Whether the innermost container has just been opened (no member or element yet).
  bool fresh = true;
  while (!open_.empty()) {
    Node& container = nodes_[open_.back()];
    if (container.kind == Kind::object) {
      char token = nextToken();
      if (!fresh) {
        // After a member: "," and the next one, or the end.
        if (token == '}') {
          close();
          fresh = false;
          continue;
        }
        if (token != ',') return false;
        token = nextToken();
        if (token != '"') return false;
      } else if (token == '}') {
        close();
        fresh = false;
        continue;
      } else if (token != '"') {
        return false;
      }
      ++nodes_[open_.back()].len;
      if (!string()) return false;
      if (nextToken() != ':') return false;
      if (!eatSpace()) return false;
    } else {
      if (fresh) {
        if (!eatSpace()) return false;
        if (*p_ == ']') {
          ++p_;
          close();
          fresh = false;
          continue;
        }
      } else {
        const char token = nextToken();
        if (token == ']') {
          close();
          fresh = false;
          continue;
        }
        if (token != ',') return false;
      }
      if (!eatSpace()) return false;
      ++container.len;
    }
    const std::size_t depth = open_.size();
    if (!value()) return false;
    fresh = open_.size() > depth;
  }
  eatSpace();
  return p_ == end_;
}

// --- Reading ----------------------------------------------------------------------------------

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A checked text with escapes, as QJsonDocument reads it.
QString unescape(const char* p, std::uint32_t len) {
  QString out;
  out.reserve(len);
  const char* end = p + len;
  while (p < end) {
    const char* run = p;
    while (p < end && *p != '\\') ++p;
    if (p > run) out.append(QString::fromUtf8(run, p - run));
    if (p >= end) break;
    const char escaped = p[1];
    p += 2;
    switch (escaped) {
      case 'b': out.append(QChar(0x8)); break;
      case 'f': out.append(QChar(0xC)); break;
      case 'n': out.append(QChar(0xA)); break;
      case 'r': out.append(QChar(0xD)); break;
      case 't': out.append(QChar(0x9)); break;
      case 'u': {
        char16_t c = 0;
        for (int i = 0; i < 4; ++i) c = char16_t((c << 4) | hexValue(p[i]));
        out.append(QChar(c));
        p += 4;
        break;
      }
      default:
        // '"', '\\', '/' and any other byte stand for themselves (a byte above 0x7F as Latin-1).
        out.append(QChar(char16_t(static_cast<unsigned char>(escaped))));
        break;
    }
  }
  return out;
}

QString textOf(const Node* node, const char* bytes) {
  const char* p = bytes + node->pos;
  if (!node->escaped) return QString::fromUtf8(p, node->len);
  return unescape(p, node->len);
}

bool keyIs(const Node* key, const char* bytes, QLatin1StringView wanted) {
  if (!key->escaped) return key->len == std::uint32_t(wanted.size()) && std::memcmp(bytes + key->pos, wanted.data(), key->len) == 0;
  return textOf(key, bytes) == wanted;
}

bool isAscii(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool keyIs(const Node* key, const char* bytes, QStringView wanted, bool asciiWanted) {
  if (!key->escaped && asciiWanted) {
    if (key->len != std::uint32_t(wanted.size())) return false;
    const char* p = bytes + key->pos;
    for (std::uint32_t i = 0; i < key->len; ++i)
      if (char16_t(static_cast<unsigned char>(p[i])) != wanted[i].unicode()) return false;
    return true;
  }
  return textOf(key, bytes) == wanted;
}

}  // namespace

std::optional<JsonBytesDocument> JsonBytesDocument::parse(const QByteArray& bytes) {
  if (bytes.size() > qsizetype(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  JsonBytesDocument doc;
  doc.bytes_ = bytes;
  // About one value for every ten bytes of a typical reply.
  doc.nodes_.reserve(std::size_t(bytes.size() / 10 + 4));
  Parser parser(doc.bytes_.constData(), doc.bytes_.constData() + doc.bytes_.size(), doc.nodes_);
  if (!parser.run()) return std::nullopt;
  return doc;
}

QJsonValue::Type JsonBytesValue::type() const {
  if (!node_) return QJsonValue::Undefined;
  switch (node_->kind) {
    case Kind::null: return QJsonValue::Null;
    case Kind::falseValue:
    case Kind::trueValue: return QJsonValue::Bool;
    case Kind::integer:
    case Kind::real: return QJsonValue::Double;
    case Kind::string: return QJsonValue::String;
    case Kind::array: return QJsonValue::Array;
    case Kind::object: return QJsonValue::Object;
  }
  return QJsonValue::Undefined;
}

bool JsonBytesValue::toBool(bool defaultValue) const {
  if (!isBool()) return defaultValue;
  return node_->kind == Kind::trueValue;
}

double JsonBytesValue::toDouble(double defaultValue) const {
  if (!node_) return defaultValue;
  if (node_->kind == Kind::integer) return double(node_->integer);
  if (node_->kind == Kind::real) return node_->real;
  return defaultValue;
}

qint64 JsonBytesValue::toInteger(qint64 defaultValue) const {
  if (!node_) return defaultValue;
  if (node_->kind == Kind::integer) return node_->integer;
  if (node_->kind == Kind::real) {
    qint64 n;
    if (wholeNumber(node_->real, &n)) return n;
  }
  return defaultValue;
}

QString JsonBytesValue::toString() const {
  if (!isString()) return {};
  return textOf(node_, bytes_);
}

QByteArrayView JsonBytesValue::rawText() const {
  if (!isString()) return {};
  return QByteArrayView(bytes_ + node_->pos, node_->len);
}

JsonBytesObject JsonBytesValue::toObject() const { return isObject() ? JsonBytesObject(node_, bytes_) : JsonBytesObject(); }
JsonBytesArray JsonBytesValue::toArray() const { return isArray() ? JsonBytesArray(node_, bytes_) : JsonBytesArray(); }

QJsonValue JsonBytesValue::toJsonValue() const {
  switch (type()) {
    case QJsonValue::Undefined: return QJsonValue(QJsonValue::Undefined);
    case QJsonValue::Null: return QJsonValue(QJsonValue::Null);
    case QJsonValue::Bool: return QJsonValue(toBool());
    case QJsonValue::Double: return isInteger() ? QJsonValue(toInteger()) : QJsonValue(toDouble());
    case QJsonValue::String: return QJsonValue(toString());
    case QJsonValue::Object: return toObject().toJsonObject();
    case QJsonValue::Array: {
      QJsonArray array;
      for (const JsonBytesValue& element : toArray()) array.append(element.toJsonValue());
      return array;
    }
  }
  return {};
}

JsonBytesValue JsonBytesObject::value(QLatin1StringView key) const {
  JsonBytesValue found;
  forEach([&](const JsonBytesValue& k, const JsonBytesValue& v) {
    if (keyIs(k.node_, bytes_, key)) found = v;
  });
  return found;
}

JsonBytesValue JsonBytesObject::value(QStringView key) const {
  const bool ascii = isAscii(key);
  JsonBytesValue found;
  forEach([&](const JsonBytesValue& k, const JsonBytesValue& v) {
    if (keyIs(k.node_, bytes_, key, ascii)) found = v;
  });
  return found;
}

quint64 JsonBytesObject::readFields(std::span<const QLatin1StringView> keys, std::span<JsonBytesValue> into) const {
  Q_ASSERT(keys.size() <= into.size() && keys.size() <= 64);
  quint64 present = 0;
  if (keys.empty() || isEmpty()) return present;
  thread_local const QLatin1StringView* sortedFor = nullptr;
  thread_local std::size_t sortedSize = 0;
  thread_local bool sorted = false;
  if (sortedFor != keys.data() || sortedSize != keys.size()) {
    sortedFor = keys.data();
    sortedSize = keys.size();
    sorted = std::is_sorted(keys.begin(), keys.end(), [](QLatin1StringView a, QLatin1StringView b) {
      return std::string_view(a.data(), std::size_t(a.size())) < std::string_view(b.data(), std::size_t(b.size()));
    });
  }
  forEach([&](const JsonBytesValue& k, const JsonBytesValue& v) {
    std::size_t at = keys.size();
    if (sorted && !k.node_->escaped) {
      const std::string_view name(bytes_ + k.node_->pos, k.node_->len);
      const auto it = std::lower_bound(keys.begin(), keys.end(), name, [](QLatin1StringView a, std::string_view b) {
        return std::string_view(a.data(), std::size_t(a.size())) < b;
      });
      if (it != keys.end() && std::string_view(it->data(), std::size_t(it->size())) == name) at = std::size_t(it - keys.begin());
    } else {
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (keyIs(k.node_, bytes_, keys[i])) {
          at = i;
          break;
        }
    }
    if (at == keys.size()) return;
    into[at] = v;
    present |= quint64(1) << at;
  });
  return present;
}

QJsonObject JsonBytesObject::toJsonObject() const {
  QJsonObject object;
  forEach([&](const JsonBytesValue& k, const JsonBytesValue& v) { object.insert(k.toString(), v.toJsonValue()); });
  return object;
}

}  // namespace brivel
