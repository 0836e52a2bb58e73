// One asynchronous operation that any number of callers wait for: the first caller starts it,
// later callers join it, and each receives its result or its error.
#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace brivel {

class SharedTaskSignal : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void finished();
};

template <typename T>
class SharedTask : public std::enable_shared_from_this<SharedTask<T>> {
 public:
  // Starts `task` at once; the returned handle is what callers keep and wait on.
  static std::shared_ptr<SharedTask> start(QCoro::Task<T> task) {
    auto shared = std::shared_ptr<SharedTask>(new SharedTask());
    shared->run(shared, std::move(task));
    return shared;
  }

  bool isDone() const { return done_; }

  QCoro::Task<T> wait() {
    auto self = this->shared_from_this();  // stays alive while anyone waits
    if (!self->done_) co_await qCoro(self->signal_.get(), &SharedTaskSignal::finished);
    if (self->error_) std::rethrow_exception(self->error_);
    // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the result
    // for every later waiter.
    if constexpr (!std::is_void_v<T>) co_return T(*self->value_);
  }

 private:
  SharedTask() : signal_(std::make_unique<SharedTaskSignal>()) {}

  static QCoro::Task<void> run(std::shared_ptr<SharedTask> self, QCoro::Task<T> task) {
    try {
      if constexpr (std::is_void_v<T>)
        co_await std::move(task);
      else
        self->value_.emplace(co_await std::move(task));
    } catch (...) {
      self->error_ = std::current_exception();
    }
    self->done_ = true;
    Q_EMIT self->signal_->finished();
  }

  std::unique_ptr<SharedTaskSignal> signal_;
  bool done_ = false;
  std::exception_ptr error_;
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value_{};
};

}  // namespace brivel
