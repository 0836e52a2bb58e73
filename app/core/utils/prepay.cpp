/*
 * Works out the smallest prepayment for a total and share, and builds the Persian error and hint
 * from that same minimum, so the messages and the check agree.
 */
#include "app/core/utils/prepay.h"

#include "app/core/utils/digits.h"

#include <cmath>

namespace brivel {

// The negated comparison also turns a NaN percent into 0. A total of 1005 at 10% is 100.5 and
// rounds up to 101.
qint64 minPrepay(qint64 total, double percent) {
  if (total <= 0 || !(percent > 0)) return 0;
  // The small subtraction keeps exact products (1000 × 10%) from rounding up.
  return qint64(std::ceil(double(total) * percent / 100.0 - 0.000001));
}

bool prepayNeedsFix(qint64 prepay, qint64 total, double percent) {
  return prepay > 0 && prepay < total && prepay < minPrepay(total, percent);
}

// An amount of 0 or less counts as not typed and gives no error. For 1000 at 15%, 1001 is above
// the total, 149 is below the minimum of 150, and 150 passes.
QString prepayError(qint64 prepay, qint64 total, double percent) {
  if (prepay <= 0 || total <= 0) return {};
  if (total < prepay) {
    return QStringLiteral(u"پیش\u200cپرداخت نمی\u200cتواند بیشتر از کل مبلغ (") +
           formatPersianNumber(double(total)) + QStringLiteral(u" تومان) باشد.");
  }
  const qint64 minimum = minPrepay(total, percent);
  if (prepay < minimum) {
    return QStringLiteral(u"پیش\u200cپرداخت باید حداقل ") + formatPersianNumber(double(minimum)) +
           QStringLiteral(u" تومان (") + formatPersianNumber(percent) +
           QStringLiteral(u"٪ مبلغ کل، سهم بریول) باشد.");
  }
  return {};
}

QString prepayHint(qint64 total, double percent) {
  if (total < 1) return {};
  const QString maximum =
      QStringLiteral(u"حداکثر: ") + formatPersianNumber(double(total)) + QStringLiteral(u" تومان");
  const qint64 minimum = minPrepay(total, percent);
  // Without a share there is no lower bound to show, so only the maximum appears.
  if (minimum < 1) return maximum + QStringLiteral(u" · خالی = پرداخت کامل");
  return QStringLiteral(u"حداقل: ") + formatPersianNumber(double(minimum)) +
         QStringLiteral(u" تومان (") + formatPersianNumber(percent) +
         QStringLiteral(u"٪، سهم بریول) · ") + maximum + QStringLiteral(u" · خالی = پرداخت کامل");
}

qint64 sentPrepay(qint64 prepay, qint64 fallback) { return prepay > 0 ? prepay : fallback; }

}  // namespace brivel
