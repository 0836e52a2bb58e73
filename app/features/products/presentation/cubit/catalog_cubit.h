// The catalogue's state: pages of the platform catalogue under the seller's search, brand,
// category and sort, which of them the store already sells, the filter choices (read once), and
// adding a product's varieties to the store. Every load counts a generation: the answers of
// older loads, and of further pages asked for before a newer load began, are dropped.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/products/data/models/product.h"

namespace brivel {

class ProductRepository;

struct CatalogState {
  enum class Kind { initial, loading, loaded, error };
  Kind kind = Kind::initial;
  QList<Product> products;
  QSet<QString> addedCodes;
  QSet<qint64> addingIds;
  qint64 totalCount = 0;
  bool hasMore = false;
  bool isLoadingMore = false;
  bool isRefreshing = false;
  std::optional<QString> errorMessage;
  // error: reading the first page failed while nothing was shown.
  QString message;
};

class CatalogCubit : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 40;
  static constexpr int kStorePageSize = 200;

  explicit CatalogCubit(std::shared_ptr<ProductRepository> repository, QObject* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> loadMore();
  QCoro::Task<void> search(QString text);
  QCoro::Task<void> selectSort(CatalogSort sort);
  QCoro::Task<void> selectBrand(std::optional<qint64> id);
  QCoro::Task<void> selectCategory(std::optional<qint64> id);
  QCoro::Task<void> clearFilters();
  // True once the server holds the items; never throws.
  QCoro::Task<bool> addItemsToStore(QList<SellerProductItem> items, Product product);
  QCoro::Task<QList<SellerProductItem>> loadProductItems(qint64 productId);

  const CatalogState& state() const { return state_; }
  const QString& query() const { return query_; }
  std::optional<qint64> brandId() const { return brandId_; }
  std::optional<qint64> categoryId() const { return categoryId_; }
  CatalogSort sort() const { return sort_; }
  const QList<CatalogFilterOption>& brands() const { return brands_; }
  const QList<CatalogFilterOption>& categories() const { return categories_; }
  int activeFilterCount() const { return int(brandId_.has_value()) + int(categoryId_.has_value()); }
  std::optional<QString> selectedBrandName() const { return optionName(brands_, brandId_); }
  std::optional<QString> selectedCategoryName() const { return optionName(categories_, categoryId_); }
  // The name of the option with that id, looked up depth first.
  static std::optional<QString> optionName(const QList<CatalogFilterOption>& options, std::optional<qint64> id);

 Q_SIGNALS:
  // Once per published state, so each state carrying an error message is told once.
  void changed();

 private:
  void publish(CatalogState state);

  std::shared_ptr<ProductRepository> repository_;
  // Adds whose outcome stayed unknown: adding again reads before it sends.
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
  CatalogState state_;
  QString query_;
  std::optional<qint64> brandId_;
  std::optional<qint64> categoryId_;
  CatalogSort sort_ = CatalogSort::newest;
  int page_ = 1;
  bool loadingMore_ = false;
  bool storeCodesLoaded_ = false;
  quint64 generation_ = 0;
  QList<CatalogFilterOption> brands_;
  QList<CatalogFilterOption> categories_;
  QSet<QString> addedCodes_;
};

}  // namespace brivel
