#include "app/core/utils/json_bytes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <array>
#include <bit>
#include <cstddef>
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
  ~SpareKeeper() {
    std::free(spareNodes.nodes);
    spareNodes = {};
    threadEnding = true;
  }
};
thread_local SpareKeeper spareKeeper;
// Larger lists are freed: a thread keeps at most this many nodes' storage (6 MiB, the room
// made for a reply of 1.5 MB). A page of 1,000 rows (0.6-1 MB) needs more than 65,536: made
// anew for each page, its allocation cost the allocator's sweep of the small blocks freed since
// (malloc_consolidate), about a fourteenth of the parse.
constexpr std::size_t kSpareMostNodes = std::size_t(1) << 18;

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

#if defined(__GNUC__)
#define BRIVEL_JSON_INLINE inline __attribute__((always_inline))
#else
#define BRIVEL_JSON_INLINE inline
#endif

BRIVEL_JSON_INLINE std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

BRIVEL_JSON_INLINE bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// White space skipped; whether a byte is left. Most replies come compact: the next byte is
// already no white space.
BRIVEL_JSON_INLINE bool eatSpace(const char*& p, const char* end) {
  if (p < end && static_cast<unsigned char>(*p) > ' ') return true;
  while (p < end && isSpace(*p)) ++p;
  return p < end;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One UTF-8 character at p (its first byte at or above 0x80): no overlong form, no surrogate,
// nothing past U+10FFFF, nothing cut off.
bool utf8Char(const char*& p, const char* end) {
  const auto b = static_cast<unsigned char>(*p);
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
  if (end - p < need) return false;
  for (std::ptrdiff_t i = 1; i < need; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if ((c & 0xC0) != 0x80) return false;
    uc = (uc << 6) | (c & 0x3F);
  }
  if (uc < min || (uc >= 0xD800 && uc <= 0xDFFF) || uc > 0x10FFFF) return false;
  p += need;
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

// Per byte: 0 for a plain ASCII byte of a text, 1 for the quote, the backslash and any byte
// above 0x7F, which need a look.
constexpr std::array<std::uint8_t, 256> kTextByte = [] {
  std::array<std::uint8_t, 256> table{};
  table['"'] = 1;
  table['\\'] = 1;
  for (int b = 0x80; b < 256; ++b) table[std::size_t(b)] = 1;
  return table;
}();

// The escape after a backslash, checked and passed over: where it ends, or none.
BRIVEL_JSON_INLINE const char* escape(const char* p, const char* end) {
  if (p >= end) return nullptr;
  if (*p++ == 'u') {
    if (end - p < 4) return nullptr;
    for (int i = 0; i < 4; ++i)
      if (!isHex(*p++)) return nullptr;
  }
  return p;
}

struct TextEnd {
  const char* quote;  // the closing quote; none when the text is cut off or not UTF-8
  bool escaped;       // a backslash came
};

#ifdef BRIVEL_JSON_BYTES_SSE2
// Sixteen bytes of a text at p, looked at together: `taken` of them are plain ASCII or whole
// letters of two bytes (Persian: a lead byte C2..DF and one continuation byte 80..BF) and need
// nothing more; then comes a quote or a backslash (`stop`), or a byte for the full check (`odd`:
// a longer letter or a stray byte), or the next block.
struct TextBlock {
  unsigned taken;
  bool stop;
  bool odd;
};

BRIVEL_JSON_INLINE TextBlock textBlock(const char* p) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')));
  // Mostly plain ASCII up to a quote: the first byte that is a quote, a backslash or above 0x7F.
  const unsigned marked = unsigned(std::countr_zero(unsigned(_mm_movemask_epi8(_mm_or_si128(special, chunk))) | 0x10000u));
  if (marked == 16) return {16, false, false};
  if (static_cast<signed char>(p[marked]) >= 0) return {marked, true, false};
  const unsigned stops = unsigned(_mm_movemask_epi8(special));
  const unsigned high = unsigned(_mm_movemask_epi8(chunk));
  const unsigned n = unsigned(std::countr_zero(stops | 0x10000u));  // the bytes before a quote or backslash
  // As signed bytes: continuations are below -64 (0xC0), two-byte leads between -63 and -32.
  const unsigned cont = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(chunk, _mm_set1_epi8(char(0xC0)))));
  const unsigned lead = unsigned(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(char(0xC1))), _mm_cmplt_epi8(chunk, _mm_set1_epi8(char(0xE0))))));
  // A lead in the block's last byte is left for the next block, with its continuation.
  const unsigned taken = n - ((lead >> 15) & (n >> 4));
  // Those taken hold no other high byte, and each lead is followed by a continuation and each
  // continuation led, the byte after them included (a lead needs it; past the block it is 0).
  const unsigned pairMask = (2u << taken) - 1;
  const unsigned bad = ((high ^ cont ^ lead) & (pairMask >> 1)) | ((cont ^ (lead << 1)) & pairMask);
  if (!bad) return {taken, taken == n && n < 16, false};
  // The whole letters before the odd byte are taken.
  unsigned first = unsigned(std::countr_zero(bad));
  if (first > 0 && ((lead >> (first - 1)) & 1)) --first;
  return {first, false, true};
}
#endif

// The rest of a text from p (inside it, past its opening quote, at a character).
TextEnd textEnd(const char* p, const char* end) {
  bool escaped = false;
  for (;;) {
#ifdef BRIVEL_JSON_BYTES_SSE2
    while (end - p >= 16) {
      const TextBlock block = textBlock(p);
      p += block.taken;
      if (block.stop) goto special;
      if (block.odd && !utf8Char(p, end)) return {nullptr, escaped};
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
      while (end - p >= 8) {
        if (const std::uint64_t marked = markedBytes(load8(p))) {
          p += std::countr_zero(marked) / 8;
          break;
        }
        p += 8;
      }
    }
    while (p < end && !kTextByte[static_cast<unsigned char>(*p)]) ++p;
    if (p >= end) return {nullptr, escaped};
    if (static_cast<unsigned char>(*p) >= 0x80) {
      if (!utf8Char(p, end)) return {nullptr, escaped};
      continue;
    }
#ifdef BRIVEL_JSON_BYTES_SSE2
  special:
#endif
    if (*p == '"') return {p, escaped};
    escaped = true;
    p = escape(p + 1, end);
    if (!p) return {nullptr, escaped};
  }
}

// Whole within qint64: QJsonDocument keeps such a double as a whole number.
bool wholeNumber(double d, qint64* n) {
  constexpr double top = 9223372036854775808.0;  // 2^63
  if (!(d >= -top) || d >= top) return false;
  *n = qint64(d);
  return double(*n) == d;
}

// A node's first word: its kind, whether a text was escaped, and its span of one.
constexpr std::uint64_t headOf(Kind kind, bool escaped = false) {
  return std::uint64_t(kind) | (std::uint64_t(escaped) << 8) | (std::uint64_t(1) << 32);
}
static_assert(offsetof(Node, kind) == 0 && offsetof(Node, escaped) == 1 && offsetof(Node, span) == 4 && offsetof(Node, pos) == 8 &&
              offsetof(Node, len) == 12 && offsetof(Node, integer) == 16 && sizeof(Node) == 24);

// A node written whole in three words: its head, its place (pos and len) and its value.
BRIVEL_JSON_INLINE void note(Node* node, std::uint64_t head, std::uint32_t pos, std::uint32_t len, std::uint64_t value) {
  const std::uint64_t place = std::uint64_t(pos) | (std::uint64_t(len) << 32);
  std::memcpy(reinterpret_cast<char*>(node), &head, 8);
  std::memcpy(reinterpret_cast<char*>(node) + 8, &place, 8);
  std::memcpy(reinterpret_cast<char*>(node) + 16, &value, 8);
}

BRIVEL_JSON_INLINE std::uint64_t bitsOf(qint64 n) { return std::uint64_t(n); }
BRIVEL_JSON_INLINE std::uint64_t bitsOf(double d) { return std::bit_cast<std::uint64_t>(d); }

// A number at p, in any of its forms, noted: where it ends, or none.
const char* number(const char* p, const char* end, Node* node) {
  const char* start = p;
  bool isInt = true;
  bool plain = true;  // digits only, after an optional "-"
  bool exponent = false;
  if (p < end && *p == '-') ++p;
  const char* digits = p;
  // Summed while scanned (wrapping past 18 digits, where the sum is not used).
  std::uint64_t sum = 0;
  if (p < end && *p == '0') {
    ++p;
  } else {
    while (p < end && isDigit(*p)) sum = sum * 10 + std::uint64_t(*p++ - '0');
  }
  const std::ptrdiff_t digitCount = p - digits;
  const char* fraction = nullptr;
  if (p < end && *p == '.') {
    plain = false;
    fraction = ++p;
    while (p < end && isDigit(*p)) {
      isInt = isInt && *p == '0';
      sum = sum * 10 + std::uint64_t(*p++ - '0');
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    isInt = false;
    plain = false;
    exponent = true;
    ++p;
    if (p < end && (*p == '-' || *p == '+')) ++p;
    while (p < end && isDigit(*p)) ++p;
  }
  if (p >= end) return nullptr;
  const auto noteDouble = [node](double d) {
    if (qint64 n; wholeNumber(d, &n)) {
      note(node, headOf(Kind::integer), 0, 0, bitsOf(n));
    } else {
      note(node, headOf(Kind::real), 0, 0, bitsOf(d));
    }
  };
  if (plain && digitCount >= 1 && digitCount <= 18) {
    const auto n = qint64(sum);
    note(node, headOf(Kind::integer), 0, 0, bitsOf(*start == '-' ? -n : n));
    return p;
  }
  // A decimal of a few digits ("12.5", "-0.75"): its digits as a whole number over a power of
  // ten, both exact in a double, so the one division rounds as a full conversion does.
  if (const std::ptrdiff_t fractionCount = fraction ? p - fraction : 0;
      !exponent && digitCount >= 1 && fractionCount >= 1 && digitCount + fractionCount <= 15) {
    static constexpr std::array<double, 16> kTens{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double d = double(sum) / kTens[std::size_t(fractionCount)];
    noteDouble(*start == '-' ? -d : d);
    return p;
  }
  const QByteArray text = QByteArray::fromRawData(start, p - start);
  bool ok = false;
  if (isInt) {
    const qlonglong n = text.toLongLong(&ok);
    if (ok) {
      note(node, headOf(Kind::integer), 0, 0, bitsOf(qint64(n)));
      return p;
    }
  }
  const double d = text.toDouble(&ok);
  if (!ok) return nullptr;
  noteDouble(d);
  return p;
}

// A whole number of two to seven digits, the first not 0 (the most common: ids, amounts,
// codes), read from one eight-byte word of them, its digits found and summed together: where it
// ends, or none for anything else (left to number()). p is at its first digit, with the second
// a digit and ten bytes there.
BRIVEL_JSON_INLINE const char* shortWhole(const char* p, qint64* out) {
  const std::uint64_t word = load8(p);
  const std::uint64_t values = word - 0x3030303030303030ull;
  // Bytes below '0' wrap under the subtraction, bytes above '9' pass 0x80 under the addition: the
  // first non-digit's top bit is set (later bytes' may be, falsely, by a borrow or a carry).
  const std::uint64_t other = (values | (word + 0x4646464646464646ull)) & 0x8080808080808080ull;
  if (!other) return nullptr;
  const unsigned count = unsigned(std::countr_zero(other)) / 8;
  if (const char after = p[count]; after == '.' || (after | 0x20) == 'e') return nullptr;
  // The digits moved to the word's top (its first digit the most significant), then summed in
  // pairs, fours and eights.
  std::uint64_t v = values << (8 * (8 - count));
  v = (v * 10) + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) + (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
  *out = qint64(v);
  return p + count;
}

BRIVEL_JSON_INLINE std::uint32_t load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}
BRIVEL_JSON_INLINE std::uint16_t load16(const char* p) {
  std::uint16_t word;
  std::memcpy(&word, p, 2);
  return word;
}
// Bytes as a little-endian word, to compare with a load.
constexpr std::uint32_t word32(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) | (std::uint32_t(std::uint8_t(text[1])) << 8) | (std::uint32_t(std::uint8_t(text[2])) << 16) |
         (std::uint32_t(std::uint8_t(text[3])) << 24);
}
constexpr std::uint16_t word16(const char (&text)[3]) { return std::uint16_t(std::uint8_t(text[0]) | (std::uint8_t(text[1]) << 8)); }

#ifdef BRIVEL_JSON_BYTES_SSE2
// Of sixteen bytes, those that are a quote, a backslash or above 0x7F, as bits.
BRIVEL_JSON_INLINE unsigned markedOf(const char* p) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')));
  return unsigned(_mm_movemask_epi8(_mm_or_si128(special, chunk)));
}
#endif

class Parser {
 public:
  Parser(const char* begin, const char* end, std::uint64_t generation) : begin_(begin), end_(end), generation_(generation) {
    const SpareNodes spare = std::exchange(spareNodes, {});
    nodes_ = spare.nodes;
    limit_ = spare.nodes + spare.capacity;
    // A compact reply has a value for every seven to ten bytes.
    if (const std::size_t want = std::size_t(end - begin) / 6 + 16; capacity() < want) grow(nodes_, want);
  }
  ~Parser() { const json_bytes::NodeList dropped(nodes_, capacity()); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool run();
  // The nodes noted, handed over.
  json_bytes::NodeList takeNodes() {
    json_bytes::NodeList taken(nodes_, capacity());
    nodes_ = limit_ = nullptr;
    return taken;
  }

 private:
  std::size_t capacity() const { return std::size_t(limit_ - nodes_); }
  // The storage grown to `capacity` nodes; the place after the last node noted (`next`) in it.
  // A Node is trivially copyable: moved by realloc, made by the writes of run(). The list is
  // filled in place and grown by doubling, never cleared first: zeroing a block before writing
  // it cost as much as the writing.
  Node* grow(Node* next, std::size_t capacity) {
    const std::size_t count = std::size_t(next - nodes_);
    if (count == 0) {
      // Nothing noted yet, nothing is moved.
      std::free(nodes_);
      nodes_ = limit_ = nullptr;
    }
    void* more = std::realloc(nodes_, capacity * sizeof(Node));
    if (!more) throw std::bad_alloc();
    nodes_ = static_cast<Node*>(more);
    limit_ = nodes_ + capacity;
    return nodes_ + count;
  }
  // The same, with the open containers' nodes (the innermost is `at`) moved along.
  Node* grow(Node* next, std::size_t capacity, Node*& at, std::uint32_t depth) {
    const Node* const old = nodes_;
    std::vector<std::size_t> open(depth);
    for (std::uint32_t i = 0; i < depth; ++i) open[i] = std::size_t(open_[i] - old);
    const std::size_t innermost = std::size_t(at - old);
    next = grow(next, capacity);
    for (std::uint32_t i = 0; i < depth; ++i) open_[i] = nodes_ + open[i];
    at = nodes_ + innermost;
    return next;
  }

  const char* const begin_;
  const char* const end_;
  Node* nodes_ = nullptr;
  Node* limit_ = nullptr;  // the storage's end
  const std::uint64_t generation_;
  // The open containers' nodes, outermost first.
  std::array<Node*, kJsonMaxDepth> open_;
};

// What a value was: noted (a text, a number or a literal; `near` when it ended within
// kNearBytes), a container's first byte, or a fault.
enum class Met { scalar, near, object, array, fault };

// The value at p (a byte there, room for its node), noted at `next` unless it opens a container;
// p past it, or past the container's first byte. `kNear`: at least kNearBytes bytes are there.
constexpr std::ptrdiff_t kNearBytes = 40;
template <bool kNear>
BRIVEL_JSON_INLINE Met valueAt(const char*& p, const char* begin, const char* end, Node*& next) {
  const char c = *p;
  if (c == '"') {
    const char* text = p + 1;
    const char* from = text;
#ifdef BRIVEL_JSON_BYTES_SSE2
    // A text of up to 30 bytes, ASCII or two-byte letters and no escapes (a code, a date, a
    // name), is found in one or two blocks (the second from a letter the first cut); anything
    // else goes on from the first byte that needs a look. With 34 bytes there, its closing quote
    // is not the last byte.
    if (kNear || end - text >= 34) {
      TextBlock block = textBlock(text);
      unsigned len = block.taken;
      if (!block.stop && !block.odd) {
        block = textBlock(text + len);
        len += block.taken;
      }
      if (block.stop && text[len] == '"') {
        note(next++, headOf(Kind::string), std::uint32_t(text - begin), len, 0);
        p = text + len + 1;
        return kNear ? Met::near : Met::scalar;
      }
      from = text + len;
    }
#endif
    const TextEnd rest = textEnd(from, end);
    if (!rest.quote || end - rest.quote < 2) return Met::fault;  // no closing quote, or it is the last byte
    note(next++, headOf(Kind::string, rest.escaped), std::uint32_t(text - begin), std::uint32_t(rest.quote - text), 0);
    p = rest.quote + 1;
    return Met::scalar;
  }
  if (c == '{') {
    ++p;
    return Met::object;
  }
  if (unsigned(c - '0') < 10) {
    if (kNear || end - p >= 16) {
      if (const char after = p[1]; unsigned(after - '0') >= 10) {
        // One digit (a state, a flag, a count) alone.
        if (after != '.' && (after | 0x20) != 'e') {
          note(next++, headOf(Kind::integer), 0, 0, std::uint64_t(c - '0'));
          p += 1;
          return kNear ? Met::near : Met::scalar;
        }
      } else if (c != '0') {
        qint64 n;
        if (const char* past = shortWhole(p, &n)) {
          note(next++, headOf(Kind::integer), 0, 0, bitsOf(n));
          p = past;
          return kNear ? Met::near : Met::scalar;
        }
      }
    }
    p = number(p, end, next++);
    return p ? Met::scalar : Met::fault;
  }
  switch (c) {
    case '[': ++p; return Met::array;
    // As Qt asks, a literal's letters and one more byte must be there.
    case 't':
      if (end - p < 5 || load32(p) != word32("true")) return Met::fault;
      note(next++, headOf(Kind::trueValue), 0, 0, 0);
      p += 4;
      return Met::scalar;
    case 'f':
      if (end - p < 6 || load32(p + 1) != word32("alse")) return Met::fault;
      note(next++, headOf(Kind::falseValue), 0, 0, 0);
      p += 5;
      return Met::scalar;
    case 'n':
      if (end - p < 5 || load32(p) != word32("null")) return Met::fault;
      note(next++, headOf(Kind::null), 0, 0, 0);
      p += 4;
      return Met::scalar;
    case ',':
    case ']':
    case '}': return Met::fault;
    default:
      // Anything else is a number's or none.
      p = number(p, end, next++);
      return p ? Met::scalar : Met::fault;
  }
}

// A key's first eight bytes, of a key of `len` bytes (at most 31) read as one word.
constexpr std::array<std::uint64_t, 32> kPrefixMask = [] {
  std::array<std::uint64_t, 32> masks{};
  for (std::size_t len = 0; len < masks.size(); ++len) masks[len] = len >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * len)) - 1;
  return masks;
}();

// One loop over the bytes in place of recursion, a state for each place in a container (a deep
// text costs no stack). The innermost container is node `at`, with `count` members or elements
// so far (noted in its node when it closes or a container opens inside it).
bool Parser::run() {
  const char* p = begin_;
  const char* const begin = begin_;
  const char* const end = end_;
  Node* next = nodes_;
  std::uint32_t depth = 0;
  Node* at = nullptr;
  std::uint32_t count = 0;
  Kind kind = Kind::null;
  char c;
  // Up to here a key's fast path and its value's have all the bytes they look at: the key's 32
  // and two after it, then the value's.
  const char* const nearEnd = end - begin > 34 + kNearBytes ? end - (34 + kNearBytes) : begin;
  // A member starting up to `near` has those bytes and room for its nodes too: every node noted
  // takes a byte of its own (a closing quote, a digit, a letter, an opening bracket), so from a
  // key's first byte p with room for r nodes, those of every member starting before p + r - 3 fit.
  const char* near = begin;

  // Room for `n` more nodes; the capacity (bytes / 6 + 16) has room for the first container.
#define BRIVEL_JSON_ROOM(n) \
  if (next + (n) > limit_) [[unlikely]] next = grow(next, capacity() * 2 + (n), at, depth)

  if (end - p > 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  if (!eatSpace(p, end)) return false;
  c = *p++;
  if (c == '{') {
    kind = Kind::object;
  } else if (c == '[') {
    kind = Kind::array;
  } else {
    return false;
  }

open:
  // A container at `next` (room made), its first byte taken.
  if (depth >= std::uint32_t(kJsonMaxDepth)) return false;
  if (depth > 0) at->len = count;
  at = next++;
  open_[depth++] = at;
  note(at, headOf(kind), 0, 0, generation_);
  count = 0;
  if (kind == Kind::object && p < end && *p == '"') {
    // Compact: the first member at once.
    ++p;
    goto member;
  }
  if (!eatSpace(p, end)) return false;
  if (kind == Kind::array) {
    if (*p != ']') goto element;
    ++p;
    goto close;
  }
  c = *p++;
  if (c == '}') goto close;
  if (c != '"') return false;

member:
  // p is after a key's opening quote: room for the key and its value.
  ++count;
  if (p > near) [[unlikely]] {
    BRIVEL_JSON_ROOM(2);
    const std::ptrdiff_t room = limit_ - next;
    near = nearEnd - p > room - 3 ? p + (room - 3) : nearEnd;
  }
#ifdef BRIVEL_JSON_BYTES_SSE2
  // Most keys are short ASCII texts without escapes: found whole in one or two looks at sixteen
  // bytes. With 34 bytes there, the prefix is one load and the two bytes after the key are there.
  if (p <= near) {
    unsigned len = unsigned(std::countr_zero(markedOf(p) | 0x10000u));
    if (len == 16) len = 16 + unsigned(std::countr_zero(markedOf(p + 16) | 0x10000u));
    if (len < 32 && p[len] == '"') {
      note(next++, headOf(Kind::string), std::uint32_t(p - begin), len, load8(p) & kPrefixMask[len]);
      p += len + 1;
      // Compact: the colon and the value at once.
      if (p[0] == ':' && static_cast<unsigned char>(p[1]) > ' ') {
        ++p;
        switch (valueAt<true>(p, begin, end, next)) {
          case Met::near: goto memberNextNear;
          case Met::scalar: goto memberNext;
          case Met::object: kind = Kind::object; goto open;
          case Met::array: kind = Kind::array; goto open;
          case Met::fault: return false;
        }
      }
      goto colon;
    }
  }
#endif
  {
    const TextEnd text = textEnd(p, end);
    if (!text.quote || end - text.quote < 2) return false;  // no closing quote, or it is the last byte
    const auto len = std::size_t(text.quote - p);
    note(next++, headOf(Kind::string, text.escaped), std::uint32_t(p - begin), std::uint32_t(len), prefixOf(p, len));
    p = text.quote + 1;
  }
colon:
  if (p < end && *p == ':') {
    ++p;
  } else if (!eatSpace(p, end) || *p++ != ':') {
    return false;
  }
  if (!eatSpace(p, end)) return false;

  switch (valueAt<false>(p, begin, end, next)) {
    case Met::near:
    case Met::scalar: break;
    case Met::object: kind = Kind::object; goto open;
    case Met::array: kind = Kind::array; goto open;
    case Met::fault: return false;
  }

memberNext:
  // After a member: "," and the next one, or the object's end.
  if (end - p < 2) goto memberEnd;
memberNextNear:
  if (load16(p) == word16(",\"")) {
    p += 2;
    goto member;
  }
memberEnd:
  if (p < end && *p == '}') {
    ++p;
    goto close;
  }
  if (!eatSpace(p, end)) return false;
  c = *p++;
  if (c == '}') goto close;
  if (c != ',' || !eatSpace(p, end) || *p++ != '"') return false;
  goto member;

element:
  // p is at an element's first byte.
  ++count;
  BRIVEL_JSON_ROOM(1);
  switch (valueAt<false>(p, begin, end, next)) {
    case Met::near:
    case Met::scalar: break;
    case Met::object: kind = Kind::object; goto open;
    case Met::array: kind = Kind::array; goto open;
    case Met::fault: return false;
  }

elementNext:
  // After an element: "," and the next one, or the list's end.
  if (p < end && *p == ',') {
    ++p;
  } else {
    if (!eatSpace(p, end)) return false;
    c = *p++;
    if (c == ']') goto close;
    if (c != ',') return false;
  }
  if (!eatSpace(p, end)) return false;
  goto element;

close:
  at->len = count;
  at->span = std::uint32_t(next - at);
  if (--depth > 0) {
    at = open_[depth - 1];
    count = at->len;
    if (at->kind == Kind::object) goto memberNext;
    goto elementNext;
  }
#undef BRIVEL_JSON_ROOM
  eatSpace(p, end);
  return p == end;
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
