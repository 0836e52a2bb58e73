// Routes incoming method calls by channel name to their handlers. Plain C++ without Qt.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "channel/method_codec.h"

namespace brivel {

// Receives the encoded answer to one call; an empty answer means "not implemented".
using ReplySink = std::function<void(ChannelBytes reply)>;

// The answer to one call. It can be given once, from any thread; later answers are ignored and
// report false. A responder dropped without an answer answers "not implemented", so a caller is
// never left waiting.
class MethodResponder {
 public:
  explicit MethodResponder(ReplySink sink) : sink_(std::move(sink)) {}
  ~MethodResponder();
  MethodResponder(const MethodResponder&) = delete;
  MethodResponder& operator=(const MethodResponder&) = delete;

  bool answer(const MethodResult& result);
  bool success(ChannelValue value = {}) { return answer(MethodResult::success(std::move(value))); }
  bool error(std::string code, std::string message, ChannelValue details = {}) {
    return answer(MethodResult::error(std::move(code), std::move(message), std::move(details)));
  }
  bool notImplemented() { return answer(MethodResult::notImplemented()); }

  bool answered() const { return answered_.load(); }

 private:
  std::atomic<bool> answered_{false};
  ReplySink sink_;
};

using MethodHandler = std::function<void(const MethodCall& call, std::shared_ptr<MethodResponder> result)>;

// Error code of a call that could not be decoded; the details carry the decoder's reason.
inline constexpr std::string_view kMalformedCallCode = "malformed_call";
// Error code of a handler that threw; the message is the exception's text.
inline constexpr std::string_view kHandlerFailedCode = "handler_failed";

// Handlers are set and calls dispatched on one thread; answers may come from any thread.
class Messenger {
 public:
  // Replaces the channel's handler; an empty handler removes the channel.
  void setHandler(const std::string& channel, MethodHandler handler);
  bool hasHandler(std::string_view channel) const;

  // Decodes one call and hands it to the channel's handler. The reply sink is called exactly once:
  // "not implemented" for a channel without a handler, an error for a message that cannot be decoded.
  void dispatch(std::string_view channel, std::span<const std::uint8_t> message, ReplySink reply) const;

 private:
  std::map<std::string, MethodHandler, std::less<>> handlers_;
};

}  // namespace brivel
