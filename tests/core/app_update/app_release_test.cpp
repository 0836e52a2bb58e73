// Reading the release offered to a platform out of the manifest: which key wins where.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/core/app_update/domain/app_release.h"

namespace brivel {
namespace {

// Returns nullopt when the manifest offers this platform nothing. Invalid JSON is reported as a
// failure here, so a typo in a test's text is not mistaken for a refused release.
std::optional<AppRelease> read(const char* json, AppReleasePlatform platform = AppReleasePlatform::windows) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
  return AppRelease::fromManifest(doc.object(), platform);
}

// A usable windows entry with `extra` keys added to it, and `top` keys at the top level.
QByteArray manifest(const char* extra, const char* top = "") {
  // Commas are added just when a fragment has text, which keeps the JSON valid with either part
  // empty. With an empty extra and "enabled":0 as top it reads
  // {"enabled":0,"platforms":{"windows":{...}}}. The three closing braces end the entry, the
  // platforms object and the root.
  return QByteArray("{") + top + (top[0] ? "," : "") +
         R"("platforms":{"windows":{"latestVersion":"1.0.37","url":"https://file.example/Setup.exe")" +
         (extra[0] ? "," : "") + extra + "}}}";
}

TEST(AppRelease, UpdatesSwitchedOffOrMissingEntriesGiveNoRelease) {
  struct Case {
    QByteArray json;
    bool release;
  };
  // Texts for enabled ignore letter case but are not trimmed: "TRUE" is on and " true" is off.
  // Null and unreadable values leave updates on. A platform entry must exist and be an object,
  // even an empty one. The version has to be text that is not blank, so the number 1.37 fails, and
  // the url must be absolute with http or https in either letter case.
  const Case cases[] = {
      {manifest("", R"("enabled":"false")"), false},
      {manifest("", R"("enabled":0)"), false},
      {manifest("", R"("enabled":"no")"), false},
      {manifest("", R"("enabled":null)"), true},
      {manifest("", R"("enabled":"TRUE")"), true},
      {manifest("", R"("enabled":" true")"), false},
      {manifest("", R"("enabled":"true ")"), false},
      {manifest("", R"("enabled":" 1")"), false},
      {manifest("", R"("enabled":[])"), true},  // unreadable: the default, on
      {manifest(R"("enabled":false)"), false},
      {manifest(R"("enabled":1)"), true},
      {R"({"latestVersion":"1.0.37","url":"https://f/x.exe"})", false},
      {R"({"latestVersion":"1.0.37","url":"https://f/x.exe","platforms":{"android":{}}})", false},
      {R"({"latestVersion":"1.0.37","url":"https://f/x.exe","platforms":{"windows":"yes"}})", false},
      {R"({"latestVersion":"1.0.37","url":"https://f/x.exe","platforms":{"windows":{}}})", true},  // top-level keys fill an entry
      {R"({"platforms":{"windows":{"latestVersion":"  ","url":"https://f/x.exe"}}})", false},
      {R"({"platforms":{"windows":{"latestVersion":"1.0.37","url":"ftp://f/x.exe"}}})", false},
      {R"({"platforms":{"windows":{"latestVersion":"1.0.37","url":"/releases/x.exe"}}})", false},
      {R"({"platforms":{"windows":{"latestVersion":"1.0.37","url":"http://f/x.exe"}}})", true},
      {R"({"platforms":{"windows":{"latestVersion":"1.0.37","url":"HTTPS://f/x.exe"}}})", true},
      {R"({"platforms":{"windows":{"latestVersion":1.37,"url":"https://f/x.exe"}}})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.json.constData()).has_value(), c.release) << c.json.constData();
  }
  // The manifest holds a windows entry alone, so neither of these platforms finds one.
  EXPECT_FALSE(read(manifest("").constData(), AppReleasePlatform::unsupported));
  EXPECT_FALSE(read(manifest("").constData(), AppReleasePlatform::android));
}

TEST(AppRelease, BuildNumbersReadIntegersTruncatedRealsAndDecimalTexts) {
  struct Case {
    const char* value;
    qint64 build;
  };
  // A real is cut, not rounded: 41.9 gives 41. Text must be a number in full, so "41a" gives 0 and
  // not 41. An unreadable build becomes 0 and does not cancel the release.
  const Case cases[] = {{"41", 41}, {"41.9", 41}, {R"("41")", 41}, {R"("41a")", 0}, {"null", 0}, {"true", 0}, {"[41]", 0}};
  for (const auto& c : cases) {
    // Both temporary byte arrays live until the end of this statement, so the pointers stay valid
    // while read parses them.
    const auto release = read(manifest((QByteArray(R"("latestBuild":)") + c.value).constData()).constData());
    ASSERT_TRUE(release) << c.value;
    EXPECT_EQ(release->latestBuild(), c.build) << c.value;
  }
  // A null build in the entry falls through to the top level.
  const auto fromTop = read(manifest(R"("minimumBuild":null)", R"("minimumBuild":"7")").constData());
  ASSERT_TRUE(fromTop);
  // The top-level value is the text "7", so the fallback reads decimal texts just as the entry
  // does.
  EXPECT_EQ(fromTop->minimumBuild(), 7);
}

TEST(AppRelease, TextKeysFallThroughOnlyWhenTheEntryLacksThem) {
  const auto fromTop = read(manifest("", R"("title":"T","message":"M","minimumVersion":" 1.0.2 ")").constData());
  ASSERT_TRUE(fromTop);
  EXPECT_EQ(fromTop->title(), QStringLiteral("T"));
  EXPECT_EQ(fromTop->message(), QStringLiteral("M"));
  // The version loses its outer blanks: " 1.0.2 " becomes "1.0.2".
  EXPECT_EQ(fromTop->minimumVersion(), QStringLiteral("1.0.2"));

  // A non-text value in the entry does not reach the top level: the default applies.
  const auto defaults = read(manifest(R"("title":5,"message":null)", R"("title":"T")").constData());
  ASSERT_TRUE(defaults);
  // The default texts are compared word for word, so a change to them has to be made here as well.
  EXPECT_EQ(defaults->title(), QStringLiteral("نسخه جدید بریول آماده است"));
  EXPECT_EQ(defaults->message(), QStringLiteral("برای تجربه سریعتر و مطمئنتر، برنامه را بهروزرسانی کنید."));
  // Missing in both places, the minimum version falls back to 0.0.0.
  EXPECT_EQ(defaults->minimumVersion(), QStringLiteral("0.0.0"));

  // Unlike the version, a title keeps the blanks around it.
  const auto asStored = read(manifest(R"("title":"  عنوان  ")").constData());
  ASSERT_TRUE(asStored);
  EXPECT_EQ(asStored->title(), QStringLiteral("  عنوان  "));
}

TEST(AppRelease, TheFirstNonNullForcedFlagDecides) {
  struct Case {
    const char* entry;
    const char* top;
    bool forced;
  };
  // The flags are looked up in this order: forceUpdate then mandatory in the entry, then the same
  // two at the top level. Nulls are skipped and the first other value settles it, even as false.
  // In the second row the entry's "1" beats the top-level false; in the fifth, "yes" reads as
  // false and hides the top-level true. Texts are not trimmed, so "True " is false.
  const Case cases[] = {
      {R"("forceUpdate":false)", R"("forceUpdate":true)", false},
      {R"("forceUpdate":null,"mandatory":"1")", R"("forceUpdate":false)", true},
      {R"("forceUpdate":"True ")", "", false},
      {"", R"("forceUpdate":null,"mandatory":true)", true},
      {R"("mandatory":"yes")", R"("forceUpdate":true)", false},
      {R"("forceUpdate":[true])", R"("mandatory":true)", false},  // not null, unreadable: false
      {"", "", false},
  };
  for (const auto& c : cases) {
    const auto release = read(manifest(c.entry, c.top).constData());
    ASSERT_TRUE(release) << c.entry << " / " << c.top;
    EXPECT_EQ(release->forceUpdate(), c.forced) << c.entry << " / " << c.top;
  }
}

TEST(AppRelease, DigestComesFromTheEntryAloneAsSixtyFourHexCharacters) {
  const QByteArray hex = QByteArray(64, 'a');
  struct Case {
    QByteArray entry;
    QByteArray top;
    std::optional<QString> sha256;
  };
  // The first digest is trimmed and lowered to small letters. One of 63 characters, one with a g,
  // a number, or one given at the top level counts as no digest.
  const Case cases[] = {
      {"\"sha256\":\" " + QByteArray(64, 'A') + " \"", "", QString(64, QLatin1Char('a'))},
      {"\"sha256\":\"" + QByteArray(63, 'a') + "\"", "", std::nullopt},
      {"\"sha256\":\"" + QByteArray(63, 'a') + "g\"", "", std::nullopt},
      {"", "\"sha256\":\"" + hex + "\"", std::nullopt},
      {"\"sha256\":42", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto release = read(manifest(c.entry.constData(), c.top.constData()).constData());
    // A digest that cannot be used does not cancel the release; it is just left empty.
    ASSERT_TRUE(release) << c.entry.constData();
    EXPECT_EQ(release->sha256(), c.sha256) << c.entry.constData();
  }
}

TEST(AppRelease, NotesAreTrimmedTextsInOrderWithoutEmptyOnes) {
  // Six items become four: the empty and the blank text drop out, while 2 and true turn into texts
  // in their places.
  const auto release = read(manifest(R"("releaseNotes":[" اول ","",2,"  ","دوم",true])").constData());
  ASSERT_TRUE(release);
  EXPECT_EQ(release->releaseNotes(), (QStringList{QStringLiteral("اول"), QStringLiteral("2"), QStringLiteral("دوم"), QStringLiteral("true")}));

  const auto fromTop = read(manifest("", R"("releaseNotes":["از بالا"])").constData());
  ASSERT_TRUE(fromTop);
  EXPECT_EQ(fromTop->releaseNotes(), QStringList{QStringLiteral("از بالا")});

  // A value in the entry that is not a list still hides the top-level notes, so the result is
  // empty and not the list from above.
  const auto notAList = read(manifest(R"("releaseNotes":"یک متن")", R"("releaseNotes":["از بالا"])").constData());
  ASSERT_TRUE(notAList);
  EXPECT_TRUE(notAList->releaseNotes().isEmpty());
}

}  // namespace
}  // namespace brivel
