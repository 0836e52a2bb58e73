// The staff desk's process-wide state. The panel selection resets it on every visit, on
// sign-out and whenever a panel is entered; the staff desk fills it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "app/features/staff/domain/staff_workplace.h"

namespace brivel {

class StaffSession : public QObject {
  Q_OBJECT
 public:
  static StaffSession& instance();
  using QObject::QObject;

  const QList<StaffWorkplace>& workplaces() const { return workplaces_; }
  const QString& error() const { return error_; }
  bool isLoading() const { return loading_; }
  // Moves on every reset; a desk load started under an older value drops its answer.
  quint64 generation() const { return generation_; }

  // Forgets workplaces, flags and error, moves the generation on and notifies.
  void reset();

 Q_SIGNALS:
  void changed();

 private:
  QList<StaffWorkplace> workplaces_;
  QString error_;
  bool loading_ = false;
  quint64 generation_ = 0;
};

}  // namespace brivel
