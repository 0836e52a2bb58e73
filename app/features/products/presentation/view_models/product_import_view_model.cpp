/*
 * Guards and reports the page's two asynchronous jobs, the service check and the spreadsheet
 * analysis. refresh() fills status_, and analyze() turns work away until that status says the
 * service is available, so a successful refresh() has to come first. analyzeSpreadsheet() builds
 * the job and hands it to analyze(), which keeps the busy flag, the error and the empty-result
 * case. Failures of both jobs meet in setError(), which picks the text and leaves the signal to
 * its caller.
 */
#include "app/features/products/presentation/view_models/product_import_view_model.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/platform/on_pool.h"
#include "app/features/products/data/product_import_repository.h"

namespace brivel {

ProductImportViewModel::ProductImportViewModel(std::shared_ptr<ProductImportRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

// Rethrows the stored exception so that the catch clauses can sort it by type. The service-off
// code also overwrites status_, which closes analyze() until a refresh() brings back an available
// status.
void ProductImportViewModel::setError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ProductImportException& e) {
    if (e.code() == kServiceOffCode) status_ = ProductImportServiceStatus::unavailable();
    error_ = e.message();
  } catch (const HttpError& e) {
    error_ = ApiFailure::fromDio(e, ProductImportRepository::kNetworkFallback).message();
  } catch (...) {
    error_ = errorText(error);
  }
}

QCoro::Task<void> ProductImportViewModel::refresh(bool showLoading) {
  if (loading_) co_return;
  QPointer<ProductImportViewModel> self(this);
  const std::shared_ptr<ProductImportRepository> repository = repository_;
  loading_ = showLoading;
  if (showLoading) Q_EMIT changed();
  std::optional<ProductImportServiceStatus> status;
  std::exception_ptr failure;
  try {
    status = co_await repository->getStatus();
  } catch (...) {
    failure = std::current_exception();
  }
  // The object may have been destroyed during the await, so no member is touched before this
  // check.
  if (!self) co_return;
  if (status) {
    status_ = status;
    error_.reset();
  } else {
    // The earlier status_ stays unless the failure carries the service-off code, so one lost
    // refresh does not block the analysis.
    setError(failure);
  }
  loading_ = false;
  Q_EMIT changed();
}

QCoro::Task<std::optional<QList<ProductImportCandidate>>> ProductImportViewModel::analyze(Analysis task) {
  if (analyzing_ || !available()) co_return std::nullopt;
  QPointer<ProductImportViewModel> self(this);
  analyzing_ = true;
  error_.reset();
  Q_EMIT changed();
  QList<ProductImportCandidate> candidates;
  std::exception_ptr failure;
  try {
    // The task is a by-value parameter and so lives in this coroutine's frame: the lambda's
    // captures, which its own coroutine reads after suspending, last until the await ends.
    candidates = co_await task();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  analyzing_ = false;
  if (failure) setError(failure);
  else if (candidates.isEmpty()) error_ = kNothingToMatch;
  Q_EMIT changed();
  if (failure || candidates.isEmpty()) co_return std::nullopt;
  co_return candidates;
}

QCoro::Task<std::optional<QList<ProductImportCandidate>>> ProductImportViewModel::analyzeSpreadsheet(QString path) {
  const std::shared_ptr<ProductImportRepository> repository = repository_;
  const LocalProductImportSpreadsheetParser parser = parser_;
  Analysis task = [repository, parser, path]() -> QCoro::Task<QList<ProductImportCandidate>> {
    // Reading a long workbook takes a while: off the UI thread, under the overlay.
    QFuture<QList<ProductImportSourceRow>> parsed = onPool([parser, path] {
      return parser.parse(QFileInfo(path).fileName(), [&path]() -> QByteArray {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw ProductImportException(kUnreadableFile);
        return file.readAll();
      });
    });
    const QList<ProductImportSourceRow> rows = co_await parsed;
    QCoro::Task<QList<ProductImportCandidate>> sent = repository->analyze(ProductImportSource::excel, QList<ProductImportImage>(), rows);
    co_return co_await std::move(sent);
  };
  co_return co_await analyze(std::move(task));
}

}  // namespace brivel
