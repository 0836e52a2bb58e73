// The product readers on any JSON: store-item and catalogue pages, one product's items with
// their sellability, brands, the category tree, one catalogue product, photo proposals, and the
// import's service status, analysis candidates (with their boxes), store varieties and the
// missing-product reports. A reader may refuse a reply with its own failure; it never crashes,
// and what it keeps obeys its rules (options with an id and a name, siblings in order, payloads
// that are JSON, report texts trimmed).
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/utils/json_strict.h"
#include "app/features/products/data/missing_product_repository.h"
#include "app/features/products/data/product_catalog_lookup_repository.h"
#include "app/features/products/data/product_image_suggestion_repository.h"
#include "app/features/products/data/product_import_repository.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/domain/product_import_exception.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// Checks one sibling list and, through each option's children, the levels below it. With tree set
// it also enforces sibling order; without it, a flat list is expected. A broken rule ends in
// abort, which no catch block can swallow.
void checkOptions(const QList<CatalogFilterOption>& options, bool tree, int depth = 0) {
  for (qsizetype i = 0; i < options.size(); ++i) {
    const CatalogFilterOption& o = options[i];
    if (o.id <= 0 || o.name.isEmpty() || o.name != o.name.trimmed()) std::abort();
    if (tree && i > 0) {
      const CatalogFilterOption& before = options[i - 1];
      // Siblings run from the highest order down, and equal orders run by rising id. Order 5 may
      // stand before order 3, and with both at 5, id 2 before id 9; the reverse of either aborts.
      if (before.order < o.order || (before.order == o.order && before.id > o.id)) std::abort();
    }
    if (!tree && !o.children.isEmpty()) std::abort();
    // Depth counts from 0 at the top list, so options may fill levels 0 to 70 and one at 71
    // aborts. This bounds the recursion here as well as the reader's nesting.
    if (depth > 70) std::abort();
    checkOptions(o.children, tree, depth + 1);
  }
}

// Gives the same value to every reader, whatever its shape. Each group has its own try block, so a
// refusal by one reader does not keep the later ones from running.
void readOne(const QJsonValue& body) {
  for (auto read : {&ProductListResponse::parseJson, &ProductListResponse::parseSellerItemJson}) {
    try {
      const ProductListResponse page = read(body);
      QList<Product> merged;
      QHash<qint64, qsizetype> index;
      ProductRepository::mergeStorePage(merged, index, page.list);
      // The merge starts from an empty list, so it can drop or join rows of the page but never add
      // any.
      if (merged.size() > page.list.size()) std::abort();
    } catch (const JsonTypeError&) {
    }
  }
  try {
    for (const SellerProductItem& item : ProductRepository::parseSellerProductItems(body)) {
      const QByteArray payload = orderedJsonObject(item.toPayload());
      // fromJson yields a null document on a syntax error, so isObject() rejects both broken text
      // and JSON that is not an object.
      if (!QJsonDocument::fromJson(payload).isObject()) std::abort();
      if (item.varietyLabel().isEmpty()) std::abort();
    }
  } catch (const JsonTypeError&) {
  }
  try {
    (void)ProductRepository::parseAvailability(body);
  } catch (const ApiException&) {
  }
  try {
    ProductRepository::throwIfFailed(body);
  } catch (const ApiException&) {
  }
  // No try block surrounds the two option readers: they must accept any body, and an exception
  // from them would end the run.
  checkOptions(ProductRepository::parseBrandOptions(body), false);
  checkOptions(ProductRepository::parseCategoryOptions(body), true);
  try {
    (void)ProductRepository::parseCatalogProduct(body);
  } catch (const ProductFormatError&) {
  } catch (const JsonTypeError&) {
  }
  try {
    const QJsonObject data = ProductImportRepository::successfulData(body, QStringLiteral("fallback"));
    (void)ProductImportServiceStatus::fromJson(data);
    for (const ProductImportCandidate& c : ProductImportRepository::parseItems(data)) {
      // Box edges are fractions of the picture: x 0.5 with width 0.6 reaches 1.1 and aborts. The
      // 1e-9 absorbs floating-point rounding in the sums. The condition is written as a negated
      // whole so that a NaN, which fails every comparison, aborts too.
      for (const ProductBoundingBox& b : c.boundingBoxes)
        if (!(b.x >= 0 && b.y >= 0 && b.width >= 0.02 && b.height >= 0.02 && b.x + b.width <= 1 + 1e-9 && b.y + b.height <= 1 + 1e-9)) std::abort();
      for (const ProductImportMatchOption& m : c.matches)
        if (m.productId <= 0) std::abort();
      for (const QString& issue : c.issues)
        if (issue.trimmed().isEmpty()) std::abort();
      (void)c.catalogStatus();
    }
  } catch (const ProductImportException& e) {
    if (e.message().isEmpty()) std::abort();
  }
  try {
    for (const SellerProductItem& item : ProductRepository::parseSellerProductItems(body)) {
      const ProductImportVariantOption v = ProductCatalogLookupRepository::variantOf(item);
      // The flag and the optional id must agree: an id is present exactly when the variant exists
      // for the current store.
      if (v.existsForCurrentStore != v.id.has_value() || v.label.isEmpty()) std::abort();
    }
  } catch (const JsonTypeError&) {
  }
  try {
    const QJsonObject data = ProductImageSuggestionRepository::unwrap(body, QStringLiteral("fallback"));
    const QList<ProductImageSuggestion> list = ProductImageSuggestionRepository::parseList(data);
    if (ProductImageSuggestionRepository::latestByProduct(list).size() > list.size()) std::abort();
  } catch (const ProductImportException& e) {
    if (e.message().isEmpty()) std::abort();
  }
  // The missing-product reports: names and texts trimmed, pictures with an address, a whole
  // update body, and a key that matches itself.
  try {
    const QJsonObject data = MissingProductRepository::envelopeData(body, QStringLiteral("fallback"));
    for (const MissingProduct& p : MissingProductRepository::parseList(data)) {
      // A name may be empty, but a brand is either absent or non-empty trimmed text.
      if (p.name != p.name.trimmed() || (p.brand && (p.brand->isEmpty() || *p.brand != p.brand->trimmed()))) std::abort();
      for (const MissingProductPicture& picture : p.pictures)
        if (picture.pictureUrl.isEmpty()) std::abort();
      // The update body has seven keys whatever the report lacks, so a change to its fields must
      // change this count.
      if (p.toUpdateJson().size() != 7) std::abort();
      // Names whose compact key is empty are skipped, since they leave nothing to match on.
      if (!p.name.isEmpty() && !compactProductKey(p.name).isEmpty() && !bestCatalogMatch(p.name, {CatalogMatch{p.name}})) std::abort();
    }
  } catch (const ProductImportException& e) {
    if (e.message().isEmpty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(fuzz::bytesOf(data, size));
  if (!values) return 0;
  for (const QJsonValue& value : *values) readOne(value);
  (void)imageUploadType(fuzz::bytesOf(data, size));
  return 0;
}
