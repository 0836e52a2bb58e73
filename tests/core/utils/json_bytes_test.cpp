#include "app/core/utils/json_bytes.h"
#include "app/core/utils/json_bytes_memo.h"
#include "app/core/utils/json_key_switch.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/dates.h"

#include "tests/core/utils/qt_print.h"
#include "tests/support/json_samples.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <thread>

namespace brivel {
namespace {

// What the byte reader makes of `bytes` against QJsonDocument: both refuse, or both read the
// same values (types, numbers, texts, members after duplicates).
::testing::AssertionResult readsAsQt(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument qt = QJsonDocument::fromJson(bytes, &error);
  const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
  const bool qtAccepts = error.error == QJsonParseError::NoError;
  if (qtAccepts != own.has_value())
    return ::testing::AssertionFailure() << "Qt " << (qtAccepts ? "accepts" : "refuses") << ", the byte reader does not: "
                                         << bytes.left(200).toStdString();
  if (!qtAccepts) return ::testing::AssertionSuccess();
  const QString mine = test::canonicalJson(own->root());
  const QString theirs = test::canonicalJson(qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array()));
  if (mine != theirs) return ::testing::AssertionFailure() << "values differ: " << mine.toStdString() << " against " << theirs.toStdString();
  return ::testing::AssertionSuccess();
}

TEST(JsonBytes, AcceptsAndRefusesAsQtDoes) {
  const QByteArray deep1024 = QByteArray(1024, '[') + QByteArray(1024, ']');
  const QByteArray deep1025 = QByteArray(1025, '[') + QByteArray(1025, ']');
  const QByteArray cases[] = {
      // Shapes and white space.
      "{}", "[]", " \t\r\n[ ] ", "{\"a\":[{},[],\"\",0,null,true,false]}", "\xEF\xBB\xBF[1]", "\xEF\xBB\xBF", "[1] x", "[1]]",
      "1", "\"a\"", "null", "", " ", "[", "{", "[1,]", "[,1]", "{\"a\":1,}", "{,}", "{\"a\"}", "{\"a\":}", "{\"a\" 1}",
      "{1:2}", "[1 2]", "{\"a\":1 \"b\":2}", "[\x0c]",
      // Literals, also cut off and misspelt.
      "[null]", "[nul]", "[true", "[tru]", "[false]", "[fals]", "[nulll]", "[True]",
      // Numbers: Qt's forms (a trailing ".", "-." and whole doubles kept as whole numbers).
      "[0,-0,1.0,1e2,1.5,-.5,1.,1.e5,0.5e-3,12.50]", "[123456789012345678]", "[1234567890123456789]",
      "[9223372036854775807,-9223372036854775808,9223372036854775808,123456789012345678901]", "[1e400]", "[1E-999]",
      "[-]", "[1e]", "[1e+]", "[-e5]", "[01]", "[+1]", "[.5]", "[0x10]", "[1", "[-1",
      // Short decimals (read as digits over a power of ten) and the longer ones beside them.
      "[12.5,-0.75,0.1,0.3,2.675,1.005,0.07,123456789012.345,99999999999999.9,0.000000000000001,1.00000000000000,-0.0]",
      "[10.0,-20.50,0.10000000000000001,1234567890.1234567,999999999999999.9,4.35,8.675309,-1.0e1,1.5e0,7.,-7.]",
      // Texts: escapes (a stray one stands for its byte), UTF-8 checks, control bytes kept.
      "[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"]", "[\"\\u0041\\u00e9\\u06cc\\ud83d\\ude00\"]", "[\"\\ud800\"]", "[\"\\a\\q\"]",
      "[\"\\u12\"]", "[\"\\u12G4\"]", "[\"\\", "[\"\\u00", "[\"\\\xC3\xA9\"]", "[\"\\\x01\"]",
      "[\"\xD8\xB9\xD9\x84\xDB\x8C\"]", "[\"\xF0\x9F\x98\x80\"]", "[\"\xEF\xBF\xBE\"]", "[\"\xC0\x80\"]", "[\"\xC1\xBF\"]",
      "[\"\xE0\x80\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xF5\x80\x80\x80\"]", "[\"\x80\"]",
      "[\"\xD8\"]", "[\"\xE2\x82\"]", "[\"a", "[\"a\"", QByteArray("[\"a\0b\"]", 7), "[\"\x01\x1f\"]",
      // Keys: duplicates (the last holds), escaped keys, non-ASCII keys.
      "{\"a\":1,\"a\":2}", "{\"a\":{\"x\":1},\"b\":0,\"a\":[2]}", "{\"\\u0061\":1,\"a\":2}", "{\"a\":1,\"\\u0061\":2}",
      "{\"\xD9\x86\xD8\xA7\xD9\x85\":\"v\"}",
      // A leading byte order mark inside a text or key (QString::fromUtf8 would drop it).
      "[\"\xEF\xBB\xBFx\",\"\\n\xEF\xBB\xBFx\",\"\xEF\xBB\xBF\\n\"]", "{\"\xEF\xBB\xBFid\":1,\"id\":2}",
      "{\"\\ufeffid\":1,\"\xEF\xBB\xBFid\":2}",
      // Nesting at and past the cap.
      deep1024, deep1025, QByteArray(1024, '[') + QByteArray(1023, ']'),
  };
  for (const QByteArray& bytes : cases) EXPECT_TRUE(readsAsQt(bytes));
}

// Texts without escapes are decoded by hand: ASCII runs of every length around the sixteen-byte
// steps, two-, three- and four-byte letters, a byte order mark first or later and an escape
// beside them, as values and as keys, near the document's end and far from it.
TEST(JsonBytes, DecodesTextsAsQtDoes) {
  const QByteArray pieces[] = {"", "\xD8\xB9\xD9\x84", "\xE2\x80\x8C", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\\n"};
  const QByteArray far = QByteArray(",") + QByteArray(40, ' ') + "0]";
  for (int ascii = 0; ascii <= 40; ++ascii) {
    const QByteArray run(ascii, char('a' + ascii % 26));
    for (const QByteArray& piece : pieces) {
      for (const QByteArray& text : {piece + run, run + piece, run + piece + run, piece + run + piece}) {
        EXPECT_TRUE(readsAsQt("[\"" + text + "\"]")) << ascii;
        EXPECT_TRUE(readsAsQt("[\"" + text + "\"" + far)) << ascii;
        EXPECT_TRUE(readsAsQt("{\"" + text + "\":1,\"k\":\"" + text + "\"}")) << ascii;
      }
    }
  }
}

// Where a text sits against the sixteen-byte blocks and the document's end: texts of two-byte
// letters of every length, shifted by 0 to 3 ASCII bytes so a letter falls across each block
// boundary (15/16/17, 31/32/33), as keys and as values, near the end of the document and far
// from it (trailing white space moves the end); and one bad byte at each place of such a text
// (a stray continuation, a lead with no continuation, the leads Qt refuses, a longer letter,
// the text cut off inside a letter).
TEST(JsonBytes, ChecksLettersAcrossBlocksAsQtDoes) {
  const QByteArray letter = "\xD9\x85";  // two bytes
  const QByteArray ends[] = {"", " ", QByteArray(40, ' '), QByteArray(90, ' ')};
  for (int shift = 0; shift <= 3; ++shift) {
    for (int letters = 0; letters <= 20; ++letters) {
      const QByteArray text = QByteArray(shift, 'a') + letter.repeated(letters);
      for (const QByteArray& tail : ends) {
        EXPECT_TRUE(readsAsQt("{\"k\":\"" + text + "\",\"n\":1}" + tail)) << shift << " " << letters;
        EXPECT_TRUE(readsAsQt("{\"" + text + "\":\"" + text + "\"}" + tail)) << shift << " " << letters;
        EXPECT_TRUE(readsAsQt("[\"" + text + "\",\"" + text + "x\"]" + tail)) << shift << " " << letters;
      }
    }
  }
  const QByteArray odd[] = {"\x80", "\xBF", "\xC0", "\xC1", "\xC2", "\xDF", "\xE0", "\xE2\x80\x8C", "\xED\xA0\x80", "\xF0\x9F\x98\x80",
                            "\xF4\x90\x80\x80", "\xF5", "\xFF", "\"", "\\", "\\n", "\\u06", "\x01", "\xD9\x85\x85"};
  const QByteArray run = (QByteArray("a") + letter.repeated(20)).left(40);
  for (qsizetype at = 0; at <= run.size(); ++at) {
    for (const QByteArray& bad : odd) {
      const QByteArray text = run.left(at) + bad + run.mid(at);
      for (const QByteArray& tail : ends) {
        EXPECT_TRUE(readsAsQt("{\"k\":\"" + text + "\",\"n\":1}" + tail)) << at << " " << bad.toHex().toStdString();
        EXPECT_TRUE(readsAsQt("{\"" + text + "\":1}" + tail)) << at << " " << bad.toHex().toStdString();
      }
    }
    // Cut off there: a letter's lead may be the last byte.
    EXPECT_TRUE(readsAsQt("[\"" + run.left(at))) << at;
  }
}

// Numbers of each form as members and elements, far from the end and near it: one digit, the
// whole numbers read from one word (two to seven digits), longer ones, leading zeros, signs,
// short decimals, exponents and what Qt refuses.
TEST(JsonBytes, ReadsNumbersAsQtDoes) {
  const QByteArray numbers[] = {"0", "7", "-7", "-0", "10", "99", "1234567", "12345678", "123456789", "9999999999", "01", "00", "-01",
                                "0.5", "12.5", "-12.5", "1.", "-.5", "12.50", "7.0", "1234567.25", "123456789012.345", "0.1234567890123456",
                                "1e5", "1E5", "12e-3", "7e", "1.5e2", "-", "--1", "1-", "+1", ".5", "0x1", "1.2.3", "9223372036854775808"};
  const QByteArray ends[] = {"", " ", QByteArray(40, ' '), QByteArray(90, ' ')};
  for (const QByteArray& n : numbers) {
    for (const QByteArray& tail : ends) {
      EXPECT_TRUE(readsAsQt("{\"a\":" + n + ",\"b\":" + n + "}" + tail)) << n.toStdString();
      EXPECT_TRUE(readsAsQt("[" + n + "," + n + " ]" + tail)) << n.toStdString();
      EXPECT_TRUE(readsAsQt("{\"a\":" + n + "}" + tail)) << n.toStdString();
    }
  }
}

// More nodes than the first room (a value for every six bytes) and deep nesting: dense members
// and elements of one byte each, and rows of objects in lists, of many sizes (the node list grows
// while containers are open).
TEST(JsonBytes, ReadsDenseDocumentsAsQtDoes) {
  for (const int n : {1, 2, 15, 16, 17, 100, 1000, 5000}) {
    QByteArray members = "{", elements = "[", rows = "{\"list\":[";
    for (int i = 0; i < n; ++i) {
      const QByteArray sep = i ? "," : "";
      members += sep + "\"" + QByteArray::number(i % 10) + "\":" + QByteArray::number(i % 10);
      elements += sep + QByteArray::number(i % 10);
      rows += sep + "{\"a\":" + QByteArray::number(i % 10) + ",\"b\":[1,{\"c\":0}],\"d\":\"x\"}";
    }
    EXPECT_TRUE(readsAsQt(members + "}")) << n;
    EXPECT_TRUE(readsAsQt(elements + "]")) << n;
    EXPECT_TRUE(readsAsQt(rows + "]}")) << n;
    EXPECT_TRUE(readsAsQt(QByteArray(std::min(n, 1024), '[') + elements + "]" + QByteArray(std::min(n, 1024), ']'))) << n;
  }
}

// A dropped document's storage serves the thread's next one: documents alive together, moved or
// dropped on another thread keep their own nodes (the sanitisers watch the reads).
TEST(JsonBytes, DocumentsKeepTheirNodesWhileOthersComeAndGo) {
  const auto numbers = [](int n) {
    QByteArray text = "[";
    for (int i = 0; i < n; ++i) text += QByteArray::number(i) + (i + 1 < n ? "," : "]");
    return text;
  };
  const auto sum = [](const JsonBytesDocument& doc) {
    qint64 total = 0;
    for (const JsonBytesValue& v : doc.array()) total += v.toInteger();
    return total;
  };
  std::optional<JsonBytesDocument> small = JsonBytesDocument::parse(numbers(10));
  std::optional<JsonBytesDocument> large = JsonBytesDocument::parse(numbers(5000));
  ASSERT_TRUE(small && large);
  small.reset();
  std::optional<JsonBytesDocument> next = JsonBytesDocument::parse(numbers(3000));  // grows past the stored room
  ASSERT_TRUE(next);
  EXPECT_EQ(sum(*large), 4999 * 5000 / 2);
  EXPECT_EQ(sum(*next), 2999 * 3000 / 2);
  JsonBytesDocument moved = std::move(*next);
  next.reset();
  EXPECT_FALSE(JsonBytesDocument::parse("[1,"));  // a refused text gives its storage back too
  std::optional<JsonBytesDocument> again = JsonBytesDocument::parse(numbers(20));
  ASSERT_TRUE(again);
  EXPECT_EQ(sum(moved), 2999 * 3000 / 2);
  EXPECT_EQ(sum(*again), 19 * 20 / 2);
  std::thread([doc = std::move(large)]() mutable { doc.reset(); }).join();
  EXPECT_EQ(sum(*JsonBytesDocument::parse(numbers(5000))), 4999 * 5000 / 2);
}

// The stand-in's seeds and the fuzz corpora, whole and cut at every byte of their first part:
// a cut document is refused, never read past its end (run under the sanitisers too).
TEST(JsonBytes, ReadsEverySeedAndCorpusFileAsQtDoes) {
  const int files = test::forEachJsonSample([](const std::string& name, const QByteArray& bytes) {
    EXPECT_TRUE(readsAsQt(bytes)) << name;
    for (qsizetype cut = 0; cut < std::min<qsizetype>(bytes.size(), 300); ++cut) {
      // A copy of its own: the sanitisers see a read past the cut.
      const QByteArray head(bytes.constData(), cut);
      ASSERT_TRUE(readsAsQt(head)) << name << " cut at " << cut;
    }
  });
  EXPECT_GT(files, 100);
}

TEST(JsonBytes, LooksUpKeysAsQtObjectsDo) {
  const QByteArray bytes = R"({"id":7,"name":"\u0639\u0644\u06cc","id":8,"tag":"x","n\u0061me2":"y","list":[1,{"k":2}],"نام":"z"})";
  const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(bytes);
  ASSERT_TRUE(doc);
  const JsonBytesObject o = doc->object();
  EXPECT_EQ(o.size(), 7);
  EXPECT_EQ(o.value("id").toInteger(), 8);
  EXPECT_EQ(o.value(QStringLiteral("name")).toString(), QStringLiteral("علی"));
  EXPECT_EQ(o.value("name2").toString(), QStringLiteral("y"));
  EXPECT_EQ(o.value(QStringLiteral("نام")).toString(), QStringLiteral("z"));
  EXPECT_TRUE(o.value("missing").isUndefined());
  EXPECT_FALSE(o.contains(QLatin1StringView("Id")));
  EXPECT_EQ(o.value("list").toArray().size(), 2);

  // One pass: the last of duplicates, escaped keys, unsorted key lists alike.
  static constexpr std::array<QLatin1StringView, 3> sorted{QLatin1StringView("id"), QLatin1StringView("name2"), QLatin1StringView("tag")};
  static constexpr std::array<QLatin1StringView, 3> unsorted{QLatin1StringView("tag"), QLatin1StringView("name2"), QLatin1StringView("absent")};
  std::array<JsonBytesValue, 3> into;
  EXPECT_EQ(o.readFields(sorted, into), 0b111u);
  EXPECT_EQ(into[0].toInteger(), 8);
  EXPECT_EQ(into[1].toString(), QStringLiteral("y"));
  into = {};
  EXPECT_EQ(o.readFields(unsorted, into), 0b011u);
  EXPECT_EQ(into[0].toString(), QStringLiteral("x"));
  EXPECT_TRUE(into[2].isUndefined());
}

// One key list over the rows of a list: keys in one order, then others of the same lengths at the
// same places, keys in another order, missing, added, repeated, escaped, past the sixty-fourth
// member. A member's place remembers the key it held in
// the last row only as a guess: every row reads as Qt's look-ups read it.
TEST(JsonBytes, ReadsFieldsOfRowsInAnyOrder) {
  static constexpr std::array<QLatin1StringView, 5> keys{QLatin1StringView("id"), QLatin1StringView("name"), QLatin1StringView("providerFundedPercent"),
                                                         QLatin1StringView("x"), QLatin1StringView("startDatetime")};
  QByteArray wide = "{";
  for (int i = 0; i < 70; ++i) wide += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
  wide += R"("name":"far","id":70})";
  const QByteArray rows = R"([
    {"id":1,"name":"a","providerFundedPercent":1,"x":0,"startDatetime":"s"},
    {"id":2,"name":"b","providerFundedPercent":2,"x":0,"startDatetime":"t"},
    {"ix":2,"Name":"b","providerFundedPercenT":2,"y":0,"startDatetimE":"t"},
    {"id":3,"nam3":"b","providerFundedPercent":3,"x":0,"startDatetime":"t"},
    {"name":"c","id":3,"x":1,"providerFundedPercentX":9,"startDatetime":"u"},
    {"id":4,"providerFundedPercenT":4,"name":"d"},
    {"id":5,"id":6,"\u006eame":"e","providerFundedPercent":5},
    {"kind":"k","id":7,"name":"f","providerFundedPercent":6,"x":2,"startDatetime":"v"},
    {},
    {"ID":1,"Name":"g","providerfundedpercent":7,"startDatetimE":"w","x ":3},
    )" + wide + "," + wide + R"(,
    {"id":8,"name":"h","providerFundedPercent":7,"x":3,"startDatetime":"w"}
  ])";
  const QJsonArray qt = QJsonDocument::fromJson(rows).array();
  const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(rows);
  ASSERT_TRUE(doc);
  ASSERT_EQ(qt.size(), doc->array().size());
  // The list given as a span, and made once for good (its own table, found by its number).
  static const JsonFieldKeys fixed{keys};
  for (const bool once : {false, true}) {
    qsizetype row = 0;
    for (const JsonBytesValue& own : doc->array()) {
      const QJsonObject object = qt[row].toObject();
      std::array<JsonBytesValue, keys.size()> into;
      const quint64 present = once ? own.toObject().readFields(fixed, into) : own.toObject().readFields(keys, into);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(bool(present & (quint64(1) << i)), object.contains(keys[i])) << row << " " << keys[i].data() << " once " << once;
        EXPECT_EQ(test::canonicalJson(into[i]), test::canonicalJson(object.value(keys[i]))) << row << " " << keys[i].data() << " once " << once;
      }
      ++row;
    }
  }
}

// A key switch finds a member as JsonBytesObject::value finds it: its own keys (of every length
// around the eight-byte words it compares, two that differ only inside, one only in its last
// byte), none of the near misses, escaped keys by their text, and the last of duplicates.
TEST(JsonBytes, KeySwitchFindsMembersAsLookUpsDo) {
  static constexpr std::array<QLatin1StringView, 14> keys{
      QLatin1StringView("a"),        QLatin1StringView("id"),       QLatin1StringView("abcdefg"),           QLatin1StringView("abcdefgh"),
      QLatin1StringView("abcdefghi"), QLatin1StringView("specificMedicene"), QLatin1StringView("specificMedicine"),
      QLatin1StringView("abcdefghijklmnopq"), QLatin1StringView("abcdefghijklmnopqrstuvwx"), QLatin1StringView("abcdefghijklmnopqrstuvwxy"),
      QLatin1StringView("clinicServiceId"), QLatin1StringView("clinicServicePackageId"), QLatin1StringView("userPet"), QLatin1StringView("userPets")};
  static constexpr JsonKeySwitch<keys.size()> keySwitch(keys);
  QList<QByteArray> members;
  for (const QLatin1StringView key : keys) {
    const QByteArray k(key.data(), key.size());
    members << k << k + "x" << k.chopped(1) << "X" + k.mid(1) << k.left(k.size() - 1) + char(k.back() + 1);
    if (k.size() > 9) members << k.left(8) + char(k[8] + 1) + k.mid(9);
    members << k.toUpper();
  }
  members << "" << "\\u0069d" << "user\\u0050ets" << "\\u0639" << "id\\u0000";
  for (const QByteArray& member : members) {
    const QByteArray bytes = "{\"" + member + "\":1,\"" + member + "\":2}";
    const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(bytes);
    ASSERT_TRUE(doc) << bytes.toStdString();
    const JsonBytesObject object = doc->object();
    std::array<JsonBytesValue, keys.size()> into;
    const quint64 present = jsonReadFields(object, keySwitch, into);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const JsonBytesValue byLookUp = object.value(keys[i]);
      EXPECT_EQ(bool(present & (quint64(1) << i)), !byLookUp.isUndefined()) << member.toStdString() << " " << keys[i].data();
      EXPECT_EQ(into[i].toInteger(-1), byLookUp.toInteger(-1)) << member.toStdString() << " " << keys[i].data();
    }
    const int found = keySwitch.find(QByteArrayView(member));
    if (!member.contains('\\')) EXPECT_EQ(found == JsonKeySwitch<keys.size()>::npos, present == 0) << member.toStdString();
  }
}

// A memo gives what the bytes sent make: a text that differs from the last in any one byte, at
// any length around the eight-byte steps it compares, is made anew.
TEST(JsonBytes, MemoMakesEveryOtherTextAnew) {
  JsonBytesMemo<QString> memo;
  int made = 0;
  const auto make = [&made](const JsonBytesValue& v) {
    ++made;
    return v.toString();
  };
  for (int size = 0; size <= 40; ++size) {
    const QByteArray base(size, 'a');
    QByteArray list = "[\"" + base + "\",\"" + base + "\"";
    for (int at = 0; at < size; ++at) {
      QByteArray other = base;
      other[at] = 'b';
      list += ",\"" + other + "\",\"" + base + "\"";
    }
    list += ",1,\"" + base + "\"]";
    const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(list);
    ASSERT_TRUE(doc);
    made = 0;
    int asked = 0;
    for (const JsonBytesValue& v : doc->array()) {
      EXPECT_EQ(memo.get(v, make), v.isString() ? v.toString() : QString()) << size << " " << asked;
      ++asked;
    }
    // The first text once, then each different one and the base again after it; the number is
    // made each time and leaves the base remembered.
    EXPECT_EQ(made, 1 + 2 * size + 1) << size;
  }
}

// The shared readers give the same answer over either kind of value.
TEST(JsonBytes, ReadersGiveQtsAnswers) {
  const char* values[] = {"null", "true", "false", "0", "1", "-1", "2.5", "1e3", "1.0", "9007199254740993", "9223372036854775807",
                          "1e300", "\" 12 \"", "\"۱۲۳\"", "\"1,250,000\"", "\"12٫5\"", "\"true\"", "\"TRUE\"", "\" 1 \"", "\"null\"",
                          "\"\"", "\"abc\"", "{}", "{\"id\":\"5\"}", "[1]", "{\"url\":\" /p.png \"}", "\"/q.png\"",
                          // Texts trimmed on their bytes only where QString would trim no more.
                          "\" \xC2\xA0x\xC2\xA0 \"", "\"\\u00a0x\"", "\"\xEF\xBB\xBF x\"", "\" \xEF\xBB\xBFx\"",
                          "\"x\xE3\x80\x80\"", "\"\xE2\x80\x8Bx\xE2\x80\x8B\"", "\"\xE1\x9A\x80x\"", "\"\tnull\\n\"",
                          "\"\xD8\xB9\xD9\x84\xDB\x8C\xC2\x85\"", "\" \xD8\xB9\xD9\x84\xDB\x8C\v\"", "\"\x0b\x0c\"",
                          // Amounts read on their bytes, and what only the general rule reads.
                          "\"-1,250\"", "\"-\"", "\",,\"", "\"1,234,567,890,123,456\"", "\"-0\"", "\"-,5\"", "\"1,2,3\"", "\"1\\u002C2\"",
                          "\"123,456,789,012,345\"", "\"99999999999999999999\"", "\",5\"", "\"5,\"",
                          "\"12a\"", "\"1.5\"", "\"--5\"", "\"5-\"", "\" 5\"", "\"\xDB\xB1,\xDB\xB2\"", "\"1,\xC2\xA0\"",
                          // Plain ASCII found eight bytes a step: a backslash or a byte above 0x7F at either end.
                          "\"abcdefg\"", "\"abcdefgh\"", "\"abcdefghi\"", "\"abcdefghijklmnop\"", "\"abcdefghijklmnopq\"",
                          "\"\\u0061bcdefgh\"", "\"abcdefgh\\u0069\"", "\"abcdefghijklmno\xC3\xA9\"", "\"\xC3\xA9" "bcdefghijklmnop\"",
                          "\"abcdefg\x7F\"", "\" abcdefghijklmnopq \"", "\"null    \"", "\" null\"",
                          // Dates read on their bytes, and what only a QString reads.
                          "\" 2026-12-20T10:30:00Z \"", "\"\xC2\xA0" "2026-12-20\"", "\"2026-12-20T10:30:00\\u002B03:30\"",
                          "\"2026-02-30\"", "\"0001-01-01T00:00:00\"", "\"1899-12-31T23:00:00-05:00\"", "\"2026-12-20T10:30\"",
                          "\"2026-12-20 10:30:00.1234567+0330\"", "\"\xDB\xB2\xDB\xB0\xDB\xB2\xDB\xB6-12-20\"", "\"2026-12-20x\"",
                          // Whole-number texts read on their bytes, and what only the general rule reads.
                          "\" -7 \"", "\"- 7\"", "\"00012\"", "\"+5\"", "\"123456789012345\"", "\"1234567890123456\"",
                          "\"\\u0031\"", "\"\xEF\xBB\xBF" "12\"", "\"\xC2\xA0" "12\"", "\"   \""};
  for (const char* value : values) {
    const QByteArray bytes = QByteArray("{\"v\":") + value + "}";
    const QJsonValue qt = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("v"));
    const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(bytes);
    ASSERT_TRUE(doc) << value;
    const JsonBytesValue own = doc->object().value("v");
    EXPECT_EQ(jsonText(own), jsonText(qt)) << value;
    EXPECT_EQ(jsonInteger(own), jsonInteger(qt)) << value;
    EXPECT_EQ(jsonNumber(own), jsonNumber(qt)) << value;
    EXPECT_EQ(jsonBool(own), jsonBool(qt)) << value;
    EXPECT_EQ(jsonAmount(own), jsonAmount(qt)) << value;
    EXPECT_EQ(jsonWholeNumber(own), jsonWholeNumber(qt)) << value;
    EXPECT_EQ(jsonFlag(own), jsonFlag(qt)) << value;
    EXPECT_EQ(jsonBoolOrTrueText(own), jsonBoolOrTrueText(qt)) << value;
    EXPECT_EQ(jsonModeId(own), jsonModeId(qt)) << value;
    EXPECT_EQ(jsonPicturePath(own), jsonPicturePath(qt)) << value;
    EXPECT_EQ(parseTehranWallClock(own), parseTehranWallClock(qt)) << value;
    // A plain ASCII text's view is its jsonText.
    if (const std::optional<QLatin1StringView> ascii = jsonAsciiText(own)) {
      EXPECT_EQ(QString(*ascii), jsonText(qt)) << value;
    }
  }
}

}  // namespace
}  // namespace brivel
