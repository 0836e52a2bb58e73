// The host's end of the method channels at the C boundary. Calls reach the channel handlers on
// the UI thread; answers, from whichever thread gives them, reach the application on the UI
// thread through queued invocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "channel/host_api.h"
#include "channel/messenger.h"

namespace brivel {

class HostMessenger {
 public:
  HostMessenger() = default;
  ~HostMessenger() { close(); }
  HostMessenger(const HostMessenger&) = delete;
  HostMessenger& operator=(const HostMessenger&) = delete;

  Messenger& channels() { return channels_; }

  // From now on answers are dropped: the application that waited for them is going away, while
  // workers may still answer from their threads.
  void close();

  // What BrivelHostApi::sendMessage does with this messenger as its host context.
  void send(const char* channel, const std::uint8_t* data, std::size_t size, BrivelReplyFn reply,
            void* replyContext);
  static void sendMessage(void* messenger, const char* channel, const std::uint8_t* data, std::size_t size,
                          BrivelReplyFn reply, void* replyContext);

 private:
  struct ReplyGate {
    std::mutex mutex;
    bool open = true;
  };

  Messenger channels_;
  std::shared_ptr<ReplyGate> gate_ = std::make_shared<ReplyGate>();
};

}  // namespace brivel
