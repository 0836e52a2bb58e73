// The products page's state: the whole store, loaded through ProductRepository. Every load
// passes through `loading`; a newer load makes the answers of older ones stale.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "app/features/products/data/models/product.h"

namespace brivel {

class ProductRepository;

struct ProductsState {
  enum class Kind { initial, loading, loaded, error };
  Kind kind = Kind::initial;
  QList<Product> products;
  int totalCount = 0;
  QString message;
};

class ProductsCubit : public QObject {
  Q_OBJECT
 public:
  explicit ProductsCubit(std::shared_ptr<ProductRepository> repository, QObject* parent = nullptr);

  // Completes when done and never throws: failures become the error state.
  QCoro::Task<void> loadProducts();
  const ProductsState& state() const { return state_; }

 Q_SIGNALS:
  void changed();

 private:
  void emitState(ProductsState state);

  std::shared_ptr<ProductRepository> repository_;
  quint64 requests_ = 0;
  ProductsState state_;
};

}  // namespace brivel
