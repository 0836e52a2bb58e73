// Values that repeat down a list (a school's name on each of its enrolments, a validity date on
// each code) made once: a memo remembers the last value it made and the text it came from, and
// gives the same value again when the next row sends the same text, sharing its string.
//
// What a reader makes of a text depends on the text's bytes alone (escapes and a byte order mark
// are bytes too), so the same bytes give the same value. Anything that is not a text, or a text
// longer than the memo keeps, is made each time.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "app/core/utils/json_bytes.h"

namespace brivel {

template <class T>
class JsonBytesMemo {
 public:
  static constexpr qsizetype kLongest = 256;

  // make(value) on a miss; the remembered value on a hit. A reference, valid until the next get:
  // a hit assigned to a field is one copy, with no value in between.
  template <class Make>
  const T& get(const JsonBytesValue& value, Make&& make) {
    const QByteArrayView raw = value.rawText();
    if (!value.isString() || raw.size() > kLongest) {
      // Not remembered: the last text's value stays for the next row.
      once_ = make(value);
      return once_;
    }
    if (raw.size() == size_ && sameBytes(raw.data(), raw_.data(), raw.size())) return held_;
    held_ = make(value);
    std::memcpy(raw_.data(), raw.data(), std::size_t(raw.size()));
    size_ = raw.size();
    return held_;
  }

 private:
  // Eight bytes a step, the last step overlapping: the texts are short (dates, names), where a call
  // to memcmp cost more than the compare.
  static bool sameBytes(const char* a, const char* b, qsizetype n) {
    const auto word = [](const char* p) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      return w;
    };
    if (n < 8) {
      for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
      return true;
    }
    for (qsizetype i = 0; i + 8 < n; i += 8)
      if (word(a + i) != word(b + i)) return false;
    return word(a + n - 8) == word(b + n - 8);
  }

  std::array<char, kLongest> raw_{};
  qsizetype size_ = -1;
  T held_{};
  T once_{};
};

}  // namespace brivel
