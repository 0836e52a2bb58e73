/*
 * Checks passwordIssue as a table: each row pairs a password with the single message expected for
 * it, or with nothing when it passes. The rows fix the order of the rules: empty first, then fewer
 * than eight characters, then a missing letter or digit.
 */
#include "app/features/auth/domain/password_rules.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(PasswordIssue, FirstBrokenRuleWins) {
  const QString empty = QStringLiteral("رمز تازه را وارد کنید.");
  const QString shortText = QStringLiteral("رمز باید حداقل ۸ نویسه باشد.");
  const QString mix = QStringLiteral("رمز باید ترکیبی از حرف و عدد باشد.");
  struct Case {
    const char* what;
    QString password;
    std::optional<QString> issue;
  };
  // "abc" lacks a digit too, yet the length message comes back, which shows the order. Persian
  // letters count as letters, but Persian and Arabic-Indic digits do not count as digits.
  const Case cases[] = {
      {"empty", QString(), empty},
      {"three letters", QStringLiteral("abc"), shortText},
      {"seven with a letter and a digit", QStringLiteral("abcdef1"), shortText},
      {"the same with a trailing blank", QStringLiteral("abcdef1 "), std::nullopt},
      {"eight blanks count as length", QStringLiteral("        "), mix},
      {"eight letters", QStringLiteral("abcdefgh"), mix},
      {"eight digits", QStringLiteral("12345678"), mix},
      {"eight Persian letters and a Latin digit", QStringLiteral("سلامدنیا1"), std::nullopt},
      {"Persian letters with Persian digits", QStringLiteral("سلامدنیا۱۲"), mix},
      {"Arabic-Indic digits are no digits", QStringLiteral("abcdefgh١"), mix},
      {"Latin letters and digits", QStringLiteral("brivel1234"), std::nullopt},
      {"a letter outside the basic plane", QStringLiteral("1234567") + QString::fromUcs4(U"\U0001D400"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(passwordIssue(c.password), c.issue);
  }
}

}  // namespace
}  // namespace brivel
