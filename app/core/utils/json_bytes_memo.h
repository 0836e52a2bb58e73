// Values that repeat down a list (a school's name on each of its enrolments, a validity date on
// each code) made once: a memo remembers the last value it made and the text it came from, and
// gives the same value again when the next row sends the same text, sharing its string.
//
// What a reader makes of a text depends on the text's bytes alone (escapes and a byte order mark
// are bytes too), so the same bytes give the same value. Anything that is not a text, or a text
// longer than the memo keeps, is made each time.
#pragma once

#include <array>
#include <cstring>
#include <utility>

#include "app/core/utils/json_bytes.h"

namespace brivel {

template <class T>
class JsonBytesMemo {
 public:
  static constexpr qsizetype kLongest = 256;

  // make(value) on a miss; the remembered value on a hit.
  template <class Make>
  T get(const JsonBytesValue& value, Make&& make) {
    if (!value.isString()) return make(value);
    const QByteArrayView raw = value.rawText();
    if (raw.size() > kLongest) return make(value);
    if (raw.size() == size_ && std::memcmp(raw.data(), raw_.data(), std::size_t(raw.size())) == 0) return held_;
    held_ = make(value);
    std::memcpy(raw_.data(), raw.data(), std::size_t(raw.size()));
    size_ = raw.size();
    return held_;
  }

 private:
  std::array<char, kLongest> raw_{};
  qsizetype size_ = -1;
  T held_{};
};

}  // namespace brivel
