// Which of a reader's keys a member's key is, for readers that walk an object's members once over
// the reply's bytes (json_bytes.h) and send each value to its field. A key's length and its first
// and last eight bytes are hashed into a table made at compile time without collisions among the
// reader's keys (a multiplier is searched until none collide), so a member costs one hash, one
// compare of its first eight bytes and length and, for a longer key, of its tail: no search.
//
// Keys compare exactly as JsonBytesObject::value compares them: as sent, byte for byte, and a key
// written with escapes by its text.
#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "app/core/utils/json_bytes.h"
#include "app/core/utils/json_read.h"

namespace brivel {

template <std::size_t N>
class JsonKeySwitch {
  static_assert(N > 0 && N < 127, "a key list of a reader");

 public:
  // `keys`: ASCII, none empty, each once; they must outlive the switch (literals).
  constexpr explicit JsonKeySwitch(const std::array<QLatin1StringView, N>& keys) : keys_(keys) {
    for (std::size_t i = 0; i < N; ++i) {
      size_[i] = std::uint32_t(keys[i].size());
      last_[i] = lastWord(keys[i].data(), size_[i]);
      for (qsizetype b = 0; b < keys[i].size() && b < 8; ++b)
        prefix_[i] |= std::uint64_t(static_cast<unsigned char>(keys[i].data()[b])) << (8 * b);
    }
    // Eight slots a key or more leave a collision-free multiplier among the first few tried.
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int tries = 0;; ++tries) {
      if (tries == 4096) keysShareTheirEnds();
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      multiplier_ = (z ^ (z >> 31)) | 1;
      slot_.fill(-1);
      bool collided = false;
      for (std::size_t i = 0; i < N && !collided; ++i) {
        std::int8_t& at = slot_[slotOf(prefix_[i], last_[i], size_[i])];
        collided = at >= 0;
        at = std::int8_t(i);
      }
      if (!collided) break;
    }
  }

  static constexpr int npos = -1;

  const std::array<QLatin1StringView, N>& keys() const { return keys_; }

  // The index of the key whose bytes these are; npos for any other.
  int find(QByteArrayView key) const {
    std::uint64_t prefix = 0;
    for (qsizetype b = 0; b < key.size() && b < 8; ++b) prefix |= std::uint64_t(static_cast<unsigned char>(key.data()[b])) << (8 * b);
    return findBy(prefix, key);
  }

  // The index of a member's key (a text value of the byte reader); npos for any other.
  int find(const JsonBytesValue& key) const {
    const QByteArrayView raw = key.rawText();
    int at = npos;
    if constexpr (std::endian::native == std::endian::little)
      at = findBy(key.keyPrefix(), raw);  // the key's first eight bytes are noted with it
    else
      at = find(raw);
    // No wanted key holds a backslash: a key sent with escapes is known by its text.
    if (at != npos || !key.hasEscapes()) return at;
    return findEscaped(key);
  }

 private:
  static constexpr std::size_t kSlots = std::min<std::size_t>(1024, std::bit_ceil(8 * N));
  static constexpr int kShift = 64 - std::countr_zero(kSlots);

  // Only reached at compile time, when no multiplier separates the keys: two keys of one length
  // whose first and last eight bytes are the same cannot share a switch.
  static void keysShareTheirEnds() {}

  // A longer key's last eight bytes (0 for eight or fewer, which the first eight hold).
  static constexpr std::uint64_t lastWord(const char* p, std::size_t size) {
    if (size <= 8) return 0;
    if (std::is_constant_evaluated()) {
      std::uint64_t w = 0;
      for (std::size_t b = 0; b < 8; ++b) w |= std::uint64_t(static_cast<unsigned char>(p[size - 8 + b])) << (8 * b);
      return w;
    }
    return load(p + size - 8);
  }

  constexpr std::size_t slotOf(std::uint64_t prefix, std::uint64_t last, std::size_t size) const {
    const std::uint64_t mixed = prefix ^ (last * 0x9FB21C651E98DF25ull) ^ (std::uint64_t(size) * 0xC2B2AE3D27D4EB4Full);
    return std::size_t((mixed * multiplier_) >> kShift);
  }

  int findBy(std::uint64_t prefix, QByteArrayView key) const {
    const auto size = std::size_t(key.size());
    const std::uint64_t last = lastWord(key.data(), size);
    const int i = slot_[slotOf(prefix, last, size)];
    if (i < 0) return npos;
    const auto at = std::size_t(i);
    if (prefix_[at] != prefix || size_[at] != size || last_[at] != last) return npos;
    if (size > 16 && !sameMiddle(keys_[at].data(), key.data(), size)) return npos;
    return i;
  }

  // Fixed-size loads, each within both texts: a few compares where a call to memcmp was most of a
  // key's cost.
  static std::uint64_t load(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  // The bytes between the first and the last eight (compared on their own).
  static bool sameMiddle(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 8; i + 8 < n; i += 8)
      if (load(a + i) != load(b + i)) return false;
    return true;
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

  std::array<QLatin1StringView, N> keys_;
  std::uint64_t multiplier_ = 0;
  std::array<std::int8_t, kSlots> slot_{};
  std::array<std::uint32_t, N> size_{};
  std::array<std::uint64_t, N> prefix_{};  // each key's first eight bytes, as JsonBytesValue::keyPrefix
  std::array<std::uint64_t, N> last_{};    // and its last eight (lastWord)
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
