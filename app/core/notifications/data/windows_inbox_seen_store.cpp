/*
 * Keeps the shown ids as a list of decimal texts under one preferences key. Reading and saving
 * apply the same filter, so neither a damaged entry nor a repeated id gets through.
 */
#include "app/core/notifications/data/windows_inbox_seen_store.h"

#include <QSet>
#include <QStringList>

#include "app/core/platform/preferences.h"

namespace brivel {

WindowsInboxSeenStore::WindowsInboxSeenStore(Preferences& preferences) : preferences_(preferences) {}

std::optional<QList<qint64>> WindowsInboxSeenStore::read() const {
  const std::optional<QStringList> stored = preferences_.textListValue(QString::fromLatin1(kKey));
  if (!stored) return std::nullopt;
  QList<qint64> ids;
  QSet<qint64> taken;
  for (const QString& text : *stored) {
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok, 10);
    // The first occurrence keeps its place: " 12 ", "x", "0", "12", "5" gives 12, 5.
    if (!ok || id <= 0 || taken.contains(id)) continue;
    taken.insert(id);
    ids.append(id);
  }
  return ids;
}

void WindowsInboxSeenStore::save(const QList<qint64>& ids) {
  QStringList kept;
  QSet<qint64> taken;
  for (const qint64 id : ids) {
    // Counts the ids kept so far, so skipped ones take no room.
    if (kept.size() >= kMaxIds) break;
    if (id <= 0 || taken.contains(id)) continue;
    taken.insert(id);
    kept.append(QString::number(id));
  }
  preferences_.setTextList(QString::fromLatin1(kKey), kept);
}

// Removes the key rather than storing an empty list, because read() must return nullopt for the
// next poll to record without showing.
void WindowsInboxSeenStore::clear() { preferences_.remove(QString::fromLatin1(kKey)); }

}  // namespace brivel
