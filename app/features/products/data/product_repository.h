// The client of the seller's products: the store's own items under "/api/Seller/ProductItem" and
// the platform catalogue ("/api/Product", "/api/Brand", "/api/Category/label/products"). It keeps
// no state of its own and may be shared.
//
// A refused list read (the store's items, a catalogue page, one product's items) fails with the
// envelope's message instead of reading as empty; the brand and category readers stay tolerant.
// Saving a product's items is sent at most once per outcome: a lost answer is settled by reading
// the product's items back.
#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/utils/message_error.h"
#include "app/features/products/data/models/product.h"

namespace brivel {

class HttpClient;

// A reply that is not shaped like the record asked for.
class ProductFormatError : public MessageError {
 public:
  using MessageError::MessageError;
};

class ProductRepository {
 public:
  static inline const QString kItemsPath = QStringLiteral("/api/Seller/ProductItem");
  static inline const QString kItemsOfProductPath = QStringLiteral("/api/Seller/ProductItem/id");
  static inline const QString kCatalogPath = QStringLiteral("/api/Product");
  static inline const QString kBrandsPath = QStringLiteral("/api/Brand");
  static inline const QString kCategoriesPath = QStringLiteral("/api/Category/label/products");
  static inline const QString kFailed = QStringLiteral("عملیات روی محصول ناموفق بود.");
  static constexpr int kAllProductsPageSize = 1000;
  static constexpr int kAllProductsMaxPages = 50;

  explicit ProductRepository(HttpClient& client) : client_(client) {}

  // Every product of the store, one entry per catalogue product (active when any of its items is).
  QCoro::Task<QList<Product>> getAllProducts();
  QCoro::Task<ProductListResponse> getProducts(int pageSize, int pageIndex = 1);
  QCoro::Task<ProductListResponse> searchCatalog(int pageSize, std::optional<QString> query, std::optional<qint64> brandId,
                                                 std::optional<qint64> categoryId, int pageIndex = 1,
                                                 CatalogSort sort = CatalogSort::newest);
  QCoro::Task<QList<CatalogFilterOption>> getBrands();
  QCoro::Task<CatalogFilterData> getCatalogFilterData();
  QCoro::Task<QList<SellerProductItem>> getSellerProductItems(qint64 productId);
  QCoro::Task<std::optional<ProductAvailability>> getAvailability(qint64 productId);
  // Completes once the server holds the items. With `doubts`, an earlier save of this product
  // whose outcome stayed unknown is read back before anything is sent.
  QCoro::Task<void> updateStoreProductItems(qint64 productId, QList<SellerProductItem> items, WriteDoubts* doubts = nullptr);
  QCoro::Task<Product> getCatalogProduct(qint64 productId);

  // The readers, public for the tests and the fuzz target.
  static QList<CatalogFilterOption> parseBrandOptions(const QJsonValue& body);
  static QList<CatalogFilterOption> parseCategoryOptions(const QJsonValue& body);
  static QList<SellerProductItem> parseSellerProductItems(const QJsonValue& body);
  static std::optional<ProductAvailability> parseAvailability(const QJsonValue& body);
  static Product parseCatalogProduct(const QJsonValue& body);
  // Adds `page` to `merged` (ids in `index`): a product seen before keeps its place and data and
  // becomes active when either is.
  static void mergeStorePage(QList<Product>& merged, QHash<qint64, qsizetype>& index, const QList<Product>& page);
  // ApiException with the first message's "item1", else kFailed, when "isSuccess" is false.
  static void throwIfFailed(const QJsonValue& body);
  // The save's body.
  static QByteArray itemsBody(qint64 productId, const QList<SellerProductItem>& items);
  // Whether the items read back hold every item that was sent.
  static bool holdsItems(const QList<SellerProductItem>& read, const QList<SellerProductItem>& sent);

 private:
  HttpClient& client_;
};

}  // namespace brivel
