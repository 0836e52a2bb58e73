#include "app/core/utils/json_bytes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRIVEL_JSON_BYTES_SSE2 1
#endif

namespace brivel {

using json_bytes::Kind;
using json_bytes::Node;

static_assert(std::is_trivially_copyable_v<Node>, "nodes are moved by realloc");

namespace {

// The storage of the last node list this thread dropped, for its next document (plain values, so
// they are there to the thread's very end; the keeper frees the storage as the thread ends).
struct SpareNodes {
  Node* nodes = nullptr;
  std::size_t capacity = 0;
};
thread_local SpareNodes spareNodes;
thread_local bool threadEnding = false;
struct SpareKeeper {
  // The open containers' list of the thread's last document (as deep as it went: a few KiB at most).
  std::vector<std::uint32_t> open;
  ~SpareKeeper() {
    std::free(spareNodes.nodes);
    spareNodes = {};
    threadEnding = true;
  }
};
thread_local SpareKeeper spareKeeper;
// Larger lists are freed: a thread keeps at most this many nodes' storage (1.5 MiB).
constexpr std::size_t kSpareMostNodes = std::size_t(1) << 16;

}  // namespace

void json_bytes::NodeList::release() {
  if (!nodes_) return;
  if (!threadEnding && capacity_ <= kSpareMostNodes && capacity_ > spareNodes.capacity) {
    static_cast<void>(&spareKeeper);  // made on first use, so it runs at the thread's end
    std::free(spareNodes.nodes);
    spareNodes = {nodes_, capacity_};
  } else {
    std::free(nodes_);
  }
  nodes_ = nullptr;
  capacity_ = 0;
}

namespace {

// --- Checking and noting, by QJsonDocument::fromJson's rules ----------------------------------
// Its quirks are kept on purpose, so both accept the same texts: an unknown escape stands for the
// byte after the backslash, a number may end in "." or start "-.", and the last value of a
// document must not end on its last byte (the closing bracket always follows).

class Parser {
 public:
  Parser(const char* begin, const char* end, std::uint64_t generation) : begin_(begin), p_(begin), end_(end), generation_(generation) {
    const SpareNodes spare = std::exchange(spareNodes, {});
    nodes_ = next_ = spare.nodes;
    limit_ = spare.nodes + spare.capacity;
    // A compact reply has a value for every seven to ten bytes.
    if (const std::size_t want = std::size_t(end - begin) / 6 + 16; capacity() < want) grow(want);
    if (!threadEnding) open_.swap(spareKeeper.open);
    open_.clear();
    open_.reserve(32);
  }
  ~Parser() {
    const json_bytes::NodeList dropped(nodes_, capacity());
    if (!threadEnding && open_.capacity() > spareKeeper.open.capacity()) open_.swap(spareKeeper.open);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool run();
  // The nodes noted, handed over.
  json_bytes::NodeList takeNodes() {
    json_bytes::NodeList taken(nodes_, capacity());
    nodes_ = next_ = limit_ = nullptr;
    return taken;
  }

 private:
  bool eatSpace() {
    // Most replies come compact: the next byte is already no white space.
    if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') return true;
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    return p_ < end_;
  }
  // The next node, fresh but for its kind. The list is filled in place and grown by doubling,
  // never cleared first: zeroing a block before writing it cost as much as the writing.
  Node& add(Kind kind) {
    if (next_ == limit_) [[unlikely]]
      grow(capacity() * 2);
    Node& node = *next_++;
    node = Node();
    node.kind = kind;
    return node;
  }
  void grow(std::size_t capacity) {
    // A Node is trivially copyable: moved by realloc, made by the writes above. Nothing noted
    // yet, nothing is moved.
    const std::size_t count = this->count();
    if (count == 0) {
      std::free(nodes_);
      nodes_ = next_ = limit_ = nullptr;
    }
    void* more = std::realloc(nodes_, capacity * sizeof(Node));
    if (!more) throw std::bad_alloc();
    nodes_ = static_cast<Node*>(more);
    next_ = nodes_ + count;
    limit_ = nodes_ + capacity;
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
  bool string(bool isKey);
  bool key();
  bool text();
  bool number();
  bool shortDecimal(const char* start, const char* digits, std::ptrdiff_t digitCount, double* out) const;
  bool literal(const char* rest, std::size_t need, Kind kind);
  bool utf8Char();

  const char* begin_;
  const char* p_;
  const char* end_;
  std::size_t count() const { return std::size_t(next_ - nodes_); }
  std::size_t capacity() const { return std::size_t(limit_ - nodes_); }

  Node* nodes_ = nullptr;
  Node* next_ = nullptr;   // after the last node noted
  Node* limit_ = nullptr;  // the storage's end
  std::uint64_t generation_;
  // The open containers' node indices, innermost last.
  std::vector<std::uint32_t> open_;
};

bool Parser::open(Kind kind) {
  if (open_.size() >= std::size_t(kJsonMaxDepth)) return false;
  open_.push_back(std::uint32_t(count()));
  add(kind).generation = generation_;
  return true;
}

bool Parser::close() {
  const std::uint32_t at = open_.back();
  open_.pop_back();
  nodes_[at].span = std::uint32_t(count() - at);
  return true;
}

bool Parser::literal(const char* rest, std::size_t need, Kind kind) {
  // The letter is taken; as Qt asks, the rest and one more byte must be there.
  if (std::size_t(end_ - p_) < need) return false;
  const std::size_t n = std::strlen(rest);
  if (std::memcmp(p_, rest, n) != 0) return false;
  p_ += n;
  add(kind);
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

// The first eight bytes of a text, zero-padded: two keys that differ there differ in one compare.
// Made of fixed-size loads within the text (every key read and every key looked up makes one).
std::uint64_t prefixOf(const char* p, std::size_t len) {
  std::uint64_t prefix = 0;
  if constexpr (std::endian::native != std::endian::little) {
    std::memcpy(&prefix, p, std::min<std::size_t>(len, 8));
  } else if (len >= 8) {
    std::memcpy(&prefix, p, 8);
  } else if (len >= 4) {
    // Two loads that overlap: the first four bytes and the last four.
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + len - 4, 4);
    prefix = std::uint64_t(low) | (std::uint64_t(high) << (8 * (len - 4)));
  } else if (len > 0) {
    const auto byte = [p](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i); };
    prefix = byte(0) | byte(len / 2) | byte(len - 1);
  }
  return prefix;
}

// Of eight bytes read as one little-endian word, those that are a quote, a backslash or above
// 0x7F (the bytes of a text that need a look) have their top bit set; the lowest set bit is the
// first such byte's (a later byte may be marked falsely, never an earlier one).
std::uint64_t markedBytes(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const std::uint64_t quote = word ^ (ones * '"'), backslash = word ^ (ones * '\\');
  return (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | word) & highs;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Per byte: 0 for a plain ASCII byte of a text, 1 for the quote, the backslash and any byte
// above 0x7F, which need a look.
constexpr std::array<std::uint8_t, 256> kTextByte = [] {
  std::array<std::uint8_t, 256> table{};
  table['"'] = 1;
  table['\\'] = 1;
  for (int b = 0x80; b < 256; ++b) table[std::size_t(b)] = 1;
  return table;
}();

// p_ is after the opening quote. Most keys are short ASCII texts without escapes: found whole
// in one look at sixteen bytes, without string()'s loop.
inline bool Parser::key() {
#ifdef BRIVEL_JSON_BYTES_SSE2
  if (end_ - p_ >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')));
    const unsigned marked = unsigned(_mm_movemask_epi8(_mm_or_si128(special, chunk)));
    const unsigned len = marked ? unsigned(std::countr_zero(marked)) : 16;
    if (len < 16 && p_[len] == '"' && end_ - (p_ + len) >= 2) {
      Node& node = add(Kind::string);
      node.pos = std::uint32_t(p_ - begin_);
      node.len = len;
      // Sixteen bytes are there: the prefix is one load, its bytes past the key cleared.
      std::uint64_t word;
      std::memcpy(&word, p_, 8);
      node.prefix = len >= 8 ? word : word & ((std::uint64_t(1) << (8 * len)) - 1);
      p_ += len + 1;
      return true;
    }
  }
#endif
  return string(true);
}

// p_ is after a value's opening quote. A short ASCII text without escapes (a code, a date, a
// kind) is found in one or two looks at sixteen bytes, without string()'s loop.
inline bool Parser::text() {
#ifdef BRIVEL_JSON_BYTES_SSE2
  if (end_ - p_ >= 32) {
    for (unsigned look = 0; look < 32; look += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + look));
      const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')));
      if (const unsigned marked = unsigned(_mm_movemask_epi8(_mm_or_si128(special, chunk)))) {
        const unsigned len = look + unsigned(std::countr_zero(marked));
        if (p_[len] != '"' || end_ - (p_ + len) < 2) break;
        Node& node = add(Kind::string);
        node.pos = std::uint32_t(p_ - begin_);
        node.len = len;
        p_ += len + 1;
        return true;
      }
    }
  }
#endif
  return string(false);
}

bool Parser::string(bool isKey) {
  const char* start = p_;
  bool escaped = false;
  while (p_ < end_) {
    // Plain ASCII runs are most of a reply: skipped sixteen or eight bytes a step, to the first
    // byte that needs a look.
    bool found = false;
#ifdef BRIVEL_JSON_BYTES_SSE2
    while (end_ - p_ >= 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')));
      // The top bit of each byte: set for the quote and backslash found, and for bytes above 0x7F.
      if (const unsigned marked = unsigned(_mm_movemask_epi8(_mm_or_si128(special, chunk)))) {
        p_ += std::countr_zero(marked);
        found = true;
        break;
      }
      p_ += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
      for (std::uint64_t word; !found && end_ - p_ >= 8;) {
        std::memcpy(&word, p_, 8);
        if (const std::uint64_t marked = markedBytes(word)) {
          p_ += std::countr_zero(marked) / 8;
          break;
        }
        p_ += 8;
      }
    }
    while (p_ < end_ && !kTextByte[static_cast<unsigned char>(*p_)]) ++p_;
    if (p_ >= end_) break;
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
    // Two-byte characters (Persian letters) in a run, without the general check's call.
    while (end_ - p_ >= 2 && static_cast<unsigned char>(p_[0]) >= 0xC2 && static_cast<unsigned char>(p_[0]) <= 0xDF &&
           (static_cast<unsigned char>(p_[1]) & 0xC0) == 0x80)
      p_ += 2;
    if (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x80 && !utf8Char()) return false;
  }
  if (end_ - p_ < 2) return false;  // no closing quote, or it is the last byte
  Node& node = add(Kind::string);
  node.escaped = escaped;
  node.pos = std::uint32_t(start - begin_);
  node.len = std::uint32_t(p_ - start);
  // Only keys are compared.
  if (isKey) node.prefix = prefixOf(start, node.len);
  ++p_;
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

// A decimal of a few digits ("12.5", "-0.75"): its digits as a whole number over a power of ten,
// both exact in a double, so the one division rounds as a full conversion does. Taken only for
// digits, ".", digits (at most 15 in all) and nothing else up to p_.
bool Parser::shortDecimal(const char* start, const char* digits, std::ptrdiff_t digitCount, double* out) const {
  if (digitCount < 1 || digits + digitCount >= p_ || digits[digitCount] != '.') return false;
  const char* fraction = digits + digitCount + 1;
  const std::ptrdiff_t fractionCount = p_ - fraction;
  if (fractionCount < 1 || digitCount + fractionCount > 15) return false;
  std::uint64_t whole = 0;
  for (const char* q = digits; q < p_; ++q) {
    if (q == digits + digitCount) continue;
    if (!isDigit(*q)) return false;
    whole = whole * 10 + std::uint64_t(*q - '0');
  }
  static constexpr std::array<double, 16> kTens{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double d = double(whole) / kTens[std::size_t(fractionCount)];
  *out = *start == '-' ? -d : d;
  return true;
}

bool Parser::number() {
  const char* start = p_;
  bool isInt = true;
  bool plain = true;  // digits only, after an optional "-"
  if (p_ < end_ && *p_ == '-') ++p_;
  const char* digits = p_;
  // Summed while scanned (wrapping past 18 digits, where the sum is not used).
  std::uint64_t sum = 0;
  if (p_ < end_ && *p_ == '0') {
    ++p_;
  } else {
    while (p_ < end_ && isDigit(*p_)) sum = sum * 10 + std::uint64_t(*p_++ - '0');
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
  if (plain && digitCount >= 1 && digitCount <= 18) {
    const auto n = qint64(sum);
    add(Kind::integer).integer = *start == '-' ? -n : n;
    return true;
  }
  if (double d; shortDecimal(start, digits, digitCount, &d)) {
    if (qint64 n; wholeNumber(d, &n)) {
      add(Kind::integer).integer = n;
    } else {
      add(Kind::real).real = d;
    }
    return true;
  }
  const QByteArray text = QByteArray::fromRawData(start, p_ - start);
  bool ok = false;
  if (isInt) {
    const qlonglong n = text.toLongLong(&ok);
    if (ok) {
      add(Kind::integer).integer = n;
      return true;
    }
  }
  const double d = text.toDouble(&ok);
  if (!ok) return false;
  if (qint64 n; wholeNumber(d, &n)) {
    add(Kind::integer).integer = n;
  } else {
    add(Kind::real).real = d;
  }
  return true;
}

bool Parser::value() {
  switch (*p_++) {
    case 'n': return literal("ull", 4, Kind::null);
    case 't': return literal("rue", 4, Kind::trueValue);
    case 'f': return literal("alse", 5, Kind::falseValue);
    case '"': return text();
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
      // Compact replies: the next member follows at once.
      if (!fresh && end_ - p_ >= 2 && p_[0] == ',' && p_[1] == '"') {
        p_ += 2;
      } else if (char token = nextToken(); !fresh) {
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
      if (!key()) return false;
      if (p_ < end_ && *p_ == ':') {
        ++p_;
      } else if (nextToken() != ':') {
        return false;
      }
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
      } else if (p_ < end_ && *p_ == ',') {
        ++p_;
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

// UTF-8 as it stands, a leading byte order mark kept as a character. QString::fromUtf8 drops it,
// as QJsonValue::toString does for a text without escapes; QJsonDocument keeps it in the texts
// with escapes (read character by character) and in the keys it compares.
QString keepingMark(const char* p, qsizetype len) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(p, len));
}

// A checked text with escapes, as QJsonDocument reads it.
QString unescape(const char* p, std::uint32_t len) {
  QString out;
  out.reserve(len);
  const char* end = p + len;
  while (p < end) {
    const char* run = p;
    while (p < end && *p != '\\') ++p;
    if (p > run) out.append(keepingMark(run, p - run));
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

// A checked text without escapes, as QString::fromUtf8 reads it (a byte order mark that opens it
// dropped, one anywhere else kept), decoded straight into the string: the bytes are valid UTF-8
// already, so no step looks for faults. ASCII goes sixteen bytes a step.
QString checkedUtf8(const char* p, std::uint32_t len) {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const unsigned char* const end = s + len;
  if (len >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) s += 3;
  if (s == end) return QString::fromUtf8(p, 0);  // Qt's empty text, not a null one
  // Never more UTF-16 units than bytes: every write below stays within the string.
  QString out(qsizetype(end - s), Qt::Uninitialized);
  auto* const first = reinterpret_cast<char16_t*>(out.data());
  char16_t* d = first;
  while (s < end) {
    const unsigned c = *s;
    if (c < 0x80) {
#ifdef BRIVEL_JSON_BYTES_SSE2
      // Sixteen units written at a time while sixteen bytes are left, so within the string even
      // when fewer of them are ASCII (the next step writes over the rest).
      const __m128i zero = _mm_setzero_si128();
      while (end - s >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(chunk, zero));
        if (const unsigned marked = unsigned(_mm_movemask_epi8(chunk))) {
          const int ascii = std::countr_zero(marked);
          s += ascii;
          d += ascii;
          break;
        }
        s += 16;
        d += 16;
      }
#endif
      while (s < end && *s < 0x80) *d++ = *s++;
    } else if (c < 0xE0) {
      *d++ = char16_t(((c & 0x1F) << 6) | (s[1] & 0x3F));
      s += 2;
    } else if (c < 0xF0) {
      *d++ = char16_t(((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
      s += 3;
    } else {
      const char32_t u = ((c & 0x07) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
      *d++ = QChar::highSurrogate(u);
      *d++ = QChar::lowSurrogate(u);
      s += 4;
    }
  }
  out.truncate(qsizetype(d - first));
  return out;
}

QString textOf(const Node* node, const char* bytes) {
  const char* p = bytes + node->pos;
  if (!node->escaped) return checkedUtf8(p, node->len);
  return unescape(p, node->len);
}

// A wanted key (ASCII) with its prefix, for many compares.
struct WantedKey {
  explicit WantedKey(QLatin1StringView key) : text(key), len(std::uint32_t(key.size())), prefix(prefixOf(key.data(), std::size_t(key.size()))) {}
  QLatin1StringView text;
  std::uint32_t len;
  std::uint64_t prefix;
};

std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Bytes 8 to n of two texts of n > 8 bytes (the prefixes hold the first eight): eight-byte loads
// within both, the last one overlapping, where a call to memcmp cost more than the compare.
bool sameTail(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 8; i + 8 < n; i += 8)
    if (load8(a + i) != load8(b + i)) return false;
  return load8(a + n - 8) == load8(b + n - 8);
}

// A key without escapes against a wanted key.
inline bool plainKeyIs(const Node* key, const char* bytes, const WantedKey& wanted) {
  return key->len == wanted.len && key->prefix == wanted.prefix && (key->len <= 8 || sameTail(bytes + key->pos, wanted.text.data(), key->len));
}

inline bool keyIs(const Node* key, const char* bytes, const WantedKey& wanted) {
  if (!key->escaped) return plainKeyIs(key, bytes, wanted);
  return textOf(key, bytes) == wanted.text;
}

std::uint32_t slotOf(std::uint64_t prefix, std::uint32_t len) {
  return std::uint32_t(((prefix ^ len) * 0x9E3779B97F4A7C15ull) >> 56);
}

// A key list's keys in a small hash table by prefix and length, made once per list and kept per
// thread (the readers' lists are constants). The rows of a list mostly send their keys in one
// order, so each member's place remembers which key it held in the last object read: one compare
// finds it again, the table only when the order changed.
struct KeyTable {
  static constexpr std::size_t kGuessed = 64;  // member places remembered
  static constexpr std::int8_t kNone = -1;

  const QLatin1StringView* keys = nullptr;
  std::size_t count = 0;
  std::array<QLatin1StringView, 64> views{};  // the list as given, to know it again
  std::vector<WantedKey> wanted;
  std::array<std::int16_t, 256> slot{};
  std::array<std::int8_t, kGuessed> guess{};

  // The index of the key that a member's key is (wanted.size() for none); `place` is the
  // member's place in its object.
  std::size_t find(const Node* key, const char* bytes, std::uint32_t place) {
    if (key->escaped) {
      for (std::size_t i = 0; i < wanted.size(); ++i)
        if (keyIs(key, bytes, wanted[i])) return i;
      return wanted.size();
    }
    const bool remembered = place < kGuessed;
    if (remembered) {
      if (const std::int8_t g = guess[place]; g != kNone && plainKeyIs(key, bytes, wanted[std::size_t(g)])) return std::size_t(g);
    }
    std::size_t found = wanted.size();
    for (std::uint32_t s = slotOf(key->prefix, key->len);; s = (s + 1) & 255) {
      const std::int16_t i = slot[s];
      if (i < 0) break;
      if (plainKeyIs(key, bytes, wanted[std::size_t(i)])) {
        found = std::size_t(i);
        break;
      }
    }
    if (remembered) guess[place] = found < wanted.size() ? std::int8_t(found) : kNone;
    return found;
  }
};

// A view is its size and its pointer, nothing else: two lists of views with equal bytes are the
// same texts at the same places.
static_assert(sizeof(QLatin1StringView) == sizeof(qsizetype) + sizeof(const char*));

void fillTable(KeyTable& table, std::span<const QLatin1StringView> keys) {
  table.keys = keys.data();
  table.count = keys.size();
  std::copy(keys.begin(), keys.end(), table.views.begin());
  table.wanted.clear();
  table.slot.fill(-1);
  table.guess.fill(KeyTable::kNone);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    table.wanted.emplace_back(keys[i]);
    const WantedKey& w = table.wanted.back();
    std::uint32_t s = slotOf(w.prefix, w.len);
    while (table.slot[s] >= 0) s = (s + 1) & 255;
    table.slot[s] = std::int16_t(i);
  }
}

KeyTable& keyTableOf(std::span<const QLatin1StringView> keys) {
  thread_local std::array<KeyTable, 32> tables;
  thread_local std::size_t next = 0;
  const auto same = [keys](const KeyTable& table) {
    // The same views (a list made on the stack may reuse an address with other keys), compared
    // as one block.
    return table.keys == keys.data() && table.count == keys.size() && std::memcmp(table.views.data(), keys.data(), keys.size_bytes()) == 0;
  };
  for (KeyTable& table : tables)
    if (same(table)) return table;
  KeyTable& table = tables[next++ % tables.size()];
  fillTable(table, keys);
  return table;
}

// The table of a list that lives as long as the program: found by its number.
KeyTable& keyTableOf(const JsonFieldKeys& keys) {
  thread_local std::vector<std::unique_ptr<KeyTable>> tables;
  if (keys.id() >= tables.size()) tables.resize(keys.id() + 1);
  std::unique_ptr<KeyTable>& table = tables[keys.id()];
  if (!table) {
    table = std::make_unique<KeyTable>();
    fillTable(*table, keys.keys());
  }
  return *table;
}

// readFields' pass over an object's members with the table of its key list.
quint64 readFieldsWith(const Node* node, const char* bytes, KeyTable& table, std::span<JsonBytesValue> into) {
  quint64 present = 0;
  const WantedKey* const wanted = table.wanted.data();
  const std::size_t count = table.wanted.size();
  const std::uint32_t members = node->len;
  const Node* at = node + 1;
  for (std::uint32_t place = 0; place < members; ++place) {
    const Node* value = at + 1;
    // Mostly the key this place held in the last object.
    std::size_t i = count;
    if (const std::int8_t g = place < KeyTable::kGuessed ? table.guess[place] : KeyTable::kNone;
        g != KeyTable::kNone && !at->escaped && plainKeyIs(at, bytes, wanted[std::size_t(g)])) [[likely]] {
      i = std::size_t(g);
    } else {
      i = table.find(at, bytes, place);
    }
    if (i < count) {
      into[i] = JsonBytesValue(value, bytes);
      present |= quint64(1) << i;
    }
    at = value + value->span;
  }
  return present;
}

bool isAscii(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A key as QJsonObject compares it: as sent, a leading byte order mark part of it.
QString keyText(const Node* key, const char* bytes) {
  if (key->escaped) return unescape(bytes + key->pos, key->len);
  return keepingMark(bytes + key->pos, key->len);
}

bool keyIs(const Node* key, const char* bytes, QStringView wanted, bool asciiWanted) {
  if (!key->escaped && asciiWanted) {
    if (key->len != std::uint32_t(wanted.size())) return false;
    const char* p = bytes + key->pos;
    for (std::uint32_t i = 0; i < key->len; ++i)
      if (char16_t(static_cast<unsigned char>(p[i])) != wanted[i].unicode()) return false;
    return true;
  }
  return keyText(key, bytes) == wanted;
}

}  // namespace

std::optional<JsonBytesDocument> JsonBytesDocument::parse(const QByteArray& bytes) {
  if (bytes.size() > qsizetype(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  JsonBytesDocument doc;
  doc.bytes_ = bytes;
  // Every document its own number: an object's look-up table (indexOf) is known by it, never
  // taken for another document's object at the same address.
  static std::atomic<std::uint64_t> documents{0};
  Parser parser(doc.bytes_.constData(), doc.bytes_.constData() + doc.bytes_.size(), ++documents);
  if (!parser.run()) return std::nullopt;
  doc.nodes_ = parser.takeNodes();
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

QString JsonBytesValue::keyText() const {
  if (!isString()) return {};
  return brivel::keyText(node_, bytes_);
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

namespace {

// The members of an object that is looked up again and again (a row read field by field) in a
// small hash table by prefix and length, the last of duplicates kept. A few are kept per thread,
// known by node and document; an object with an escaped key is scanned instead.
constexpr qsizetype kIndexedFrom = 8;
constexpr qsizetype kIndexedUpTo = 64;
constexpr std::uint32_t kIndexSlots = 128;  // at most half full

struct ObjectIndex {
  const Node* node = nullptr;
  std::uint64_t generation = 0;
  bool usable = false;
  std::array<const Node*, kIndexSlots> slot{};  // key nodes
};

const ObjectIndex& indexOf(const Node* object, const char* bytes) {
  thread_local std::array<ObjectIndex, 4> indexes;
  thread_local std::size_t next = 0;
  for (const ObjectIndex& index : indexes)
    if (index.node == object && index.generation == object->generation) return index;
  ObjectIndex& index = indexes[next++ % indexes.size()];
  index.node = object;
  index.generation = object->generation;
  index.usable = true;
  index.slot.fill(nullptr);
  const Node* at = object + 1;
  for (std::uint32_t i = 0; i < object->len; ++i) {
    const Node* value = at + 1;
    if (at->escaped) index.usable = false;
    std::uint32_t s = slotOf(at->prefix, at->len) & (kIndexSlots - 1);
    while (index.slot[s] && !(index.slot[s]->len == at->len && index.slot[s]->prefix == at->prefix &&
                              std::memcmp(bytes + index.slot[s]->pos, bytes + at->pos, at->len) == 0))
      s = (s + 1) & (kIndexSlots - 1);
    index.slot[s] = at;
    at = value + value->span;
  }
  return index;
}

}  // namespace

JsonBytesValue JsonBytesObject::value(QLatin1StringView key) const {
  if (!node_) return {};
  if (node_->len >= std::uint32_t(kIndexedFrom) && node_->len <= std::uint32_t(kIndexedUpTo)) {
    const ObjectIndex& index = indexOf(node_, bytes_);
    if (index.usable) {
      const WantedKey wanted(key);
      for (std::uint32_t s = slotOf(wanted.prefix, wanted.len) & (kIndexSlots - 1); index.slot[s]; s = (s + 1) & (kIndexSlots - 1))
        if (keyIs(index.slot[s], bytes_, wanted)) return JsonBytesValue(index.slot[s] + 1, bytes_);
      return {};
    }
  }
  // A small object is scanned: keys of another length are passed over at once, and the wanted
  // key's prefix is made only for one of its length.
  const auto len = std::uint32_t(key.size());
  std::optional<WantedKey> wanted;
  const Node* found = nullptr;
  const Node* at = node_ + 1;
  for (std::uint32_t i = 0; i < node_->len; ++i) {
    const Node* value = at + 1;
    if (at->len == len || at->escaped) {
      if (!wanted) wanted.emplace(key);
      if (keyIs(at, bytes_, *wanted)) found = value;
    }
    at = value + value->span;
  }
  return found ? JsonBytesValue(found, bytes_) : JsonBytesValue();
}

JsonBytesValue JsonBytesObject::value(QStringView key) const {
  const bool ascii = isAscii(key);
  // Most keys are short ASCII texts (a record's keys held as QString): the Latin-1 look-up's
  // index serves them.
  if (std::array<char, 64> latin; ascii && key.size() <= qsizetype(latin.size())) {
    for (qsizetype i = 0; i < key.size(); ++i) latin[std::size_t(i)] = char(key[i].unicode());
    return value(QLatin1StringView(latin.data(), key.size()));
  }
  JsonBytesValue found;
  forEach([&](const JsonBytesValue& k, const JsonBytesValue& v) {
    if (keyIs(k.node_, bytes_, key, ascii)) found = v;
  });
  return found;
}

quint64 JsonBytesObject::readFields(std::span<const QLatin1StringView> keys, std::span<JsonBytesValue> into) const {
  Q_ASSERT(keys.size() <= into.size() && keys.size() <= 64);
  if (keys.empty() || isEmpty()) return 0;
  return readFieldsWith(node_, bytes_, keyTableOf(keys), into);
}

quint64 JsonBytesObject::readFields(const JsonFieldKeys& keys, std::span<JsonBytesValue> into) const {
  Q_ASSERT(keys.keys().size() <= into.size());
  if (keys.keys().empty() || isEmpty()) return 0;
  return readFieldsWith(node_, bytes_, keyTableOf(keys), into);
}

JsonFieldKeys::JsonFieldKeys(std::span<const QLatin1StringView> keys) : keys_(keys) {
  static std::atomic<std::size_t> made{0};
  Q_ASSERT(keys.size() <= 64);
  id_ = made.fetch_add(1, std::memory_order_relaxed);
}

QJsonObject JsonBytesObject::toJsonObject() const {
  QJsonObject object;
  forEach([&](const JsonBytesValue& k, const JsonBytesValue& v) { object.insert(keyText(k.node_, bytes_), v.toJsonValue()); });
  return object;
}

}  // namespace brivel
