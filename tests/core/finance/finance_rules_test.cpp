/*
 * Checks the rules behind the bank card form and the income figures. For the form, typed digits
 * lead to a bank option, and that option then decides the exact-match flag and the preview badge;
 * the field functions shape input while typing and return an error text, or nothing when the value
 * is valid. For the figures, one FinanceData and the labels of a role determine the tiles and
 * bars, and the transaction list supplies the chart.
 */
#include <gtest/gtest.h>

#include "app/core/finance/finance_cards.h"
#include "app/core/finance/finance_figures.h"
#include "app/core/finance/samples/finance_samples.h"

namespace brivel {
namespace {

QString fa(const char16_t* text) { return QString::fromUtf16(text); }

// With four or five digits the first four decide, and only if the options sharing them carry one
// bank name: 6104 gives the first such option, 11, while 6037 belongs to two banks and gives none.
// With six digits the first option holding that full prefix wins, so 610434 gives 17.
TEST(FinanceBankDetection, ByPrefixAsFarAsTyped) {
  // The expected ids, and the banks[4] check below, depend on the content and order of these
  // samples.
  const QList<FinanceBankOption> banks = samples::financeSampleBanks();
  struct Case {
    const char* name;
    QString typed;
    std::optional<int> bank;  // bankCardId
    bool exact;
    const char16_t* badge;
  };
  // Six digits do not fall back to the four-digit guess: 585912 finds nothing, although banks[4]
  // holds 585983 with the same first four.
  const Case cases[] = {
      {"three digits", QStringLiteral("610"), std::nullopt, false, u"پیش\u200cنمایش"},
      {"four digits of one bank name (two options)", QStringLiteral("6104"), 11, false, u"تشخیص اولیه"},
      {"five digits", QStringLiteral("61043"), 11, false, u"تشخیص اولیه"},
      {"six digits: first option holding them", QStringLiteral("6104 33"), 11, true, u"شناسایی شد"},
      {"second prefix after a comma", QStringLiteral("991975"), 11, true, u"شناسایی شد"},
      {"the option listed later for its own prefix", QStringLiteral("610434"), 17, true, u"شناسایی شد"},
      {"four digits shared by two banks", QStringLiteral("6037"), std::nullopt, false, u"پیش\u200cنمایش"},
      {"six digits of the first of them", QStringLiteral("603799"), 12, true, u"شناسایی شد"},
      {"prefix after an Arabic comma, typed in Persian", fa(u"۶۳۹۳۴۷"), 14, true, u"شناسایی شد"},
      {"a four-digit piece is no prefix", QStringLiteral("585912"), std::nullopt, false, u"پیش\u200cنمایش"},
      {"separated by white space", QStringLiteral("585983"), 15, true, u"شناسایی شد"},
      {"six digits matching nothing", QStringLiteral("123456"), std::nullopt, false, u"پیش\u200cنمایش"},
  };
  for (const Case& c : cases) {
    const std::optional<FinanceBankOption> found = detectBank(banks, c.typed);
    EXPECT_EQ(found ? std::optional(found->bankCardId) : std::nullopt, c.bank) << c.name;
    EXPECT_EQ(isExactBankMatch(found, c.typed), c.exact) << c.name;
    // The badge receives the expected flag rather than the computed one, so a wrong exact match
    // fails only its own check.
    EXPECT_EQ(cardPreviewBadge(found, c.exact), fa(c.badge)) << c.name;
  }
  EXPECT_EQ(detectBank({}, QStringLiteral("610433")), std::nullopt);
  // Prefixes come back in the order they are listed, with only the six-digit pieces kept.
  EXPECT_EQ(bankPrefixes(banks[4]), (QStringList{QStringLiteral("627353"), QStringLiteral("585983")}));
}

TEST(FinanceCardFieldRules, FormatAsTypedAndCheckOnSubmit) {
  // Seventeen digits are typed in mixed scripts; the last one is cut to keep sixteen.
  EXPECT_EQ(formatCardInput(fa(u"۶۱۰۴-۳۳۷۷-1234-5678-9")), QStringLiteral("6104  3377  1234  5678"));
  // The IR and the old spacing are dropped, then the 26 digits are cut to 24, which loses the
  // final 99.
  EXPECT_EQ(formatShebaInput(QStringLiteral("IR12 0120 0000 0000 1234 5678 9099")),
            QStringLiteral("1201 2000 0000 0012 3456 7890"));
  // Dots fill the places not yet typed, up to sixteen.
  EXPECT_EQ(previewCardNumber(QStringLiteral("61043")), fa(u"6104  3•••  ••••  ••••"));
  // Only digits count towards the length, so this has 15 and fails, while the next one passes with
  // its double spaces.
  EXPECT_EQ(cardNumberError(QStringLiteral("6104 3377 1234 567")), fa(u"شماره کارت باید ۱۶ رقم باشد"));
  EXPECT_EQ(cardNumberError(QStringLiteral("6104  3377  1234  5678")), std::nullopt);
  EXPECT_EQ(shebaError(QStringLiteral("1201")), fa(u"شماره شبا باید ۲۴ رقم باشد"));
  // Outer spaces are trimmed before the length is judged: two letters are refused, and the three
  // below are enough.
  EXPECT_EQ(holderNameError(QStringLiteral("  ab ")), fa(u"نام دارنده کارت را وارد کنید"));
  EXPECT_EQ(holderNameError(fa(u"علی")), std::nullopt);
}

// A card that is not approved counts as rejected if it has an adminDetail and as pending if it has
// none. Approval is looked at first, so the second card is approved despite its text. The five
// cards make two approved, two pending and one rejected.
TEST(FinanceCardCounts, ApprovedWinsOverAReason) {
  FinanceBankCard approved{.approved = true};
  FinanceBankCard approvedWithReason{.approved = true, .adminDetail = QStringLiteral("x")};
  FinanceBankCard rejected{.adminDetail = QStringLiteral("x")};
  FinanceBankCard pending;
  EXPECT_EQ(countCards({approved, approvedWithReason, rejected, pending, pending}), (FinanceCardCounts{2, 2, 1}));
}

// The seller labels bring settlement into the figures, which gives four tiles and four bars. The
// clinic labels give three tiles and two bars from the same data.
TEST(FinanceFigures, TilesAndBarsFollowSettlement) {
  FinanceData data;
  data.totalIncome = 1000;
  data.siteShare = 100;
  data.payableAmount = 600;
  data.settledAmount = 300;
  data.itemCount = 7;
  QStringList withSettlement;
  for (const FinanceFigure& f : financeFigures(data, FinanceLabels::seller)) withSettlement << f.label;
  EXPECT_EQ(withSettlement, (QStringList{fa(u"کل درآمد"), fa(u"درآمد خالص"), fa(u"قابل تسویه"), fa(u"سفارش\u200cهای مالی")}));
  EXPECT_EQ(financeFigures(data, FinanceLabels::clinic).size(), 3);
  // The count tile comes last, and its unit is taken from the role's labels, so itemCount 7 reads
  // as seven bookings.
  EXPECT_EQ(figureText(financeFigures(data, FinanceLabels::clinic).back(), FinanceLabels::clinic), fa(u"۷ رزرو"));
  EXPECT_EQ(breakdownBars(data, FinanceLabels::seller).size(), 4);
  EXPECT_EQ(breakdownBars(data, FinanceLabels::clinic).size(), 2);
  // The switch from two to four columns happens at exactly 900.
  EXPECT_EQ(figureColumns(900, 4), 4);
  EXPECT_EQ(figureColumns(899, 4), 2);
}

// The denominator is never below 1, so a total of 0 causes no division by zero and an amount of 1
// fills the bar. Shares are held between 0 and 1: -30000 / 150000 = -0.2 shows as 0 percent, and
// 250 / 100 = 2.5 shows as 100.
TEST(FinanceFigures, BreakdownShares) {
  struct Case {
    const char* name;
    double total;
    double amount;
    const char16_t* percent;
  };
  const Case cases[] = {
      {"total 0: at least 1 fills the bar", 0, 1, u"۱۰۰٪"},
      {"total 0: zero stays empty", 0, 0, u"۰٪"},
      {"negative net", 150000, -30000, u"۰٪"},
      {"a third", 300, 100, u"۳۳٪"},
      {"above the total", 100, 250, u"۱۰۰٪"},
  };
  for (const Case& c : cases) {
    FinanceData data;
    data.totalIncome = c.total;
    EXPECT_EQ(sharePercent(breakdownShare(c.amount, breakdownDenominator(data))), fa(c.percent)) << c.name;
  }
}

TEST(FinanceFigures, ChartTakesTheSixteenNewestOldestFirst) {
  QList<FinanceTransaction> newestFirst;
  // Each share equals its position, so the chart values reveal which items were taken and in what
  // order.
  for (int i = 0; i < 20; ++i) newestFirst << FinanceTransaction{.providerShare = double(i)};
  QList<double> expected;
  for (int i = 15; i >= 0; --i) expected << double(i);
  EXPECT_EQ(incomeChartValues(newestFirst), expected);
  // The sum covers just the charted items: 0 to 15 add up to 120, while all twenty would give 190.
  EXPECT_DOUBLE_EQ(incomeChartSum(newestFirst), 120);
}

}  // namespace
}  // namespace brivel
