// The in-memory data of the stand-in back end: named collections of JSON objects, loaded from
// the seed files (one file per collection, a JSON array of objects).
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brivel::backend {

class Store {
 public:
  // Every "<collection>.json" of `dir` (a folder or a resource path); a file replaces the
  // collection of its name, and "<collection>+<name>.json" adds to it. Fails on a file that is
  // not a JSON array of objects.
  bool loadDirectory(const QString& dir, QString* error);
  void clear();

  QStringList collections() const;
  QList<QJsonObject> all(const QString& collection) const;
  QList<QJsonObject> where(const QString& collection, const std::function<bool(const QJsonObject&)>& pred) const;
  std::optional<QJsonObject> byId(const QString& collection, qint64 id) const;
  std::optional<QJsonObject> first(const QString& collection, const std::function<bool(const QJsonObject&)>& pred) const;

  // Adds the object; one without a positive "id" gets the next free one. Returns what was stored.
  QJsonObject insert(const QString& collection, QJsonObject object);
  // Replaces the keys of `patch` in the object with that id; false when there is none.
  bool update(const QString& collection, qint64 id, const QJsonObject& patch);
  bool remove(const QString& collection, qint64 id);
  void replace(const QString& collection, const QList<QJsonObject>& objects);

  // Changes whenever the collection does (0 while it is empty and untouched): a reader that keeps
  // something built from it knows when to build it again.
  quint64 changeOf(const QString& collection) const { return changes_.value(collection); }

  // The numeric id of a stored object ("id" as a number or numeric text), 0 when it has none.
  static qint64 idOf(const QJsonObject& object);

 private:
  void reindex(const QString& collection);
  void changed(const QString& collection);

  QHash<QString, QList<QJsonObject>> collections_;
  // Per collection, each id's first position: a look-up by id (a picture, a trip) is asked for
  // many times a list and would otherwise read the id of every object before it. Kept in step by
  // every change, so that the const readers only read it.
  QHash<QString, QHash<qint64, qsizetype>> firstById_;
  QHash<QString, quint64> changes_;
};

}  // namespace brivel::backend
