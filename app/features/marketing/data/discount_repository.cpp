/*
 * Reads and writes discounts over HTTP and gathers the products, brands and categories a discount
 * can be aimed at. Discount and group lists pass through throwIfFailed and collectListMaps, which
 * copes with several shapes of answer. Each write pairs a send function with a holds function that
 * looks for the effect in a fresh list, and hands both to settledWrite under a key naming the
 * write. loadTargets feeds DiscountTargetMerge in a fixed order: store rows, details of products
 * without a category, catalogue names for categories still unnamed, and result() last.
 */
#include "app/features/marketing/data/discount_repository.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/ordered_json.h"
#include "app/features/products/data/product_repository.h"

namespace brivel {

namespace {

using discount_json::integer;

// Anything but an object becomes an empty one, so later lookups find nothing instead of failing.
QJsonObject asMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

bool byName(const DiscountTarget& a, const DiscountTarget& b) {
  // Plain code-unit order: Latin names come before Persian ones.
  const int order = QString::compare(a.name, b.name, Qt::CaseSensitive);
  // Equal names are ordered by id, so two targets called the same keep a steady order between
  // loads.
  return order != 0 ? order < 0 : a.id < b.id;
}

QList<DiscountTarget> sorted(QList<DiscountTarget> list) {
  std::sort(list.begin(), list.end(), byName);
  return list;
}

// Collects the names of the whole tree, parents before children. If an id occurs twice, the one
// visited later wins.
void walkCategories(const QList<CatalogFilterOption>& nodes, QHash<qint64, QString>& out) {
  for (const CatalogFilterOption& node : nodes) {
    out.insert(node.id, node.name);
    walkCategories(node.children, out);
  }
}

RawBody jsonBody(QByteArray bytes) { return RawBody{std::move(bytes), QStringLiteral("application/json")}; }

}  // namespace

// --- The target merge -------------------------------------------------------------------------

QList<QPair<qint64, std::optional<QString>>> DiscountTargetMerge::categoriesOf(const QJsonObject& primary, const QJsonObject& secondary) {
  QList<QPair<qint64, std::optional<QString>>> out;
  const auto indexOf = [&out](qint64 id) {
    for (int i = 0; i < out.size(); ++i)
      if (out[i].first == id) return i;
    return -1;
  };
  const auto add = [&](QJsonObject x) {
    if (x.value(QLatin1String("category")).isObject()) x = x.value(QLatin1String("category")).toObject();
    const std::optional<qint64> id = integer(x.value(QLatin1String("id")));
    // Ids below 1 are not taken as categories.
    if (!id || *id < 1) return;
    const QString name = jsonText(x.value(QLatin1String("name")));
    const int at = indexOf(*id);
    if (at < 0)
      out.append({*id, name.isEmpty() ? std::nullopt : std::optional(name)});
    else if (!name.isEmpty())
      out[at].second = name;
  };
  for (const QJsonObject& object : {primary, secondary}) {
    if (object.value(QLatin1String("category")).isObject()) add(object.value(QLatin1String("category")).toObject());
    for (const char* key : {"categories", "productCategories"}) {
      const QJsonValue list = object.value(QLatin1String(key));
      if (!list.isArray()) continue;
      for (const QJsonValue& element : list.toArray())
        if (element.isObject()) add(element.toObject());
    }
    // A bare categoryId carries no name, so it is added only when the fuller forms above have not
    // given that id.
    const std::optional<qint64> id = integer(object.value(QLatin1String("categoryId")));
    if (id && *id >= 1 && indexOf(*id) < 0) out.append({*id, std::nullopt});
  }
  return out;
}

// Keeps the order in which ids are first seen. With replace set, the new value counts even when it
// is none; otherwise only an actual name overwrites.
void DiscountTargetMerge::setCategory(qint64 id, const std::optional<QString>& name, bool replace) {
  if (!categories_.contains(id)) {
    categoryOrder_.append(id);
    categories_.insert(id, name);
    return;
  }
  if (replace || name) categories_[id] = name;
}

// Takes products, brands and categories from the store's rows. Values in the nested product come
// first, with the row itself as fallback for the product id, the categories and the brand.
// Products and brands without a name are left out.
void DiscountTargetMerge::addStoreItems(const QList<QJsonObject>& items) {
  for (const QJsonObject& item : items) {
    const QJsonObject p = asMap(item.value(QLatin1String("product")));
    std::optional<qint64> productId = integer(item.value(QLatin1String("productId")));
    if (!productId) productId = integer(p.value(QLatin1String("id")));
    const QString productName = jsonText(p.value(QLatin1String("name")));
    if (productId && !productName.isEmpty()) products_.insert(*productId, DiscountTarget{*productId, productName});

    const auto categories = categoriesOf(p, item);
    // Products without any category are noted once each, although several rows may belong to the
    // same product; loadTargets() then asks for their details.
    if (categories.isEmpty() && productId && !lacking_.contains(*productId)) lacking_.append(*productId);
    // A name already known is never replaced by none.
    for (const auto& [id, name] : categories) setCategory(id, name, false);

    QJsonValue brandValue = p.value(QLatin1String("brand"));
    if (brandValue.isUndefined() || brandValue.isNull()) brandValue = item.value(QLatin1String("brand"));
    const QJsonObject brand = asMap(brandValue);
    std::optional<qint64> brandId = integer(brand.value(QLatin1String("id")));
    if (!brandId) brandId = integer(p.value(QLatin1String("brandId")));
    const QString brandName = jsonText(brand.value(QLatin1String("name")));
    if (brandId && !brandName.isEmpty()) brands_.insert(*brandId, DiscountTarget{*brandId, brandName});
  }
}

// Caps the number of extra requests; products beyond the first kMaxDetails get no lookup.
QList<qint64> DiscountTargetMerge::detailIds() const { return lacking_.mid(0, kMaxDetails); }

void DiscountTargetMerge::addDetails(const QList<QJsonObject>& details) {
  // Details count over the store's rows, so they replace a name even by none. Such a gap can still
  // be closed by addCategoryNames(), which therefore has to run after this.
  for (const QJsonObject& answer : details)
    for (const auto& [id, name] : categoriesOf(answer, QJsonObject())) setCategory(id, name, true);
}

bool DiscountTargetMerge::lacksCategoryNames() const {
  return std::any_of(categories_.begin(), categories_.end(), [](const std::optional<QString>& n) { return !n || n->isEmpty(); });
}

// Fills gaps only; a name already known is kept. An id missing from the given names, or one with a
// blank name, stays unnamed.
void DiscountTargetMerge::addCategoryNames(const QHash<qint64, QString>& names) {
  for (auto it = categories_.begin(); it != categories_.end(); ++it)
    if (!*it || (*it)->isEmpty()) {
      const QString name = names.value(it.key()).trimmed();
      if (!name.isEmpty()) *it = name;
    }
}

DiscountTargets DiscountTargetMerge::result() const {
  DiscountTargets out;
  out.products = sorted(products_.values());
  out.brands = sorted(brands_.values());
  QList<DiscountTarget> categories;
  for (const qint64 id : categoryOrder_) {
    const std::optional<QString>& name = categories_.value(id);
    // A category that is still unnamed at the end is dropped, since it could not be shown in a
    // choice.
    if (name && !name->isEmpty()) categories.append(DiscountTarget{id, *name});
  }
  out.categories = sorted(categories);
  return out;
}

// --- Reading ----------------------------------------------------------------------------------

QList<QJsonObject> DiscountRepository::collectListMaps(const QJsonValue& body) {
  const QJsonObject m = asMap(body);
  QJsonValue rows;
  const QJsonValue data = m.value(QLatin1String("data"));
  if (data.isArray()) {
    rows = data;
  } else if (data.isObject()) {
    const QJsonObject d = data.toObject();
    rows = d.value(QLatin1String("list")).isUndefined() || d.value(QLatin1String("list")).isNull() ? d.value(QLatin1String("items")) : d.value(QLatin1String("list"));
  } else {
    rows = m.value(QLatin1String("list")).isUndefined() || m.value(QLatin1String("list")).isNull() ? m.value(QLatin1String("items")) : m.value(QLatin1String("list"));
  }
  QList<QJsonObject> out;
  if (!rows.isArray()) return out;
  for (const QJsonValue& row : rows.toArray())
    if (row.isObject()) out.append(row.toObject());
  return out;
}

// Only a literal false in "isSuccess" counts as a refusal; an answer without the field passes. The
// text comes from the first message, from "item1" or else "item2", and kFailed is used when there
// is neither.
void DiscountRepository::throwIfFailed(const QJsonValue& body) {
  const QJsonObject m = asMap(body);
  if (m.value(QLatin1String("isSuccess")) != QJsonValue(false)) return;
  const QJsonArray messages = m.value(QLatin1String("messages")).toArray();
  if (!messages.isEmpty() && messages.first().isObject()) {
    const QJsonObject first = messages.first().toObject();
    for (const char* key : {"item1", "item2"}) {
      const QJsonValue v = first.value(QLatin1String(key));
      if (!v.isUndefined() && !v.isNull()) {
        // A value that is not a string is written as JSON by wrapping it in an array and cutting
        // the brackets off: 42 becomes [42] and then 42.
        const QString text = v.isString() ? v.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        throw ApiException(text);
      }
    }
  }
  throw ApiException(kFailed);
}

QCoro::Task<QList<DiscountGroup>> DiscountRepository::getGroups() {
  HttpClient& client = client_;
  const QueryItems query{{QStringLiteral("pageIndex"), QStringLiteral("1")},
                         {QStringLiteral("pageSize"), QString::number(kPageSize)},
                         {QStringLiteral("available"), QStringLiteral("true")}};
  const HttpResponse response = co_await client.get(kGroupPath, query);
  // A refusal is not an empty list: the page would invite a discount the server did not show.
  throwIfFailed(response.data);
  QList<DiscountGroup> out;
  for (const QJsonObject& row : collectListMaps(response.data)) out.append(DiscountGroup::parseJson(row));
  co_return out;
}

// Reads the first page of up to kPageSize discounts. The write checks below pass false, so that
// switched-off discounts are listed too.
QCoro::Task<QList<Discount>> DiscountRepository::getDiscounts(bool availableOnly) {
  HttpClient& client = client_;
  QueryItems query{{QStringLiteral("pageIndex"), QStringLiteral("1")}, {QStringLiteral("pageSize"), QString::number(kPageSize)}};
  if (availableOnly) query.append({QStringLiteral("available"), QStringLiteral("true")});
  const HttpResponse response = co_await client.get(kDiscountPath, query);
  throwIfFailed(response.data);
  QList<Discount> out;
  for (const QJsonObject& row : collectListMaps(response.data)) out.append(Discount::parseJson(row));
  co_return out;
}

// --- Writing ----------------------------------------------------------------------------------

QString DiscountRepository::createKey(const DiscountDraft& draft) { return QStringLiteral("discount-create:") + QString::fromUtf8(draft.toJson()); }

// The parameter known holds the ids that existed before this write. The draft and the set are
// taken by value, because the check may need them after the caller has moved on.
QCoro::Task<void> DiscountRepository::createDiscount(DiscountDraft draft, QSet<qint64> known, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QByteArray body = draft.toJson();
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.post(kDiscountPath, jsonBody(body)); };
  std::function<QCoro::Task<bool>()> holds = [this, draft, known]() -> QCoro::Task<bool> {
    const QList<Discount> listed = co_await getDiscounts(false);
    // A matching discount counts only if its id is new; otherwise an older one with the same
    // content would pass for the one just sent.
    co_return std::any_of(listed.begin(), listed.end(), [&](const Discount& d) { return !known.contains(d.id) && draft.describes(d); });
  };
  SettledWriteDoubt doubt{doubts, createKey(draft), {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  // A refusal can arrive in an answer that was otherwise delivered, so the body is checked as
  // well. Without a response there is nothing to check.
  if (response) throwIfFailed(response->data);
}

QCoro::Task<void> DiscountRepository::setActive(qint64 id, bool active, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QByteArray body = orderedJsonObject({orderedField("id", double(id)), orderedField("active", active)});
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.put(kDiscountPath, jsonBody(body)); };
  // The check reads through this repository, so the repository has to live until settledWrite() is
  // done.
  std::function<QCoro::Task<bool>()> holds = [this, id, active]() -> QCoro::Task<bool> {
    const QList<Discount> listed = co_await getDiscounts(false);
    co_return std::any_of(listed.begin(), listed.end(), [&](const Discount& d) { return d.id == id && d.active == active; });
  };
  // The wanted state is part of the key, so switching the same discount on and off are two
  // separate writes.
  const QString key = QStringLiteral("discount-active:%1:%2").arg(id).arg(active);
  SettledWriteDoubt doubt{doubts, key, {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  if (response) throwIfFailed(response->data);
}

QCoro::Task<void> DiscountRepository::deleteDiscount(qint64 id, WriteDoubts* doubts) {
  HttpClient& client = client_;
  const QByteArray body = orderedJsonObject({orderedField("id", double(id))});
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.del(kDiscountPath, jsonBody(body)); };
  std::function<QCoro::Task<bool>()> holds = [this, id]() -> QCoro::Task<bool> {
    const QList<Discount> listed = co_await getDiscounts(false);
    // An empty list counts as deleted. That holds only because getDiscounts() throws on a refusal
    // instead of giving back an empty list.
    co_return std::none_of(listed.begin(), listed.end(), [&](const Discount& d) { return d.id == id; });
  };
  const QString key = QStringLiteral("discount-delete:%1").arg(id);
  SettledWriteDoubt doubt{doubts, key, {}};
  const std::optional<HttpResponse> response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  if (response) throwIfFailed(response->data);
}

// --- Targets ----------------------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> DiscountRepository::storeItems() {
  HttpClient& client = client_;
  QList<QJsonObject> rows;
  for (int page = 1; page <= kItemPages; ++page) {
    const QueryItems query{{QStringLiteral("PageNumber"), QString::number(page)},
                           {QStringLiteral("PageIndex"), QString::number(page)},
                           {QStringLiteral("PageSize"), QString::number(kItemPageSize)}};
    const HttpResponse response = co_await client.get(ProductRepository::kItemsPath, query);
    const QList<QJsonObject> pageRows = collectListMaps(response.data);
    rows.append(pageRows);
    const QJsonObject m = asMap(response.data);
    const QJsonObject holder = m.value(QLatin1String("data")).isObject() ? m.value(QLatin1String("data")).toObject() : m;
    // Without a totalCount the rows read so far count as the total, so reading ends after that
    // page.
    const qint64 total = integer(holder.value(QLatin1String("totalCount"))).value_or(rows.size());
    if (pageRows.isEmpty() || rows.size() >= total) break;
  }
  co_return rows;
}

// Gives an empty object on any failure, so one product that can't be read does not spoil the
// others. The product is unwrapped from "data" and then from "product" where these are present.
QCoro::Task<QJsonObject> DiscountRepository::productDetails(qint64 id) {
  HttpClient& client = client_;
  try {
    const HttpResponse response = co_await client.get(ProductRepository::kCatalogPath + QLatin1Char('/') + QString::number(id));
    const QJsonObject m = asMap(response.data);
    const QJsonObject data = m.contains(QLatin1String("data")) ? asMap(m.value(QLatin1String("data"))) : m;
    co_return data.contains(QLatin1String("product")) ? asMap(data.value(QLatin1String("product"))) : data;
  } catch (...) {
  }
  co_return QJsonObject();
}

// A failure gives no names rather than an error; the unnamed categories are then missing from the
// targets, but products and brands still arrive.
QCoro::Task<QHash<qint64, QString>> DiscountRepository::categoryNames() {
  QHash<qint64, QString> names;
  try {
    ProductRepository products(client_);
    const CatalogFilterData data = co_await products.getCatalogFilterData();
    walkCategories(data.categories, names);
  } catch (...) {
  }
  co_return names;
}

// Makes the extra requests only when the store's rows leave something open. A failed request for
// those rows is passed on to the caller, unlike a failure in the two later steps.
QCoro::Task<DiscountTargets> DiscountRepository::loadTargets() {
  DiscountTargetMerge merge;
  merge.addStoreItems(co_await storeItems());
  const QList<qint64> ids = merge.detailIds();
  if (!ids.isEmpty()) {
    // All at once; the merge waits for every answer and takes them in the order of the ids.
    std::vector<QCoro::Task<QJsonObject>> lookups;
    lookups.reserve(ids.size());
    // A task starts running as soon as it is created, so this loop sends the requests and the next
    // one only collects their answers.
    for (const qint64 id : ids) lookups.push_back(productDetails(id));
    QList<QJsonObject> details;
    for (QCoro::Task<QJsonObject>& lookup : lookups) details.append(co_await std::move(lookup));
    merge.addDetails(details);
  }
  if (merge.lacksCategoryNames()) merge.addCategoryNames(co_await categoryNames());
  co_return merge.result();
}

// Lists the seller's items of one product as choices; items without an id of at least 1 are left
// out.
QCoro::Task<QList<DiscountSku>> DiscountRepository::loadSkus(qint64 productId) {
  ProductRepository products(client_);
  const QList<SellerProductItem> items = co_await products.getSellerProductItems(productId);
  QList<DiscountSku> out;
  for (const SellerProductItem& item : items)
    if (item.id >= 1) out.append(DiscountSku{item.id, item.varietyLabel()});
  co_return out;
}

}  // namespace brivel
