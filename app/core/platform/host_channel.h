// The application's side of the host's method channels. Calls go through the C boundary the host
// handed to the library entry (channel/host_api.h); without a host (tests, tools) every call
// answers "not implemented".
#pragma once

#include <QString>

#include <QCoroTask>

#include "channel/host_api.h"
#include "channel/method_codec.h"

namespace brivel {

class HostChannel {
 public:
  // Without a host.
  HostChannel() = default;
  explicit HostChannel(const BrivelHostApi& api) { setHostApi(&api); }

  static HostChannel& instance();

  // Keeps what it needs from `api`; null removes the host.
  void setHostApi(const BrivelHostApi* api);
  bool hasHost() const { return send_ != nullptr; }

  // Answers on the calling (UI) thread, whichever thread the host answers from. The channel
  // object itself is not needed once the call is sent.
  QCoro::Task<MethodResult> invokeMethod(QString channel, QString method, ChannelValue arguments = {}) const;

  // Asks the host to play the custom notification sound and does not wait for it; a failure
  // only writes a debug line.
  void playNotifSound() const;

 private:
  void* hostContext_ = nullptr;
  decltype(BrivelHostApi::sendMessage) send_ = nullptr;
};

}  // namespace brivel
