// Every JSON sample the tree holds: the stand-in's seeds and the fuzz corpora (some of them not
// JSON at all), for tests that run two readers over the same bytes. Needs BRIVEL_SOURCE_DIR.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

namespace brivel::test {

template <typename Visit>
int forEachJsonSample(Visit&& visit) {
  const QString root = QStringLiteral(BRIVEL_SOURCE_DIR);
  int files = 0;
  for (const QString& dir : {root + QStringLiteral("/backend/seed"), root + QStringLiteral("/tests/fuzz/corpus")}) {
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      ++files;
      visit(file.fileName().toStdString(), file.readAll());
    }
  }
  return files;
}

}  // namespace brivel::test
