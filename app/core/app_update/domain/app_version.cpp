/*
 * Orders two versions by numeric parts, then by build; parts accepts any text, so compare never
 * fails. Thus 1.10 lies above 1.9, and 1.0 equals 1.0.0.
 */
#include "app/core/app_update/domain/app_version.h"

namespace brivel {

QList<qint64> AppVersion::parts(const QString& version) {
  QString text = version.trimmed();
  const qsizetype cut = [&] {
    for (qsizetype i = 0; i < text.size(); ++i)
      if (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')) return i;
    return text.size();
  }();
  text.truncate(cut);

  QList<qint64> numbers;
  for (const QString& piece : text.split(QLatin1Char('.'))) {
    QString digits;
    for (const QChar c : piece)
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    bool ok = false;
    // An empty piece or a number beyond 64 bits fails to convert and counts as 0.
    const qint64 n = digits.toLongLong(&ok);
    numbers << (ok ? n : 0);
  }
  return numbers;
}

int AppVersion::compare(const QString& versionA, qint64 buildA, const QString& versionB, qint64 buildB) {
  const QList<qint64> a = parts(versionA);
  const QList<qint64> b = parts(versionB);
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const qint64 x = i < a.size() ? a.at(i) : 0;
    const qint64 y = i < b.size() ? b.at(i) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  // Suffixes were cut off, so "1.0.36-beta" and "1.0.36" are told apart by build alone.
  return buildA == buildB ? 0 : (buildA < buildB ? -1 : 1);
}

}  // namespace brivel
