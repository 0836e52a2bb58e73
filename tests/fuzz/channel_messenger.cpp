// The messenger's routing of any call message: every message gets exactly one answer, and that
// answer is a result the codec reads back.
#include <cstdlib>

#include "channel/messenger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brivel::Messenger messenger;
  // Echoes the arguments, fails by throwing, or leaves the call unanswered, by the method name.
  messenger.setHandler("fuzz/echo", [](const brivel::MethodCall& call, std::shared_ptr<brivel::MethodResponder> result) {
    if (call.method == "throw") throw std::runtime_error("handler failed");
    if (call.method == "drop") return;
    result->success(call.arguments);
  });
  int answers = 0;
  messenger.dispatch("fuzz/echo", std::span<const std::uint8_t>(data, size), [&](brivel::ChannelBytes reply) {
    ++answers;
    if (!brivel::decodeMethodResult(reply)) std::abort();
  });
  if (answers != 1) std::abort();
  return 0;
}
