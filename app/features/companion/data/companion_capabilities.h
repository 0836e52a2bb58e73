// What the signed-in centre can do that changes how some centre screens behave: for now whether
// it is a trainer. One process-wide holder, asked once per centre and forgotten on every visit
// of the panel selection.
#pragma once

#include <QObject>

#include <QCoroTask>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
  // Stores a loaded answer; notifies unless that same answer was already loaded.
  void set(bool isTrainer);
  // The trainer test over a centre type's texts: "مربی", "coach" or "trainer", any letter case.
  static bool matchesTrainer(const QList<std::optional<QString>>& texts);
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
