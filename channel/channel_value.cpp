/*
 * Puts channel values into one total order. Values of different kinds are ordered by their
 * position in the variant. Values of the same kind go to the orderOf overload for their type, and
 * lists and maps come back to compare for their elements.
 */
#include "channel/channel_value.h"

#include <cstring>

namespace brivel {
namespace {

int sign(bool less, bool greater) { return less ? -1 : (greater ? 1 : 0); }

template <typename T>
int orderOf(const T& a, const T& b) {
  return sign(a < b, b < a);
}

// IEEE 754 total order: flipping the bits of negatives makes the unsigned order match.
std::uint64_t totalOrderKey(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  constexpr std::uint64_t signBit = std::uint64_t{1} << 63;
  // -0.0 has only its sign bit set and becomes 0x7FFFFFFFFFFFFFFF, while 0.0 becomes
  // 0x8000000000000000, so -0.0 sorts just below 0.0 and the two are unequal.
  return (bits & signBit) ? ~bits : (bits | signBit);
}

int orderOf(double a, double b) { return orderOf(totalOrderKey(a), totalOrderKey(b)); }

template <typename Sequence, typename Compare>
int orderOfSequences(const Sequence& a, const Sequence& b, Compare compare) {
  auto ia = a.begin();
  auto ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    if (const int c = compare(*ia, *ib); c != 0) return c;
  }
  // After a common prefix the shorter sequence comes first: {1, 2} before {1, 2, 3}.
  return orderOf(a.size(), b.size());
}

int orderOf(const std::vector<double>& a, const std::vector<double>& b) {
  return orderOfSequences(a, b, [](double x, double y) { return orderOf(x, y); });
}

int orderOf(const ChannelList& a, const ChannelList& b) {
  return orderOfSequences(a, b, ChannelValue::compare);
}

int orderOf(const ChannelMap& a, const ChannelMap& b) {
  return orderOfSequences(a, b, [](const auto& x, const auto& y) {
    const int c = ChannelValue::compare(x.first, y.first);
    return c != 0 ? c : ChannelValue::compare(x.second, y.second);
  });
}

int orderOf(std::monostate, std::monostate) { return 0; }

}  // namespace

int ChannelValue::compare(const ChannelValue& a, const ChannelValue& b) {
  if (a.index() != b.index()) return orderOf(a.index(), b.index());
  return std::visit(
      [&b](const auto& left) {
        using T = std::decay_t<decltype(left)>;
        // The kinds are equal here, so getIf finds a value.
        return orderOf(left, *b.getIf<T>());
      },
      static_cast<const ChannelVariant&>(a));
}

}  // namespace brivel
