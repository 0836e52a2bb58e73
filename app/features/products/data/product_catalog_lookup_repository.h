// What the import review asks of the catalogue about a product: which varieties the store has or
// can have, and how the product looks in the catalogue. One look-up lives as long as one review.
//
// A product's preview is read once per look-up and its future shared by every caller (a failed
// read is not tried again); variety reads of a product that overlap share one request. At most
// kMaxInFlight requests of a look-up run at a time; the rest wait their turn.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>

#include <deque>
#include <memory>
#include <optional>

#include "app/core/platform/shared_task.h"
#include "app/features/products/domain/product_import_models.h"

namespace brivel {

class HttpClient;
class ProductRepository;
struct SellerProductItem;

class ProductCatalogLookupRepository : public std::enable_shared_from_this<ProductCatalogLookupRepository> {
 public:
  static constexpr int kMaxInFlight = 6;

  static std::shared_ptr<ProductCatalogLookupRepository> create(HttpClient& client);
  ~ProductCatalogLookupRepository();

  QCoro::Task<QList<ProductImportVariantOption>> variantsFor(qint64 productId);
  // Product id to preview, for the products that could be read, in the options' order.
  QCoro::Task<QList<QPair<qint64, ProductCatalogPreview>>> resolve(QList<ProductImportMatchOption> options);

  static ProductImportVariantOption variantOf(const SellerProductItem& item);
  int inFlight() const { return inFlight_; }
  int peakInFlight() const { return peak_; }

 private:
  explicit ProductCatalogLookupRepository(HttpClient& client);
  using Preview = std::optional<ProductCatalogPreview>;
  using Variants = QList<ProductImportVariantOption>;

  QCoro::Task<void> acquire();
  void release();
  static QCoro::Task<Preview> readPreview(std::shared_ptr<ProductCatalogLookupRepository> self, qint64 productId);
  static QCoro::Task<Variants> readVariants(std::shared_ptr<ProductCatalogLookupRepository> self, qint64 productId);

  std::unique_ptr<ProductRepository> products_;
  QHash<qint64, std::shared_ptr<SharedTask<Preview>>> previewCache_;
  QHash<qint64, std::shared_ptr<SharedTask<Variants>>> variantReads_;
  int inFlight_ = 0;
  int peak_ = 0;
  std::deque<std::shared_ptr<SharedTaskSignal>> waiting_;
};

}  // namespace brivel
