#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QSet>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

#include "app/core/network/http/http_client.h"
#include "app/core/network/settled_write.h"
#include "app/core/platform/activity.h"
#include "app/core/motion/focus_ring.h"
#include "app/core/motion/motion_clock.h"
#include "app/features/products/data/shelf_scan.h"
#include "app/features/products/presentation/pages/shelf_camera_page.h"
#include "app/features/products/presentation/view_models/shelf_scan_state.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/widgets/app_button.h"
#include "app/core/platform/app_lifecycle.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/test_shelf_camera.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// The stand-in answers a photo by its colour: red every kind of item, green two catalogue
// products, blue two it lacks, grey nothing.
const QColor kMixedShelf(200, 60, 40), kKnownShelf(40, 170, 60), kLackingShelf(40, 60, 200), kEmptyShelf(128, 128, 128);

// Encodes a single-colour picture in memory. The buffer writes straight into `bytes`, so nothing
// touches the disk. The default fill is the shelf whose products the catalogue has, so a caller
// that wants missing or undetermined products has to pass another colour.
QByteArray encoded(QSize size, const char* format = "PNG", QColor colour = kKnownShelf) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QSize sizeOf(const QByteArray& png) { return QImage::fromData(png, "PNG").size(); }

TEST(ShelfPhoto, NormalisedSizes) {
  struct Case {
    QSize in;
    QSize out;
  };
  // Expected sizes follow from a longest side of at most 1600: 4000 × 3000 is scaled by 0.4 to
  // 1600 × 1200, and the portrait photo likewise by its height. 800 × 600 is below the limit and
  // is not enlarged. For 1601 × 1 the exact height would be just under 1, and it has to stay 1,
  // since a height of 0 would be no picture.
  for (const Case& c : {Case{{4000, 3000}, {1600, 1200}}, Case{{3000, 4000}, {1200, 1600}}, Case{{800, 600}, {800, 600}}, Case{{1601, 1}, {1600, 1}}}) {
    SCOPED_TRACE(c.in.width());
    const NormalizedShelfPhoto photo = normalizeShelfPhotoNow(encoded(c.in, "JPEG"));
    // The reported width and height are checked apart from the decoded bytes, so a photo that was
    // scaled but still announced its old size would fail here.
    EXPECT_EQ(QSize(photo.width, photo.height), c.out);
    EXPECT_EQ(sizeOf(photo.bytes), c.out) << "always PNG";
  }
  EXPECT_THROW(normalizeShelfPhotoNow(QByteArray("not a photo")), ProductImportException);
  // The same work as a task, run to its end by the helper. 40 × 20 is under the size limit, so the
  // width comes back unchanged.
  EXPECT_EQ(test::runTask(normalizeShelfPhoto(encoded({40, 20}))).width, 40);
}

TEST(ShelfPhoto, CropRectangles) {
  const QByteArray square = encoded({1000, 1000});
  struct Case {
    ProductBoundingBox box;
    QSize out;
  };
  // The margin is 8 % of the box on each side. For the box of 0.5 at the corner that is 0.04, and
  // only the right and bottom margins fit, giving (0.5 + 0.04) × 1000 = 540. The small box lies
  // inside and gets both margins: 0.116 × 1000 = 116. The full box has no room for any.
  for (const Case& c : {Case{{0, 0, 0.5, 0.5}, {540, 540}},        // the margins are cut at the edge
                        Case{{0.45, 0.45, 0.1, 0.1}, {116, 116}},  // 0.1 + 2 × 0.008, never enlarged
                        Case{{0, 0, 1, 1}, {1000, 1000}}}) {
    SCOPED_TRACE(c.box.x);
    EXPECT_EQ(sizeOf(cropShelfPhotoNow(square, c.box)), c.out);
  }
  // A cut-out has its own limit of 1024 on the longest side, smaller than that of a prepared
  // photo: 4000 × 3000 times 0.256 is 1024 × 768.
  EXPECT_EQ(sizeOf(cropShelfPhotoNow(encoded({4000, 3000}), {0, 0, 1, 1})), QSize(1024, 768));
  EXPECT_THROW(cropShelfPhotoNow(square, {1.5, 1.5, 0.2, 0.2}), ProductImportException) << "outside the photo";
  // NaN needs its own case because comparisons such as `x > 1` are false for it, so a plain range
  // check would let it through to the pixel arithmetic.
  EXPECT_THROW(cropShelfPhotoNow(square, {std::nan(""), 0, 0.2, 0.2}), ProductImportException);
  EXPECT_THROW(cropShelfPhotoNow(QByteArray(), {0, 0, 1, 1}), ProductImportException);
}

// Builds a candidate with just the fields that merging and reporting look at. Without a product
// id, two candidates can only be recognised as the same product by their names.
ProductImportCandidate candidate(QString rowId, QString name, double score, std::optional<qint64> productId = std::nullopt) {
  ProductImportCandidate c;
  c.rowId = std::move(rowId);
  c.detectedName = std::move(name);
  c.confidenceScore = score;
  c.productId = productId;
  return c;
}

// Row ids repeat from photo to photo, so the merge prefixes them with the photo's position, as in
// s0- for the first. Candidates count as one product when their product ids agree, even under
// different names, or when their names agree after normalising.
TEST(ShelfScanMerge, OnePerProductBestScoreFirstPlace) {
  // Traced: product 5 scores 0.7 and later 0.9, so r9 takes over the first place. The cat food is
  // written once with Arabic letters and a Persian digit, once with Persian letters, a Latin digit
  // and extra spaces; both score 0.8, so s0-r2 stays. "Collar" at 0.5 gives way to "COLLAR" at 0.6
  // in the last place, which shows that case is ignored.
  const QList<QList<ProductImportCandidate>> shots{
      {candidate("r1", "قلاده", 0.7, 5), candidate("r2", "غذاي گربه ۲ كيلو", 0.8), candidate("r3", "ab", 0.9)},
      {candidate("r1", "  غذای  گربه 2 کیلو ", 0.8), candidate("r2", "a b", 0.9), candidate("r3", "Collar", 0.5)},
      {candidate("r9", "قلاده بزرگ", 0.9, 5), candidate("r8", "COLLAR", 0.6)}};
  const QList<ProductImportCandidate> merged = mergeShelfCandidates(shots);
  QStringList rows;
  for (const ProductImportCandidate& c : merged) rows << c.rowId;
  EXPECT_EQ(rows, (QStringList{"s2-r9", "s0-r2", "s0-r3", "s1-r2", "s2-r8"}))
      << "the better score replaces in place; an equal one keeps the earlier photo; \"ab\" and \"a b\" stay apart";
  // The name changes too: the better candidate replaces the whole entry, not only its score.
  EXPECT_EQ(merged.at(0).detectedName, QStringLiteral("قلاده بزرگ"));
}

// One candidate of five may become a draft. The others each fail one condition: a blank name, a
// score of 0.59, a score that is NaN, and a catalogue match that failed, which does not show that
// the product is missing. The one that passes scores exactly 0.6, so that limit is inclusive, and
// its name arrives trimmed.
TEST(ShelfScanMerge, ReportableAndDrafts) {
  ProductImportCandidate failed = candidate("r", "شانه", 0.9);
  failed.catalogMatchFailed = true;
  ProductImportCandidate branded = candidate("r", "  توپ بازی  ", 0.6);
  branded.brand = QStringLiteral("دلبند");
  const QList<ProductImportCandidate> all{candidate("r", "  ", 0.9), candidate("r", "بستر", 0.59), candidate("r", "بستر", std::nan("")), failed, branded};
  const QList<MissingProductDraft> drafts = missingDraftsFrom(all);
  ASSERT_EQ(drafts.size(), 1);
  EXPECT_EQ(drafts.at(0).name, QStringLiteral("توپ بازی"));
  EXPECT_EQ(drafts.at(0).brand, QStringLiteral("دلبند"));
}

// Base for the tests that talk to the backend as a signed-in seller. It adds readers for the
// request log and for the stored missing products, so a test can compare what the client claims
// with what the server received and kept.
class ShelfAutoReportTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
  }
  void TearDown() override {
    // Both the request counter and the activity tracker are shared by the whole process. Waiting
    // for them here keeps a late answer or a running task from reaching into the next test, and it
    // has to happen before the base tears down what the requests still use.
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0 && Activity::instance().isIdle(); }));
    DioClientFixture::TearDown();
  }
  // Counts logged requests with this method under the missing-products path. An empty suffix
  // matches every path, so it would count the reports, pictures and submits together.
  int arrivals(const QByteArray& method, const QString& suffix) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path.startsWith(MissingProductRepository::kPath) && r.path.endsWith(suffix)) ++n;
    return n;
  }
  // Reads the whole table and compares the stored name exactly, so a lookup also proves that the
  // name was stored trimmed. Callers that dereference the result directly rely on the product
  // being there.
  std::optional<QJsonObject> named(const QString& name) const {
    for (const QJsonObject& r : backend().store().where(QStringLiteral("missing_products"), [](const QJsonObject&) { return true; }))
      if (r.value("name").toString() == name) return r;
    return std::nullopt;
  }
  // A boxed shot carries one box over the middle half of the photo, from which the cut-out is
  // made. Without a box there is nothing to cut, so the product can be reported but gets no
  // picture and is not submitted.
  static ShelfMissingShot shot(QString name, bool boxed, QByteArray photo = encoded({400, 300})) {
    ShelfMissingShot s{candidate("r", std::move(name), 0.9), std::move(photo)};
    if (boxed) s.candidate.boundingBoxes = {ProductBoundingBox{0.25, 0.25, 0.5, 0.5}};
    return s;
  }
};

TEST_F(ShelfAutoReportTest, ReportsThenCompletesOneProductAfterAnother) {
  auto repo = std::make_shared<MissingProductRepository>(http());
  // A blank name is dropped before anything is sent, so the result is empty rather than a report
  // with zero counts, and the log stays empty.
  EXPECT_FALSE(test::runTask(reportAndSubmitShelfMissing(repo, {shot(QStringLiteral(" "), true)}))) << "nothing reportable";
  EXPECT_TRUE(backend().requestLog().isEmpty());

  const QList<ShelfMissingShot> shots{shot(QStringLiteral("ظرف آب"), false),                 // reported, never completed
                                      shot(QStringLiteral("بستر چوبی همستر"), true),          // known, already has a picture
                                      shot(QStringLiteral("تشویقی گربه"), true, "broken"),  // its cut-out fails: skipped
                                      shot(QStringLiteral("توپ بازی"), true),
                                      shot(QStringLiteral("توپ  بازی "), true)};            // the same product on another photo
  // All five shots are reportable. The bowl, the treat and the first ball are new, so created is
  // 3; the hamster bedding and the second ball make alreadyKnown 2. Only the ball goes all the
  // way: the bowl has no box, the treat's photo cannot be decoded and the bedding already has its
  // picture.
  const std::optional<MissingProductReportResult> result = test::runTask(reportAndSubmitShelfMissing(repo, shots));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->created, 3);
  EXPECT_EQ(result->alreadyKnown, 2);
  EXPECT_EQ(result->autoSubmitted, 1);
  const QJsonObject ball = *named(QStringLiteral("توپ بازی"));
  EXPECT_EQ(ball.value("status").toString(), QStringLiteral("submitted"));
  ASSERT_EQ(ball.value("pictures").toArray().size(), 1) << "the second photo of the product adds nothing";
  // The uploaded file is named after the id the server gave the product, so the picture can only
  // be sent once the report has been answered.
  EXPECT_EQ(ball.value("pictures").toArray().at(0).toObject().value("fileName").toString(), QStringLiteral("missing-%1.png").arg(ball.value("id").toInteger()));
  EXPECT_EQ(arrivals("POST", "/submit"), 1);
  EXPECT_EQ(named(QStringLiteral("ظرف آب"))->value("status").toString(), QStringLiteral("draft"));
  EXPECT_EQ(named(QStringLiteral("تشویقی گربه"))->value("pictures").toArray().size(), 0);
  EXPECT_EQ(named(QStringLiteral("بستر چوبی همستر"))->value("pictures").toArray().size(), 1);
}

// The auto-report's writes under the five faults: one arrival each, the read-back decides, and
// what the result counts is what the server holds.
TEST_F(ShelfAutoReportTest, WritesUnderFaults) {
  struct Write {
    const char* name;
    const char* method;
    QString path;
  };
  const QString base = MissingProductRepository::kPath;
  // The three writes in the order the flow makes them, each broken alone. The star in the path
  // stands for the product id, which is not known until the report has been stored.
  for (const Write& w : {Write{"report", "POST", base}, Write{"picture", "POST", base + QStringLiteral("/*/picture")},
                         Write{"submit", "POST", base + QStringLiteral("/*/submit")}}) {
    for (test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // Each combination starts from a fresh backend and signs in again. Otherwise a product or a
      // logged request from the previous round would be counted in this one.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("seller"));
      auto repo = std::make_shared<MissingProductRepository>(http());
      test::addWriteFault(backend(), fault, QString::fromLatin1(w.method), w.path);
      std::optional<MissingProductReportResult> result;
      bool failed = false;
      try {
        result = test::runTask(reportAndSubmitShelfMissing(repo, {shot(QStringLiteral("توپ بازی"), true)}));
      } catch (const MessageError&) {
        failed = true;
      }
      // The report goes to the base path itself, and the picture and submit paths begin with it
      // too. It therefore has to be matched by equality below, while the other two are recognised
      // by their endings.
      const QString suffix = QString(w.name) == QLatin1String("report") ? QString() : QStringLiteral("/") + QString::fromLatin1(w.name);
      int sent = 0;
      for (const be::LoggedRequest& r : backend().requestLog())
        if (r.method == "POST" && r.path.startsWith(base) && (suffix.isEmpty() ? r.path == base : r.path.endsWith(suffix))) ++sent;
      // A failed write is not sent again blindly, since the server may already have stored it. A
      // renewal is the exception: the request is repeated once it is through, which makes two
      // arrivals.
      EXPECT_EQ(sent, fault == test::WriteFault::Renewal ? 2 : 1);
      // The faults under which the write took effect on the server: either only its answer was
      // lost, or the repeat after the renewal went through. Everything expected below depends on
      // this flag.
      const bool held = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      const std::optional<QJsonObject> ball = named(QStringLiteral("توپ بازی"));
      if (QString(w.name) == QLatin1String("report") && !held) {
        EXPECT_TRUE(failed) << "a report that did not arrive fails the whole";
        EXPECT_FALSE(ball);
        // Without a stored report there is no product to inspect, and `result` was never set, so
        // the checks below must not run.
        continue;
      }
      // Once the report is stored, a failing picture or submit does not surface as an exception.
      // It only shows in the counts and in what the server holds.
      ASSERT_FALSE(failed);
      ASSERT_TRUE(ball);
      const int pictures = int(ball->value("pictures").toArray().size());
      const bool submitted = ball->value("status").toString() == QLatin1String("submitted");
      EXPECT_LE(pictures, 1) << "never a second picture";
      EXPECT_EQ(result->autoSubmitted, submitted ? 1 : 0) << "the count is what the server holds";
      if (held) {
        EXPECT_TRUE(submitted);
      }
      if (QString(w.name) == QLatin1String("picture") && !held) {
        EXPECT_EQ(pictures, 0);
      }
      if (QString(w.name) == QLatin1String("submit") && !held) {
        EXPECT_EQ(pictures, 1) << "the picture stays; nothing is undone";
        EXPECT_FALSE(submitted);
      }
    }
  }
}

// Adds the scan state, photo files on disk and a count of analyses. The page fixtures derive from
// it, so they share the same files and log.
class ShelfScanStateTest : public ShelfAutoReportTest {
 protected:
  std::unique_ptr<ShelfScanState> state() {
    return std::make_unique<ShelfScanState>(std::make_shared<ProductImportRepository>(http()), std::make_shared<MissingProductRepository>(http()));
  }
  // The width grows by 10 with n, so photo 1 is 650 × 480 and photos can be told apart by their
  // aspect. The files live in a temporary directory that is removed with the fixture, and using a
  // number again with the same format overwrites the earlier file.
  QString photoFile(int n, const char* format = "JPEG", QColor colour = kKnownShelf) {
    const QString path = dir_.filePath(QStringLiteral("shelf%1.%2").arg(n).arg(QString::fromLatin1(format).toLower()));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(encoded({640 + 10 * n, 480}, format, colour));
    return path;
  }
  // Counts analysis requests since the log was last cleared or the backend reset, so a test that
  // loops has to do one of these first.
  int analyses() const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.path == ProductImportRepository::kAnalyzePath) ++n;
    return n;
  }
  QTemporaryDir dir_;
};

TEST_F(ShelfScanStateTest, TwoAnalysesAtATimeInQueueOrder) {
  auto scan = state();
  // Holding the answers back keeps the analyses running after `addFiles` returns, which waits for
  // the photos to be prepared but not for their analysis. Without the delay the counts of running
  // and queued photos could already have changed.
  backend().addFault(be::FaultRule{.method = "POST", .path = ProductImportRepository::kAnalyzePath, .times = 3, .delayMs = 400});
  test::runTask(scan->addFiles({photoFile(1), photoFile(2), photoFile(3)}));
  ASSERT_EQ(scan->shots().size(), 3);
  EXPECT_EQ(scan->running(), 2);
  EXPECT_EQ(scan->queued(), 1);
  EXPECT_EQ(scan->viewingId(), 3) << "the last photo added is viewed";
  // The prepared photo is what gets sent, under a name built from its id and as PNG, not the JPEG
  // that was picked.
  EXPECT_EQ(scan->shots().at(0)->file.path, QStringLiteral("shelf-1.png"));
  EXPECT_DOUBLE_EQ(scan->shots().at(0)->aspect, 650.0 / 480.0);
  // Removed while its analysis runs: the result goes with it; the queue moves on.
  scan->remove(1);
  ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing() && scan->running() == 0; }));
  ASSERT_EQ(scan->shots().size(), 2);
  // Three, not two: the removed photo's request had already gone out and is still logged.
  EXPECT_EQ(analyses(), 3);
  for (const ShelfShotPtr& shot : scan->shots()) EXPECT_EQ(shot->status, ShelfShotStatus::done);
  // Collects the distinct product ids over both photos. A candidate without an id would fall under
  // 0, so the comparison with the merged list holds only because the green shelf gives catalogue
  // products.
  QSet<qint64> products;
  for (const ShelfShotPtr& shot : scan->shots())
    for (const ProductImportCandidate& c : shot->candidates) products.insert(c.productId.value_or(0));
  EXPECT_EQ(scan->merged().size(), products.size()) << "one per product over both photos";
  // The prefix counts the photos as they stand now. With the first one removed, the second is at
  // position 0, so its rows start with s0-.
  EXPECT_EQ(scan->merged().at(0).rowId.left(3), QStringLiteral("s0-"));

  // A failed analysis says why and is analysed again on demand.
  backend().addFault(be::FaultRule::jsonBody("POST", ProductImportRepository::kAnalyzePath, 502, QJsonObject{{"isSuccess", false}}));
  test::runTask(scan->addShot(photoFile(4)));
  ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing(); }));
  // Keeps a pointer to the shot itself. The retry updates that same object, so its new status and
  // cleared error can be read here without looking it up again.
  const ShelfShotPtr failed = scan->shots().last();
  EXPECT_EQ(failed->status, ShelfShotStatus::failed);
  EXPECT_TRUE(failed->error && !failed->error->isEmpty());
  scan->retry(failed->id);
  ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing(); }));
  EXPECT_EQ(failed->status, ShelfShotStatus::done);
  EXPECT_FALSE(failed->error);

  // Finished with every product found: the outcome lists them and nothing is reported.
  backend().clearRequestLog();
  // The log was cleared just before, so an empty log afterwards proves that finishing sent nothing
  // at all, not merely that the outcome carries no report.
  const std::optional<ShelfScanOutcome> outcome = test::runTask(scan->finish());
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->candidates.isEmpty());
  EXPECT_TRUE(outcome->missing.isEmpty());
  EXPECT_FALSE(outcome->report);
  EXPECT_TRUE(backend().requestLog().isEmpty());
  EXPECT_FALSE(test::runTask(scan->finish())) << "finishing once";
}

// The finish waits for a photo still being prepared: it is not on the list yet, and a finish
// without it would close the page and lose it.
TEST_F(ShelfScanStateTest, APhotoBeingPreparedHoldsTheFinish) {
  auto scan = state();
  QFile f(photoFile(1));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The coroutine runs up to its first suspension before the call returns. At that point the photo
  // is in no list yet but already counts as being analysed, and this is what keeps the finish
  // waiting.
  QCoro::Task<void> adding = scan->addPhoto(QStringLiteral("shelf.jpg"), f.readAll());
  EXPECT_TRUE(scan->shots().isEmpty());
  EXPECT_TRUE(scan->anyAnalyzing());
  test::runTask(std::move(adding));
  ASSERT_EQ(scan->shots().size(), 1);
  ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing(); }));
}

TEST_F(ShelfScanStateTest, TwelvePhotosAtMostAndAnUnreadableOneSentAsPicked) {
  auto scan = state();
  QStringList paths;
  // Thirteen files for twelve places: the last one is left out without an error.
  for (int i = 0; i < 13; ++i) paths << photoFile(i);
  test::runTask(scan->addFiles(paths), std::chrono::minutes(1));
  EXPECT_EQ(scan->shots().size(), ShelfScanState::kMaxShots);
  EXPECT_EQ(scan->room(), 0);
  ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing(); }, std::chrono::seconds(30)));

  auto other = state();
  const QString broken = dir_.filePath(QStringLiteral("broken.jpg"));
  {
    QFile f(broken);
    f.open(QIODevice::WriteOnly);
    f.write("not a photo");
  }
  test::runTask(other->addShot(broken));
  ASSERT_EQ(other->shots().size(), 1);
  // This file can be opened but is not an image. That is different from one that cannot be read at
  // all, which ends the adding; here the original is sent unprepared.
  EXPECT_EQ(other->shots().at(0)->file.path, broken) << "not prepared: the picked file goes";
  // No size could be read from the file, so the aspect is a fixed fallback of 0.75 and not a
  // measured one.
  EXPECT_DOUBLE_EQ(other->shots().at(0)->aspect, 0.75);
  ASSERT_TRUE(test::waitUntil([&] { return !other->anyAnalyzing(); }));
}

// A picked file that cannot be read was sent anyway, empty; the adding ends there now.
TEST_F(ShelfScanStateTest, AnUnreadableFileEndsTheAdding) {
  // Two ways to be unreadable: a path that does not exist, and a directory, which exists but
  // cannot be opened like a file. In both rounds photo 1 comes before it and photo 2 after it.
  for (const QString& unreadable : {dir_.filePath(QStringLiteral("gone.jpg")), dir_.path()}) {
    SCOPED_TRACE(unreadable.toStdString());
    backend().clearRequestLog();
    auto scan = state();
    test::runTask(scan->addFiles({photoFile(1), unreadable, photoFile(2)}));
    ASSERT_EQ(scan->shots().size(), 1) << "the photo before it stays, none after it is added";
    ASSERT_TRUE(scan->addError());
    EXPECT_EQ(*scan->addError(), ShelfScanState::unreadableText(QFileInfo(unreadable).fileName()));
    ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing(); }));
    EXPECT_EQ(analyses(), 1) << "nothing sent for the unreadable file";
    test::runTask(scan->addFiles({photoFile(3)}));
    EXPECT_FALSE(scan->addError()) << "cleared by the next adding";
    ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing(); }));
  }
}

TEST_F(ShelfScanStateTest, ColouredShelvesGiveEveryKindAndFinishingReportsTheMissingOnes) {
  auto scan = state();
  test::runTask(scan->addFiles({photoFile(1, "JPEG", kMixedShelf), photoFile(2, "PNG", kEmptyShelf), photoFile(3, "JPEG", kLackingShelf)}));
  ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing(); }));
  const auto statuses = [](const QList<ProductImportCandidate>& list) {
    QList<ProductCatalogStatus> out;
    for (const ProductImportCandidate& c : list) out << c.catalogStatus();
    return out;
  };
  using S = ProductCatalogStatus;
  ASSERT_EQ(scan->shots().size(), 3);
  EXPECT_EQ(statuses(scan->shots().at(0)->candidates), (QList<S>{S::matched, S::ambiguous, S::missing, S::failed}));
  for (const ProductImportCandidate& c : scan->shots().at(0)->candidates) EXPECT_EQ(c.boundingBoxes.size(), 1) << "object and box_2d in turn";
  EXPECT_TRUE(scan->shots().at(1)->candidates.isEmpty()) << "a grey shelf shows nothing";
  // Five out of six: the mixed shelf gives four and the lacking shelf two, one of which is the
  // missing product already seen on the first photo. It keeps its place from there, so the list
  // ends with the lacking shelf's other product.
  EXPECT_EQ(statuses(scan->merged()), (QList<S>{S::matched, S::ambiguous, S::missing, S::failed, S::missing}))
      << "the product on photos 1 and 3 counts once";

  const std::optional<ShelfScanOutcome> outcome = test::runTask(scan->finish(), std::chrono::seconds(30));
  ASSERT_TRUE(outcome);
  // Only the two missing products are reported. The ambiguous and the failed candidates stay out,
  // because for them it is not established that the catalogue lacks the product.
  EXPECT_EQ(outcome->missing.size(), 2);
  ASSERT_TRUE(outcome->report);
  EXPECT_EQ(outcome->report->created, 2);
  EXPECT_EQ(outcome->report->autoSubmitted, 2) << "each got its cut-out and went for review";
  EXPECT_FALSE(outcome->error);
}

// What the finish says when the report does not go through: nothing without the service, the
// server's own text, and after a lost answer that could not be read back, that the outcome is
// not known yet (never that nothing was stored).
TEST_F(ShelfScanStateTest, AFailedReportIsSaidAsTheServerLeftIt) {
  struct Case {
    const char* name;
    // A function rather than a ready fault, so that the fault is installed only after the reset,
    // the sign-in and the analysis, just before the finish.
    std::function<void()> faults;
    std::optional<QString> error;
  };
  const QString path = MissingProductRepository::kPath;
  const auto answer = [&](int status, QJsonObject body = {{"isSuccess", false}}) {
    // Captures status, body and path by value, because the lambda runs later in the loop, when the
    // arguments of `answer` are gone.
    return [this, path, status, body] { backend().addFault(be::FaultRule::jsonBody("POST", path, status, body)); };
  };
  const QString refused = QStringLiteral("دسترسی شما به این پنل قطع شده است.");
  for (const Case& c : {Case{"404", answer(404), std::nullopt}, Case{"405", answer(405), std::nullopt}, Case{"501", answer(501), std::nullopt},
                        Case{"403", answer(403, {{"isSuccess", false}, {"message", refused}}), refused},
                        Case{"lost, unread",
                             [this, path] {
                               // The server stores the report and then drops the answer. The GET
                               // faults after it defeat the read-back that would normally settle
                               // the question, so the client is left without knowing the result.
                               backend().addFault(be::FaultRule{.method = "POST", .path = path, .drop = true, .afterServe = true});
                               backend().addFault(be::FaultRule::jsonBody("GET", path, 500, QJsonObject{{"isSuccess", false}}, 5));
                             },
                             kWriteOutcomeUnknown}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("seller"));
    auto scan = state();
    test::runTask(scan->addFiles({photoFile(1, "JPEG", kLackingShelf)}));
    ASSERT_TRUE(test::waitUntil([&] { return !scan->anyAnalyzing(); }));
    c.faults();
    const std::optional<ShelfScanOutcome> outcome = test::runTask(scan->finish(), std::chrono::seconds(30));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->missing.isEmpty());
    EXPECT_FALSE(outcome->report);
    // Compares two optionals, so the first three cases also require that no error is set at all,
    // not just an empty text.
    EXPECT_EQ(outcome->error, c.error);
  }
}


TEST(ShelfBoxOverlay, PlacedAtItsFractionsOfTheDrawnPhoto) {
  ShelfBoxOverlay box(1, Qt::green);
  // Each fraction is multiplied by its side of the drawn photo: x 0.1 × 400 = 40, y 0.2 × 300 =
  // 60, width 0.5 × 400 = 200, height 0.25 × 300 = 75.
  box.place(ProductBoundingBox{0.1, 0.2, 0.5, 0.25}, QSizeF(400, 300));
  EXPECT_EQ(box.geometry(), QRect(40, 60, 200, 75));
}

// Runs the real page with a scripted file chooser and no camera. Closing is replaced by a callback
// that counts and keeps the outcome, so the page stays alive and can still be inspected after it
// has finished.
class ShelfCameraPageTest : public ShelfScanStateTest {
 protected:
  void SetUp() override {
    ShelfScanStateTest::SetUp();
    // The chooser and the camera factory are process-wide and have to be in place before the page
    // is built, since the page takes its camera from the factory.
    FileChooser::setInstance(&chooser_);
    // No camera, whatever this machine has: the real module would open a webcam where there is one.
    setShelfCameraFactory([] { return std::unique_ptr<ShelfCamera>(); });
    page_ = std::make_unique<ShelfCameraPage>(ShelfCameraPageSeams{.client = &http(), .close = [this](std::optional<ShelfScanOutcome> o) {
                                                                      ++closes_;
                                                                      outcome_ = std::move(o);
                                                                    }});
    page_->setLayoutDirection(Qt::RightToLeft);
    page_->resize(1280, 720);
    page_->show();
  }
  void TearDown() override {
    // The page goes first because it still uses the chooser and the factory. The globals are then
    // cleared before the fixture dies, as the chooser instance points at one of its members.
    page_.reset();
    setShelfCameraFactory(nullptr);
    FileChooser::setInstance(nullptr);
    ShelfScanStateTest::TearDown();
  }
  // A failed ASSERT here only leaves this helper. The calling test is marked as failed but goes
  // on, so later errors in it may just follow from the timeout.
  void settle() {
    ASSERT_TRUE(test::waitUntil([&] { return !page_->state().anyAnalyzing(); }));
  }
  QStringList badges() const {
    QStringList out;
    // Asks the page for its thumbnails afresh each time, since the strip is rebuilt when the state
    // changes and pointers kept from before would no longer be valid.
    for (ShelfShotThumb* t : page_->thumbs()) out << t->badge();
    return out;
  }
  test::ScriptedChooser chooser_;
  std::unique_ptr<ShelfCameraPage> page_;
  // Together these tell how the page closed: the count shows that it happened once, and an empty
  // outcome means the user went back rather than finished.
  int closes_ = 0;
  std::optional<ShelfScanOutcome> outcome_;
};

TEST_F(ShelfCameraPageTest, PickedShelvesAreMarkedCountedAndFinished) {
  // Nothing yet: the notice, no counts, no strip, the finish closed.
  EXPECT_EQ(page_->notice()->text(), ShelfCameraPage::kNoCamera);
  EXPECT_TRUE(page_->notice()->isVisible());
  EXPECT_TRUE(page_->thumbs().isEmpty());
  EXPECT_FALSE(page_->finishAction()->isEnabled());
  EXPECT_EQ(page_->finishAction()->accessibleName(), QStringLiteral("پایان و ادامه"));

  backend().addFault(be::FaultRule{.method = "POST", .path = ProductImportRepository::kAnalyzePath, .times = 3, .delayMs = 300});
  chooser_.answer = {photoFile(1, "JPEG", kMixedShelf), photoFile(2, "PNG", kEmptyShelf), photoFile(3, "JPEG", kLackingShelf)};
  test::runTask(page_->pickPhotos());
  ASSERT_EQ(page_->thumbs().size(), 3);
  ASSERT_FALSE(page_->thumbs().at(0)->picture().isNull());
  // The cache key identifies the pixel data. A picture decoded again would get a new key even with
  // the same content, so an equal key later proves that the first one was reused.
  const qint64 firstPicture = page_->thumbs().at(0)->picture().cacheKey();
  EXPECT_EQ(page_->state().running(), 2);
  EXPECT_EQ(page_->state().viewingId(), 3) << "the newest photo is viewed";
  EXPECT_EQ(page_->panelMessage()->text(), QStringLiteral("در حال شناسایی محصولات این عکس…"));
  EXPECT_FALSE(page_->finishAction()->isEnabled());
  EXPECT_EQ(page_->finishAction()->accessibleName(), QStringLiteral("در حال شناسایی…"));
  EXPECT_EQ(badges(), (QStringList{"1", "2", "3"})) << "positions while analysing";
  EXPECT_TRUE(page_->summaryTexts().contains(QStringLiteral("3 عکس در حال تحلیل")));
  settle();

  EXPECT_EQ(badges(), (QStringList{"4", "0", "2"})) << "found counts once done";
  EXPECT_EQ(page_->thumbs().at(0)->picture().cacheKey(), firstPicture) << "a photo is decoded once, not on every rebuild of the page";
  // The counts come from the merged list, not from the badges: the badges add up to 6, while the
  // summary counts 2 + 2 + 1 = 5, because one missing product is on two photos.
  EXPECT_EQ(page_->summaryTexts(), (QStringList{"2 در کاتالوگ", "2 در کاتالوگ نیست", "1 نامشخص"}));
  ASSERT_TRUE(page_->finishAction()->isEnabled());
  EXPECT_EQ(page_->finishBadge(), QStringLiteral("2"));

  // The empty shelf: the search message, no eye button.
  page_->activateWindow();
  QApplication::setActiveWindow(page_.get());
  QTest::mouseClick(page_->thumbs().at(1), Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(page_->state().viewingId(), 2);
  EXPECT_EQ(QApplication::focusWidget(), page_->thumbs().at(1)) << "the rebuilt thumbnail keeps the focus";
  for (FocusRing* ring : page_->findChildren<FocusRing*>()) EXPECT_FALSE(ring->isShowing()) << "no keyboard ring after a click";
  EXPECT_TRUE(page_->panelMessage()->text().startsWith(QStringLiteral("محصولی در این عکس شناسایی نشد.")));
  EXPECT_EQ(page_->boxesToggle(), nullptr);

  // The mixed shelf: four numbered boxes where the stand-in put them, a header, selection.
  QTest::mouseClick(page_->thumbs().at(0), Qt::LeftButton, {}, QPoint(40, 20));
  ASSERT_EQ(page_->boxes().size(), 4);
  const QWidget* photo = page_->photoFrame();
  // The box positions are fractions of the drawn photo, so the expected pixels are computed from
  // the frame's current width. One pixel of tolerance covers the rounding to whole widget
  // coordinates.
  EXPECT_NEAR(page_->boxes().at(0)->width(), 0.2 * photo->width(), 1.0);
  EXPECT_NEAR(page_->boxes().at(1)->x(), 0.28 * photo->width(), 1.0) << "the box_2d form";
  // Only the first 27 characters are compared. They cover both numbers but leave open how the
  // header ends.
  EXPECT_EQ(page_->panelHeader()->text().left(27), QStringLiteral("4 محصول در این عکس (1 نامشخص)").left(27));
  ASSERT_NE(page_->panelRetry(), nullptr) << "an undetermined item offers another analysis";
  // The header folds the result list open. Until then there are no rows to look at.
  QTest::mouseClick(page_->panelHeader(), Qt::LeftButton);
  ASSERT_EQ(page_->resultRows().size(), 4);
  EXPECT_TRUE(page_->resultRows().at(0)->text().contains(QStringLiteral("غذای خشک سگ بالغ")));
  QTest::mouseClick(page_->boxes().at(1), Qt::LeftButton);
  EXPECT_EQ(page_->selected(), 1);
  EXPECT_TRUE(page_->boxes().at(1)->selected());
  EXPECT_TRUE(page_->boxes().at(0)->dimmed());
  EXPECT_TRUE(page_->resultRows().at(1)->isChecked());
  QTest::mouseClick(page_->boxesToggle(), Qt::LeftButton);
  EXPECT_TRUE(page_->boxes().isEmpty());
  EXPECT_EQ(page_->boxesToggle()->toolTip(), QStringLiteral("نمایش کادرها"));
  // The selection is an index held by the page, not a property of a box, so it survives while
  // there are no box widgets. That is why the next click on box 1 counts as the second tap.
  EXPECT_EQ(page_->selected(), 1) << "hiding the boxes keeps the selection";
  QTest::mouseClick(page_->boxesToggle(), Qt::LeftButton);
  QTest::mouseClick(page_->boxes().at(1), Qt::LeftButton);
  EXPECT_EQ(page_->selected(), std::nullopt) << "a second tap clears";
  EXPECT_FALSE(page_->boxes().at(0)->dimmed());

  // Removing the viewed photo returns the notice; the counts follow.
  page_->thumbs().at(0)->removeButton()->click();
  EXPECT_EQ(page_->state().viewingId(), std::nullopt);
  EXPECT_TRUE(page_->notice()->isVisible());
  // With the mixed shelf gone only the two missing products remain. The catalogue count stays
  // visible at 0, while the entry for undetermined items disappears altogether.
  EXPECT_EQ(page_->summaryTexts(), (QStringList{"0 در کاتالوگ", "2 در کاتالوگ نیست"}));

  // Delays the report so that the page can be observed while it is finishing. The gallery and the
  // shutter are checked in that window.
  backend().addFault(be::FaultRule{.method = "POST", .path = MissingProductRepository::kPath, .delayMs = 400});
  page_->finishAction()->click();
  ASSERT_TRUE(page_->state().finishing());
  EXPECT_FALSE(page_->galleryAction()->isEnabled()) << "a photo added now would be dropped with the page";
  EXPECT_FALSE(page_->shutter()->isEnabled());
  ASSERT_TRUE(test::waitUntil([&] { return closes_ == 1; }, std::chrono::seconds(30)));
  ASSERT_TRUE(outcome_ && outcome_->report);
  EXPECT_EQ(outcome_->report->created, 2);
  EXPECT_EQ(outcome_->report->autoSubmitted, 2);
  EXPECT_FALSE(page_->finishAction()->isEnabled());
}

TEST_F(ShelfCameraPageTest, FailedPhotoRetriedAndTwelveAtMost) {
  backend().addFault(be::FaultRule::jsonBody("POST", ProductImportRepository::kAnalyzePath, 502, QJsonObject{{"isSuccess", false}}));
  chooser_.answer = {photoFile(1, "JPEG", kKnownShelf)};
  test::runTask(page_->pickPhotos());
  settle();
  EXPECT_EQ(page_->state().shots().at(0)->status, ShelfShotStatus::failed);
  ASSERT_NE(page_->panelRetry(), nullptr);
  EXPECT_FALSE(page_->panelMessage()->text().isEmpty());
  EXPECT_FALSE(page_->finishAction()->isEnabled()) << "a failed photo alone gives nothing to finish";
  QTest::mouseClick(page_->panelRetry(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page_->state().shots().at(0)->status, ShelfShotStatus::done);
  EXPECT_TRUE(page_->finishAction()->isEnabled());

  // The shutter, while viewing, returns to the notice.
  EXPECT_EQ(page_->shutter()->text(), QStringLiteral("عکس بعدی"));
  page_->shutter()->click();
  EXPECT_EQ(page_->state().viewingId(), std::nullopt);
  EXPECT_EQ(page_->shutter()->text(), QStringLiteral("گرفتن عکس"));

  QStringList more;
  // Thirteen more photos, numbered 2 to 14. One is already on the page, so eleven of them fit
  // under the limit of twelve.
  for (int i = 2; i <= 14; ++i) more << photoFile(i);
  chooser_.answer = more;
  test::runTask(page_->pickPhotos(), std::chrono::minutes(1));
  EXPECT_EQ(page_->thumbs().size(), ShelfScanState::kMaxShots) << "the first eleven of thirteen";
  // A new photo is viewed as soon as it is added, and from there the shutter still works at twelve
  // because it only leads back. Once nothing is viewed it could only add another photo, so it is
  // disabled.
  page_->shutter()->click();
  EXPECT_FALSE(page_->galleryAction()->isEnabled());
  EXPECT_FALSE(page_->shutter()->isEnabled()) << "not viewing, and full";
  const int opened = chooser_.opened;
  // Triggers the button directly instead of clicking it with the mouse, so the limit is checked in
  // the action behind it and not just in how the button looks.
  page_->pickButton()->pressed();
  EXPECT_EQ(chooser_.opened, opened) << "the notice's button adds nothing at twelve";
  settle();

  page_->back();
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(outcome_) << "going back hands nothing";
}

TEST_F(ShelfCameraPageTest, WithoutACameraTheNoticeOffersFiles) {
  EXPECT_EQ(page_->camera(), nullptr);
  EXPECT_FALSE(page_->flashButton()->isVisible());
  page_->shutter()->click();
  EXPECT_TRUE(page_->state().shots().isEmpty()) << "capture does nothing";
}

// The analysis under the five network faults: only that photo fails, with its text and a retry,
// while the two picked after it go on; each request arrives once (twice around a renewal, which
// then succeeds).
TEST_F(ShelfCameraPageTest, AnalysisUnderFaults) {
  struct Case {
    test::WriteFault fault;
    std::optional<QString> text;  // none: the photo is analysed
  };
  // The import's client turns a lost answer and a bare 5xx into its own sentence.
  const QString lost = ProductImportRepository::kNetworkFallback;
  for (const Case& c : {Case{test::WriteFault::NoAnswer, lost}, Case{test::WriteFault::StoredThenLost, lost}, Case{test::WriteFault::BadGateway, lost},
                        Case{test::WriteFault::Renewal, std::nullopt},
                        Case{test::WriteFault::ActingForbidden, QStringLiteral("دسترسی شما به این پنل قطع شده است.")}}) {
    SCOPED_TRACE(test::writeFaultName(c.fault));
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("seller"));
    // A page of its own for each fault, gone at the end of the round, so no photos carry over. It
    // picks through the same scripted chooser as the fixture's page, since the chooser is global.
    ShelfCameraPage page(ShelfCameraPageSeams{.client = &http(), .close = [](std::optional<ShelfScanOutcome>) {}});
    page.resize(1280, 720);
    page.show();
    test::addWriteFault(backend(), c.fault, QStringLiteral("POST"), ProductImportRepository::kAnalyzePath);
    chooser_.answer = {photoFile(1, "JPEG", kKnownShelf)};
    test::runTask(page.pickPhotos());
    // The faulty answer goes to the first photo: the others are picked once it has arrived.
    ASSERT_TRUE(test::waitUntil([&] { return analyses() >= 1; }));
    chooser_.answer = {photoFile(2, "JPEG", kLackingShelf), photoFile(3, "JPEG", kMixedShelf)};
    test::runTask(page.pickPhotos());
    ASSERT_TRUE(test::waitUntil([&] { return !page.state().anyAnalyzing(); }));
    const QList<ShelfShotPtr>& shots = page.state().shots();
    ASSERT_EQ(shots.size(), 3);
    EXPECT_EQ(shots.at(1)->status, ShelfShotStatus::done);
    EXPECT_EQ(shots.at(2)->status, ShelfShotStatus::done);
    // The two later photos arrive once each, and the first as often as its fault makes it: for a
    // renewal 2 + 2 = 4, otherwise 2 + 1 = 3.
    EXPECT_EQ(analyses(), 2 + test::writeFaultArrivals(c.fault));
    if (!c.text) {
      EXPECT_EQ(shots.at(0)->status, ShelfShotStatus::done);
      continue;
    }
    EXPECT_EQ(shots.at(0)->status, ShelfShotStatus::failed);
    // The panel speaks for the viewed photo, and that is the one added last. The failed one has to
    // be viewed before its text and retry can be checked.
    page.state().view(shots.at(0)->id);
    ASSERT_NE(page.panelMessage(), nullptr);
    EXPECT_EQ(page.panelMessage()->text().toStdString(), c.text->toStdString());
    ASSERT_NE(page.panelRetry(), nullptr);
    EXPECT_TRUE(page.finishAction()->isEnabled()) << "the analysed photos can be finished";
  }
}

// An unreadable pick is said in the control panel, under the photos added before it.
TEST_F(ShelfCameraPageTest, AnUnreadablePickIsSaid) {
  chooser_.answer = {photoFile(1), dir_.filePath(QStringLiteral("gone.png")), photoFile(2)};
  test::runTask(page_->pickPhotos());
  EXPECT_EQ(page_->thumbs().size(), 1);
  EXPECT_TRUE(page_->addError()->isVisible());
  EXPECT_EQ(page_->addError()->text(), ShelfScanState::unreadableText(QStringLiteral("gone.png")));
  settle();
}

// Time moves only when a test moves it.
struct ManualMotion {
  ManualMotion() { MotionClock::instance().setMode(MotionClock::Mode::Manual); }
  ~ManualMotion() { MotionClock::instance().setMode(MotionClock::Mode::Live); }
  static void advance(int ms) { MotionClock::instance().advance(std::chrono::milliseconds(ms)); }
};

TEST(ShelfControls, SideActionLooksAndMoves) {
  ManualMotion motion;
  const QColor green(0x22, 0xc5, 0x5e);
  ShelfSideAction finish(AppIcon::check, QStringLiteral("پایان و ادامه"), green);
  // The three flags are enabled, active and busy, in that order, followed by the badge text. An
  // empty text means no badge.
  finish.setState(QStringLiteral("پایان و ادامه"), false, false, false, QString());
  motion.advance(200);
  EXPECT_FALSE(finish.isEnabled());
  EXPECT_NEAR(finish.fillColor().alphaF(), 0.06, 0.01) << "disabled: a faint fill of its colour";
  EXPECT_EQ(finish.badgeScale(), 0);

  // Enabled and active: the fill moves to its full colour over 200 ms, the badge springs in.
  finish.setState(QStringLiteral("پایان و ادامه"), true, true, false, QStringLiteral("3"));
  EXPECT_TRUE(finish.active());
  // The state has changed but the clock has not moved, so the fill still has its old value. This
  // shows that the colour is animated from where it was instead of jumping.
  EXPECT_NEAR(finish.fillColor().alphaF(), 0.06, 0.01);
  motion.advance(100);
  EXPECT_GT(finish.fillColor().alphaF(), 0.2);
  EXPECT_LT(finish.fillColor().alphaF(), 1.0);
  EXPECT_GT(finish.badgeScale(), 0.5);
  // Now 340 ms after the change: the fill has been done since 200 ms and the spring has come to
  // rest at exactly 1.
  motion.advance(240);
  EXPECT_EQ(finish.fillColor(), green);
  EXPECT_DOUBLE_EQ(finish.badgeScale(), 1.0);
  // The spoken name includes the badge, set off by a Persian comma and with its digit turned into
  // a Persian one, although the badge was given as a Latin "3".
  EXPECT_EQ(finish.accessibleName(), QStringLiteral("پایان و ادامه، ۳"));

  // Busy while analysing: disabled, a spinner instead of the icon, the badge gone.
  finish.setState(QStringLiteral("در حال شناسایی…"), false, false, true, QString());
  EXPECT_TRUE(finish.busy());
  EXPECT_FALSE(finish.isEnabled());
  EXPECT_EQ(finish.text(), QStringLiteral("در حال شناسایی…"));
  EXPECT_EQ(finish.badgeScale(), 0);
  motion.advance(200);
  EXPECT_NEAR(finish.fillColor().alphaF(), 0.06, 0.01);

  // An enabled tile that is not active: its colour at 16 %.
  ShelfSideAction gallery(AppIcon::image, QStringLiteral("گالری"), QColor(0x8b, 0x5c, 0xf6));
  gallery.setState(QStringLiteral("گالری"), true, false, false, QString());
  motion.advance(200);
  EXPECT_NEAR(gallery.fillColor().alphaF(), 0.16, 0.01);
  // `rgb()` leaves the alpha out, so this compares the hue alone; the opacity is checked in the
  // line before.
  EXPECT_EQ(gallery.fillColor().rgb(), QColor(0x8b, 0x5c, 0xf6).rgb());
}

TEST(ShelfControls, ShutterTurnsItsIconWhenViewingChanges) {
  ManualMotion motion;
  ShelfShutter shutter;
  EXPECT_EQ(shutter.text(), QStringLiteral("گرفتن عکس"));
  EXPECT_EQ(shutter.accessibleName(), QStringLiteral("گرفتن عکس از قفسه"));
  EXPECT_DOUBLE_EQ(shutter.swapProgress(), 1.0) << "nothing turns at first";
  // The flags are viewing, busy and dimmed. Changing the first one swaps text and name at once and
  // starts the icon's turn from 0. It is about half done after 100 ms and complete by 220 ms.
  shutter.setState(true, false, false);
  EXPECT_EQ(shutter.text(), QStringLiteral("عکس بعدی"));
  EXPECT_EQ(shutter.accessibleName(), QStringLiteral("برگشت به دوربین برای عکس بعدی"));
  EXPECT_LT(shutter.swapProgress(), 0.05);
  motion.advance(100);
  EXPECT_NEAR(shutter.swapProgress(), 0.5, 0.05);
  motion.advance(120);
  EXPECT_DOUBLE_EQ(shutter.swapProgress(), 1.0);
  shutter.setState(true, true, false);
  EXPECT_TRUE(shutter.busy());
  EXPECT_DOUBLE_EQ(shutter.swapProgress(), 1.0) << "busy alone turns nothing";
  shutter.setState(false, false, true);
  EXPECT_TRUE(shutter.dimmed());
}

TEST(ShelfControls, PhotoCountChipCountsToTheMaximum) {
  ManualMotion motion;
  ShelfPhotoCountChip chip;
  chip.setCount(0, 12);
  EXPECT_EQ(chip.text(), QStringLiteral("0 از حداکثر 12 عکس"));
  chip.setCount(12, 12);
  EXPECT_EQ(chip.text(), QStringLiteral("12 از حداکثر 12 عکس"));
  EXPECT_EQ(chip.count(), 12);
}

// A photo being analysed shows the scan line moving down once every 1.6 s; the viewed photo's
// boxes and rows show the status colours and Persian numbers.
TEST_F(ShelfCameraPageTest, ScanLineRunsOnTheMotionClock) {
  // The answer is held back so that the photo is still being analysed, and the scan line therefore
  // exists, while the clock is moved by hand.
  backend().addFault(be::FaultRule{.method = "POST", .path = ProductImportRepository::kAnalyzePath, .times = 1, .delayMs = 500});
  chooser_.answer = {photoFile(1, "JPEG", kMixedShelf)};
  test::runTask(page_->pickPhotos());
  {
    // Manual only within this block. The line has already been running on the live clock, so its
    // phase at this moment is unknown and is read below as the starting point.
    ManualMotion motion;
    ASSERT_NE(page_->photoFrame(), nullptr);
    auto* scan = page_->photoFrame()->findChild<MotionAnimation*>();
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->duration(), 1600);
    EXPECT_TRUE(scan->isRepeating());
    const qreal start = scan->t();
    motion.advance(800);
    // 800 of 1600 ms is half a turn, taken modulo 1 because the line starts over: from 0.7 it goes
    // to 1.2, that is 0.2. The 1600 ms after it are one full turn and lead back to the same place.
    EXPECT_NEAR(scan->t(), std::fmod(start + 0.5, 1.0), 0.02);
    motion.advance(1600);
    EXPECT_NEAR(scan->t(), std::fmod(start + 0.5, 1.0), 0.02) << "and again";
  }
  settle();
  EXPECT_EQ(page_->photoFrame()->findChild<MotionAnimation*>(), nullptr) << "no line once analysed";
}

// Every control by keyboard: Tab follows reading order, Enter and Space press, the arrows walk
// the strip and the list, Escape leaves the photo and then the page; focus survives each
// re-render on the control it was on.
TEST_F(ShelfCameraPageTest, EveryControlByKeyboard) {
  page_->activateWindow();
  QApplication::setActiveWindow(page_.get());
  // Looked up anew at each step, because a re-render replaces the widgets and the focus moves on
  // to the replacement.
  const auto focused = [] { return QApplication::focusWidget(); };
  page_->galleryAction()->setFocus(Qt::TabFocusReason);
  chooser_.answer = {photoFile(1, "JPEG", kMixedShelf), photoFile(2, "PNG", kEmptyShelf), photoFile(3, "JPEG", kLackingShelf)};
  QTest::keyClick(page_->galleryAction(), Qt::Key_Return);
  // The key press starts the pick inside the page and hands back no task to run, so the test has
  // to wait for its effect.
  ASSERT_TRUE(test::waitUntil([&] { return page_->state().shots().size() == 3; }));
  settle();
  EXPECT_EQ(focused(), page_->galleryAction()) << "the gallery keeps the focus";

  // The strip: Enter views, Left goes on in a right-to-left strip.
  page_->thumbs().at(2)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Right);
  EXPECT_EQ(focused(), page_->thumbs().at(1));
  QTest::keyClick(focused(), Qt::Key_Right);
  EXPECT_EQ(focused(), page_->thumbs().at(0));
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_EQ(page_->state().viewingId(), page_->state().shots().at(0)->id);
  EXPECT_EQ(focused(), page_->thumbs().at(0)) << "the new strip's thumbnail takes the focus again";
  // Moving the focus does not change what is viewed: the mixed shelf stays open, which is why its
  // boxes and its retry appear in the tab order below.
  QTest::keyClick(focused(), Qt::Key_Left);
  EXPECT_EQ(focused(), page_->thumbs().at(1));

  // Tab order: back, the eye, the boxes, the header, its retry, the photos, then the control row.
  QList<QWidget*> expected{page_->boxesToggle()};
  for (ShelfBoxOverlay* box : page_->boxes()) expected << box;
  expected << page_->panelHeader() << page_->panelRetry();
  for (ShelfShotThumb* t : page_->thumbs()) expected << t << t->removeButton();
  expected << page_->galleryAction() << page_->shutter() << page_->finishAction();
  page_->boxesToggle()->setFocus(Qt::TabFocusReason);
  QList<QWidget*> walked{focused()};
  for (int i = 1; i < expected.size(); ++i) {
    QTest::keyClick(focused(), Qt::Key_Tab);
    walked << focused();
  }
  EXPECT_EQ(walked, expected);

  // The header opens the list with Space; the arrows walk it, Enter selects and a second Enter clears.
  page_->panelHeader()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Space);
  ASSERT_EQ(page_->resultRows().size(), 4);
  EXPECT_EQ(focused(), page_->panelHeader());
  page_->resultRows().at(0)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Down);
  EXPECT_EQ(focused(), page_->resultRows().at(1));
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_EQ(page_->selected(), 1);
  EXPECT_EQ(focused(), page_->resultRows().at(1));
  EXPECT_TRUE(page_->boxes().at(0)->dimmed());
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_EQ(page_->selected(), std::nullopt);

  // A box by keyboard, then the eye.
  page_->boxes().at(2)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Space);
  EXPECT_EQ(page_->selected(), 2);
  page_->boxesToggle()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_TRUE(page_->boxes().isEmpty());
  EXPECT_EQ(focused(), page_->boxesToggle());
  EXPECT_EQ(page_->boxesToggle()->glyph(), AppIcon::eyeOff);

  // Escape leaves the photo for the shutter.
  QTest::keyClick(focused(), Qt::Key_Escape);
  EXPECT_EQ(page_->state().viewingId(), std::nullopt);
  EXPECT_EQ(focused(), page_->shutter());

  // A photo removed by keyboard: the strip keeps the focus.
  page_->thumbs().at(1)->removeButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Return);
  ASSERT_EQ(page_->thumbs().size(), 2);
  // The cast gives null when the focus is on something other than a thumbnail, and null is not in
  // the list. Which of the two remaining thumbnails has the focus is left open.
  EXPECT_TRUE(page_->thumbs().contains(qobject_cast<ShelfShotThumb*>(focused())));

  // The finish by Enter closes the page with its outcome; Escape would have gone back.
  page_->finishAction()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return closes_ == 1; }, std::chrono::seconds(30)));
  EXPECT_TRUE(outcome_);
}

// The demo's walk (scripts/demo --walk shelf-scan) on the page against the stand-in, with the
// fixtures it names; what the stand-in's log must show is checked as the walk says it.
TEST_F(ShelfCameraPageTest, TheDemoWalk) {
  // The macro has to be supplied by the build as a string literal holding the fixture directory;
  // otherwise this line does not compile.
  const QString shelves = QStringLiteral(BRIVEL_SHELF_FIXTURES);
  const auto fixture = [&](const char* name) { return shelves + QLatin1Char('/') + QLatin1String(name); };
  // Copies the logged requests under a path in the order they were logged, so they can be checked
  // for timing and sequence.
  const auto requests = [&](const QString& prefix) {
    QList<be::LoggedRequest> out;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.path.startsWith(prefix)) out << r;
    return out;
  };
  // 1. Three shelves, each analysis held back: two at a time.
  backend().addFault(be::FaultRule{.method = "POST", .path = ProductImportRepository::kAnalyzePath, .times = 3, .delayMs = 1500});
  chooser_.answer = {fixture("shelf_mixed.png"), fixture("shelf_known.png"), fixture("shelf_lacking.png")};
  test::runTask(page_->pickPhotos());
  ASSERT_EQ(page_->thumbs().size(), 3);
  EXPECT_TRUE(page_->summaryTexts().contains(QStringLiteral("3 عکس در حال تحلیل")));
  EXPECT_TRUE(page_->finishAction()->busy());
  settle();
  const QList<be::LoggedRequest> analysed = requests(ProductImportRepository::kAnalyzePath);
  ASSERT_EQ(analysed.size(), 3);
  // With 1500 ms per answer, the third request can only leave once one of the first two is back.
  // The 1300 leaves some slack for timing.
  EXPECT_GE(analysed.at(2).atMs - analysed.at(0).atMs, 1300) << "the third waits for a slot";
  EXPECT_LT(analysed.at(1).atMs - analysed.at(0).atMs, 1000) << "the first two go together";
  // Exact equality is fine here: the photo is scaled to 1600 × 1200, and dividing those gives the
  // same rounded double as 4.0 / 3.0.
  EXPECT_EQ(page_->state().shots().at(0)->aspect, 4.0 / 3.0) << "the 4000 × 3000 shelf prepared";

  // 2. The mixed shelf: four numbered boxes, one selected, then hidden.
  page_->thumbs().at(0)->click();
  ASSERT_EQ(page_->boxes().size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(page_->boxes().at(i)->number(), i + 1);
  page_->boxes().at(1)->click();
  EXPECT_EQ(page_->selected(), 1);
  page_->boxesToggle()->click();
  EXPECT_TRUE(page_->boxes().isEmpty());
  EXPECT_EQ(page_->selected(), 1);

  // 3. A 502 once: that photo fails and is analysed again.
  backend().addFault(be::FaultRule::jsonBody("POST", ProductImportRepository::kAnalyzePath, 502, QJsonObject{{"isSuccess", false}}));
  chooser_.answer = {fixture("shelf_known.png")};
  test::runTask(page_->pickPhotos());
  settle();
  ASSERT_EQ(page_->state().shots().size(), 4);
  EXPECT_EQ(page_->state().shots().at(3)->status, ShelfShotStatus::failed);
  ASSERT_NE(page_->panelRetry(), nullptr);
  page_->panelRetry()->click();
  settle();
  EXPECT_EQ(page_->state().shots().at(3)->status, ShelfShotStatus::done);

  // 4. One removed.
  page_->thumbs().at(1)->removeButton()->click();
  ASSERT_EQ(page_->thumbs().size(), 3);

  // 5. The finish reports what the catalogue lacks, completes each and closes.
  backend().clearRequestLog();
  ASSERT_TRUE(page_->finishAction()->isEnabled());
  EXPECT_FALSE(page_->finishBadge().isEmpty());
  page_->finishAction()->click();
  ASSERT_TRUE(test::waitUntil([&] { return closes_ == 1; }, std::chrono::seconds(30)));
  QStringList steps;
  // Turns each request into its method plus the kind of step, dropping the product id from the
  // path so that the sequence can be compared as plain text.
  for (const be::LoggedRequest& r : requests(MissingProductRepository::kPath)) {
    const QString tail = r.path.mid(MissingProductRepository::kPath.size());
    steps << QString::fromLatin1(r.method) + (tail.endsWith(QLatin1String("/picture")) ? QStringLiteral(" picture")
                                              : tail.endsWith(QLatin1String("/submit")) ? QStringLiteral(" submit")
                                              : QString());
  }
  ASSERT_GE(steps.size(), 4);
  // Report, read the products back, then picture and submit for the first product. The picture has
  // to come before the submit.
  EXPECT_EQ(steps.mid(0, 4), (QStringList{"POST", "GET", "POST picture", "POST submit"})) << steps.join(", ").toStdString();
  ASSERT_TRUE(outcome_ && outcome_->report);
  EXPECT_GE(outcome_->report->autoSubmitted, 1);
  // One report and one read for all products together, then a picture and a submit for each
  // completed one: two products make 2 + 2 × 2 = 6 requests.
  EXPECT_EQ(steps.size(), 2 + 2 * outcome_->report->autoSubmitted);
}

// The page with a scripted camera in place of the empty one. Its stills are the mixed shelf, so a
// captured photo yields four candidates just as a picked one does.
class ShelfCameraLiveTest : public ShelfScanStateTest {
 protected:
  void SetUp() override {
    ShelfScanStateTest::SetUp();
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(kMixedShelf);
    setShelfCameraFactory([this, picture]() -> std::unique_ptr<ShelfCamera> {
      auto camera = std::make_unique<test::TestShelfCamera>(picture);
      // Keeps a plain pointer for steering the camera while the page owns it. It is valid only as
      // long as the page lives, so it must not be used after the page is reset in the teardown.
      camera_ = camera.get();
      return camera;
    });
    page_ = std::make_unique<ShelfCameraPage>(ShelfCameraPageSeams{.client = &http(), .close = [](std::optional<ShelfScanOutcome>) {}});
    page_->resize(400, 800);
    page_->show();
  }
  void TearDown() override {
    page_.reset();
    setShelfCameraFactory(nullptr);
    ShelfScanStateTest::TearDown();
  }
  test::TestShelfCamera* camera_ = nullptr;
  std::unique_ptr<ShelfCameraPage> page_;
};

TEST_F(ShelfCameraLiveTest, CapturesFlashAndTheLifecycle) {
  ASSERT_NE(camera_, nullptr);
  EXPECT_EQ(camera_->starts, 1);
  camera_->sendFrame();
  EXPECT_FALSE(page_->preview()->pixmap().isNull()) << "the preview shows the frames";
  EXPECT_EQ(page_->preview()->pixmap().size(), page_->preview()->size()) << "covering the area";

  // A still joins the scan like a picked photo.
  test::runTask(page_->shutterPressed());
  ASSERT_EQ(page_->state().shots().size(), 1);
  ASSERT_TRUE(test::waitUntil([&] { return !page_->state().anyAnalyzing(); }));
  EXPECT_EQ(page_->state().shots().at(0)->candidates.size(), 4);
  // The captured photo is viewed at once. While it is, the shutter leads back to the camera, so
  // this click is needed before the next capture.
  page_->shutter()->click();  // back to the camera
  EXPECT_FALSE(page_->state().viewingId());

  // A failed capture says why and adds nothing; the preview stays, the camera still works.
  camera_->captureErrors = {QStringLiteral("گرفتن عکس ناموفق بود.")};
  test::runTask(page_->shutterPressed());
  EXPECT_EQ(page_->state().shots().size(), 1);
  EXPECT_EQ(page_->addError()->text(), QStringLiteral("گرفتن عکس ناموفق بود."));
  EXPECT_TRUE(page_->addError()->isVisible());
  EXPECT_TRUE(page_->preview()->isVisible());
  // A failed capture also has to clear this flag, or the page would go on as if a still were on
  // its way.
  EXPECT_FALSE(page_->capturing());
  test::runTask(page_->shutterPressed());
  EXPECT_FALSE(page_->addError()->isVisible()) << "the next capture clears it";
  ASSERT_EQ(page_->state().shots().size(), 2);
  page_->shutter()->click();  // back to the camera

  // The flash goes round; a refused mode is passed over.
  camera_->refused = {int(CameraFlash::on)};
  QList<CameraFlash> modes;
  for (int i = 0; i < 3; ++i) {
    page_->cycleFlash();
    modes << camera_->flash();
  }
  EXPECT_EQ(modes, (QList<CameraFlash>{CameraFlash::automatic, CameraFlash::torch, CameraFlash::off}));

  // The device is given back in the background and taken again on return.
  Q_EMIT AppLifecycle::instance().suspended();
  EXPECT_FALSE(camera_->isActive());
  EXPECT_EQ(camera_->stops, 1);
  Q_EMIT AppLifecycle::instance().resumed();
  EXPECT_TRUE(camera_->isActive());
  EXPECT_EQ(camera_->starts, 2);
}

// A slow start turns a spinner until the first frame; a failed device gives the notice and its
// words, and a start after the background brings the preview back.
TEST_F(ShelfCameraLiveTest, StartingFailingAndStartingAgain) {
  ASSERT_NE(camera_, nullptr);
  // The camera already started with the page, so the background and return force a second start.
  // With no frame of its own, that start leaves the page waiting until the test sends one.
  camera_->framesOnStart = false;
  Q_EMIT AppLifecycle::instance().suspended();
  Q_EMIT AppLifecycle::instance().resumed();
  EXPECT_TRUE(page_->cameraStarting());
  camera_->sendFrame();
  EXPECT_FALSE(page_->cameraStarting());
  EXPECT_TRUE(page_->preview()->isVisible());

  camera_->breakDown(QStringLiteral("دوربین از کار افتاد."));
  EXPECT_TRUE(page_->notice()->isVisible());
  EXPECT_EQ(page_->notice()->text(), QStringLiteral("دوربین از کار افتاد."));
  // The failure is not final: going to the background and back starts the device once more, and
  // its first frame replaces the notice.
  Q_EMIT AppLifecycle::instance().suspended();
  Q_EMIT AppLifecycle::instance().resumed();
  camera_->sendFrame();
  EXPECT_FALSE(page_->notice()->isVisible());
  EXPECT_TRUE(page_->preview()->isVisible());
}

}  // namespace
}  // namespace brivel
