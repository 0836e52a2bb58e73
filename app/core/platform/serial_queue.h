// Runs asynchronous operations one at a time, in call order. A failed operation hands its error
// to its own caller only; the operation behind it starts all the same. An idle queue holds no
// pending step. Everything runs on the UI thread.
#pragma once

#include <QCoreApplication>
#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace brivel {

class SerialQueue {
 public:
  // `op` is a callable returning a QCoro::Task; it is called once every earlier operation has
  // finished. The returned task gives the operation's own result or error.
  template <typename Op>
  auto run(Op op) -> decltype(op());

 private:
  struct Step {
    bool done = false;
    std::coroutine_handle<> next;  // the one operation queued right behind this one
  };
  // Shared with running operations, so a step may finish after the queue's owner went away.
  struct State {
    std::shared_ptr<Step> tail;
  };

  // Trivially destructible on purpose: g++ 12 destroys a co_await operand that owns a
  // shared_ptr twice. The caller keeps the step alive.
  struct AfterStep {
    Step* step;
    bool await_ready() const noexcept { return !step || step->done; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { step->next = waiting; }
    void await_resume() const noexcept {}
  };

  static void finish(State& state, const std::shared_ptr<Step>& step) {
    step->done = true;
    if (state.tail == step) state.tail.reset();
    if (auto next = std::exchange(step->next, {})) {
      // Resume the next operation from the event loop, not from inside this one's completion:
      // the caller of this operation sees its result first, and long queues of operations
      // that complete at once do not nest on the stack.
      if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [next] { next.resume(); }, Qt::QueuedConnection);
      } else {
        next.resume();
      }
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

template <typename Op>
auto SerialQueue::run(Op op) -> decltype(op()) {
  using T = typename decltype(op())::value_type;
  const auto state = state_;
  const auto step = std::make_shared<Step>();
  const auto previous = std::exchange(state->tail, step);
  co_await AfterStep{previous.get()};

  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    try {
      co_await op();
    } catch (...) {
      error = std::current_exception();
    }
    finish(*state, step);
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> result;
    try {
      auto value = co_await op();
      result.emplace(std::move(value));
    } catch (...) {
      error = std::current_exception();
    }
    finish(*state, step);
    if (error) std::rethrow_exception(error);
    co_return std::move(*result);
  }
}

}  // namespace brivel
