// A one-shot wait that a coroutine co_awaits. Settling resumes the waiter on a later turn of the
// event loop, never inside the settling call. An owner that is being destroyed calls resumeNow():
// a queued resumption would go with the owner's children and leave the coroutine's frame behind.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <utility>

namespace brivel {

class Wake : public QObject {
 public:
  using QObject::QObject;

  bool done() const { return done_; }

  void settle() {
    if (done_) return;
    done_ = true;
    if (waiter_) QMetaObject::invokeMethod(this, [this] { resumeNow(); }, Qt::QueuedConnection);
  }

  // Settles and resumes the waiter at once.
  void resumeNow() {
    done_ = true;
    if (auto waiter = std::exchange(waiter_, {})) waiter.resume();
  }

  auto operator co_await() {
    struct Awaiter {
      Wake& wake;
      bool await_ready() const { return wake.done_; }
      void await_suspend(std::coroutine_handle<> h) { wake.waiter_ = h; }
      void await_resume() const {}
    };
    return Awaiter{*this};
  }

 private:
  bool done_ = false;
  std::coroutine_handle<> waiter_;
};

}  // namespace brivel
