/*
 * Answers questions about catalogue products while keeping the number of running requests under a
 * limit. Each read takes a slot before its request and gives it back afterwards, also on failure.
 * Previews stay in a table for the life of the object, while variety reads leave theirs when they
 * finish. The running reads hold a shared pointer to the object, so it has to be made through
 * create.
 */
#include "app/features/products/data/product_catalog_lookup_repository.h"

#include <QSet>

#include "app/features/products/data/product_repository.h"

namespace brivel {

std::shared_ptr<ProductCatalogLookupRepository> ProductCatalogLookupRepository::create(HttpClient& client) {
  // The constructor is private, so std::make_shared cannot reach it; shared ownership is what
  // makes shared_from_this work later.
  return std::shared_ptr<ProductCatalogLookupRepository>(new ProductCatalogLookupRepository(client));
}

ProductCatalogLookupRepository::ProductCatalogLookupRepository(HttpClient& client) : products_(std::make_unique<ProductRepository>(client)) {}

// Defined here because the header just declares ProductRepository, and the unique_ptr needs the
// full type to delete it.
ProductCatalogLookupRepository::~ProductCatalogLookupRepository() = default;

// Each acquire must be matched by one release, or a slot is lost for good. With six running, a
// seventh caller queues its signal and suspends.
QCoro::Task<void> ProductCatalogLookupRepository::acquire() {
  if (inFlight_ < kMaxInFlight) {
    peak_ = std::max(peak_, ++inFlight_);
    co_return;
  }
  auto turn = std::make_shared<SharedTaskSignal>();
  waiting_.push_back(turn);
  // The slot is handed over by release: the count stays as it is.
  co_await qCoro(turn.get(), &SharedTaskSignal::finished);
}

void ProductCatalogLookupRepository::release() {
  if (waiting_.empty()) {
    --inFlight_;
    return;
  }
  // Waiters go first come, first served. The count stays at 6 during the handover, because
  // lowering it would let a newcomer take the same slot. The entry is popped before the signal,
  // since the resumed waiter may call release itself.
  const std::shared_ptr<SharedTaskSignal> next = waiting_.front();
  waiting_.pop_front();
  Q_EMIT next->finished();
}

ProductImportVariantOption ProductCatalogLookupRepository::variantOf(const SellerProductItem& item) {
  ProductImportVariantOption option;
  option.id = item.id >= 1 ? std::optional(item.id) : std::nullopt;
  option.label = item.varietyLabel();
  option.existsForCurrentStore = item.id >= 1;
  option.varietyItemId = item.varietyItemId;
  option.varietyItem2Id = item.varietyItem2Id;
  return option;
}

QCoro::Task<ProductCatalogLookupRepository::Preview> ProductCatalogLookupRepository::readPreview(std::shared_ptr<ProductCatalogLookupRepository> self,
                                                                                              qint64 productId) {
  co_await self->acquire();
  std::optional<Product> product;
  try {
    product = co_await self->products_->getCatalogProduct(productId);
  } catch (...) {
  }
  self->release();
  if (!product) co_return std::nullopt;
  co_return ProductCatalogPreview{product->name, product->pictureUrl, product->brandName, product->categoryName, product->codeValue};
}

QCoro::Task<ProductCatalogLookupRepository::Variants> ProductCatalogLookupRepository::readVariants(std::shared_ptr<ProductCatalogLookupRepository> self,
                                                                                                qint64 productId) {
  co_await self->acquire();
  std::exception_ptr failure;
  QList<SellerProductItem> items;
  try {
    items = co_await self->products_->getSellerProductItems(productId);
  } catch (...) {
    // The failure is held back until the slot is returned and the table entry removed; rethrowing
    // at once would skip both.
    failure = std::current_exception();
  }
  self->release();
  self->variantReads_.remove(productId);
  if (failure) std::rethrow_exception(failure);
  Variants options;
  for (const SellerProductItem& item : items) options << variantOf(item);
  co_return options;
}

QCoro::Task<QList<ProductImportVariantOption>> ProductCatalogLookupRepository::variantsFor(qint64 productId) {
  auto self = shared_from_this();
  std::shared_ptr<SharedTask<Variants>> read = variantReads_.value(productId);
  if (!read) {
    read = SharedTask<Variants>::start(readVariants(self, productId));
    // A read that finished at once has already left the table.
    if (!read->isDone()) variantReads_.insert(productId, read);
  }
  co_return co_await read->wait();
}

QCoro::Task<QList<QPair<qint64, ProductCatalogPreview>>> ProductCatalogLookupRepository::resolve(QList<ProductImportMatchOption> options) {
  auto self = shared_from_this();
  QList<qint64> ids;
  QSet<qint64> seen;
  // Ids below 1 and repeats are dropped: 7, 0, 7, 3 becomes 7, 3.
  for (const ProductImportMatchOption& option : options)
    if (option.productId > 0 && !seen.contains(option.productId)) {
      seen.insert(option.productId);
      ids << option.productId;
    }
  QList<std::shared_ptr<SharedTask<Preview>>> reads;
  // All reads are collected before the first wait, so they can overlap. Waiting in id order then
  // keeps the result in order, whichever read ends first.
  for (const qint64 id : ids) {
    std::shared_ptr<SharedTask<Preview>> read = self->previewCache_.value(id);
    if (!read) {
      read = SharedTask<Preview>::start(readPreview(self, id));
      self->previewCache_.insert(id, read);
    }
    reads << read;
  }
  QList<QPair<qint64, ProductCatalogPreview>> previews;
  for (qsizetype i = 0; i < ids.size(); ++i) {
    const Preview preview = co_await reads[i]->wait();
    if (preview) previews.append({ids[i], *preview});
  }
  co_return previews;
}

}  // namespace brivel
