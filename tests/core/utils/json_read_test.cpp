#include "app/core/utils/json_read.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/exact_integer.h"

#include "tests/core/utils/qt_print.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <array>
#include <limits>
#include <vector>

namespace brivel {
namespace {

QJsonObject object(const char* json) {
  return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Each case is the value of "v" in a small JSON document, so values are what the parser gives.
QJsonValue v(const char* json) {
  return object((QByteArray("{\"v\":") + json + "}").constData()).value(QStringLiteral("v"));
}

TEST(JsonRead, TextIsTheTrimmedTextFormAndTheWordNullIsEmpty) {
  struct Case {
    const char* json;
    const char* text;
  } const cases[] = {
      {R"("  علی  ")", "علی"}, {R"("null")", ""},  {"null", ""},       {"12", "12"},
      {"12.5", "12.5"},        {"-3", "-3"},       {"true", "true"},   {"{}", ""},
      {"[1]", ""},             {R"("")", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonText(v(c.json)), QString::fromUtf8(c.text)) << c.json;
  }
}

TEST(JsonRead, IntegersComeAsNumbersOrAsTextsInAnyDigitSet) {
  struct Case {
    const char* json;
    std::optional<qint64> value;
  } const cases[] = {
      {"32", 32},
      {"32.9", 32},  // truncated
      {"-32.9", -32},
      {R"("32")", 32},
      {R"(" ۳۲ ")", 32},
      {R"("٣٢")", 32},
      {R"("-5")", -5},
      {"9007199254740993", 9007199254740993},  // above 2^53, still exact
      {R"("12.5")", std::nullopt},
      {R"("abc")", std::nullopt},
      {R"("")", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"1e30", std::nullopt},
      {R"("99999999999999999999")", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonInteger(v(c.json)), c.value) << c.json;
  }
}

TEST(JsonRead, ExactIntegerTakesOnlyDoublesThatAre64BitIntegers) {
  struct Case {
    double d;
    std::optional<qint64> value;
  } const cases[] = {
      {3.0, 3},
      {-0.0, 0},
      {-9223372036854775808.0, std::numeric_limits<qint64>::min()},
      {2.5, std::nullopt},
      {9223372036854775808.0, std::nullopt},  // 2^63
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exactInteger(c.d), c.value) << c.d;
  }
}

TEST(JsonRead, NumbersComeAsNumbersOrAsTexts) {
  struct Case {
    const char* json;
    std::optional<double> value;
  } const cases[] = {
      {"12.5", 12.5},         {R"("12.5")", 12.5},      {R"("۱۲٫۵")", 12.5},
      {R"(" -7 ")", -7},      {R"("abc")", std::nullopt}, {R"("nan")", std::nullopt},
      {R"("inf")", std::nullopt}, {R"("12,500")", std::nullopt}, {"null", std::nullopt},
      {"[]", std::nullopt},
      // Whole numbers up to 15 digits are read directly; longer ones, a "+" or an exponent by the
      // general parser, to the same value.
      {R"("۱۷۵۰۰۰۰")", 1750000}, {R"("-0")", -0.0}, {R"("-")", std::nullopt}, {R"("+42")", 42},
      {R"("123456789012345")", 123456789012345.0}, {R"("12345678901234567")", 12345678901234567.0}, {R"("1e3")", 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonNumber(v(c.json)), c.value) << c.json;
  }
}

TEST(JsonRead, FlagsComeAsBooleansNumbersOrTexts) {
  struct Case {
    const char* json;
    std::optional<bool> value;
  } const cases[] = {
      {"true", true},         {"false", false},        {"1", true},
      {"0", false},           {"2", true},             {R"("true")", true},
      {R"(" TRUE ")", true},  {R"("1")", true},        {R"("0")", false},
      {R"("false")", false},  {R"("yes")", false},     {"null", std::nullopt},
      {"{}", std::nullopt},   {"[true]", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonBool(v(c.json)), c.value) << c.json;
  }
  EXPECT_EQ(jsonBool(QJsonValue(QJsonValue::Undefined)), std::nullopt);
}

TEST(JsonRead, DatesBefore1900CountAsNoDate) {
  // No zone: Tehran's wall clock, 08:30 there is 05:00 UTC.
  EXPECT_EQ(parseTehranWallClock(v(R"("2024-05-01T08:30:00")")).toMSecsSinceEpoch(), 1714552200000 - 12600000);
  EXPECT_EQ(parseTehranWallClock(v(R"("2024-05-01T12:00:00+03:30")")).toMSecsSinceEpoch(), 1714552200000);
  EXPECT_FALSE(parseTehranWallClock(v(R"("0001-01-01T00:00:00")")).isValid());
  EXPECT_FALSE(parseTehranWallClock(v(R"("1899-12-31")")).isValid());
  EXPECT_FALSE(parseTehranWallClock(v(R"("null")")).isValid());
  EXPECT_FALSE(parseTehranWallClock(v("1714552200")).isValid());
}

TEST(JsonRead, AlternativeKeysAreTriedInOrderAndTheFirstUsableValueWins) {
  const QJsonObject o = object(R"({
    "id": null, "Id": 5,
    "count": "many", "Count": "۷",
    "name": "  ", "Name": "  رکس ",
    "pageIndex": 1, "PageIndex": 2,
    "isActive": null, "IsActive": "1",
    "createdAt": "0001-01-01T00:00:00", "createDate": "2024-05-01T08:30:00",
    "list": null, "items": [1, 2],
    "data": [], "Data": {"x": 1}
  })");
  EXPECT_EQ(jsonInteger(o, {"id", "Id"}), 5);  // null is skipped
  EXPECT_EQ(jsonValue(o, {"id", "Id"}), QJsonValue(5));
  EXPECT_EQ(jsonInteger(o, {"count", "Count"}), 7);  // unreadable text is skipped
  EXPECT_EQ(jsonText(o, {"name", "Name"}), QStringLiteral(u"رکس"));
  EXPECT_EQ(jsonText(o, {"nickname"}, QStringLiteral("-")), QStringLiteral("-"));
  EXPECT_EQ(jsonInteger(o, {"PageIndex", "pageIndex"}), 2);  // the order is the caller's
  EXPECT_EQ(jsonInteger(o, {"pageindex"}), std::nullopt);    // keys are matched as written
  EXPECT_EQ(jsonBool(o, {"isActive", "IsActive"}), true);
  EXPECT_EQ(jsonArray(o, {"list", "items"}), QJsonArray({1, 2}));
  EXPECT_EQ(jsonObject(o, {"data", "Data"}).value(QStringLiteral("x")), QJsonValue(1));
  EXPECT_TRUE(jsonValue(o, {"missing"}).isUndefined());
  EXPECT_EQ(jsonNumber(o, {"missing"}), std::nullopt);
  EXPECT_TRUE(jsonObject(o, {"items"}).isEmpty());
}

// The one-pass reader must give every field what a look-up by its key gives, whatever the order
// of the caller's keys: keys that differ only by letter case, by length or by their last letter.
TEST(JsonRead, FieldsReadInOnePassMatchTheirLookUps) {
  const QJsonObject o = object(R"({"id": 7, "Id": "x", "ids": [1], "idz": null, "name": "رکس", "": 3, "user": {"a": 1}})");
  const std::array<std::vector<QLatin1StringView>, 3> orders{{
      {QLatin1StringView("Id"), QLatin1StringView("id"), QLatin1StringView("idz"), QLatin1StringView("ids"), QLatin1StringView("missing"),
       QLatin1StringView("name"), QLatin1StringView("user")},
      {QLatin1StringView("user"), QLatin1StringView("name"), QLatin1StringView("missing"), QLatin1StringView("ids"), QLatin1StringView("idz"),
       QLatin1StringView("id"), QLatin1StringView("Id")},
      {QLatin1StringView("name"), QLatin1StringView("id")},
  }};
  for (const auto& keys : orders) {
    std::vector<QJsonValue> into(keys.size(), QJsonValue(QStringLiteral("kept")));
    const quint64 present = jsonReadFields(o, keys, into);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(QString(keys[i]).toStdString());
      const bool there = o.contains(keys[i]);
      EXPECT_EQ(bool(present & (quint64(1) << i)), there);
      EXPECT_EQ(into[i], there ? o.value(keys[i]) : QJsonValue(QStringLiteral("kept")));
    }
  }
  std::vector<QJsonValue> none;
  EXPECT_EQ(jsonReadFields(o, {}, none), 0u);
}

// Rows of one key list whose keys differ (renamed, missing, extra, another letter case, another
// script, a leading byte order mark, whose key reads as the key without it), in turn and more of
// them than the reader remembers: each row reads what its own look-ups give, never a field placed
// by another row's keys.
TEST(JsonRead, FieldsOfRowsWithOtherKeysReadInTurn) {
  static constexpr std::array<QLatin1StringView, 3> keys{QLatin1StringView("id"), QLatin1StringView("name"), QLatin1StringView("price")};
  std::vector<QJsonObject> rows{object(R"({"id": 1, "name": "a", "price": 5})"), object(R"({"id": 2, "nam": "b", "price": 6})"),
                                object(R"({"ie": 3, "name": "c", "price": 7})"), object(R"({"id": 4, "name": "d"})"),
                                object(R"({"ID": 5, "name": "e", "price": 8})"), object(R"({"id": 6, "name": "f", "price": 9, "q": 1})"),
                                object(R"({"id": 7, "نام": "g", "price": 1})"),  object(R"({"id": 8, "name": "h", "pricf": 2})"),
                                object("{\"\xEF\xBB\xBFid\": 9}"),                   object(R"({"id": 10})"),
                                object("{\"id\": 11, \"\xEF\xBB\xBFname\": \"i\"}"),       object(R"({"id": 12, "name": "j"})")};
  for (int i = 0; i < 40; ++i) rows.push_back(QJsonObject{{QStringLiteral("k%1").arg(i), i}, {QStringLiteral("name"), i}});
  for (int round = 0; round < 2; ++round) {
    for (const QJsonObject& row : rows) {
      std::array<QJsonValue, 3> into;
      into.fill(QJsonValue(QJsonValue::Undefined));
      const quint64 present = jsonReadFields(row, keys, into);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString() + " " + QString(keys[i]).toStdString());
        EXPECT_EQ(bool(present & (quint64(1) << i)), row.contains(keys[i]));
        EXPECT_EQ(into[i], row.value(keys[i]));
      }
    }
  }
}

// A delivery mode comes as a number, a text or an object with "id"; anything else is no mode.
TEST(JsonRead, ModeIdsComeAsNumbersTextsOrObjectsWithAnId) {
  struct Case {
    const char* json;
    qint64 id;
  } const cases[] = {
      {"38", 38}, {"38.9", 38}, {"\"39\"", 39}, {"{\"id\": 37}", 37}, {"{\"id\": \"38\"}", 38}, {"{\"name\": \"x\"}", 0},
      {"null", 0}, {"\"x\"", 0},   {"[38]", 0},  {"true", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonModeId(v(c.json)), c.id) << c.json;
}

// A picture is a path text or an object's url, else path, else filePath (the first one sent).
TEST(JsonRead, PicturePathsComeAsTextsOrObjects) {
  struct Case {
    const char* json;
    const char* path;  // null: none
  } const cases[] = {
      {"\" /a.png \"", "/a.png"},
      {"\"   \"", nullptr},
      {"\"null\"", nullptr},
      {"{\"url\": \"/u.png\", \"path\": \"/p.png\"}", "/u.png"},
      {"{\"path\": \"/p.png\", \"filePath\": \"/f.png\"}", "/p.png"},
      {"{\"url\": null, \"filePath\": \"/f.png\"}", "/f.png"},
      {"{\"url\": \"\", \"path\": \"/p.png\"}", nullptr},  // the first key sent decides
      {"{\"id\": 12}", nullptr},
      {"12", nullptr},
      {"null", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<QString> path = jsonPicturePath(v(c.json));
    EXPECT_EQ(path.has_value(), c.path != nullptr) << c.json;
    if (path && c.path) EXPECT_EQ(*path, QString::fromLatin1(c.path)) << c.json;
  }
}

}  // namespace
}  // namespace brivel
