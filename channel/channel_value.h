// The typed values that travel over the method channels between the application and the host.
// Plain C++ without Qt, so the Windows backend of the host uses the same type.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace brivel {

class ChannelValue;

// A total order over values (kind first, then contents; doubles in IEEE total order, so NaN and
// -0.0 are usable as map keys).
struct ChannelValueLess {
  bool operator()(const ChannelValue& a, const ChannelValue& b) const;
};

using ChannelBytes = std::vector<std::uint8_t>;
using ChannelList = std::vector<ChannelValue>;
using ChannelMap = std::map<ChannelValue, ChannelValue, ChannelValueLess>;

using ChannelVariant =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, ChannelBytes,
                 std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<double>, ChannelList,
                 ChannelMap>;

// Null (the default), bool, 32- and 64-bit integers, double, UTF-8 text, bytes, typed number lists,
// lists and maps whose keys are values of any kind.
class ChannelValue : public ChannelVariant {
 public:
  using ChannelVariant::ChannelVariant;
  ChannelValue() = default;
  // Without this a string literal would pick the bool alternative.
  ChannelValue(const char* text) : ChannelVariant(std::string(text)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(*this); }

  // The stored value when it is a T, otherwise null.
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(static_cast<const ChannelVariant*>(this));
  }

  // -1, 0 or 1 in the order of ChannelValueLess.
  static int compare(const ChannelValue& a, const ChannelValue& b);

  friend bool operator==(const ChannelValue& a, const ChannelValue& b) { return compare(a, b) == 0; }
};

inline bool ChannelValueLess::operator()(const ChannelValue& a, const ChannelValue& b) const {
  return ChannelValue::compare(a, b) < 0;
}

}  // namespace brivel
