/*
 * Drives the edit sheet of a reported product, and the image processor behind it, against a test
 * backend, then compares widgets, stored reports and the request log. SheetFixture supplies a
 * window with a recording overlay host, a scripted file chooser, a temporary folder, and a view
 * model and processor built on first use. Its open() joins them, so a test must change the store
 * before the view model loads, or load it again. The log is cleared right before a press whose
 * requests are counted. The background removal tests need no fixture and work on bare pixels.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/network/http/http_client.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/data/product_image_processor.h"
#include "app/features/products/presentation/pages/missing_product_edit_sheet.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Encodes in memory, and as PNG whatever name the bytes are later stored under: a test file called
// shelf_b.jpg still holds PNG data.
QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A product photo: a dark box on a white ground.
QImage photo(int w, int h, QColor ground = Qt::white) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(ground);
  QPainter p(&image);
  // The box takes half of each side and so a quarter of the area: at 120×90 it is 60×45, 2700 of
  // 10800 pixels. The ground is then about 75 %, well between the 8 % and 92 % limits that the
  // removal tests below probe.
  p.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), QColor(30, 60, 90));
  return image;
}

// Brings an image into the processor's input form: RGBA, four bytes a pixel, rows packed without
// gaps. Copying row by row through constScanLine keeps this independent of how QImage lays out its
// own rows.
ProductPixels pixels(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  // The cast comes first so that the whole product is computed in qsizetype; width × height × 4 in
  // plain int could overflow for a large picture.
  ProductPixels job{QByteArray(qsizetype(rgba.width()) * rgba.height() * 4, 0), rgba.width(), rgba.height()};
  for (int y = 0; y < rgba.height(); ++y) std::copy_n(rgba.constScanLine(y), rgba.width() * 4, job.pixels.data() + y * rgba.width() * 4);
  return job;
}

// Reads one pixel of the packed buffer. In a picture 6 wide, pixel (2, 2) starts at byte (2·6 +
// 2)·4 = 56. The cast to uchar keeps a channel of 255 from being read as a negative char. The
// point must lie inside the picture.
QRgb at(const ProductPixels& px, int x, int y) {
  const uchar* p = reinterpret_cast<const uchar*>(px.pixels.constData()) + (y * px.width + x) * 4;
  return qRgba(p[0], p[1], p[2], p[3]);
}

using test::ScriptedChooser;

// Shared ground for the sheet and processor tests. A sheet gets a bare pointer to the view model
// held here, so the view model has to outlive the sheets, and TearDown frees things in that order.
class SheetFixture : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    // The chooser is registered globally by address although it is a member of the fixture, so
    // TearDown has to take it back before the fixture is destroyed.
    FileChooser::setInstance(&chooser_);
    signInAs(QStringLiteral("seller"));
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    // Waits until no request or activity is left. Tests start some writes without keeping their
    // tasks, and a coroutine that resumed after the resets below would find the view model gone.
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0 && Activity::instance().isIdle(); }));
    FileChooser::setInstance(nullptr);
    window_.reset();
    host_.reset();
    viewModel_.reset();
    DioClientFixture::TearDown();
  }
  // Writes into the test's own temporary folder and returns the full path. The QFile closes when
  // it leaves scope, so the bytes are on disk before the caller uses the path; the same name again
  // replaces the content.
  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // Counts exact matches of method and path since the log was last cleared, so clear it first when
  // a single action is to be measured.
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // Looks into the backend's store directly and adds nothing to the request log. A report that
  // does not exist comes back as an empty object, which is how the deletion checks recognise it.
  QJsonObject stored(qint64 id) const { return backend().store().byId(QStringLiteral("missing_products"), id).value_or(QJsonObject()); }
  // Created and loaded at the first call, then reused. Later changes to the store show up after
  // another load() or after viewModel_.reset(), which makes the next call build a new one. The
  // catalogue search given here finds nothing.
  MissingProductsViewModel& viewModel() {
    if (!viewModel_) {
      viewModel_ = std::make_unique<MissingProductsViewModel>(std::make_shared<MissingProductRepository>(http()),
                                                              [](QString) -> QCoro::Task<QList<CatalogMatch>> { co_return QList<CatalogMatch>{}; });
      test::runTask(viewModel_->load());
    }
    return *viewModel_;
  }
  // Gives a future that is already complete, so a sheet opens with its brands present. finish()
  // has to run before the promise goes out of scope, because QPromise cancels an unfinished future
  // in its destructor; the result itself lives on in the future.
  QFuture<QStringList> brands(QStringList names) {
    QPromise<QStringList> promise;
    promise.start();
    promise.addResult(names);
    promise.finish();
    return promise.future();
  }
  static QStringList listed() { return {QStringLiteral("پت‌نوا"), QStringLiteral("نیک‌پت"), QStringLiteral("مهرپت")}; }
  // Opens the sheet for one report over the recording host. The id must be among the loaded
  // reports, as the result of find() is used directly. The processor is shared by the sheets a
  // test opens one after another.
  MissingProductEditSheet* open(qint64 id, QStringList brandNames = listed()) {
    if (!processor_) processor_ = std::make_shared<ProductImageProcessor>(http());
    MissingProductEditSheetArgs args;
    args.product = *viewModel().find(id);
    args.viewModel = &viewModel();
    args.brands = brands(std::move(brandNames));
    args.processor = processor_;
    args.fileHost = backend().fileUrl();
    // The returned task is not kept. A QCoro task starts running at the call, so the sheet is
    // already the host's top content on the next line and its coroutine goes on by itself.
    MissingProductEditSheet::open(window_.get(), std::move(args));
    auto* sheet = qobject_cast<MissingProductEditSheet*>(host_->topContent());
    EXPECT_TRUE(sheet);
    // Ties the sheet's own window to the recording host too, so that what the sheet opens, such as
    // the delete confirmation, lands where host_->topContent() and host_->answer() reach it.
    if (sheet) OverlayHost::attach(sheet->window(), host_.get());
    return sheet;
  }
  // Replaces the content of either kind of field. On a single line the selection is overwritten by
  // insert(), so an empty text clears the field; a field without a line edit takes the text whole.
  static void type(AppTextField* field, const QString& text) {
    if (QLineEdit* line = field->lineEdit()) {
      line->selectAll();
      line->insert(text);
    } else {
      field->textEdit()->setPlainText(text);
    }
  }
  // Looks at the top layer alone: while a confirmation lies over the sheet this is false, though
  // the sheet is still there.
  bool sheetOpen() const { return qobject_cast<MissingProductEditSheet*>(host_->topContent()) != nullptr; }
  // Picks these files in the sheet and waits until each is processed or dropped.
  void pick(MissingProductEditSheet* sheet, QStringList paths) {
    chooser_.answer = std::move(paths);
    // This task ends once the files are listed in the sheet, not once they are ready, hence the
    // separate wait on processing().
    test::runTask(sheet->pickPictures());
    EXPECT_TRUE(test::waitUntil([&] { return !sheet->processing(); }));
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  ScriptedChooser chooser_;
  QTemporaryDir dir_;
  std::unique_ptr<MissingProductsViewModel> viewModel_;
  std::shared_ptr<ProductImageProcessor> processor_;
};

// ---------------------------------------------------------------------------------------------

TEST(MissingProductEditSheet, MatchBrand) {
  const QStringList brands{QStringLiteral("پت‌نوا"), QStringLiteral("نیک‌پت"), QStringLiteral("NIK PET")};
  struct Case {
    std::optional<QString> brand;
    std::optional<QString> found;
  };
  // The answer is the list's own spelling, not the text passed in. Arabic yeh and kaf with a blank
  // find the entry written with Persian letters and a joiner, and "nikpet" finds "NIK PET", so
  // letter case and blanks do not count. An unknown, blank or absent brand gives none.
  for (const Case& c : {Case{QStringLiteral("نيك پت"), QStringLiteral("نیک‌پت")}, Case{QStringLiteral("nikpet"), QStringLiteral("NIK PET")},
                        Case{QStringLiteral("پت نوا"), QStringLiteral("پت‌نوا")}, Case{QStringLiteral("دلبند"), std::nullopt},
                        Case{QStringLiteral("  "), std::nullopt}, Case{std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.brand.value_or(QStringLiteral("(none)")).toStdString());
    EXPECT_EQ(MissingProductEditSheet::matchBrand(c.brand, brands), c.found);
  }
}

class MissingProductEditSheetTest : public SheetFixture {};

TEST_F(MissingProductEditSheetTest, SetUpBrandAndVariety) {
  // Arabic letters and a blank: the brand as the list writes it, no error; an unparsable variety
  // is kept as text until a kind is chosen.
  MissingProductEditSheet* sheet = open(3);
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->brandsLoading());
  EXPECT_EQ(sheet->brand(), QStringLiteral("نیک‌پت"));
  EXPECT_FALSE(sheet->brandUnknown());
  EXPECT_EQ(sheet->storedVariety(), QStringLiteral("بسته بزرگ"));
  EXPECT_FALSE(sheet->varietyKind());
  sheet->chooseKind(ProductVarietyKind::size);
  EXPECT_FALSE(sheet->storedVariety());
  EXPECT_FALSE(sheet->unit()) << "size has no units";
  ASSERT_TRUE(sheet->varietyValueField());
  // Choosing the chosen kind a second time takes the choice back. With no kind left, the draft
  // falls back on the text the report came with.
  sheet->chooseKind(ProductVarietyKind::size);
  EXPECT_FALSE(sheet->varietyKind());
  EXPECT_EQ(sheet->draft().packageSize, QStringLiteral("بسته بزرگ")) << "no variety in the sheet keeps the stored text";
  host_->dismissTop();

  // A parsed variety fills kind, value and unit; a unit kind with two or more units offers them.
  sheet = open(2);
  EXPECT_EQ(sheet->varietyKind(), ProductVarietyKind::weight);
  EXPECT_EQ(sheet->unit(), QStringLiteral("کیلوگرم"));
  EXPECT_EQ(sheet->varietyValueField()->text(), QStringLiteral("2"));
  EXPECT_EQ(sheet->priceField()->text(), QStringLiteral("95,000"));
  type(sheet->varietyValueField(), QStringLiteral("1.5"));
  // Changing the unit leaves the typed number alone; the variety text is then number, blank, unit.
  sheet->setUnit(QStringLiteral("گرم"));
  EXPECT_EQ(sheet->varietyText(), QStringLiteral("1.5 گرم"));
  // Emptied description and price keep the stored values.
  type(sheet->descriptionField(), QString());
  type(sheet->priceField(), QString());
  type(sheet->quantityField(), QStringLiteral("7"));
  // The fallback works field by field: description and price were emptied and come from the
  // report, while the 7 typed beside them is taken.
  const MissingProduct draft = sheet->draft();
  EXPECT_EQ(draft.description, QStringLiteral("خاک‌اره فشرده بدون گرد"));
  EXPECT_EQ(draft.price, 95000);
  EXPECT_EQ(draft.quantity, 7);
  host_->dismissTop();

  // A brand the non-empty list lacks names itself; an empty list says it did not come.
  backend().store().update(QStringLiteral("missing_products"), 3, QJsonObject{{"brand", "برند ناشناس"}});
  // The store was changed behind the view model's back. Since open() copies the report out of the
  // view model, the new brand reaches the sheet only after this load.
  test::runTask(viewModel().load());
  sheet = open(3);
  EXPECT_TRUE(sheet->brandUnknown());
  EXPECT_TRUE(sheet->findChild<AppText*>(QStringLiteral("missingBrandError"))->text().contains(QStringLiteral("«برند ناشناس»")));
  host_->dismissTop();
  // An empty list is treated as one that never arrived: the brand is not called unknown, and the
  // field is locked because there is nothing to choose from.
  sheet = open(3, {});
  EXPECT_FALSE(sheet->brandUnknown());
  EXPECT_FALSE(sheet->brandField()->isEnabled());
  EXPECT_EQ(sheet->findChild<AppText*>(QStringLiteral("missingBrandError"))->text(), QStringLiteral("فهرست برندها دریافت نشد؛ بعداً دوباره تلاش کنید."));
}

TEST_F(MissingProductEditSheetTest, StatusDecidesWhatCanBeDone) {
  struct Case {
    qint64 id;
    bool editable;
    const char* approvedLabel;
  };
  // Reports 1 and 4 can be edited; 5, 7 and 8 cannot, and of these the last two offer a button
  // that leads on to the catalogue or to the shop's products.
  for (const Case& c : {Case{1, true, nullptr}, Case{4, true, nullptr}, Case{5, false, nullptr},
                        Case{7, false, "افزودن قیمت و موجودی از کاتالوگ"}, Case{8, false, "مشاهده در محصولات فروشگاه"}}) {
    SCOPED_TRACE(c.id);
    MissingProductEditSheet* sheet = open(c.id);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nameField()->isEnabled(), c.editable);
    EXPECT_EQ(sheet->priceField()->isEnabled(), c.editable);
    // For a locked report the add tile, delete and save are not created at all, whereas the name
    // and price fields stay and are merely disabled.
    EXPECT_EQ(sheet->addTile() != nullptr, c.editable);
    EXPECT_EQ(sheet->deleteButton() != nullptr, c.editable);
    EXPECT_EQ(sheet->saveButton() != nullptr, c.editable);
    // A missing button and a null label both turn into an empty string, so one comparison covers
    // the rows with a button and those without.
    EXPECT_EQ(sheet->approvedButton() ? sheet->approvedButton()->label() : QString(), c.approvedLabel ? QString::fromUtf8(c.approvedLabel) : QString());
    if (c.editable) {
      EXPECT_FALSE(sheet->submitButton()->isEnabled()) << "no picture: nothing to send";
    }
    host_->dismissTop();
  }
  // A report with a stored picture can be sent without a new one.
  MissingProductEditSheet* sheet = open(2);
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  // An empty name is refused without a request.
  type(sheet->nameField(), QStringLiteral("  "));
  // Cleared after the sheet has loaded, so that an empty log after save() proves the blank name
  // was stopped on the client.
  backend().clearRequestLog();
  test::runTask(sheet->save());
  EXPECT_EQ(sheet->error(), MissingProductEditSheet::kNameMissing);
  EXPECT_TRUE(backend().requestLog().isEmpty());
  EXPECT_TRUE(sheetOpen());
}

TEST_F(MissingProductEditSheetTest, PicturesArePickedProcessedAndSent) {
  const QString a = file(QStringLiteral("shelf_a.png"), pngOf(photo(120, 90)));
  const QString b = file(QStringLiteral("shelf_b.jpg"), pngOf(photo(80, 80)));
  MissingProductEditSheet* sheet = open(1);
  ASSERT_TRUE(sheet);
  // The middle path was never written and stands for a file that vanished. The chooser is set by
  // hand here, not through pick(), because the state during processing is checked before the wait.
  chooser_.answer = {a, dir_.filePath(QStringLiteral("gone.png")), b};
  test::runTask(sheet->pickPictures());
  EXPECT_EQ(sheet->pending().size(), 3);
  EXPECT_TRUE(sheet->processing());
  EXPECT_FALSE(sheet->saveButton()->isEnabled());
  EXPECT_EQ(sheet->submitButton()->label(), QStringLiteral("آماده‌سازی تصاویر…"));
  ASSERT_TRUE(test::waitUntil([&] { return !sheet->processing(); }));
  // The file that could not be read leaves the sheet and says so; the others are whitened.
  ASSERT_EQ(sheet->pending().size(), 2);
  EXPECT_EQ(sheet->error(), ProductImageProcessor::kPickedUnreadable);
  EXPECT_TRUE(sheet->pending().at(0).processed->processed());
  // Two requests for three chosen files: the one that cannot be read never reaches the server.
  EXPECT_EQ(arrivals("POST", ProductImageProcessor::kEnhancePath), 2);
  sheet->toggleOriginal(sheet->pending().at(1).key);
  // A processed picture travels as bytes under its own base name with .png. One switched back to
  // the original carries just its path and no bytes, so it is still to be read from disk when it
  // is sent.
  const QList<MissingProductUpload> uploads = sheet->uploads();
  EXPECT_EQ(uploads.at(0).path, QStringLiteral("shelf_a.png"));
  EXPECT_TRUE(uploads.at(0).bytes);
  EXPECT_EQ(uploads.at(1).path, b) << "the original, by the seller's choice";
  EXPECT_FALSE(uploads.at(1).bytes);

  sheet->chooseKind(ProductVarietyKind::weight);
  // Choosing a kind that has units preselects the first, so a number typed afterwards already has
  // a unit.
  EXPECT_EQ(sheet->unit(), productVarietyUnits(ProductVarietyKind::weight).first());
  type(sheet->varietyValueField(), QStringLiteral("2"));
  sheet->setUnit(QStringLiteral("کیلوگرم"));
  type(sheet->priceField(), QStringLiteral("120000"));
  // Drops the two enhancement requests, leaving the log to show nothing but what submit() sends.
  backend().clearRequestLog();
  test::runTask(sheet->submit());
  EXPECT_FALSE(sheetOpen()) << sheet->error().value_or(QString()).toStdString();
  const QJsonObject report = stored(1);
  EXPECT_EQ(report.value("status").toString(), QStringLiteral("submitted"));
  EXPECT_EQ(report.value("packageSize").toString(), QStringLiteral("2 کیلوگرم"));
  EXPECT_EQ(report.value("pictures").toArray().size(), 2);
  QStringList order;
  // Section 5 onward cuts off the empty text before the first slash, the base path and the id: a
  // path ending in /1/picture leaves "picture". The update goes to the base path itself and leaves
  // nothing after the blank.
  for (const be::LoggedRequest& r : backend().requestLog()) order << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path.section(u'/', 5);
  // The order matters: the fields are stored first, then the pictures one at a time, and the
  // submit comes last because it needs a stored picture.
  EXPECT_EQ(order, (QStringList{"PUT ", "POST picture", "POST picture", "POST submit"}));
}

TEST_F(MissingProductEditSheetTest, PickerRoomAndStoredPictureDelete) {
  QJsonArray four;
  for (int i = 0; i < 4; ++i) four.append(QJsonObject{{"pictureId", 700 + i}, {"pictureUrl", QStringLiteral("/files/m/%1.png").arg(i)}});
  // Done before open(), as the view model loads at its first use and must already see the four
  // pictures.
  backend().store().update(QStringLiteral("missing_products"), 1, QJsonObject{{"pictures", four}});
  MissingProductEditSheet* sheet = open(1);
  const QString a = file(QStringLiteral("a.png"), pngOf(photo(40, 40)));
  // Stored and waiting pictures share one limit. With four stored, one of the three chosen files
  // is taken, which makes five, and the add tile disappears.
  pick(sheet, {a, a, a});
  EXPECT_EQ(sheet->pending().size(), 1) << "room for one more";
  EXPECT_FALSE(sheet->addTile());
  sheet->dropPending(sheet->pending().at(0).key);
  // A stored picture is deleted on the server at once, without a save. Four less one leaves three,
  // and the tile returns.
  test::runTask(sheet->removePicture(700));
  EXPECT_FALSE(sheet->error());
  EXPECT_EQ(sheet->product().pictures.size(), 3);
  EXPECT_TRUE(sheet->addTile());
  EXPECT_EQ(stored(1).value("pictures").toArray().size(), 3);
}

// Each write of the sheet under the five faults: it arrives once, the screen says what the server
// holds, the fields and the pictures not yet stored stay until the write succeeds, and a second
// press stores nothing twice.
TEST_F(MissingProductEditSheetTest, WritesUnderFaults) {
  // One write to be disturbed: the method and path the fault is bound to, and the report whose
  // sheet is opened. The name selects the action in press() and the expectations further down.
  struct Write {
    const char* name;
    const char* method;
    QString path;
    qint64 id;
  };
  const QString base = MissingProductRepository::kPath;
  // Update, upload and submit belong to the same press of the submit button, so a fault on each
  // path stops that one action at its first, second or last step. The two deletes are single
  // requests.
  const QList<Write> writes{{"update", "PUT", base, 1},
                            {"upload", "POST", base + QStringLiteral("/1/picture"), 1},
                            {"submit", "POST", base + QStringLiteral("/1/submit"), 1},
                            {"delete", "DELETE", base + QStringLiteral("/1"), 1},
                            {"picture delete", "DELETE", base + QStringLiteral("/2/picture/201"), 2}};
  const QString picture = file(QStringLiteral("p.png"), pngOf(photo(60, 60)));
  for (const Write& w : writes) {
    for (test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // Every pair of write and fault starts from a restored store. The view model is dropped as
      // well, since its list would still describe the previous round; open() loads a new one.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("seller"));
      viewModel_.reset();
      MissingProductEditSheet* sheet = open(w.id);
      ASSERT_TRUE(sheet);
      const QString name = QStringLiteral("قطره ضد کک سگ کوچک ۱۰ قطره");
      const QString pathOf = w.path;
      // Performs one action the way a user would and waits for its end. Deleting first raises a
      // confirmation, which has to be on top before it can be answered. The tasks are not kept, so
      // the wait below is what marks completion.
      const auto press = [&]() {
        if (QString(w.name) == QLatin1String("delete")) {
          sheet->remove();
          EXPECT_TRUE(test::waitUntil([&] { return host_->topContent() && qobject_cast<AppConfirmDialog*>(host_->topContent()); }));
          host_->answer(QVariant(true));
        } else if (QString(w.name) == QLatin1String("picture delete")) {
          sheet->removePicture(201);
        } else {
          sheet->submit();
        }
        // sheetOpen() has to be tested first: a successful write may already have destroyed the
        // sheet, and busy() must then not be called on it.
        EXPECT_TRUE(test::waitUntil([&] { return !sheetOpen() || !sheet->busy(); }));
      };
      // Report 1 has no picture of its own. A typed name and a waiting picture provide the input
      // that has to survive a failed write.
      if (w.id == 1) {
        type(sheet->nameField(), name);
        pick(sheet, {picture});
        ASSERT_EQ(sheet->pending().size(), 1);
      }
      // Registered once the sheet is open and its picture processed, so that loading is not
      // disturbed and the log counts the press alone.
      test::addWriteFault(backend(), fault, QString::fromLatin1(w.method), w.path);
      backend().clearRequestLog();
      press();
      // Renewal is the one fault under which the write arrives twice within a single press. Under
      // the others the client must not send again by itself.
      EXPECT_EQ(arrivals(w.method, pathOf), fault == test::WriteFault::Renewal ? 2 : 1);
      const bool succeeded = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      const bool pictureWrite = QString(w.name) == QLatin1String("picture delete");
      if (succeeded) {
        // Deleting a picture leaves the sheet open when it succeeds; the other writes close it.
        EXPECT_EQ(pictureWrite ? sheetOpen() : !sheetOpen(), true) << "a write the server holds counts as done";
        EXPECT_FALSE(sheetOpen() && sheet->error());
      } else {
        ASSERT_TRUE(sheetOpen());
        ASSERT_TRUE(sheet->error());
        if (fault == test::WriteFault::ActingForbidden) {
          EXPECT_EQ(*sheet->error(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
        }
        if (w.id == 1) {
          EXPECT_EQ(sheet->nameField()->text(), name) << "what was typed stays";
          // When the submit step fails, the upload before it has gone through and nothing is
          // waiting any more. For the update, upload and delete faults the picture is still
          // waiting.
          const bool uploadedBefore = QString(w.name) == QLatin1String("submit");
          EXPECT_EQ(sheet->pending().size(), uploadedBefore ? 0 : 1) << "a picture the server holds is not sent again";
        }
        // The second press finishes the job, storing nothing twice.
        backend().clearRequestLog();
        press();
        EXPECT_FALSE(sheetOpen() && sheet->error()) << sheet->error().value_or(QString()).toStdString();
      }
      // Holds whether the first or the second press completed the work: one picture, the typed
      // name, and a submitted report.
      if (w.id == 1 && QString(w.name) != QLatin1String("delete")) {
        EXPECT_EQ(stored(1).value("pictures").toArray().size(), 1) << "one picture, however often it was pressed";
        EXPECT_EQ(stored(1).value("name").toString(), name);
        EXPECT_EQ(stored(1).value("status").toString(), QStringLiteral("submitted"));
      }
      if (QString(w.name) == QLatin1String("delete")) {
        EXPECT_TRUE(stored(1).isEmpty());
      }
      if (pictureWrite) {
        EXPECT_TRUE(stored(2).value("pictures").toArray().isEmpty());
      }
      while (host_->layerCount() > 0) host_->dismissTop();
    }
  }
}

// ---------------------------------------------------------------------------------------------

TEST(ProductImageProcessor, RemovesAUniformBackgroundAndCrops) {
  // A red square on white: the white goes, the square's rim is lightened, the box is the square.
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The painter is a temporary and ends with this statement, so drawing is finished before the
  // pixels are read. The square covers 5 to 10 in both directions, hence a cut of 6×6.
  QPainter(&image).fillRect(QRect(5, 5, 6, 6), Qt::red);
  const ProductPixels cut = ProductImageProcessor::removeBackground(pixels(image));
  ASSERT_EQ(cut.width, 6);
  ASSERT_EQ(cut.height, 6);
  // Red against white at the rim: red stays 255, while green and blue go from 0 to (0 + 255) / 2 =
  // 127.5, rounded to 128. Two pixels further in, the colour is untouched.
  EXPECT_EQ(at(cut, 0, 0), qRgba(255, 128, 128, 255)) << "halo: halfway to white, the half rounded up";
  EXPECT_EQ(at(cut, 2, 2), qRgba(255, 0, 0, 255));

  struct Case {
    const char* name;
    QImage image;
    QSize size;
  };
  QImage far(20, 20, QImage::Format_RGB32);  // the product covers almost nothing: > 92 % ground
  far.fill(Qt::white);
  // One black pixel of 400 leaves 99.75 % ground.
  far.setPixel(10, 10, qRgb(0, 0, 0));
  QImage close(50, 50, QImage::Format_RGB32);  // the ground is a thin rim: < 8 %
  close.fill(Qt::white);
  // The box takes 48 · 48 = 2304 of 2500 pixels. The rim of 196 is 7.84 %, just under the limit.
  QPainter(&close).fillRect(QRect(1, 1, 48, 48), Qt::blue);
  QImage busy(20, 20, QImage::Format_RGB32);  // a checkered border: half of it near the median
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) busy.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  QImage clear(10, 10, QImage::Format_ARGB32);  // already cut out: composed onto white
  clear.fill(Qt::transparent);
  for (const Case& c : {Case{"far", far, {20, 20}}, Case{"close", close, {50, 50}}, Case{"busy", busy, {20, 20}}, Case{"transparent", clear, {10, 10}}}) {
    SCOPED_TRACE(c.name);
    const ProductPixels out = ProductImageProcessor::removeBackground(pixels(c.image));
    EXPECT_EQ(QSize(out.width, out.height), c.size) << "nothing found: the whole picture";
  }
  EXPECT_EQ(at(ProductImageProcessor::removeBackground(pixels(far)), 10, 10), qRgba(0, 0, 0, 255)) << "left unchanged";
  EXPECT_EQ(at(ProductImageProcessor::removeBackground(pixels(clear)), 3, 3), qRgba(255, 255, 255, 255));

  // Transparency rounds to the nearest value: (100·128 + 255·127) / 255 = 177.2.
  QImage half(20, 20, QImage::Format_RGBA8888);
  half.fill(QColor(100, 50, 0, 128));
  // The other channels follow the same sum: (50·128 + 255·127) / 255 = 152.1 and (0·128 + 255·127)
  // / 255 = 127. The result is opaque.
  EXPECT_EQ(at(ProductImageProcessor::removeBackground(pixels(half)), 0, 0), qRgba(177, 152, 127, 255));
}

TEST(ProductImageProcessor, LocalResultIsTheWhiteSquare) {
  // A 3000×1500 photo is worked on at 1400×700 and drawn 880.64 wide, centred.
  QImage wide(3000, 1500, QImage::Format_RGB32);
  // A picture of one colour is all ground, so nothing is cut away and the full rectangle is drawn.
  // That makes its edges easy to predict.
  wide.fill(QColor(20, 40, 200));
  QString error;
  const QImage square = QImage::fromData(ProductImageProcessor::enhanceNow(pngOf(wide), &error));
  ASSERT_FALSE(square.isNull()) << error.toStdString();
  EXPECT_EQ(square.size(), QSize(1024, 1024));
  // The drawn area is 880.64 × 440.32, so it starts at (1024 − 880.64) / 2 = 71.68 from the left
  // and 291.84 from the top. Column 60 and row 280 are therefore still white, column 80 and row
  // 300 already blue.
  EXPECT_EQ(square.pixel(512, 280), qRgb(255, 255, 255));
  EXPECT_EQ(square.pixel(60, 512), qRgb(255, 255, 255));
  EXPECT_EQ(square.pixel(80, 512), qRgb(20, 40, 200));
  EXPECT_EQ(square.pixel(512, 300), qRgb(20, 40, 200));

  // Nothing at all, text, and a PNG cut off after 200 bytes, whose header is intact but whose
  // image data is not. Failure shows as empty bytes plus the message.
  for (const QByteArray& bad : {QByteArray(), QByteArray("not a picture"), pngOf(wide).left(200)}) {
    error.clear();
    EXPECT_TRUE(ProductImageProcessor::enhanceNow(bad, &error).isEmpty());
    EXPECT_EQ(error, ProductImageProcessor::kUnreadable);
  }
  // A header that claims a huge picture is refused before anything is decoded.
  QByteArray huge = pngOf(photo(8, 8));
  // In a PNG these four bytes follow the signature, the chunk length and the chunk type, and hold
  // the width with the highest byte first: 0x00010000.
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // width 65536
  EXPECT_TRUE(ProductImageProcessor::enhanceNow(huge, &error).isEmpty());

  const QByteArray small = pngOf(photo(100, 50));
  // A picture already small enough is returned byte for byte, not encoded anew. The larger one is
  // halved, 3200×1000 to 1600×500, which keeps its proportions.
  EXPECT_EQ(ProductImageProcessor::shrink(small), small);
  EXPECT_EQ(QImage::fromData(ProductImageProcessor::shrink(pngOf(photo(3200, 1000)))).size(), QSize(1600, 500));
}

class ProductImageProcessorTest : public SheetFixture {
 protected:
  // An exception from the task comes out of this call, which the check on the missing file relies
  // on.
  ProcessedProductImage run(ProductImageProcessor& processor, const QString& path) { return test::runTask(processor.process(path)); }
};

TEST_F(ProductImageProcessorTest, ServerFirstThenLocallyThenAsPicked) {
  const QString a = file(QStringLiteral("a.jpg"), pngOf(photo(90, 60)));
  const QString path = ProductImageProcessor::kEnhancePath;
  // The short limit makes the answer delayed by 3000 ms below count as a time-out after 300 ms.
  ProductImageProcessor processor(http(), ProductImageTimeouts{.receive = std::chrono::milliseconds(300)});
  // The server whitens it.
  ProcessedProductImage out = run(processor, a);
  EXPECT_EQ(out.path, QStringLiteral("a.png"));
  EXPECT_EQ(QImage::fromData(*out.bytes).size(), QSize(1024, 1024));
  // A 500, a time-out and a page that is not a picture only affect their own picture.
  backend().addFault(be::FaultRule::jsonBody("POST", path, 500, QJsonObject{}));
  backend().addFault(be::FaultRule{.method = "POST", .path = path, .delayMs = 3000});
  backend().addFault(be::FaultRule{.method = "POST", .path = path, .status = 200, .body = QByteArray("<html></html>"), .contentType = "text/html"});
  // The three rules are met one per round, in the order they were added. The result is still a
  // 1024 square each time, because the picture is whitened locally instead.
  for (int i = 0; i < 3; ++i) {
    out = run(processor, a);
    ASSERT_TRUE(out.processed()) << i;
    EXPECT_EQ(QImage::fromData(*out.bytes).size(), QSize(1024, 1024));
  }
  EXPECT_FALSE(processor.serverOff());
  // One good answer and three failed ones. None of these failures stops the processor from asking
  // the server again.
  EXPECT_EQ(arrivals("POST", path), 4);
  // A 404 switches the server off for the processor's lifetime.
  backend().addFault(be::FaultRule::jsonBody("POST", path, 404, QJsonObject{}));
  run(processor, a);
  EXPECT_TRUE(processor.serverOff());
  run(processor, a);
  // The fifth request is the one answered with 404; the run after it stays local.
  EXPECT_EQ(arrivals("POST", path), 5);
  // A file that is no picture goes up as picked; one that cannot be read fails its own task only.
  const QString junk = file(QStringLiteral("notes.txt"), QByteArray("hello"));
  out = run(processor, junk);
  EXPECT_EQ(out.path, junk);
  EXPECT_FALSE(out.processed());
  EXPECT_THROW(run(processor, dir_.filePath(QStringLiteral("missing.png"))), ProductImportException);
  // A leading dot does not begin an extension, so the whole ".png" counts as the base name and
  // gets .png appended.
  EXPECT_EQ(run(processor, file(QStringLiteral(".png"), pngOf(photo(10, 10)))).path, QStringLiteral(".png.png"));
}

TEST_F(ProductImageProcessorTest, OnePictureAtATimeInOrder) {
  const QString a = file(QStringLiteral("a.png"), pngOf(photo(60, 60)));
  ProductImageProcessor processor(http());
  // The first picture is held up for 300 ms. Were the three handled side by side, the later ones
  // would finish before it.
  backend().addFault(be::FaultRule{.method = "POST", .path = ProductImageProcessor::kEnhancePath, .delayMs = 300});
  QList<int> done;
  // The captures live in the lambda object, not in the coroutine, so the lambda has to stay alive
  // until all three tasks are done.
  const auto one = [&](int i) -> QCoro::Task<void> {
    co_await processor.process(a);
    done << i;
  };
  QCoro::Task<void> first = one(0);
  QCoro::Task<void> second = one(1);
  QCoro::Task<void> third = one(2);
  // Awaited in a different order from the one they were started in, so the recorded sequence is
  // the processor's own and not that of the waiting.
  test::runTask(std::move(third));
  test::runTask(std::move(first));
  test::runTask(std::move(second));
  EXPECT_EQ(done, (QList<int>{0, 1, 2}));
}

}  // namespace
}  // namespace brivel
namespace brivel {
namespace {

// Tab walks the sheet in reading order, over what is enabled only.
TEST_F(MissingProductEditSheetTest, TabFollowsReadingOrder) {
  MissingProductEditSheet* sheet = open(2);
  window_->show();
  QCoreApplication::processEvents();
  QWidget* w = sheet->nameField()->editor();
  QStringList chain;
  // The focus chain is a ring through the whole window. The walk ends on returning to the name
  // field; the two limits stop it if that never happens.
  for (int i = 0; i < 200 && chain.size() < 40; ++i) {
    w = w->nextInFocusChain();
    if (w == sheet->nameField()->editor()) break;
    if (!sheet->isAncestorOf(w) || !w->isVisibleTo(sheet) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    // The widget that takes the focus may be an unnamed inner editor, so the nearest ancestor
    // named "missing…" stands for it, and is noted once.
    QWidget* named = w;
    while (named && !named->objectName().startsWith(QLatin1String("missing"))) named = named->parentWidget();
    if (named && !chain.contains(named->objectName())) chain << named->objectName();
  }
  const QStringList expected{"missingBrand", "missingKind0", "missingVarietyValue", "missingUnit", "missingDescription", "missingPrice",
                             "missingQuantity", "missingDelete", "missingSave", "missingSubmit", "missingPictureRemove201", "missingAddPicture"};
  qsizetype at = -1;
  for (const QString& name : expected) {
    const qsizetype found = chain.indexOf(name);
    // Positions must rise, though other names may lie between them. A name not found gives −1 and
    // fails here too, and max() then keeps the last good position for the names after it.
    EXPECT_GT(found, at) << name.toStdString() << " in " << chain.join(u' ').toStdString();
    at = std::max(at, found);
  }
  host_->dismissTop();
}

// Over the window's own host, Esc and a click beside the sheet close it at once when nothing was
// changed (the stored brand written as the list writes it is no change); with a typed field or a
// picture not sent yet they ask, and the answer keeps the sheet with its input or closes it. A
// save closes it without a question.
TEST_F(MissingProductEditSheetTest, ClosingWithUnsavedInputAsksFirst) {
  const auto owner = std::make_unique<QWidget>();
  QWidget* window = owner.get();
  window->setLayoutDirection(Qt::RightToLeft);
  window->resize(1000, 800);
  auto* host = new WindowOverlayHost(window);
  window->show();
  // Searches the top layer alone, so it gives null while a question lies over the sheet.
  const auto topSheet = [host] { return host->topLayer() ? host->topLayer()->findChild<MissingProductEditSheet*>() : nullptr; };
  const auto question = [host] { return host->topLayer() ? host->topLayer()->findChild<AppConfirmDialog*>() : nullptr; };
  const QString picture = file(QStringLiteral("shelf.png"), pngOf(photo(60, 60)));

  enum class Change { none, name, picture };
  enum class Gesture { escape, beside };
  const struct {
    Change change;
    Gesture gesture;
    std::optional<bool> close;  // the answer; none: no question
  } cases[] = {
      {Change::none, Gesture::escape, std::nullopt}, {Change::none, Gesture::beside, std::nullopt}, {Change::name, Gesture::escape, false},
      {Change::name, Gesture::beside, true},         {Change::picture, Gesture::beside, false},     {Change::picture, Gesture::escape, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.change) << " " << int(c.gesture) << " " << (c.close ? int(*c.close) : -1));
    if (!processor_) processor_ = std::make_shared<ProductImageProcessor>(http());
    MissingProductEditSheetArgs args{*viewModel().find(3), &viewModel(), brands(listed()), processor_, backend().fileUrl()};
    // Kept this time, because the task ends when the sheet closes; awaiting it at the end of the
    // round proves that it did.
    QCoro::Task<void> opened = MissingProductEditSheet::open(window, std::move(args));
    MissingProductEditSheet* sheet = topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->brand(), QStringLiteral("نیک‌پت"));
    if (c.change == Change::name) type(sheet->nameField(), QStringLiteral("تشویقی مرغ"));
    if (c.change == Change::picture) pick(sheet, {picture});
    // Unsaved input and the question go together: the rows with an answer are those in which
    // something was changed.
    EXPECT_EQ(sheet->hasUnsavedInput(), c.close.has_value());
    QWidget* layer = host->topLayer();
    if (c.gesture == Gesture::escape)
      QTest::keyClick(layer, Qt::Key_Escape);
    else
      QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(8, 8));
    if (c.close) {
      ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; }));
      // The sheet and the question above it.
      EXPECT_EQ(host->layerCount(), 2);
      test::tap(question()->findChild<AppButton*>(*c.close ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel")));
    }
    // Without a question the gesture closes the sheet directly, so a missing answer counts as
    // closed.
    const bool closed = c.close.value_or(true);
    EXPECT_EQ(host->layerCount(), closed ? 0 : 1);
    if (!closed) {
      ASSERT_EQ(topSheet(), sheet);
      if (c.change == Change::name) {
        EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("تشویقی مرغ"));
      }
      if (c.change == Change::picture) {
        EXPECT_EQ(sheet->pending().size(), 1);
      }
      OverlayHost::dismiss(sheet);  // by code: never asked
      EXPECT_EQ(host->layerCount(), 0);
    }
    test::runTask(std::move(opened));
  }

  // The last way out is a save, with a typed name that would raise the question on Esc or a click
  // beside the sheet.
  MissingProductEditSheetArgs args{*viewModel().find(3), &viewModel(), brands(listed()), processor_, backend().fileUrl()};
  QCoro::Task<void> opened = MissingProductEditSheet::open(window, std::move(args));
  MissingProductEditSheet* sheet = topSheet();
  ASSERT_TRUE(sheet);
  type(sheet->nameField(), QStringLiteral("تشویقی مرغ"));
  test::runTask(sheet->save());
  EXPECT_EQ(host->layerCount(), 0) << "a save closes without a question";
  test::runTask(std::move(opened));
}

}  // namespace
}  // namespace brivel
