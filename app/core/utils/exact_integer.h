// Doubles from outside (JSON numbers) as integers, without the undefined behaviour of casting a
// double that is out of range.
#pragma once

#include <QtGlobal>

#include <climits>
#include <cmath>
#include <optional>

namespace brivel {

// `d` as a 64-bit integer when it is one exactly: no fraction and inside the range. None
// otherwise (NaN and the infinities too).
inline std::optional<qint64> exactInteger(double d) {
  // 2^63 is exact as a double; anything at or above it does not fit. NaN fails every comparison.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::trunc(d)) return std::nullopt;
  return qint64(d);
}

// `d` truncated toward zero, when that fits in 64 bits.
inline std::optional<qint64> truncatedInteger(double d) { return exactInteger(std::trunc(d)); }

// `d` truncated toward zero, when that fits in an int.
inline std::optional<int> truncatedInt(double d) {
  const std::optional<qint64> n = truncatedInteger(d);
  if (!n || *n < INT_MIN || *n > INT_MAX) return std::nullopt;
  return int(*n);
}

}  // namespace brivel
