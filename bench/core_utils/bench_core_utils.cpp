// Cost of the value helpers that every list row calls: Jalali dates and digit conversion.
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/jalali.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

namespace {

using namespace brivel;

void FormatJalaliZoned(benchmark::State& state) {
  // Has a zone and seven fractional digits. At Tehran's +03:30 this instant is 00:30 on 21 March,
  // a day later than the date in the text.
  const QString text = QStringLiteral("2024-03-20T21:00:00.1234567Z");
  for (auto _ : state) benchmark::DoNotOptimize(formatJalali(text));
}
BENCHMARK(FormatJalaliZoned);

void FormatJalaliZoneless(benchmark::State& state) {
  // The same clock time without zone or fraction, to be compared with FormatJalaliZoned.
  const QString text = QStringLiteral("2024-03-20T21:00:00");
  for (auto _ : state) benchmark::DoNotOptimize(formatJalali(text));
}
BENCHMARK(FormatJalaliZoneless);

void JalaliDateText(benchmark::State& state) {
  // The last day of a Jalali leap year, 30 Esfand 1403.
  const QDate date(2025, 3, 20);
  for (auto _ : state) benchmark::DoNotOptimize(jalaliDateText(date));
}
BENCHMARK(JalaliDateText);

void FormatTehranDateTime(benchmark::State& state) {
  // Parsed outside the loop, so only the formatting is timed. The instant is exactly midnight in
  // Tehran, 00:00 on 21 March.
  const QDateTime instant = parseUtc(QStringLiteral("2024-03-20T20:30:00Z"));
  for (auto _ : state) benchmark::DoNotOptimize(formatTehranDateTime(instant));
}
BENCHMARK(FormatTehranDateTime);

void ParseUtc(benchmark::State& state) {
  // No zone and six fractional digits.
  const QString text = QStringLiteral("2024-05-01T08:30:00.123456");
  for (auto _ : state) benchmark::DoNotOptimize(parseUtc(text));
}
BENCHMARK(ParseUtc);

void ToLatinDigitsPersian(benchmark::State& state) {
  // Persian digits mixed with letters, spaces and a thousands separator, so not every character
  // needs converting.
  const QString text = QStringLiteral(u"۰۹۱۲ ۳۴۵ ۶۷۸۹ قیمت ۱۲٬۵۰۰ تومان");
  for (auto _ : state) benchmark::DoNotOptimize(toLatinDigits(text));
}
BENCHMARK(ToLatinDigitsPersian);

// The common case: nothing to convert.
void ToLatinDigitsLatin(benchmark::State& state) {
  // The same phone number and price as in ToLatinDigitsPersian, already in Latin digits.
  const QString text = QStringLiteral("0912 345 6789 price 12,500 toman");
  for (auto _ : state) benchmark::DoNotOptimize(toLatinDigits(text));
}
BENCHMARK(ToLatinDigitsLatin);

void ParseAmount(benchmark::State& state) {
  // Persian digits, two separators and a trailing word around the amount 12,500,000.
  const QString text = QStringLiteral(u"۱۲٬۵۰۰٬۰۰۰ تومان");
  for (auto _ : state) benchmark::DoNotOptimize(parseAmount(text));
}
BENCHMARK(ParseAmount);

void FormatAmount(benchmark::State& state) {
  double amount = 1234567.6;
  for (auto _ : state) benchmark::DoNotOptimize(formatAmount(amount));
}
BENCHMARK(FormatAmount);

void FormatPersianNumber(benchmark::State& state) {
  // The fraction .25 is exact in binary, unlike the .6 that FormatAmount is given.
  for (auto _ : state) benchmark::DoNotOptimize(formatPersianNumber(1234567.25));
}
BENCHMARK(FormatPersianNumber);

}  // namespace

BENCHMARK_MAIN();
