// Which of a reader's keys a member's key is, for readers that walk an object's members once over
// the reply's bytes (json_bytes.h) and send each value to its field. A table by length and first
// letter, made once from the key list, leaves one or two byte compares per member, where a look-up
// per field searched the object each time.
//
// Keys compare exactly as JsonBytesObject::value compares them: as sent, byte for byte, and a key
// written with escapes by its text.
#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "app/core/utils/json_bytes.h"
#include "app/core/utils/json_read.h"

namespace brivel {

template <std::size_t N>
class JsonKeySwitch {
  static_assert(N > 0 && N < 127, "a key list of a reader");

 public:
  // `keys`: ASCII, none empty, each once; they must outlive the switch (literals).
  constexpr explicit JsonKeySwitch(const std::array<QLatin1StringView, N>& keys) : keys_(keys) {
    head_.fill(-1);
    next_.fill(-1);
    // Built back to front so each bucket lists its keys in the list's order.
    for (std::size_t i = N; i-- > 0;) {
      const std::size_t bucket = bucketOf(std::size_t(keys[i].size()), keys[i].front().toLatin1());
      next_[i] = head_[bucket];
      head_[bucket] = std::int8_t(i);
      for (qsizetype b = 0; b < keys[i].size() && b < 8; ++b)
        prefix_[i] |= std::uint64_t(static_cast<unsigned char>(keys[i].data()[b])) << (8 * b);
    }
  }

  static constexpr int npos = -1;

  const std::array<QLatin1StringView, N>& keys() const { return keys_; }

  // The index of the key whose bytes these are; npos for any other.
  int find(QByteArrayView key) const {
    if (key.isEmpty()) return npos;
    const char first = key.front();
    for (int i = head_[bucketOf(std::size_t(key.size()), first)]; i >= 0; i = next_[std::size_t(i)]) {
      const QLatin1StringView wanted = keys_[std::size_t(i)];
      if (wanted.size() == key.size() && wanted.data()[0] == first && sameBytes(wanted.data(), key.data(), std::size_t(key.size()))) return i;
    }
    return npos;
  }

  // The index of a member's key (a text value of the byte reader); npos for any other.
  int find(const JsonBytesValue& key) const {
    const QByteArrayView raw = key.rawText();
    if constexpr (std::endian::native == std::endian::little) {
      // The key's first eight bytes are noted with it: one compare of them, then its tail.
      if (!raw.isEmpty()) {
        const std::uint64_t prefix = key.keyPrefix();
        const auto size = std::size_t(raw.size());
        for (int i = head_[bucketOf(size, raw.front())]; i >= 0; i = next_[std::size_t(i)]) {
          const QLatin1StringView wanted = keys_[std::size_t(i)];
          if (prefix_[std::size_t(i)] == prefix && std::size_t(wanted.size()) == size && (size <= 8 || sameBytes(wanted.data(), raw.data(), size)))
            return i;
        }
      }
      if (!key.hasEscapes()) return npos;
      return findEscaped(key);
    }
    const int at = find(raw);
    // No wanted key holds a backslash: a key sent with escapes is known by its text.
    if (at != npos || !key.hasEscapes()) return at;
    return findEscaped(key);
  }

 private:
  // Fixed-size loads, each within both texts: a few compares where a call to memcmp was most of a
  // key's cost.
  template <typename Word>
  static Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  static bool sameBytes(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8)
        if (load<std::uint64_t>(a + i) != load<std::uint64_t>(b + i)) return false;
      return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
    }
    if (n >= 4) return load<std::uint32_t>(a) == load<std::uint32_t>(b) && load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
    if (n >= 2) return load<std::uint16_t>(a) == load<std::uint16_t>(b) && load<std::uint16_t>(a + n - 2) == load<std::uint16_t>(b + n - 2);
    return n == 0 || *a == *b;
  }

  Q_DECL_COLD_FUNCTION int findEscaped(const JsonBytesValue& key) const {
    const QString text = key.keyText();
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
      if (c.unicode() >= 0x80) return npos;
      ascii.append(char(c.unicode()));
    }
    return find(QByteArrayView(ascii));
  }

  // Length and first letter, each folded to five bits (letter case folds away with them).
  static constexpr std::size_t bucketOf(std::size_t length, char first) {
    return ((length & 31u) << 5) | (static_cast<unsigned char>(first) & 31u);
  }

  std::array<QLatin1StringView, N> keys_;
  std::array<std::int8_t, 1024> head_{};
  std::array<std::int8_t, N> next_{};
  std::array<std::uint64_t, N> prefix_{};  // each key's first eight bytes, as JsonBytesValue::keyPrefix
};

// jsonReadFields (json_read.h) over the switch's keys, for either kind of object: one pass over
// the members, `into[i]` takes the value of key i (the last member with that key; left as it was
// when missing); bit i of the answer tells it was present.
template <std::size_t N>
quint64 jsonReadFields(const JsonBytesObject& object, const JsonKeySwitch<N>& keys, std::array<JsonBytesValue, N>& into) {
  static_assert(N <= 64);
  quint64 present = 0;
  object.forEach([&](const JsonBytesValue& key, const JsonBytesValue& value) {
    const int at = keys.find(key);
    if (at == JsonKeySwitch<N>::npos) return;
    into[std::size_t(at)] = value;
    present |= quint64(1) << at;
  });
  return present;
}
template <std::size_t N>
quint64 jsonReadFields(const QJsonObject& object, const JsonKeySwitch<N>& keys, std::array<QJsonValue, N>& into) {
  return jsonReadFields(object, std::span<const QLatin1StringView>(keys.keys()), std::span<QJsonValue>(into));
}

}  // namespace brivel
