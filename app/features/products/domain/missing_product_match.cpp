/*
 * Compares product names by reducing them to keys, so that two spellings of one name meet, and
 * picks the catalogue entry whose key is nearest to a given name.
 */
#include "app/features/products/domain/missing_product_match.h"

namespace brivel {

QString normalizeProductName(const QString& text) {
  QString out = text;
  out.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9)).replace(QChar(0x200C), QLatin1Char(' '));
  out = out.toLower();
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0x06F0 && u <= 0x06F9) c = QChar(char16_t(u'0' + (u - 0x06F0)));
    else if (u >= 0x0660 && u <= 0x0669) c = QChar(char16_t(u'0' + (u - 0x0660)));
  }
  // Runs last because a joiner has just become a blank: simplified() trims the ends and joins runs
  // of blanks into one.
  return out.simplified();
}

QString compactProductKey(const QString& text) { return normalizeProductName(text).remove(QLatin1Char(' ')); }

QString productSearchKey(const QString& text) {
  QString out = text.toLower();
  out.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9));
  out.removeIf([](QChar c) { return c.isSpace() || c.unicode() == 0x200C; });
  return out;
}

std::optional<CatalogMatch> bestCatalogMatch(const QString& name, const QList<CatalogMatch>& candidates) {
  const QString key = compactProductKey(name);
  if (key.isEmpty()) return std::nullopt;
  std::optional<CatalogMatch> best;
  double bestScore = 0;
  for (const CatalogMatch& candidate : candidates) {
    const QString other = compactProductKey(candidate.name);
    if (other.isEmpty()) continue;
    double score = 0;
    // A key of 8 characters inside one of 10 scores 0.8 and passes; 7 inside 9 scores about 0.78
    // and does not. The strict comparison below keeps the earlier candidate on a tie.
    if (other == key) score = 1.0;
    else if (other.contains(key) || key.contains(other))
      score = double(std::min(key.size(), other.size())) / double(std::max(key.size(), other.size()));
    if (score >= 0.8 && score > bestScore) {
      bestScore = score;
      best = candidate;
    }
  }
  return best;
}

}  // namespace brivel
