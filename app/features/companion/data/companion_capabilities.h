// What the signed-in centre can do that changes how some centre screens behave: for now whether
// it is a trainer. One process-wide holder, asked once per centre and forgotten on every visit
// of the panel selection.
#pragma once

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

#include "app/core/platform/shared_task.h"

namespace brivel {

class CompanionCapabilities : public QObject {
  Q_OBJECT
 public:
  using Loader = std::function<QCoro::Task<bool>()>;

  static CompanionCapabilities& instance();
  using QObject::QObject;

  bool isTrainer() const { return isTrainer_; }
  bool loaded() const { return loaded_; }
  bool hasPendingLoad() const { return pending_ != nullptr; }

  // The stored answer when loaded; else joins the load in flight or starts `load`. A failed
  // load gives false and stores nothing. An answer to a load started before the latest reset
  // is handed to its own callers but never stored.
  QCoro::Task<bool> ensureLoaded(Loader load);
  // Back to the start state; the next ensureLoaded asks again. Notifies only when isTrainer was
  // true.
  void reset();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<bool> runLoad(Loader load, quint64 epoch);

  bool isTrainer_ = false;
  bool loaded_ = false;
  std::shared_ptr<SharedTask<bool>> pending_;
  // Moves on every reset; a load remembers the value it started under.
  quint64 epoch_ = 0;
};

}  // namespace brivel
