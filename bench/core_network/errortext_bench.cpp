// The cost of turning failures into sentences: errorText over a failure with a large body, and
// the redacted report of such a body.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"

namespace {

brivel::HttpError largeFailure() {
  QJsonArray rows;
  // The index is padded to seven digits, so row 42 has the mobile 09120000042 and all numbers are
  // equally long.
  for (int i = 0; i < 2000; ++i)
    rows.append(QJsonObject{{QStringLiteral("id"), i},
                            {QStringLiteral("mobile"), QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0'))},
                            {QStringLiteral("title"), QStringLiteral("سفارش شمارهٔ %1").arg(i)}});
  brivel::HttpRequestOptions request;
  request.url = QUrl(QStringLiteral("https://api.example/api/Seller/ProductOrder?PageIndex=1&PageSize=2000"));
  brivel::HttpResponse response;
  // Copied after the url is set, so the response carries the same request as the error itself.
  response.request = request;
  response.statusCode = 500;
  response.data = QJsonObject{{QStringLiteral("isSuccess"), false},
                              {QStringLiteral("message"), QStringLiteral("خطای داخلی سرور")},
                              {QStringLiteral("data"), rows}};
  return brivel::HttpError(brivel::HttpErrorType::BadResponse, request, response, QStringLiteral("failed"));
}

void BM_ErrorTextOfLargeFailure(benchmark::State& state) {
  // The body is built and wrapped once, outside the loop; only errorText is timed.
  const auto error = std::make_exception_ptr(largeFailure());
  for (auto _ : state) benchmark::DoNotOptimize(brivel::errorText(error));
}
BENCHMARK(BM_ErrorTextOfLargeFailure);

void BM_ReportOfLargeFailure(benchmark::State& state) {
  const brivel::HttpError error = largeFailure();
  // The conversion by fromDio is inside the loop, so the time covers making the ApiFailure as well
  // as its report.
  for (auto _ : state) benchmark::DoNotOptimize(brivel::ApiFailure::fromDio(error).report());
}
// No unit is set here, so the library reports nanoseconds.
BENCHMARK(BM_ReportOfLargeFailure);

}  // namespace

BENCHMARK_MAIN();
