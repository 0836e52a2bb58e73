/*
 * Keeps one boolean per kind and id in Preferences. Exceptions from the store end as debug lines,
 * so a failing store never reaches the awaiting caller as an error.
 */
#include "app/core/setup/profile_confirmation.h"

#include <QLoggingCategory>

namespace brivel {

namespace {
Q_LOGGING_CATEGORY(lcProfileConfirmation, "brivel.profile_confirmation")
}

// Kind "clinic" with id 12 gives "setup.profile.clinic.12". Reading and writing share this format,
// so changing it makes flags already stored read as unconfirmed.
QString ProfileConfirmation::key(const QString& kind, qint64 id) {
  return QStringLiteral("setup.profile.") + kind + QLatin1Char('.') + QString::number(id);
}

QCoro::Task<bool> ProfileConfirmation::isConfirmed(QString kind, qint64 id, Preferences& preferences) {
  try {
    co_return preferences.boolValue(key(kind, id)).value_or(false);
  } catch (const std::exception& error) {
    qCDebug(lcProfileConfirmation) << "reading" << key(kind, id) << "failed:" << error.what();
  } catch (...) {
    qCDebug(lcProfileConfirmation) << "reading" << key(kind, id) << "failed";
  }
  co_return false;
}

QCoro::Task<void> ProfileConfirmation::confirm(QString kind, qint64 id, Preferences& preferences) {
  try {
    preferences.setBool(key(kind, id), true);
  } catch (const std::exception& error) {
    qCDebug(lcProfileConfirmation) << "writing" << key(kind, id) << "failed:" << error.what();
  } catch (...) {
    qCDebug(lcProfileConfirmation) << "writing" << key(kind, id) << "failed";
  }
  co_return;
}

}  // namespace brivel
