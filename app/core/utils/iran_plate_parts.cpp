/*
 * Reads a plate by its first letter and its runs of two and three digits, then uses the side of
 * the letter the three digits stand on to tell two two-digit groups apart.
 */
#include "app/core/utils/iran_plate_parts.h"

#include <QList>
#include <QRegularExpression>

#include "app/core/utils/digits.h"

namespace brivel {
namespace {

struct PlateDigitRun {
  QString digits;
  qsizetype at;
};

}  // namespace

std::optional<IranPlateParts> IranPlateParts::parse(const QString& text) {
  QString s = toLatinDigits(text);
  // Removed first, or its own letters could match as the plate's; the space keeps digits on either
  // side from joining into one run.
  s.replace(QStringLiteral("ایران"), QStringLiteral(" "));
  // "الف" comes first, or the range would match its alef alone. The range also spans the
  // Arabic-Indic digits, which are Latin by now.
  static const QRegularExpression letterPattern(QStringLiteral("الف|[\u0622-\u06CC]"));
  const QRegularExpressionMatch letter = letterPattern.match(s);
  if (!letter.hasMatch()) return std::nullopt;

  static const QRegularExpression digitRun(QStringLiteral("[0-9]+"));
  QList<PlateDigitRun> threes;
  QList<PlateDigitRun> twos;
  for (auto it = digitRun.globalMatch(s); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedLength() == 3) threes.append({m.captured(), m.capturedStart()});
    if (m.capturedLength() == 2) twos.append({m.captured(), m.capturedStart()});
  }
  if (threes.size() != 1 || twos.isEmpty() || twos.size() > 2) return std::nullopt;

  IranPlateParts parts;
  parts.letter = letter.captured();
  parts.right = toPersianDigits(threes.first().digits);
  if (twos.size() == 1) {
    parts.left = toPersianDigits(twos.first().digits);
    return parts;
  }
  // Written from the city end: the three digits come before the letter.
  const bool cityFirst = threes.first().at < letter.capturedStart();
  // With 67, 345, the letter and 12 in that order, left is 12 and city is 67.
  parts.left = toPersianDigits((cityFirst ? twos.last() : twos.first()).digits);
  parts.city = toPersianDigits((cityFirst ? twos.first() : twos.last()).digits);
  return parts;
}

}  // namespace brivel
