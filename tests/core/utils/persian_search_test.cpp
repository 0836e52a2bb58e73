/*
 * Checks how search text is folded and how a query is matched against a list of fields, with
 * Persian, Arabic and Latin samples. The folding test compares whole strings, while the matching
 * test looks only at the yes or no.
 */
#include "app/core/utils/persian_search.h"

#include "tests/core/utils/qt_print.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(PersianSearch, NormalisingFoldsLetterVariantsMarksDigitsAndSpacing) {
  struct Case {
    QString text;
    // Compared exactly, spacing included. A zero-width joiner vanishes while a non-joiner becomes
    // a space, so "a", joiner, space, non-joiner, tab, "b" gives "a b" with one space.
    QString normalised;
  } const cases[] = {
      {QStringLiteral(u"علي"), QStringLiteral(u"علی")},        // Arabic yeh
      {QStringLiteral(u"مصطفى"), QStringLiteral(u"مصطفی")},    // alef maksura
      {QStringLiteral(u"كتاب"), QStringLiteral(u"کتاب")},      // Arabic kaf
      {QStringLiteral(u"مدرسة"), QStringLiteral(u"مدرسه")},
      {QStringLiteral(u"أحمد إمام آب"), QStringLiteral(u"احمد امام اب")},
      {QStringLiteral(u"مؤمن"), QStringLiteral(u"مومن")},
      {QStringLiteral(u"مُحَمَّد"), QStringLiteral(u"محمد")},  // diacritics
      {QStringLiteral(u"رحمٰن"), QStringLiteral(u"رحمن")},    // superscript alef
      {QStringLiteral(u"ســلام"), QStringLiteral(u"سلام")},    // tatweel
      {QStringLiteral(u"\u200Fسلام\u200E"), QStringLiteral(u"سلام")},
      {QStringLiteral(u"  Rex   ۱۲ "), QStringLiteral("rex 12")},
      {QStringLiteral(u"می\u200Cخواهم"), QStringLiteral(u"می خواهم")},
      {QStringLiteral(u"a\u200D \u200C\tb"), QStringLiteral("a b")},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeSearch(c.text), c.normalised) << c.text.toStdString();
  }
}

TEST(PersianSearch, EveryQueryWordMustOccurAndBlanksNeverPreventAMatch) {
  // The phone number holds a blank, yet ۰۹۱۲۳۴۵ must find it: the digits fold to 0912345 and the
  // blank in the field does not count.
  const QStringList karimi = {QStringLiteral(u"علی کریمی"), QStringLiteral("0912 345")};
  struct Case {
    QString query;
    QStringList fields;
    bool matches;
  } const cases[] = {
      {QStringLiteral(u"علي كريمي"), karimi, true},  // Arabic yeh and kaf
      {QStringLiteral(u"کریمی علی"), karimi, true},
      {QStringLiteral(u"عل کری"), karimi, true},
      {QStringLiteral(u"علیکریمی"), karimi, true},
      {QStringLiteral(u"۰۹۱۲۳۴۵"), karimi, true},
      {QStringLiteral(u"علی رضایی"), karimi, false},
      {QStringLiteral("   "), karimi, true},
      {QString(), {}, true},
      {QStringLiteral("rex"), {}, false},
      {QStringLiteral("REX 123"), {QStringLiteral("Rex"), QStringLiteral("code 123")}, true},
      {QStringLiteral("rex 999"), {QStringLiteral("Rex"), QStringLiteral("code 123")}, false},
  };
  // The words of a query may be met by different fields, as in "REX 123". A query without words
  // matches even an empty field list.
  for (const Case& c : cases) {
    EXPECT_EQ(matchesSearch(c.query, c.fields), c.matches) << c.query.toStdString();
  }
}

}  // namespace
}  // namespace brivel
