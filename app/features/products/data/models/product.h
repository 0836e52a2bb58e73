// The records of the seller's products and of the platform catalogue, read from the back end's
// replies. The catalogue reader is strict about types (a mistyped field fails the whole product);
// the store-item readers are tolerant and never fail on a value.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/utils/ordered_json.h"
#include "app/features/products/domain/item_condition.h"

namespace brivel {

struct ProductAvailabilityReason {
  QString code;
  QString message;
  bool operator==(const ProductAvailabilityReason&) const = default;
};

// Whether a product can be sold from this store, and what is missing when not.
struct ProductAvailability {
  bool isAvailable = false;
  QList<ProductAvailabilityReason> reasons;

  // None unless the value is an object whose "isAvailable" is a flag.
  static std::optional<ProductAvailability> parse(const QJsonValue& value);
  bool hasReason(const QString& code) const;
  // A reason the price and stock editor fixes.
  bool needsItemFix() const;
  bool operator==(const ProductAvailability&) const = default;
};

struct Product {
  qint64 id = 0;
  QString name;
  std::optional<QString> codeValue;
  double basePrice = 0;
  double price = 0;
  double discountPercent = 0;
  bool active = false;
  std::optional<QString> pictureUrl;
  std::optional<QString> categoryName;
  std::optional<QString> brandName;
  std::optional<QString> statusName;
  std::optional<ProductAvailability> availability;
  qint64 sellCount = 0;
  qint64 visitCount = 0;
  double rateAvg = 0;
  qint64 rateCount = 0;

  // One catalogue product; throws JsonTypeError on a value of another kind than the record's.
  static Product parseJson(const QJsonObject& json);
  // One store item as the product it sells.
  static Product parseSellerItemJson(const QJsonObject& json);
  Product withActive(bool value) const {
    Product copy = *this;
    copy.active = value;
    return copy;
  }
  bool operator==(const Product&) const = default;
};

// One page of products.
struct ProductListResponse {
  QList<Product> list;
  qint64 totalCount = 0;
  qint64 pageIndex = 1;
  qint64 pageSize = 20;

  // Both read the "data" object when there is one; a list element that is no object, or a
  // mistyped count, fails the page.
  static ProductListResponse parseJson(const QJsonValue& body);
  static ProductListResponse parseSellerItemJson(const QJsonValue& body);
};

// One priced and stocked row of a catalogue product in the store, optionally for one or two
// varieties. An id of 0 or less is a row not stored yet.
struct SellerProductItem {
  qint64 id = 0;
  qint64 productId = 0;
  qint64 price = 0;
  qint64 basePrice = 0;
  qint64 discountPercent = 0;
  qint64 quantity = 0;
  bool active = true;
  std::optional<QString> warranty;
  std::optional<QString> varietyName;
  std::optional<QString> variety2Name;
  std::optional<qint64> varietyItemId;
  std::optional<qint64> varietyItem2Id;
  ItemCondition condition;
  std::optional<ProductAvailability> availability;

  static SellerProductItem fromJson(const QJsonObject& json);
  // The variety names that are not blank, joined by "، "; "تنوع اصلی محصول" without any.
  QString varietyLabel() const;
  // The request object of this item, keys in the order the server documents.
  QList<OrderedJsonField> toPayload() const;
  bool operator==(const SellerProductItem&) const = default;
};

// A brand or category choice; brands have order 0 and no children.
struct CatalogFilterOption {
  qint64 id = 0;
  QString name;
  qint64 order = 0;
  QList<CatalogFilterOption> children;
  bool operator==(const CatalogFilterOption&) const = default;
};

struct CatalogFilterData {
  QList<CatalogFilterOption> brands;
  QList<CatalogFilterOption> categories;
};

// The catalogue's orders; each carries the back end's "SortBy" code and its label.
enum class CatalogSort { newest, name, mostVisited, bestSelling, cheapest, mostExpensive };
inline constexpr CatalogSort kCatalogSorts[] = {CatalogSort::newest,      CatalogSort::name,     CatalogSort::mostVisited,
                                                CatalogSort::bestSelling, CatalogSort::cheapest, CatalogSort::mostExpensive};
int catalogSortBy(CatalogSort sort);
QString catalogSortLabel(CatalogSort sort);

// The key by which catalogue products and the store's own are matched: the trimmed code, else
// "product:" and the id.
QString productKey(const Product& product);

}  // namespace brivel
