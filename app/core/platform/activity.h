// Counts work in flight (requests, animations) so tools and tests can wait until a page is idle
// instead of sleeping. Everything runs on the UI thread.
#pragma once

#include <QObject>

namespace brivel {

class Activity : public QObject {
  Q_OBJECT
 public:
  static Activity& instance();

  void begin() { ++busy_; }
  void end();
  bool isIdle() const { return busy_ == 0; }

  // Holds one unit of activity for its lifetime.
  class Scope {
   public:
    Scope() { Activity::instance().begin(); }
    ~Scope() { Activity::instance().end(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

 Q_SIGNALS:
  void idle();

 private:
  int busy_ = 0;
};

}  // namespace brivel
