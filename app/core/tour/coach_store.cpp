/*
 * Keeps one boolean preference per pair of user and tour. Each flag call first resolves the user
 * through currentUser, then works on the key that flagKey builds. Exceptions from the preferences
 * stop here, because a failed tip flag must not disturb the caller.
 */
#include "app/core/tour/coach_store.h"

#include "app/core/platform/preferences.h"

namespace brivel::tour {

CoachStore::CoachStore(Preferences& preferences) : preferences_(preferences) {}

CoachStore& CoachStore::instance() {
  static CoachStore store(Preferences::instance());
  return store;
}

QString CoachStore::flagKey(const QString& user, const QString& tourId) {
  return QStringLiteral("coach.v1.") + user + QLatin1Char('.') + tourId;
}

QString CoachStore::currentUser() {
  // An empty result is not remembered as final: the lookup repeats until a user is known.
  if (user_.isEmpty()) user_ = preferences_.textValue(userKey()).value_or(QString());
  return user_;
}

void CoachStore::setUser(const QString& userKey) {
  if (userKey.isEmpty() || userKey == user_) return;
  user_ = userKey;
  try {
    preferences_.setText(CoachStore::userKey(), userKey);
  } catch (...) {
    // The flags still follow the cached user for this run.
  }
}

bool CoachStore::seen(const QString& tourId) {
  try {
    const QString user = currentUser();
    if (user.isEmpty()) return true;
    return preferences_.boolValue(flagKey(user, tourId)).value_or(false);
  } catch (...) {
    return true;
  }
}

void CoachStore::markSeen(const QString& tourId) {
  try {
    const QString user = currentUser();
    if (user.isEmpty()) return;
    preferences_.setBool(flagKey(user, tourId), true);
  } catch (...) {
  }
}

void CoachStore::reset() {
  try {
    const QString user = currentUser();
    if (user.isEmpty()) return;
    // The empty tour id leaves a closing dot: user "7" gives "coach.v1.7.", which does not match a
    // key of user "70".
    const QString prefix = flagKey(user, QString());
    for (const QString& key : preferences_.keys())
      if (key.startsWith(prefix)) preferences_.remove(key);
  } catch (...) {
  }
}

}  // namespace brivel::tour
