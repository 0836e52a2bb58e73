// The ids of inbox items already shown as desktop toasts, in the preferences store. No stored
// list at all (first run, or after a sign-out) means the next poll only records.
#pragma once

#include <QList>

#include <optional>

namespace brivel {

class Preferences;

class WindowsInboxSeenStore {
 public:
  static constexpr auto kKey = "brivel.notifications.windows.seen_inbox_ids.v1";
  static constexpr int kMaxIds = 200;

  // `preferences` must outlive this object.
  explicit WindowsInboxSeenStore(Preferences& preferences);

  // The stored ids, most recent first, without repeats; none when nothing is stored.
  // Unreadable entries and ids of 0 or below are dropped.
  std::optional<QList<qint64>> read() const;
  // Keeps the first 200 distinct ids above 0, in the given order. Throws PreferencesError.
  void save(const QList<qint64>& ids);
  void clear();

 private:
  Preferences& preferences_;
};

}  // namespace brivel
