// Comparing a version text and build number with another.
#pragma once

#include <QList>
#include <QString>

namespace brivel {

struct AppVersion {
  // Negative, zero or positive as A lies below, at or above B: the numeric parts first (a
  // missing position counts as 0), then the build numbers.
  static int compare(const QString& versionA, qint64 buildA, const QString& versionB, qint64 buildB);

  // The numbers of a version text: trimmed, cut before the first "-" or "+", split at "."; each
  // piece keeps only its digits (0 when none are left).
  static QList<qint64> parts(const QString& version);
};

}  // namespace brivel
