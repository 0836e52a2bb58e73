/*
 * Checks how product, store-item, filter and photo-suggestion JSON is read and written, and how
 * the repositories behave when a request is refused or its answer is lost. The plain tests feed
 * literal JSON to static readers and compare fields, thrown types or exact payload bytes. The
 * fixture tests sign in, run repository tasks through a test backend, then judge the result by
 * three things: the returned value or exception, the rows in the backend's store, and its request
 * log. Order matters there: set-up reads come before the log is cleared and the fault is added, so
 * that counts and faults apply to the call under test. WriteDoubts is the state that carries an
 * unsettled write from one call to the next.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/utils/json_strict.h"
#include "app/core/utils/state_error.h"
#include "app/features/products/data/product_image_suggestion_repository.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/domain/product_import_exception.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Text that does not parse gives an empty array, not null, because doc.array() is the fallback for
// everything that is not an object. A typo in a test literal therefore shows up as "[]" in the
// reader.
QJsonValue parsed(const char* json) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
  return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}
// Turns an array, and so malformed text too, into an empty object. A mistyped literal then behaves
// like "{}", which some readers accept, so check the literal first when a test reports only
// default values.
QJsonObject object(const char* json) { return parsed(json).toObject(); }
// The fields stay in list order, so the tests can compare whole payloads byte for byte, including
// which key comes first and which keys are left out.
QByteArray payloadText(const QList<OrderedJsonField>& fields) { return orderedJsonObject(fields); }

TEST(ItemCondition, RulesAndPayload) {
  // An empty payload means the bytes are not checked for that case. A condition that should send
  // no fields has to say "{}" instead.
  struct Case {
    const char* name;
    ItemCondition condition;
    std::optional<QString> error;
    QByteArray payload;
  };
  const QString describe = QStringLiteral("توضیح آسیب را بنویسید.");
  // The description counts after trimming: 501 letters plus two spaces is still 501 and fails,
  // while exactly 500 passes. Status 1 sends an empty description, which wipes leftover text, and
  // without a status the description is not sent at all. With expiry 4 and status 9 both are bad,
  // and the expiry text is the one reported.
  const Case cases[] = {
      {"nothing declared", {}, std::nullopt, "{}"},
      {"status 1 with a leftover description", {std::nullopt, 1, QStringLiteral("کهنه")}, std::nullopt,
       R"({"conditionStatus":1,"conditionDescription":""})"},
      {"status 2 with spaces only", {std::nullopt, 2, QStringLiteral("   ")}, describe, {}},
      {"status 3 trimmed", {1, 3, QStringLiteral("  پاره  ")}, std::nullopt, R"({"expiryRange":1,"conditionStatus":3,"conditionDescription":"پاره"})"},
      {"501 characters after trimming", {std::nullopt, 2, QString(501, QLatin1Char('x')) + QStringLiteral("  ")},
       QStringLiteral("توضیح آسیب حداکثر ۵۰۰ حرف است."), {}},
      {"exactly 500", {std::nullopt, 2, QString(500, QLatin1Char('x'))}, std::nullopt, {}},
      {"expiry 4 before a bad status", {4, 9, QString()}, QStringLiteral("بازه\u200cی انقضا نامعتبر است."), {}},
      {"status 0", {std::nullopt, 0, QString()}, QStringLiteral("وضعیت سلامت کالا نامعتبر است."), {}},
      {"expiry alone, no description sent", {2, std::nullopt, QStringLiteral("x")}, std::nullopt, R"({"expiryRange":2})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.condition.validationError(), c.error) << c.name;
    if (!c.payload.isEmpty()) EXPECT_EQ(payloadText(conditionPayload(c.condition)), c.payload) << c.name;
  }
  // A null argument keeps the old value.
  const ItemCondition set{2, 3, QStringLiteral("a")};
  // Since null means "keep", copyWith cannot clear a field. Changing only the status to 1 leaves
  // the expiry at 2.
  EXPECT_EQ(set.copyWith(), set);
  EXPECT_EQ(set.copyWith(std::nullopt, 1).conditionStatus, 1);
  EXPECT_EQ(set.copyWith(std::nullopt, 1).expiryRange, 2);
}

TEST(Product, CatalogueReaderIsStrictAboutTypes) {
  // Strict does not mean that text is refused everywhere: prices and rateAvg may arrive as text,
  // so "120000" reads as 120000. A brand that is no object just gives no brand name, and the 7
  // among the reasons is skipped, which leaves one reason.
  const Product p = Product::parseJson(object(R"({"id":5,"name":"غذا","codeValue":"C-1","basePrice":"120000","price":100000.5,
      "discountPercent":10,"active":true,"picture":{"url":"/p.png"},"category":{"name":"گربه"},"brand":"not an object",
      "status":{"name":"تأیید"},"availability":{"isAvailable":false,"reasons":[{"code":"missing_image"},7]},
      "sellCount":3,"visitCount":4,"rateAvg":"4.5","rateCount":2})"));
  EXPECT_EQ(p.id, 5);
  EXPECT_EQ(p.basePrice, 120000);
  EXPECT_EQ(p.price, 100000.5);
  EXPECT_EQ(p.pictureUrl, QStringLiteral("/p.png"));
  EXPECT_FALSE(p.brandName);
  EXPECT_EQ(p.categoryName, QStringLiteral("گربه"));
  ASSERT_TRUE(p.availability);
  ASSERT_EQ(p.availability->reasons.size(), 1);
  // A reason that has only a code gets an empty message rather than being dropped.
  EXPECT_EQ(p.availability->reasons[0].message, QString());
  EXPECT_EQ(p.rateAvg, 4.5);
  // The id is the one field that must be present. Here a missing active reads as false, the
  // opposite of the store-item reader below.
  const Product empty = Product::parseJson(object(R"({"id":1})"));
  EXPECT_TRUE(empty.name.isEmpty());
  EXPECT_FALSE(empty.active);
  // The id must be a whole JSON number: "5", 5.5 and a missing id all throw. Name, active and
  // sellCount may be absent but not of the wrong type, and a brand object whose name is a number
  // throws although a brand that is plain text does not.
  for (const char* bad : {R"({"id":"5"})", R"({"id":5.5})", R"({})", R"({"id":1,"name":3})", R"({"id":1,"active":"true"})",
                          R"({"id":1,"sellCount":"3"})", R"({"id":1,"brand":{"name":4}})"})
    EXPECT_THROW(Product::parseJson(object(bad)), JsonTypeError) << bad;
}

TEST(Product, StoreItemReaderIsTolerant) {
  // Each case holds a predicate instead of an expected product, so it pins down only the fields
  // its name speaks of.
  struct Case {
    const char* name;
    const char* json;
    std::function<bool(const Product&)> holds;
  };
  // These cases fix which source wins when a store row and its nested product disagree: the row's
  // productId beats product.id, but the product's name beats productName. Numbers and text convert
  // freely, so 8.9 becomes id 8 and 42 becomes the name "42". A row price fills both prices, so
  // basePrice 9000 is ignored beside price "5000".
  const Case cases[] = {
      {"productId first", R"({"productId":"7","product":{"id":8}})", [](const Product& p) { return p.id == 7; }},
      {"else the product's id", R"({"product":{"id":8.9}})", [](const Product& p) { return p.id == 8; }},
      {"the product's name before productName", R"({"product":{"name":"الف"},"productName":"ب"})", [](const Product& p) { return p.name == "الف"; }},
      {"productName without a product", R"({"productName":42})", [](const Product& p) { return p.name == "42"; }},
      {"price in both prices", R"({"price":"5000","basePrice":9000})", [](const Product& p) { return p.price == 5000 && p.basePrice == 5000; }},
      {"basePrice when no price", R"({"basePrice":9000})", [](const Product& p) { return p.price == 9000; }},
      {"active missing is true", R"({})", [](const Product& p) { return p.active; }},
      {"active as text is true", R"({"active":"false"})", [](const Product& p) { return p.active; }},
      {"nested names in text form", R"({"product":{"brand":{"name":12},"picture":{"url":"/x"}}})",
       [](const Product& p) { return p.brandName == "12" && p.pictureUrl == "/x" && !p.categoryName; }},
      {"counts from the product", R"({"product":{"sellCount":"9","rateAvg":4.56}})", [](const Product& p) { return p.sellCount == 9 && p.rateAvg == 4.56; }},
      {"text 'true' is no availability", R"({"availability":{"isAvailable":"true"}})", [](const Product& p) { return !p.availability; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(Product::parseSellerItemJson(object(c.json)))) << c.name;
}

TEST(ProductListResponse, OnePageRuleForBothReaders) {
  // The list sits inside a data envelope and has no paging fields, so the total falls back to the
  // two rows and the page to index 1 and size 20.
  const ProductListResponse wrapped = ProductListResponse::parseSellerItemJson(parsed(R"({"data":{"list":[{"productId":1},{"productId":2}]}})"));
  EXPECT_EQ(wrapped.list.size(), 2);
  EXPECT_EQ(wrapped.totalCount, 2);
  EXPECT_EQ(wrapped.pageIndex, 1);
  EXPECT_EQ(wrapped.pageSize, 20);
  // The page index is read from pageNumber here. The total of 41 is taken as sent although the
  // list is empty, so it is not recomputed from the rows.
  const ProductListResponse paged = ProductListResponse::parseJson(parsed(R"({"list":[],"totalCount":41,"pageNumber":3,"pageSize":40})"));
  EXPECT_EQ(paged.totalCount, 41);
  EXPECT_EQ(paged.pageIndex, 3);
  EXPECT_EQ(paged.pageSize, 40);
  // A broken row fails the whole page instead of being skipped, even inside an envelope. That
  // keeps a short list from passing as a complete one.
  for (const char* bad : {R"({"list":[5]})", R"({"list":{}})", R"({"list":[],"totalCount":"4"})", R"([1])", R"({"data":{"list":[{"id":"x"}]}})"})
    EXPECT_THROW(ProductListResponse::parseJson(parsed(bad)), JsonTypeError) << bad;
}

TEST(SellerProductItem, ReadsLabelsAndPayload) {
  // With no price in the row, basePrice 9000 serves for both. The first variety's name is only
  // spaces and counts as missing, so the label consists of the second variety alone, without a
  // separator.
  const SellerProductItem item = SellerProductItem::fromJson(object(R"({"id":12,"productId":"5","basePrice":9000,"quantity":"3",
      "warranty":" اصالت ","varietyItem":{"name":"  "},"varietyItem2":{"name":"قرمز"},"varietyItemId":null,"varietyItem2Id":"44",
      "expiryRange":2,"conditionStatus":"3","conditionDescription":"خراش"})"));
  EXPECT_EQ(item.price, 9000);
  EXPECT_EQ(item.basePrice, 9000);
  EXPECT_TRUE(item.active);
  EXPECT_FALSE(item.varietyName);
  EXPECT_EQ(item.varietyLabel(), QStringLiteral("قرمز"));
  EXPECT_FALSE(item.varietyItemId);
  EXPECT_EQ(item.varietyItem2Id, 44);
  EXPECT_EQ(item.condition, (ItemCondition{2, 3, QStringLiteral("خراش")}));
  // Values that came in as text go out as numbers, and the warranty goes out trimmed. The null
  // varietyItemId is left out of the payload rather than sent as null.
  EXPECT_EQ(payloadText(item.toPayload()),
            QByteArray(R"({"id":12,"productId":5,"basePrice":9000,"price":9000,"discountPercent":0,"quantity":3,"warranty":"اصالت","active":true,)"
                       R"("varietyItem2Id":44,"expiryRange":2,"conditionStatus":3,"conditionDescription":"خراش"})"));
  SellerProductItem fresh;
  fresh.productId = 5;
  fresh.price = 480000;
  // A basePrice that differs from price shows which one is sent: the payload carries 480000 under
  // both keys and the 1 is dropped.
  fresh.basePrice = 1;
  EXPECT_EQ(fresh.varietyLabel(), QStringLiteral("تنوع اصلی محصول"));
  // A row that was never saved sends no id, and unset varieties, expiry and condition leave no
  // keys behind.
  EXPECT_EQ(payloadText(fresh.toPayload()),
            QByteArray(R"({"productId":5,"basePrice":480000,"price":480000,"discountPercent":0,"quantity":0,"warranty":"","active":true})"));
  SellerProductItem both = fresh;
  both.varietyName = QStringLiteral("۲ کیلوگرم");
  both.variety2Name = QStringLiteral("قرمز");
  EXPECT_EQ(both.varietyLabel(), QStringLiteral("۲ کیلوگرم، قرمز"));
}

TEST(ProductRepository, FilterReadersAreTolerant) {
  // Of the seven entries two options remain. Ids 0 and -1, the blank name and the bare 5 are
  // dropped, and "Id"/"Name" are read like their lower-case forms. Id 7 occurs twice and the later
  // name wins. Id 2 is listed before it, although 7 was met first.
  const QList<CatalogFilterOption> brands = ProductRepository::parseBrandOptions(parsed(R"({"data":{"list":[
      {"id":"7","name":" ب "},{"id":0,"name":"x"},{"id":-1,"name":"y"},{"id":3,"name":"  "},{"Id":2,"Name":"الف"},{"id":7,"name":"ج"},5]}})"));
  ASSERT_EQ(brands.size(), 2);
  EXPECT_EQ(brands[0], (CatalogFilterOption{2, QStringLiteral("الف"), 0, {}}));
  EXPECT_EQ(brands[1], (CatalogFilterOption{7, QStringLiteral("ج"), 0, {}}));
  // A list of the wrong shape gives no options and no exception, unlike the product list reader,
  // which throws on it.
  EXPECT_TRUE(ProductRepository::parseBrandOptions(parsed(R"({"data":{"list":{}}})")).isEmpty());
  EXPECT_TRUE(ProductRepository::parseBrandOptions(parsed("[1]")).isEmpty());

  // Higher priority comes first, so id 1 with 9 leads. Ids 4 and 2 tie at 5 and come out as 2, 4,
  // so a tie does not keep the order of the input. The same sorting holds among children, where a
  // priority sent as the text "3" puts 12 ahead of 11.
  const QList<CatalogFilterOption> tree = ProductRepository::parseCategoryOptions(parsed(R"({"data":[
      {"id":4,"name":"د","priority":5},{"id":2,"name":"ب","priority":5},{"id":1,"name":"الف","priority":9,
       "children":[{"id":11,"name":"x","order":1},{"id":12,"name":"y","Priority":"3","children":[{"id":121,"name":"z"}]}]},
      {"id":0,"name":"بی","children":[{"id":99,"name":"kept?"}]},{"id":5,"name":" "}]})"));
  // Ids 1, 2 and 4 remain. The entry with id 0 is dropped together with its child 99, so children
  // of an unusable parent do not move up a level.
  ASSERT_EQ(tree.size(), 3);
  EXPECT_EQ(tree[0].id, 1);
  EXPECT_EQ(tree[1].id, 2);
  EXPECT_EQ(tree[2].id, 4);
  ASSERT_EQ(tree[0].children.size(), 2);
  EXPECT_EQ(tree[0].children[0].id, 12);
  EXPECT_EQ(tree[0].children[0].children[0].name, QStringLiteral("z"));
  EXPECT_EQ(ProductRepository::parseCategoryOptions(parsed(R"({"Data":{"List":[{"id":3,"name":"a"}]}})")).size(), 1);
  EXPECT_TRUE(ProductRepository::parseCategoryOptions(parsed(R"({"data":5})")).isEmpty());
}

TEST(ProductRepository, EnvelopeAndFormatFailures) {
  struct Case {
    const char* body;
    std::optional<QString> message;
  };
  // Only a boolean false is a refusal: a missing flag passes, and so does the text "false". The
  // message comes from item1 of an entry in the list; an entry that is a plain string is not used,
  // and the general text takes its place.
  const Case cases[] = {
      {R"({"isSuccess":false,"messages":[{"item1":"X"}]})", QStringLiteral("X")},
      {R"({"IsSuccess":false,"Messages":[{"Item1":"Y"}]})", QStringLiteral("Y")},
      {R"({"isSuccess":false,"messages":["X"]})", ProductRepository::kFailed},
      {R"({"isSuccess":false})", ProductRepository::kFailed},
      {R"({"data":{}})", std::nullopt},
      {R"({"isSuccess":"false"})", std::nullopt},
  };
  for (const Case& c : cases) {
    // Stays empty when nothing is thrown, so one comparison covers both the cases that must throw
    // and those that must not.
    std::optional<QString> raised;
    try {
      ProductRepository::throwIfFailed(parsed(c.body));
    } catch (const ApiException& e) {
      raised = e.message();
    }
    EXPECT_EQ(raised, c.message) << c.body;
  }
  // Returns an empty text when the reader succeeds. An exception of another type is not caught
  // here and fails the test.
  const auto formatText = [](const char* body) -> QString {
    try {
      ProductRepository::parseCatalogProduct(parsed(body));
    } catch (const ProductFormatError& e) {
      return e.message();
    }
    return {};
  };
  // Each level has its own message: the answer is no object, its data is no object, or the product
  // inside data is no object.
  EXPECT_EQ(formatText("[1]"), QStringLiteral("پاسخ اطلاعات محصول معتبر نیست."));
  EXPECT_EQ(formatText(R"({"data":3})"), QStringLiteral("اطلاعات محصول در پاسخ یافت نشد."));
  EXPECT_EQ(formatText(R"({"data":{"product":5}})"), QStringLiteral("جزئیات محصول در پاسخ یافت نشد."));
  EXPECT_EQ(ProductRepository::parseCatalogProduct(parsed(R"({"Data":{"Product":{"id":9}}})")).id, 9);
  // An object with no data key is itself taken as the product.
  EXPECT_EQ(ProductRepository::parseCatalogProduct(parsed(R"({"id":8})")).id, 8);
  // Entries that are not objects are skipped, while an answer that is an array at the top level is
  // a type error.
  EXPECT_EQ(ProductRepository::parseSellerProductItems(parsed(R"({"data":{"items":[{"id":1},3]}})")).size(), 1);
  EXPECT_THROW(ProductRepository::parseSellerProductItems(parsed("[]")), JsonTypeError);
}

TEST(ProductRepository, StorePagesMergePerProduct) {
  struct Case {
    const char* name;
    QList<std::pair<qint64, bool>> rows;  // product id, active
    QList<std::pair<qint64, bool>> merged;
  };
  const Case cases[] = {
      {"first inactive then active", {{1, false}, {1, true}, {1, false}}, {{1, true}}},
      {"order of first appearance", {{2, false}, {1, true}, {2, false}}, {{2, false}, {1, true}}},
  };
  for (const Case& c : cases) {
    QList<Product> page;
    for (const auto& [id, active] : c.rows) {
      Product p;
      p.id = id;
      p.active = active;
      // The price records the row's position, starting at 1, so the merged entry reveals which row
      // its data came from.
      p.price = double(page.size() + 1);
      page << p;
    }
    QList<Product> merged;
    QHash<qint64, qsizetype> index;
    // Rows 1, 2 and 3 of the first case share one product and are inactive, active, inactive. The
    // merged entry is active because one row is, yet its price stays 1: only the active flag is
    // taken over from later rows.
    ProductRepository::mergeStorePage(merged, index, page);
    ASSERT_EQ(merged.size(), c.merged.size()) << c.name;
    for (int i = 0; i < merged.size(); ++i) {
      EXPECT_EQ(merged[i].id, c.merged[i].first) << c.name;
      EXPECT_EQ(merged[i].active, c.merged[i].second) << c.name;
    }
    EXPECT_EQ(merged[0].price, 1) << c.name << ": the first row's data stays";
  }
}

TEST(ProductImageSuggestion, ReadersAndUploadTypes) {
  // Text and fractional ids are accepted, with 5.7 cut to 5. A blank picture address counts as
  // none, and the status ignores letter case.
  const ProductImageSuggestion s = ProductImageSuggestion::fromJson(object(R"({"id":"3","productId":5.7,"pictureUrl":"  ","status":"APPROVED"})"));
  EXPECT_EQ(s.id, 3);
  EXPECT_EQ(s.productId, 5);
  EXPECT_FALSE(s.pictureUrl);
  EXPECT_EQ(s.status, ImageSuggestionStatus::approved);
  // A status that is unknown or missing counts as pending, so such a suggestion is still treated
  // as open.
  EXPECT_EQ(ProductImageSuggestion::fromJson(object(R"({"status":"waiting"})")).status, ImageSuggestionStatus::pending);
  EXPECT_EQ(ProductImageSuggestion::fromJson(object(R"({})")).status, ImageSuggestionStatus::pending);
  EXPECT_EQ(ProductImageSuggestion::fromJson(object(R"({"status":"rejected","rejectionReason":" کج "})")).rejectionReason, QStringLiteral("کج"));

  struct Case {
    QByteArray bytes;
    const char* extension;
    const char* media;
  };
  // The lengths are passed explicitly because the RIFF samples contain zero bytes, where a plain C
  // string would end. The ten-byte sample stops before the WEBP mark is complete and so falls back
  // to JPEG, as do GIF bytes and empty input.
  const Case types[] = {
      {QByteArray("\x89PNG\r\n", 6), "png", "image/png"},
      {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "webp", "image/webp"},
      {QByteArray("RIFF\0\0\0\0WE", 10), "jpg", "image/jpeg"},
      {QByteArray("GIF89a"), "jpg", "image/jpeg"},
      {QByteArray(), "jpg", "image/jpeg"},
  };
  for (const Case& c : types) {
    EXPECT_EQ(imageUploadType(c.bytes).extension, QLatin1String(c.extension));
    EXPECT_EQ(imageUploadType(c.bytes).mediaType, QLatin1String(c.media));
  }
  ProductImageSuggestion a{1, 5, {}, ImageSuggestionStatus::pending, {}};
  ProductImageSuggestion b{2, 5, {}, ImageSuggestionStatus::rejected, {}};
  ProductImageSuggestion c{3, 6, {}, ImageSuggestionStatus::approved, {}};
  // For each product the first entry of the list is kept: id 1 wins over id 2 for product 5. The
  // choice rests on list order, not on the id or the status.
  const QHash<qint64, ProductImageSuggestion> latest = ProductImageSuggestionRepository::latestByProduct({a, b, c});
  EXPECT_EQ(latest.value(5).id, 1);
  EXPECT_EQ(latest.value(6).id, 3);
}

// Adds store and log helpers to the client fixture. Each call of repository() or suggestions()
// builds a new object over the same client, so a test that needs one instance throughout keeps it
// in a local variable.
class ProductRepositoryTest : public test::DioClientFixture {
 protected:
  std::shared_ptr<ProductRepository> repository() { return std::make_shared<ProductRepository>(http()); }
  std::shared_ptr<ProductImageSuggestionRepository> suggestions() { return std::make_shared<ProductImageSuggestionRepository>(http()); }
  // Matches the exact path, so a request to a path with an id appended is not counted under its
  // parent.
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // Reads the backend's table directly, so it shows what was really stored even when the client
  // never received the answer.
  QList<QJsonObject> storeRows(qint64 productId) const {
    return backend().store().where(QStringLiteral("seller_product_items"), [&](const QJsonObject& row) {
      return row.value("productId").toInteger() == productId && row.value("storeId").toInteger() == 501;
    });
  }
  // `n` rows of product ids 1..n for store 501.
  void seedStoreRows(int n) {
    QList<QJsonObject> rows;
    // Product ids cycle through 3001 to 3300, starting at 3002 for i = 1, so more than 300 rows
    // repeat products. The row ids start at 100001 and stay unique.
    for (int i = 1; i <= n; ++i) rows << QJsonObject{{"id", 100000 + i}, {"storeId", 501}, {"productId", 3000 + (i % 300) + 1}, {"price", 1000}, {"quantity", 1}};
    backend().store().replace(QStringLiteral("seller_product_items"), rows);
  }
  // Runs the task to its end and hands back whatever it threw, or null on success. The task's own
  // result is discarded, so use runTask where the value matters.
  template <typename T>
  std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
      test::runTask(std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
};

TEST_F(ProductRepositoryTest, AllProductsStopAtTheShortPageOrTheTotal) {
  signInAs(QStringLiteral("seller"));
  struct Case {
    int rows;
    int requests;
  };
  // A page holds 1000 rows. With exactly 1000 the page is full, and only the total says that no
  // second request is needed; 1001 rows need one more, and an empty store still costs one.
  for (const Case& c : {Case{1000, 1}, Case{1001, 2}, Case{0, 1}}) {
    backend().clearRequestLog();
    seedStoreRows(c.rows);
    const QList<Product> all = test::runTask(repository()->getAllProducts());
    EXPECT_EQ(count("GET", ProductRepository::kItemsPath), c.requests) << c.rows;
    // Rows are merged across pages, so 1001 rows still give 300 products.
    EXPECT_EQ(all.size(), std::min(c.rows, 300)) << c.rows;
  }
  // The seeded store: forty products over sixty rows, one entry each.
  backend().reset();
  signInAs(QStringLiteral("seller"));
  const QList<Product> seeded = test::runTask(repository()->getAllProducts());
  EXPECT_EQ(seeded.size(), 40);
  signInAs(QStringLiteral("multi"));
  EXPECT_TRUE(test::runTask(repository()->getAllProducts()).isEmpty());
}

TEST_F(ProductRepositoryTest, ARefusedListReadIsAnErrorNotAnEmptyList) {
  signInAs(QStringLiteral("seller"));
  // The refusal arrives with HTTP status 200, so only the isSuccess flag in the body reveals it. A
  // reader that skipped that check would see an answer with no rows.
  const QJsonObject refused{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "فروشگاه شما غیرفعال است."}}}}};
  for (const QString& path : {ProductRepository::kItemsPath, ProductRepository::kCatalogPath, ProductRepository::kItemsOfProductPath}) {
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, refused));
    std::exception_ptr failure;
    if (path == ProductRepository::kItemsPath) failure = failureOf(repository()->getAllProducts());
    if (path == ProductRepository::kCatalogPath) failure = failureOf(repository()->searchCatalog(40, std::nullopt, std::nullopt, std::nullopt));
    if (path == ProductRepository::kItemsOfProductPath) failure = failureOf(repository()->getSellerProductItems(3001));
    // Must hold before the text is read, since there is no exception to describe when the call
    // succeeded.
    ASSERT_TRUE(failure) << path.toStdString();
    EXPECT_EQ(errorText(failure), QStringLiteral("فروشگاه شما غیرفعال است.")) << path.toStdString();
  }
  // The filter choices stay tolerant: a refusal gives no choices.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductRepository::kBrandsPath, 200, refused));
  EXPECT_TRUE(test::runTask(repository()->getCatalogFilterData()).brands.isEmpty());
}

TEST_F(ProductRepositoryTest, CatalogueQueriesAndFilters) {
  signInAs(QStringLiteral("seller"));
  // An empty search text is treated like no search: the query below has no Q key. The sort is sent
  // even when the caller names none.
  const ProductListResponse first = test::runTask(repository()->searchCatalog(40, QString(), std::nullopt, std::nullopt));
  EXPECT_EQ(first.list.size(), 40);
  EXPECT_EQ(first.totalCount, 300);
  const be::LoggedRequest sent = backend().requestLog().last();
  EXPECT_EQ(sent.query, (QList<QPair<QString, QString>>{{"PageIndex", "1"}, {"PageSize", "40"}, {"SortBy", "1"}}));
  // The expected query is a list, so the order of the keys is checked as well as their values.
  // CatalogSort::cheapest goes out as 6.
  const ProductListResponse narrowed = test::runTask(repository()->searchCatalog(40, QStringLiteral("خاک"), 5, 2, 1, CatalogSort::cheapest));
  EXPECT_EQ(backend().requestLog().last().query,
            (QList<QPair<QString, QString>>{{"PageIndex", "1"}, {"PageSize", "40"}, {"Q", "خاک"}, {"BrandIds", "5"}, {"CategoryIds", "2"}, {"SortBy", "6"}}));
  // Checks that the backend applied both filters, not merely that they were sent.
  for (const Product& p : narrowed.list) {
    EXPECT_EQ(p.brandName, QStringLiteral("دلبند"));
    EXPECT_TRUE(p.name.contains(QStringLiteral("خاک")));
  }
  const CatalogFilterData filters = test::runTask(repository()->getCatalogFilterData());
  EXPECT_EQ(filters.brands.size(), 12);
  ASSERT_EQ(filters.categories.size(), 4);
  EXPECT_EQ(filters.categories[0].name, QStringLiteral("سگ"));
  EXPECT_EQ(filters.categories[0].children[0].children.size(), 3);
  EXPECT_EQ(test::runTask(repository()->getCatalogProduct(3001)).id, 3001);
  // An id the catalogue does not hold surfaces as an HTTP failure, not as an empty product.
  EXPECT_THROW(test::runTask(repository()->getCatalogProduct(1)), HttpError);
}

TEST_F(ProductRepositoryTest, ItemsOfAProductWithTheirAvailability) {
  signInAs(QStringLiteral("seller"));
  const QList<SellerProductItem> sold = test::runTask(repository()->getSellerProductItems(3002));
  ASSERT_EQ(sold.size(), 2);
  EXPECT_GT(sold[0].id, 0);
  EXPECT_TRUE(sold[0].varietyName);
  const std::optional<ProductAvailability> availability = test::runTask(repository()->getAvailability(3003));
  ASSERT_TRUE(availability);
  EXPECT_FALSE(availability->isAvailable);
  EXPECT_TRUE(availability->hasReason(QStringLiteral("missing_stock")));
  // A product the store does not sell: unsaved rows per variety.
  const QList<SellerProductItem> unsold = test::runTask(repository()->getSellerProductItems(3100));
  ASSERT_FALSE(unsold.isEmpty());
  // Id 0 marks a row that exists only as a proposal. The save tests rely on this: after a save,
  // the rows read back have ids above 0.
  for (const SellerProductItem& item : unsold) EXPECT_EQ(item.id, 0);
}

// Every fault of the write table on the save: one arrival, the truth told, and after a stored
// answer that was lost, saving again updates the stored rows instead of adding more.
TEST_F(ProductRepositoryTest, SavingItemsUnderEveryWriteFault) {
  // Each round starts from a reset backend and a new sign-in, so rows stored under one fault
  // cannot make the next one look stored.
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("seller"));
    // This fault needs the client to act for a provider, so the membership is entered for this
    // round only. The exit further down must run before the next round, or later faults would be
    // tested while still acting.
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    const auto repo = repository();
    const qint64 product = 3100;  // not in the store yet
    // Read before the log is cleared and the fault is added, so this request neither uses up the
    // fault nor enters the counts.
    QList<SellerProductItem> items = test::runTask(repo->getSellerProductItems(product));
    for (SellerProductItem& item : items) {
      item.price = 250000;
      item.quantity = 4;
    }
    backend().clearRequestLog();
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), ProductRepository::kItemsPath);
    WriteDoubts doubts;
    const std::exception_ptr failure = failureOf(repo->updateStoreProductItems(product, items, &doubts));
    const bool stored = !storeRows(product).isEmpty();
    // A lost answer still ends in success because the repository reads the rows back and finds
    // them stored. Every fault outside these two cases must both report a failure and leave no
    // rows, so an error is never shown for a save that went through.
    switch (fault) {
      case test::WriteFault::StoredThenLost:
      case test::WriteFault::Renewal:
        EXPECT_FALSE(failure) << errorText(failure).toStdString();
        EXPECT_TRUE(stored);
        break;
      default:
        EXPECT_TRUE(failure);
        EXPECT_FALSE(stored);
    }
    // Renewal is the one fault with a second POST. After a lost answer the count stays at 1, which
    // shows that the outcome was settled by reading and not by sending again.
    EXPECT_EQ(count("POST", ProductRepository::kItemsPath), fault == test::WriteFault::Renewal ? 2 : 1);
    acting_.exit();
    if (fault == test::WriteFault::StoredThenLost) {
      // Added again: the rows read back carry their ids, and the save updates them.
      const QList<SellerProductItem> again = test::runTask(repo->getSellerProductItems(product));
      for (const SellerProductItem& item : again) EXPECT_GT(item.id, 0);
      test::runTask(repo->updateStoreProductItems(product, again, &doubts));
      // The number of rows is unchanged after the second save. Had the ids not been carried over,
      // the same varieties would be stored twice.
      EXPECT_EQ(storeRows(product).size(), items.size());
    }
  }
}

TEST_F(ProductRepositoryTest, AnUnknownSaveIsReadBackBeforeTheNextSend) {
  signInAs(QStringLiteral("seller"));
  const auto repo = repository();
  QList<SellerProductItem> items = test::runTask(repo->getSellerProductItems(3001));
  items[0].quantity = 77;
  // Two faults together leave the outcome open: the POST is stored but its answer is lost, and the
  // GET that would settle it gets a 503. The items were read earlier, so that read does not
  // consume the GET fault.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, QStringLiteral("POST"), ProductRepository::kItemsPath);
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductRepository::kItemsOfProductPath, 503, QJsonObject{{"isSuccess", false}}));
  // The same object must go to both calls. It is what tells the second call that an earlier save
  // is still unsettled.
  WriteDoubts doubts;
  const std::exception_ptr failure = failureOf(repo->updateStoreProductItems(3001, items, &doubts));
  EXPECT_EQ(errorText(failure), kWriteOutcomeUnknown);
  // This call reads back first, finds the quantity of 77 already stored and returns without
  // sending. The count below therefore covers both calls and is still 1.
  test::runTask(repo->updateStoreProductItems(3001, items, &doubts));
  EXPECT_EQ(count("POST", ProductRepository::kItemsPath), 1);
}

TEST_F(ProductRepositoryTest, SuggestionTextsOfTheCall) {
  signInAs(QStringLiteral("seller"));
  const QString path = ProductImageSuggestionRepository::kPath;
  struct Case {
    int status;
    QJsonObject body;
    QString message;
    std::optional<int> code;
  };
  // Statuses 429 and 413 have texts of their own. Otherwise the server's message is used when
  // there is one, and the fallback when there is none. The code is the HTTP status for failed
  // requests, but for a refusal under status 200 it comes from the body: 12 when given, none when
  // absent.
  const Case cases[] = {
      {429, QJsonObject{{"isSuccess", false}}, ProductImageSuggestionRepository::kTooMany, 429},
      {413, QJsonObject{}, ProductImageSuggestionRepository::kTooLarge, 413},
      {200, QJsonObject{{"isSuccess", false}}, ProductImageSuggestionRepository::kSubmitFallback, std::nullopt},
      {200, QJsonObject{{"isSuccess", false}, {"message", "عکس تکراری است."}, {"code", 12}}, QStringLiteral("عکس تکراری است."), 12},
      {500, QJsonObject{{"isSuccess", false}, {"message", "خطای داخلی سرور رخ داد."}}, QStringLiteral("خطای داخلی سرور رخ داد."), 500},
  };
  for (const Case& c : cases) {
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), path, c.status, c.body));
    try {
      test::runTask(suggestions()->submit(3001, QByteArray("\x89PNG....", 8)));
      // Reached only if the submit did not throw, which would otherwise let the case pass without
      // a check.
      ADD_FAILURE() << c.status;
    } catch (const ProductImportException& e) {
      EXPECT_EQ(e.message(), c.message) << c.status;
      EXPECT_EQ(e.code(), c.code) << c.status;
    }
  }
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, QJsonObject{{"isSuccess", false}}));
  try {
    test::runTask(suggestions()->list());
    ADD_FAILURE();
  } catch (const ProductImportException& e) {
    EXPECT_EQ(e.message(), ProductImageSuggestionRepository::kListFallback);
  }
  // Over 8 MB the stand-in answers 413 itself.
  try {
    // 8388609 bytes, one more than the limit. No fault is added, so the text has to come from the
    // real size check on the backend.
    test::runTask(suggestions()->submit(3001, QByteArray(8 * 1024 * 1024 + 1, 'x')));
    ADD_FAILURE();
  } catch (const ProductImportException& e) {
    EXPECT_EQ(e.message(), ProductImageSuggestionRepository::kTooLarge);
  }
}

TEST_F(ProductRepositoryTest, SuggestionWritesUnderEveryWriteFault) {
  const QString path = ProductImageSuggestionRepository::kPath;
  // Looks at stored rows with the status in any letter case, so it is independent of what the
  // client was told.
  const auto pendingOf = [](qint64 product) {
    return backend().store().where(QStringLiteral("product_image_suggestions"), [&](const QJsonObject& s) {
      return s.value("productId").toInteger() == product && s.value("status").toString().toLower() == "pending";
    });
  };
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("seller"));
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    const auto repo = suggestions();
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), path);
    const std::exception_ptr sent = failureOf(repo->submit(3001, QByteArray("\x89PNG....", 8)));
    // The two faults after which the write is in the store and the caller must see success. The
    // same flag serves for the submit and the withdrawal.
    const bool landed = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(!sent, landed) << errorText(sent).toStdString();
    // Product 3001 starts without a pending suggestion, so the count is exactly what this submit
    // added.
    EXPECT_EQ(pendingOf(3001).size(), landed ? 1 : 0);
    EXPECT_EQ(count("POST", path), fault == test::WriteFault::Renewal ? 2 : 1);

    // Withdrawing the seeded pending proposal of product 3004.
    backend().clearRequestLog();
    // The id comes from the store because it is assigned there. Were no such row present, value(0)
    // would give an empty object and the id would be 0.
    const qint64 pending = pendingOf(3004).value(0).value("id").toInteger();
    // The fault is tied to the path with this id, so it meets the DELETE and not a listing of the
    // parent path.
    test::addWriteFault(backend(), fault, QStringLiteral("DELETE"), path + QStringLiteral("/") + QString::number(pending));
    const std::exception_ptr withdrawn = failureOf(repo->remove(pending));
    EXPECT_EQ(!withdrawn, landed) << errorText(withdrawn).toStdString();
    // After a lost answer the row is gone and the withdrawal still counts as done; after the
    // failing faults the suggestion is still pending.
    EXPECT_EQ(pendingOf(3004).isEmpty(), landed);
    EXPECT_EQ(count("DELETE", path + QStringLiteral("/") + QString::number(pending)), fault == test::WriteFault::Renewal ? 2 : 1);
    acting_.exit();
  }
}

TEST_F(ProductRepositoryTest, APhotoRetryListsFirstAndSendsOnlyWithoutANewPendingOne) {
  signInAs(QStringLiteral("seller"));
  const QString path = ProductImageSuggestionRepository::kPath;
  const auto repo = suggestions();
  const auto pending = [] {
    return backend().store().where(QStringLiteral("product_image_suggestions"), [](const QJsonObject& s) {
      return s.value("productId").toInteger() == 3001 && s.value("status").toString() == "pending";
    });
  };
  WriteDoubts doubts;
  // No answer: the read-back finds nothing new, so the press failed and the retry sends.
  test::addWriteFault(backend(), test::WriteFault::NoAnswer, QStringLiteral("POST"), path);
  EXPECT_TRUE(failureOf(repo->submit(3001, QByteArray("\x89PNG....", 8), &doubts)));
  backend().clearRequestLog();
  const ProductImageSuggestion sent = test::runTask(repo->submit(3001, QByteArray("\x89PNG....", 8), &doubts));
  ASSERT_GE(backend().requestLog().size(), 2);
  // The listing has to come before the POST. In the other order, a photo that had arrived after
  // all would be proposed twice.
  EXPECT_EQ(backend().requestLog().first().method, QByteArray("GET"));
  EXPECT_EQ(count("POST", path), 1);
  EXPECT_EQ(pending().size(), 1);
  EXPECT_EQ(sent.id, pending().first().value("id").toInteger());

  // A send whose outcome stayed unknown: the retry lists, finds the new pending one, sends nothing.
  const qint64 newest = sent.id;
  // Plants the unsettled send by hand: the key names the product and the value is the newest
  // suggestion id known before that send. Anything with a higher id must then have come from it.
  doubts.insert(QStringLiteral("suggestion:3001"), QVariant(newest));
  // Plays the part of the send that did arrive. The store gives the row its id, which the check
  // below expects to be above the recorded one.
  backend().store().insert(QStringLiteral("product_image_suggestions"),
                           QJsonObject{{"storeId", 501}, {"productId", 3001}, {"status", "pending"}, {"pictureUrl", "/files/x.png"}});
  backend().clearRequestLog();
  const ProductImageSuggestion found = test::runTask(repo->submit(3001, QByteArray("\x89PNG....", 8), &doubts));
  // Product 3001 now has two pending suggestions. The older one equals the recorded id and must
  // not be taken for the result of the unsettled send.
  EXPECT_GT(found.id, newest);
  EXPECT_EQ(count("POST", path), 0);
  // Once settled, the entry has to go, or the next photo for this product would be mistaken for a
  // retry.
  EXPECT_FALSE(doubts.contains(QStringLiteral("suggestion:3001")));
}

}  // namespace
}  // namespace brivel
