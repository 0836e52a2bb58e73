/*
 * Turns the host's callback-style message call into a coroutine result. invokeMethod() encodes the
 * call and sends it with a reply slot; onReply() decodes the answer on the host's thread, then
 * posts it to the application's thread, where the waiting coroutine resumes. That posting is what
 * lets the slot do without a lock.
 */
#include "app/core/platform/host_channel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>

#include "channel/channel_names.h"

namespace brivel {
namespace {

// Shared by the waiting coroutine and the host's reply callback. Touched only on the UI thread:
// the callback posts itself there first.
struct PendingReply {
  // Empty until the reply has been delivered, which is how the awaiter knows whether to suspend.
  std::optional<MethodResult> result;
  std::coroutine_handle<> waiter;
};

class ReplyAwaiter {
 public:
  explicit ReplyAwaiter(std::shared_ptr<PendingReply> pending) : pending_(std::move(pending)) {}
  bool await_ready() const noexcept { return pending_->result.has_value(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { pending_->waiter = waiter; }
  // Moves the result out, so a slot can be awaited only once.
  MethodResult await_resume() { return std::move(*pending_->result); }

 private:
  std::shared_ptr<PendingReply> pending_;
};

// Bytes that can't be decoded become an ordinary error result, so callers handle them like an
// error from the host.
MethodResult resultFromReply(const std::uint8_t* data, std::size_t size) {
  auto decoded = decodeMethodResult({data, size});
  if (decoded) return std::move(*decoded.value);
  return MethodResult::error("malformed_reply", "The host's answer could not be decoded.", decoded.error);
}

// The host calls this exactly once, from any thread.
void onReply(void* context, const std::uint8_t* data, std::size_t size) {
  // Takes over the heap-allocated pointer made in invokeMethod() and frees it on return; a second
  // call with the same context would free it twice.
  std::unique_ptr<std::shared_ptr<PendingReply>> owner(static_cast<std::shared_ptr<PendingReply>*>(context));
  auto result = resultFromReply(data, size);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [pending = std::move(*owner), result = std::move(result)]() mutable {
        pending->result = std::move(result);
        // The handle is cleared before resuming, so it can't be resumed again. Queued delivery
        // keeps this out of the host's own call, even when the host answers immediately.
        if (auto waiter = std::exchange(pending->waiter, {})) waiter.resume();
      },
      Qt::QueuedConnection);
}

}  // namespace

HostChannel& HostChannel::instance() {
  static HostChannel channel;
  return channel;
}

void HostChannel::setHostApi(const BrivelHostApi* api) {
  // Copies the two members, so the struct itself may go away afterwards; what `hostContext` points
  // to must stay valid.
  hostContext_ = api != nullptr ? api->hostContext : nullptr;
  send_ = api != nullptr ? api->sendMessage : nullptr;
}

QCoro::Task<MethodResult> HostChannel::invokeMethod(QString channel, QString method, ChannelValue arguments) const {
  // The application object is required as well, because replies are posted to it.
  if (send_ == nullptr || QCoreApplication::instance() == nullptr) co_return MethodResult::notImplemented();
  const auto message = encodeMethodCall({method.toStdString(), std::move(arguments)});
  auto pending = std::make_shared<PendingReply>();
  // The channel name's UTF-8 bytes are a temporary that lasts only for this call. The new pointer
  // gives the callback its own share of the slot.
  send_(hostContext_, channel.toUtf8().constData(), message.data(), message.size(), &onReply,
        new std::shared_ptr<PendingReply>(pending));
  co_return co_await ReplyAwaiter(pending);
}

void HostChannel::playNotifSound() const {
  QCoro::connect(invokeMethod(QString::fromLatin1(kNotificationAudioChannel), QString::fromLatin1(kPlayNotifSoundMethod)),
                 QCoreApplication::instance(), [](const MethodResult& result) {
                   if (result.isSuccess()) return;
                   // With no host set, the call lands here as "not implemented", which carries no
                   // error code to read.
                   const QString code = result.isError() ? QString::fromStdString(result.errorCode())
                                                         : QStringLiteral("not implemented");
                   qDebug().noquote() << "Brivel notification sound failed:" << code;
                 });
}

}  // namespace brivel
