// Work off the UI thread: `work` runs on the shared pool and the future carries its result, or
// what it threw, back to the thread that awaits it.
#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace brivel {

template <typename F>
auto onPool(F work) -> QFuture<decltype(work())> {
  using T = decltype(work());
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
    try {
      promise->addResult(work());
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

}  // namespace brivel
