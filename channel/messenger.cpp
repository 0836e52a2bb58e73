/*
 * Finds a channel's handler, decodes the message and runs the handler with a shared responder. The
 * responder encodes the answer into the reply sink. A handler may keep it and answer later; if the
 * last reference goes unanswered, the destructor replies "not implemented".
 */
#include "channel/messenger.h"

#include <exception>

namespace brivel {

MethodResponder::~MethodResponder() { notImplemented(); }

bool MethodResponder::answer(const MethodResult& result) {
  // The exchange lets one caller through, so racing threads cannot both use sink_.
  if (answered_.exchange(true)) return false;
  auto sink = std::move(sink_);
  if (sink) sink(encodeMethodResult(result));
  return true;
}

void Messenger::setHandler(const std::string& channel, MethodHandler handler) {
  if (handler) {
    handlers_[channel] = std::move(handler);
  } else {
    handlers_.erase(channel);
  }
}

bool Messenger::hasHandler(std::string_view channel) const { return handlers_.find(channel) != handlers_.end(); }

void Messenger::dispatch(std::string_view channel, std::span<const std::uint8_t> message, ReplySink reply) const {
  auto result = std::make_shared<MethodResponder>(std::move(reply));
  const auto found = handlers_.find(channel);
  if (found == handlers_.end()) {
    result->notImplemented();
    return;
  }
  auto call = decodeMethodCall(message);
  if (!call) {
    result->error(std::string(kMalformedCallCode), "The method call could not be decoded.", call.error);
    return;
  }
  try {
    found->second(*call.value, result);
  } catch (const std::exception& e) {
    // Has no effect if the handler answered before it threw.
    result->error(std::string(kHandlerFailedCode), e.what());
  }
}

}  // namespace brivel
