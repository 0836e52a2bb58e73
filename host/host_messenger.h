// The host's end of the method channels at the C boundary. Calls reach the channel handlers on
// the UI thread; answers, from whichever thread gives them, reach the application on the UI
// thread through queued invocations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "channel/host_api.h"
#include "channel/messenger.h"

namespace brivel {

class HostMessenger {
 public:
  Messenger& channels() { return channels_; }

  // What BrivelHostApi::sendMessage does with this messenger as its host context.
  void send(const char* channel, const std::uint8_t* data, std::size_t size, BrivelReplyFn reply,
            void* replyContext);
  static void sendMessage(void* messenger, const char* channel, const std::uint8_t* data, std::size_t size,
                          BrivelReplyFn reply, void* replyContext);

 private:
  Messenger channels_;
};

}  // namespace brivel
