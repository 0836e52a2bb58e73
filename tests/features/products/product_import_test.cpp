/*
 * Checks the product import feature from the bottom up: reading loosely shaped JSON, then the
 * repository, the catalogue lookup, the two view models, and finally the pages. The parsing tests
 * need no setup, while the rest run signed in against an in-process backend, through fixtures that
 * all derive from ProductImportRepositoryTest. Such a test queues a fault or edits the backend's
 * store, drives a coroutine with test::runTask, then compares the returned result with the request
 * log and the stored rows. A fault therefore has to be queued before the call it should hit, and
 * the log cleared or the backend reset before requests are counted afresh.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "app/core/network/api_failure.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/state_error.h"
#include "app/features/products/data/missing_product_repository.h"
#include "app/features/products/data/product_catalog_lookup_repository.h"
#include "app/features/products/data/product_import_repository.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/domain/product_variety.h"
#include "app/features/products/presentation/pages/product_import_page.h"
#include "app/features/products/presentation/pages/product_import_review_page.h"
#include "app/features/products/presentation/widgets/item_condition_fields.h"
#include "app/features/products/presentation/view_models/product_import_review_view_model.h"
#include "app/features/products/presentation/view_models/product_import_view_model.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Text that is not valid JSON, or not an object, gives an empty object instead of an error, so a
// typo in a test's literal shows up as missing fields in the expectations.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

ProductImportCandidate candidate(const char* json) { return ProductImportCandidate::fromJson(object(json)); }

// Feeds values in shapes a strict reader would refuse: a numeric rowId becomes text, a price with
// grouping commas becomes 1250000, and an absent name becomes the placeholder.
TEST(ProductImportCandidate, ReadsTolerantly) {
  const ProductImportCandidate unnamed = candidate(R"({"rowId":17,"price":"1,250,000","quantity":"۳"})");
  EXPECT_EQ(unnamed.detectedName, ProductImportCandidate::kUnnamed);
  EXPECT_EQ(unnamed.rowId, QStringLiteral("17"));
  EXPECT_EQ(unnamed.price, 1250000);
  EXPECT_FALSE(unnamed.quantity) << "Persian digits are no number for the server's reader";
  // With neither a productId nor a match to offer, the status falls through to missing.
  EXPECT_EQ(unnamed.catalogStatus(), ProductCatalogStatus::missing);

  // Of the three matches only the middle one survives: an id of 0 is no product, and the bare 7 is
  // not an object. The id "42" is accepted as text, and its missing name gets the placeholder. The
  // blank issue is dropped as well.
  const ProductImportCandidate c = candidate(R"({"id":"r1","name":"غذا","matches":[{"productId":0,"name":"x"},{"productId":"42"},7],
      "issues":["  ","کم"],"confidence":"0.8","catalogMatchFailed":"true"})");
  EXPECT_EQ(c.rowId, QStringLiteral("r1"));
  ASSERT_EQ(c.matches.size(), 1);
  EXPECT_EQ(c.matches[0].productId, 42);
  EXPECT_EQ(c.matches[0].name, ProductImportCandidate::kUnnamed);
  EXPECT_EQ(c.issues, QStringList{QStringLiteral("کم")});
  EXPECT_FALSE(c.catalogMatchFailed) << "only the boolean true";
  // One remaining match is still ambiguous, because nothing has set the candidate's own productId.
  EXPECT_EQ(c.catalogStatus(), ProductCatalogStatus::ambiguous);
  // A failed catalogue match outranks a productId that is present; the same id without the flag
  // counts as matched.
  EXPECT_TRUE(candidate(R"({"productId":5,"catalogMatchFailed":true})").catalogStatus() == ProductCatalogStatus::failed);
  EXPECT_TRUE(candidate(R"({"productId":5})").catalogStatus() == ProductCatalogStatus::matched);

  // Whether the store already has the item is derived from productItemId when the JSON does not
  // say so. An explicit false wins over the id, as the last of these cases shows.
  const ProductImportVariantOption withId = ProductImportVariantOption::fromJson(object(R"({"productItemId":12})"));
  EXPECT_TRUE(withId.existsForCurrentStore);
  EXPECT_EQ(withId.label, QStringLiteral("تنوع اصلی محصول"));
  EXPECT_FALSE(ProductImportVariantOption::fromJson(object(R"({"varietyItemId":3})")).existsForCurrentStore);
  EXPECT_FALSE(ProductImportVariantOption::fromJson(object(R"({"productItemId":12,"existsForCurrentStore":false})")).existsForCurrentStore);

  // Both limits belong to the upper level: 0.8 is already high and 0.5 already medium, so each is
  // paired with the score one hundredth below it.
  const struct {
    double score;
    ProductMatchConfidence level;
  } levels[] = {{0.8, ProductMatchConfidence::high}, {0.79, ProductMatchConfidence::medium}, {0.5, ProductMatchConfidence::medium},
                {0.49, ProductMatchConfidence::low}};
  for (const auto& l : levels) {
    ProductImportCandidate x;
    x.confidenceScore = l.score;
    EXPECT_EQ(x.confidence(), l.level) << l.score;
  }
}

TEST(ProductVariety, UnitsLabelsAndLatinAbbreviations) {
  struct Case {
    QString text;
    std::optional<ProductVariety> variety;
  };
  // The expected unit is spelled with a zero-width non-joiner. The inputs use a plain space or the
  // Latin "ml", and both must come out in this one spelling or equal varieties would not compare
  // equal.
  const QString ml = QStringLiteral("میلی\u200cلیتر");
  // Amounts keep the digits they were typed with, so ۵۰۰ stays Persian. A label before a colon
  // decides the kind before any unit is looked at: the flavour case keeps "۲ کیلوگرم" inside its
  // value instead of turning into a weight. A unit without an amount, blank text and a bare word
  // give no variety.
  const QList<Case> cases = {
      {QStringLiteral("2kg"), ProductVariety{ProductVarietyKind::weight, "2", QStringLiteral("کیلوگرم")}},
      {QStringLiteral("1.5 KG"), ProductVariety{ProductVarietyKind::weight, "1.5", QStringLiteral("کیلوگرم")}},
      {QStringLiteral("۵۰۰ میلی لیتر"), ProductVariety{ProductVarietyKind::volume, QStringLiteral("۵۰۰"), ml}},
      {QStringLiteral("250ml"), ProductVariety{ProductVarietyKind::volume, "250", ml}},
      {QStringLiteral("رنگ: قرمز"), ProductVariety{ProductVarietyKind::color, QStringLiteral("قرمز"), std::nullopt}},
      {QStringLiteral("طعم:مرغ ۲ کیلوگرم"), ProductVariety{ProductVarietyKind::flavor, QStringLiteral("مرغ ۲ کیلوگرم"), std::nullopt}},
      {QStringLiteral("12 pcs"), ProductVariety{ProductVarietyKind::count, "12", QStringLiteral("عدد")}},
      {QStringLiteral("کیلوگرم"), std::nullopt},
      {QStringLiteral("  "), std::nullopt},
      {QStringLiteral("بزرگ"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ProductVariety::parse(c.text), c.variety) << c.text.toStdString();
  // Size is written with its label, since the bare word could not be parsed back, as the last case
  // above shows. A weight needs no label because its unit already tells the kind.
  EXPECT_EQ((ProductVariety{ProductVarietyKind::size, QStringLiteral("بزرگ"), std::nullopt}).text(), QStringLiteral("سایز: بزرگ"));
  EXPECT_EQ((ProductVariety{ProductVarietyKind::weight, "2", QStringLiteral("کیلوگرم")}).text(), QStringLiteral("2 کیلوگرم"));
}

TEST(ProductBoundingBox, ListsObjectsAndTheThousandGrid) {
  struct Case {
    const char* json;
    std::optional<ProductBoundingBox> box;
  };
  // A list holds top, left, bottom and right on a grid of 1000. So [100,200,500,900] gives x =
  // 200/1000 = 0.2, y = 0.1, width = (900-200)/1000 = 0.7 and height = (500-100)/1000 = 0.4. In
  // the edge form, a right side of 1.4 is cut back to 1, which leaves a width of 1 - 0.9 = 0.1. A
  // missing x or a list of three values gives no box.
  const Case cases[] = {
      {R"([100,200,500,900])", ProductBoundingBox{0.2, 0.1, 0.7, 0.4}},
      {R"({"x":0.5,"y":0.5,"width":0.8,"height":0.01})", std::nullopt},
      {R"({"left":0.9,"top":0,"right":1.4,"bottom":0.3})", ProductBoundingBox{0.9, 0, 0.1, 0.3}},
      {R"({"x":"0.1","y":0.1,"w":0.2,"h":0.2})", ProductBoundingBox{0.1, 0.1, 0.2, 0.2}},
      {R"({"y":0.1,"w":0.2,"h":0.2})", std::nullopt},
      {R"([1,2,3])", std::nullopt},
      {R"("box")", std::nullopt},
  };
  for (const Case& c : cases) {
    // The value is wrapped in an object because a JSON document read by Qt needs an object or
    // array at its root; the bare string case could not be parsed on its own.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(R"({"v":)") + c.json + "}");
    const std::optional<ProductBoundingBox> got = ProductBoundingBox::parse(doc.object().value("v"));
    // Has to be an assertion that stops the test: the lines below dereference both optionals after
    // looking only at the parsed one.
    ASSERT_EQ(got.has_value(), c.box.has_value()) << c.json;
    if (!got) continue;
    EXPECT_NEAR(got->x, c.box->x, 1e-9) << c.json;
    EXPECT_NEAR(got->y, c.box->y, 1e-9) << c.json;
    EXPECT_NEAR(got->width, c.box->width, 1e-9) << c.json;
    EXPECT_NEAR(got->height, c.box->height, 1e-9) << c.json;
  }
  // Boxes are gathered from four places: one readable entry in boundingBoxes, then boundingBox,
  // box_2d and one evidence entry, 1 + 1 + 1 + 1 = 4. The box_2d value repeats the first list
  // entry on purpose, and "x" and 3 are the unreadable ones.
  const QList<ProductBoundingBox> all = ProductBoundingBox::parseAll(
      object(R"({"boundingBoxes":[[0,0,500,500],"x"],"boundingBox":{"x":0.1,"y":0.1,"width":0.5,"height":0.5},"box_2d":[0,0,500,500],
                 "evidence":[{"boundingBox":[0,0,100,100]},3]})"));
  EXPECT_EQ(all.size(), 4) << "duplicates stay, the unreadable go";
}

TEST(ProductImportRepository, EnvelopeFileNamesAndItemJson) {
  // The success flag alone is not enough: a code other than zero still makes the answer a refusal.
  EXPECT_THROW(ProductImportRepository::successfulData(object(R"({"isSuccess":true,"code":5})"), QStringLiteral("f")), ProductImportException);
  // Here the keys are capitalised and the code is text, yet the code reads as 6. The answer
  // carries no message, so the fallback passed as second argument becomes the exception's message.
  try {
    ProductImportRepository::successfulData(object(R"({"IsSuccess":false,"Code":"6"})"), QStringLiteral("بسته است"));
    ADD_FAILURE();
  } catch (const ProductImportException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("بسته است"));
    EXPECT_EQ(e.code(), 6);
  }
  // Three shapes of payload: a data member that is no object gives an empty object, a body without
  // a data member is itself the payload, and otherwise the data object is unwrapped, whichever
  // case its key has.
  EXPECT_TRUE(ProductImportRepository::successfulData(object(R"({"code":0,"data":[1]})"), {}).isEmpty());
  EXPECT_EQ(ProductImportRepository::successfulData(object(R"({"items":[]})"), {}).keys(), QStringList{"items"});
  EXPECT_EQ(ProductImportRepository::successfulData(object(R"({"Data":{"a":1}})"), {}).keys(), QStringList{"a"});

  // Only the file's own name goes out, whichever separator the path uses.
  EXPECT_EQ(ProductImportRepository::partFileName(QStringLiteral("/home/seller/shelf 1.png")), QStringLiteral("shelf 1.png"));
  EXPECT_EQ(ProductImportRepository::partFileName(QStringLiteral("C:\\Users\\a\\b.jpg")), QStringLiteral("b.jpg"));
  EXPECT_EQ(ProductImportRepository::partFileName(QStringLiteral("c.png")), QStringLiteral("c.png"));

  // The JSON is compared as text, so the order of the keys counts too. A quantity of 0 and an
  // empty description are written out, whereas the condition's unset first value is left out
  // altogether.
  ProductImportReviewUpdate update{7, 1000, 0, ProductImportVariantOption{12, "x", 3, std::nullopt, true}, ItemCondition{std::nullopt, 2, QString()}};
  EXPECT_EQ(update.toProductItemJson(),
            R"({"id":12,"productId":7,"basePrice":1000,"quantity":0,"varietyItemId":3,"active":true,"warranty":"","conditionStatus":2,"conditionDescription":""})");
  // The option still holds id 12, but without existsForCurrentStore the item goes out as id 0,
  // which makes it a new item. An empty condition drops all its keys.
  update.variant->existsForCurrentStore = false;
  update.condition = {};
  EXPECT_EQ(update.toProductItemJson(), R"({"id":0,"productId":7,"basePrice":1000,"quantity":0,"varietyItemId":3,"active":true,"warranty":""})");

  // A variety the read-back shows stocked is sent as that item's update.
  const QList<ProductImportReviewUpdate> group{{7, 1, 1, ProductImportVariantOption{std::nullopt, "a", 3, std::nullopt, false}, {}},
                                               {7, 1, 1, std::nullopt, {}}};
  // Matches the first update through varietyItemId 3. The second update names no variety, so this
  // item must not be taken for it.
  SellerProductItem stocked;
  stocked.id = 90;
  stocked.varietyItemId = 3;
  // The first update comes back with the stocked item's id 90 and so turns from a creation into an
  // update. Without that, sending a group again could create the item a second time.
  const QList<ProductImportReviewUpdate> resent = ProductImportRepository::asUpdatesOf(group, {stocked});
  EXPECT_TRUE(resent[0].updatesStoreItem());
  EXPECT_EQ(resent[0].variant->id, 90);
  EXPECT_FALSE(resent[1].updatesStoreItem());
}

// Base of the other fixtures here: a signed-in seller, an HTTP client bound to the test backend,
// and helpers that look at the backend from outside, through its request log and its stored rows.
class ProductImportRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
  }
  // Waits for running requests before the base class takes its parts down, so that none reaches
  // into the next test; one that never ends is reported as a failure here.
  void TearDown() override {
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    DioClientFixture::TearDown();
  }
  // Builds a new repository on each call, so nothing kept inside one carries over to the next. A
  // test that needs memory between two saves passes the same WriteDoubts to both.
  std::shared_ptr<ProductImportRepository> repository() { return std::make_shared<ProductImportRepository>(http()); }
  // Counts arrivals at the backend since the log was last cleared or the backend reset, which
  // includes requests that were answered with a fault.
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // Only rows of store 501 count. A test that inserts a stocked item has to use the same store id
  // for it to be seen here.
  QList<QJsonObject> storeRows(qint64 productId) const {
    return backend().store().where(QStringLiteral("seller_product_items"), [&](const QJsonObject& row) {
      return row.value("productId").toInteger() == productId && row.value("storeId").toInteger() == 501;
    });
  }
  // Hands back whatever the task throws, of any type, or null when it succeeds; the task's own
  // result is thrown away. This lets a test look at the request log before it judges the failure.
  template <typename T>
  std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
      test::runTask(std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  // The default price keeps a row free of complaints about its price; a test passes std::nullopt
  // to provoke one.
  static ProductImportSourceRow row(const QString& id, const QString& name, std::optional<qint64> price = 1000) {
    return ProductImportSourceRow{id, name, std::nullopt, price, 3, std::nullopt};
  }
  // Stays in force until acting_.exit() is called, so a test that goes on after the failing call
  // has to leave this mode first.
  void actForStore() {
    acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
  }
};

TEST_F(ProductImportRepositoryTest, RowsAreMatchedAgainstTheCatalogue) {
  // The four names are chosen so that each row ends in a different status: matched, ambiguous,
  // missing and failed. The candidates are expected in the order of the rows.
  const QList<ProductImportSourceRow> rows{row("a:2", QStringLiteral("غذای خشک سگ بالغ پت نوا")), row("a:3", QStringLiteral("قفس پرنده")),
                                           row("a:4", QStringLiteral("ویتامین"), std::nullopt), row("a:5", QStringLiteral("قفس؟"))};
  const QList<ProductImportCandidate> found = test::runTask(repository()->analyze(ProductImportSource::excel, {}, rows));
  ASSERT_EQ(found.size(), 4);
  EXPECT_EQ(found[0].catalogStatus(), ProductCatalogStatus::matched);
  EXPECT_EQ(found[0].productId, 3001);
  EXPECT_EQ(found[0].confidence(), ProductMatchConfidence::high);
  EXPECT_EQ(found[1].catalogStatus(), ProductCatalogStatus::ambiguous);
  EXPECT_EQ(found[1].matches.size(), 3);
  EXPECT_EQ(found[2].catalogStatus(), ProductCatalogStatus::missing);
  EXPECT_FALSE(found[2].issues.isEmpty()) << "a row without a price";
  EXPECT_EQ(found[3].catalogStatus(), ProductCatalogStatus::failed);
  // The body is multipart, so each field's value follows its headers after an empty line; hence
  // the \r\n\r\n between a name and its value.
  const be::LoggedRequest sent = backend().requestLog().last();
  EXPECT_TRUE(sent.body.contains("name=\"sourceType\"\r\n\r\nexcel"));
  EXPECT_TRUE(sent.body.contains("name=\"currency\"\r\n\r\nIRT"));
  EXPECT_TRUE(sent.body.contains("\"rowId\":\"a:2\""));
}

// Every case must be refused before a request is made, which the count after the loop confirms.
TEST_F(ProductImportRepositoryTest, LocalChecksSendNothing) {
  QTemporaryDir dir;
  const QString big = dir.filePath(QStringLiteral("big.jpg"));
  QFile file(big);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // One byte over the limit, the smallest file that has to be refused.
  file.write(QByteArray(ProductImportRepository::kImageBytesLimit + 1, 'x'));
  file.close();
  struct Case {
    ProductImportSource source;
    QList<ProductImportImage> images;
    QString message;
    std::optional<int> code;
  };
  // Carries its bytes with it, so the path only supplies a name and no such file has to exist. The
  // oversized image below has no bytes, and its size must come from the file on disk.
  const ProductImportImage small{QStringLiteral("/x/s.png"), QByteArray("png")};
  // The counts sit one above each limit, 9 for 8 and 41 for 40. The spreadsheet case with 41
  // images also has no rows and still expects the message about images, so the image count has to
  // be checked before the rows. Only the size refusal carries a code, 413.
  const Case cases[] = {
      {ProductImportSource::shelf, QList<ProductImportImage>(9, small), QStringLiteral("حداکثر 8 تصویر در یک درخواست قابل ارسال است."), std::nullopt},
      {ProductImportSource::excel, QList<ProductImportImage>(41, small), QStringLiteral("حداکثر 40 تصویر در یک درخواست قابل ارسال است."), std::nullopt},
      {ProductImportSource::shelf, {}, ProductImportRepository::kNoShelfImage, std::nullopt},
      {ProductImportSource::excel, {}, ProductImportRepository::kNoRows, std::nullopt},
      {ProductImportSource::shelf, {ProductImportImage{big, std::nullopt}}, QStringLiteral("حجم تصویر «big.jpg» بیشتر از ۸ مگابایت است."), 413},
  };
  for (const Case& c : cases) {
    try {
      test::runTask(repository()->analyze(c.source, c.images, {}));
      ADD_FAILURE() << c.message.toStdString();
    } catch (const ProductImportException& e) {
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.code(), c.code);
    }
  }
  EXPECT_EQ(count("POST", ProductImportRepository::kAnalyzePath), 0);
}

TEST_F(ProductImportRepositoryTest, PhotosGoUnderTheirBaseNameWithTheirBoxes) {
  // One path with slashes and one with backslashes: the seller's folder names must not leave the
  // device with either.
  const QList<ProductImportImage> images{{QStringLiteral("/home/seller/Pictures/shelf-1.png"), QByteArray("a")},
                                         {QStringLiteral("C:\\Users\\seller\\shelf-2.png"), QByteArray("b")}};
  const QList<ProductImportCandidate> found = test::runTask(repository()->analyze(ProductImportSource::shelf, images, {}));
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found[0].boundingBoxes.size(), 2);
  // Reads the names from what the backend stored, not from what the client meant to send.
  QStringList names;
  for (const QJsonObject& f : backend().store().all(QStringLiteral("ai_product_match_files"))) names << f.value("fileName").toString();
  EXPECT_EQ(names, (QStringList{"shelf-1.png", "shelf-2.png"}));
}

TEST_F(ProductImportRepositoryTest, StatusAndAnalysisFailuresTellTheSeller) {
  const QString analyze = ProductImportRepository::kAnalyzePath;
  // arrange runs after the log is cleared and just before the call. arrivals is how often the POST
  // must reach the backend: a renewed session sends it twice, the refused try and its repeat,
  // while the other faults must not lead to a second try.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<QString> message;  // none: it succeeds
    int arrivals;
  };
  const QList<ProductImportSourceRow> rows{row("a:1", QStringLiteral("ارزن پرنده دلبند"))};
  const Case cases[] = {
      {"no answer", [&] { test::addWriteFault(backend(), test::WriteFault::NoAnswer, "POST", analyze); }, std::nullopt, 1},
      {"502", [&] { test::addWriteFault(backend(), test::WriteFault::BadGateway, "POST", analyze); }, std::nullopt, 1},
      {"renewed 401", [&] { test::addWriteFault(backend(), test::WriteFault::Renewal, "POST", analyze); }, std::nullopt, 2},
      {"403 while acting",
       [&] {
         actForStore();
         test::addWriteFault(backend(), test::WriteFault::ActingForbidden, "POST", analyze);
       },
       QStringLiteral("دسترسی شما به این پنل قطع شده است."), 1},
      {"413", [&] { backend().addFault(be::FaultRule::jsonBody("POST", analyze, 413, QJsonObject{{"isSuccess", false}})); },
       ProductImportRepository::kTooLarge, 1},
      {"refused with a code", [&] { backend().addFault(be::FaultRule::jsonBody("POST", analyze, 200, QJsonObject{{"isSuccess", true}, {"code", 9}})); },
       ProductImportRepository::kAnalyzeFallback, 1},
  };
  // Every case shares one backend and session, so each clears the log first and leaves acting mode
  // before anything is checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().clearRequestLog();
    c.arrange();
    const std::exception_ptr failure = failureOf(repository()->analyze(ProductImportSource::excel, {}, rows));
    acting_.exit();
    EXPECT_EQ(count("POST", analyze), c.arrivals);
    // These two cases carry no message but are expected to fail, so they are picked out by name.
    // Renaming them in the table would send them to the success check below.
    if (std::string(c.name) == "no answer" || std::string(c.name) == "502") {
      // The analysis stores nothing: the seller is told and may send again.
      ASSERT_TRUE(failure);
      continue;
    }
    if (!c.message) {
      EXPECT_FALSE(failure) << errorText(failure).toStdString();
      continue;
    }
    ASSERT_TRUE(failure);
    // Catches only the import's own exception; any other type escapes and fails the test.
    try {
      std::rethrow_exception(failure);
    } catch (const ProductImportException& e) {
      EXPECT_EQ(e.message(), *c.message);
    }
  }
  // A session that cannot be renewed.
  signInAs(QStringLiteral("seller"), false);
  // The 401 cannot be cured by a renewal this time, so it has to surface with the session message
  // and its code.
  backend().addFault(be::FaultRule::jsonBody("GET", ProductImportRepository::kStatusPath, 401, QJsonObject{{"isSuccess", false}}));
  try {
    test::runTask(repository()->getStatus());
    ADD_FAILURE();
  } catch (const ProductImportException& e) {
    EXPECT_EQ(e.message(), ProductImportRepository::kSessionExpired);
    EXPECT_EQ(e.code(), 401);
  }
  // The queued fault was used up by the first read, so this one gets the backend's regular answer.
  EXPECT_TRUE(test::runTask(repository()->getStatus()).available);
}

// Three rows of two products: one request each, the first carrying both of its rows.
TEST_F(ProductImportRepositoryTest, SavesOneRequestPerProduct) {
  // The two rows of 3042 are kept apart by a row of 3001, so grouping has to work on the whole
  // list and not just on neighbours.
  const QList<ProductImportReviewUpdate> updates{
      {3042, 250000, 4, ProductImportVariantOption{std::nullopt, "۲ کیلوگرم", 7061, std::nullopt, false}, {}},
      {3001, 99000, 5, ProductImportVariantOption{60001, "اصلی", std::nullopt, std::nullopt, true}, ItemCondition{1, std::nullopt, {}}},
      {3042, 900000, 2, ProductImportVariantOption{std::nullopt, "۱۰ کیلوگرم", 7062, std::nullopt, false}, {}},
  };
  // The callback fires once per product, in the order in which products first appear: 3042, then
  // 3001.
  QList<qint64> saved;
  const ProductImportSaveSummary summary =
      test::runTask(repository()->save(updates, nullptr, [&](qint64 id) { saved << id; }));
  // The summary counts items, not requests: two new items and one updated item come out of two
  // POSTs.
  EXPECT_EQ(summary.createdCount, 2);
  EXPECT_EQ(summary.updatedCount, 1);
  EXPECT_FALSE(summary.hasFailures());
  EXPECT_EQ(saved, (QList<qint64>{3042, 3001}));
  EXPECT_EQ(count("POST", ProductImportRepository::kSavePath), 2);
  EXPECT_EQ(storeRows(3042).size(), 2);
  EXPECT_EQ(storeRows(3001).first().value("quantity").toInteger(), 5);
  // The condition's first value, 1, is stored as expiryRange.
  EXPECT_EQ(storeRows(3001).first().value("expiryRange").toInteger(), 1);
  // Nothing selected sends nothing.
  EXPECT_EQ(test::runTask(repository()->save({})).createdCount, 0);
  EXPECT_EQ(count("POST", ProductImportRepository::kSavePath), 2);
}

// Every write fault on the first of two products: one arrival, the truth told, the second product
// saved either way, and saving again never creates the first product's items twice.
TEST_F(ProductImportRepositoryTest, SaveUnderEveryWriteFault) {
  // The first product takes the fault and the second shows that the save goes on after it.
  const QList<ProductImportReviewUpdate> updates{
      {3042, 250000, 4, ProductImportVariantOption{std::nullopt, "۲ کیلوگرم", 7061, std::nullopt, false}, {}},
      {3052, 150000, 1, std::nullopt, {}},
  };
  // Each round resets the backend and signs in again, so the rows and request counts below belong
  // to this fault alone.
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("seller"));
    if (fault == test::WriteFault::ActingForbidden) actForStore();
    test::addWriteFault(backend(), fault, "POST", ProductImportRepository::kSavePath);
    // Kept outside the repository because each save here runs on a new one; the second save learns
    // through it what the first left unsettled.
    WriteDoubts doubts;
    const ProductImportSaveSummary first = test::runTask(repository()->save(updates, &doubts));
    acting_.exit();
    // With StoredThenLost the backend stores the item and only its answer disappears; with Renewal
    // the repeated request gets through. Both leave a stored item, and so neither may be reported
    // as a failure.
    const bool landed = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(storeRows(3042).size(), landed ? 1 : 0);
    EXPECT_EQ(storeRows(3052).size(), 1);
    EXPECT_EQ(first.hasFailures(), !landed);
    // Two products make two POSTs, and a renewed session repeats the first one for a total of
    // three. A lost answer stays at two, because the outcome must be found by reading and not by
    // sending again.
    const int posts = fault == test::WriteFault::Renewal ? 3 : 2;
    EXPECT_EQ(count("POST", ProductImportRepository::kSavePath), posts);
    if (!landed) {
      ASSERT_EQ(first.failures.size(), 1);
      EXPECT_EQ(first.failures[0].productId, 3042);
      // Again, only the failed product: it is stored once.
      const ProductImportSaveSummary again = test::runTask(repository()->save({updates[0]}, &doubts));
      EXPECT_FALSE(again.hasFailures());
      EXPECT_EQ(storeRows(3042).size(), 1);
    }
  }
}

// The answer lost and the read-back failing too: the product stays in doubt; the next save reads
// first, finds it stored and sends nothing.
TEST_F(ProductImportRepositoryTest, AProductInDoubtIsReadBeforeItIsSentAgain) {
  const QList<ProductImportReviewUpdate> updates{{3052, 150000, 1, std::nullopt, {}}};
  // Two faults work together: the POST is stored but its answer lost, and the read that would
  // settle the matter fails with 503.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, "POST", ProductImportRepository::kSavePath);
  backend().addFault(be::FaultRule::jsonBody("GET", ProductRepository::kItemsOfProductPath, 503, QJsonObject{{"isSuccess", false}}));
  WriteDoubts doubts;
  const ProductImportSaveSummary first = test::runTask(repository()->save(updates, &doubts));
  ASSERT_EQ(first.failures.size(), 1);
  // The seller is told that the outcome is unknown, not that the save failed, since the item is in
  // fact stored.
  EXPECT_EQ(first.failures[0].message, kWriteOutcomeUnknown);
  const ProductImportSaveSummary second = test::runTask(repository()->save(updates, &doubts));
  EXPECT_FALSE(second.hasFailures());
  // Counted as created although the second save sent nothing: the single POST below covers both
  // saves.
  EXPECT_EQ(second.createdCount, 1);
  EXPECT_EQ(count("POST", ProductImportRepository::kSavePath), 1);
  EXPECT_EQ(storeRows(3052).size(), 1);
}

TEST_F(ProductImportRepositoryTest, MissingReportsThatNeedWork) {
  // The temporary repository lives until the end of this statement, and runTask finishes the task
  // within it. A task kept for later would outlive the repository it came from.
  const QList<MissingProduct> reports = test::runTask(MissingProductRepository(http()).list());
  EXPECT_EQ(reports.size(), 9);
  // Listing returns all nine reports; needsWork() then narrows them to four.
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const MissingProduct& r) { return r.needsWork(); }), 4);
  EXPECT_EQ(backend().requestLog().last().queryValue("pageSize"), QStringLiteral("200"));
}

// Adds nothing of its own; it puts the lookup tests in a suite of their own on the same signed-in
// backend.
class ProductCatalogLookupRepositoryTest : public ProductImportRepositoryTest {};

TEST_F(ProductCatalogLookupRepositoryTest, PreviewsAreReadOncePerProductSixAtATime) {
  const auto lookUp = ProductCatalogLookupRepository::create(http());
  // Fourteen options make twelve reads: id 0 is skipped, the second 3001 is folded into the first,
  // and 3001, 999999 and the ten ids from 3002 to 3011 remain. Product 999999 cannot be read,
  // which leaves eleven previews.
  QList<ProductImportMatchOption> options{{0, "zero", {}}, {3001, "a", {}}, {3001, "again", {}}, {999999, "gone", {}}};
  for (qint64 id = 3002; id <= 3011; ++id) options << ProductImportMatchOption{id, "p", {}};
  const QList<QPair<qint64, ProductCatalogPreview>> previews = test::runTask(lookUp->resolve(options));
  EXPECT_EQ(previews.size(), 11) << "the unreadable product is left out";
  EXPECT_EQ(previews.first().first, 3001);
  EXPECT_EQ(previews.first().second.name, QStringLiteral("غذای خشک سگ بالغ پت\u200cنوا"));
  EXPECT_EQ(previews.first().second.brandOrCategory(), QStringLiteral("پت\u200cنوا • غذای خشک سگ"));
  // Must equal the limit and not merely stay under it: twelve reads are enough to fill every slot,
  // so a lower peak would mean the reads are not running side by side.
  EXPECT_EQ(lookUp->peakInFlight(), ProductCatalogLookupRepository::kMaxInFlight);
  const int reads = int(backend().requestLog().size());
  EXPECT_EQ(reads, 12);
  // Asked again (the failed one too): nothing more is read.
  test::runTask(lookUp->resolve(options));
  EXPECT_EQ(int(backend().requestLog().size()), reads);
}

TEST_F(ProductCatalogLookupRepositoryTest, OverlappingVarietyReadsShareOneRequest) {
  const auto lookUp = ProductCatalogLookupRepository::create(http());
  // Two varieties, one of them stocked.
  backend().store().insert(QStringLiteral("seller_product_items"),
                           QJsonObject{{"storeId", 501}, {"productId", 3042}, {"price", 1000}, {"quantity", 2}, {"active", true}, {"varietyItemId", 7061}});
  // Drops earlier requests so that the counts below cover only the variety reads.
  backend().clearRequestLog();
  // A QCoro task starts running when it is created, so both reads are under way before either is
  // waited for. Waiting for the first before making the second would not test sharing at all.
  QCoro::Task<QList<ProductImportVariantOption>> a = lookUp->variantsFor(3042);
  QCoro::Task<QList<ProductImportVariantOption>> b = lookUp->variantsFor(3042);
  const QList<ProductImportVariantOption> first = test::runTask(std::move(a));
  const QList<ProductImportVariantOption> second = test::runTask(std::move(b));
  EXPECT_EQ(first, second);
  EXPECT_EQ(count("GET", ProductRepository::kItemsOfProductPath), 1);
  // The variety stocked above, 7061, comes with its store item; the other is offered without an
  // item id, so saving it would create one.
  ASSERT_EQ(first.size(), 2);
  EXPECT_TRUE(first[0].existsForCurrentStore);
  EXPECT_EQ(first[0].varietyItemId, 7061);
  EXPECT_FALSE(first[1].existsForCurrentStore);
  EXPECT_FALSE(first[1].id);
  // Not kept: a later read asks again; a failing read passes its failure on.
  test::runTask(lookUp->variantsFor(3042));
  EXPECT_EQ(count("GET", ProductRepository::kItemsOfProductPath), 2);
  // Product 3043 is set up in the backend's data to fail this read, so no fault has to be queued.
  EXPECT_THROW(test::runTask(lookUp->variantsFor(3043)), HttpError);
}

class ProductImportReviewViewModelTest : public ProductImportRepositoryTest {
 protected:
  // Gives each model a lookup of its own, so answers remembered for one model cannot hide a
  // request of the next.
  std::unique_ptr<ProductImportReviewViewModel> model(const QList<ProductImportCandidate>& candidates) {
    lookUp_ = ProductCatalogLookupRepository::create(http());
    return std::make_unique<ProductImportReviewViewModel>(repository(), candidates, lookUp_);
  }
  // Loads every draft's varieties and waits for them.
  void loadAll(ProductImportReviewViewModel& vm) {
    // The returned tasks are dropped on purpose; they run on by themselves, and the wait below
    // sees them end when each draft's loadingVariants is empty.
    for (int i = 0; i < vm.drafts().size(); ++i) vm.loadVariants(i);
    EXPECT_TRUE(test::waitUntil([&] {
      return std::none_of(vm.drafts().begin(), vm.drafts().end(), [](const ProductImportReviewDraft& d) { return !d.loadingVariants.isEmpty(); });
    }));
  }
  // A matched row of `product` with its price and stock.
  static ProductImportCandidate matched(const QString& row, qint64 product, double confidence = 0.9, std::optional<qint64> price = 120000) {
    // The defaults describe a row that starts out selected, since 0.9 lies above the 0.8 limit,
    // and that has a price and stock, so that only the variety is left to settle.
    ProductImportCandidate c;
    c.rowId = row;
    c.detectedName = row;
    c.productId = product;
    c.productName = QStringLiteral("محصول ") + QString::number(product);
    c.confidenceScore = confidence;
    c.price = price;
    c.quantity = 3;
    return c;
  }
  std::shared_ptr<ProductCatalogLookupRepository> lookUp_;
};

TEST_F(ProductImportReviewViewModelTest, DraftsIssuesAndTypedNumbers) {
  ProductImportCandidate none;
  none.rowId = QStringLiteral("x");
  // Sits exactly on the 0.8 limit and so starts selected, while its neighbour at 0.79 does not. It
  // lacks a price, which must be its only blocking issue.
  ProductImportCandidate withItem = matched("b", 3001, 0.8, std::nullopt);
  withItem.productItemId = 60001;
  const auto vm = model({matched("a", 3052, 0.79), withItem, none});
  const ProductImportReviewDraft& low = vm->draft(0);
  EXPECT_FALSE(low.selected);
  EXPECT_TRUE(low.hasConfidenceWarning());
  ASSERT_EQ(low.matches().size(), 1) << "the matched product is offered even without options";
  EXPECT_EQ(low.matches()[0].name, QStringLiteral("محصول 3052"));
  const ProductImportReviewDraft& sure = vm->draft(1);
  EXPECT_TRUE(sure.selected);
  ASSERT_TRUE(sure.variant) << "the suggested store item is the default variety";
  EXPECT_EQ(sure.variant->id, 60001);
  EXPECT_EQ(sure.blockingIssues(), QStringList{QStringLiteral("قیمت فروش را وارد کنید.")});
  EXPECT_FALSE(vm->draft(2).canBeSelected());
  // Selecting a row without a product is ignored without an error.
  vm->setSelected(2, true);
  EXPECT_FALSE(vm->draft(2).selected);
  EXPECT_EQ(vm->draft(2).blockingIssues().first(), *none.noMatchReason());

  // Typed figures may use Persian digits and the Arabic thousands sign, unlike the values read
  // from the server's JSON, where Persian digits count as no number.
  vm->updatePrice(1, QStringLiteral("۱۲٬۰۰۰"));
  EXPECT_EQ(vm->draft(1).price, 12000);
  EXPECT_EQ(vm->draft(1).priceText, QStringLiteral("۱۲٬۰۰۰")) << "the typed text is kept as typed";
  // A fraction is no price, and the 12000 read before must not stay behind it.
  vm->updatePrice(1, QStringLiteral("12.5"));
  EXPECT_FALSE(vm->draft(1).price);
  vm->updateQuantity(1, QStringLiteral("-3"));
  EXPECT_TRUE(vm->draft(1).blockingIssues().contains(QStringLiteral("موجودی نمی\u200cتواند منفی باشد.")));
  EXPECT_EQ(vm->issueCount(), 3);
  // An invalid entry does not deselect its row: row 1 has a bad price and a negative stock and is
  // still the selected one.
  EXPECT_EQ(vm->selectedCount(), 1);
}

// A variety read that failed keeps the row from being saved as the main item; a retry that
// succeeds asks for a variety; a product whose only item is its main one gets it chosen.
TEST_F(ProductImportReviewViewModelTest, AFailedVarietyReadBlocksUntilARetry) {
  // Three outcomes of the variety read side by side: 3043 fails, 3001 has only its main item, and
  // 3042 has two varieties.
  const auto vm = model({matched("a", 3043), matched("b", 3001), matched("c", 3042)});
  loadAll(*vm);
  const ProductImportReviewDraft& failed = vm->draft(0);
  EXPECT_FALSE(failed.hasVariants());
  ASSERT_TRUE(failed.variantsError());
  EXPECT_FALSE(failed.isValid());
  EXPECT_TRUE(failed.blockingIssues().contains(*failed.variantsError()));
  ASSERT_TRUE(vm->draft(1).variant) << "the single main item is chosen by itself";
  EXPECT_EQ(vm->draft(1).variant->id, 60001);
  EXPECT_TRUE(vm->draft(1).isValid());
  EXPECT_EQ(vm->draft(2).availableVariants().size(), 2);
  EXPECT_FALSE(vm->draft(2).isValid()) << "two varieties: the seller picks one";
  EXPECT_EQ(vm->draft(2).variantIssue(), ProductImportReviewDraft::kVariantMissing);

  // Emptying this table lets reads of 3043 succeed. Unlike a queued fault, the failure lasts until
  // it is taken out of the store.
  backend().store().replace(QStringLiteral("product_item_read_failures"), {});
  // The retry is the same call as the first load; success has to remove the old error and leave
  // the row waiting for a choice of variety.
  test::runTask(vm->loadVariants(0));
  EXPECT_FALSE(vm->draft(0).variantsError());
  EXPECT_EQ(vm->draft(0).availableVariants().size(), 2);
  EXPECT_EQ(vm->draft(0).variantIssue(), ProductImportReviewDraft::kVariantMissing);

  // Confirm refuses while any selected row is not valid, and sends nothing.
  EXPECT_FALSE(test::runTask(vm->confirm()));
  EXPECT_EQ(vm->errorMessage(), ProductImportReviewViewModel::kInvalidSelection);
  // The refusal covers the whole selection: row 1 is valid by itself and still is not sent.
  EXPECT_EQ(count("POST", ProductImportRepository::kSavePath), 0);
}

// Three rows of two products, the second product refused: only its row stays selected, and a
// second confirm sends only that product.
TEST_F(ProductImportReviewViewModelTest, APartialFailureKeepsOnlyTheFailedProductSelected) {
  const auto vm = model({matched("a", 3042), matched("b", 3052), matched("c", 3042)});
  loadAll(*vm);
  // Rows 0 and 2 are the same product, so each takes a different variety and the product ends up
  // with two items.
  vm->setVariant(0, vm->draft(0).availableVariants()[0]);
  vm->setVariant(2, vm->draft(2).availableVariants()[1]);
  ASSERT_TRUE(vm->draft(1).variant) << "the main item of a product without varieties";
  // Declared outside the block below, so that the summary outlives it.
  std::optional<ProductImportSaveSummary> summary;
  {
    // Refuse product 3052 by making it unknown to the catalogue for this save.
    const QJsonObject product = *backend().store().byId(QStringLiteral("catalog_products"), 3052);
    // Removed only after loadAll, so the varieties were read while the product still existed and
    // the save alone is refused. It is put back before the second confirm.
    backend().store().remove(QStringLiteral("catalog_products"), 3052);
    summary = test::runTask(vm->confirm());
    backend().store().insert(QStringLiteral("catalog_products"), product);
  }
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->createdCount, 2);
  ASSERT_EQ(summary->failures.size(), 1);
  EXPECT_EQ(summary->failures[0].productId, 3052);
  EXPECT_EQ(summary->failures[0].message, QStringLiteral("محصول پیدا نشد."));
  // The message opens with the number of failures, here 1.
  EXPECT_TRUE(vm->errorMessage()->startsWith(QStringLiteral("1 ")));
  EXPECT_FALSE(vm->draft(0).selected);
  EXPECT_TRUE(vm->draft(1).selected);
  EXPECT_FALSE(vm->draft(2).selected);
  EXPECT_EQ(vm->draft(1).priceText, QStringLiteral("120,000"));
  // The row was selected already, and setting the same value still counts as an edit that clears
  // the summary.
  vm->setSelected(1, true);
  EXPECT_FALSE(vm->summary()) << "an edit removes the last summary";
  backend().clearRequestLog();
  const std::optional<ProductImportSaveSummary> again = test::runTask(vm->confirm());
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->hasFailures());
  // The two saved rows of 3042 are no longer selected and count as skipped, so the single POST
  // below is for 3052.
  EXPECT_EQ(again->skippedCount, 2);
  EXPECT_EQ(count("POST", ProductImportRepository::kSavePath), 1);
  EXPECT_EQ(storeRows(3042).size(), 2);
}

// The five write faults through the review: one arrival, the truth in the error text, the typed
// figures kept, and a second confirm stores nothing twice.
TEST_F(ProductImportReviewViewModelTest, ConfirmUnderEveryWriteFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("seller"));
    // Built after the reset and the new sign-in, so that its drafts and varieties come from this
    // round's backend.
    const auto vm = model({matched("a", 3052)});
    loadAll(*vm);
    // Replaces the candidate's 120000, so the price stored at the end proves that the typed figure
    // was sent and survived the failure.
    vm->updatePrice(0, QStringLiteral("175,000"));
    if (fault == test::WriteFault::ActingForbidden) actForStore();
    test::addWriteFault(backend(), fault, "POST", ProductImportRepository::kSavePath);
    const std::optional<ProductImportSaveSummary> first = test::runTask(vm->confirm());
    acting_.exit();
    const bool landed = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    ASSERT_TRUE(first);
    // One product means one POST; only a renewed session repeats it.
    EXPECT_EQ(count("POST", ProductImportRepository::kSavePath), fault == test::WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(storeRows(3052).size(), landed ? 1 : 0);
    EXPECT_EQ(first->hasFailures(), !landed);
    // A failed row stays selected, which is what lets the second confirm below retry it without
    // any edit.
    EXPECT_EQ(vm->draft(0).selected, !landed);
    EXPECT_EQ(vm->draft(0).priceText, QStringLiteral("175,000"));
    if (fault == test::WriteFault::ActingForbidden) EXPECT_EQ(first->failures[0].message, QStringLiteral("دسترسی شما به این پنل قطع شده است."));
    if (!landed) {
      const std::optional<ProductImportSaveSummary> again = test::runTask(vm->confirm());
      ASSERT_TRUE(again);
      EXPECT_FALSE(again->hasFailures());
    }
    // Holds for every fault, whether the first confirm stored the item or the second one did.
    EXPECT_EQ(storeRows(3052).size(), 1);
    EXPECT_EQ(storeRows(3052).first().value("price").toInteger(), 175000);
  }
}

// Only names a suite of its own for the import view model; the setup is inherited.
class ProductImportViewModelTest : public ProductImportRepositoryTest {};

TEST_F(ProductImportViewModelTest, StatusSpreadsheetsAndTheirRefusals) {
  ProductImportViewModel vm(repository());
  // An answer with code 6 is a status and not an error: status() is filled, the service counts as
  // unavailable, and the backend's message is shown.
  backend().addFault(be::FaultRule::jsonBody("GET", ProductImportRepository::kStatusPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"code", 6}, {"message", "سرویس تطبیق خاموش است."}}));
  test::runTask(vm.initialize());
  ASSERT_TRUE(vm.status());
  EXPECT_FALSE(vm.available());
  EXPECT_EQ(vm.errorMessage(), QStringLiteral("سرویس تطبیق خاموش است."));
  EXPECT_FALSE(test::runTask(vm.analyzeSpreadsheet(QStringLiteral(BRIVEL_STOCK_FIXTURES "/stock_comma.csv")))) << "not while unavailable";
  EXPECT_EQ(count("POST", ProductImportRepository::kAnalyzePath), 0);
  // The fault is used up, so the refresh finds the service available and has to clear the old
  // message.
  test::runTask(vm.refresh());
  EXPECT_TRUE(vm.available());
  EXPECT_FALSE(vm.errorMessage());

  QTemporaryDir dir;
  const QString xls = dir.filePath(QStringLiteral("old.xls"));
  const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
  // The temporary QFile creates an empty file and closes it again when it is destroyed at the end
  // of the statement.
  QFile(xls).open(QIODevice::WriteOnly);
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a workbook");
  file.close();
  // Three ways to be unreadable: an old format, content that does not match its extension, and a
  // path that does not exist. Each must leave a message and end the analyzing state.
  for (const QString& path : {xls, broken, dir.filePath(QStringLiteral("gone.csv"))}) {
    EXPECT_FALSE(test::runTask(vm.analyzeSpreadsheet(path)));
    ASSERT_TRUE(vm.errorMessage()) << path.toStdString();
    EXPECT_FALSE(vm.analyzing());
  }
  // Checks the message of the last path, the missing file; for the other two the loop only
  // requires that there is one.
  EXPECT_EQ(vm.errorMessage(), ProductImportViewModel::kUnreadableFile);
  const std::optional<QList<ProductImportCandidate>> found = test::runTask(vm.analyzeSpreadsheet(QStringLiteral(BRIVEL_STOCK_FIXTURES "/stock_comma.csv")));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), 4);
  EXPECT_FALSE(vm.errorMessage());
  // A successful answer without items is turned into a refusal with its own message, so the caller
  // never gets an empty list to review.
  backend().addFault(be::FaultRule::jsonBody("POST", ProductImportRepository::kAnalyzePath, 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"items", QJsonArray{}}}}}));
  EXPECT_FALSE(test::runTask(vm.analyzeSpreadsheet(QStringLiteral(BRIVEL_STOCK_FIXTURES "/stock_comma.csv"))));
  EXPECT_EQ(vm.errorMessage(), ProductImportViewModel::kNothingToMatch);
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

// Puts the pages in a real window with the things around them replaced: the overlay host records
// what is shown and answers for the seller, the file chooser returns a prepared list, and
// navigation ends up in opened_ and left_.
class ProductImportPageTest : public ProductImportRepositoryTest {
 protected:
  class Chooser final : public FileChooser {
   public:
    // Never suspends, so the prepared answer is ready at once; an empty list stands for a
    // cancelled dialog. The requested types are kept for the test to inspect.
    QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup types, bool) override {
      asked = types;
      const QStringList given = answer;
      co_return given;
    }
    QStringList answer;
    FileTypeGroup asked;
  };
  // The window comes before the overlay host, which is built on it, and the chooser is installed
  // last.
  void SetUp() override {
    ProductImportRepositoryTest::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    FileChooser::setInstance(&chooser_);
  }
  // Takes the chooser out first, because it is a member of this fixture. Requests have to end
  // before the window goes, as the window owns the pages that wait for their answers.
  void TearDown() override {
    FileChooser::setInstance(nullptr);
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    window_.reset();
    host_.reset();
    ProductImportRepositoryTest::TearDown();
  }
  // The window owns the page, so tests never delete it. Returns only once the status is known and
  // the missing reports are counted, so it needs a backend with at least one report that needs
  // work.
  ProductImportPage* openPage() {
    auto* page = new ProductImportPage(
        ProductImportPageSeams{.client = &http(), .openReview = [this](const ProductImportReviewRouteData& data) { opened_ = data; }}, window_.get());
    page->resize(window_->size());
    window_->show();
    EXPECT_TRUE(test::waitUntil([&] { return page->viewModel().status() && !page->viewModel().loading() && page->missingCount() > 0; }));
    return page;
  }
  // Waits until previews and varieties have settled, so that a late answer does not rebuild the
  // cards while a test is using them.
  ProductImportReviewPage* openReview(const QList<ProductImportCandidate>& candidates) {
    auto* page = new ProductImportReviewPage(ProductImportReviewRouteData{candidates, ProductCatalogLookupRepository::create(http())},
                                             ProductImportReviewPageSeams{.client = &http(), .fileHost = backend().fileUrl(), .leave = [this] { ++left_; }}, window_.get());
    page->resize(window_->size());
    window_->show();
    // Qt reports a focus widget only for the active window, and the keyboard checks depend on it.
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(test::waitUntil([&] {
      ProductImportReviewViewModel* vm = page->viewModel();
      return !vm->loadingPreviews() &&
             std::all_of(vm->drafts().begin(), vm->drafts().end(), [](const ProductImportReviewDraft& d) { return d.loadingVariants.isEmpty(); });
    }));
    return page;
  }
  // Sends the key press and release straight to the widget, wherever the focus is. Both halves are
  // needed because a control may react to either.
  static void press(QWidget* w, Qt::Key key = Qt::Key_Space) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  Chooser chooser_;
  std::optional<ProductImportReviewRouteData> opened_;
  int left_ = 0;
};

TEST_F(ProductImportPageTest, TilesFollowTheServiceAndASpreadsheetOpensTheReview) {
  ProductImportPage* page = openPage();
  EXPECT_EQ(page->missingCount(), 4) << "three drafts and one sent back";
  EXPECT_TRUE(page->shelfTile()->isEnabled());
  EXPECT_TRUE(page->spreadsheetTile()->isEnabled());
  ASSERT_TRUE(page->missingTile()->findChild<StatusBadge*>(QStringLiteral("importMissingTileBadge")));

  // The shelf tile only explains the phone scan; Enter on the focused tile opens it.
  page->shelfTile()->setFocus();
  press(page->shelfTile(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return host_->topContent() != nullptr; }));
  EXPECT_TRUE(host_->topContent()->findChild<AppButton*>(QStringLiteral("phoneScanOk")));
  host_->dismissTop();

  // Cancelling the dialog changes nothing; an old .xls lands in the banner with no overlay left.
  chooser_.answer = {};
  // The chooser's answer is empty here, which is a cancelled dialog: the file types were asked
  // for, but no error may appear.
  test::runTask(page->pickSpreadsheet());
  EXPECT_EQ(chooser_.asked.label, ProductImportPage::kSpreadsheetGroup);
  EXPECT_EQ(chooser_.asked.extensions, (QStringList{"xlsx", "csv"}));
  EXPECT_FALSE(page->errorBanner());
  QTemporaryDir dir;
  // The chooser asks only for xlsx and csv but can still return another type, so the page has to
  // cope with an .xls.
  const QString xls = dir.filePath(QStringLiteral("stock.xls"));
  QFile(xls).open(QIODevice::WriteOnly);
  chooser_.answer = {xls};
  test::runTask(page->pickSpreadsheet());
  ASSERT_TRUE(page->errorBanner());
  EXPECT_TRUE(page->overlay()->isHidden());
  EXPECT_FALSE(opened_);

  chooser_.answer = {QStringLiteral(BRIVEL_STOCK_FIXTURES "/stock_list.xlsx")};
  // The task is kept instead of being run to its end, so that the overlay can be seen while the
  // work is still going on; it is finished two lines below.
  QCoro::Task<void> picking = page->pickSpreadsheet();
  EXPECT_TRUE(test::waitUntil([&] { return page->overlay()->isVisible(); })) << "the overlay covers the page while it works";
  test::runTask(std::move(picking));
  ASSERT_TRUE(opened_);
  EXPECT_EQ(opened_->candidates.size(), 4);
  // The lookup travels with the candidates, so the review page can go on using it.
  EXPECT_TRUE(opened_->lookUp);
  EXPECT_TRUE(page->overlay()->isHidden());
  EXPECT_FALSE(page->errorBanner());

  // Code 6: the banner, the import tiles dimmed and deaf, the reports still open.
  backend().addFault(be::FaultRule::jsonBody("GET", ProductImportRepository::kStatusPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"code", 6}, {"message", "سرویس خاموش است."}}));
  test::runTask(page->viewModel().refresh());
  ASSERT_TRUE(page->errorBanner());
  EXPECT_FALSE(page->spreadsheetTile()->isEnabled());
  EXPECT_FALSE(page->shelfTile()->isEnabled());
  EXPECT_TRUE(page->missingTile()->isEnabled());
  // The retry reads again with the placeholder list up.
  page->errorBanner()->findChild<AppButton*>(QStringLiteral("importRetry"))->pressed();
  // The fault was used up by the refresh above, so the retry finds the service available and opens
  // the tiles again.
  EXPECT_TRUE(test::waitUntil([&] { return page->viewModel().available() && !page->viewModel().loading(); }));
  EXPECT_TRUE(page->spreadsheetTile()->isEnabled());
}

TEST_F(ProductImportPageTest, TheReviewPageWithoutItsData) {
  // Without route data the page builds no view model; the back button must still work, as it is
  // the way out.
  ProductImportReviewPage page(std::nullopt, ProductImportReviewPageSeams{.client = &http(), .leave = [this] { ++left_; }});
  EXPECT_FALSE(page.viewModel());
  page.findChild<AppButton*>(QStringLiteral("importReviewBack"))->pressed();
  EXPECT_EQ(left_, 1);
}

// By keyboard and by hand: a suggestion picked, a variety chosen, price and stock typed, the
// typed text surviving the filter's rebuild, and the confirm with its dialog.
TEST_F(ProductImportPageTest, ReviewCardsKeepWhatWasTypedAndConfirm) {
  // Three rows in three states: one at 0.6 with two suggestions and not yet selected, one matched
  // and complete, and one without any product. Only the second counts in the button's first label.
  ProductImportCandidate ambiguous;
  ambiguous.rowId = QStringLiteral("s:2");
  ambiguous.detectedName = QStringLiteral("ارزن");
  ambiguous.confidenceScore = 0.6;
  ambiguous.matches = {ProductImportMatchOption{3042, QStringLiteral("ارزن پرنده دلبند"), {}}, ProductImportMatchOption{3013, QStringLiteral("قفس"), {}}};
  ProductImportCandidate sure;
  sure.rowId = QStringLiteral("s:3");
  sure.detectedName = QStringLiteral("غذای سگ");
  sure.productId = 3001;
  sure.confidenceScore = 0.95;
  sure.price = 99000;
  sure.quantity = 5;
  ProductImportCandidate missing;
  missing.rowId = QStringLiteral("s:4");
  missing.detectedName = QStringLiteral("ناشناخته");
  ProductImportReviewPage* page = openReview({ambiguous, sure, missing});
  ProductImportReviewViewModel* vm = page->viewModel();
  EXPECT_EQ(page->confirmButton()->label(), QStringLiteral("تأیید و ثبت ۱ محصول"));

  ProductImportReviewCard* card = page->cardOf(0);
  ASSERT_TRUE(card);
  ASSERT_EQ(card->suggestionCards().size(), 2);
  EXPECT_FALSE(card->priceField()) << "no form before the row is selected";
  card->suggestionCards()[0]->setFocus();
  press(card->suggestionCards()[0]);
  // Picking a suggestion selects the row and starts a variety read; the variety field exists only
  // after that answer, hence the wait for both.
  ASSERT_TRUE(test::waitUntil([&] { return vm->draft(0).variantsByProduct.contains(3042) && page->cardOf(0)->variantField(); }));
  // Fetched again instead of reusing the old pointer, because the pick rebuilt the card's
  // contents.
  card = page->cardOf(0);
  EXPECT_TRUE(vm->draft(0).selected);
  EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == page->cardOf(0)->suggestionCards()[0]; }))
      << "the keyboard stays on the picked suggestion";

  card->variantField()->tapped();
  ASSERT_TRUE(test::waitUntil([&] { return host_->topContent() != nullptr; }));
  // The answer is the index in the list of varieties, counted from zero, so 1 picks the second
  // one, 7062.
  host_->answer(QVariant(1));
  ASSERT_TRUE(test::waitUntil([&] { return vm->draft(0).variant.has_value() && page->cardOf(0)->priceField(); }));
  EXPECT_EQ(vm->draft(0).variant->varietyItemId, 7062);
  // The condition never holds, so this simply handles events for 50 ms and lets the layout settle
  // before the card is measured. The result is ignored on purpose.
  test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
  card = page->cardOf(0);
  // Rebuilt in place, the card was measured with its new form in it.
  EXPECT_LE(card->conditionFields()->mapTo(card, QPoint(0, card->conditionFields()->height())).y(), card->height());
  // Persian digits go in, the field shows Latin ones with a grouping comma, and the draft holds
  // the plain number 12345.
  test::typeText(card->priceField()->lineEdit(), QStringLiteral("۱۲۳۴۵"));
  EXPECT_EQ(card->priceField()->text(), QStringLiteral("12,345"));
  EXPECT_EQ(vm->draft(0).price, 12345);
  EXPECT_EQ(card->quantityField()->errorText(), QStringLiteral("موجودی را وارد کنید."));
  card->quantityField()->lineEdit()->setFocus();
  test::typeText(card->quantityField()->lineEdit(), QStringLiteral("7"));
  EXPECT_TRUE(card->quantityField()->errorText().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), card->quantityField()->lineEdit()) << "typing rebuilds nothing";

  // Only the rows to check, then all again: the typed text is back in its card.
  page->setIssuesOnly(true);
  // Row 0 is still listed although its form is complete; the sure row 1 is filtered out.
  EXPECT_EQ(page->shown(), (QList<int>{0, 2}));
  page->setIssuesOnly(false);
  // The card was taken away by the filter and made again, so its text has to come back from the
  // draft.
  EXPECT_EQ(page->cardOf(0)->priceField()->text(), QStringLiteral("12,345"));

  EXPECT_EQ(page->confirmButton()->label(), QStringLiteral("تأیید و ثبت ۲ محصول"));
  // The confirm task stays open while its dialog waits for an answer. Running it to its end here
  // would hang, so the answer is given first and the task finished afterwards.
  QCoro::Task<void> confirming = page->confirm();
  ASSERT_TRUE(test::waitUntil([&] { return host_->topContent() && host_->topContent()->objectName() == QStringLiteral("importDoneDialog"); }));
  // One request for each of the two products; the row without a product is not sent.
  EXPECT_EQ(count("POST", ProductImportRepository::kSavePath), 2);
  EXPECT_EQ(storeRows(3042).size(), 1);
  EXPECT_EQ(storeRows(3042).first().value("price").toInteger(), 12345);
  EXPECT_EQ(vm->selectedCount(), 0);
  EXPECT_FALSE(page->confirmButton()->isEnabled()) << "nothing left to send";
  // Stands for pressing the dialog's button, which lets the waiting task go on and leave the page.
  host_->answer(true);
  test::runTask(std::move(confirming));
  EXPECT_EQ(left_, 1) << "the dialog's button leaves the review";
}

}  // namespace
}  // namespace brivel
