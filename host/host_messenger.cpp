/*
 * Takes calls from the application library to the channel handlers and brings their answers back.
 * The name and bytes are copied, the reply function is wrapped in a sink, and the call is
 * dispatched directly on the UI thread or queued to it. Answers are queued even when given at
 * once, and pass a gate that close() shuts.
 */
#include "host/host_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <string>

namespace brivel {
namespace {

void onUiThread(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

void HostMessenger::send(const char* channel, const std::uint8_t* data, std::size_t size, BrivelReplyFn reply,
                         void* replyContext) {
  std::string name = channel != nullptr ? channel : "";
  ChannelBytes message = data != nullptr ? ChannelBytes(data, data + size) : ChannelBytes();
  // The sink shares ownership of the gate, so a worker that answers after the messenger is gone
  // still finds a valid mutex and a closed gate.
  ReplySink sink = [gate = gate_, reply, replyContext](ChannelBytes answer) {
    if (reply == nullptr) return;
    // Held while posting, so close() cannot finish (and the application go) in between.
    const std::lock_guard lock(gate->mutex);
    if (!gate->open) return;
    onUiThread([reply, replyContext, answer = std::move(answer)] { reply(replyContext, answer.data(), answer.size()); });
  };
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
    channels_.dispatch(name, message, std::move(sink));
    return;
  }
  onUiThread([this, name = std::move(name), message = std::move(message), sink = std::move(sink)]() mutable {
    channels_.dispatch(name, message, std::move(sink));
  });
}

void HostMessenger::close() {
  const std::lock_guard lock(gate_->mutex);
  gate_->open = false;
}

void HostMessenger::sendMessage(void* messenger, const char* channel, const std::uint8_t* data, std::size_t size,
                                BrivelReplyFn reply, void* replyContext) {
  static_cast<HostMessenger*>(messenger)->send(channel, data, size, reply, replyContext);
}

}  // namespace brivel
