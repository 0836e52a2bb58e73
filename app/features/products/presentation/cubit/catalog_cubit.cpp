/*
 * Keeps the catalogue's filters, its paged product list and the keys of products the store already
 * has, and publishes them as a whole CatalogState. A changed search, sort, brand or category sets
 * its field and runs load(), which starts again at page 1, while loadMore() merges in the
 * following page. Requests can overlap, so load() raises generation_ and list answers carrying an
 * older number are dropped. The cubit may be destroyed while a request runs, so coroutines that
 * touch it afterwards check a QPointer first.
 */
#include "app/features/products/presentation/cubit/catalog_cubit.h"

#include <QHash>
#include <QPointer>

#include "app/core/network/api_failure.h"
#include "app/features/products/data/product_repository.h"

namespace brivel {

CatalogCubit::CatalogCubit(std::shared_ptr<ProductRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

// The state is replaced before the signal, so a directly connected slot already reads the new one.
void CatalogCubit::publish(CatalogState state) {
  state_ = std::move(state);
  Q_EMIT changed();
}

std::optional<QString> CatalogCubit::optionName(const QList<CatalogFilterOption>& options, std::optional<qint64> id) {
  if (!id) return std::nullopt;
  for (const CatalogFilterOption& o : options) {
    if (o.id == *id) return o.name;
    // Searches depth first: an option's whole subtree is looked through before its next sibling,
    // and the first match ends the search.
    if (auto inner = optionName(o.children, id)) return inner;
  }
  return std::nullopt;
}

QCoro::Task<void> CatalogCubit::load() {
  QPointer<CatalogCubit> self(this);
  const quint64 generation = ++generation_;
  page_ = 1;
  // A loaded list stays visible while it is refreshed; from any other state the loading state
  // takes over.
  if (state_.kind == CatalogState::Kind::loaded) {
    CatalogState next = state_;
    next.isRefreshing = true;
    next.errorMessage.reset();
    publish(std::move(next));
  } else {
    publish(CatalogState{.kind = CatalogState::Kind::loading});
  }
  // Filters and repository are copied before the first suspension. The request then keeps its own
  // values if a filter changes, and the repository outlives the cubit if that is destroyed.
  const std::shared_ptr<ProductRepository> repository = repository_;
  const std::optional<QString> query = query_.isEmpty() ? std::nullopt : std::optional(query_);
  const std::optional<qint64> brand = brandId_;
  const std::optional<qint64> category = categoryId_;
  const CatalogSort sort = sort_;
  const bool firstTime = !storeCodesLoaded_;
  std::optional<ProductListResponse> page;
  std::exception_ptr failure;
  try {
    if (firstTime) {
      // QCoro tasks start when called, so both requests are under way before either is awaited.
      QCoro::Task<ProductListResponse> store = repository->getProducts(kStorePageSize, 1);
      QCoro::Task<CatalogFilterData> filters = repository->getCatalogFilterData();
      std::exception_ptr storeFailure;
      std::optional<ProductListResponse> storePage;
      try {
        storePage = co_await std::move(store);
      } catch (...) {
        storeFailure = std::current_exception();
      }
      std::optional<CatalogFilterData> choices;
      try {
        choices = co_await std::move(filters);
      } catch (...) {
        // The pickers stay empty.
      }
      // Rethrown only after the filters have been awaited as well. Without the store's own
      // products the load fails, whereas missing filter choices do not stop it.
      if (storeFailure) std::rethrow_exception(storeFailure);
      if (self) {
        QSet<QString> codes;
        for (const Product& p : storePage->list) codes.insert(productKey(p));
        addedCodes_ = codes;
        if (choices) {
          brands_ = choices->brands;
          categories_ = choices->categories;
        }
        // Set only after the store's products arrived, so a failed first load asks for them again
        // next time.
        storeCodesLoaded_ = true;
      }
    }
    page = co_await repository->searchCatalog(kPageSize, query, brand, category, 1, sort);
  } catch (...) {
    failure = std::current_exception();
  }
  // The pointer is tested first because generation_ can be read only while the cubit exists. An
  // overtaken load leaves publishing to the newer one, whether it succeeded or failed.
  if (!self || generation != generation_) co_return;
  if (page) {
    publish(CatalogState{.kind = CatalogState::Kind::loaded,
                         .products = page->list,
                         .addedCodes = addedCodes_,
                         .totalCount = page->totalCount,
                         .hasMore = page->list.size() < page->totalCount});
    co_return;
  }
  // A failed refresh keeps the old products and adds the message; only without a loaded list does
  // the error state replace everything.
  if (state_.kind == CatalogState::Kind::loaded) {
    CatalogState next = state_;
    next.isRefreshing = false;
    next.errorMessage = errorText(failure);
    publish(std::move(next));
  } else {
    publish(CatalogState{.kind = CatalogState::Kind::error, .message = errorText(failure)});
  }
}

QCoro::Task<void> CatalogCubit::loadMore() {
  // loadingMore_ is checked beside the state's own flag because a load() can publish a fresh state
  // while an earlier page request is still running.
  if (state_.kind != CatalogState::Kind::loaded || !state_.hasMore || state_.isLoadingMore || state_.isRefreshing || loadingMore_) co_return;
  QPointer<CatalogCubit> self(this);
  loadingMore_ = true;
  const quint64 generation = generation_;
  CatalogState busy = state_;
  busy.isLoadingMore = true;
  busy.errorMessage.reset();
  publish(std::move(busy));
  const std::shared_ptr<ProductRepository> repository = repository_;
  const std::optional<QString> query = query_.isEmpty() ? std::nullopt : std::optional(query_);
  // page_ moves on only after a successful merge, so a failed page is asked for again.
  const int next = page_ + 1;
  std::optional<ProductListResponse> page;
  std::exception_ptr failure;
  try {
    page = co_await repository->searchCatalog(kPageSize, query, brandId_, categoryId_, next, sort_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared before the checks below, so a dropped page does not block later calls.
  loadingMore_ = false;
  // A page asked for before a newer load belongs to other filters: merging it would mix lists.
  if (generation != generation_ || state_.kind != CatalogState::Kind::loaded) co_return;
  CatalogState merged = state_;
  merged.isLoadingMore = false;
  if (!page) {
    merged.errorMessage = errorText(failure);
    publish(std::move(merged));
    co_return;
  }
  // Pages can overlap when the catalogue shifts between requests. With products 1, 2, 3 held, a
  // page of 3, 4 refreshes 3 in place and appends 4.
  QHash<qint64, qsizetype> index;
  for (qsizetype i = 0; i < merged.products.size(); ++i) index.insert(merged.products[i].id, i);
  for (const Product& p : page->list) {
    const auto at = index.constFind(p.id);
    if (at != index.constEnd()) {
      merged.products[*at] = p;
    } else {
      index.insert(p.id, merged.products.size());
      merged.products.append(p);
    }
  }
  page_ = next;
  merged.totalCount = page->totalCount;
  // An empty page ends the paging even if the total promises more; otherwise the same request
  // could repeat without end.
  merged.hasMore = merged.products.size() < page->totalCount && !page->list.isEmpty();
  publish(std::move(merged));
}

// Unlike the selectors below, this reloads even when the text is unchanged.
QCoro::Task<void> CatalogCubit::search(QString text) {
  query_ = text.trimmed();
  co_await load();
}

QCoro::Task<void> CatalogCubit::selectSort(CatalogSort sort) {
  if (sort == sort_) co_return;
  sort_ = sort;
  co_await load();
}

QCoro::Task<void> CatalogCubit::selectBrand(std::optional<qint64> id) {
  if (id == brandId_) co_return;
  brandId_ = id;
  co_await load();
}

QCoro::Task<void> CatalogCubit::selectCategory(std::optional<qint64> id) {
  if (id == categoryId_) co_return;
  categoryId_ = id;
  co_await load();
}

// The search text is kept; only brand, category and sort return to their defaults.
QCoro::Task<void> CatalogCubit::clearFilters() {
  if (activeFilterCount() == 0 && sort_ == CatalogSort::newest) co_return;
  brandId_.reset();
  categoryId_.reset();
  sort_ = CatalogSort::newest;
  co_await load();
}

QCoro::Task<bool> CatalogCubit::addItemsToStore(QList<SellerProductItem> items, Product product) {
  if (state_.kind != CatalogState::Kind::loaded) co_return false;
  QPointer<CatalogCubit> self(this);
  CatalogState adding = state_;
  adding.addingIds.insert(product.id);
  // A new add starts without the last failure, so that failure is not told again.
  adding.errorMessage.reset();
  publish(std::move(adding));
  // Local shared pointers keep the repository and the doubts object alive during the write; the
  // call receives only a raw pointer to the latter.
  const std::shared_ptr<ProductRepository> repository = repository_;
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  std::exception_ptr failure;
  try {
    co_await repository->updateStoreProductItems(product.id, std::move(items), doubts.get());
  } catch (...) {
    failure = std::current_exception();
  }
  // The write's outcome is still reported when the cubit is gone.
  if (!self) co_return !failure;
  // Recorded before the state is checked, so a later loaded state shows the product as added even
  // if none is loaded now.
  if (!failure) addedCodes_.insert(productKey(product));
  if (state_.kind != CatalogState::Kind::loaded) co_return !failure;
  // Copied again after the wait, since the list may have changed meanwhile and the earlier copy
  // would undo that.
  CatalogState done = state_;
  done.addingIds.remove(product.id);
  if (failure) done.errorMessage = errorText(failure);
  else done.addedCodes = addedCodes_;
  publish(std::move(done));
  co_return !failure;
}

// Leaves the published state alone; a failure reaches the caller as an exception.
QCoro::Task<QList<SellerProductItem>> CatalogCubit::loadProductItems(qint64 productId) {
  const std::shared_ptr<ProductRepository> repository = repository_;
  co_return co_await repository->getSellerProductItems(productId);
}

}  // namespace brivel
