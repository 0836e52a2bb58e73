// Files of the file host ("/StaticFile/..."), kept in memory; tests and later features put them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace brivel::backend {

struct StaticFile {
  QByteArray data;
  QByteArray contentType;
};

class StaticFiles {
 public:
  // `path` is relative to "/StaticFile/" (leading slashes and that prefix are ignored); an empty
  // content type is guessed from the file name.
  void put(const QString& path, QByteArray data, QByteArray contentType = {});
  bool remove(const QString& path);
  std::optional<StaticFile> get(const QString& path) const;
  void clear();

  static QString normalise(const QString& path);

 private:
  QHash<QString, StaticFile> files_;
};

}  // namespace brivel::backend
