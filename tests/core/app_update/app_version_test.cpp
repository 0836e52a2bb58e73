// Version comparison, the two decisions on a release, and the installed version.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

#include "app/core/app_update/domain/app_release.h"
#include "app/core/app_update/domain/app_version.h"
#include "app/core/app_update/domain/installed_app_version.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

// `sign` is the expected direction: -1 when a is older, 0 when they are equal, 1 when a is newer.
struct CompareCase {
  const char* a;
  qint64 buildA;
  const char* b;
  qint64 buildB;
  int sign;
};

TEST(AppVersion, CompareTable) {
  // The version parts are compared first and the builds only when these are equal. Text after "-"
  // or "+" does not count: "2.0.0+7" with build 1 equals "2.0.0" with build 1, so the 7 is not
  // read as a build. An empty version counts as zeros, and in the last row build 3 beats 2.
  const CompareCase cases[] = {
      {"1.0.36", 40, "1.0.36", 41, -1},
      {"1.1", 0, "1.0.99", 0, 1},
      {"1.0", 5, "1.0.0", 4, 1},       // equal parts: the builds decide
      {"1.0", 4, "1.0.0", 4, 0},
      {"2.0.0-beta", 0, "2.0.0", 0, 0},
      {"2.0.0+7", 1, "2.0.0", 1, 0},
      {" 1.2.3 ", 0, "1.2.3", 0, 0},
      {"v1.2a.3", 0, "1.2.3", 0, 0},   // only the digits of a piece count
      {"1..2", 0, "1.0.2", 0, 0},      // an empty piece is 0
      {"1.10", 0, "1.9", 0, 1},        // numerically, not as text
      {"", 3, "0.0.0", 2, 1},
  };
  for (const auto& c : cases) {
    const int result = AppVersion::compare(QString::fromUtf8(c.a), c.buildA, QString::fromUtf8(c.b), c.buildB);
    // Reduces the result to its sign, since compare() need not return exactly 1 or -1: a result of
    // 5 gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << "+" << c.buildA << " vs " << c.b << "+" << c.buildB;
  }
}

// Fills in a fixed address and leaves the remaining fields empty; the two decisions are tested on
// versions, builds and the forced flag alone.
AppRelease release(QString latest, qint64 latestBuild, QString minimum, qint64 minimumBuild, bool forced = false) {
  return AppRelease(std::move(latest), latestBuild, std::move(minimum), minimumBuild, QUrl(QStringLiteral("https://f/x.exe")),
                    {}, {}, {}, forced, std::nullopt);
}

TEST(AppRelease, NewerAndMandatoryAgainstInstalled1_0_36Build40) {
  struct Case {
    AppRelease release;
    bool newer;
    bool mandatory;
  };
  // An update is mandatory when the installed version lies below the minimum, by version or by
  // build, or when the release is forced. Being exactly at the minimum, 1.0.36 with build 40, is
  // enough to stay optional. In the second row the versions are equal and build 0 is below 40, so
  // nothing is newer.
  const Case cases[] = {
      {release("1.0.36", 40, "0.0.0", 0), false, false},
      {release("1.0.36", 0, "0.0.0", 0), false, false},
      {release("1.0.37", 0, "0.0.0", 0), true, false},
      {release("1.0.37", 0, "1.0.36", 41), true, true},  // the installed build lies below the minimum
      {release("1.0.37", 0, "1.0.36", 40), true, false},
      {release("1.0.37", 0, "0.0.0", 0, true), true, true},
      {release("1.1", 0, "1.0.37", 0), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.release.latestVersion() + QStringLiteral(" min ") + c.release.minimumVersion()).toStdString());
    EXPECT_EQ(c.release.isNewerThan(QStringLiteral("1.0.36"), 40), c.newer);
    EXPECT_EQ(c.release.mustUpdate(QStringLiteral("1.0.36"), 40), c.mandatory);
  }
}

TEST(InstalledAppVersion, ParseAcceptsTwoToFourNumbersWithASuffixAndADecimalBuild) {
  struct Case {
    const char* version;
    const char* build;
    bool accepted;
  };
  // The refused rows each break one rule: too few or too many numbers, a build that is missing,
  // signed or not purely decimal, a suffix mark with nothing after it, a leading letter, and
  // digits outside ASCII.
  const Case cases[] = {
      {"1.0.36", "40", true},     {" 1.0.36 ", " 40 ", true}, {"1.0", "0", true},      {"1.0.0.1", "3", true},
      {"1.0.36-beta.2", "1", true}, {"1.0.36+sha.abc", "1", true},
      {"1", "40", false},         {"1.0.0.0.1", "1", false},  {"1.0.36", "", false},  {"1.0.36", "-1", false},
      {"1.0.36", "4a", false},    {"1.0.36-", "1", false},    {"v1.0", "1", false},   {"۱.۰", "1", false},
  };
  for (const auto& c : cases) {
    const auto parsed = InstalledAppVersion::parse(QString::fromUtf8(c.version), QString::fromUtf8(c.build));
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.version << " / " << c.build;
  }
  // Acceptance alone would not show that the surrounding spaces are dropped from the stored
  // version.
  const auto parsed = InstalledAppVersion::parse(QStringLiteral(" 1.0.36 "), QStringLiteral("40"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->version(), QStringLiteral("1.0.36"));
  EXPECT_EQ(parsed->build(), 40);
}

// The version rule is matched by hand; every short text over the characters that matter must be
// judged as the rule's regular expression judges it.
TEST(InstalledAppVersion, ParseJudgesEveryShortTextAsTheVersionPatternDoes) {
  const QRegularExpression versionPattern(QStringLiteral("^[0-9]+(?:\\.[0-9]+){1,3}(?:[-+][A-Za-z0-9.+-]+)?$"));
  const QRegularExpression buildPattern(QStringLiteral("^[0-9]+$"));
  // Nine characters, covering each kind the rule tells apart: ASCII digits, the dot, both suffix
  // marks, letters of either case, and two that never match, the underscore and a Persian digit.
  // Spaces are left out because parse() trims them and the pattern does not.
  const QString alphabet = QStringLiteral("10.-+aZ_\u06F1");
  int checked = 0;
  // A std::function, because the lambda calls itself by name to extend the text by one character.
  std::function<void(const QString&)> visit = [&](const QString& text) {
    // The other argument is a valid one in both calls, so the verdict depends on the visited text
    // alone.
    const bool version = InstalledAppVersion::parse(text, QStringLiteral("1")).has_value();
    EXPECT_EQ(version, versionPattern.match(text).hasMatch()) << "version " << text.toStdString();
    const bool build = InstalledAppVersion::parse(QStringLiteral("1.0"), text).has_value();
    EXPECT_EQ(build, buildPattern.match(text).hasMatch()) << "build " << text.toStdString();
    ++checked;
    // Stops at five characters, which bounds the number of texts.
    if (text.size() < 5)
      for (const QChar c : alphabet) visit(text + c);
  };
  visit(QString());
  // Guards against a walk that ends early and passes with little tested. The full count is 1 + 9 +
  // 81 + 729 + 6561 + 59049 = 66430.
  EXPECT_GT(checked, 60000);
  // Shapes longer than the walk reaches, among them four numbers, five numbers, and a number too
  // large for 64 bits, which the pattern still accepts.
  for (const char* text : {"1.0.0.1-rc.1+b", "10.20.30.40", "1.0.0.0.0", "1.0-a-", "0.0+.", "12345678901234567890.1"})
    EXPECT_EQ(InstalledAppVersion::parse(QString::fromUtf8(text), QStringLiteral("1")).has_value(),
              versionPattern.match(QString::fromUtf8(text)).hasMatch())
        << text;
}

TEST(InstalledAppVersion, LoadFallsBackToTheBuildsOwnVersionWhenThePlatformAnswerIsUnusable) {
  const InstalledAppVersion builtIn = InstalledAppVersion::builtIn();
  // The fallback has to satisfy the same rule as an answer from the platform.
  EXPECT_TRUE(InstalledAppVersion::parse(builtIn.version(), QString::number(builtIn.build())));

  // The platform gives one text, divided at the plus sign into version 2.5.1 and build 77.
  const auto loaded = test::runTask(InstalledAppVersion::load([] { return std::optional<QString>(QStringLiteral("2.5.1+77")); }));
  EXPECT_EQ(loaded.version(), QStringLiteral("2.5.1"));
  EXPECT_EQ(loaded.build(), 77);

  // No build, a build that is not a number, no version at all, and no answer.
  for (const std::optional<QString>& answer :
       {std::optional<QString>(QStringLiteral("2.5.1")), std::optional<QString>(QStringLiteral("2.5.1+x")),
        std::optional<QString>(QStringLiteral("garbage")), std::optional<QString>()}) {
    const auto fallback = test::runTask(InstalledAppVersion::load([answer] { return answer; }));
    // Version and build are both taken from the built-in pair. For "2.5.1+x" the readable 2.5.1 is
    // dropped too, so the two never come from different sources.
    EXPECT_EQ(fallback.version(), builtIn.version()) << answer.value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_EQ(fallback.build(), builtIn.build());
  }
}

}  // namespace
}  // namespace brivel
