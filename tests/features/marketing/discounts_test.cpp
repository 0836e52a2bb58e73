/*
 * Checks marketing discounts from their JSON records up to the page. The first tests feed literal
 * values to the parsers, the draft writer, the target merge and the repository's static readers.
 * The rest share a fixture that signs a seller in to a test back end, and they compare what the
 * cubit, sheet or page reports with the rows and request log held there. Tests that loop over
 * cases reset the back end before signing in again. runTask drives a coroutine to its end; a task
 * that waits for a dialog is started first, the dialog is answered, and then the task is finished.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>

#include "app/core/network/api_failure.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/marketing/data/discount_repository.h"
#include "app/features/marketing/presentation/cubit/discounts_cubit.h"
#include "app/features/marketing/presentation/pages/discount_form_sheet.h"
#include "app/features/marketing/presentation/pages/discounts_page.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;

// Text that does not parse, or whose top level is an array, gives an empty object here and no
// error. A typo in a literal therefore shows up as a record full of defaults.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// --- Records ----------------------------------------------------------------------------------

TEST(Discount, ReadsEachFieldByItsRule) {
  struct Case {
    const char* name;
    const char* json;
    std::function<bool(const Discount&)> holds;
  };
  // Covers the tolerant side of the parser. Numbers may come as text or with a fraction, so "12"
  // reads as 12 and 20.9 as 20, while an id such as "x" counts as absent. A missing or null active
  // means on, and the text false turns it off whatever its case or surrounding blanks. A typeId
  // outside the known scopes leaves scope() empty and does not fail the record.
  const Case cases[] = {
      {"defaults", "{}", [](const Discount& d) { return d.id == 0 && d.percent == 0 && d.active && !d.typeId && !d.scope() && !d.endDate && !d.targetName; }},
      {"numbers as text and truncated", R"({"id":"12","percent":20.9,"discountGroupId":"x"})",
       [](const Discount& d) { return d.id == 12 && d.percent == 20 && !d.discountGroupId; }},
      {"active null", R"({"active":null})", [](const Discount& d) { return d.active; }},
      {"active as the text false", R"({"active":"false"})", [](const Discount& d) { return !d.active; }},
      {"active as the text FALSE", R"({"active":" FALSE "})", [](const Discount& d) { return !d.active; }},
      {"active as the text True", R"({"active":"True"})", [](const Discount& d) { return d.active; }},
      {"active false", R"({"active":false})", [](const Discount& d) { return !d.active; }},
      {"typeId 94 has no scope", R"({"typeId":94})", [](const Discount& d) { return !d.scope(); }},
      {"typeId 100 has no scope", R"({"typeId":100})", [](const Discount& d) { return !d.scope(); }},
      {"typeId 99 is a variety", R"({"typeId":"99","productItemId":5})",
       [](const Discount& d) { return d.scope() == DiscountScope::productItem && d.targetId() == 5; }},
      {"the item's name first", R"({"productItem":{"name":"تنوع"},"product":{"name":"محصول"}})", [](const Discount& d) { return d.targetName == "تنوع"; }},
      {"the item's product next", R"({"productItem":{"name":null,"product":{"label":" غذا "}},"brand":{"name":"برند"}})",
       [](const Discount& d) { return d.targetName == "غذا"; }},
      {"a blank product name does not try its label", R"({"product":{"name":"  ","label":"x"},"brand":{"name":"پت‌نوا"}})",
       [](const Discount& d) { return d.targetName == "پت‌نوا"; }},
      {"a target that is no object", R"({"category":"غذا"})", [](const Discount& d) { return !d.targetName; }},
      {"the group by its label", R"({"discountGroup":{"label":"فصل"}})", [](const Discount& d) { return d.groupName == "فصل"; }},
      {"an unreadable end", R"({"endDate":"فردا"})", [](const Discount& d) { return !d.endDate && !d.lastActiveDay(); }},
  };
  // The predicates return a plain bool, so the case name is what identifies a failing row in the
  // output.
  for (const Case& c : cases) EXPECT_TRUE(c.holds(Discount::parseJson(json(c.json)))) << c.name;
}

// The stored end is exclusive: it names the first day the discount no longer runs. The date is
// taken as written, with no shift between zones. 2026-03-20T22:00:00Z is already 21 March in
// Tehran, yet its last day is 19 March, one day before the written 20th. The other rows cross a
// month, a leap February and a year.
TEST(Discount, LastDayIsTheDayBeforeTheStoredEnd) {
  const struct {
    const char* end;
    QDate last;
  } cases[] = {
      {"2026-03-21T00:00:00", QDate(2026, 3, 20)},
      {"2026-03-01T00:00:00", QDate(2026, 2, 28)},
      {"2028-03-01T00:00:00", QDate(2028, 2, 29)},
      {"2027-01-01T00:00:00", QDate(2026, 12, 31)},
      {"2026-03-21T00:00:00Z", QDate(2026, 3, 20)},
      {"2026-03-20T22:00:00Z", QDate(2026, 3, 19)},
      {"2026-03-21T00:00:00.5+03:30", QDate(2026, 3, 20)},
  };
  for (const auto& c : cases) {
    const Discount d = Discount::parseJson(QJsonObject{{"endDate", c.end}});
    EXPECT_EQ(d.lastActiveDay(), c.last) << c.end;
  }
  const Discount d = Discount::parseJson(QJsonObject{{"endDate", "2026-03-21T00:00:00"}});
  // Tehran midnight is 20:30 UTC the day before.
  EXPECT_FALSE(d.isExpired(QDateTime(QDate(2026, 3, 20), QTime(20, 29), Qt::UTC)));
  // The end instant itself already counts as expired, so the comparison includes its boundary.
  EXPECT_TRUE(d.isExpired(QDateTime(QDate(2026, 3, 20), QTime(20, 30), Qt::UTC)));
  // A discount without an end date does not expire, even when asked about a moment decades ahead.
  EXPECT_FALSE(Discount().isExpired(QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC)));
}

// The bodies are compared byte for byte, so key order and the presence of each key are part of the
// contract. A store-wide draft writes all four target keys as null; the drafts for a brand,
// variety or category write the one key of their scope. The end goes out as the day after the last
// active day: a last day of 31 December 2026 becomes 2027-01-01.
TEST(DiscountDraft, WritesTheBodyInTheServersOrder) {
  const struct {
    const char* name;
    DiscountDraft draft;
    const char* body;
  } cases[] = {
      {"store wide, no end", {DiscountScope::store, 71, 10, true, std::nullopt, std::nullopt},
       R"({"typeId":95,"discountGroupId":71,"percent":10,"endDate":null,"active":true,"categoryId":null,"brandId":null,"productId":null,"productItemId":null})"},
      {"a brand, ending after 20 March", {DiscountScope::brand, 72, 8, false, QDate(2026, 3, 20), 4},
       R"({"typeId":97,"discountGroupId":72,"percent":8,"endDate":"2026-03-21","active":false,"brandId":4})"},
      {"a variety, last day 31 December", {DiscountScope::productItem, 71, 12, true, QDate(2026, 12, 31), 60002},
       R"({"typeId":99,"discountGroupId":71,"percent":12,"endDate":"2027-01-01","active":true,"productItemId":60002})"},
      {"a category, last day 31 January", {DiscountScope::category, 71, 5, true, QDate(2026, 1, 31), 111},
       R"({"typeId":96,"discountGroupId":71,"percent":5,"endDate":"2026-02-01","active":true,"categoryId":111})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.draft.toJson(), QByteArray(c.body)) << c.name;

  // A listed discount with the draft's scope, target, group, percent and end is the draft's.
  const DiscountDraft brand{DiscountScope::brand, 72, 8, true, QDate(2026, 3, 20), 4};
  const Discount listed = Discount::parseJson(json(R"({"id":9,"typeId":97,"discountGroupId":72,"percent":8,"brandId":4,"endDate":"2026-03-21T00:00:00"})"));
  EXPECT_TRUE(brand.describes(listed));
  // These rows differ from the draft in one respect at a time: another brand, another percent, no
  // end, another scope. The last one carries the same target number 4, but as a category, so equal
  // ids under different scopes must not match.
  for (const char* other : {R"({"typeId":97,"discountGroupId":72,"percent":8,"brandId":5,"endDate":"2026-03-21T00:00:00"})",
                            R"({"typeId":97,"discountGroupId":72,"percent":9,"brandId":4,"endDate":"2026-03-21T00:00:00"})",
                            R"({"typeId":97,"discountGroupId":72,"percent":8,"brandId":4})",
                            R"({"typeId":96,"discountGroupId":72,"percent":8,"categoryId":4,"endDate":"2026-03-21T00:00:00"})"})
    EXPECT_FALSE(brand.describes(Discount::parseJson(json(other)))) << other;
}

// Persian and Arabic digits read like Latin ones, and one percent sign may follow directly after
// the digits. "20%" gives 20, while "20 %" with a blank between is refused, as are fractions and
// signs. The range is not judged here: 0 and 100 parse, and it is the form that turns them down.
TEST(DiscountDraft, ReadsOnlyWholePercents) {
  const struct {
    const char* text;
    std::optional<qint64> value;
  } cases[] = {
      {"20", 20}, {" ۲۰ ", 20}, {"٢٠", 20}, {"20%", 20}, {"۲۰٪", 20}, {"0", 0}, {"100", 100},
      {"1.5", std::nullopt}, {"12.5", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt}, {"%", std::nullopt}, {"2 0", std::nullopt},
      {"20 %", std::nullopt}, {"x20", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDiscountPercent(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Two groups parsed from differently typed JSON, id "7" against 7 and active "false" against
// false, must be equal and hash alike, or a set or hash keyed by group would hold both. The name
// keeps its blanks, which is why toString shows two spaces before it.
TEST(DiscountGroup, IsAValueNamedByItsLabelRule) {
  const DiscountGroup a = DiscountGroup::parseJson(json(R"({"id":"7","name":" فصل ","active":"false"})"));
  EXPECT_EQ(a.name, " فصل ") << "kept as sent";
  EXPECT_FALSE(a.active);
  EXPECT_EQ(a, DiscountGroup::parseJson(json(R"({"id":7,"name":" فصل ","active":false})")));
  EXPECT_EQ(qHash(a), qHash(DiscountGroup::parseJson(json(R"({"id":7,"name":" فصل ","active":false})"))));
  EXPECT_EQ(a.toString(), "DiscountGroup(id: 7, name:  فصل , label: null, active: false)");
  EXPECT_EQ(discountGroupLabel(DiscountGroup::parseJson(json(R"({"id":3,"label":"حراج"})"))), "حراج");
  // With neither a name nor a label to show, the text is built from the id.
  EXPECT_EQ(discountGroupLabel(DiscountGroup::parseJson(json(R"({"id":3,"name":"","label":""})"))), "گروه 3");
}

// --- The target merge over recorded rows -------------------------------------------------------

TEST(DiscountTargetMerge, MergesNamesDetailsAndOrder) {
  // The calls follow the order the merge needs: store items first, then the ids it wants details
  // for, then those details, then the category names still open, and last the result.
  DiscountTargetMerge merge;
  // Four ways an item can describe its product: category and brand as named objects, as bare ids,
  // as a categories list with one nested entry, and with no productId, so that the id comes from
  // the product itself. The fourth has a blank name and no category.
  QList<QJsonObject> items{
      json(R"({"productId":1,"product":{"name":"غذا","category":{"id":10,"name":"خشک"},"brand":{"id":5,"name":"پت‌نوا"}}})"),
      json(R"({"productId":2,"product":{"name":"Alpha","categoryId":10,"brandId":6}})"),
      json(R"({"productId":3,"product":{"name":"قلاده","categories":[{"id":11},{"category":{"id":12,"name":"لوازم"}}]},"brand":{"id":7,"name":" "}})"),
      json(R"({"product":{"id":4,"name":"  "}})"),
  };
  // Adds products 100 to 140, none with a category. Together with product 4 that makes 42
  // candidates for a detail lookup, enough to pass the limit.
  for (int i = 0; i < 41; ++i) items << QJsonObject{{"productId", 100 + i}, {"product", QJsonObject{{"name", QStringLiteral("بی‌دسته %1").arg(i)}}}};
  // Repeats product 140, which must not add a second entry to the lookups or to the products
  // offered.
  items << items.last();
  merge.addStoreItems(items);
  const QList<qint64> ids = merge.detailIds();
  ASSERT_EQ(ids.size(), DiscountTargetMerge::kMaxDetails) << "the 41st product is not looked up, and repeats once";
  // Products 1 to 3 already have a category id, so the first one to look up is 4. Product 140
  // comes last and falls beyond the limit.
  EXPECT_EQ(ids.first(), 4);
  EXPECT_FALSE(ids.contains(140));

  // Details are matched to ids by position: details[0] belongs to product 4 and details[1] to
  // product 100. The list must be as long as the ids, and the entries left empty add nothing.
  QList<QJsonObject> details(ids.size());
  details[0] = json(R"({"category":{"id":13,"name":"اسباب‌بازی"}})");
  details[1] = json(R"({"categories":[{"id":10}]})");  // replaces the known name by none
  merge.addDetails(details);
  ASSERT_TRUE(merge.lacksCategoryNames());
  // Category 11 came without a name and gets one here. Category 10 lost its name to the detail
  // above, and a blank does not count as a new one, so 10 drops out of the result.
  merge.addCategoryNames({{11, "گردن‌بند"}, {10, " "}});
  const DiscountTargets t = merge.result();

  QStringList products, categories, brands;
  for (const DiscountTarget& x : t.products) products << x.name;
  for (const DiscountTarget& x : t.categories) categories << x.name;
  for (const DiscountTarget& x : t.brands) brands << x.name;
  EXPECT_EQ(products.first(), "Alpha") << "plain code-unit order puts Latin first";
  EXPECT_FALSE(products.contains("  ")) << "an unnamed product is not offered";
  // Products 1, 2 and 3 plus the 41 without a category. Product 4 is missing for its blank name,
  // and the repeated 140 counts once.
  EXPECT_EQ(products.size(), 3 + 41);
  // Code units, not Persian collation: "ل" (U+0644) sorts before "گ" (U+06AF).
  EXPECT_EQ(categories, (QStringList{"اسباب‌بازی", "لوازم", "گردن‌بند"})) << "10 lost its name to the detail and none came back";
  // Brand 6 came as a bare id and brand 7 with a blank name, so neither can be offered.
  EXPECT_EQ(brands, QStringList{"پت‌نوا"});
  // Targets are equal by id alone; the name takes no part in the comparison.
  EXPECT_EQ((DiscountTarget{1, "a"}), (DiscountTarget{1, "b"}));
}

// A list may sit in data, in list or items below data, or in list or items at the top. Entries
// that are no objects are skipped, so [{"id":1},{"id":2},3] gives two rows. A bare array at the
// top level and a data that is no list both give none.
TEST(DiscountRepository, ReadsEveryListShape) {
  const struct {
    const char* body;
    int rows;
  } cases[] = {
      {R"({"data":[{"id":1},{"id":2},3]})", 2},  {R"({"data":{"list":[{"id":1}]}})", 1}, {R"({"data":{"items":[{"id":1},{"id":2}]}})", 2},
      {R"({"list":[{"id":1}]})", 1},              {R"({"items":[{"id":1}]})", 1},         {R"({"data":5})", 0},
      {R"([{"id":1}])", 0},
  };
  // A top-level array is passed on as an array value, since json() would turn it into an empty
  // object and the last case would then prove nothing.
  for (const auto& c : cases) EXPECT_EQ(DiscountRepository::collectListMaps(QJsonDocument::fromJson(c.body).isArray() ? QJsonValue(QJsonDocument::fromJson(c.body).array()) : QJsonValue(json(c.body))).size(), c.rows) << c.body;

  // Gives the message of the failure thrown, or nullopt when the body passes. Another type of
  // exception is not caught and fails the test.
  const auto messageOf = [](const char* body) -> std::optional<QString> {
    try {
      DiscountRepository::throwIfFailed(json(body));
    } catch (const ApiException& e) {
      return e.message();
    }
    return std::nullopt;
  };
  // The sentence comes from the first entry of messages, item1 before item2. With no entry there,
  // the general text is used and a top-level message field is ignored. Failure takes an explicit
  // isSuccess of false: the last body has messages but lacks that flag, so it passes.
  EXPECT_EQ(messageOf(R"({"isSuccess":false,"messages":[{"item1":"سقف درصد ۱۲ است"}]})"), "سقف درصد ۱۲ است");
  EXPECT_EQ(messageOf(R"({"isSuccess":false,"messages":[{"item1":null,"item2":"دوم"}]})"), "دوم");
  EXPECT_EQ(messageOf(R"({"isSuccess":false,"messages":[]})"), DiscountRepository::kFailed);
  EXPECT_EQ(messageOf(R"({"isSuccess":false,"message":"نادیده"})"), DiscountRepository::kFailed);
  EXPECT_EQ(messageOf(R"({"messages":[{"item1":"x"}]})"), std::nullopt);
}

// --- Over the stand-in back end ---------------------------------------------------------------

class DiscountsTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
  }
  // Counts log entries by exact method and path since the log was last cleared or reset. Queries
  // are not looked at, and a request sent twice counts twice, which the fault tests rely on.
  int requests(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) ++n;
    return n;
  }
  // Rows of store 501 read straight from the back end, so a write can be checked without trusting
  // what the client reports. Rows of other stores do not disturb the counts.
  QList<QJsonObject> stored() const {
    return backend().store().where(QStringLiteral("seller_discounts"), [](const QJsonObject& r) { return r.value("storeId").toInt() == 501; });
  }
  std::shared_ptr<DiscountRepository> repository() { return std::make_shared<DiscountRepository>(http()); }
  // The state must be loaded, because the pointer is not checked. The returned reference points
  // into the cubit's own list, so a discount needed across later loads is copied by the caller. A
  // missing id marks the test as failed but lets it run on.
  const Discount& listed(const DiscountsCubit& cubit, qint64 id) {
    for (const Discount& d : *cubit.state().loaded()->discounts)
      if (d.id == id) return d;
    // Static so that the reference returned for a missing id stays valid after the call.
    static const Discount none;
    ADD_FAILURE() << "discount " << id << " not listed";
    return none;
  }
  // Holds time at noon, local time, on 21 March 2026. Expiry and the near-end mark on the page are
  // measured from here, so the results do not depend on the day the tests run.
  test::ManualClock clock_{QDateTime(QDate(2026, 3, 21), QTime(12, 0))};
};

using DiscountRepositoryTest = DiscountsTest;
using DiscountsCubitTest = DiscountsTest;
using DiscountFormSheetTest = DiscountsTest;

TEST_F(DiscountRepositoryTest, ListsWritesAndRefusals) {
  const auto repo = repository();
  const QList<Discount> available = runTask(repo->getDiscounts(true));
  const QList<Discount> all = runTask(repo->getDiscounts(false));
  // Holds because the seeded store has at least one discount the available list leaves out. The
  // filter test below needs this difference too, to tell the two lists apart by size.
  EXPECT_LT(available.size(), all.size());
  const QList<be::LoggedRequest> log = backend().requestLog();
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[0].query.contains(qMakePair(QStringLiteral("available"), QStringLiteral("true"))));
  // The full list is asked for by leaving the parameter out, not by sending it as false.
  EXPECT_FALSE(std::any_of(log[1].query.begin(), log[1].query.end(), [](const auto& q) { return q.first == "available"; }));
  const auto groups = runTask(repo->getGroups());
  EXPECT_EQ(groups.size(), 3);

  // Cleared so that first() below is the delete itself and not one of the reads above.
  backend().clearRequestLog();
  runTask(repo->deleteDiscount(8801));
  const be::LoggedRequest del = backend().requestLog().first();
  EXPECT_EQ(del.method, "DELETE");
  EXPECT_TRUE(del.query.isEmpty());
  // The id of the discount travels in the body of the DELETE, while the query stays empty.
  EXPECT_EQ(del.body, R"({"id":8801})");

  // A refusal fails a write with the server's sentence; a refused list is no empty list.
  const DiscountDraft tooMuch{DiscountScope::store, 71, 120, true, std::nullopt, std::nullopt};
  try {
    runTask(repo->createDiscount(tooMuch));
    ADD_FAILURE() << "a percent of 120 was taken";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.message(), "درصد تخفیف باید بین ۱ تا ۹۹ باشد.");
  }
  // The refusal arrives with status 200 and is told by the body alone. The cubit must end in its
  // Error state with the server's sentence; reading this as a success would show a store without
  // discounts.
  backend().addFault(be::FaultRule::jsonBody("GET", DiscountRepository::kDiscountPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "فروشگاه تعلیق است"}}}}}));
  DiscountsCubit cubit(repo);
  runTask(cubit.load());
  ASSERT_TRUE(std::holds_alternative<DiscountsState::Error>(cubit.state().value));
  EXPECT_EQ(std::get<DiscountsState::Error>(cubit.state().value).message, "فروشگاه تعلیق است");
}

// Acting for another provider's store: its discounts are that store's, listed with the section's
// View key and written only with its Manage key; a provider the account is no member of, or a
// membership without the section, is refused everything.
TEST_F(DiscountRepositoryTest, ActingForAStoreNeedsItsRightsAndWorksOnThatStore) {
  struct Case {
    const char* name;
    QStringList keys;
    qint64 provider;
    bool lists;
    bool writes;
  };
  const Case cases[] = {
      {"view only", {"Store.Discount.View"}, 240, true, false},
      {"manage", {"Store.Discount.View", "Store.Discount.Manage"}, 240, true, true},
      {"no discount section", {"Store.Order.View", "Store.Order.Manage"}, 240, false, false},
      {"no member", {"Store.Discount.View", "Store.Discount.Manage"}, 999, false, false},
  };
  // Judges a call by the status the back end logged, whether or not the client threw. This works
  // because the call's own request is the last one in the log when the task ends. The task is
  // taken by value and moved on, since running it consumes it.
  const auto statusOf = [this](auto task) {
    try {
      runTask(std::move(task));
    } catch (const std::exception&) {
    }
    return backend().requestLog().last().status;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().reset();
    signInAs(QStringLiteral("multi"));
    const auto row = [&](qint64 store, int percent) {
      return be::Store::idOf(backend().store().insert("seller_discounts", QJsonObject{{"storeId", store}, {"typeId", 95}, {"discountGroupId", 71},
                                                                                      {"percent", percent}, {"active", true}}));
    };
    // One discount belongs to store 77, the one acted for, and one to store 502, the account's
    // own. Having both lets the checks below tell which store a call really reached.
    const qint64 theirs = row(77, 12);
    const qint64 own = row(502, 13);
    QString error;
    // The back end's membership does not depend on c.provider; that number goes into the client's
    // acting record below. In the last case the client therefore claims provider 999 with full
    // keys, and it is the back end that has to refuse.
    ASSERT_TRUE(be::setMembership(backend().state(), QJsonObject{{"account", "multi"}, {"providerUserId", 9002}, {"permissions", QJsonArray::fromStringList(c.keys)}},
                                  &error));
    acting_.enter(ProviderMembership::fromJson(
        QJsonObject{{"providerId", c.provider}, {"providerUserId", 9002}, {"permissions", QJsonArray::fromStringList(c.keys)}, {"scopes", QJsonArray{"Store"}}}));
    const auto repo = repository();
    // Gives -1 once the row is gone, so one comparison covers both whose discount it is and
    // whether it still exists.
    const auto storeOf = [this](qint64 id) {
      const auto found = backend().store().byId("seller_discounts", id);
      return found ? found->value("storeId").toInteger() : -1;
    };
    // Counted over all stores, so that a row created in the wrong store would show as well.
    const qsizetype before = backend().store().all("seller_discounts").size();

    QList<Discount> listed;
    try {
      listed = runTask(repo->getDiscounts(false));
    } catch (const std::exception&) {
    }
    // For a refused list the exception is swallowed above and listed stays empty, which by itself
    // looks like a store with no discounts. The logged status makes the difference.
    EXPECT_EQ(backend().requestLog().last().status, c.lists ? 200 : 403);
    if (c.lists) {
      ASSERT_EQ(listed.size(), 1) << "only the acted-for store's discount";
      EXPECT_EQ(listed[0].id, theirs);
    }

    const int expected = c.writes ? 200 : 403;
    EXPECT_EQ(statusOf(repo->createDiscount(DiscountDraft{DiscountScope::store, 71, 9, true, std::nullopt, std::nullopt})), expected);
    EXPECT_EQ(backend().store().all("seller_discounts").size(), before + (c.writes ? 1 : 0));
    // The new row must carry store 77. With 502 here, the discount would have landed in the
    // member's own store.
    if (c.writes) EXPECT_EQ(backend().store().all("seller_discounts").last().value("storeId").toInteger(), 77);
    EXPECT_EQ(statusOf(repo->setActive(theirs, false)), expected);
    // The row was inserted as active, so it reads false after a permitted switch and stays true
    // after a refused one.
    EXPECT_EQ(backend().store().byId("seller_discounts", theirs)->value("active").toBool(), !c.writes);
    // The member's own store is not the one acted for.
    EXPECT_EQ(statusOf(repo->deleteDiscount(own)), expected);
    // With the Manage key the delete above is answered with 200, yet the row stays: an id outside
    // the acted-for store matches nothing there. The status alone would not show this.
    EXPECT_EQ(storeOf(own), 502);
    EXPECT_EQ(statusOf(repo->deleteDiscount(theirs)), expected);
    EXPECT_EQ(storeOf(theirs), c.writes ? -1 : 77);
    acting_.exit();
  }
}

// The seeded store lists two products without their category and one without its brand: only
// those two are looked up, and every target comes back named.
TEST_F(DiscountRepositoryTest, LooksUpOnlyTheProductsListedWithoutACategory) {
  const DiscountTargets targets = runTask(repository()->loadTargets());
  QStringList lookups;
  for (const be::LoggedRequest& r : backend().requestLog())
    if (r.method == "GET" && r.path.startsWith("/api/Product/")) lookups << r.path;
  // Sorted because the order in which the lookups arrive is not part of what is checked.
  lookups.sort();
  EXPECT_EQ(lookups, QStringList({"/api/Product/3008", "/api/Product/3012"}));
  // A target counts only when its id is present and its name is not empty, since the form shows
  // targets by name.
  const auto has = [](const QList<DiscountTarget>& list, qint64 id) {
    return std::any_of(list.begin(), list.end(), [id](const DiscountTarget& t) { return t.id == id && !t.name.isEmpty(); });
  };
  EXPECT_TRUE(has(targets.products, 3020)) << "a product without a brand is still a target";
  for (const qint64 category : {212, 31}) EXPECT_TRUE(has(targets.categories, category)) << category;
  for (const DiscountTarget& t : targets.categories) EXPECT_FALSE(t.name.isEmpty()) << t.id;
}

TEST_F(DiscountsCubitTest, FiltersReloadsAndAppliesOnlyTheNewestLoad) {
  DiscountsCubit cubit(repository());
  QList<DiscountsState> seen;
  QObject::connect(&cubit, &DiscountsCubit::changed, [&](const DiscountsState& s) { seen << s; });
  runTask(cubit.load());
  ASSERT_TRUE(cubit.state().loaded());
  const qsizetype available = cubit.state().loaded()->discounts->size();
  // The filter works on the list already loaded and takes effect at once, so there is no task to
  // run and the state can be read on the next line.
  cubit.setFilter(71);
  EXPECT_EQ(cubit.state().loaded()->groupFilter, 71);
  for (const Discount& d : cubit.state().loaded()->visible()) EXPECT_EQ(d.discountGroupId, 71);
  const qsizetype published = seen.size();
  cubit.setFilter(71);
  EXPECT_EQ(seen.size(), published) << "an equal state is not published";

  // Two availability chips in a row: the first answer must not land.
  backend().addFault(be::FaultRule{.method = "GET", .path = DiscountRepository::kDiscountPath, .delayMs = 400});
  QCoro::Task<void> first = cubit.setAvailableOnly(false);
  QCoro::Task<void> second = cubit.setAvailableOnly(true);
  // Both loads are under way before either is run to its end. The newer one is finished first,
  // then the older one, so its late answer has had the chance to overwrite the state. Had it
  // landed, the list would hold the discounts of every availability and be longer than the
  // available count taken above.
  runTask(std::move(second));
  runTask(std::move(first));
  ASSERT_TRUE(cubit.state().loaded());
  EXPECT_EQ(cubit.state().loaded()->discounts->size(), available);
  EXPECT_EQ(cubit.state().loaded()->groupFilter, 71) << "the availability chip keeps the group filter";
  runTask(cubit.load());
  EXPECT_EQ(cubit.state().loaded()->groupFilter, std::nullopt) << "a plain load clears it";

  EXPECT_TRUE(runTask(cubit.toggleActive(listed(cubit, 8801))));
  EXPECT_EQ(cubit.state().loaded()->toast, "تخفیف غیرفعال شد.");
  // The last request is a read: after the switch is stored, the cubit fetches the list again.
  EXPECT_EQ(backend().requestLog().last().method, "GET");
  // The next checks look for discounts that are off, which the available list can leave out, so
  // the full list is loaded first.
  runTask(cubit.setAvailableOnly(false));
  EXPECT_FALSE(listed(cubit, 8801).active);
  EXPECT_FALSE(listed(cubit, 8804).active) << "the text false reads as off";
  EXPECT_TRUE(runTask(cubit.toggleActive(listed(cubit, 8804))));
  EXPECT_EQ(cubit.state().loaded()->toast, "تخفیف فعال شد.");
  EXPECT_TRUE(listed(cubit, 8804).active);
}

TEST_F(DiscountsCubitTest, AStoredChangeIsASuccessEvenWhenItsFollowUpFails) {
  DiscountsCubit cubit(repository());
  runTask(cubit.load(std::nullopt, false, false));
  // Counted in the back end's rows, not in the cubit's list, because the reload that would update
  // that list is made to fail below.
  const qsizetype before = stored().size();

  // The create is stored, the reload after it fails.
  backend().addFault(be::FaultRule::jsonBody("GET", DiscountRepository::kDiscountPath, 500, QJsonObject{{"isSuccess", false}}));
  const DiscountDraft draft{DiscountScope::store, 73, 7, true, std::nullopt, std::nullopt};
  // The fault concerns GET alone, so the POST goes through and just the reload breaks. The answer
  // has to be true: reporting a failure would invite a second save and a second discount.
  EXPECT_TRUE(runTask(cubit.create(draft)));
  EXPECT_EQ(stored().size(), before + 1);
  const DiscountsState::Loaded* loaded = cubit.state().loaded();
  ASSERT_TRUE(loaded);
  // The state stays Loaded and is no longer busy, and the failed reload appears as a warning that
  // opens with the sentence for a stored discount.
  EXPECT_FALSE(loaded->busy);
  ASSERT_TRUE(loaded->warning);
  EXPECT_TRUE(loaded->warning->startsWith("تخفیف با موفقیت ثبت شد.")) << loaded->warning->toStdString();

  // A re-creation whose delete fails: the new one is stored once, the old one stays listed.
  runTask(cubit.load(std::nullopt, false, false));
  // A copy, because the cubit's list is replaced when the state is loaded again during replace.
  const Discount old = listed(cubit, 8803);
  backend().addFault(be::FaultRule::jsonBody("DELETE", DiscountRepository::kDiscountPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "حذف قفل است"}}}}}));
  const DiscountDraft again{DiscountScope::brand, 72, 9, true, std::nullopt, 1};
  EXPECT_TRUE(runTask(cubit.replace(old, again)));
  // One row from the create above and one from this replacement. The new discount is stored
  // although the old one could not be deleted, so a failure midway leaves one too many and not one
  // too few.
  EXPECT_EQ(stored().size(), before + 2);
  loaded = cubit.state().loaded();
  ASSERT_TRUE(loaded && loaded->warning);
  EXPECT_TRUE(loaded->warning->contains("حذف قفل است"));
  // Called for its side effect: it fails the test if 8803 is no longer in the list.
  listed(cubit, 8803);
  // One POST for each of the two drafts. The failed delete must not cause the new discount to be
  // sent again.
  EXPECT_EQ(requests("POST", DiscountRepository::kDiscountPath), 2);
}

TEST_F(DiscountsCubitTest, EveryWriteArrivesOnceAndTellsTheTruthUnderEachFault) {
  // One kind of write for the fault matrix. The method names the request that gets the fault and
  // is counted; for a re-creation that is the POST, so its DELETE is left undisturbed. storedNow
  // tells from the rows, and where needed from the count before the write, whether the change took
  // hold.
  struct Write {
    const char* name;
    QByteArray method;
    std::function<QCoro::Task<bool>(DiscountsCubit&, const Discount&)> run;
    std::function<bool(const QList<QJsonObject>&, qsizetype before)> storedNow;
  };
  const auto has = [](const QList<QJsonObject>& rows, qint64 id) {
    return std::any_of(rows.begin(), rows.end(), [id](const QJsonObject& r) { return r.value("id").toInteger() == id; });
  };
  const DiscountDraft draft{DiscountScope::category, 71, 11, true, QDate(2026, 4, 1), 111};
  // The conditions also catch a write applied twice. A create must add one row, not two, and a
  // re-creation must leave the count as it was with 8802 gone: one row added, one removed.
  const Write writes[] = {
      {"create", "POST", [draft](DiscountsCubit& c, const Discount&) { return c.create(draft); },
       [](const QList<QJsonObject>& rows, qsizetype before) { return rows.size() == before + 1; }},
      {"switch", "PUT", [](DiscountsCubit& c, const Discount& d) { return c.toggleActive(d); },
       [](const QList<QJsonObject>& rows, qsizetype) {
         // Compares against a JSON false, so a missing field or the text "false" would not pass as
         // switched off.
         return std::any_of(rows.begin(), rows.end(), [](const QJsonObject& r) { return r.value("id").toInteger() == 8802 && r.value("active") == false; });
       }},
      {"delete", "DELETE", [](DiscountsCubit& c, const Discount& d) { return c.remove(d.id); },
       [has](const QList<QJsonObject>& rows, qsizetype) { return !has(rows, 8802); }},
      {"re-create", "POST", [draft](DiscountsCubit& c, const Discount& d) { return c.replace(d, draft); },
       [has](const QList<QJsonObject>& rows, qsizetype before) { return rows.size() == before && !has(rows, 8802); }},
  };
  for (const Write& w : writes)
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      backend().reset();
      signInAs(QStringLiteral("seller"));
      DiscountsCubit cubit(repository());
      runTask(cubit.load(std::nullopt, false, false));
      // The rights are taken away between the list and the write.
      if (fault == test::WriteFault::ActingForbidden)
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
      // Copied before the write, as the same discount is used again for the retry after the list
      // may have been loaded anew.
      const Discount target = listed(cubit, 8802);
      const qsizetype before = stored().size();
      test::addWriteFault(backend(), fault, QString::fromLatin1(w.method), DiscountRepository::kDiscountPath);
      const bool answered = runTask(w.run(cubit, target));
      // Under Renewal the request reaches the back end twice, though the change must be stored
      // once. Under the other faults the client sends it a single time and does not repeat it on
      // its own.
      EXPECT_EQ(requests(w.method, DiscountRepository::kDiscountPath), fault == test::WriteFault::Renewal ? 2 : 1);
      const bool held = w.storedNow(stored(), before);
      // Two faults still end with the change stored: StoredThenLost, where the write took hold in
      // spite of the fault, and Renewal, where the second sending did. In the rest the rows must
      // be untouched, the answer false and a warning set.
      const bool shouldHold = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(held, shouldHold);
      EXPECT_EQ(answered, held) << "the answer is what the server holds";
      const DiscountsState::Loaded* loaded = cubit.state().loaded();
      ASSERT_TRUE(loaded);
      EXPECT_FALSE(loaded->busy);
      EXPECT_EQ(loaded->warning.has_value(), !held);
      if (!held) {
        // The retry stores exactly once more.
        acting_.exit();
        // Counts requests of the write's own method, so for the switch and the delete these are
        // PUT and DELETE. The check after the retry asks for exactly one more.
        const qsizetype posts = requests(w.method, DiscountRepository::kDiscountPath);
        EXPECT_TRUE(runTask(w.run(cubit, target)));
        EXPECT_TRUE(w.storedNow(stored(), before));
        EXPECT_EQ(requests(w.method, DiscountRepository::kDiscountPath), posts + 1);
      }
      acting_.exit();
    }
}

// A group chip keeps the page and fills the cards it has for the chosen discounts: each card
// shows its own discount's state, never one left from the discount it showed before.
TEST_F(DiscountsTest, AGroupChipRefillsTheCardsInPlace) {
  QWidget window;
  test::RecordingOverlayHost host(&window);
  auto* page = new DiscountsPage(DiscountsPageSeams{.client = &http(), .clock = &clock_}, &window);
  // The grid builds the cards that are on screen, so the window is tall enough for the whole list;
  // otherwise the set of shown ids below could fall short of the expected one. The page has its
  // own resize because no layout in the window would stretch it.
  window.resize(1280, 2400);
  page->resize(1280, 2400);
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return page->cubit().state().loaded() != nullptr && !page->cards().isEmpty(); }));
  // Brings in discounts that are off or past their end, so that the switch checks below meet more
  // than active ones.
  runTask(page->cubit().setAvailableOnly(false));
  ASSERT_TRUE(test::waitUntil([&] { return page->cubit().state().loaded() != nullptr && !page->cards().isEmpty(); }));
  QApplication::processEvents();
  // A QPointer turns null when its object is deleted, which is how the loop notices that the chips
  // were built anew instead of kept.
  QPointer<AppChoiceChip> every = page->findChild<AppChoiceChip*>("discountGroupAll");
  ASSERT_TRUE(every);
  const QList<AppChoiceChip*> chips = page->findChildren<AppChoiceChip*>("discountGroupChip");
  ASSERT_EQ(chips.size(), 3);
  const QDateTime nowUtc = clock_.now().toUTC();
  // The order moves between groups and back to the full list, so cards are refilled from a
  // different selection at each step and the number of cards needed can rise as well as fall.
  for (AppChoiceChip* chip : {chips[2], chips[0], every.data(), chips[1], chips[2]}) {
    SCOPED_TRACE(chip->label().toStdString());
    Q_EMIT chip->tapped();
    QApplication::processEvents();
    // A page built again would have deleted the chips it replaced by now.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(every) << "the chips stay";
    EXPECT_TRUE(chip->isSelected());
    QSet<qint64> expected, shown;
    for (const Discount& d : page->cubit().state().loaded()->visible()) expected.insert(d.id);
    for (DiscountCard* card : page->cards()) {
      const Discount& d = card->discount();
      shown.insert(d.id);
      // A card shows an expired discount as off and locks its switch, even when the stored active
      // flag is still true. A card that kept an old value from its previous discount would fail
      // here.
      EXPECT_EQ(card->activeSwitch()->value(), d.active && !d.isExpired(nowUtc)) << d.id;
      EXPECT_EQ(card->activeSwitch()->isEnabled(), !d.isExpired(nowUtc)) << d.id;
      EXPECT_EQ(card->findChild<AppText*>("discountTitle")->text(), discountTitle(d)) << d.id;
      EXPECT_EQ(card->endIsNear(), discountEndIsNear(d, nowUtc, clock_.now().date())) << d.id;
    }
    // Compared as sets of ids, so the order of the cards is not checked.
    EXPECT_EQ(shown, expected);
  }
}

// --- The form sheet ---------------------------------------------------------------------------

TEST_F(DiscountFormSheetTest, ChecksItsValuesAndOpensForARecreation) {
  QList<DiscountDraft> sent;
  // Decides how the next save ends: nullopt stands for success, a text for a failure with that
  // message.
  std::optional<QString> answer;
  // Plays the page's part in saving. It is reached when the form's own checks have passed, so the
  // length of sent also shows how many submits were stopped before it.
  const DiscountSubmit submit = [&](DiscountDraft d) -> QCoro::Task<std::optional<QString>> {
    sent << d;
    const std::optional<QString> copy = answer;  // g++ 12 would move the captured one out
    co_return copy;
  };
  const QList<DiscountGroup> groups{DiscountGroup::parseJson(json(R"({"id":71,"name":"فصل"})")), DiscountGroup::parseJson(json(R"({"id":72,"label":"حراج"})"))};
  {
    // Without groups there is nothing to choose, so the field is disabled and a submit stops at
    // the group. The percent is empty here too, which shows that the group is checked first.
    DiscountFormSheet none(std::nullopt, {}, repository(), submit, &clock_);
    EXPECT_FALSE(none.groupField()->isEnabled());
    runTask(none.submit());
    EXPECT_EQ(none.message(), "گروه تخفیف را انتخاب کنید.");
  }
  DiscountFormSheet sheet(std::nullopt, groups, repository(), submit, &clock_);
  test::RecordingOverlayHost host(&sheet);
  EXPECT_EQ(sheet.scope(), DiscountScope::store);
  EXPECT_TRUE(sheet.active());
  // The group is set before the percents are tried, since a missing group would be reported ahead
  // of them.
  sheet.setGroup(groups[1]);
  // The values 0 and 100 are readable percents but outside what the form takes, while 12.5, -5 and
  // ۱.۵ are not whole percents at all. Both kinds give the same message.
  for (const char* typed : {"0", "100", "12.5", "-5", "۱.۵"}) {
    sheet.percentField()->setText(QString::fromUtf8(typed));
    runTask(sheet.submit());
    EXPECT_EQ(sheet.message(), DiscountFormSheet::kPercentInvalid) << typed;
  }
  EXPECT_TRUE(sent.isEmpty());
  // A valid percent is needed from here on, so that the submits below get as far as the missing
  // target.
  sheet.percentField()->setText(QStringLiteral("۲۰٪"));
  sheet.setScope(DiscountScope::category);
  EXPECT_FALSE(sheet.message()) << "a scope change clears the message";
  runTask(sheet.submit());
  EXPECT_EQ(sheet.message(), "دسته را انتخاب کنید.");
  sheet.setScope(DiscountScope::brand);
  runTask(sheet.submit());
  EXPECT_EQ(sheet.message(), "برند را انتخاب کنید.");

  // A failed save keeps the values and says the page's message; a success closes the sheet.
  sheet.setScope(DiscountScope::store);
  answer = QStringLiteral("سقف درصد ۱۲ است");
  runTask(sheet.submit());
  // This is the first draft to reach the save; the refused submits before it sent nothing. The
  // Persian "۲۰٪" arrives as the number 20.
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].percent, 20);
  EXPECT_EQ(sent[0].discountGroupId, 72);
  EXPECT_EQ(sheet.message().value_or("none").toStdString(), answer->toStdString());
  EXPECT_FALSE(sheet.busy());
  EXPECT_EQ(sheet.percentField()->text(), "20٪") << "kept as entered (the field writes digits in Latin)";

  // A variety with no name, in a group that is not among the offered 71 and 72. The sheet must
  // open with what it has: a general text in place of the target's name, and no group chosen.
  const Discount variety = Discount::parseJson(json(R"({"id":5,"typeId":99,"productItemId":60002,"percent":12,"active":false,"discountGroupId":99,
      "endDate":"2026-04-02T00:00:00"})"));
  DiscountFormSheet again(variety, groups, repository(), submit, &clock_);
  EXPECT_TRUE(again.isEdit());
  EXPECT_EQ(again.scope(), DiscountScope::productItem);
  EXPECT_FALSE(again.group()) << "a group not listed opens unchosen";
  EXPECT_FALSE(again.active());
  // The stored end of 2 April is shown as a last day of 1 April, and the draft at the end of the
  // test turns it back into 2 April. Without both shifts, each re-creation would move the end by a
  // day.
  EXPECT_EQ(again.lastActiveDay(), QDate(2026, 4, 1));
  EXPECT_EQ(again.targetField()->value(), "مورد انتخاب‌شده");
  EXPECT_EQ(again.percentField()->text(), "12");
  again.setGroup(groups[0]);
  answer.reset();
  // validate returns the message to show, so an empty result means the form can be saved.
  EXPECT_FALSE(again.validate()) << "can be saved without picking the variety again";
  EXPECT_EQ(again.draft().toJson(), QByteArray(R"({"typeId":99,"discountGroupId":71,"percent":12,"endDate":"2026-04-02","active":false,"productItemId":60002})"));
}

TEST_F(DiscountFormSheetTest, PicksTargetsFromTheStoresItems) {
  const DiscountSubmit submit = [](DiscountDraft) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  QWidget window;
  test::RecordingOverlayHost host(&window);
  auto* sheet = new DiscountFormSheet(std::nullopt, {}, repository(), submit, &clock_, &window);
  sheet->setScope(DiscountScope::brand);
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Seller/ProductItem", 500, QJsonObject{{"isSuccess", false}}));
  // With the read failing, no picker opens and the task ends by itself, so it can be run straight
  // through. The second attempt below cannot: it waits for an answer.
  runTask(sheet->pickTarget());
  EXPECT_EQ(sheet->message(), DiscountFormSheet::kListFailed);
  const int reads = requests("GET", "/api/Seller/ProductItem");
  // Started without being run to its end, because it stays suspended while the picker is open. The
  // test waits for the layer, answers with the first entry, and then finishes the task.
  QCoro::Task<void> picking = sheet->pickTarget();
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  EXPECT_GT(requests("GET", "/api/Seller/ProductItem"), reads) << "a failed read is forgotten";
  host.answer(0);
  runTask(std::move(picking));
  ASSERT_TRUE(sheet->target());
  EXPECT_FALSE(sheet->target()->name.isEmpty());
  sheet->setScope(DiscountScope::category);
  EXPECT_FALSE(sheet->target()) << "a scope change clears the target";
}

TEST_F(DiscountsTest, ThePageListsSwitchesAndDeletesAfterTheQuestion) {
  QWidget window;
  test::RecordingOverlayHost host(&window);
  auto* page = new DiscountsPage(DiscountsPageSeams{.client = &http(), .clock = &clock_}, &window);
  window.resize(1280, 2400);
  page->resize(1280, 2400);
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return page->cubit().state().loaded() != nullptr && !page->cards().isEmpty(); }));
  // The page loads by itself when it opens; the wait above covers that first list, so the cards
  // can be read here.
  const QList<DiscountCard*> cards = page->cards();
  ASSERT_FALSE(cards.isEmpty());
  // The grid builds the cards on screen; the first one is the newest discount.
  const Discount d = cards.first()->discount();
  EXPECT_EQ(d.id, page->cubit().state().loaded()->discounts->first().id);
  EXPECT_TRUE(discountDeleteQuestion(d).startsWith(QStringLiteral("تخفیف ") + QString::number(d.percent) + QStringLiteral("٪ حذف شود؟")));
  // Dismissing the question must count as a no. The first round proves that no DELETE leaves the
  // client, the second that a confirmed one is sent exactly once.
  QCoro::Task<void> dismissed = page->confirmDelete(d);
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  host.dismissTop();
  runTask(std::move(dismissed));
  EXPECT_EQ(requests("DELETE", DiscountRepository::kDiscountPath), 0);
  QCoro::Task<void> confirmed = page->confirmDelete(d);
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  host.answer(true);
  runTask(std::move(confirmed));
  EXPECT_EQ(requests("DELETE", DiscountRepository::kDiscountPath), 1);
  EXPECT_EQ(page->cubit().state().loaded()->toast, "تخفیف حذف شد.");

  // Offsets are days from today, 21 March, to the stored end, which lies one day after the last
  // active day. An offset of 4 means an end of 25 March and a last day of 24 March, three days
  // ahead and still near; 5 is one day too far. With 0 the discount has already ended, and an
  // expired one is not near its end.
  const struct {
    int offset;
    bool near;
  } ends[] = {{3, true}, {4, true}, {5, false}, {0, false}};
  for (const auto& e : ends) {
    const Discount x = Discount::parseJson(QJsonObject{{"endDate", clock_.now().date().addDays(e.offset).toString(Qt::ISODate) + "T00:00:00"}});
    EXPECT_EQ(discountEndIsNear(x, clock_.now().toUTC(), clock_.now().date()), e.near) << e.offset;
  }
  // A typeId without a known scope falls back to a general word joined with the target's name. For
  // the store-wide typeId 95 the title names the whole store and the brand in the record is
  // ignored.
  EXPECT_EQ(discountTitle(Discount::parseJson(json(R"({"typeId":94,"brand":{"name":"مهرپت"}})"))), "تخفیف · مهرپت");
  EXPECT_EQ(discountTitle(Discount::parseJson(json(R"({"typeId":95,"brand":{"name":"مهرپت"}})"))), "کل فروشگاه");
}

}  // namespace
}  // namespace brivel
