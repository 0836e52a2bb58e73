/*
 * Query and text are folded by the same function and then compared as plain substrings.
 * matchesSearch looks for each word of the query in one blank-free text made from the fields,
 * while pickerMatches folds less and looks for the whole query at once.
 */
#include "app/core/utils/persian_search.h"

#include "app/core/utils/digits.h"

namespace brivel {
namespace {

bool isRemovedMark(char16_t c) {
  return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640 || c == 0x200E ||
         c == 0x200F;
}

char16_t persianLetter(char16_t c) {
  switch (c) {
    case 0x064A:  // ي
    case 0x0649:  // ى
      return 0x06CC;
    case 0x0643:  // ك
      return 0x06A9;
    case 0x0629:  // ة
      return 0x0647;
    case 0x0623:  // أ
    case 0x0625:  // إ
    case 0x0622:  // آ
      return 0x0627;
    case 0x0624:  // ؤ
      return 0x0648;
    default:
      return c;
  }
}

// The zero-width non-joiner and joiner count as blanks here, so a query word typed with one inside
// is split in two.
bool isGap(QChar c) { return c.isSpace() || c == QChar(u'\u200C') || c == QChar(u'\u200D'); }

}  // namespace

QString normalizeSearch(const QString& text) {
  const QString latin = toLatinDigits(text);
  QString letters;
  letters.reserve(latin.size());
  for (const QChar ch : latin) {
    const char16_t c = ch.unicode();
    if (isRemovedMark(c)) continue;
    letters += QChar(persianLetter(c));
  }
  const QString lower = letters.toLower();
  QString out;
  out.reserve(lower.size());
  bool gap = false;
  for (const QChar c : lower) {
    if (isGap(c)) {
      gap = true;
      continue;
    }
    // A blank is written only once another letter follows, so leading and trailing gaps vanish: "
    // a  b " gives "a b".
    if (gap && !out.isEmpty()) out += QLatin1Char(' ');
    gap = false;
    out += c;
  }
  return out;
}

QStringList searchWords(const QString& query) { return normalizeSearch(query).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QString searchHaystack(const QStringList& fields) {
  QStringList texts;
  for (const QString& f : fields) {
    if (!f.isNull()) texts.append(f);
  }
  QString haystack = normalizeSearch(texts.join(QLatin1String(" | ")));
  // Dropping blanks lets "alireza" find "Ali Reza". The bar from the join stays between fields, so
  // "ali" and "reza" as separate fields give "ali|reza", where "alireza" is not found.
  haystack.remove(QLatin1Char(' '));
  return haystack;
}

bool matchesHaystack(const QStringList& words, const QString& haystack) {
  for (const QString& word : words) {
    if (!haystack.contains(word)) return false;
  }
  return true;
}

bool matchesSearch(const QString& query, const QStringList& fields) {
  const QStringList words = searchWords(query);
  if (words.isEmpty()) return true;
  return matchesHaystack(words, searchHaystack(fields));
}

QString pickerSearchKey(const QString& text) {
  const QString lower = text.toLower();
  QString key;
  key.reserve(lower.size());
  for (const QChar c : lower) {
    if (c.isSpace() || c == QChar(u'\u200C')) continue;
    if (c == QChar(u'\u064A')) {
      key += QChar(u'\u06CC');
    } else if (c == QChar(u'\u0643')) {
      key += QChar(u'\u06A9');
    } else {
      key += c;
    }
  }
  return key;
}

bool pickerMatches(const QString& query, const QString& label) {
  // Blanks go from the key, so word order counts, unlike in matchesSearch: "b a" becomes "ba" and
  // misses the label "a b".
  const QString key = pickerSearchKey(query);
  return key.isEmpty() || pickerSearchKey(label).contains(key);
}

}  // namespace brivel
