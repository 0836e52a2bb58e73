// Remembers on this computer that a clinic, trainer, groomer or store profile was confirmed in
// its wizard, so the dashboard and the seller's checklist stop asking for it. Local only: never
// sent to the back end, kept across sign-out.
#pragma once

#include <QString>

#include <QCoroTask>

#include "app/core/platform/preferences.h"

namespace brivel {

class ProfileConfirmation {
 public:
  // `kind` is "clinic", "coach", "groomer" or "store"; `id` the profile's id.
  static QString key(const QString& kind, qint64 id);

  // False when nothing is stored, the value is not a boolean, or the store fails.
  static QCoro::Task<bool> isConfirmed(QString kind, qint64 id, Preferences& preferences = Preferences::instance());
  // A failing store leaves the flag unset, so the panel asks again.
  static QCoro::Task<void> confirm(QString kind, qint64 id, Preferences& preferences = Preferences::instance());
};

}  // namespace brivel
