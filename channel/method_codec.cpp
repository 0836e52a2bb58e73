/*
 * Turns channel values, method calls and method results into bytes and back. A value is a one-byte
 * tag followed by its contents, with numbers in little-endian order and a 32-bit count before
 * anything of variable length. Writer appends to one buffer and recurses through lists and maps.
 * Reader walks the same layout with a cursor, checks counts against the bytes left and stops at
 * the first failure. After a successful read, finish still refuses a message that has bytes left
 * over.
 */
#include "channel/method_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace brivel {
namespace {

// Writer and Reader share these numbers, and both ends of a channel must agree on them: a changed
// number makes the other end misread the message.
enum Tag : std::uint8_t {
  kNull = 0x00,
  kFalse = 0x01,
  kTrue = 0x02,
  kInt32 = 0x03,
  kInt64 = 0x04,
  kDouble = 0x05,
  kText = 0x06,
  kBytes = 0x07,
  kInt32List = 0x08,
  kInt64List = 0x09,
  kDoubleList = 0x0A,
  kList = 0x0B,
  kMap = 0x0C,
};

// Heads a method result and is read apart from Tag, so equal numbers do not clash: a null success
// is the two bytes 00 00.
enum ResultTag : std::uint8_t { kSuccess = 0x00, kError = 0x01 };

class Writer {
 public:
  ChannelBytes take() { return std::move(out_); }

  void byte(std::uint8_t b) { out_.push_back(b); }

  template <typename T>
  void number(T v) {
    static_assert(std::is_arithmetic_v<T>);
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    // The int32 value 5 travels as 03 05 00 00 00, tag first. A big-endian machine pushes the
    // number's bytes in reverse to produce the same message.
    if constexpr (std::endian::native == std::endian::big) {
      for (std::size_t i = sizeof(T); i-- > 0;) out_.push_back(raw[i]);
    } else {
      out_.insert(out_.end(), raw, raw + sizeof(T));
    }
  }

  void length(std::size_t n) {
    // The count travels as 32 bits; without this check the cast would drop the high bits and the
    // reader would lose its place.
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("channel value too large");
    number(static_cast<std::uint32_t>(n));
  }

  void raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
  }

  template <typename T>
  void numbers(std::uint8_t tag, const std::vector<T>& values) {
    byte(tag);
    length(values.size());
    for (T v : values) number(v);
  }

  void value(const ChannelValue& v) {
    std::visit([this](const auto& x) { write(x); }, static_cast<const ChannelVariant&>(v));
  }

 private:
  void write(std::monostate) { byte(kNull); }
  void write(bool b) { byte(b ? kTrue : kFalse); }
  void write(std::int32_t i) { scalar(kInt32, i); }
  void write(std::int64_t i) { scalar(kInt64, i); }
  void write(double d) { scalar(kDouble, d); }
  void write(const std::string& s) { sized(kText, s.data(), s.size()); }
  void write(const ChannelBytes& b) { sized(kBytes, b.data(), b.size()); }
  void write(const std::vector<std::int32_t>& l) { numbers(kInt32List, l); }
  void write(const std::vector<std::int64_t>& l) { numbers(kInt64List, l); }
  void write(const std::vector<double>& l) { numbers(kDoubleList, l); }
  void write(const ChannelList& l) {
    byte(kList);
    length(l.size());
    for (const auto& item : l) value(item);
  }
  void write(const ChannelMap& m) {
    byte(kMap);
    length(m.size());
    // Entries go out in the map's key order, so equal maps encode to equal bytes.
    for (const auto& [key, item] : m) {
      value(key);
      value(item);
    }
  }
  template <typename T>
  void scalar(std::uint8_t tag, T v) {
    byte(tag);
    number(v);
  }
  void sized(std::uint8_t tag, const void* data, std::size_t n) {
    byte(tag);
    length(n);
    raw(data, n);
  }

  ChannelBytes out_;
};

// The lead byte tells how many continuation bytes follow, and each of those adds six bits to the
// code point. Empty text and embedded zero bytes are accepted.
bool validUtf8(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = p[i];
    std::size_t extra;
    std::uint32_t cp;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07;
    } else {
      return false;
    }
    // A sequence takes extra + 1 bytes: lead E2 has extra 2, so two bytes left are too few. This
    // keeps p[i + k] inside the text.
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses code points written longer than necessary, surrogates and values past the Unicode
    // range. C0 80 gives 0, below the 0x80 that two bytes must reach; ED A0 80 gives 0xD800, a
    // surrogate.
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// A failed read returns false and leaves its reason in error_. pos_ never passes the end of data_,
// so remaining cannot wrap around. The bytes are not owned and must outlive the reader.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  const std::string& error() const { return error_; }
  bool atEnd() const { return pos_ == data_.size(); }
  std::size_t remaining() const { return data_.size() - pos_; }

  bool fail(std::string why) {
    // Keeps the first reason only. The position is that of the next unread byte, so an unknown tag
    // at byte 0 is reported at byte 1.
    if (error_.empty()) error_ = std::move(why) + " at byte " + std::to_string(pos_);
    return false;
  }

  bool byte(std::uint8_t& out) {
    if (remaining() < 1) return fail("message ends early");
    out = data_[pos_++];
    return true;
  }

  template <typename T>
  bool number(T& out) {
    if (remaining() < sizeof(T)) return fail("message ends early");
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, data_.data() + pos_, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(raw, raw + sizeof(T));
    std::memcpy(&out, raw, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }

  // A count of items of at least `itemSize` bytes each that must fit in the rest of the message.
  bool count(std::size_t itemSize, std::size_t& out) {
    std::uint32_t n = 0;
    if (!number(n)) return false;
    // Dividing avoids the overflow that n * itemSize could cause. With 20 bytes left and 8-byte
    // items only 2 fit, so a count of 3 fails before any list is allocated.
    if (n > remaining() / itemSize) return fail("length past the end of the message");
    out = n;
    return true;
  }

  bool text(std::string& out) {
    std::size_t n = 0;
    if (!count(1, n)) return false;
    const auto* p = data_.data() + pos_;
    if (!validUtf8(p, n)) return fail("text is not UTF-8");
    out.assign(reinterpret_cast<const char*>(p), n);
    pos_ += n;
    return true;
  }

  bool textValue(std::string& out) {
    std::uint8_t tag = 0;
    if (!byte(tag)) return false;
    if (tag != kText) return fail("text expected");
    return text(out);
  }

  // Assigns out only after the contents were read in full. depth counts the lists and maps around
  // this value, starting at 0 for the outermost.
  bool value(ChannelValue& out, int depth = 0) {
    std::uint8_t tag = 0;
    if (!byte(tag)) return false;
    switch (tag) {
      case kNull: out = ChannelValue(); return true;
      case kFalse: out = false; return true;
      case kTrue: out = true; return true;
      case kInt32: return scalar<std::int32_t>(out);
      case kInt64: return scalar<std::int64_t>(out);
      case kDouble: return scalar<double>(out);
      case kText: {
        std::string s;
        if (!text(s)) return false;
        out = std::move(s);
        return true;
      }
      case kBytes: {
        std::size_t n = 0;
        if (!count(1, n)) return false;
        const auto* p = data_.data() + pos_;
        out = ChannelBytes(p, p + n);
        pos_ += n;
        return true;
      }
      case kInt32List: return numbers<std::int32_t>(out);
      case kInt64List: return numbers<std::int64_t>(out);
      case kDoubleList: return numbers<double>(out);
      case kList: return list(out, depth);
      case kMap: return map(out, depth);
      default: return fail("unknown value tag " + std::to_string(tag));
    }
  }

 private:
  template <typename T>
  bool scalar(ChannelValue& out) {
    T v{};
    if (!number(v)) return false;
    out = v;
    return true;
  }

  template <typename T>
  bool numbers(ChannelValue& out) {
    std::size_t n = 0;
    if (!count(sizeof(T), n)) return false;
    std::vector<T> values(n);
    // count has already shown that n items fit, so these reads cannot fail.
    for (T& v : values) number(v);
    out = std::move(values);
    return true;
  }

  bool list(ChannelValue& out, int depth) {
    // Limits the recursion between value, list and map, which a message could otherwise drive as
    // deep as its length allows.
    if (depth >= kMaxNestingDepth) return fail("values nested too deeply");
    std::size_t n = 0;
    if (!count(1, n)) return false;
    // Grown item by item: every item consumes at least one byte, so memory follows the input.
    ChannelList items;
    for (std::size_t i = 0; i < n; ++i) {
      if (!value(items.emplace_back(), depth + 1)) return false;
    }
    out = std::move(items);
    return true;
  }

  bool map(ChannelValue& out, int depth) {
    if (depth >= kMaxNestingDepth) return fail("values nested too deeply");
    std::size_t n = 0;
    if (!count(2, n)) return false;
    ChannelMap entries;
    for (std::size_t i = 0; i < n; ++i) {
      ChannelValue key;
      ChannelValue item;
      if (!value(key, depth + 1) || !value(item, depth + 1)) return false;
      // Keys differ by kind too, so int32 1 and int64 1 may both appear, while a second int32 1
      // fails the whole message.
      if (!entries.emplace(std::move(key), std::move(item)).second) return fail("repeated map key");
    }
    out = std::move(entries);
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  std::string error_;
};

template <typename T>
Decoded<T> finish(Reader& reader, bool ok, T&& value) {
  // Checked only when reading went well, since leftover bytes are expected after a failure.
  if (ok && !reader.atEnd()) ok = reader.fail("bytes after the end of the message");
  if (!ok) return {std::nullopt, reader.error()};
  return {std::forward<T>(value), {}};
}

}  // namespace

MethodResult MethodResult::success(ChannelValue value) {
  return MethodResult(Kind::Success, std::move(value), {}, {});
}

MethodResult MethodResult::error(std::string code, std::string message, ChannelValue details) {
  return MethodResult(Kind::Error, std::move(details), std::move(code), std::move(message));
}

MethodResult MethodResult::notImplemented() { return MethodResult(Kind::NotImplemented, {}, {}, {}); }

ChannelBytes encodeValue(const ChannelValue& value) {
  Writer w;
  w.value(value);
  return w.take();
}

Decoded<ChannelValue> decodeValue(std::span<const std::uint8_t> message) {
  Reader r(message);
  ChannelValue value;
  const bool ok = r.value(value);
  return finish(r, ok, std::move(value));
}

ChannelBytes encodeMethodCall(const MethodCall& call) {
  Writer w;
  w.value(call.method);
  w.value(call.arguments);
  return w.take();
}

Decoded<MethodCall> decodeMethodCall(std::span<const std::uint8_t> message) {
  Reader r(message);
  MethodCall call;
  const bool ok = r.textValue(call.method) && r.value(call.arguments);
  return finish(r, ok, std::move(call));
}

ChannelBytes encodeMethodResult(const MethodResult& result) {
  Writer w;
  switch (result.kind()) {
    case MethodResult::Kind::Success:
      w.byte(kSuccess);
      w.value(result.value());
      break;
    case MethodResult::Kind::Error:
      w.byte(kError);
      w.value(result.errorCode());
      w.value(result.errorMessage());
      w.value(result.errorDetails());
      break;
    // Leaves the message empty. The other kinds write at least a tag byte, so an empty message has
    // one meaning.
    case MethodResult::Kind::NotImplemented:
      break;
  }
  return w.take();
}

Decoded<MethodResult> decodeMethodResult(std::span<const std::uint8_t> message) {
  if (message.empty()) return {MethodResult::notImplemented(), {}};
  Reader r(message);
  std::uint8_t tag = 0;
  r.byte(tag);
  ChannelValue payload;
  if (tag == kSuccess) {
    // Reading gets its own statement because payload must be filled before it is moved into the
    // result; the order of evaluation among a call's arguments is not fixed.
    const bool ok = r.value(payload);
    return finish(r, ok, MethodResult::success(std::move(payload)));
  }
  if (tag == kError) {
    std::string code;
    std::string text;
    const bool ok = r.textValue(code) && r.textValue(text) && r.value(payload);
    return finish(r, ok, MethodResult::error(std::move(code), std::move(text), std::move(payload)));
  }
  r.fail("unknown result tag " + std::to_string(tag));
  return {std::nullopt, r.error()};
}

}  // namespace brivel
