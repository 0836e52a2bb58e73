// The shelf scan's state, without widgets: up to 12 photos, each prepared and analysed on its own,
// at most two analyses at a time in the order the photos were queued; a photo removed or analysed
// again while its analysis runs; and the end of the scan, which reports what the catalogue lacks.
//
// A photo is shared with its running analysis, so an analysis of a removed photo writes into its
// own record only and is dropped with it.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/features/products/data/product_import_repository.h"
#include "app/features/products/data/shelf_scan.h"

namespace brivel {

enum class ShelfShotStatus { analyzing, done, failed };

struct ShelfShot {
  int id = 0;
  ProductImportImage file;  // the prepared PNG "shelf-<id>.png", or the picked file
  QByteArray bytes;         // what the photo shows
  double aspect = 0.75;
  ShelfShotStatus status = ShelfShotStatus::analyzing;
  QList<ProductImportCandidate> candidates;
  std::optional<QString> error;
};
using ShelfShotPtr = QSharedPointer<ShelfShot>;

class ShelfScanState : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxShots = 12;
  static constexpr int kParallel = 2;
  static inline const QString kTransportFallback = QStringLiteral("ارتباط با سرویس تحلیل برقرار نشد.");
  static inline const QString kAnalyzeFailed = QStringLiteral("تحلیل این عکس ناموفق بود.");
  static inline const QString kReportFailed = QStringLiteral("ثبت محصولات ناموجود در کاتالوگ ناموفق بود.");
  // A picked file that could not be read: the adding stops there.
  static QString unreadableText(const QString& fileName);

  ShelfScanState(std::shared_ptr<ProductImportRepository> source, std::shared_ptr<MissingProductRepository> missing, QObject* parent = nullptr);
  ~ShelfScanState() override;

  const QList<ShelfShotPtr>& shots() const { return jobs_; }
  int running() const { return running_; }
  int queued() const { return int(queue_.size()); }
  bool finishing() const { return finishing_; }
  const std::optional<int>& viewingId() const { return viewingId_; }
  ShelfShotPtr viewing() const;
  int room() const { return std::max(0, kMaxShots - int(jobs_.size())); }
  bool anyAnalyzing() const;
  // The candidates of the analysed photos, one per product.
  QList<ProductImportCandidate> merged() const;

  // The first `room()` files, one after another, up to the first that cannot be read.
  QCoro::Task<void> addFiles(QStringList paths);
  // False when the file could not be read; nothing is added then.
  QCoro::Task<bool> addShot(QString path);
  // Why the last adding stopped early; cleared when photos are added again.
  const std::optional<QString>& addError() const { return addError_; }
  // A photo already in memory (a camera's still), sent under `name` when it cannot be prepared.
  QCoro::Task<void> addPhoto(QString name, QByteArray bytes);
  void remove(int id);
  void retry(int id);
  void view(std::optional<int> id);
  // Reports what the catalogue lacks; none when the scan is already finishing.
  QCoro::Task<std::optional<ShelfScanOutcome>> finish();

 Q_SIGNALS:
  void changed();

 private:
  void enqueue(const ShelfShotPtr& shot);
  void pump();
  QCoro::Task<void> analyze(ShelfShotPtr shot);

  std::shared_ptr<ProductImportRepository> source_;
  std::shared_ptr<MissingProductRepository> missing_;
  QList<ShelfShotPtr> jobs_;
  QList<ShelfShotPtr> queue_;
  int running_ = 0;
  int nextId_ = 1;
  std::optional<int> viewingId_;
  bool finishing_ = false;
  // Photos between their pick and their place on the list (prepared on the pool).
  int preparing_ = 0;
  std::optional<QString> addError_;
};

}  // namespace brivel
