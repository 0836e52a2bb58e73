/*
 * Talks to the product endpoints and turns their JSON replies into models, in request coroutines
 * that await the HTTP client and static readers that need no network. Store items, catalogue pages
 * and saves pass the reply through throwIfFailed, so a refusal surfaces as an exception before it
 * can be taken for data. Key lookups accept camel and Pascal case in many places, and small
 * helpers settle ids, names and sibling order for the filter lists. A save joins both directions:
 * itemsBody writes the items, and holdsItems compares a read-back with them when the outcome has
 * to be settled.
 */
#include "app/features/products/data/product_repository.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/json_strict.h"

namespace brivel {

namespace {

QJsonObject repoObject(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// A null counts as absent, so {"data": null, "Data": {...}} yields the second value. False, 0 and
// an empty string count as present and stop the search. Undefined comes back when no key has a
// value, which callers tell apart by type checks.
QJsonValue firstPresent(const QJsonObject& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue v = map.value(QLatin1StringView(key));
    if (!v.isUndefined() && !v.isNull()) return v;
  }
  return QJsonValue(QJsonValue::Undefined);
}

// An option's id: a number truncated, else its text parsed; none when unreadable.
std::optional<qint64> optionId(const QJsonValue& value) {
  if (value.isDouble()) return truncatedInteger(value.toDouble());
  bool ok = false;
  // A value without a text form becomes an empty string, which toLongLong refuses, so it ends as
  // no id and not as id 0.
  const qint64 n = jsonTextForm(value).value_or(QString()).trimmed().toLongLong(&ok);
  return ok ? std::optional(n) : std::nullopt;
}

QString optionName(const QJsonObject& map) { return jsonTextForm(firstPresent(map, {"name", "Name"})).value_or(QString()).trimmed(); }

// Larger `order` comes first and the smaller id breaks a tie: (order 5, id 9), (order 0, id 3),
// (order 5, id 2) ends as ids 2, 9, 3. The tie-break keeps the list the same whatever order the
// server replies in.
void sortSiblings(QList<CatalogFilterOption>& options) {
  std::stable_sort(options.begin(), options.end(), [](const CatalogFilterOption& a, const CatalogFilterOption& b) {
    if (a.order != b.order) return a.order > b.order;
    return a.id < b.id;
  });
}

// Reads one category and, by recursion, its descendants. A node without a positive id or a name is
// dropped before its children are looked at, so its whole subtree goes with it.
std::optional<CatalogFilterOption> categoryNode(const QJsonObject& map, int depth) {
  const std::optional<qint64> id = optionId(firstPresent(map, {"id", "Id"}));
  const QString name = optionName(map);
  if (!id || *id <= 0 || name.isEmpty()) return std::nullopt;
  CatalogFilterOption node{*id, name, optionId(firstPresent(map, {"priority", "Priority", "order", "Order"})).value_or(0), {}};
  // A tree deeper than any catalogue is a broken reply, not a reason to exhaust the stack.
  const QJsonValue children = firstPresent(map, {"children", "Children"});
  // Roots enter at depth 0, so a node at depth 64 is still kept but its children are not read.
  if (children.isArray() && depth < 64) {
    for (const QJsonValue& child : children.toArray())
      if (child.isObject())
        if (auto read = categoryNode(child.toObject(), depth + 1)) node.children.append(std::move(*read));
    sortSiblings(node.children);
  }
  return node;
}

// Compares what a save can change and leaves ids out, because holdsItems has already paired the
// two items. An absent warranty equals a blank one and outer blanks are ignored, so a server that
// stores "" for a missing text still counts as holding the item.
bool sameItem(const SellerProductItem& read, const SellerProductItem& sent) {
  return read.price == sent.price && read.quantity == sent.quantity && read.active == sent.active &&
         read.warranty.value_or(QString()).trimmed() == sent.warranty.value_or(QString()).trimmed() &&
         read.condition.expiryRange == sent.condition.expiryRange && read.condition.conditionStatus == sent.condition.conditionStatus &&
         read.condition.effectiveDescription() == sent.condition.effectiveDescription();
}

QueryItems catalogQuery(int pageSize, const std::optional<QString>& query, std::optional<qint64> brandId, std::optional<qint64> categoryId,
                        int pageIndex, CatalogSort sort) {
  QueryItems items{{QStringLiteral("PageIndex"), QString::number(pageIndex)}, {QStringLiteral("PageSize"), QString::number(pageSize)}};
  // An empty search text is left out just like an absent one, so clearing the search box asks for
  // the unfiltered catalogue.
  if (query && !query->isEmpty()) items.append({QStringLiteral("Q"), *query});
  if (brandId) items.append({QStringLiteral("BrandIds"), QString::number(*brandId)});
  if (categoryId) items.append({QStringLiteral("CategoryIds"), QString::number(*categoryId)});
  items.append({QStringLiteral("SortBy"), QString::number(catalogSortBy(sort))});
  return items;
}

}  // namespace

void ProductRepository::throwIfFailed(const QJsonValue& body) {
  const QJsonObject map = repoObject(body);
  // Only a literal JSON false is a refusal. A missing flag, a null, the text "false" or a body
  // that is no object lets the reply through, and judging its shape is left to the reader that
  // follows.
  if (firstPresent(map, {"isSuccess", "IsSuccess"}) != QJsonValue(false)) return;
  const QJsonValue messages = firstPresent(map, {"messages", "Messages"});
  if (messages.isArray() && !messages.toArray().isEmpty() && messages.toArray().first().isObject()) {
    const QJsonObject first = messages.toArray().first().toObject();
    // {"messages": [{"item1": "x"}]} throws with "x". Only the first message is consulted; when it
    // has neither key, or there is no message, the general kFailed text is used.
    for (const char* key : {"item1", "Item1"}) {
      const QJsonValue v = first.value(QLatin1StringView(key));
      if (!v.isUndefined()) throw ApiException(jsonTextForm(v).value_or(QString()));
    }
  }
  throw ApiException(kFailed);
}

// `index` maps a product id to its position in `merged`, so both must be passed together from page
// to page. The positions stay valid because entries are only appended; sorting or removing from
// `merged` between pages would break them.
void ProductRepository::mergeStorePage(QList<Product>& merged, QHash<qint64, qsizetype>& index, const QList<Product>& page) {
  for (const Product& product : page) {
    const auto at = index.constFind(product.id);
    if (at != index.constEnd()) {
      Product& kept = merged[*at];
      kept.active = kept.active || product.active;
    } else {
      index.insert(product.id, merged.size());
      merged.append(product);
    }
  }
}

// Pages are fetched one after another, and a page that fails ends the call with its exception, so
// a caller does not get a partial list for a failed read.
QCoro::Task<QList<Product>> ProductRepository::getAllProducts() {
  QList<Product> merged;
  QHash<qint64, qsizetype> index;
  for (int i = 1; i <= kAllProductsMaxPages; ++i) {
    const ProductListResponse page = co_await getProducts(kAllProductsPageSize, i);
    mergeStorePage(merged, index, page.list);
    // Either sign of the last page ends the loop. With 2500 rows the third page holds 500 and is
    // short; with exactly 2000, page two is full but 2 * 1000 reaches the total, which saves a
    // request for an empty page. The page cap bounds the loop whatever total the server reports.
    if (page.list.size() < kAllProductsPageSize || qint64(i) * kAllProductsPageSize >= page.totalCount) break;
  }
  co_return merged;
}

QCoro::Task<ProductListResponse> ProductRepository::getProducts(int pageSize, int pageIndex) {
  HttpClient& client = client_;
  // The page number goes out under both names with the same value; keep the two in step.
  const QueryItems query{{QStringLiteral("PageNumber"), QString::number(pageIndex)},
                         {QStringLiteral("PageIndex"), QString::number(pageIndex)},
                         {QStringLiteral("PageSize"), QString::number(pageSize)}};
  const HttpResponse response = co_await client.get(kItemsPath, query);
  // Must come before the parse: a refusal read as an empty page would look to getAllProducts like
  // the last page and cut the store's list short.
  throwIfFailed(response.data);
  co_return ProductListResponse::parseSellerItemJson(response.data);
}

QCoro::Task<ProductListResponse> ProductRepository::searchCatalog(int pageSize, std::optional<QString> query, std::optional<qint64> brandId,
                                                                  std::optional<qint64> categoryId, int pageIndex, CatalogSort sort) {
  HttpClient& client = client_;
  const QueryItems items = catalogQuery(pageSize, query, brandId, categoryId, pageIndex, sort);
  const HttpResponse response = co_await client.get(kCatalogPath, items);
  throwIfFailed(response.data);
  co_return ProductListResponse::parseJson(response.data);
}

// Takes the list from "data" when that is an object, else from the body itself. Anything of
// another shape gives an empty list, and a row without a positive id or a name is skipped without
// affecting the others.
QList<CatalogFilterOption> ProductRepository::parseBrandOptions(const QJsonValue& body) {
  if (!body.isObject()) return {};
  QJsonObject map = body.toObject();
  const QJsonValue data = firstPresent(map, {"data", "Data"});
  if (data.isObject()) map = data.toObject();
  const QJsonValue list = firstPresent(map, {"list", "List"});
  if (!list.isArray()) return {};
  QList<CatalogFilterOption> options;
  QHash<qint64, qsizetype> index;
  for (const QJsonValue& row : list.toArray()) {
    if (!row.isObject()) continue;
    const QJsonObject entry = row.toObject();
    const std::optional<qint64> id = optionId(firstPresent(entry, {"id", "Id"}));
    const QString name = optionName(entry);
    if (!id || *id <= 0 || name.isEmpty()) continue;
    const auto at = index.constFind(*id);
    if (at != index.constEnd()) {
      // A repeated id does not add a second option; the later name replaces the earlier one. Names
      // are settled before the sort below, because `index` holds positions that sorting would
      // invalidate.
      options[*at].name = name;
    } else {
      index.insert(*id, options.size());
      options.append({*id, name, 0, {}});
    }
  }
  // QString's operator< compares code units, not by the rules of a locale. Options with equal
  // names keep the order of the reply.
  std::stable_sort(options.begin(), options.end(), [](const CatalogFilterOption& a, const CatalogFilterOption& b) { return a.name < b.name; });
  return options;
}

// "data" may be the array of roots itself or an object that wraps it. Unlike the brand reader,
// this one does not fall back to the body when "data" is missing.
QList<CatalogFilterOption> ProductRepository::parseCategoryOptions(const QJsonValue& body) {
  if (!body.isObject()) return {};
  const QJsonValue data = firstPresent(body.toObject(), {"data", "Data"});
  QJsonArray roots;
  if (data.isArray()) {
    roots = data.toArray();
  } else if (data.isObject()) {
    const QJsonObject map = data.toObject();
    // The search goes on past a key whose value is not an array, so {"children": null, "list":
    // [...]} still reads the list.
    for (const char* key : {"children", "Children", "list", "List"}) {
      const QJsonValue v = map.value(QLatin1StringView(key));
      if (v.isArray()) {
        roots = v.toArray();
        break;
      }
    }
  }
  QList<CatalogFilterOption> options;
  for (const QJsonValue& root : roots)
    if (root.isObject())
      if (auto node = categoryNode(root.toObject(), 0)) options.append(std::move(*node));
  sortSiblings(options);
  return options;
}

QCoro::Task<QList<CatalogFilterOption>> ProductRepository::getBrands() {
  HttpClient& client = client_;
  // A single page is requested. The order asked for here does not reach the caller, since
  // parseBrandOptions sorts by name.
  const QueryItems query{{QStringLiteral("PageIndex"), QStringLiteral("1")},
                         {QStringLiteral("PageSize"), QStringLiteral("1000")},
                         {QStringLiteral("SortBy"), QStringLiteral("3")}};
  const HttpResponse response = co_await client.get(kBrandsPath, query);
  co_return parseBrandOptions(response.data);
}

QCoro::Task<CatalogFilterData> ProductRepository::getCatalogFilterData() {
  HttpClient& client = client_;
  // Both go out together; a failure of either fails the call once both have ended.
  QCoro::Task<QList<CatalogFilterOption>> brands = getBrands();
  // A QCoro task starts running when it is called, so creating both before the first co_await is
  // what lets the requests overlap. Awaiting the brands before this line would run them in
  // sequence.
  QCoro::Task<HttpResponse> categories = client.get(kCategoriesPath);
  CatalogFilterData data;
  std::exception_ptr failure;
  try {
    data.brands = co_await std::move(brands);
  } catch (...) {
    // The error is stored, not thrown, so that the categories are still awaited. When both fail,
    // the brands' error is the one the caller sees.
    failure = std::current_exception();
  }
  try {
    const HttpResponse response = co_await std::move(categories);
    data.categories = parseCategoryOptions(response.data);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  co_return data;
}

// Separates "no items" from "not readable": a missing or null list is an empty result, while a
// body that is no object or a list of another type throws. Rows that are not objects are skipped.
QList<SellerProductItem> ProductRepository::parseSellerProductItems(const QJsonValue& body) {
  if (!body.isObject()) throw JsonTypeError(QStringLiteral("data"));
  QJsonObject map = body.toObject();
  const QJsonValue data = map.value(QLatin1StringView("data"));
  if (data.isObject()) map = data.toObject();
  QJsonValue rows = map.value(QLatin1StringView("productItems"));
  if (rows.isUndefined() || rows.isNull()) rows = map.value(QLatin1StringView("items"));
  if (!rows.isUndefined() && !rows.isNull() && !rows.isArray()) throw JsonTypeError(QStringLiteral("productItems"));
  QList<SellerProductItem> items;
  for (const QJsonValue& row : rows.toArray())
    if (row.isObject()) items.append(SellerProductItem::fromJson(row.toObject()));
  return items;
}

QCoro::Task<QList<SellerProductItem>> ProductRepository::getSellerProductItems(qint64 productId) {
  HttpClient& client = client_;
  const QueryItems query{{QStringLiteral("id"), QString::number(productId)}};
  const HttpResponse response = co_await client.get(kItemsOfProductPath, query);
  // A refusal is no empty list: read as one, the product would look absent from the store.
  throwIfFailed(response.data);
  co_return parseSellerProductItems(response.data);
}

// The refusal check runs first, so an empty result means that the reply gave no usable
// availability and not that the server refused. A body that is no object is empty here, where
// parseSellerProductItems would throw.
std::optional<ProductAvailability> ProductRepository::parseAvailability(const QJsonValue& body) {
  throwIfFailed(body);
  if (!body.isObject()) return std::nullopt;
  QJsonObject map = body.toObject();
  const QJsonValue data = map.value(QLatin1StringView("data"));
  if (data.isObject()) map = data.toObject();
  return ProductAvailability::parse(map.value(QLatin1StringView("availability")));
}

QCoro::Task<std::optional<ProductAvailability>> ProductRepository::getAvailability(qint64 productId) {
  HttpClient& client = client_;
  const QueryItems query{{QStringLiteral("id"), QString::number(productId)}};
  const HttpResponse response = co_await client.get(kItemsOfProductPath, query);
  co_return parseAvailability(response.data);
}

// The same serialised list goes out as both "items" and "productItems", so the two cannot differ.
// parseSellerProductItems likewise accepts either name.
QByteArray ProductRepository::itemsBody(qint64 productId, const QList<SellerProductItem>& items) {
  QList<QByteArray> rows;
  for (const SellerProductItem& item : items) rows << orderedJsonObject(item.toPayload());
  const QByteArray list = orderedJsonArray(rows);
  return orderedJsonObject({orderedField("productId", productId), OrderedJsonField{QStringLiteral("items"), list},
                            OrderedJsonField{QStringLiteral("productItems"), list}});
}

// A sent item with an id is looked up by that id; a new one is looked up by its pair of variety
// ids, as its id is not known yet. Sent {id 0, variety 5, price 100} is held by read {id 31,
// variety 5, price 100}, but not if the price reads 90. Extra items in `read` do not matter, and
// an empty `sent` is held by anything.
bool ProductRepository::holdsItems(const QList<SellerProductItem>& read, const QList<SellerProductItem>& sent) {
  for (const SellerProductItem& item : sent) {
    const auto found = std::find_if(read.begin(), read.end(), [&](const SellerProductItem& r) {
      // A row without a positive id is no stored item, so it cannot prove that a save arrived.
      if (r.id < 1) return false;
      if (item.id > 0) return r.id == item.id;
      return r.varietyItemId == item.varietyItemId && r.varietyItem2Id == item.varietyItem2Id;
    });
    if (found == read.end() || !sameItem(*found, item)) return false;
  }
  return true;
}

QCoro::Task<void> ProductRepository::updateStoreProductItems(qint64 productId, QList<SellerProductItem> items, WriteDoubts* doubts) {
  HttpClient& client = client_;
  // Built once and captured by value, so a repeated send carries the same bytes.
  const QByteArray body = itemsBody(productId, items);
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() {
    HttpRequestOptions options;
    options.method = QStringLiteral("POST");
    options.path = kItemsPath;
    options.body = RawBody{body, QStringLiteral("application/json")};
    return client.fetch(std::move(options));
  };
  // The lambda is a coroutine that uses its captures after the await, so the std::function must
  // outlive the task it returns, and the repository must outlive the save. A refused or unreadable
  // read throws here and is not answered with false, which would claim that the items are not
  // there.
  std::function<QCoro::Task<bool>()> holds = [this, productId, items]() -> QCoro::Task<bool> {
    const QList<SellerProductItem> read = co_await getSellerProductItems(productId);
    co_return holdsItems(read, items);
  };
  // The key holds the product id, as in "items:42", so a doubt about one product does not touch
  // the saves of another.
  SettledWriteDoubt doubt{doubts, QStringLiteral("items:") + QString::number(productId), {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  // Without a response there is no envelope to check. With one, the refusal still has to be read
  // from the body.
  if (response) throwIfFailed(response->data);
}

// Unwraps two optional layers, so {"data": {"product": {...}}}, {"data": {...}} and a bare product
// all read alike. An absent or null layer falls back to the one around it, but a layer of the
// wrong type throws and is not skipped.
Product ProductRepository::parseCatalogProduct(const QJsonValue& body) {
  if (!body.isObject()) throw ProductFormatError(QStringLiteral("پاسخ اطلاعات محصول معتبر نیست."));
  const QJsonObject map = body.toObject();
  QJsonValue data = map.value(QLatin1StringView("data"));
  if (data.isUndefined() || data.isNull()) data = map.value(QLatin1StringView("Data"));
  if (data.isUndefined() || data.isNull()) data = map;
  if (!data.isObject()) throw ProductFormatError(QStringLiteral("اطلاعات محصول در پاسخ یافت نشد."));
  QJsonValue product = data.toObject().value(QLatin1StringView("product"));
  if (product.isUndefined() || product.isNull()) product = data.toObject().value(QLatin1StringView("Product"));
  if (product.isUndefined() || product.isNull()) product = data;
  if (!product.isObject()) throw ProductFormatError(QStringLiteral("جزئیات محصول در پاسخ یافت نشد."));
  return Product::parseJson(product.toObject());
}

QCoro::Task<Product> ProductRepository::getCatalogProduct(qint64 productId) {
  HttpClient& client = client_;
  const HttpResponse response = co_await client.get(kCatalogPath + QLatin1Char('/') + QString::number(productId));
  co_return parseCatalogProduct(response.data);
}

}  // namespace brivel
