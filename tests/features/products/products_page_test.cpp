/*
 * Checks the seller's product list from single widgets up to whole request sequences. The first
 * tests build a card, an availability panel or condition fields directly; the rest go through a
 * fixture that starts a page against a test backend, with a hand-driven clock, a scripted file
 * chooser and a host that records toasts and layers. Tests of layout and painting compare the card
 * with a second implementation, such as a freshly built card or Qt's own box layouts. Tests of
 * saving clear the request log, act, wait for the asynchronous work to end and then count requests
 * by method and path.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include "app/core/network/http/http_client.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/platform/platform_appearance.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/persian_search.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/presentation/cubit/products_cubit.h"
#include "app/features/products/presentation/pages/edit_product_item_sheet.h"
#include "app/features/products/presentation/pages/products_page.h"
#include "app/features/products/presentation/widgets/card_boxes.h"
#include "app/features/products/presentation/widgets/item_condition_fields.h"
#include "app/features/products/presentation/widgets/product_image_suggestion_section.h"
#include "app/features/products/presentation/widgets/product_widgets.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

using test::ScriptedChooser;

// Gives a readable "(none)" when no AppText has that object name, so a comparison fails with a
// clear message where a null pointer would crash the test.
QString textOf(QWidget* root, const QString& name) {
  auto* text = root->findChild<AppText*>(name);
  return text ? text->text() : QStringLiteral("(none)");
}

TEST(ProductsPage, ColumnsFollowTheListWidth) {
  // Both sides of each threshold are tried: 659 gives one column and 660 two, 1049 still gives two
  // and 1050 three. Each lower bound therefore belongs to the wider layout.
  for (const auto& [width, columns] : {std::pair{659, 1}, {660, 2}, {1049, 2}, {1050, 3}}) EXPECT_EQ(ProductsPage::columnsAt(width), columns) << width;
}

TEST(ProductCard, PhotoBadgeAndPanelButtons) {
  // The three suggestions differ in id and status and share product 5, so the tooltip expectations
  // below turn on the status and on whether the product has a picture.
  const ProductImageSuggestion pending{1, 5, {}, ImageSuggestionStatus::pending, {}};
  const ProductImageSuggestion rejected{2, 5, {}, ImageSuggestionStatus::rejected, {}};
  const ProductImageSuggestion approved{3, 5, {}, ImageSuggestionStatus::approved, {}};
  const std::optional<QString> picture = QStringLiteral("/p.png");
  EXPECT_EQ(productPhotoBadgeTooltip(picture, pending), QStringLiteral("عکس شما در انتظار بررسی است"));
  EXPECT_EQ(productPhotoBadgeTooltip(std::nullopt, rejected), QStringLiteral("عکس شما رد شد؛ برای دیدن دلیل محصول را باز کنید"));
  // An empty picture path counts as no picture, and an approved suggestion does not hide that: the
  // tooltip still asks for a photo. With a real path and nothing pending or rejected there is no
  // tooltip, which is nullopt and not an empty text.
  EXPECT_EQ(productPhotoBadgeTooltip(QString(), approved), QStringLiteral("این محصول عکس ندارد؛ عکس بفرستید"));
  EXPECT_EQ(productPhotoBadgeTooltip(picture, approved), std::nullopt);
  EXPECT_EQ(productPhotoBadgeTooltip(picture, std::nullopt), std::nullopt);

  struct Case {
    const char* name;
    std::optional<ProductAvailability> availability;
    // Tells whether the panel gets a callback for its fix buttons. The same photo-only product
    // shows the photo button with a callback and no button without one, while the badge text stays
    // the same.
    bool withFix;
    bool photo, items;
    QString badge;
  };
  const ProductAvailability photoOnly{false, {{QStringLiteral("missing_image"), QStringLiteral("عکس")}}};
  const ProductAvailability both{false, {{QStringLiteral("missing_image"), {}}, {QStringLiteral("no_sellable_variant"), {}}}};
  const Case cases[] = {
      {"photo only on a card", photoOnly, true, true, false, QStringLiteral("ناموجود")},
      {"photo only in the sheet", photoOnly, false, false, false, QStringLiteral("ناموجود")},
      {"both reasons", both, true, true, true, QStringLiteral("ناموجود")},
      {"available", ProductAvailability{true, {}}, true, false, false, QStringLiteral("موجود")},
      {"unknown", std::nullopt, true, false, false, QStringLiteral("اطلاعات وضعیت دریافت نشده")},
  };
  for (const Case& c : cases) {
    // The panel is made without a parent, so the unique_ptr owns it and frees it at the end of
    // each round. An empty std::function stands for a place where fixing is not offered.
    std::unique_ptr<QWidget> panel(availabilityPanel(c.availability, c.withFix ? std::function<void()>([] {}) : nullptr));
    EXPECT_EQ(bool(panel->findChild<AppButton*>("productFixPhoto")), c.photo) << c.name;
    EXPECT_EQ(bool(panel->findChild<AppButton*>("productFixItems")), c.items) << c.name;
    EXPECT_EQ(panel->findChild<StatusBadge*>("productAvailabilityBadge")->label(), c.badge) << c.name;
  }

  // Starts with everything the second bind takes away: a discount, a rating and the active state.
  // The rating 4.56 must be read out rounded to one decimal, as 4.6.
  Product p;
  p.id = 9;
  p.name = QStringLiteral("غذا");
  p.price = 90000;
  p.basePrice = 100000;
  p.discountPercent = 10;
  p.rateAvg = 4.56;
  p.active = true;
  int taps = 0;
  ProductCard card(QUrl(), [&](const Product&) { ++taps; });
  card.bind({p, false, std::nullopt});
  // The status and the rating are painted: the card's surface says them.
  const auto said = [&card] { return card.findChild<AppCard*>()->accessibleDescription().split(QStringLiteral("، ")); };
  // The card is never shown here, so isVisible() would be false for all its parts.
  // isVisibleTo(&card) asks whether a part would show if the card did.
  EXPECT_TRUE(card.findChild<QWidget*>("productBasePrice")->isVisibleTo(&card));
  EXPECT_TRUE(said().contains(displayDigits(QStringLiteral("امتیاز 4.6")))) << said().join('|').toStdString();
  EXPECT_TRUE(said().contains(QStringLiteral("فعال")));
  card.tap();
  // Binds the same card again with other values, this time busy. price and basePrice stay at 90000
  // and 100000, so the base price has to disappear even though the two amounts still differ.
  p.discountPercent = 0;
  p.rateAvg = 0;
  p.active = false;
  // Assigning QString() leaves the optional holding an empty text, which is not the same as
  // reset(). With a value present the card must not fall back to a name made from the active flag.
  p.statusName = QString();
  card.bind({p, true, std::nullopt});
  QCoreApplication::processEvents();
  // The card's parts are refilled in place: the base price and the edit mark are hidden.
  EXPECT_FALSE(card.findChild<QWidget*>("productBasePrice")->isVisibleTo(&card));
  EXPECT_TRUE(said().contains(QStringLiteral("امتیاز —")));
  // An empty status name given by the server stays empty, not "فعال" or "غیرفعال".
  EXPECT_FALSE(said().contains(QStringLiteral("فعال")) || said().contains(QStringLiteral("غیرفعال")));
  EXPECT_TRUE(card.findChild<QWidget*>("productBusy")->isVisibleTo(&card));
  EXPECT_FALSE(card.findChild<QWidget*>("productEdit")->isVisibleTo(&card));
  card.tap();  // busy: ignored
  // The first tap came while the card was idle and counted; the second came after the busy bind
  // and must not reach the callback.
  EXPECT_EQ(taps, 1);
}

TEST(ItemConditionFields, ClearsTheDescriptionOnlyForAnUndamagedStatus) {
  // Declared before the fields because their callback writes into it by reference and must not
  // outlive it.
  ItemCondition reported;
  ItemConditionFields fields(ItemCondition{std::nullopt, 3, QStringLiteral("پاره")}, [&](const ItemCondition& c) { reported = c; });
  EXPECT_TRUE(fields.descriptionField()->isVisibleTo(&fields));
  // Chips are indexed from 0 and statuses from 1, so chip 1 selects status 2 and chip 0 selects
  // status 1.
  fields.statusChips()[1]->tapped();  // 3 to 2 keeps the text
  EXPECT_EQ(reported.description, QStringLiteral("پاره"));
  EXPECT_EQ(fields.descriptionField()->text(), QStringLiteral("پاره"));
  fields.statusChips()[0]->tapped();  // to 1 empties it
  // The report and the visible field are checked separately: the emptied text must reach the
  // callback as well as the editor, or a hidden description would still be sent with the item.
  EXPECT_EQ(reported.conditionStatus, 1);
  EXPECT_TRUE(reported.description.isEmpty());
  EXPECT_TRUE(fields.descriptionField()->text().isEmpty());
  EXPECT_FALSE(fields.descriptionField()->isVisibleTo(&fields));
  // With errors off an invalid condition shows no error line; on, it does.
  ItemConditionFields invalid(ItemCondition{4, 2, QString()}, nullptr, false);
  // Status 2 without a description is invalid from the start. The third constructor argument holds
  // the message back until setShowErrors(true), which shows it without any further input.
  EXPECT_TRUE(invalid.descriptionField()->errorText().isEmpty());
  invalid.setShowErrors(true);
  EXPECT_EQ(invalid.descriptionField()->errorText(), QStringLiteral("توضیح آسیب را بنویسید."));
}

// Sets up what a page needs around it: a right-to-left window, the overlay host, the scripted
// chooser and a signed-in seller. Pages are children of window_, while the clock, lifecycle and
// push list they use are members here, so window_ has to be torn down before the fixture goes.
class ProductsPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    // The chooser is installed as a process-wide instance that points at a member of this fixture.
    // TearDown must put null back, or the next test would find a pointer to a destroyed object.
    FileChooser::setInstance(&chooser_);
    signInAs(QStringLiteral("seller"));
  }
  void TearDown() override {
    // The page's last reloads finish before the client they run on goes.
    drain();
    FileChooser::setInstance(nullptr);
    window_.reset();
    drain();
    host_.reset();
    DioClientFixture::TearDown();
  }
  // The page's unawaited reloads end before the client they run on goes.
  void drain() { EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; })); }
  // Builds a page on the test client, clock and lifecycle and returns once its products are
  // loaded. The page belongs to window_, so a caller deletes it only when it wants it gone early.
  // If loading never finishes, the failure is recorded and the page is still returned.
  ProductsPage* openPage() {
    ProductsPageSeams seams;
    seams.client = &http();
    seams.fileHost = backend().fileUrl();
    seams.timers = &clock_;
    seams.lifecycle = &lifecycle_;
    // Stands in for navigation: it notes the location and finishes at once with an empty result,
    // as if the opened route had been closed immediately. Code that awaits the push therefore
    // carries on within the same test.
    seams.push = [this](QString location) -> QCoro::Task<QVariant> {
      pushed_ << location;
      co_return QVariant();
    };
    auto* page = new ProductsPage(seams, window_.get());
    page->resize(window_->size());
    window_->show();
    EXPECT_TRUE(test::waitUntil([&] { return page->cubit().state().kind == ProductsState::Kind::loaded; }));
    QCoreApplication::processEvents();
    return page;
  }
  // Counts log entries with exactly this method and path. The log runs on until clearRequestLog(),
  // so tests clear it just before the action whose requests they count.
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  QString lastToast() const {
    // Searches from the newest entry backwards. Entries that are not an AppToast, or whose widget
    // is already gone, fail the cast and are passed over; without any toast the result is an empty
    // text.
    for (auto it = host_->toasts.crbegin(); it != host_->toasts.crend(); ++it)
      if (auto* toast = qobject_cast<AppToast*>(it->data())) return toast->message();
    return {};
  }
  // Starts the page's edit sequence for a product and waits until its sheet is the top layer,
  // since the sheet opens asynchronously. An id that is not in the store opens nothing: the wait
  // fails and null comes back, which is why callers assert the result before using it.
  EditProductItemSheet* openSheet(ProductsPage* page, qint64 productId) {
    for (const Product& p : page->cubit().state().products)
      if (p.id == productId) page->editProduct(p);
    EditProductItemSheet* sheet = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
      sheet = qobject_cast<EditProductItemSheet*>(host_->topContent());
      return sheet != nullptr;
    }));
    // The sheet's own toasts come from the host's stage.
    if (sheet) OverlayHost::attach(sheet->window(), host_.get());
    return sheet;
  }
  // Replaces the whole content of either kind of field. On a single line, insert() overwrites the
  // selected text; a field with no line edit is a multi-line one and is set through its text
  // editor.
  void type(AppTextField* field, const QString& text) {
    if (QLineEdit* line = field->lineEdit()) {
      line->selectAll();
      line->insert(text);
    } else {
      field->textEdit()->setPlainText(text);
    }
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  // Time in the page moves only when a test calls advance(), so the search delay can be checked to
  // the millisecond without real waiting.
  test::ManualClock clock_;
  AppLifecycle lifecycle_;
  ScriptedChooser chooser_;
  QStringList pushed_;
};

// The page looks for a query through every product's text at once: what it finds must be what
// the shared rule finds product by product, also for a query that would only match across the
// end of one product's text and the start of the next, or with its words in different products.
TEST_F(ProductsPageTest, SearchThroughTheWholeStoreFindsWhatTheRuleFinds) {
  ProductsPage* page = openPage();
  const QList<Product>& products = page->cubit().state().products;
  // The queries below take words from products[0] and products[5], so fewer than six products
  // would index past the end.
  ASSERT_GE(products.size(), 6);
  // The four texts that the shared rule searches, with a missing code, brand or category as an
  // empty text. The same list feeds searchHaystack and matchesSearch, so the boundary queries and
  // the expected hits rest on the same input.
  const auto fields = [](const Product& p) {
    return QStringList{p.name, p.codeValue.value_or(QString()), p.brandName.value_or(QString()), p.categoryName.value_or(QString())};
  };
  const QString first = searchHaystack(fields(products[0]));
  const QString second = searchHaystack(fields(products[1]));
  // The code is asked for in capitals with Latin digits and in small letters with Persian ones.
  // Whether a spelling matches is not fixed here: the page only has to agree with matchesSearch.
  QStringList queries{QStringLiteral("سگ"), QStringLiteral("غذای سگ"), QStringLiteral("BR-3002"), QStringLiteral("br-۳۰۰۲"),
                      QStringLiteral("گربه سگ"), QStringLiteral("|"), QStringLiteral("هیچ‌چیز"),
                      // Across two products' texts, in both orders.
                      first.right(3) + second.left(3), second.right(3) + first.left(3),
                      // Words each in another product.
                      products[0].name.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + products[5].name.section(QLatin1Char(' '), -1)};
  // Joins a brand with the first word of the same product's name, so the words of one query come
  // from different fields of a single product.
  for (const Product& p : products.mid(0, 6))
    if (p.brandName) queries << *p.brandName + QLatin1Char(' ') + p.name.section(QLatin1Char(' '), 0, 0);
  for (const QString& query : queries) {
    for (ProductsPage::Filter filter : {ProductsPage::Filter::all, ProductsPage::Filter::active, ProductsPage::Filter::inactive}) {
      page->setFilter(filter);
      page->onQueryChanged(query);
      // onQueryChanged only starts the delay; the query counts once the clock has moved by
      // kDebounceMs. Without this step the page would still show the hits of the previous query.
      clock_.advance(std::chrono::milliseconds(ProductsPage::kDebounceMs));
      std::vector<int> expected;
      // Slot 0 counts all hits, slot 1 the active and slot 2 the inactive ones, whatever the
      // filter. Under the active filter, an inactive hit raises slots 0 and 2 but stays out of
      // expected, so the chips keep their figures when the filter changes.
      std::array<int, 3> counts{0, 0, 0};
      for (int i = 0; i < products.size(); ++i) {
        if (!matchesSearch(query, fields(products[i]))) continue;
        ++counts[0];
        ++counts[products[i].active ? 1 : 2];
        if (filter == ProductsPage::Filter::all || (filter == ProductsPage::Filter::active) == products[i].active) expected.push_back(i);
      }
      // shown() holds positions in the product list, not ids, and must keep them in store order.
      EXPECT_EQ(std::vector<int>(page->shown().cbegin(), page->shown().cend()), expected) << query.toStdString() << " filter " << int(filter);
      EXPECT_EQ(page->chipCounts(), counts) << query.toStdString();
      EXPECT_EQ(page->list()->itemCount(), int(expected.size())) << query.toStdString();
    }
  }
}

// A card's height kept by its shape must be the height it measures: one card rebound through the
// seeded store and variants of each product that change one thing its height may follow (twice,
// the second time from the kept heights), busy and not, at the widths of one, two and three
// columns, against a fresh card measured with nothing kept.
TEST_F(ProductsPageTest, CardHeightsKeptByShapeAreTheMeasuredHeights) {
  ProductsPage* page = openPage();
  const QList<Product>& seeded = page->cubit().state().products;
  ASSERT_GE(seeded.size(), 20);
  QList<Product> products;
  // Each seeded product is followed by four variants: a tripled name, no category with a long
  // brand, changed reasons, and a switched discount. The 40 seeds thus become 200 products, and
  // one kept height used for the wrong shape shows up as a mismatch.
  for (const Product& p : seeded) {
    products << p;
    Product longer = p;
    longer.name = p.name + QLatin1Char(' ') + p.name + QLatin1Char(' ') + p.name;
    Product bare = p;
    bare.categoryName.reset();
    bare.brandName = QStringLiteral("برندی با نامی بلند برای آنکه تراشه‌ها به سطر بعد بروند");
    Product otherReasons = p;
    // Lengthens the first reason where there is one, so the number of reasons stays the same and
    // only the text can change the height. A product without reasons is made unavailable with a
    // single one.
    if (otherReasons.availability && !otherReasons.availability->reasons.isEmpty()) otherReasons.availability->reasons.first().message += QStringLiteral(" و توضیحی بلند که به سطر دیگری می‌رود");
    else otherReasons.availability = ProductAvailability{false, {{QStringLiteral("missing_image"), QStringLiteral("این محصول عکس ندارد")}}};
    Product discounted = p;
    discounted.discountPercent = p.discountPercent > 0 ? 0 : 15;
    discounted.basePrice = 200000;
    products << longer << bare << otherReasons << discounted;
  }
  const auto heights = std::make_shared<ProductCardHeights>();
  // This card shares the store of kept heights, while the fresh cards below get null and must
  // measure. It has a parent but lives on the stack: it is destroyed before window_ and takes
  // itself off the parent's child list.
  ProductCard recycled(backend().fileUrl(), [](const Product&) {}, heights, window_.get());
  recycled.setLayoutDirection(Qt::RightToLeft);
  std::set<int> seen;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Product& p : products) {
      for (const bool busy : {false, true}) {
        ProductCard fresh(backend().fileUrl(), [](const Product&) {}, nullptr, window_.get());
        fresh.setLayoutDirection(Qt::RightToLeft);
        fresh.bind({p, busy, std::nullopt});
        recycled.bind({p, busy, std::nullopt});
        for (const int width : {300, 520, 1232}) {
          const int measured = fresh.heightForWidth(width);
          seen.insert(measured);
          EXPECT_EQ(recycled.heightForWidth(width), measured) << p.id << " busy " << busy << " at " << width << " pass " << pass;
        }
      }
    }
  }
  // Guards the comparison itself: if all the cards had the same height, a wrongly shared height
  // would go unnoticed.
  EXPECT_GE(seen.size(), 4u) << "the seeds give cards of several heights";
}

// The card's texts, chips, badge, reasons box and figures are painted from a layout made at each
// bind: a card rebound from product to product paints what a card made for each one paints, and
// tells a screen reader what it paints.
TEST_F(ProductsPageTest, ARecycledCardPaintsAndSaysWhatAFreshOneDoes) {
  ProductsPage* page = openPage();
  QList<Product> products = page->cubit().state().products;
  ASSERT_GE(products.size(), 20);
  // The seeds may lack these shapes, so two are made by hand: one with two reasons and a long
  // brand, one with no availability at all and a discount. They go at the end, where the recycled
  // card carries over the state of many earlier binds.
  Product bare = products[0];
  bare.categoryName.reset();
  bare.brandName = QStringLiteral("برندی با نامی بلند برای آنکه تراشه‌ها به سطر بعد بروند");
  bare.availability = ProductAvailability{false, {{QStringLiteral("missing_image"), QStringLiteral("این محصول عکس ندارد")},
                                                  {QStringLiteral("no_sellable_variant"), QStringLiteral("تنوع فعالی با قیمت و موجودی ندارد")}}};
  Product unknown = products[1];
  unknown.availability.reset();
  unknown.discountPercent = 20;
  unknown.basePrice = 250000;
  products << bare << unknown;
  ProductCard recycled(backend().fileUrl(), [](const Product&) {}, nullptr, window_.get());
  int reasonsSeen = 0;
  for (const Product& p : products) {
    ProductCard fresh(backend().fileUrl(), [](const Product&) {}, nullptr, window_.get());
    fresh.bind({p, false, std::nullopt});
    recycled.bind({p, false, std::nullopt});
    for (const int width : {300, 520}) {
      const int height = fresh.heightForWidth(width);
      // Stops at a height mismatch, since both cards are then resized to the same height and a
      // picture comparison would only repeat the failure in a less readable form.
      ASSERT_EQ(recycled.heightForWidth(width), height) << p.id;
      fresh.resize(width, height);
      recycled.resize(width, height);
      // Lets pending layout and update events run before the grab, so both pictures show the cards
      // at their new size.
      QCoreApplication::processEvents();
      EXPECT_EQ(recycled.grab().toImage(), fresh.grab().toImage()) << p.id << " at " << width;
    }
    auto* face = recycled.findChild<AppCard*>();
    ASSERT_TRUE(face);
    EXPECT_EQ(face->accessibleName(), p.name);
    const QString said = face->accessibleDescription();
    for (const std::optional<QString>& part : {p.categoryName, p.brandName}) {
      if (part && !part->trimmed().isEmpty()) {
        EXPECT_TRUE(said.contains(*part)) << p.id << " " << said.toStdString();
      }
    }
    // The spoken text carries the digits as displayed, so the expected amount and the reasons go
    // through displayDigits before they are looked up.
    EXPECT_TRUE(said.contains(displayDigits(formatAmount(p.price)))) << p.id;
    if (p.availability && !p.availability->isAvailable)
      for (const ProductAvailabilityReason& reason : p.availability->reasons) {
        EXPECT_TRUE(said.contains(displayDigits(reason.message))) << p.id << " " << said.toStdString();
        ++reasonsSeen;
      }
    // Comparing the two booleans covers both directions: the "unknown" text must be there without
    // an availability and must be absent with one.
    EXPECT_EQ(said.contains(QStringLiteral("اطلاعات وضعیت دریافت نشده")), !p.availability) << p.id;
  }
  // The hand-made product supplies two reasons, so reaching three takes at least one from the
  // seeded store as well.
  EXPECT_GE(reasonsSeen, 3);
}

// The card lays its parts out by its own arithmetic: every part must sit where Qt's box layouts,
// given the same rows and columns, put it, and the card must measure what they measure. Over the
// seeded store (both varieties' products, every reason, no picture, inactive) and variants with a
// long wrapping name, long chips, a discount, busy, at the widths of one, two and three columns
// and a narrow one that squeezes the figures, in both appearances.
TEST_F(ProductsPageTest, TheCardsArithmeticPlacesEveryPartWhereBoxLayoutsDo) {
  // Fixes the desktop's answers, so that the pictures do not depend on the machine's own settings.
  // With animations disabled, a grab taken right after a change is not caught halfway through a
  // transition.
  class StillDesktop final : public PlatformAppearance {
   public:
    bool isLight() override { return true; }
    bool animationsDisabled() override { return true; }
  } desktop;
  ThemeController theme(nullptr, desktop);
  ProductsPage* page = openPage();
  QList<Product> products = page->cubit().state().products;
  ASSERT_GE(products.size(), 20);
  // Taken before the loop because the loop appends to the same list; using size() as the bound
  // would make variants of variants and never end.
  const int seeded = int(products.size());
  for (int i = 0; i < seeded; i += 4) {
    Product longer = products[i];
    longer.name = longer.name + QLatin1Char(' ') + longer.name + QLatin1Char(' ') + longer.name;
    longer.discountPercent = 15;
    longer.basePrice = 2'500'000;
    Product chips = products[i + 1];
    chips.brandName = QStringLiteral("برندی با نامی بلند برای آنکه تراشه‌ها به سطر بعد بروند");
    chips.active = false;
    chips.statusName.reset();
    products << longer << chips;
  }

  // Qt's boxes over the same entries, made under `host` so that a right-to-left host mirrors their rows.
  std::function<void(const CardBoxes&, int, QBoxLayout*)> fill = [&](const CardBoxes& boxes, int index, QBoxLayout* layout) {
    // Copies one box and then the boxes inside it. A cell holds either an item or the index of
    // another box. Each child layout is attached before it is filled, so it already belongs to the
    // host's layout when its own entries arrive.
    const CardBoxes::Box& box = boxes.box(index);
    layout->setSpacing(box.spacing);
    layout->setContentsMargins(box.margins);
    for (const CardBoxes::Cell& cell : box.cells) {
      if (cell.item) {
        // addItem makes Qt's layout the owner of an item that the card still uses. The reference
        // must therefore be emptied with release() before the host is destroyed.
        layout->addItem(cell.item);
      } else {
        auto* child = new QBoxLayout(boxes.box(cell.box).horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        layout->addLayout(child);
        fill(boxes, cell.box, child);
      }
      // Stretch belongs to the entry just added, which is the last one, hence count() - 1.
      layout->setStretch(layout->count() - 1, cell.stretch);
    }
  };
  // Hands the entries back (Qt's boxes would delete them).
  std::function<void(QLayout*)> release = [&](QLayout* layout) {
    // Taking index 0 until nothing is left avoids skipping entries as the rest move up. Nested
    // layouts were created by fill and are emptied, then deleted; plain items are only detached
    // and stay with the card.
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QLayout* child = item->layout()) {
        release(child);
        delete child;
      }
    }
  };
  // Every entry's and box's place, in the order the boxes hold them.
  std::function<void(const CardBoxes&, int, QList<QRect>&)> placesOf = [&](const CardBoxes& boxes, int index, QList<QRect>& into) {
    // Lists a box before its contents, depth first. An empty item gives a null rectangle, because
    // layouts skip such items and their old geometry would say nothing. qtPlacesOf walks in the
    // same order with the same rule, so the two lists can be compared entry by entry.
    into << boxes.geometry(index);
    for (const CardBoxes::Cell& cell : boxes.box(index).cells) {
      if (cell.item) into << (cell.item->isEmpty() ? QRect() : cell.item->geometry());
      else placesOf(boxes, cell.box, into);
    }
  };
  std::function<void(QLayout*, QList<QRect>&)> qtPlacesOf = [&](QLayout* layout, QList<QRect>& into) {
    into << layout->geometry();
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* item = layout->itemAt(i);
      if (QLayout* child = item->layout()) qtPlacesOf(child, into);
      else into << (item->isEmpty() ? QRect() : item->geometry());
    }
  };

  ProductCard card(QUrl(), [](const Product&) {}, nullptr, window_.get());
  card.setLayoutDirection(Qt::RightToLeft);
  card.show();
  int compared = 0;
  std::set<int> heights;
  for (const bool light : {true, false}) {
    // Waits for the theme change to finish before any card is measured or painted in the new mode.
    test::runTask(theme.setMode(light ? ThemeMode::Light : ThemeMode::Dark));
    for (const Product& p : products) {
      for (const bool busy : {false, true}) {
        card.bind({p, busy, std::nullopt});
        for (const int width : {250, 340, 368, 494}) {
          // The height has to be asked for at the new width first. The resize and the event round
          // then make the card place its parts with its own arithmetic.
          card.resize(width, card.heightForWidth(width));
          QCoreApplication::processEvents();
          auto* body = card.findChild<QWidget*>(QStringLiteral("productCardBody"));
          ASSERT_TRUE(body);
          const CardBoxes& boxes = card.boxes();
          QList<QRect> ours;
          // Places and picture are recorded before the reference touches anything. Both sides work
          // on the same items, so once Qt has set its geometry the card's own results are
          // overwritten.
          placesOf(boxes, 0, ours);
          const QImage drawn = card.grab().toImage();

          QWidget host;
          host.setLayoutDirection(Qt::RightToLeft);
          auto* reference = new QBoxLayout(QBoxLayout::TopToBottom, &host);
          fill(boxes, 0, reference);
          // Names the failing combination, for example "3002 busy at 340 dark".
          const std::string at = std::to_string(p.id) + (busy ? " busy" : "") + " at " + std::to_string(width) + (light ? " light" : " dark");
          EXPECT_EQ(body->height(), reference->heightForWidth(body->width())) << at;
          EXPECT_EQ(boxes.sizeHint(), reference->totalSizeHint()) << at;
          // (The chip flow's minimum height follows the width it was last placed at, so only the width is compared.)
          EXPECT_EQ(boxes.minimumSize().width(), reference->totalMinimumSize().width()) << at;
          // Moves the card's own items to where Qt would put them, within the rectangle of the
          // body. The host is never shown; it lends its direction to the layouts.
          reference->setGeometry(body->rect());
          QList<QRect> theirs;
          qtPlacesOf(reference, theirs);
          EXPECT_EQ(ours, theirs) << at;
          // The parts Qt placed paint what the card's own placing painted.
          EXPECT_EQ(card.grab().toImage(), drawn) << at;
          // Must come before the end of the round, when the host is destroyed along with its
          // layout and would delete items that still belong to the card.
          release(reference);
          ++compared;
          heights.insert(body->height());
        }
      }
    }
  }
  // With the minimum of 20 seeds there are 5 rounds of variants and so 30 products. Times 2 modes,
  // 2 busy states and 4 widths that makes 480 comparisons, so a count below 300 means that loops
  // were cut short.
  EXPECT_GE(compared, 300);
  EXPECT_GE(heights.size(), 6u) << "names of one and two lines, reasons, buttons and squeezed figures give several heights";
}

// A card's name is shaped once for its measures and its paint: it must measure and paint what a
// text item of two lines does, for the seeded names and names that start in another script, end in
// a space, break a line or wrap past two lines, at several widths.
TEST_F(ProductsPageTest, TheCardsNameMeasuresAndPaintsAsATextItem) {
  ProductsPage* page = openPage();
  QStringList names;
  for (const Product& p : page->cubit().state().products) names << p.name;
  const QString first = names.value(0);
  // Adds what the seeds may not have: Latin text before and after the name, a trailing space, a
  // line break, a purely Latin name, and a name repeated four times so that it runs past two
  // lines.
  names << QStringLiteral("Royal Canin ") + first << first + QStringLiteral(" 2kg") << first + QLatin1Char(' ') << first + QLatin1Char('\n') + first
        << QStringLiteral("Premium Adult Dog Food") << first + QLatin1Char(' ') + first + QLatin1Char(' ') + first + QLatin1Char(' ') + first;
  ProductCard card(QUrl(), [](const Product&) {}, nullptr, window_.get());
  card.setLayoutDirection(Qt::RightToLeft);
  auto* body = card.findChild<QWidget*>(QStringLiteral("productCardBody"));
  ASSERT_TRUE(body);
  const AppTextStyle style = AppTextStyles::size14.c(AppColors::textPrimary);
  for (const QString& name : std::as_const(names)) {
    Product p = page->cubit().state().products.value(0);
    p.name = name;
    card.bind({p, false, std::nullopt});
    // The name: the first entry of the text column beside the thumbnail.
    const CardBoxes& boxes = card.boxes();
    // Follows the nesting from the root box: its first cell is a row, the row's second cell the
    // text column, and that column's first cell the name. A change in the order of these boxes
    // must be followed here, since the cast further down trusts this item to be a PaintedItem.
    QLayoutItem* shown = boxes.box(boxes.box(boxes.box(0).cells[0].box).cells[1].box).cells[0].item;
    ASSERT_TRUE(shown);
    // Made on the same body widget as the card's own name, so both take their font and direction
    // from one place. The last argument is the limit of two lines.
    PaintedTextItem plain(body, name, style, 2);
    EXPECT_EQ(shown->sizeHint(), plain.sizeHint()) << name.toStdString();
    for (const int width : {90, 160, 240, 330}) {
      EXPECT_EQ(shown->heightForWidth(width), plain.heightForWidth(width)) << name.toStdString() << " at " << width;
      // The offset of 3 and 2 leaves a margin around the text: a width of 90 is painted in an
      // image 96 wide, with 3 pixels free on both sides. Ink that strays outside the box is
      // compared too.
      const QRect box(3, 2, width, plain.heightForWidth(width));
      shown->setGeometry(box);
      plain.setGeometry(box);
      QImage ours(width + 6, box.height() + 4, QImage::Format_ARGB32_Premultiplied);
      // A plain copy shares its pixels with the first image; the fills below separate the two and
      // clear the uninitialised content, so only painted pixels can differ.
      QImage theirs = ours;
      ours.fill(Qt::transparent);
      theirs.fill(Qt::transparent);
      {
        // The inner scope ends the painter before the images are compared.
        QPainter painter(&ours);
        static_cast<PaintedItem*>(shown)->paint(painter);
      }
      {
        QPainter painter(&theirs);
        plain.paint(painter);
      }
      EXPECT_EQ(ours, theirs) << name.toStdString() << " at " << width;
    }
  }
}

TEST_F(ProductsPageTest, SearchFilterCountsAndTheEmptyView) {
  ProductsPage* page = openPage();
  const int all = int(page->cubit().state().products.size());
  ASSERT_EQ(all, 40);
  EXPECT_EQ(page->chipCounts(), (std::array<int, 3>{40, 38, 2}));
  EXPECT_FALSE(page->findChild<AppText*>("productsResultLine")->isVisibleTo(page));
  // Typing waits for the pause; spaces alone apply at once as no query.
  page->searchField()->lineEdit()->insert(QStringLiteral("سگ"));
  EXPECT_TRUE(page->appliedQuery().isEmpty());
  // One millisecond short of the 250 the page waits, so the query must still be empty; the next
  // single millisecond applies it.
  clock_.advance(std::chrono::milliseconds(249));
  EXPECT_TRUE(page->appliedQuery().isEmpty());
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(page->appliedQuery(), QStringLiteral("سگ"));
  const int dogs = page->chipCounts()[0];
  EXPECT_GT(dogs, 3);
  EXPECT_LT(dogs, all);
  EXPECT_EQ(textOf(page, "productsResultLine"), toPersianDigits(QString::number(dogs)) + QStringLiteral(" نتیجه از ۴۰ محصول"));
  page->searchField()->lineEdit()->selectAll();
  page->searchField()->lineEdit()->insert(QStringLiteral("   "));
  EXPECT_TRUE(page->appliedQuery().isEmpty());
  EXPECT_EQ(page->shown().size(), 40);
  // A code and a brand find their products.
  page->onQueryChanged(QStringLiteral("BR-3002"));
  clock_.advance(std::chrono::milliseconds(250));
  ASSERT_EQ(page->shown().size(), 1);
  // shown() gives a position in the product list, so the product has to be looked up there before
  // its id can be checked.
  EXPECT_EQ(page->cubit().state().products[page->shown()[0]].id, 3002);

  struct Case {
    QString query;
    ProductsPage::Filter filter;
    QString text;
    bool clear;
  };
  // The message depends on whether a status filter is on besides the query. The last case has the
  // filter alone and is not empty: it must show the 2 inactive products out of 40.
  const Case empties[] = {
      {QStringLiteral("هیچ‌چیز"), ProductsPage::Filter::inactive, QStringLiteral("با این عبارت و فیلتر وضعیت، محصولی یافت نشد."), true},
      {QStringLiteral("هیچ‌چیز"), ProductsPage::Filter::all, QStringLiteral("محصولی با این نام، کد یا برند یافت نشد."), true},
      {QString(), ProductsPage::Filter::inactive, QString(), false},
  };
  for (const Case& c : empties) {
    page->setFilter(c.filter);
    page->onQueryChanged(c.query);
    clock_.advance(std::chrono::milliseconds(250));
    auto* empty = page->findChild<QWidget*>("productsEmpty");
    if (c.text.isEmpty()) {
      EXPECT_FALSE(empty->isVisibleTo(page));
      EXPECT_EQ(page->shown().size(), 2);
      continue;
    }
    EXPECT_TRUE(empty->isVisibleTo(page));
    EXPECT_EQ(textOf(page, "productsEmptyText"), c.text);
    EXPECT_EQ(page->findChild<QWidget*>("productsClearSearch")->isVisibleTo(page), c.clear);
  }
  page->clearSearch();
  EXPECT_TRUE(page->searchField()->text().isEmpty());
  // The last case left the inactive filter on, so it is taken off to have all 40 products in the
  // list. In three columns they fill 14 rows, which puts the limit below at fewer views than the
  // whole store needs.
  page->setFilter(ProductsPage::Filter::all);
  // Only a screenful of cards exists.
  EXPECT_LT(page->list()->rowViewCount(), 12);
  EXPECT_EQ(page->list()->columns(), 3);
}

TEST_F(ProductsPageTest, TheCorrectionTileCountsTheWholeStoreAndOpensLazily) {
  ProductsPage* page = openPage();
  int unavailable = 0;
  // Adds 1 for a product that is known to be unavailable. One without any availability is not
  // counted, because nothing is known that could be corrected.
  for (const Product& p : page->cubit().state().products) unavailable += p.availability && !p.availability->isAvailable;
  EXPECT_GT(unavailable, 3);
  EXPECT_EQ(textOf(page, "productsCorrectionTitle"), toPersianDigits(QString::number(unavailable)) + QStringLiteral(" محصول نیاز به اصلاح دارد"));
  EXPECT_TRUE(page->findChild<AppText*>("productsMissingStatus"));
  // The list must not exist before the tile is opened for the first time; setCorrectionOpen(true)
  // creates it.
  EXPECT_FALSE(page->correctionList());
  // Hidden by the search, still listed in the tile.
  page->onQueryChanged(QStringLiteral("BR-3002"));
  clock_.advance(std::chrono::milliseconds(250));
  page->setCorrectionOpen(true);
  ASSERT_TRUE(page->correctionList());
  // The search has just narrowed the page to BR-3002, yet the tile still has a card for all the
  // unavailable products, so its list comes from the store and not from shown().
  EXPECT_EQ(page->correctionList()->findChildren<QWidget*>("productCorrectionCard").size(), unavailable);
}

// Two products opened one after the other: each stays busy until its own sequence ends, and the
// save sends one POST with every item and its condition keys.
TEST_F(ProductsPageTest, TheEditSequenceKeepsEveryOpenedProductBusyAndSavesOnce) {
  ProductsPage* page = openPage();
  EditProductItemSheet* sheet = openSheet(page, 3002);
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(page->isOpening(3002));
  ASSERT_EQ(sheet->rows().size(), 2);
  EXPECT_EQ(sheet->saveButton()->label(), EditProductItemSheet::saveLabel(2));
  // Opens a second product while the first sheet is still up. Closing the upper layer must release
  // 3006 alone, which shows that the busy state is kept per product and not as one flag.
  for (const Product& p : page->cubit().state().products)
    if (p.id == 3006) page->editProduct(p);
  EXPECT_TRUE(test::waitUntil([&] { return host_->layerCount() == 2; }));
  EXPECT_TRUE(page->isOpening(3002));
  EXPECT_TRUE(page->isOpening(3006));
  host_->dismissTop();
  EXPECT_TRUE(test::waitUntil([&] { return !page->isOpening(3006); }));
  EXPECT_TRUE(page->isOpening(3002));

  // Persian digits with the Arabic thousands separator have to arrive in the request as the number
  // 250000.
  type(sheet->rows()[0].price, QStringLiteral("۲۵۰٬۰۰۰"));
  type(sheet->rows()[1].quantity, QStringLiteral("۷"));
  // Chip 1 means status 2, which needs a description, so the next line types one; without it the
  // sheet would refuse to save.
  sheet->rows()[1].conditionFields->statusChips()[1]->tapped();
  type(sheet->rows()[1].conditionFields->descriptionField(), QStringLiteral("خراش روی جعبه"));
  backend().clearRequestLog();
  sheet->submit();
  EXPECT_TRUE(test::waitUntil([&] { return !page->isOpening(3002); }));
  EXPECT_EQ(count("POST", ProductRepository::kItemsPath), 1);
  const QJsonObject body = QJsonDocument::fromJson(backend().requestLog().value(0).body).object();
  // Other requests may stand in the log beside the save, so the POST is picked out by its method.
  // Both items must be in it, in the order of the rows, although different fields were edited in
  // each.
  for (const be::LoggedRequest& r : backend().requestLog())
    if (r.method == "POST") {
      const QJsonArray items = QJsonDocument::fromJson(r.body).object().value("productItems").toArray();
      ASSERT_EQ(items.size(), 2);
      EXPECT_EQ(items[0].toObject().value("price").toInt(), 250000);
      EXPECT_EQ(items[1].toObject().value("quantity").toInt(), 7);
      EXPECT_EQ(items[1].toObject().value("conditionStatus").toInt(), 2);
      EXPECT_EQ(items[1].toObject().value("conditionDescription").toString(), QStringLiteral("خراش روی جعبه"));
    }
  EXPECT_EQ(lastToast(), QStringLiteral("اطلاعات محصول و همه تنوع\u200cها ذخیره شد."));
  Q_UNUSED(body);
}

TEST_F(ProductsPageTest, TheSheetChecksEveryRowBeforeItCloses) {
  ProductsPage* page = openPage();
  EditProductItemSheet* sheet = openSheet(page, 3002);
  ASSERT_TRUE(sheet);
  struct Case {
    const char* name;
    QString price0, quantity0, price1, quantity1;
    std::optional<QString> toast;
  };
  // The number in the message counts rows from 1, so row 2 is rows()[1].
  const QString row2 = QStringLiteral("مقادیر تنوع 2 معتبر نیست؛ قیمت باید مثبت و موجودی صفر یا بیشتر باشد.");
  // The bad value sits in one row at a time and the other row is valid, so the message must name
  // the right one. The price must be above 0, while the stock may be 0 but neither negative nor
  // fractional.
  const Case cases[] = {
      {"a zero price in row 2", "480000", "1", "0", "1", row2},
      {"an empty price", "", "1", "1000", "1", QStringLiteral("مقادیر تنوع 1 معتبر نیست؛ قیمت باید مثبت و موجودی صفر یا بیشتر باشد.")},
      {"a negative stock", "1000", "1", "1000", "-1", row2},
      {"a decimal stock", "1000", "1", "1000", "1.5", row2},
  };
  for (const Case& c : cases) {
    type(sheet->rows()[0].price, c.price0);
    type(sheet->rows()[0].quantity, c.quantity0);
    type(sheet->rows()[1].price, c.price1);
    type(sheet->rows()[1].quantity, c.quantity1);
    // save() returns no list when a row is refused. The sheet stays open, so the next case can
    // type over the values of this one.
    EXPECT_FALSE(sheet->save()) << c.name;
    EXPECT_EQ(lastToast(), *c.toast) << c.name;
  }
  // Persian digits and the Arabic separator; a stock of 0.
  type(sheet->rows()[0].price, QStringLiteral("۴۸۰٬۰۰۰"));
  type(sheet->rows()[0].quantity, QStringLiteral("0"));
  type(sheet->rows()[1].price, QStringLiteral("1,000"));
  type(sheet->rows()[1].quantity, QStringLiteral("3"));
  // All prices and stocks are valid now, so the damaged status without a description is what stops
  // the save. Going back to chip 0 below removes that need and the same rows are accepted.
  sheet->rows()[0].conditionFields->statusChips()[1]->tapped();
  EXPECT_FALSE(sheet->save());
  EXPECT_EQ(lastToast(), QStringLiteral("تنوع 1: توضیح آسیب را بنویسید."));
  EXPECT_TRUE(sheet->showErrors());
  EXPECT_FALSE(sheet->rows()[1].conditionFields->descriptionField()->isVisibleTo(sheet));
  sheet->rows()[0].conditionFields->statusChips()[0]->tapped();
  const std::optional<QList<SellerProductItem>> saved = sheet->save();
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)[0].price, 480000);
  // The price typed is stored as the base price too: 480000 in both.
  EXPECT_EQ((*saved)[0].basePrice, 480000);
  EXPECT_EQ((*saved)[0].quantity, 0);
  EXPECT_EQ((*saved)[1].price, 1000);
  // A single item gets a label without a number; from several items on, the label says how many
  // are saved.
  EXPECT_EQ(EditProductItemSheet::saveLabel(1), QStringLiteral("ذخیره تغییرات محصول"));
  EXPECT_EQ(EditProductItemSheet::saveLabel(4), QStringLiteral("ذخیره 4 تنوع محصول"));
  // Closing without saving sends nothing and still releases the product.
  backend().clearRequestLog();
  host_->dismissTop();
  EXPECT_TRUE(test::waitUntil([&] { return !page->isOpening(3002); }));
  EXPECT_EQ(count("POST", ProductRepository::kItemsPath), 0);
}

// The sheet's save under every fault: one arrival a press, the sheet open with what was typed
// until the server holds it, and a second press after a lost answer stores nothing more.
TEST_F(ProductsPageTest, TheSheetSaveUnderEveryWriteFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // Starts each fault from the seeded store. Otherwise the 33 stored in one round would still be
    // there in the next and look like a successful save.
    backend().reset();
    signInAs(QStringLiteral("seller"));
    host_->toasts.clear();
    // This fault concerns a user acting for another provider, so the round enters such a
    // membership before the page is opened; it is left again at the end.
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    ProductsPage* page = openPage();
    EditProductItemSheet* sheet = openSheet(page, 3001);
    ASSERT_TRUE(sheet);
    type(sheet->rows()[0].quantity, QStringLiteral("33"));
    backend().clearRequestLog();
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), ProductRepository::kItemsPath);
    // A successful save closes the sheet, which may delete it while the wait is still running. The
    // guarded pointer turns null then, and the wait takes that as finished.
    QPointer<EditProductItemSheet> alive(sheet);
    sheet->submit();
    EXPECT_TRUE(test::waitUntil([&] { return !alive || !alive->storing(); }));
    // The two faults after which the new quantity is in the store: one saves it and loses the
    // answer, the other gets through on a second request. That is why a renewal counts 2 POSTs and
    // the others 1.
    const bool landed = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(count("POST", ProductRepository::kItemsPath), fault == test::WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(host_->layerCount(), landed ? 0 : 1);
    // Looks into the backend's own table, not the page's state. A missing record becomes an empty
    // object with quantity 0, which can't be mistaken for 33.
    const auto stored = backend().store().byId(QStringLiteral("seller_product_items"), 60001).value_or(QJsonObject());
    EXPECT_EQ(stored.value("quantity").toInt() == 33, landed);
    if (!landed) {
      // After a failure the sheet is still the top layer and keeps the typed 33, so the user can
      // press save again. It is dismissed by hand here, because otherwise the product would stay
      // busy.
      EXPECT_EQ(alive->rows()[0].quantity->text(), QStringLiteral("33"));
      EXPECT_FALSE(lastToast().isEmpty());
      host_->dismissTop();
    }
    acting_.exit();
    EXPECT_TRUE(test::waitUntil([&] { return !page->isOpening(3001); }));
    // The page is deleted before the next round opens another in the same window, and only after
    // its edit sequence has ended.
    delete page;
  }
}

TEST_F(ProductsPageTest, ThePhotoSectionSendsAndWithdraws) {
  QTemporaryDir dir;
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString photo = dir.filePath(QStringLiteral("photo.png"));
  // The chooser hands over a path, so a real image has to lie on disk. The temporary directory
  // lives until the end of the test and so covers both sends.
  ASSERT_TRUE(image.save(photo));
  chooser_.answer = {photo};
  auto repository = std::make_shared<ProductImageSuggestionRepository>(http());
  int changes = 0;
  // Counts how often the section reports a change. It is a coroutine because the section expects a
  // task, and it finishes at once.
  const auto changed = [&]() -> QCoro::Task<void> {
    ++changes;
    co_return;
  };
  // Product 3004 has a pending proposal: change and withdraw are offered.
  ProductImageSuggestionSection pending(repository, 3004, changed, false, backend().fileUrl());
  pending.setParent(window_.get());
  EXPECT_TRUE(test::waitUntil([&] { return !pending.loading(); }));
  EXPECT_EQ(pending.sendLabel(), QStringLiteral("تغییر عکس"));
  ASSERT_TRUE(pending.withdrawButton());
  test::runTask(pending.withdraw());
  // After the withdrawal no suggestion is left: the label returns to the first offer, the withdraw
  // button is gone and the owner has been told once.
  EXPECT_FALSE(pending.latest());
  EXPECT_EQ(pending.sendLabel(), QStringLiteral("ارسال عکس برای این محصول"));
  EXPECT_FALSE(pending.withdrawButton());
  EXPECT_EQ(changes, 1);

  struct Case {
    qint64 product;
    bool hasImage;
    QString label;
    bool reason;
  };
  const Case cases[] = {
      {3011, true, QStringLiteral("عکس بهتری دارید؟ پیشنهاد دهید"), false},  // approved
      {3018, false, QStringLiteral("ارسال عکس دیگر"), true},                  // rejected with a reason
      {3025, false, QStringLiteral("ارسال عکس دیگر"), false},                 // rejected without one
  };
  for (const Case& c : cases) {
    ProductImageSuggestionSection section(repository, c.product, changed, c.hasImage, backend().fileUrl());
    EXPECT_TRUE(test::waitUntil([&] { return !section.loading(); }));
    EXPECT_EQ(section.sendLabel(), c.label) << c.product;
    EXPECT_EQ(bool(section.findChild<QWidget*>("suggestionRejection")), c.reason) << c.product;
    // A rejected photo is shown beside its badge; an approved one is the product's picture now.
    EXPECT_EQ(bool(section.findChild<QWidget*>("suggestionThumbnail")), c.product == 3018) << c.product;
  }

  // A send: one POST, the pending badge, the change callback.
  backend().clearRequestLog();
  // The scripted chooser answers with the prepared photo, so no dialog opens. The section is the
  // one whose suggestion was withdrawn above, so this send begins without a pending one.
  test::runTask(pending.send());
  EXPECT_EQ(count("POST", ProductImageSuggestionRepository::kPath), 1);
  ASSERT_TRUE(pending.latest());
  EXPECT_EQ(pending.latest()->status, ImageSuggestionStatus::pending);
  EXPECT_EQ(lastToast(), QStringLiteral("عکس پیشنهادی ارسال شد و بعد از بررسی تیم بریول جایگزین می\u200cشود."));
  // A refused send shows the server's text and leaves the section usable.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), ProductImageSuggestionRepository::kPath, 429, QJsonObject{{"isSuccess", false}}));
  test::runTask(pending.send());

  // The answer has status 429 and no message in its body, so the toast is the repository's
  // kTooMany text. The section must also drop its busy state, or no further send would be
  // possible.
  EXPECT_EQ(lastToast(), ProductImageSuggestionRepository::kTooMany);
  EXPECT_FALSE(pending.busy());
}

TEST_F(ProductsPageTest, ResumingReloadsAndTheHeaderActionOpensTheCatalogue) {
  ProductsPage* page = openPage();
  backend().clearRequestLog();
  // A reload belongs to the return from hidden to active, so both states are set in turn. It must
  // fetch the products and the photo suggestions once each.
  lifecycle_.setState(Qt::ApplicationHidden);
  lifecycle_.setState(Qt::ApplicationActive);
  EXPECT_TRUE(test::waitUntil([&] { return count("GET", ProductRepository::kItemsPath) == 1; }));
  EXPECT_TRUE(test::waitUntil([&] { return count("GET", ProductImageSuggestionRepository::kPath) == 1; }));
  test::runTask(page->openCatalog());
  EXPECT_EQ(pushed_, QStringList{QStringLiteral("/catalog")});
  // The push seam returns at once, so the page carries on as after a closed catalogue and loads
  // the products again: the second request since the log was cleared.
  EXPECT_TRUE(test::waitUntil([&] { return count("GET", ProductRepository::kItemsPath) == 2; }));
  // A failed load shows the error and its retry.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), ProductRepository::kItemsPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "فروشگاه بسته است."}}}}}));
  test::runTask(page->cubit().loadProducts());
  // The HTTP status was 200; isSuccess being false makes it a failure, and the message shown is
  // the one from the response body.
  EXPECT_EQ(textOf(page, "productsErrorMessage"), QStringLiteral("فروشگاه بسته است."));
  // Retrying goes through the button's own signal. It ends in the loaded state, so the fault
  // answered the one failed request and does not stay in force.
  page->findChild<AppButton*>("productsRetry")->pressed();
  EXPECT_TRUE(test::waitUntil([&] { return page->cubit().state().kind == ProductsState::Kind::loaded; }));
}

}  // namespace
}  // namespace brivel
