// The end of a pushed page: the value it was popped with, handed once to the push that waits.
#pragma once

#include <QObject>
#include <QVariant>

namespace brivel {

class PushWaiter : public QObject {
  Q_OBJECT
 public:
  bool isDone() const { return done_; }
  const QVariant& result() const { return result_; }

  // Only the first call counts.
  void finish(const QVariant& result) {
    if (done_) return;
    done_ = true;
    result_ = result;
    Q_EMIT finished();
  }

 Q_SIGNALS:
  void finished();

 private:
  bool done_ = false;
  QVariant result_;
};

}  // namespace brivel
