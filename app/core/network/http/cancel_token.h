#pragma once

#include <QObject>

namespace brivel {

// Cancels the requests that carry it; a cancelled token stays cancelled.
class CancelToken : public QObject {
  Q_OBJECT
 public:
  void cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    Q_EMIT cancelled();
  }
  bool isCancelled() const { return cancelled_; }

 Q_SIGNALS:
  void cancelled();

 private:
  bool cancelled_ = false;
};

}  // namespace brivel
