// Runs a QCoro task to completion on the current thread's event loop, with a time limit.
// QCoro's own waitFor never returns when the task throws, so the exception is caught inside the
// task and rethrown here after the wait.
#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace brivel::test {

struct TaskTimedOut : std::runtime_error {
  TaskTimedOut() : std::runtime_error("task did not finish in time") {}
};

namespace detail {
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error,
                          bool* done, QEventLoop* loop) {
  try {
    value->emplace(co_await std::move(task));
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* done,
                                     QEventLoop* loop) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}
}  // namespace detail

// Waits for `task`; returns its value or rethrows its exception; throws TaskTimedOut after `limit`.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  if constexpr (std::is_void_v<T>) {
    auto runner = detail::captureVoid(std::move(task), &error, &done, &loop);
    if (!done) {
      guard.start(limit);
      loop.exec();
    }
    if (!done) throw TaskTimedOut();
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> value;
    auto runner = detail::capture<T>(std::move(task), &value, &error, &done, &loop);
    if (!done) {
      guard.start(limit);
      loop.exec();
    }
    if (!done) throw TaskTimedOut();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
}

// Spins the event loop until `pred` holds or `limit` passes; returns whether it held.
template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (pred()) loop.quit();
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (pred()) return true;
  poll.start(5);
  guard.start(limit);
  loop.exec();
  return pred();
}

}  // namespace brivel::test
