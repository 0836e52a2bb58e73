/*
 * Keeps named lists of JSON objects in memory and, beside each list, an index from id to position
 * and a mark of its latest change. The methods that alter a list do so first, then bring the index
 * in step, then take a new mark. Look-ups by id go through the index, while searches with a
 * predicate walk the list in stored order and hand out copies.
 */
#include "backend/store.h"

#include <atomic>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QPair>

#include <algorithm>

namespace brivel::backend {

bool Store::loadDirectory(const QString& dir, QString* error) {
  const QDir folder(dir);
  if (!folder.exists()) {
    if (error) *error = QStringLiteral("seed folder %1 does not exist").arg(dir);
    return false;
  }
  const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  // Held back until the whole files are in. By name "trips+x.json" comes before "trips.json",
  // because '+' sorts before '.', so adding at once would let the whole file overwrite the added
  // rows.
  QList<QPair<QString, QList<QJsonObject>>> additions;
  for (const QString& name : files) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
      if (error) *error = QStringLiteral("cannot read %1").arg(file.fileName());
      return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) {
      if (error) {
        *error = QStringLiteral("%1 is not a JSON array: %2").arg(file.fileName(), parseError.errorString());
      }
      return false;
    }
    QList<QJsonObject> objects;
    for (const QJsonValue& v : doc.array()) {
      if (!v.isObject()) {
        if (error) *error = QStringLiteral("%1 holds an element that is not an object").arg(file.fileName());
        return false;
      }
      objects.append(v.toObject());
    }
    const QString base = QFileInfo(name).completeBaseName();
    // The first plus splits the name; one that starts with a plus has no collection before it and
    // counts as a whole collection.
    if (const qsizetype plus = base.indexOf(QLatin1Char('+')); plus > 0)
      additions.append({base.left(plus), objects});
    else
      collections_.insert(base, objects);
  }
  // "<collection>+<anything>.json" adds its objects to the collection instead of replacing it,
  // after every whole collection of the folder, so an area seeds rows in a file of its own.
  for (const auto& [collection, objects] : additions) collections_[collection].append(objects);
  // Covers the collections held from before as well, so these get a new mark even when the folder
  // has no file for them.
  for (auto it = collections_.cbegin(); it != collections_.cend(); ++it) {
    reindex(it.key());
    changed(it.key());
  }
  return true;
}

// The counter behind the marks runs on, so a collection filled again after this gets a mark it
// never had.
void Store::clear() {
  collections_.clear();
  firstById_.clear();
  changes_.clear();
}

void Store::changed(const QString& collection) {
  // Counted across every store, so a store put in another's place never repeats its marks.
  static std::atomic<quint64> changes{0};
  // Counting up before storing makes 1 the first mark, which leaves 0 for a collection without
  // one.
  changes_.insert(collection, ++changes);
}

void Store::reindex(const QString& collection) {
  QHash<qint64, qsizetype>& index = firstById_[collection];
  index.clear();
  const QList<QJsonObject>& list = collections_[collection];
  for (qsizetype i = 0; i < list.size(); ++i) {
    const qint64 id = idOf(list[i]);
    // The first object with an id wins: ids 5, 7, 5 give 5 at position 0 and 7 at position 1.
    if (!index.contains(id)) index.insert(id, i);
  }
}

QStringList Store::collections() const {
  QStringList names = collections_.keys();
  names.sort();
  return names;
}

QList<QJsonObject> Store::all(const QString& collection) const { return collections_.value(collection); }

QList<QJsonObject> Store::where(const QString& collection, const std::function<bool(const QJsonObject&)>& pred) const {
  QList<QJsonObject> out;
  for (const QJsonObject& o : collections_.value(collection)) {
    if (pred(o)) out.append(o);
  }
  return out;
}

std::optional<QJsonObject> Store::byId(const QString& collection, qint64 id) const {
  const auto index = firstById_.constFind(collection);
  if (index == firstById_.cend()) return std::nullopt;
  const auto at = index->constFind(id);
  if (at == index->cend()) return std::nullopt;
  // Relies on the index being in step with the list; a stale position would give another object or
  // lie past the end.
  return collections_.value(collection).at(*at);
}

std::optional<QJsonObject> Store::first(const QString& collection, const std::function<bool(const QJsonObject&)>& pred) const {
  for (const QJsonObject& o : collections_.value(collection)) {
    if (pred(o)) return o;
  }
  return std::nullopt;
}

QJsonObject Store::insert(const QString& collection, QJsonObject object) {
  QList<QJsonObject>& list = collections_[collection];
  if (idOf(object) < 1) {
    qint64 next = 1;
    // One above the highest id, not the lowest gap: 3 and 7 give 8, and an empty list gives 1.
    for (const QJsonObject& o : list) next = std::max(next, idOf(o) + 1);
    object.insert(QStringLiteral("id"), next);
  }
  list.append(object);
  QHash<qint64, qsizetype>& index = firstById_[collection];
  // A positive id the caller brought is kept even if it is taken already; the earlier object then
  // stays the one byId finds.
  if (const qint64 id = idOf(object); !index.contains(id)) index.insert(id, list.size() - 1);
  changed(collection);
  return object;
}

bool Store::update(const QString& collection, qint64 id, const QJsonObject& patch) {
  auto it = collections_.find(collection);
  if (it == collections_.end()) return false;
  for (QJsonObject& o : *it) {
    if (idOf(o) != id) continue;
    for (auto p = patch.begin(); p != patch.end(); ++p) o.insert(p.key(), p.value());
    // Other keys leave ids and positions alone, so only a patched id costs a rebuild.
    if (patch.contains(QStringLiteral("id"))) reindex(collection);
    changed(collection);
    return true;
  }
  return false;
}

bool Store::remove(const QString& collection, qint64 id) {
  auto it = collections_.find(collection);
  if (it == collections_.end()) return false;
  // Takes out every object with the id, whereas update changes just the first.
  if (it->removeIf([id](const QJsonObject& o) { return idOf(o) == id; }) == 0) return false;
  // Later objects move up: removing 5 from 5, 7, 9 shifts 7 from position 1 to 0.
  reindex(collection);
  changed(collection);
  return true;
}

void Store::replace(const QString& collection, const QList<QJsonObject>& objects) {
  collections_.insert(collection, objects);
  reindex(collection);
  changed(collection);
}

// Text is trimmed, so " 42 " gives 42; text that is no whole number gives 0, and a fractional
// number loses its fraction.
qint64 Store::idOf(const QJsonObject& object) {
  const QJsonValue id = object.value(QStringLiteral("id"));
  if (id.isDouble()) return static_cast<qint64>(id.toDouble());
  if (id.isString()) return id.toString().trimmed().toLongLong();
  return 0;
}

}  // namespace brivel::backend
