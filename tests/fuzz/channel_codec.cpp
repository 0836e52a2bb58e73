// The method codec's decoders on any bytes: a decoded message encodes back to a message that
// decodes to the same thing.
#include <cstdlib>

#include "channel/method_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> message(data, size);
  if (const auto value = brivel::decodeValue(message)) {
    const auto again = brivel::decodeValue(brivel::encodeValue(*value.value));
    if (!again || !(*again.value == *value.value)) std::abort();
  }
  if (const auto call = brivel::decodeMethodCall(message)) {
    const auto again = brivel::decodeMethodCall(brivel::encodeMethodCall(*call.value));
    if (!again || !(*again.value == *call.value)) std::abort();
  }
  if (const auto result = brivel::decodeMethodResult(message)) {
    const auto again = brivel::decodeMethodResult(brivel::encodeMethodResult(*result.value));
    if (!again || !(*again.value == *result.value)) std::abort();
  }
  return 0;
}
