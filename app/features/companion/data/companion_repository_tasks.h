// Small task helpers the centre repository's files share.
#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace brivel {

// `task`'s value, or `fallback` when it fails in any way.
template <typename T>
QCoro::Task<T> companionSafely(QCoro::Task<T> task, T fallback) {
  std::optional<T> value;
  try {
    value.emplace(co_await std::move(task));
  } catch (...) {
  }
  co_return value ? std::move(*value) : std::move(fallback);
}

// How a captured task ended: its failure, or none. (A task cannot carry an exception_ptr as
// its value in QCoro 0.8.)
struct CompanionFailure {
  std::exception_ptr error;
  explicit operator bool() const { return bool(error); }
};

// The task's failure, or none; its value goes to `out`. (No co_await or throw inside a catch:
// g++ 12 corrupts the coroutine frame there.)
template <typename T>
QCoro::Task<CompanionFailure> companionCapture(QCoro::Task<T> task, T* out) {
  CompanionFailure failure;
  try {
    *out = co_await std::move(task);
  } catch (...) {
    failure.error = std::current_exception();
  }
  co_return failure;
}

// A task that is done at once with `value`.
template <typename T>
QCoro::Task<T> companionReady(T value) {
  co_return value;
}

}  // namespace brivel
