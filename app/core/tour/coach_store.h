// Which guided tours the signed-in user has already seen, kept in the preferences store per user
// and tour. A broken store answers "seen", so it never shows tours.
#pragma once

#include <QString>

namespace brivel {
class Preferences;
}

namespace brivel::tour {

class CoachStore {
 public:
  explicit CoachStore(Preferences& preferences);

  // The process's store over Preferences::instance().
  static CoachStore& instance();

  // Names the user whose flags are read and written; an empty key is ignored.
  void setUser(const QString& userKey);
  // True before any user has been named, and on any failure of the store.
  bool seen(const QString& tourId);
  void markSeen(const QString& tourId);
  // Forgets every tour the current user has seen; the user's key and other users' flags stay.
  void reset();

  static QString userKey() { return QStringLiteral("coach.v1.user"); }
  static QString flagKey(const QString& user, const QString& tourId);

 private:
  // The cached user, read from the store when not known yet.
  QString currentUser();

  Preferences& preferences_;
  QString user_;
};

}  // namespace brivel::tour
