// The import page's state: whether the matching service is ready, and the spreadsheet analysis
// (the file read on the pool, its rows sent for matching) whose candidates open the review.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/products/data/local_product_import_spreadsheet_parser.h"
#include "app/features/products/domain/product_import_models.h"

namespace brivel {

class ProductImportRepository;

class ProductImportViewModel : public QObject {
  Q_OBJECT
 public:
  static inline const QString kNothingToMatch = QStringLiteral("در منبع انتخاب\u200cشده محصول قابل تطبیقی پیدا نشد.");
  static inline const QString kUnreadableFile = QStringLiteral("فایل انتخاب\u200cشده خوانده نشد.");
  // The back end's code for a matching service that is switched off.
  static constexpr int kServiceOffCode = 6;

  explicit ProductImportViewModel(std::shared_ptr<ProductImportRepository> repository, QObject* parent = nullptr);

  const std::optional<ProductImportServiceStatus>& status() const { return status_; }
  bool available() const { return status_ && status_->available; }
  bool loading() const { return loading_; }
  bool analyzing() const { return analyzing_; }
  const std::optional<QString>& errorMessage() const { return error_; }

  QCoro::Task<void> initialize() { return refresh(true); }
  QCoro::Task<void> refresh(bool showLoading = false);
  // The candidates to review, or none when there is nothing to review (the reason is the error).
  QCoro::Task<std::optional<QList<ProductImportCandidate>>> analyzeSpreadsheet(QString path);
  void setError(std::exception_ptr error);

 Q_SIGNALS:
  void changed();

 private:
  using Analysis = std::function<QCoro::Task<QList<ProductImportCandidate>>()>;
  QCoro::Task<std::optional<QList<ProductImportCandidate>>> analyze(Analysis task);

  std::shared_ptr<ProductImportRepository> repository_;
  LocalProductImportSpreadsheetParser parser_;
  std::optional<ProductImportServiceStatus> status_;
  bool loading_ = false;
  bool analyzing_ = false;
  std::optional<QString> error_;
};

}  // namespace brivel
