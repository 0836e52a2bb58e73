/*
 * Splits a sentence into number runs and rebuilds it for each frame with the animated runs
 * replaced by values on the way to their targets. The start values live in from_, matched to the
 * runs by position, and eased() says how far the count has come. A new text first freezes the
 * numbers on screen as start values, then replaces the runs and restarts the clock. Nothing counts
 * before the first show event.
 */
#include "app/core/motion/animated_number_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"

namespace brivel {

namespace {

constexpr char16_t kPersianZero = 0x06F0;
constexpr char16_t kArabicIndicZero = 0x0660;
constexpr char16_t kArabicComma = 0x066C;

// Expects a digit of one of the three sets; the last line takes whatever is left as Latin.
int digitOf(QChar ch) {
  const char16_t c = ch.unicode();
  if (c >= kPersianZero && c <= kPersianZero + 9) return c - kPersianZero;
  if (c >= kArabicIndicZero && c <= kArabicIndicZero + 9) return c - kArabicIndicZero;
  return c - u'0';
}

qint64 roundToInt(long double value) { return qint64(std::llround(value)); }

bool anyAnimated(const QList<NumberRun>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const NumberRun& run) { return run.animated; });
}

}  // namespace

QList<NumberRun> findNumberRuns(const QString& text) {
  // A separator belongs to a run only when three digits follow it: "1,234" is one run, while
  // "12,34" gives the two runs "12" and "34".
  static const QRegularExpression pattern(QStringLiteral("[0-9۰-۹٠-٩]+(?:[,٬][0-9۰-۹٠-٩]{3})*"));
  QList<NumberRun> runs;
  auto it = pattern.globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    NumberRun run;
    run.start = match.capturedStart();
    run.length = match.capturedLength();
    const QStringView digits = QStringView(text).mid(run.start, run.length);
    bool persian = false;
    bool arabic = false;
    bool latinComma = false;
    bool arabicComma = false;
    bool fits = true;
    qint64 value = 0;
    int count = 0;
    bool leadingZero = false;
    for (const QChar ch : digits) {
      if (ch == QLatin1Char(',')) {
        latinComma = true;
        continue;
      }
      if (ch.unicode() == kArabicComma) {
        arabicComma = true;
        continue;
      }
      const char16_t c = ch.unicode();
      persian = persian || (c >= kPersianZero && c <= kPersianZero + 9);
      arabic = arabic || (c >= kArabicIndicZero && c <= kArabicIndicZero + 9);
      const int digit = digitOf(ch);
      if (count == 0) leadingZero = digit == 0;
      ++count;
      // Tests before multiplying, as signed overflow is undefined. With 922337203685477580 read so
      // far, a 7 still fits and gives the 64-bit maximum, while an 8 does not.
      if (value > (std::numeric_limits<qint64>::max() - digit) / 10) fits = false;
      if (fits) value = value * 10 + digit;
    }
    // A lone "0" may still count; "05" may not, as its zero would be lost.
    run.animated = fits && !(leadingZero && count > 1);
    run.value = run.animated ? value : 0;
    run.separator = arabicComma ? QChar(kArabicComma) : latinComma ? QChar(u',') : QChar();
    run.digits = persian ? NumberRun::Digits::Persian : arabic ? NumberRun::Digits::ArabicIndic : NumberRun::Digits::Latin;
    runs.append(run);
  }
  return runs;
}

QString formatNumberRun(qint64 value, const NumberRun& run) {
  QString latin = QString::number(value);
  if (!run.separator.isNull()) {
    // Works from the right so that earlier positions stay valid: 1234567 becomes 1234,567 and then
    // 1,234,567. The digit test keeps a separator from following a minus sign.
    for (qsizetype i = latin.size() - 3; i > 0 && latin.at(i - 1).isDigit(); i -= 3) latin.insert(i, run.separator);
  }
  if (run.digits == NumberRun::Digits::Latin) return latin;
  const char16_t zero = run.digits == NumberRun::Digits::Persian ? kPersianZero : kArabicIndicZero;
  for (auto& ch : latin) {
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ch = QChar(char16_t(zero + (ch.unicode() - u'0')));
  }
  return latin;
}

QString numberTextAt(const QString& text, const QList<NumberRun>& runs, const QList<qint64>& from, qreal eased) {
  QString out;
  out.reserve(text.size());
  qsizetype at = 0;
  for (qsizetype k = 0; k < runs.size(); ++k) {
    const auto& run = runs[k];
    out += QStringView(text).mid(at, run.start - at);
    at = run.start + run.length;
    if (!run.animated) {
      out += QStringView(text).mid(run.start, run.length);
      continue;
    }
    // Runs pair up by position alone, so a number that the old text had no partner for counts from
    // 0.
    const qint64 start = k < from.size() ? from[k] : 0;
    // The end value is taken directly, so the last frame shows it without rounding error. Before
    // that, 100 to 200 at 0.25 gives 125.
    const qint64 shown = eased >= 1 ? run.value
                                    : roundToInt(static_cast<long double>(start) +
                                                 static_cast<long double>(run.value - start) * eased);
    out += formatNumberRun(shown, run);
  }
  out += QStringView(text).mid(at);
  return out;
}

AnimatedNumberText::AnimatedNumberText(const QString& text, AppTextStyle style, QWidget* parent)
    : PaintedText(style, parent), text_(text), runs_(findNumberRuns(text)), clock_(new MotionAnimation(kDurationMs, this)) {
  connect(clock_, &QVariantAnimation::valueChanged, this, &AnimatedNumberText::textChanged);
  connect(clock_, &QAbstractAnimation::finished, this, &AnimatedNumberText::textChanged);
  textChanged();
}

qreal AnimatedNumberText::eased() const {
  if (!started_) return 0;
  // Also holds for a shown text without animated runs, whose clock never plays.
  if (clock_->state() == QAbstractAnimation::Stopped) return 1;
  return MotionCurves::standard().valueForProgress(clock_->t());
}

QString AnimatedNumberText::displayText() const { return numberTextAt(text_, runs_, from_, eased()); }

void AnimatedNumberText::setText(const QString& text) {
  if (text == text_) return;
  // Read while the clock and the runs still belong to the old text.
  const long double e = eased();
  QList<qint64> from;
  from.reserve(runs_.size());
  for (qsizetype k = 0; k < runs_.size(); ++k) {
    const qint64 oldFrom = k < from_.size() ? from_[k] : 0;
    // A run at 0.4 of the way from 50 to 100 gives 40 + 30 = 70. Runs that are not animated add a
    // 0 to keep the positions aligned.
    from.append(runs_[k].animated ? roundToInt(runs_[k].value * e) + roundToInt(oldFrom * (1 - e)) : 0);
  }
  from_ = from;
  text_ = text;
  runs_ = findNumberRuns(text);
  if (started_ && anyAnimated(runs_)) {
    clock_->play();
  } else {
    clock_->stop();
  }
  textChanged();
}

void AnimatedNumberText::jumpTo(const QString& text) {
  // The same text in the middle of a count still has to be brought to its end, hence the check of
  // the clock.
  if (text == text_ && clock_->state() == QAbstractAnimation::Stopped) return;
  clock_->stop();
  text_ = text;
  runs_ = findNumberRuns(text);
  from_.clear();
  textChanged();
}

void AnimatedNumberText::showEvent(QShowEvent* event) {
  PaintedText::showEvent(event);
  // Only the first show starts the count; hiding and showing again leaves the numbers alone.
  if (started_) return;
  started_ = true;
  if (anyAnimated(runs_)) clock_->play();
  textChanged();
}

}  // namespace brivel
