/*
 * Turns loosely written size words, English or Persian, into codes and carries sets of them
 * between text, JSON and labels. Words go through sizeKey into the table behind normalizePetSize,
 * and readSizes builds a set from the results for the text and the JSON readers alike. A bad entry
 * is kept while reading; validPetSizes finds it later, and joinPetSizes turns it into an error
 * before anything is sent. Because an empty set means every size, a blank list entry must not
 * vanish, so it is held as "?".
 */
#include "app/core/utils/pet_sizes.h"

#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

#include <QHash>
#include <QJsonArray>

namespace brivel {
namespace {

// Size words are compared without blanks, "_", "(", ")", "-" and zero-width non-joiners.
QString sizeKey(const QString& word) {
  QString key;
  const QString lower = word.trimmed().toLower();
  key.reserve(lower.size());
  for (const QChar c : lower) {
    // isSpace() is false for U+200C, which is a format character, so the joiner needs its own
    // test. "G (Giant)" comes out as "ggiant" and "X-L" as "xl".
    if (c.isSpace() || c == QLatin1Char('_') || c == QLatin1Char('(') || c == QLatin1Char(')') ||
        c == QLatin1Char('-') || c == QChar(u'\u200C')) {
      continue;
    }
    key += c;
  }
  return key;
}

// Keys must be written in the form sizeKey() returns, or a lookup cannot hit them. An empty value
// stands for every size, which differs from a missing key.
const QHash<QString, QString>& sizeWords() {
  static const QHash<QString, QString> words = {
      {QString(), QString()},
      {QStringLiteral("all"), QString()},
      {QStringLiteral(u"همه"), QString()},
      // Keys as sizeKey() leaves them, without blanks and joiners.
      {QStringLiteral(u"همهسایزها"), QString()},     // fix-zwnj: keep
      {QStringLiteral(u"همهاندازهها"), QString()},  // fix-zwnj: keep
      {QStringLiteral("xs"), QStringLiteral("XS")},
      {QStringLiteral(u"خیلیکوچک"), QStringLiteral("XS")},
      {QStringLiteral("s"), QStringLiteral("S")},
      {QStringLiteral("small"), QStringLiteral("S")},
      {QStringLiteral(u"کوچک"), QStringLiteral("S")},
      {QStringLiteral("m"), QStringLiteral("M")},
      {QStringLiteral("medium"), QStringLiteral("M")},
      {QStringLiteral(u"متوسط"), QStringLiteral("M")},
      {QStringLiteral("l"), QStringLiteral("L")},
      {QStringLiteral("large"), QStringLiteral("L")},
      {QStringLiteral(u"بزرگ"), QStringLiteral("L")},
      {QStringLiteral("xl"), QStringLiteral("XL")},
      {QStringLiteral(u"خیلیبزرگ"), QStringLiteral("XL")},
      {QStringLiteral("g"), QStringLiteral("G")},
      {QStringLiteral("giant"), QStringLiteral("G")},
      {QStringLiteral("ggiant"), QStringLiteral("G")},
      {QStringLiteral(u"غولپیکر"), QStringLiteral("G")},
  };
  return words;
}

// Exact and case-sensitive: "XS" is a code, "xs" is still a word to be normalized.
bool isCode(const QString& entry) { return petSizeCodes().contains(entry); }

// An unknown word gives no value and a single size gives a filled one; only a present but empty
// code means every size.
bool isEverySizeWord(const QString& text) {
  const std::optional<QString> code = normalizePetSize(text);
  return code && code->isEmpty();
}

// Reads values into a set: invalid sets come back as read, all six codes or the words small,
// medium and large together mean every size, otherwise the codes in canonical order.
QStringList readSizes(const QStringList& values) {
  // The trimmed words are kept beside the codes because the small, medium, large rule below
  // depends on how the sizes were written.
  QStringList trimmed;
  trimmed.reserve(values.size());
  for (const QString& v : values) trimmed.append(v.trimmed());

  QStringList entries;  // insertion-ordered, without repeats
  for (const QString& v : trimmed) {
    QString entry;
    if (v.isEmpty()) {
      // An empty entry on its own would join to an empty text, which reads back as every size; "?"
      // matches no size word and keeps the set invalid.
      entry = QStringLiteral("?");
    } else if (const std::optional<QString> code = normalizePetSize(v); code && isCode(*code)) {
      entry = *code;
    } else {
      // An every-size word inside a list also lands here, since its empty code is not one of the
      // six: "s,all" gives S and "all", an invalid set.
      entry = v;
    }
    if (!entries.contains(entry)) entries.append(entry);
  }

  // One bad entry returns the whole set in input order, with the known words already turned into
  // codes: "l,foo,s" gives L, foo, S.
  for (const QString& e : entries) {
    if (!isCode(e)) return entries;
  }
  // Entries are distinct and all codes by now, so an equal count proves that all six are there.
  if (entries.size() == petSizeCodes().size()) return {};
  // Only these three full words, in any order and letter case, mean every size.
  // "small,medium,large" gives the empty set, while "S,M,L" stays S, M, L.
  if (trimmed.size() == 3) {
    QStringList lower;
    for (const QString& v : trimmed) lower.append(v.toLower());
    lower.sort();
    if (lower == QStringList{QStringLiteral("large"), QStringLiteral("medium"),
                             QStringLiteral("small")}) {
      return {};
    }
  }
  // Walking the canonical list does the sorting: entries L, XS come out as XS, L.
  QStringList ordered;
  for (const QString& code : petSizeCodes()) {
    if (entries.contains(code)) ordered.append(code);
  }
  return ordered;
}

// Gives a null string for anything but a code, so petSizesLabel checks the set before asking for
// names.
QString persianSizeName(const QString& code) {
  static const QHash<QString, QString> names = {
      {QStringLiteral("XS"), QStringLiteral(u"خیلی کوچک")},
      {QStringLiteral("S"), QStringLiteral(u"کوچک")},
      {QStringLiteral("M"), QStringLiteral(u"متوسط")},
      {QStringLiteral("L"), QStringLiteral(u"بزرگ")},
      {QStringLiteral("XL"), QStringLiteral(u"خیلی بزرگ")},
      {QStringLiteral("G"), QStringLiteral(u"غولپیکر")},
  };
  return names.value(code);
}

}  // namespace

// readSizes takes both its output order and its test for a full set from this list, so a new code
// needs entries in sizeWords and persianSizeName too.
const QStringList& petSizeCodes() {
  static const QStringList codes = {QStringLiteral("XS"), QStringLiteral("S"), QStringLiteral("M"),
                                    QStringLiteral("L"),  QStringLiteral("XL"), QStringLiteral("G")};
  return codes;
}

std::optional<QString> normalizePetSize(const QString& word) {
  const auto& words = sizeWords();
  const auto it = words.constFind(sizeKey(word));
  if (it == words.cend()) return std::nullopt;
  return *it;
}

// The whole text is tried as an every-size word before it is split, because readSizes would keep a
// lone "all" as an invalid entry.
QStringList parsePetSizes(const QString& text) {
  if (text.trimmed().isEmpty() || isEverySizeWord(text)) return {};
  return readSizes(text.split(QLatin1Char(',')));
}

bool validPetSizes(const QStringList& sizes) {
  for (const QString& s : sizes) {
    if (!isCode(s)) return false;
  }
  return true;
}

// Reads the entries again, so words and any order are accepted: "l", "S" gives "S,L". All six
// codes give the empty text, like an empty set.
QString joinPetSizes(const QStringList& sizes) {
  if (sizes.isEmpty()) return {};
  const QStringList read = readSizes(sizes);
  if (!validPetSizes(read)) {
    throw StateError(QStringLiteral(
        u"اندازهٔ پکیج معتبر نیست؛ یک سایز معتبر یا «همه» را صریحاً انتخاب کنید."));
  }
  return read.join(QLatin1Char(','));
}

// A non-empty "petSizes" array wins; an empty or missing one falls back to "petSize". Invalid
// entries stay in the returned text instead of throwing.
QString petSizesFromJson(const QJsonObject& json) {
  const QJsonValue list = json.value(QLatin1StringView("petSizes"));
  QStringList sizes;
  if (list.isArray() && !list.toArray().isEmpty()) {
    QStringList values;
    for (const QJsonArray jsonList = list.toArray(); const QJsonValue& v : jsonList) {
      values.append(v.isNull() ? QStringLiteral("?") : jsonText(v));
    }
    sizes = readSizes(values);
  } else {
    sizes = parsePetSizes(jsonText(json.value(QLatin1StringView("petSize"))));
  }
  return sizes.join(QLatin1Char(','));
}

QJsonObject petSizesBody(const QString& text) {
  const QString joined = joinPetSizes(parsePetSizes(text));
  QJsonArray codes;
  // Splitting an empty text would yield one empty element, so the array is left empty for every
  // size and "petSize" becomes null.
  if (!joined.isEmpty()) {
    for (const QString& code : joined.split(QLatin1Char(','))) codes.append(code);
  }
  return QJsonObject{{QStringLiteral("petSizes"), codes},
                     {QStringLiteral("petSize"), joined.isEmpty() ? QJsonValue() : joined}};
}

QString petSizesLabel(const QString& text) {
  const QStringList sizes = parsePetSizes(text);
  if (!validPetSizes(sizes)) {
    // Only the entries that are not codes are named: "s,foo" lists just foo.
    QStringList wrong;
    for (const QString& s : sizes) {
      if (!isCode(s)) wrong.append(s);
    }
    return QStringLiteral(u"نیاز به اصلاح اندازه (") + wrong.join(QStringLiteral(u"، ")) +
           QLatin1Char(')');
  }
  if (sizes.isEmpty()) return QStringLiteral(u"همه\u200cی اندازه\u200cها");
  QStringList names;
  for (const QString& code : sizes) names.append(persianSizeName(code));
  return names.join(QStringLiteral(u"، "));
}

bool packageAcceptsPetSizes(const QJsonObject& package, const QStringList& petSizes) {
  // Going through text lets a list holding just "all" count as every size: the word survives
  // readSizes as an entry, then matches as a whole text here.
  const QStringList accepted = parsePetSizes(petSizesFromJson(package));
  if (!validPetSizes(accepted)) return false;
  // The order of these two tests matters: a package for every size takes pets of unknown size, a
  // restricted one refuses them.
  if (accepted.isEmpty()) return true;
  if (petSizes.isEmpty()) return false;
  for (const QString& size : petSizes) {
    const std::optional<QString> code = normalizePetSize(size);
    // An every-size word given as a pet's size is refused here, as its empty code is not in a
    // valid restricted set.
    if (!code || !accepted.contains(*code)) return false;
  }
  return true;
}

}  // namespace brivel
