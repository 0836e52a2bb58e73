// The stock spreadsheet reader on a 10,000-row list that LibreOffice Calc exported, as XLSX and
// as CSV: the whole read from the file's bytes to the rows, as the import runs it (goal: under
// 1 s for the XLSX in a release build).
#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdlib>

#include "app/features/products/data/local_product_import_spreadsheet_parser.h"

namespace {

using brivel::LocalProductImportSpreadsheetParser;

QByteArray fixture(const char* name) {
  QFile file(QStringLiteral(BRIVEL_STOCK_FIXTURES "/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  return file.readAll();
}

void readList(benchmark::State& state, const char* name) {
  const QByteArray bytes = fixture(name);
  const QString fileName = QLatin1String(name);
  const LocalProductImportSpreadsheetParser parser;
  qsizetype rows = 0;
  for (auto _ : state) {
    const auto result = parser.parse(fileName, bytes);
    rows = result.size();
    benchmark::DoNotOptimize(result.constData());
  }
  if (rows != 10000) state.SkipWithError("the list did not give 10,000 rows");
  state.counters["rows"] = double(rows);
  state.counters["bytes"] = double(bytes.size());
}

void Xlsx10000Rows(benchmark::State& state) { readList(state, "stock_10000.xlsx"); }
BENCHMARK(Xlsx10000Rows)->Unit(benchmark::kMillisecond);

void Csv10000Rows(benchmark::State& state) { readList(state, "stock_10000.csv"); }
BENCHMARK(Csv10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
