// The seller's products and the platform catalogue: the store's items ("/api/Seller/ProductItem":
// the paged list, one product's rows with its sellability, the save), the catalogue ("/api/Product"
// with search, brand, category and sort; one product), brands, the category tree, and the
// store's photo proposals ("/api/Seller/ProductImageSuggestion": list, multipart send, withdraw).
//
// A product's sellability is worked out from the store's rows on every read, so a save or a
// proposal changes it the way the real server does: an active row with a price and stock, and a
// picture (the catalogue's or a proposal of this store that is pending or approved).
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <vector>

namespace brivel::backend {
namespace {

// These names select the collections read through ctx.store(). Products, brands and categories are
// only read here; the store's items and photo proposals are also written, by saveItems and the
// suggestion handlers.
const QString kProducts = QStringLiteral("catalog_products");
const QString kBrands = QStringLiteral("catalog_brands");
const QString kCategories = QStringLiteral("catalog_categories");
const QString kItems = QStringLiteral("seller_product_items");
const QString kSuggestions = QStringLiteral("product_image_suggestions");
// That is 8,388,608 bytes. submitSuggestion refuses only what is larger, so a photo of exactly
// this size passes.
constexpr qint64 kMaxPhotoBytes = 8ll * 1024 * 1024;

// Ids arrive as JSON numbers or as text, so both forms are brought to one integer before any
// comparison: 42 and " 42 " both give 42. A missing value, null or text that is not a number gives
// 0, which callers treat as no id.
qint64 productRouteId(const QJsonValue& v) {
  if (v.isDouble()) return static_cast<qint64>(v.toDouble());
  return v.toString().trimmed().toLongLong();
}

// An account without a store gives 0. storeRowKeys turns that into an empty list, while saveItems
// and submitSuggestion answer it with a 403.
qint64 storeOf(RouteContext& ctx) { return productRouteId(ctx.account().value(QStringLiteral("storeId"))); }

// The refusal travels in the envelope under HTTP status 200, so a client has to read the envelope
// to notice it. Cases that should show as an HTTP error go through failure() with a status code.
HttpResponse refusedWith(const QString& message) { return HttpResponse::json(200, envelope(false, QJsonValue::Null, message)); }

// A row of the store by its keys, read once a request, and its place in the collection.
struct StoreRowKey {
  qint64 id;
  qint64 productId;
  // An index into the very list that was passed to storeRowKeys. It must not be used on another
  // read of the collection, where rows may have moved.
  qsizetype at;
};

// The store's rows in id order, as keys into `all`.
std::vector<StoreRowKey> storeRowKeys(RouteContext& ctx, const QList<QJsonObject>& all) {
  const qint64 store = storeOf(ctx);
  std::vector<StoreRowKey> keys;
  // Without this check an account with no store (0) would match every row whose storeId is
  // missing, since that reads as 0 too.
  if (store < 1) return keys;
  for (qsizetype i = 0; i < all.size(); ++i)
    if (productRouteId(all[i].value(QStringLiteral("storeId"))) == store)
      keys.push_back({Store::idOf(all[i]), productRouteId(all[i].value(QStringLiteral("productId"))), i});
  // Only the small keys are moved, not the JSON rows. Rows with equal ids keep their order in the
  // collection.
  std::stable_sort(keys.begin(), keys.end(), [](const StoreRowKey& a, const StoreRowKey& b) { return a.id < b.id; });
  return keys;
}

// One product's rows of the store, in id order.
QList<QJsonObject> productRows(RouteContext& ctx, qint64 productId) {
  // The list is kept in a local because the keys point into it by index.
  const QList<QJsonObject> all = ctx.store().all(kItems);
  QList<QJsonObject> rows;
  for (const StoreRowKey& key : storeRowKeys(ctx, all))
    if (key.productId == productId) rows.append(all[key.at]);
  return rows;
}

// The products this store proposed a photo for that is not rejected: read once a request.
QSet<qint64> proposedPhotos(RouteContext& ctx) {
  const qint64 store = storeOf(ctx);
  // Any status other than "rejected", in any letter case, counts here, and so does a row with no
  // status at all.
  QSet<qint64> proposed;
  for (const QJsonObject& s : ctx.store().all(kSuggestions))
    if (productRouteId(s.value(QStringLiteral("storeId"))) == store &&
        s.value(QStringLiteral("status")).toString().toLower() != QLatin1String("rejected"))
      proposed.insert(productRouteId(s.value(QStringLiteral("productId"))));
  return proposed;
}

// One source of a picture is enough. A product without a "picture" object falls through to an
// empty url and then depends on the store's proposals.
bool hasPhoto(const QJsonObject& product, const QSet<qint64>& proposed) {
  return !product.value(QStringLiteral("picture")).toObject().value(QStringLiteral("url")).toString().isEmpty() ||
         proposed.contains(Store::idOf(product));
}

// Gives a null value when there is no verdict to state, otherwise an object with isAvailable and
// the reasons against it. The rows passed in must be all of the store's rows for the product,
// because the verdict is about the product and not about a single variety.
QJsonValue availabilityOf(const QJsonObject& product, const QList<QJsonObject>& rows, const QSet<qint64>& proposed) {
  if (rows.isEmpty()) return QJsonValue::Null;
  // One marked row is enough to withhold the verdict for the whole product, even when its other
  // rows could be judged.
  for (const QJsonObject& row : rows)
    if (row.value(QStringLiteral("noAvailability")).toBool()) return QJsonValue::Null;
  // The flags are collected over all active rows, and only anySellable asks for price and stock in
  // the same row. With one row at price 500 and quantity 0 and another at price 0 and quantity 3,
  // anyPrice and anyStock are true but anySellable stays false.
  bool anyActive = false, anyStock = false, anyPrice = false, anySellable = false;
  for (const QJsonObject& row : rows) {
    // A row that does not say whether it is active counts as active.
    if (!row.value(QStringLiteral("active")).toBool(true)) continue;
    anyActive = true;
    const bool priced = row.value(QStringLiteral("price")).toDouble() > 0;
    const bool stocked = row.value(QStringLiteral("quantity")).toDouble() > 0;
    anyPrice = anyPrice || priced;
    anyStock = anyStock || stocked;
    anySellable = anySellable || (priced && stocked);
  }
  QJsonArray reasons;
  const auto reason = [&](const char* code, const QString& message) {
    reasons.append(QJsonObject{{QStringLiteral("code"), QString::fromLatin1(code)}, {QStringLiteral("message"), message}});
  };
  // The picture is judged apart from the rows, so this reason can stand beside any of the ones
  // below.
  if (!hasPhoto(product, proposed)) reason("missing_image", QStringLiteral("این محصول عکس ندارد؛ یک عکس برای بررسی بفرستید."));
  // With no active row the price and stock flags were never set, so testing them would add two
  // reasons that say nothing about the real cause.
  if (!anyActive) {
    reason("item_inactive", QStringLiteral("همهٔ تنوع‌های این محصول غیرفعال است."));
  } else {
    if (!anyStock) reason("missing_stock", QStringLiteral("موجودی هیچ تنوع فعالی بیشتر از صفر نیست."));
    if (!anyPrice) reason("missing_price", QStringLiteral("قیمت فروشنده برای تنوع فعال ثبت نشده است."));
    // Reported only when price and stock both exist but in different rows; otherwise one of the
    // two reasons above already explains the refusal.
    if (anyStock && anyPrice && !anySellable) reason("no_sellable_variant", QStringLiteral("هیچ تنوع فعالی قیمت و موجودی مثبت را با هم ندارد."));
  }
  // isAvailable is derived from the list of reasons, so the two cannot contradict each other.
  return QJsonObject{{QStringLiteral("isAvailable"), reasons.isEmpty()}, {QStringLiteral("reasons"), reasons}};
}

// The catalogue product as the catalogue answers it: without the stand-in's own keys.
QJsonObject catalogView(QJsonObject product) {
  // The product is a by-value copy, so the caller's object keeps its keys. itemView depends on
  // that: it reads "varieties" from the product it was given.
  product.remove(QStringLiteral("varieties"));
  product.remove(QStringLiteral("createdOrder"));
  product.remove(QStringLiteral("listedWithout"));
  return product;
}

// A product as the store's item list embeds it. A seeded product may leave out its category or
// brand there ("listedWithout"), as the real list sometimes does: a client that needs it looks
// the product up.
QJsonObject listedProduct(const QJsonObject& product) {
  QJsonObject view = catalogView(product);
  // The keys to drop are read from the original product, since catalogView has already taken
  // "listedWithout" out of the view.
  for (const QJsonValue& key : product.value(QStringLiteral("listedWithout")).toArray()) view.remove(key.toString());
  return view;
}

QJsonObject varietyNamed(const QString& name) { return QJsonObject{{QStringLiteral("name"), name}}; }

// A store row as the client reads it: the variety names and, for the list, the product.
QJsonObject itemView(QJsonObject row, const QJsonObject& product, const QJsonValue& availability, bool withProduct) {
  // The stored row holds only the id of its variety; the names are copied from the product's
  // variety with the same varietyItemId. A row that matches none simply goes out without names.
  for (const QJsonValue& v : product.value(QStringLiteral("varieties")).toArray()) {
    const QJsonObject variety = v.toObject();
    if (productRouteId(variety.value(QStringLiteral("varietyItemId"))) == productRouteId(row.value(QStringLiteral("varietyItemId")))) {
      row.insert(QStringLiteral("varietyItem"), varietyNamed(variety.value(QStringLiteral("name")).toString()));
      if (variety.contains(QStringLiteral("name2"))) row.insert(QStringLiteral("varietyItem2"), varietyNamed(variety.value(QStringLiteral("name2")).toString()));
    }
  }
  // The marker has done its work by now: callers compute the availability from the untouched rows
  // before they build the views.
  row.remove(QStringLiteral("noAvailability"));
  row.remove(QStringLiteral("storeId"));
  // A withheld verdict leaves the key out of the row instead of sending null.
  if (!availability.isNull()) row.insert(QStringLiteral("availability"), availability);
  if (withProduct) row.insert(QStringLiteral("product"), listedProduct(product));
  return row;
}

HttpResponse listItems(RouteContext& ctx) {
  const QList<QJsonObject> all = ctx.store().all(kItems);
  const std::vector<StoreRowKey> keys = storeRowKeys(ctx, all);
  // PageIndex wins, and PageNumber is read as its fallback. Pages count from 1, and zero or
  // negative values are raised to 1.
  const int pageIndex = std::max(1, ctx.queryInt(QStringLiteral("PageIndex"), ctx.queryInt(QStringLiteral("PageNumber"), 1)));
  const int pageSize = std::max(1, ctx.queryInt(QStringLiteral("PageSize"), 20));
  // The cast comes before the multiplication, so a very large page number does not overflow an
  // int. With 45 rows, page 3 at size 20 runs from 40 to 45 and holds five rows; a page past the
  // end leaves start at or above end, and the loops below do not run.
  const qint64 start = qint64(pageIndex - 1) * pageSize;
  const qint64 end = std::min<qint64>(qint64(keys.size()), start + pageSize);
  // Only the page's products are looked up and judged, each with one pass over the catalogue
  // and the store's rows: a page of a large store costs no look-up per row of it.
  QHash<qint64, QJsonObject> products;
  for (qint64 i = start; i < end; ++i) {
    const qint64 pid = keys[size_t(i)].productId;
    // A placeholder holding only the id, replaced below when the catalogue has the product. A row
    // whose product is gone from the catalogue is therefore still listed.
    products.insert(pid, QJsonObject{{QStringLiteral("id"), pid}});
  }
  QSet<qint64> found;
  for (const QJsonObject& product : ctx.store().all(kProducts)) {
    const qint64 pid = Store::idOf(product);
    // The first of a repeated id, as a look-up by id finds it.
    if (products.contains(pid) && !found.contains(pid)) {
      products.insert(pid, product);
      found.insert(pid);
    }
  }
  // This goes over all keys of the store, not just the page's, because a product's rows may be
  // split between pages and its verdict needs every one of them.
  QHash<qint64, QList<QJsonObject>> byProduct;
  for (const StoreRowKey& key : keys)
    if (products.contains(key.productId)) byProduct[key.productId].append(all[key.at]);
  QJsonArray list;
  QHash<qint64, QJsonValue> availability;
  const QSet<qint64> proposed = proposedPhotos(ctx);
  for (qint64 i = start; i < end; ++i) {
    const StoreRowKey& key = keys[size_t(i)];
    // Several rows of a page can belong to one product, so its verdict is worked out at the first
    // of them and reused.
    if (!availability.contains(key.productId)) availability.insert(key.productId, availabilityOf(products[key.productId], byProduct[key.productId], proposed));
    list.append(itemView(all[key.at], products[key.productId], availability[key.productId], true));
  }
  // totalCount counts the store's rows, one per variety sold, and not products or the rows of this
  // page.
  return ok(QJsonObject{{QStringLiteral("list"), list},
                        {QStringLiteral("totalCount"), int(keys.size())},
                        {QStringLiteral("pageIndex"), pageIndex},
                        {QStringLiteral("pageSize"), pageSize}});
}

HttpResponse itemsOfProduct(RouteContext& ctx) {
  // The id comes from the query string; the "id" that ends this route's path is a fixed segment.
  const qint64 pid = ctx.query(QStringLiteral("id")).trimmed().toLongLong();
  const auto product = ctx.store().byId(kProducts, pid);
  if (!product) return failure(404, QStringLiteral("محصول پیدا نشد."));
  // The seeded products whose item read fails (the import review's retry).
  if (ctx.store().first(QStringLiteral("product_item_read_failures"), [&](const QJsonObject& f) { return productRouteId(f.value(QStringLiteral("productId"))) == pid; }))
    return failure(503, QStringLiteral("تنوع‌های این محصول موقتاً در دسترس نیست."));
  const QList<QJsonObject> rows = productRows(ctx, pid);
  // The verdict is made once for the product, then put on each saved row and at the top of the
  // answer.
  const QJsonValue availability = availabilityOf(*product, rows, proposedPhotos(ctx));
  QJsonArray items;
  QSet<qint64> stocked;
  for (const QJsonObject& row : rows) {
    items.append(itemView(row, *product, availability, false));
    // Inactive rows are remembered as well, so a variety the store has switched off does not come
    // back as a blank row.
    stocked.insert(productRouteId(row.value(QStringLiteral("varietyItemId"))));
  }
  {
    // One unsaved row per variety the store does not sell yet, to start from.
    const QJsonArray varieties = product->value(QStringLiteral("varieties")).toArray();
    // The id 0 marks a row as not yet saved: saveItems inserts a row with such an id, while one
    // above 0 updates a stored row.
    const QJsonObject blank{{QStringLiteral("id"), 0},
                            {QStringLiteral("productId"), pid},
                            {QStringLiteral("price"), 0},
                            {QStringLiteral("basePrice"), 0},
                            {QStringLiteral("quantity"), 0},
                            {QStringLiteral("active"), true}};
    // A product without varieties has nothing for the loop below to offer, so it gets a single
    // plain row, unless the store already has one. With three varieties of which one is stored,
    // the answer holds that row and two blanks.
    if (varieties.isEmpty() && rows.isEmpty()) items.append(blank);
    for (const QJsonValue& v : varieties) {
      const QJsonObject variety = v.toObject();
      if (stocked.contains(productRouteId(variety.value(QStringLiteral("varietyItemId"))))) continue;
      QJsonObject row = blank;
      row.insert(QStringLiteral("varietyItemId"), variety.value(QStringLiteral("varietyItemId")));
      row.insert(QStringLiteral("varietyItem"), varietyNamed(variety.value(QStringLiteral("name")).toString()));
      // The second variety value is optional, and its keys are added only when the product defines
      // it.
      if (variety.contains(QStringLiteral("varietyItem2Id"))) {
        row.insert(QStringLiteral("varietyItem2Id"), variety.value(QStringLiteral("varietyItem2Id")));
        row.insert(QStringLiteral("varietyItem2"), varietyNamed(variety.value(QStringLiteral("name2")).toString()));
      }
      items.append(row);
    }
  }
  // Here the availability is sent even when it is null, unlike on the single rows.
  return ok(QJsonObject{{QStringLiteral("productItems"), items}, {QStringLiteral("availability"), availability}});
}

HttpResponse saveItems(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 store = storeOf(ctx);
  if (store < 1) return failure(403, text::forbidden);
  const qint64 pid = productRouteId(body.value(QStringLiteral("productId")));
  if (!ctx.store().byId(kProducts, pid)) return refusedWith(QStringLiteral("محصول پیدا نشد."));
  // Two names for the list are accepted. "productItems" wins whenever it is an array, even an
  // empty one, which is then refused below.
  const QJsonArray rows =
      body.value(QStringLiteral("productItems")).isArray() ? body.value(QStringLiteral("productItems")).toArray() : body.value(QStringLiteral("items")).toArray();
  if (rows.isEmpty()) return refusedWith(QStringLiteral("هیچ تنوعی برای ثبت فرستاده نشد."));
  // Everything is checked before anything is written: a refused save stores nothing.
  for (const QJsonValue& v : rows) {
    const QJsonObject row = v.toObject();
    const qint64 id = productRouteId(row.value(QStringLiteral("id")));
    // An id above 0 claims an existing row, which must exist and belong to both this store and
    // this product. All three failures give the same 403. Rows without such an id are new and skip
    // the check.
    if (id > 0) {
      const auto stored = ctx.store().byId(kItems, id);
      if (!stored || productRouteId(stored->value(QStringLiteral("storeId"))) != store ||
          productRouteId(stored->value(QStringLiteral("productId"))) != pid)
        return failure(403, QStringLiteral("این تنوع متعلق به فروشگاه شما نیست."));
    }
    // A missing number reads as 0, so a row is refused only when neither field reaches 1; one that
    // sends just basePrice 5000 passes.
    if (row.value(QStringLiteral("price")).toDouble() < 1 && row.value(QStringLiteral("basePrice")).toDouble() < 1)
      return refusedWith(QStringLiteral("قیمت تنوع باید مثبت باشد."));
    // Zero is accepted, which is how a seller marks a variety as out of stock.
    if (row.value(QStringLiteral("quantity")).toDouble() < 0) return refusedWith(QStringLiteral("موجودی نمی‌تواند منفی باشد."));
  }
  // Only the rows that were sent are written. The product's other stored rows stay as they are, so
  // leaving a variety out does not delete it.
  for (const QJsonValue& v : rows) {
    QJsonObject row = v.toObject();
    const qint64 id = productRouteId(row.value(QStringLiteral("id")));
    // The store and product are overwritten with the checked values, whatever the client put in
    // the row, so a save cannot file a row under another store.
    row.insert(QStringLiteral("storeId"), store);
    row.insert(QStringLiteral("productId"), pid);
    // The import sends the seller's price as "basePrice" only.
    if (!row.contains(QStringLiteral("price"))) row.insert(QStringLiteral("price"), row.value(QStringLiteral("basePrice")));
    // Keys the client left out are written as explicit nulls; those it sent are kept.
    for (const char* key : {"varietyItemId", "varietyItem2Id", "expiryRange", "conditionStatus"})
      if (!row.contains(QLatin1StringView(key))) row.insert(QString::fromLatin1(key), QJsonValue::Null);
    if (!row.contains(QStringLiteral("conditionDescription"))) row.insert(QStringLiteral("conditionDescription"), QString());
    if (id > 0) {
      ctx.store().update(kItems, id, row);
    } else {
      // The 0 of an unsaved row must not be stored as its id.
      row.remove(QStringLiteral("id"));
      ctx.store().insert(kItems, row);
    }
  }
  return ok(QJsonValue::Null, QStringLiteral("اطلاعات محصول ذخیره شد."));
}

// Reads a list of ids in any of its usual spellings: "BrandIds=3,5", "BrandIds=3&BrandIds=5" and
// "BrandIds[]=3&BrandIds[]=5" all give 3 and 5, whatever the letter case of the name. A part that
// is not a number adds 0 instead of being dropped.
QList<qint64> queryIds(RouteContext& ctx, const QString& key) {
  QList<qint64> ids;
  for (const auto& [k, v] : ctx.request().query.queryItems(QUrl::FullyDecoded))
    if (k.compare(key, Qt::CaseInsensitive) == 0 || k.compare(key + QStringLiteral("[]"), Qt::CaseInsensitive) == 0)
      for (const QString& part : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) ids << part.trimmed().toLongLong();
  return ids;
}

// Walks down the tree depth first. The set is both the result and the record of what was visited,
// so one set can be filled from several starting categories.
void categoryAndBelow(RouteContext& ctx, qint64 id, QSet<qint64>& into) {
  // This ends the recursion if categories name each other as parents, and saves walking a branch
  // twice when a category and its parent are both asked for.
  if (into.contains(id)) return;
  into.insert(id);
  for (const QJsonObject& c : ctx.store().where(kCategories, [&](const QJsonObject& c) { return productRouteId(c.value(QStringLiteral("parentId"))) == id && Store::idOf(c) != id; }))
    categoryAndBelow(ctx, Store::idOf(c), into);
}

// Arabic yeh and kaf become their Persian forms and the zero-width non-joiner becomes a space, so
// spellings that look alike compare equal. It has to be applied to the query and to the product
// text alike, or the two would stop matching.
QString folded(QString text) {
  text.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9)).replace(QChar(0x200C), QLatin1Char(' '));
  return text.toLower();
}

HttpResponse searchCatalog(RouteContext& ctx) {
  const QStringList words = folded(ctx.query(QStringLiteral("Q"))).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QList<qint64> brands = queryIds(ctx, QStringLiteral("BrandIds"));
  QSet<qint64> categories;
  // Choosing a parent category also finds the products filed under its descendants.
  for (qint64 id : queryIds(ctx, QStringLiteral("CategoryIds"))) categoryAndBelow(ctx, id, categories);
  // The brand, category and word conditions must all hold, and an empty list means that filter is
  // off.
  QList<QJsonObject> rows = ctx.store().where(kProducts, [&](const QJsonObject& p) {
    if (!brands.isEmpty() && !brands.contains(productRouteId(p.value(QStringLiteral("brand")).toObject().value(QStringLiteral("id"))))) return false;
    if (!categories.isEmpty() && !categories.contains(productRouteId(p.value(QStringLiteral("category")).toObject().value(QStringLiteral("id")))))
      return false;
    const QString haystack = folded(p.value(QStringLiteral("name")).toString() + QLatin1Char(' ') + p.value(QStringLiteral("codeValue")).toString());
    // Every word must occur somewhere in the name or code, as part of a word and in any order.
    // With no words this is true for each product, so an empty search lists the whole catalogue.
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return haystack.contains(w); });
  });
  // The default 1 has no case of its own below and falls to the newest-first order by
  // createdOrder.
  const int sortBy = ctx.queryInt(QStringLiteral("SortBy"), 1);
  const auto num = [](const QJsonObject& p, const char* key) { return p.value(QLatin1StringView(key)).toDouble(); };
  // A price that is zero or missing gives way to basePrice, so price 0 with basePrice 900 sorts as
  // 900.
  const auto shownPrice = [&](const QJsonObject& p) { return num(p, "price") > 0 ? num(p, "price") : num(p, "basePrice"); };
  // The stable sort keeps ties in collection order, so equal products do not swap places between
  // one page request and the next.
  std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject& a, const QJsonObject& b) {
    switch (sortBy) {
      case 3: return a.value(QStringLiteral("name")).toString() < b.value(QStringLiteral("name")).toString();
      case 4: return num(a, "visitCount") > num(b, "visitCount");
      case 5: return num(a, "sellCount") > num(b, "sellCount");
      case 6: return shownPrice(a) < shownPrice(b);
      case 7: return shownPrice(a) > shownPrice(b);
      default: return num(a, "createdOrder") > num(b, "createdOrder");
    }
  });
  // This must follow the sort, because it removes the createdOrder key that the default order
  // compares.
  for (QJsonObject& row : rows) row = catalogView(row);
  return ok(pageOf(rows, ctx, 40));
}

HttpResponse oneProduct(RouteContext& ctx) {
  const auto product = ctx.store().byId(kProducts, ctx.param(QStringLiteral("id")).toLongLong());
  if (!product) return failure(404, QStringLiteral("محصول پیدا نشد."));
  return ok(QJsonObject{{QStringLiteral("product"), catalogView(*product)}});
}

// Builds the tree from the flat list, scanning the whole list again for the children of each node.
// From 1 (parent null), 2 (parent 1) and 3 (parent 2) comes 1 holding 2 holding 3; a category that
// nobody names as parent ends the recursion with an empty array.
QJsonArray categoryChildren(const QList<QJsonObject>& all, const QJsonValue& parent) {
  QJsonArray nodes;
  for (const QJsonObject& c : all) {
    const QJsonValue p = c.value(QStringLiteral("parentId"));
    // Null is tested before the ids are compared, since productRouteId would turn it into 0. Roots
    // are the categories whose parentId is an explicit null.
    const bool match = parent.isNull() ? p.isNull() : (!p.isNull() && productRouteId(p) == productRouteId(parent));
    if (!match) continue;
    QJsonObject node{{QStringLiteral("id"), c.value(QStringLiteral("id"))},
                     {QStringLiteral("name"), c.value(QStringLiteral("name"))},
                     {QStringLiteral("priority"), c.value(QStringLiteral("priority"))}};
    node.insert(QStringLiteral("children"), categoryChildren(all, c.value(QStringLiteral("id"))));
    nodes.append(node);
  }
  return nodes;
}

QList<QJsonObject> ownSuggestions(RouteContext& ctx) {
  const qint64 store = storeOf(ctx);
  // The presence of the parameter is kept apart from its value: without it all of the store's
  // proposals are listed, while an unreadable value becomes 0 and still narrows the list.
  const bool narrowed = ctx.hasQuery(QStringLiteral("productId"));
  const qint64 pid = ctx.query(QStringLiteral("productId")).trimmed().toLongLong();
  QList<QJsonObject> rows = ctx.store().where(kSuggestions, [&](const QJsonObject& s) {
    return store > 0 && productRouteId(s.value(QStringLiteral("storeId"))) == store && (!narrowed || productRouteId(s.value(QStringLiteral("productId"))) == pid);
  });
  // Newest first, as the real list answers.
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) > Store::idOf(b); });
  return rows;
}

HttpResponse listSuggestions(RouteContext& ctx) {
  QJsonArray items;
  for (const QJsonObject& s : ownSuggestions(ctx)) items.append(s);
  // This list is not paged, so the total is the number of items sent.
  return ok(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), items.size()}});
}

HttpResponse submitSuggestion(RouteContext& ctx) {
  const qint64 store = storeOf(ctx);
  if (store < 1) return failure(403, text::forbidden);
  const MultipartPart* id = ctx.formPart(QStringLiteral("productId"));
  const MultipartPart* image = ctx.formPart(QStringLiteral("image"));
  // An image part with no bytes is treated like a missing one.
  if (!id || !image || image->data.isEmpty()) return failure(400, QStringLiteral("عکس و شناسه محصول لازم است."));
  if (image->data.size() > kMaxPhotoBytes) return HttpResponse::json(413, envelope(false, QJsonValue::Null, QStringLiteral("حجم فایل زیاد است.")));
  const qint64 pid = QString::fromUtf8(id->data).trimmed().toLongLong();
  // This check comes before the removal below, so a refused send leaves the earlier pending
  // proposal in place. Approved and rejected proposals are not touched by a new one.
  if (!ctx.store().byId(kProducts, pid)) return refusedWith(QStringLiteral("محصول پیدا نشد."));
  // A new proposal replaces the store's pending one of the same product.
  for (const QJsonObject& s : ctx.store().where(kSuggestions, [&](const QJsonObject& s) {
         return productRouteId(s.value(QStringLiteral("storeId"))) == store && productRouteId(s.value(QStringLiteral("productId"))) == pid &&
                s.value(QStringLiteral("status")).toString().toLower() == QLatin1String("pending");
       }))
    ctx.store().remove(kSuggestions, Store::idOf(s));
  // As "pending" the proposal already counts in proposedPhotos, so the product loses its
  // missing_image reason from the next read on.
  QJsonObject row{{QStringLiteral("storeId"), store}, {QStringLiteral("productId"), pid}, {QStringLiteral("status"), QStringLiteral("pending")},
                  {QStringLiteral("rejectionReason"), QString()}};
  // The row is inserted before the file is stored because the file's path is built from the row's
  // new id. The picture's address can therefore only be added by a second write.
  row = ctx.store().insert(kSuggestions, row);
  const QString path = QStringLiteral("suggestions/%1.%2").arg(Store::idOf(row)).arg(image->fileName.section(QLatin1Char('.'), -1));
  ctx.state().files.put(path, image->data, image->contentType);
  ctx.store().update(kSuggestions, Store::idOf(row), QJsonObject{{QStringLiteral("pictureUrl"), QStringLiteral("/files/") + path}});
  // The row is read again so that the answer carries pictureUrl, which the local copy lacks; that
  // copy serves only if the read finds nothing.
  return ok(ctx.store().byId(kSuggestions, Store::idOf(row)).value_or(row), QStringLiteral("عکس پیشنهادی ثبت شد."));
}

HttpResponse deleteSuggestion(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  const auto found = ctx.store().byId(kSuggestions, id);
  if (!found) return failure(404, QStringLiteral("عکس پیشنهادی پیدا نشد."));
  // Ownership is settled before the removal: an unknown id gives 404, another store's proposal
  // 403. The status is not looked at, so an approved or rejected proposal can be withdrawn too.
  if (productRouteId(found->value(QStringLiteral("storeId"))) != storeOf(ctx)) return failure(403, QStringLiteral("این عکس پیشنهادی متعلق به فروشگاه شما نیست."));
  // If this was the product's only source of a picture, its next read reports missing_image again.
  ctx.store().remove(kSuggestions, id);
  return ok(QJsonObject{{QStringLiteral("id"), id}}, QStringLiteral("عکس پیشنهادی پس گرفته شد."));
}

}  // namespace

void registerProductRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/ProductItem"), listItems);
  // A fixed path with the product id in the query, unlike the "{id}" routes below, whose handlers
  // take the id from the path.
  routes.api.get(QStringLiteral("/api/Seller/ProductItem/id"), itemsOfProduct);
  routes.api.post(QStringLiteral("/api/Seller/ProductItem"), saveItems);
  routes.api.get(QStringLiteral("/api/Product"), searchCatalog);
  routes.api.get(QStringLiteral("/api/Product/{id}"), oneProduct);
  routes.api.get(QStringLiteral("/api/Brand"), [](RouteContext& ctx) {
    QList<QJsonObject> rows = ctx.store().all(kBrands);
    return ok(pageOf(rows, ctx, 1000));
  });
  // The null parent starts the tree at its roots, so the answer is the whole tree in one piece.
  routes.api.get(QStringLiteral("/api/Category/label/products"),
                 [](RouteContext& ctx) { return ok(categoryChildren(ctx.store().all(kCategories), QJsonValue::Null)); });
  routes.api.get(QStringLiteral("/api/Seller/ProductImageSuggestion"), listSuggestions);
  routes.api.post(QStringLiteral("/api/Seller/ProductImageSuggestion"), submitSuggestion);
  routes.api.del(QStringLiteral("/api/Seller/ProductImageSuggestion/{id}"), deleteSuggestion);
}

}  // namespace brivel::backend
