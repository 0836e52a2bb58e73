// The missing products page's state: the store's reports, their catalogue check and every edit
// the page and its sheet make. Each edit answers none on success, else the sentence to show.
//
// The catalogue check searches each open report's name, four at a time, and publishes a new
// match map after every answer; a newer check or the page's end drops what an older one finds.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/products/data/missing_product_repository.h"

namespace brivel {

class ProductRepository;

struct MissingProductSaveResult {
  std::optional<QString> message;
  // How many of the uploads, from the first, the server holds: a retry sends only the rest.
  int uploaded = 0;
};

// The page's filters: a status (none for all), reports the catalogue carries, and a search over
// the name, brand and variety.
struct MissingProductsFilter {
  std::optional<MissingProductStatus> status;
  bool catalogOnly = false;
  QString search;
  bool passes(const MissingProduct& report, const QHash<qint64, CatalogMatch>& matches) const;
  // The same with the search's key and the report's (`haystackKey`) worked out beforehand.
  bool passesKeyed(const MissingProduct& report, const QHash<qint64, CatalogMatch>& matches, const QString& searchKey, const QString& reportKey) const;
  // What the search looks in: name, brand and variety.
  static QString haystackKey(const MissingProduct& report);
};

// The stat tiles, over every report whatever the filters.
struct MissingProductCounts {
  int needWork = 0;
  int submitted = 0;
  int approved = 0;
  int inCatalog = 0;
  static MissingProductCounts of(const QList<MissingProduct>& items, int catalogMatchCount);
};

class MissingProductsViewModel : public QObject {
  Q_OBJECT
 public:
  using CatalogSearch = std::function<QCoro::Task<QList<CatalogMatch>>(QString name)>;
  static inline const QString kLoadFallback = QStringLiteral("دریافت فهرست ناموفق بود.");
  static inline const QString kSaveFallback = QStringLiteral("ذخیرهٔ محصول ناموفق بود.");
  static inline const QString kSubmitFallback = QStringLiteral("ارسال برای بررسی ناموفق بود.");
  static inline const QString kRemoveFallback = QStringLiteral("حذف محصول ناموفق بود.");
  static inline const QString kDeletePictureFallback = QStringLiteral("حذف تصویر ناموفق بود.");
  static constexpr int kCatalogWorkers = 4;

  MissingProductsViewModel(std::shared_ptr<MissingProductRepository> repository, CatalogSearch search, QObject* parent = nullptr);
  ~MissingProductsViewModel() override;

  const QList<MissingProduct>& items() const { return items_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const QHash<qint64, CatalogMatch>& catalogMatches() const { return matches_; }
  int catalogMatchCount() const { return int(matches_.size()); }
  std::optional<MissingProduct> find(qint64 id) const;

  QCoro::Task<void> load();
  // The report of this name after the list is read again; a failed report throws.
  QCoro::Task<std::optional<MissingProduct>> create(QString name);
  // The update, then each upload in order. When a step fails, what went through is kept: the
  // list shows the latest record and `uploaded` says which pictures the server holds.
  QCoro::Task<MissingProductSaveResult> save(MissingProduct product, QList<MissingProductUpload> uploads);
  QCoro::Task<MissingProductSaveResult> submit(MissingProduct product, QList<MissingProductUpload> uploads);
  QCoro::Task<std::optional<QString>> remove(MissingProduct product);
  QCoro::Task<std::optional<QString>> deletePicture(MissingProduct product, qint64 pictureId);
  // Stops the catalogue check: what is still in flight publishes nothing.
  void dispose();

  // The running check, to wait for it; finished when none runs.
  QCoro::Task<void> checkCatalog();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<void> catalogWorker(int generation, QList<MissingProduct> pending, std::shared_ptr<int> cursor);
  void replace(const MissingProduct& record);

  std::shared_ptr<MissingProductRepository> repository_;
  CatalogSearch search_;
  QList<MissingProduct> items_;
  bool loading_ = false;
  std::optional<QString> error_;
  QHash<qint64, CatalogMatch> matches_;
  int generation_ = 0;
  bool disposed_ = false;
};

// The platform catalogue searched by name: the first page of its products as matches.
MissingProductsViewModel::CatalogSearch catalogSearchOver(std::shared_ptr<ProductRepository> products);

}  // namespace brivel
