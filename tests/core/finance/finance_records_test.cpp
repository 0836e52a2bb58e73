/*
 * Checks the small computed rules on finance records and the functions that turn money, dates,
 * card numbers and account numbers into display text. Most tests run a table of inputs and attach
 * the input or a case name to the failure message. A missing value is ordinary input here: it
 * yields an empty or fixed text, or counts as unchanged.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/core/finance/finance_data.h"
#include "app/core/finance/finance_format.h"
#include "app/core/utils/digits.h"

namespace brivel {
namespace {

QString fa(const char16_t* text) { return QString::fromUtf16(text); }

// The result is not held at zero: 150000 - 180000.4 = -30000.4, shown rounded. The left-to-right
// mark before the minus sign keeps the sign on the left of the digits inside right-to-left text.
TEST(FinanceData, NetIncomeIsTotalLessSiteShareAndMayBeNegative) {
  FinanceData data;
  data.totalIncome = 150000;
  data.siteShare = 180000.4;
  EXPECT_DOUBLE_EQ(data.netIncome(), -30000.4);
  EXPECT_EQ(financeAmount(data.netIncome(), QStringLiteral("تومان")), fa(u"\u200E\u2212۳۰٬۰۰۰ تومان"));
}

// An update less than one second from creation still counts as the registration itself, so 900 ms
// leaves the card editable and 1000 ms does not. The distance matters in both directions, as the
// update dated before creation shows. If either date is missing, the card stays editable.
TEST(FinanceBankCard, CanEditUntilTheFirstChangeAfterRegistration) {
  const QDateTime created(QDate(2025, 3, 10), QTime(9, 0));
  struct Case {
    const char* name;
    std::optional<QDateTime> create;
    std::optional<QDateTime> update;
    bool editable;
  };
  const Case cases[] = {
      {"updated 0.9 s later", created, created.addMSecs(900), true},
      {"updated 1 s later", created, created.addMSecs(1000), false},
      {"update 1 s before creation", created, created.addMSecs(-1000), false},
      {"same instant", created, created, true},
      {"no creation date", std::nullopt, created.addDays(3), true},
      {"never updated", created, std::nullopt, true},
  };
  for (const Case& c : cases) {
    FinanceBankCard card;
    card.createDate = c.create;
    card.lastUpdateDate = c.update;
    EXPECT_EQ(card.canEdit(), c.editable) << c.name;
  }
}

// The sign follows the rounded value: -0.5 becomes -1 and keeps its minus, while -0.4 becomes a
// plain zero.
TEST(FinanceFormat, MoneyRoundsHalfAwayFromZeroInTheFaPattern) {
  const std::pair<double, const char16_t*> cases[] = {
      {0.5, u"۱"},
      {-0.5, u"\u200E\u2212۱"},
      {-0.4, u"۰"},
      {999, u"۹۹۹"},
      {1000, u"۱٬۰۰۰"},
      {1234.5, u"۱٬۲۳۵"},
      {-1234567, u"\u200E\u2212۱٬۲۳۴٬۵۶۷"},
  };
  for (const auto& [amount, expected] : cases) EXPECT_EQ(financeMoney(amount), fa(expected)) << amount;
  EXPECT_EQ(financeAmount(1234.5, QStringLiteral("تومان")), fa(u"۱٬۲۳۵ تومان"));
}

TEST(FinanceFormat, DateIsJalaliAndMovesUtcToTehran) {
  // A local time is not shifted, so 23:00 stays on the same day.
  EXPECT_EQ(financeDate(QDateTime(QDate(2025, 3, 20), QTime(23, 0))), QStringLiteral("1403/12/30"));
  // 21:00 UTC is 00:30 of the next day in Tehran.
  EXPECT_EQ(financeDate(QDateTime(QDate(2025, 3, 20), QTime(21, 0), Qt::UTC)), QStringLiteral("1404/01/01"));
  EXPECT_EQ(financeDate(std::nullopt), QString());
  // A date in year 1 is treated like a missing one and gives empty text.
  EXPECT_EQ(financeDate(QDateTime(QDate(1, 1, 1), QTime(0, 0))), QString());
}

TEST(FinanceFormat, CardTexts) {
  struct Case {
    const char* name;
    // A plain function pointer lets the three formatters share one table.
    QString (*format)(const QString&);
    QString input;
    QString expected;
  };
  // formatCard groups by four with two spaces and keeps digits past the sixteenth. formatSheba
  // uses single spaces and writes its IR prefix once, even for empty input. maskedCard counts
  // digits after dropping separators; with fewer than four it shows a fixed text and none of the
  // digits.
  const Case cases[] = {
      {"card of Persian digits and spaces", formatCard, fa(u"۶۱۰۴ ۳۳۷۷ ۱۲۳۴ ۵۶۷۸"), QStringLiteral("6104  3377  1234  5678")},
      {"card of 19 digits", formatCard, QStringLiteral("6104337712345678901"), QStringLiteral("6104  3377  1234  5678  901")},
      {"card empty", formatCard, QString(), QString()},
      {"sheba stored with IR", formatSheba, QStringLiteral("IR120120000000001234567890"),
       QStringLiteral("IR 1201 2000 0000 0012 3456 7890")},
      {"sheba empty", formatSheba, QString(), QStringLiteral("IR ")},
      {"masked 16 digits", maskedCard, QStringLiteral("6104337712345678"), fa(u"•••• 5678")},
      {"masked with dashes and Arabic-Indic digits", maskedCard, fa(u"6104-٣٣٧٧-١٢٣٤-٥٦٧٨"), fa(u"•••• 5678")},
      {"masked three digits", maskedCard, QStringLiteral("123"), fa(u"ثبت\u200cشده")},
      {"masked exactly four", maskedCard, QStringLiteral("1234"), fa(u"•••• 1234")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.format(c.input), c.expected) << c.name;
  // Persian and Arabic-Indic digits come out as ASCII, and everything else is dropped.
  EXPECT_EQ(amountDigits(fa(u"6104-٣٣٧٧ ab ۱۲")), QStringLiteral("6104337712"));
}

}  // namespace
}  // namespace brivel
