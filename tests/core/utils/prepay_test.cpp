/*
 * Checks the prepayment rules: the smallest amount allowed for a total and a percentage, the texts
 * that explain it, and the amount finally sent. Zero stands for an empty field, which is no error
 * and is replaced by the fallback on sending.
 */
#include "app/core/utils/prepay.h"

#include "tests/core/utils/qt_print.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(Prepay, MinimumIsThePlatformShareRoundedUpButExactProductsStay) {
  struct Case {
    qint64 total;
    double percent;
    // A fraction goes up: 10% of 1001 is 100.1, so 101, and 33.3% of 3 is 0.999, so 1. Negative
    // totals or percentages give 0.
    qint64 minimum;
  } const cases[] = {
      {1000, 10, 100},  // not 101
      {999, 10, 100},   {1001, 10, 101},  {1000, 12.5, 125}, {100000, 7, 7000},
      {3, 33.3, 1},     {1000, 0, 0},     {0, 10, 0},        {-500, 10, 0},
      {1000, -5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(minPrepay(c.total, c.percent), c.minimum) << c.total << " " << c.percent;
  }
}

TEST(Prepay, OnlyAPrepaymentBetweenZeroAndTheMinimumNeedsFixing) {
  EXPECT_TRUE(prepayNeedsFix(50, 1000, 10));
  EXPECT_FALSE(prepayNeedsFix(100, 1000, 10));
  EXPECT_FALSE(prepayNeedsFix(0, 1000, 10));
  // 200% of 40 would be 80, more than can be paid.
  EXPECT_FALSE(prepayNeedsFix(40, 40, 200));  // the whole total is never too little
}

TEST(Prepay, ErrorsAndHintsShowPersianNumbers) {
  struct Case {
    qint64 prepay;
    qint64 total;
    double percent;
    // The upper limit has its own text: 1500 passes the minimum of 100 but exceeds the total of
    // 1000.
    QString error;
  } const cases[] = {
      {0, 1000, 10, QString()},  // an empty field is never an error
      {50, 0, 10, QString()},
      {100, 1000, 10, QString()},
      {1500, 1000000, 10,
       QStringLiteral(u"پیش\u200cپرداخت باید حداقل ۱۰۰٬۰۰۰ تومان (۱۰٪ مبلغ کل، سهم بریول) باشد.")},
      {1500, 1000, 10,
       QStringLiteral(u"پیش\u200cپرداخت نمی\u200cتواند بیشتر از کل مبلغ (۱٬۰۰۰ تومان) باشد.")},
      {10, 1000, 12.5,
       QStringLiteral(u"پیش\u200cپرداخت باید حداقل ۱۲۵ تومان (۱۲٫۵٪ مبلغ کل، سهم بریول) باشد.")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepayError(c.prepay, c.total, c.percent), c.error) << c.prepay << "/" << c.total;
  }

  EXPECT_EQ(prepayHint(0, 10), QString());
  EXPECT_EQ(prepayHint(1000000, 0),
            QStringLiteral(u"حداکثر: ۱٬۰۰۰٬۰۰۰ تومان · خالی = پرداخت کامل"));
  EXPECT_EQ(prepayHint(1000000, 10),
            QStringLiteral(u"حداقل: ۱۰۰٬۰۰۰ تومان (۱۰٪، سهم بریول) · حداکثر: ۱٬۰۰۰٬۰۰۰ تومان · "
                           u"خالی = پرداخت کامل"));
}

TEST(Prepay, AnEmptyPrepaymentIsSentAsTheFallback) {
  EXPECT_EQ(sentPrepay(0, 5000), 5000);
  // A negative amount is treated like an empty field.
  EXPECT_EQ(sentPrepay(-1, 5000), 5000);
  EXPECT_EQ(sentPrepay(300, 5000), 300);
}

}  // namespace
}  // namespace brivel
