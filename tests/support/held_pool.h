// Qt's global thread pool cut to one thread and that thread held, for a test that something does
// not wait for the pool (Qt's raster engine hands a large blend's pieces to it and waits).
#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace brivel::test {

class HeldGlobalPool {
 public:
  HeldGlobalPool() : pool_(QThreadPool::globalInstance()), threads_(pool_->maxThreadCount()) {
    pool_->setMaxThreadCount(1);
    pool_->start([this] {
      held_.release();
      letGo_.tryAcquire(1, 10000);
    });
    held_.acquire();
  }
  ~HeldGlobalPool() { release(); }
  HeldGlobalPool(const HeldGlobalPool&) = delete;
  HeldGlobalPool& operator=(const HeldGlobalPool&) = delete;

  // Lets the held thread go and gives the pool its threads back.
  void release() {
    if (released_) return;
    released_ = true;
    letGo_.release();
    pool_->waitForDone();
    pool_->setMaxThreadCount(threads_);
  }

 private:
  QThreadPool* pool_;
  int threads_;
  QSemaphore held_;
  QSemaphore letGo_;
  bool released_ = false;
};

}  // namespace brivel::test
