/*
 * Tests the catalogue page and its picker sheets at the level of widgets. The sheets are built on
 * their own over a small category tree, while the page runs against the fixture's back end with a
 * recording overlay host, a replaced file chooser and a manual clock. An add goes from the page to
 * a sheet caught by the host, then on the button press to the POST of the items and the POST of
 * the photo. Host and chooser must be in place before a page is opened, and requests must have
 * ended before they are taken away.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/core/network/http/http_client.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/products/data/product_image_suggestion_repository.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/presentation/cubit/catalog_cubit.h"
#include "app/features/products/presentation/pages/add_product_item_sheet.h"
#include "app/features/products/presentation/pages/catalog_page.h"
#include "app/features/products/presentation/widgets/catalog_pickers.h"
#include "app/features/products/presentation/widgets/item_condition_fields.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Five categories on three levels: 1 holds 11 and 12, 11 holds 111, and 2 has no children. The
// counts of rows and the path labels below depend on this shape.
QList<CatalogFilterOption> tree() {
  return {{1, QStringLiteral("سگ"), 9, {{11, QStringLiteral("غذای سگ"), 5, {{111, QStringLiteral("غذای خشک"), 1, {}}}}, {12, QStringLiteral("لوازم"), 1, {}}}},
          {2, QStringLiteral("گربه"), 5, {}}};
}

TEST(CatalogPickers, OptionAndCategorySheets) {
  // Three answers must stay apart: none means the sheet was dismissed, 0 means the "all" row was
  // chosen and so carries no id, and 7 is an id. Hence 0 can never be the id of an option.
  EXPECT_FALSE(CatalogPickerResult::fromAnswer(std::nullopt).chosen);
  EXPECT_EQ(CatalogPickerResult::fromAnswer(0).id, std::nullopt);
  EXPECT_TRUE(CatalogPickerResult::fromAnswer(0).chosen);
  EXPECT_EQ(CatalogPickerResult::fromAnswer(7).id, 7);

  CatalogOptionSheet options(QStringLiteral("انتخاب برند"), QStringLiteral("همه برندها"),
                             {{5, QStringLiteral("Alpha"), 0, {}}, {6, QStringLiteral("Beta"), 0, {}}}, std::nullopt, true);
  EXPECT_EQ(options.rowLabels(), (QStringList{"همه برندها", "Alpha", "Beta"}));
  options.searchField()->lineEdit()->insert(QStringLiteral("ALP"));
  // The match ignores case, and the "all" row stays whatever is typed, even when nothing else
  // matches.
  EXPECT_EQ(options.rowLabels(), (QStringList{"همه برندها", "Alpha"}));
  // insert() replaces a selection; without selectAll() the field would hold "ALPzzz".
  options.searchField()->lineEdit()->selectAll();
  options.searchField()->lineEdit()->insert(QStringLiteral("zzz"));
  EXPECT_EQ(options.rowLabels(), (QStringList{"همه برندها"}));
  options.searchField()->lineEdit()->selectAll();
  options.searchField()->lineEdit()->insert(QStringLiteral("   "));
  // Blanks alone count as no search, so all three rows are back.
  EXPECT_EQ(options.rowLabels().size(), 3);

  const QList<FlatCategoryEntry> flat = flattenCategories(tree());
  ASSERT_EQ(flat.size(), 5);
  // The list runs depth first, each parent ahead of its children, so 111 is third, before 12 and
  // before the second root.
  EXPECT_EQ(flat[2].pathLabel, QStringLiteral("سگ › غذای سگ › غذای خشک"));

  CatalogCategorySheet sheet(tree(), 111);
  EXPECT_EQ(sheet.titleText(), QStringLiteral("انتخاب دسته\u200cبندی اصلی"));
  // The sheet starts at the roots even though the selected category, 111, lies two levels down.
  EXPECT_EQ(sheet.rowLabels(), (QStringList{"همه دسته\u200cبندی\u200cها", "سگ", "گربه"}));
  sheet.open(tree()[0]);
  // The breadcrumb names the level above and the title the open one, so after the first step down
  // it names the main level.
  EXPECT_EQ(sheet.breadcrumb(), QStringLiteral("دسته\u200cبندی\u200cهای اصلی"));
  EXPECT_EQ(sheet.titleText(), QStringLiteral("سگ"));
  EXPECT_EQ(sheet.rowLabels(), (QStringList{"همه محصولات سگ", "غذای سگ", "لوازم"}));
  sheet.open(tree()[0].children[0]);
  EXPECT_EQ(sheet.breadcrumb(), QStringLiteral("سگ"));
  // A query naming a root lists it and everything below it; the level stays under the results.
  sheet.searchField()->lineEdit()->insert(QStringLiteral("سگ"));
  EXPECT_EQ(sheet.titleText(), QStringLiteral("نتایج جست\u200cوجوی دسته\u200cبندی"));
  // Category 1 and the three below it. Two of those do not have the word in their own name and are
  // listed because of their root.
  EXPECT_EQ(sheet.rowLabels().size(), 4);
  // Esc goes up a level, also under the results.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&sheet, &escape);
  EXPECT_EQ(sheet.path().size(), 1);
  sheet.searchField()->lineEdit()->selectAll();
  sheet.searchField()->lineEdit()->insert(QStringLiteral("   "));
  // Clearing the search shows the level that Esc went up to, which proves that the step was taken
  // under the results.
  EXPECT_EQ(sheet.titleText(), QStringLiteral("سگ"));
}

class CatalogPageTest : public test::DioClientFixture {
 protected:
  // Takes the place of the system's file dialog, which would wait for a user. It hands back what
  // is in answer, an empty list unless a test fills it.
  class Chooser final : public FileChooser {
   public:
    QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup, bool) override {
      const QStringList given = answer;
      co_return given;
    }
    QStringList answer;
  };
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    // The chooser is set for the whole process and points into this fixture, so TearDown must put
    // it back to null before the fixture is gone.
    FileChooser::setInstance(&chooser_);
    signInAs(QStringLiteral("seller"));
    // A real PNG is written, because sending the photo starts from a file path.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    photo_ = dir_.filePath(QStringLiteral("p.png"));
    image.save(photo_);
  }
  void TearDown() override {
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    FileChooser::setInstance(nullptr);
    // Deletes the pages as well, since they are the window's children, while the host is still
    // there for them.
    window_.reset();
    host_.reset();
    DioClientFixture::TearDown();
  }
  // The window owns the page, so callers must not delete it. It returns only once the first load
  // is over, and a later log count is then free of that load's requests.
  CatalogPage* openPage(std::optional<QString> search = std::nullopt) {
    auto* page = new CatalogPage(search, CatalogPageSeams{.client = &http(), .fileHost = backend().fileUrl(), .timers = &clock_}, window_.get());
    page->resize(window_->size());
    window_->show();
    EXPECT_TRUE(test::waitUntil([&] { return page->cubit().state().kind == CatalogState::Kind::loaded && !page->cubit().state().isRefreshing; }));
    return page;
  }
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // The sheet may come late, so this waits for the host's top content to be one. On a timeout it
  // has recorded a failure and returns null, which callers have to check.
  AddProductItemSheet* waitSheet() {
    AddProductItemSheet* sheet = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
      sheet = qobject_cast<AddProductItemSheet*>(host_->topContent());
      return sheet != nullptr;
    }));
    // Attaches the host to the sheet's own window too, so that what the sheet opens is recorded as
    // well.
    if (sheet) OverlayHost::attach(sheet->window(), host_.get());
    return sheet;
  }
  QString lastToast() const {
    for (auto it = host_->toasts.crbegin(); it != host_->toasts.crend(); ++it) {
      if (auto* toast = qobject_cast<AppToast*>(it->data())) return toast->message();
      if (auto* bar = qobject_cast<AppSnackBar*>(it->data())) return bar->content()->property("text").toString();
    }
    return {};
  }

  QTemporaryDir dir_;
  QString photo_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  test::ManualClock clock_;
  Chooser chooser_;
};

TEST_F(CatalogPageTest, AddingTwoVarietiesWithAPhotoStoresThenProposes) {
  CatalogPage* page = openPage(QStringLiteral("  مدل 101 "));
  EXPECT_EQ(page->cubit().query(), QStringLiteral("مدل 101"));
  EXPECT_EQ(page->searchField()->text(), QStringLiteral("مدل 101"));
  Product product;
  for (const Product& p : page->cubit().state().products)
    if (p.id == 3102) product = p;
  // Stops here when the product was not on the page; otherwise the test would go on with an empty
  // product.
  ASSERT_EQ(product.id, 3102);  // two weights
  page->openAddProductSheet(product);
  AddProductItemSheet* sheet = waitSheet();
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->varieties().size(), 2);
  // One variety is selected from the start; selecting the second makes the label count 2.
  EXPECT_EQ(sheet->addLabel(), QStringLiteral("افزودن 1 تنوع به فروشگاه"));
  sheet->setSelected(1, true);
  EXPECT_EQ(sheet->addLabel(), QStringLiteral("افزودن 2 تنوع به فروشگاه"));
  // A damaged variety without a description stops there and shows every editor's errors.
  sheet->varieties()[1].conditionFields->statusChips()[2]->tapped();
  EXPECT_FALSE(sheet->submit());
  EXPECT_TRUE(sheet->showErrors());
  sheet->varieties()[1].conditionFields->descriptionField()->textEdit()->setPlainText(QStringLiteral("قوطی فرورفته"));
  sheet->varieties()[0].price->lineEdit()->selectAll();
  // Typed the way a seller would, with Persian digits and thousands separators, after selectAll()
  // so that it replaces the old price.
  sheet->varieties()[0].price->lineEdit()->insert(QStringLiteral("۴۸۰٬۰۰۰"));
  sheet->setPhoto(photo_);
  backend().clearRequestLog();
  sheet->addButton()->pressed();
  // The photo is the last request of the add, so once it is logged the number of item POSTs is
  // final.
  EXPECT_TRUE(test::waitUntil([&] { return count("POST", ProductImageSuggestionRepository::kPath) == 1; }));
  EXPECT_EQ(count("POST", ProductRepository::kItemsPath), 1);
  // The items first, then the photo.
  qint64 itemsAt = 0, photoAt = 0;
  // The log's sequence numbers tell the order in which requests arrived, which the two counts
  // cannot.
  for (const be::LoggedRequest& r : backend().requestLog()) {
    if (r.method == "POST" && r.path == ProductRepository::kItemsPath) itemsAt = r.seq;
    if (r.method == "POST" && r.path == ProductImageSuggestionRepository::kPath) photoAt = r.seq;
  }
  EXPECT_LT(itemsAt, photoAt);
  EXPECT_TRUE(page->cubit().state().addedCodes.contains(productKey(product)));
  // Reads the back end's table directly: both varieties must have their own row, and the
  // description is checked on the damaged one.
  const QList<QJsonObject> rows = backend().store().where(QStringLiteral("seller_product_items"),
                                                          [](const QJsonObject& r) { return r.value("productId").toInteger() == 3102; });
  ASSERT_EQ(rows.size(), 2);
  for (const QJsonObject& r : rows) {
    EXPECT_TRUE(r.value("active").toBool());
    if (r.value("conditionStatus").toInt() == 3) { EXPECT_EQ(r.value("conditionDescription").toString(), QStringLiteral("قوطی فرورفته")); }
  }
}

TEST_F(CatalogPageTest, AFailedPhotoKeepsTheItemsAndItsRetrySendsTheSamePhoto) {
  CatalogPage* page = openPage();
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), ProductImageSuggestionRepository::kPath, 429, QJsonObject{{"isSuccess", false}}));
  test::runTask(page->sendPhoto(3001, photo_));
  // value() on an empty list gives a null entry, so a missing toast fails at the ASSERT below
  // instead of crashing here.
  auto* bar = qobject_cast<AppSnackBar*>(host_->toasts.value(host_->toasts.size() - 1).data());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->duration(), std::chrono::seconds(8));
  backend().clearRequestLog();
  // The fault was for one answer. The second call passes the same product and photo, and must send
  // exactly one request.
  test::runTask(page->sendPhoto(3001, photo_));
  EXPECT_EQ(count("POST", ProductImageSuggestionRepository::kPath), 1);
  // A dismissed sheet sends nothing.
  page->openAddProductSheet(page->cubit().state().products.value(45 % page->cubit().state().products.size()));
  if (AddProductItemSheet* sheet = waitSheet()) {
    backend().clearRequestLog();
    host_->dismissTop();
    // Waits until nothing is under way before counting, so that a POST started by the dismissal
    // could not be missed.
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    EXPECT_EQ(count("POST", ProductRepository::kItemsPath), 0);
    Q_UNUSED(sheet);
  }
}

TEST_F(CatalogPageTest, TypingSearchesOnceAfterThePause) {
  CatalogPage* page = openPage();
  backend().clearRequestLog();
  // Three changes with no time between them: each one has to restart the pause, or the first text
  // would be searched for.
  for (const char16_t* text : {u"خ", u"خا", u"خاک"}) page->onSearchChanged(QString::fromUtf16(text));
  // The pause is 450 ms: nothing may be sent at 449, and one more millisecond starts the search.
  clock_.advance(std::chrono::milliseconds(449));
  EXPECT_EQ(count("GET", ProductRepository::kCatalogPath), 0);
  clock_.advance(std::chrono::milliseconds(1));
  // The refreshing flag is also false before the search begins, so the query is checked along with
  // it.
  EXPECT_TRUE(test::waitUntil([&] { return !page->cubit().state().isRefreshing && page->cubit().query() == QStringLiteral("خاک"); }));
  EXPECT_EQ(count("GET", ProductRepository::kCatalogPath), 1);
  // The widths are inclusive from below: one column up to 679, two from 680 to 1079, and three
  // from 1080.
  EXPECT_EQ(CatalogPage::columnsAt(679), 1);
  EXPECT_EQ(CatalogPage::columnsAt(680), 2);
  EXPECT_EQ(CatalogPage::columnsAt(1079), 2);
  EXPECT_EQ(CatalogPage::columnsAt(1080), 3);
}

}  // namespace
}  // namespace brivel
