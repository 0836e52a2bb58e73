/*
 * Checks how package sizes are read, written and matched, from single words up to whole JSON
 * packages. A text becomes a list of codes in canonical order, where an empty list stands for
 * every size. Invalid entries survive reading, so labels can show them, but joining a set or
 * building a request body refuses them with a StateError.
 */
#include "app/core/utils/pet_sizes.h"

#include "app/core/utils/state_error.h"
#include "tests/core/utils/qt_print.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace brivel {
namespace {

QStringList list(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* i : items) out.append(QString::fromUtf8(i));
  return out;
}

// Text that does not parse gives an empty object, the same as "{}", so a typo in a case would read
// as a package for every size.
QJsonObject petSizesJson(const char* json) {
  return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(PetSizes, SizeWordsReadTolerantly) {
  struct Case {
    const char* word;
    // An empty text means every size; nullopt means the word is unknown.
    std::optional<QString> code;
  } const cases[] = {
      {"xs", QStringLiteral("XS")},   {" Small ", QStringLiteral("S")},
      {"MEDIUM", QStringLiteral("M")}, {"x-l", QStringLiteral("XL")},
      {"(XL)", QStringLiteral("XL")},  {"g_giant", QStringLiteral("G")},
      {"غول پیکر", QStringLiteral("G")}, {"خیلی‌کوچک", QStringLiteral("XS")},
      {"همه‌ی اندازه‌ها", std::nullopt},  // "همه‌ی" is not one of the words
      {"همه اندازه‌ها", QString()},      {"all", QString()},
      {"", QString()},                  {"huge", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizePetSize(QString::fromUtf8(c.word)), c.code) << c.word;
  }
}

TEST(PetSizes, ParsedSetsAreCanonicalEverySizeOrKeptInvalid) {
  struct Case {
    const char* text;
    // Repeated sizes are merged after the words are read: "G,xs,giant" gives XS and G, since giant
    // is G again.
    QStringList sizes;
  } const cases[] = {
      {"همه سایزها", {}},
      {"ALL", {}},
      {"", {}},
      {"  ", {}},
      {" s, M ,xl ", list({"S", "M", "XL"})},
      {"small, medium, large", {}},  // the three words together mean every size
      {"Large,Small,Medium", {}},
      {"S,M,L", list({"S", "M", "L"})},  // the codes do not
      {"XS,S,M,L,XL,G", {}},
      {"G,xs,giant", list({"XS", "G"})},
      {"medium", list({"M"})},
      {"S,,M", list({"S", "?", "M"})},  // an empty item is invalid
      {"foo, S", list({"foo", "S"})},
      {"S,all", list({"S", "all"})},  // an every-size word inside a list is invalid
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsePetSizes(QString::fromUtf8(c.text)), c.sizes) << c.text;
  }
  EXPECT_TRUE(validPetSizes({}));
  EXPECT_TRUE(validPetSizes(list({"S", "G"})));
  // Only codes as written are valid here, although parsing would turn "s" into S.
  EXPECT_FALSE(validPetSizes(list({"s"})));
  EXPECT_FALSE(validPetSizes(list({"?"})));
}

TEST(PetSizes, JoinWritesCanonicalOrderAndRefusesInvalidSets) {
  EXPECT_EQ(joinPetSizes({}), QString());
  EXPECT_EQ(joinPetSizes(list({"G", "s", "M"})), QStringLiteral("S,M,G"));
  EXPECT_EQ(joinPetSizes(list({"small", "medium", "large"})), QString());
  // The error's text is checked too, which EXPECT_THROW cannot do; FAIL ends the test when nothing
  // was thrown.
  try {
    joinPetSizes(list({"S", "foo"}));
    FAIL() << "no StateError";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(),
              QStringLiteral(
                  u"اندازهٔ پکیج معتبر نیست؛ یک سایز معتبر یا «همه» را صریحاً انتخاب کنید."));
  }
}

TEST(PetSizes, LabelsNameTheSizesOrTheEntriesToMend) {
  struct Case {
    const char* text;
    // One bad entry replaces the whole label, and only the bad ones are listed: "S,,bar" names ?
    // and bar, not S.
    const char* label;
  } const cases[] = {
      {"", "همه\u200cی اندازه\u200cها"},
      {"XS,S,M,L,XL,G", "همه\u200cی اندازه\u200cها"},
      {"xl,s", "کوچک، خیلی بزرگ"},
      {"G", "غولپیکر"},
      {"S,foo", "نیاز به اصلاح اندازه (foo)"},
      {"S,,bar", "نیاز به اصلاح اندازه (?، bar)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(petSizesLabel(QString::fromUtf8(c.text)), QString::fromUtf8(c.label)) << c.text;
  }
}

TEST(PetSizes, RequestBodyHoldsTheCodesAndTheJoinedTextOrNull) {
  EXPECT_EQ(petSizesBody(QString()), petSizesJson(R"({"petSizes": [], "petSize": null})"));
  EXPECT_EQ(petSizesBody(QStringLiteral(u"همه")), petSizesJson(R"({"petSizes": [], "petSize": null})"));
  EXPECT_EQ(petSizesBody(QStringLiteral("m, s")),
            petSizesJson(R"({"petSizes": ["S", "M"], "petSize": "S,M"})"));
  EXPECT_THROW(petSizesBody(QStringLiteral("S,foo")), StateError);
}

TEST(PetSizes, PackagesReadTheirListFirstAndAcceptOnlyTheirSizes) {
  struct Case {
    const char* json;
    // A filled petSizes list wins, so the "M" beside ["S", "foo"] is ignored; an empty list falls
    // back to petSize.
    const char* sizes;
  } const cases[] = {
      {R"({"petSizes": ["m", "S"]})", "S,M"},
      {R"({"petSizes": [], "petSize": "xl, s"})", "S,XL"},
      {R"({"petSizes": [null, "S"]})", "?,S"},
      {R"({"petSizes": ["S", "foo"], "petSize": "M"})", "S,foo"},
      {R"({"petSize": null})", ""},
      {R"({"petSize": "small,medium,large"})", ""},
      {"{}", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(petSizesFromJson(petSizesJson(c.json)), QString::fromUtf8(c.sizes)) << c.json;
  }

  const QJsonObject smallAndMedium = petSizesJson(R"({"petSize": "S,M"})");
  EXPECT_TRUE(packageAcceptsPetSizes(smallAndMedium, list({"s"})));
  EXPECT_TRUE(packageAcceptsPetSizes(smallAndMedium, list({"small", "M"})));
  EXPECT_FALSE(packageAcceptsPetSizes(smallAndMedium, list({"S", "L"})));
  // A limited package refuses a pet whose size is not given, as an empty list or as an empty text.
  EXPECT_FALSE(packageAcceptsPetSizes(smallAndMedium, {}));
  EXPECT_FALSE(packageAcceptsPetSizes(smallAndMedium, list({""})));

  const QJsonObject everySize = petSizesJson("{}");
  EXPECT_TRUE(packageAcceptsPetSizes(everySize, {}));
  EXPECT_TRUE(packageAcceptsPetSizes(everySize, list({"XL", "weird"})));

  // One invalid entry closes the package even to S, which it lists.
  EXPECT_FALSE(packageAcceptsPetSizes(petSizesJson(R"({"petSize": "S,foo"})"), list({"S"})));
}

}  // namespace
}  // namespace brivel
