/*
 * Loads the store's products and publishes each step as a whole state: loading first, then either
 * the list with its count or an error text. emitState stores the state before signalling, so a
 * slot that reads state() sees the new one.
 */
#include "app/features/products/presentation/cubit/products_cubit.h"

#include <QPointer>

#include "app/core/network/api_failure.h"
#include "app/features/products/data/product_repository.h"

namespace brivel {

ProductsCubit::ProductsCubit(std::shared_ptr<ProductRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

void ProductsCubit::emitState(ProductsState state) {
  state_ = std::move(state);
  Q_EMIT changed();
}

QCoro::Task<void> ProductsCubit::loadProducts() {
  QPointer<ProductsCubit> self(this);
  const quint64 request = ++requests_;
  emitState(ProductsState{ProductsState::Kind::loading, {}, 0, {}});
  const std::shared_ptr<ProductRepository> repository = repository_;
  std::optional<QList<Product>> products;
  std::exception_ptr failure;
  try {
    products = co_await repository->getAllProducts();
  } catch (...) {
    failure = std::current_exception();
  }
  // This cubit may have been destroyed during the wait, so self is tested before requests_; of two
  // overlapping loads, only the second may publish.
  if (!self || request != requests_) co_return;
  if (products) {
    const int count = int(products->size());
    emitState(ProductsState{ProductsState::Kind::loaded, std::move(*products), count, {}});
  } else {
    emitState(ProductsState{ProductsState::Kind::error, {}, 0, errorText(failure)});
  }
}

}  // namespace brivel
