#include "app/features/finance/data/finance_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/core/finance/bank_card_service.h"
#include "app/core/finance/finance_format.h"
#include "app/core/finance/finance_ledger.h"
#include "app/core/utils/jalali.h"
#include "app/core/network/api_failure.h"
#include "tests/core/finance/finance_backend_test.h"

namespace brivel {
namespace {

using test::runTask;

// Text that does not parse gives an empty object, so a typo in a literal shows up as missing
// fields and not as a parse error.
QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Gives a null string when the load succeeds. Exceptions other than ApiException pass through and
// fail the test.
QString refusalOf(QCoro::Task<FinanceLoad> task) {
  try {
    runTask(std::move(task));
  } catch (const ApiException& e) {
    return e.message();
  }
  return {};
}

// Builds the expected lines in the given order; comparing the lists checks labels, amounts and
// order together.
QList<FinanceAmountLine> lines(std::initializer_list<std::pair<const char*, double>> rows) {
  QList<FinanceAmountLine> out;
  for (const auto& [label, amount] : rows) out.append({QString::fromUtf8(label), amount});
  return out;
}

// --- Pure rules --------------------------------------------------------------------------------

TEST(FinanceRepositoryRules, ReceiptLabelsTakeTheFirstMatch) {
  // The rules are tried in order: received automatically, received, not received, then sent and
  // waiting. The flags count only as JSON booleans: a userReceivedAuto of "true" as text leaves
  // the plain received label, and a userReceived of "true" as text is no answer, so the sent date
  // decides. A sent date that is blank or the text "null" is no date.
  const struct {
    const char* row;
    const char* label;
  } cases[] = {
      {R"({"userReceived": true, "userReceivedAuto": true, "sentDate": "2026-01-01"})", "تأیید خودکار دریافت (بی\u200cپاسخ ۷ روز)"},
      {R"({"userReceived": true, "userReceivedAuto": "true"})", "مشتری تحویل گرفت"},
      {R"({"userReceived": false, "sentDate": "2026-01-01"})", "مشتری تحویل نگرفت (در پیگیری)"},
      {R"({"userReceived": "true", "sentDate": "2026-01-01"})", "منتظر پاسخ دریافت"},
      {R"({"sentDate": "null"})", ""},
      {R"({"sentDate": "  "})", ""},
      {R"({})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FinanceRepository::receiptLabel(parsed(c.row)), QString::fromUtf8(c.label)) << c.row;
}

TEST(FinanceRepositoryRules, ARowBecomesATransaction) {
  // A split row, with goods, delivery and net commission priced apart. Its figures agree: 800,000
  // goods plus 60,000 delivery less 20,000 funded is the 840,000 paid, and 96,000 gross commission
  // less 20,000 is the 76,000 net. The blank buyer name and the text "null" as a date are there to
  // be replaced.
  const FinanceTransaction split = FinanceRepository::toTransaction(parsed(R"({
      "orderCode": "BR-1", "buyerFullName": " ", "createDate": "null", "orderDate": "2026-12-05T12:00:00Z",
      "paymentPrice": 840000, "goodsPrice": "800000", "deliveryPrice": 60000, "commissionAmount": 96000,
      "netCommissionAmount": 76000, "brivelFundedAmount": 20000, "storeShare": 704000, "siteShare": 136000,
      "statusLabel": "تحویل شده", "userReceived": true, "permitted": "TRUE", "accountingReviewRequired": true})"));
  EXPECT_EQ(split.code, QStringLiteral("BR-1"));
  EXPECT_EQ(split.customerName, QStringLiteral("مشتری بریول"));
  EXPECT_EQ(split.description, QStringLiteral("سفارش فروشگاه"));
  ASSERT_TRUE(split.date);
  // The creation date is the text "null", so the order date is taken.
  EXPECT_EQ(split.date->toUTC(), QDateTime(QDate(2026, 12, 5), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(split.totalAmount, 800000) << "goods, in a split row";
  // The commission against the goods is what the store does not get of them: the gross one, as
  // the platform funded part of the discount.
  EXPECT_EQ(split.siteShare, 96000);
  EXPECT_EQ(split.providerShare, 704000);
  EXPECT_EQ(split.statusLabel, QStringLiteral("تحویل شده · مشتری تحویل گرفت"));
  EXPECT_FALSE(split.settled) << "only the flag true settles";
  EXPECT_EQ(split.kindLabel, QStringLiteral("کالا"));
  // The last line follows from those above: 96,000 less 20,000 plus 60,000 is 136,000, the row's
  // own siteShare. That includes delivery, which is why it differs from the 96,000 measured
  // against the goods.
  EXPECT_EQ(split.lines, lines({{"پرداخت مشتری", 840000},
                                {"کمیسیون ناخالص", 96000},
                                {"تخفیف کالا با هزینه\u200cی بریول", 20000},
                                {"هزینه ارسال — سهم بریول", 60000},
                                {"سهم نهایی بریول", 136000}}));
  ASSERT_TRUE(split.warning);
  EXPECT_TRUE(split.warning->startsWith(QStringLiteral("این سفارش نیاز به بررسی مالی دارد")));

  // Not a split row, because its delivery price is null; the odd goods price of 1 and net
  // commission of 2 would show up in the figures if they were used.
  const FinanceTransaction plain = FinanceRepository::toTransaction(
      parsed(R"({"paymentPrice": "560000", "siteShare": "x", "storeShare": 468000, "statusLabel": "  ", "goodsPrice": 1, "netCommissionAmount": 2,
                 "deliveryPrice": null, "permitted": true, "accountingReviewRequired": "true"})"));
  EXPECT_EQ(plain.totalAmount, 560000) << "a null delivery price is no split";
  // 560,000 less 468,000 for the store; the unreadable "x" plays no part.
  EXPECT_EQ(plain.siteShare, 92000) << "the rest of the payment, whatever the row's own figure says";
  EXPECT_TRUE(plain.statusLabel.isEmpty());
  EXPECT_TRUE(plain.settled);
  EXPECT_TRUE(plain.lines.isEmpty());
  // The review flag is sent as text here, and only the JSON value true raises the warning.
  EXPECT_FALSE(plain.warning);
  EXPECT_FALSE(plain.date);
}

// An order's row and the month it is counted under read one Tehran day, whatever the machine's
// zone and whether the date carries a zone.
TEST(FinanceRepositoryRules, AnOrdersRowAndItsMonthReadOneDay) {
  // The dates lie on both sides of the Jalali new year of 21 March 2025, where one day's error
  // also changes the month and the year. A date with a zone is converted to Tehran, 21:00 UTC
  // becoming 00:30 the next day; one without is taken as Tehran time already.
  const struct {
    const char* written;
    QDate tehranDay;
  } cases[] = {
      {"2025-03-20T21:00:00Z", QDate(2025, 3, 21)},  // 00:30 in Tehran: the new year
      {"2025-03-20T21:00:00", QDate(2025, 3, 20)},   // Tehran's wall clock: still the old one
      {"2025-03-20T10:00:00", QDate(2025, 3, 20)},
      {"2025-03-20T23:00:00+03:30", QDate(2025, 3, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const FinanceTransaction order = FinanceRepository::toTransaction(
        QJsonObject{{QStringLiteral("orderDate"), QString::fromLatin1(c.written)}, {QStringLiteral("storeShare"), 100}});
    ASSERT_TRUE(order.date);
    EXPECT_EQ(financeDate(order.date), jalaliDateText(c.tehranDay));
    // A second order from another month, so that a count of one shows the tested order in a month
    // of its own.
    FinanceTransaction older = order;
    older.date = QDateTime(QDate(2024, 12, 1), QTime(12, 0), Qt::UTC);
    const QList<FinanceMonthBucket> months = monthlySummary({order, older}, {0, 1});
    const JalaliDate month = toJalali(c.tehranDay);
    // Month keys are year times 100 plus month: the first month of 1404 is 140401.
    EXPECT_TRUE(std::any_of(months.begin(), months.end(), [&](const FinanceMonthBucket& b) {
      return b.key == month.year * 100 + month.month && b.count == 1;
    }));
  }
}

TEST(FinanceRepositoryRules, AssemblyFiguresBreakdownAndStandIns) {
  // Builds a consistent row: 10 of delivery is added to the payment and contained in the site's
  // share, so the net commission is site less 10. With split false those three fields stay out and
  // the row counts by its payment: goods of 200 then make a total of 210.
  const auto row = [](double goods, double store, double site, double funded, bool permitted, bool split = true) {
    QJsonObject r{{QStringLiteral("paymentPrice"), goods + 10}, {QStringLiteral("storeShare"), store}, {QStringLiteral("siteShare"), site},
                  {QStringLiteral("commissionAmount"), 7}, {QStringLiteral("brivelFundedAmount"), funded}, {QStringLiteral("permitted"), permitted}};
    if (split) {
      r.insert(QStringLiteral("goodsPrice"), goods);
      r.insert(QStringLiteral("deliveryPrice"), 10);
      r.insert(QStringLiteral("netCommissionAmount"), site - 10);
    }
    return r;
  };
  // An empty optional leaves the field out, which is not the same input as a total of zero.
  const auto summary = [](QJsonArray rows, std::optional<double> store, std::optional<double> site) {
    QJsonObject s{{QStringLiteral("financeProductOrders"), rows}};
    if (store) s.insert(QStringLiteral("totalStoreShare"), *store);
    if (site) s.insert(QStringLiteral("totalSiteShare"), *site);
    return s;
  };
  const struct {
    const char* what;
    // The parts are the plain summary, the payable one and the settled one. Where the last two are
    // left out, the rows' store shares stand in: 170 for the unpermitted row and 80 for the
    // permitted one. A single plain row removes the breakdown; otherwise it has three rows, or
    // five once goods were funded.
    FinanceLoadParts parts;
    double income, site, payable, settled;
    int items, breakdownRows;
  } cases[] = {
      {"split rows, nothing funded: three rows",
       {summary({row(100, 80, 30, 0, true), row(200, 170, 40, 0, false)}, 999, 999), QJsonObject{{"totalStoreShare", 170}}, QJsonObject{{"totalStoreShare", 80}}},
       300, 50, 170, 80, 2, 3},
      {"funded goods: five rows", {summary({row(100, 80, 30, 5, true), row(200, 170, 40, 0, false)}, 0, 0)}, 300, 50, 170, 80, 2, 5},
      // Each row keeps its own amounts (goods for the split one); the commission is what the rows
      // leave after the store's share, not a server total the rows do not add up to.
      {"one plain row: no breakdown", {summary({row(100, 80, 30, 5, true), row(200, 170, 40, 0, false, false)}, 0, 64)}, 310, 60, 170, 80, 2, 0},
      {"plain rows without server totals: sums stand in", {summary({row(100, 80, 30, 0, true, false)}, std::nullopt, std::nullopt)}, 110, 30, 0, 80, 1, 0},
      // No goods sold: the income is the summary's two totals.
      {"0/0 left out, 0/500 kept", {summary({row(0, 0, 0, 0, false), row(0, 0, 500, 0, false)}, 0, 500)}, 500, 500, 0, 0, 1, 3},
      {"no rows: the summary's totals", {summary({}, 1200, 300)}, 1500, 300, 0, 0, 0, 0},
      {"no rows, no totals", {summary({}, std::nullopt, std::nullopt)}, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const FinanceLoad load = FinanceRepository::assemble(c.parts);
    double shares = 0;
    for (const FinanceTransaction& tx : load.data.transactions) shares += tx.providerShare;
    // Total less commission must equal the rows' shares. Loads without rows are skipped, as their
    // income comes from the summary's totals and there are no shares to compare.
    if (!load.data.transactions.isEmpty() && load.data.totalIncome > shares) {
      EXPECT_EQ(load.data.netIncome(), shares) << c.what << ": total − commission is the rows' share";
    }
    EXPECT_EQ(load.data.totalIncome, c.income) << c.what;
    EXPECT_EQ(load.data.siteShare, c.site) << c.what;
    EXPECT_EQ(load.data.payableAmount, c.payable) << c.what;
    EXPECT_EQ(load.data.availableBalance, c.payable) << c.what;
    EXPECT_EQ(load.data.settledAmount, c.settled) << c.what;
    EXPECT_EQ(load.data.itemCount, c.items) << c.what;
    EXPECT_EQ(load.data.breakdown.size(), c.breakdownRows) << c.what;
    EXPECT_TRUE(load.data.chartSeries.isEmpty()) << c.what;
    EXPECT_FALSE(load.warning) << c.what;
  }
  // Taken by position, so the funded case must stay second in the table. Its two rows add up to 30
  // + 40 = 70 for the site, of which 10 + 10 = 20 is delivery and 50 net commission; the gross is
  // 7 + 7 = 14.
  const FinanceLoad funded = FinanceRepository::assemble(cases[1].parts);
  EXPECT_EQ(funded.data.breakdown, lines({{"سهم بریول (کمیسیون خالص + ارسال)", 70},
                                          {"کمیسیون خالص کالا", 50},
                                          {"کمیسیون ناخالص", 14},
                                          {"تخفیف کالا با هزینه\u200cی بریول", 5},
                                          {"هزینه ارسال — سهم بریول", 20}}));
}

TEST(FinanceRepositoryRules, RecordsAreValuesWithATextForm) {
  // Four entries of which two survive: order 7002 is 0/0 and the last is not an object. Order 7003
  // stays because its site share is 500, though its store share cannot be read and becomes 0.
  // Numbers are accepted as text too.
  const QJsonObject summary = parsed(R"({"storeId": "501", "totalStoreShare": "1200", "totalSiteShare": 300.5, "financeProductOrders": [
      {"productOrderId": 7001, "storeShare": "1000", "siteShare": 0, "permitted": "TRUE", "orderCode": "BR-1"},
      {"productOrderId": 7002, "storeShare": 0, "siteShare": 0},
      {"productOrderId": 7003, "storeShare": "x", "siteShare": "500", "permitted": 1},
      "not an order"]})");
  const FinanceStore store = FinanceStore::fromJson(summary);
  EXPECT_EQ(store.storeId, 501);
  EXPECT_EQ(store.productOrderCount, 2);
  EXPECT_EQ(store.totalStoreShare, 1200);
  EXPECT_EQ(store.totalSiteShare, 300.5);
  ASSERT_EQ(store.orders.size(), 2);
  EXPECT_EQ(store.orders[0].productOrderId, QStringLiteral("7001"));
  EXPECT_TRUE(store.orders[0].permitted) << "the text true in capitals";
  // The number 1 does not count as true.
  EXPECT_FALSE(store.orders[1].permitted);
  EXPECT_FALSE(store.orders[1].orderCode);
  EXPECT_EQ(store.orders[1].storeShare, 0);
  // Only the beginning is compared, up to the first order's code. Whole amounts print without
  // decimals, 1200 and not 1200.0.
  EXPECT_TRUE(store.toString().startsWith(QStringLiteral("FinanceStore(storeId: 501, productOrderCount: 2, totalStoreShare: 1200, "
                                                         "totalSiteShare: 300.5, orders: [FinanceProductOrder(productOrderId: 7001, orderCode: BR-1, ")))
      << store.toString().toStdString();

  FinanceStore other = FinanceStore::fromJson(summary);
  EXPECT_EQ(store, other);
  EXPECT_EQ(qHash(store), qHash(other));
  // Changes a field inside a nested order, to show that equality and hash both reach down into the
  // orders.
  other.orders[1].permitted = true;
  EXPECT_NE(store, other);
  EXPECT_NE(qHash(store), qHash(other));

  // The same bank fields appear on the card and in its nested bank with different values, to show
  // which is taken. The card number comes as a JSON number and must keep all 16 digits; it is
  // below 2^53, so even a double holds it exactly.
  const BankCard card = BankCard::fromJson(parsed(R"({"id": "12", "userId": 1001, "bankCardId": "x", "cardNumber": 6037991123456789,
      "approved": "True", "bankName": "کارت", "cardPrefix": "111111", "bankCard": {"bankName": "بانک ملی", "cardPrefix": null}})"));
  EXPECT_EQ(card.id, 12);
  EXPECT_EQ(card.userId, 1001);
  EXPECT_FALSE(card.bankCardId);
  EXPECT_EQ(card.cardNumber, QStringLiteral("6037991123456789"));
  EXPECT_TRUE(card.approved);
  EXPECT_EQ(card.bankName, QStringLiteral("بانک ملی")) << "the nested bank's value wins";
  EXPECT_EQ(card.cardPrefix, QStringLiteral("111111")) << "a null in the nested bank falls back to the card's";
  EXPECT_EQ(card.toString(),
            QStringLiteral("BankCard(id: 12, userId: 1001, cardNumber: 6037991123456789, shebaNumber: null, bankCardId: null, cardHolderName: null, "
                           "approved: true, bankName: بانک ملی, cardPrefix: 111111, adminDetail: null, createDate: null)"));
  // Equality and hash work together here: the repeated card collapses, and the empty one makes the
  // second entry.
  const QSet<BankCard> set{card, card, BankCard{}};
  EXPECT_EQ(set.size(), 2);
}

TEST(FinanceRepositoryRules, ListsAndRefusals) {
  // Rows are found under data, under items inside it, or under list when data is null. Entries
  // that are not objects are skipped, like the 3 here, and a single object without an id is no
  // list.
  const struct {
    const char* body;
    QList<int> ids;
  } lists[] = {
      {R"({"data": {"id": 5, "cardNumber": "1"}})", {5}},  // one object with an id is a list of one
      {R"({"data": {"cardNumber": "1"}})", {}},
      {R"({"data": {"items": [{"id": 2}, 3]}})", {2}},
      {R"({"data": null, "list": [{"id": 4}]})", {4}},
  };
  for (const auto& c : lists) {
    QList<int> ids;
    for (const QJsonObject& row : FinanceRepository::collectListMaps(parsed(c.body))) ids << row.value(QStringLiteral("id")).toInt();
    EXPECT_EQ(ids, c.ids) << c.body;
  }
  // Only isSuccess false is a refusal; a body without the flag passes. The text is the first
  // message's item1, or item2 when that is empty, or the message itself if it is plain text. A
  // top-level message is not used, and with no text in the list the service's general sentence is
  // shown.
  const struct {
    const char* body;
    std::optional<QString> refusal;
  } refusals[] = {
      {R"({"isSuccess": true})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"isSuccess": false, "messages": [{"item1": "", "item2": "دوم"}]})", QStringLiteral("دوم")},
      {R"({"isSuccess": false, "messages": [{"item1": "اول", "item2": "دوم"}]})", QStringLiteral("اول")},
      {R"({"isSuccess": false, "messages": ["متن"]})", QStringLiteral("متن")},
      {R"({"isSuccess": false, "messages": [], "message": "پیام"})", BankCardService::kRefused},
      {R"({"isSuccess": false})", BankCardService::kRefused},
  };
  for (const auto& c : refusals) {
    // Stays empty when nothing is thrown, so one comparison covers both passing and refused
    // bodies.
    std::optional<QString> got;
    try {
      FinanceRepository::throwIfFailed(parsed(c.body));
    } catch (const ApiException& e) {
      got = e.message();
    }
    EXPECT_EQ(got, c.refusal) << c.body;
  }
}

// --- Over the stand-in back end ----------------------------------------------------------------

class FinanceRepositoryTest : public test::FinanceBackendTest {
 protected:
  // Built on the first call and kept for the rest of the test, so a test can reset the back end
  // and sign in as someone else beforehand.
  FinanceRepository& repository() {
    if (!repository_) repository_ = std::make_unique<FinanceRepository>(http());
    return *repository_;
  }
  std::unique_ptr<FinanceRepository> repository_;
};

TEST_F(FinanceRepositoryTest, TheSummaryAndTheCardsOfTheSeedStore) {
  const FinanceStore store = runTask(repository().getFinanceStore());
  EXPECT_EQ(store.storeId, 501);
  EXPECT_EQ(store.productOrderCount, 5) << "the 0/0 order is left out, the 0/500 one stays";
  EXPECT_EQ(store.totalStoreShare, 2483000);
  // The server's own total. The combined load below reports 287,000 instead, since it measures the
  // commission against the goods sold.
  EXPECT_EQ(store.totalSiteShare, 487500);
  EXPECT_TRUE(requests("GET", kSummary).value(0).query.isEmpty());

  const QList<BankCard> cards = runTask(repository().getBankCards());
  ASSERT_EQ(cards.size(), 3);
  EXPECT_EQ(cards[2].bankName, QStringLiteral("بانک سامان"));
  // The prefixes stay one text with their mixed separators; splitting them is not done here.
  EXPECT_EQ(cards[2].cardPrefix, QStringLiteral("621986،589210 6219"));
  EXPECT_TRUE(cards[2].adminDetail);
  EXPECT_EQ(requests("GET", kCards).value(0).queryValue(QStringLiteral("PageSize")), QStringLiteral("100"));

  // An empty list would look like a seller without cards, so a refusal has to throw.
  refuse(QStringLiteral("GET"), kCards, QStringLiteral("کارت‌ها در دسترس نیست."));
  EXPECT_THROW(runTask(repository().getBankCards()), ApiException) << "a refusal is no empty list";
}

TEST_F(FinanceRepositoryTest, TheCombinedLoadAsksSixTimesInOrderAndAssemblesTheSeed) {
  const FinanceLoad load = runTask(repository().loadFinanceData());
  QStringList asked;
  // Each logged request becomes its path followed by its query pairs, so one comparison checks the
  // order, the paging and the filters.
  for (const auto& entry : backend().requestLog()) {
    QString line = entry.path;
    for (const auto& [key, value] : entry.query) line += QLatin1Char(' ') + key + QLatin1Char('=') + value;
    asked << line;
  }
  // Permitted=false asks for the payable share and Permitted=true for the settled one. The warning
  // lines of a partly failed load follow this same order.
  EXPECT_EQ(asked, (QStringList{kSummary, kSummary + QStringLiteral(" Permitted=false"), kSummary + QStringLiteral(" Permitted=true"),
                                kCards + QStringLiteral(" PageIndex=1 PageSize=100 SortBy=1"), kBanks + QStringLiteral(" PageIndex=1 PageSize=200"),
                                kSettlement + QStringLiteral(" PageIndex=1 PageSize=100")}));
  EXPECT_FALSE(load.warning);
  const FinanceData& data = load.data;
  QStringList codes, statuses;
  for (const FinanceTransaction& tx : data.transactions) {
    codes << tx.code;
    statuses << tx.statusLabel;
  }
  EXPECT_EQ(codes, (QStringList{"BR-7005", "BR-7004", "BR-7003", "BR-7002", "BR-7001"})) << "server order, without the 0/0 order";
  // An order with neither a status nor a receipt answer has an empty label, without a lone
  // separator.
  EXPECT_EQ(statuses, (QStringList{QString(), QStringLiteral("ارسال شده · منتظر پاسخ دریافت"), QStringLiteral("ارسال شده · مشتری تحویل نگرفت (در پیگیری)"),
                                   QStringLiteral("تحویل شده · مشتری تحویل گرفت"), QStringLiteral("تحویل شده · تأیید خودکار دریافت (بی\u200cپاسخ ۷ روز)")}));
  EXPECT_TRUE(data.transactions[4].settled);
  // This is BR-7002. Its 704,000 counts as settled in the server's narrowed summary but not in the
  // row's own flag, which matters when the rows have to stand in.
  EXPECT_FALSE(data.transactions[3].settled) << "\"TRUE\" as text releases the order but does not settle it";
  EXPECT_TRUE(data.transactions[2].warning);
  EXPECT_EQ(data.transactions[3].customerName, QStringLiteral("مشتری بریول"));
  EXPECT_EQ(data.transactions[3].providerShare, 704000) << "a share sent as text";
  EXPECT_EQ(data.totalIncome, 2770000);
  EXPECT_EQ(data.siteShare, 287000);
  EXPECT_EQ(data.netIncome(), 2483000) << "the store shares of the rows";
  // Payable and settled together are the whole share: 744,000 + 1,739,000 = 2,483,000.
  EXPECT_EQ(data.payableAmount, 744000);
  EXPECT_EQ(data.settledAmount, 1739000);
  EXPECT_EQ(data.availableBalance, 744000);
  EXPECT_EQ(data.itemCount, 5);
  // Five rows, as in the pure rules: the orders are split and part of the goods was funded.
  EXPECT_EQ(data.breakdown.size(), 5);
  EXPECT_EQ(data.bankCards.size(), 3);
  EXPECT_EQ(data.bankOptions.size(), 7);
  ASSERT_EQ(data.settlements.size(), 3);
  EXPECT_EQ(data.settlements[0].amount, 539000);
  EXPECT_TRUE(data.settlements[0].trackingCode.isEmpty());
  EXPECT_FALSE(data.settlements[2].date);
}

TEST_F(FinanceRepositoryTest, FailedPartsFallBackWithOneLineEachInRequestOrder) {
  const QString payable = QStringLiteral("دریافت مانده\u200cی قابل تسویه ناموفق بود.");
  const QString settled = QStringLiteral("دریافت مبلغ تسویه\u200cشده ناموفق بود.");
  const QString cards = QStringLiteral("دریافت کارت\u200cهای بانکی ناموفق بود.");
  const QString banks = QStringLiteral("دریافت فهرست بانک\u200cها ناموفق بود.");
  const QString history = QStringLiteral("دریافت تاریخچه\u200cی تسویه ناموفق بود.");
  // Faults match the path only: the first summary gets the real answer, the next ones fail.
  const QJsonValue realSummary = runTask(http().get(kSummary)).data;
  // The three summary requests of a load share one path, so their answers are queued in order: the
  // real one first, then as many failures as asked for. With one failure, the third request gets
  // the normal answer again.
  const auto failLaterSummaries = [&](int times) {
    answer(QStringLiteral("GET"), kSummary, realSummary);
    fail(QStringLiteral("GET"), kSummary, 503, times);
  };
  // The fallback sums follow each row's own flag, and BR-7002's text "TRUE" does not settle there.
  // Its 704,000 therefore moves sides: payable becomes 744,000 + 704,000 = 1,448,000, and settled
  // becomes 1,739,000 - 704,000 = 1,035,000. Losing cards, banks or history leaves both amounts as
  // they are.
  const struct {
    const char* what;
    // Run inside the loop just before its load; setting the faults while the table is built would
    // pile up those of all the cases.
    std::function<void()> arrange;
    QStringList warning;
    double payableAmount, settledAmount;
  } cases[] = {
      {"payable summary down: unsettled store shares stand in", [&] { failLaterSummaries(1); }, {payable}, 1448000, 1739000},
      {"both narrowed summaries down", [&] { failLaterSummaries(2); }, {payable, settled}, 1448000, 1035000},
      {"cards refused, settlements down", [&] {
         refuse(QStringLiteral("GET"), kCards, QStringLiteral("نه"));
         fail(QStringLiteral("GET"), kSettlement, 503);
       },
       {cards, history}, 744000, 1739000},
      {"banks and settlements refused", [&] {
         // A refusal in the body and a failed status are treated alike: both give the part's fixed
         // line, without the server's own text.
         refuse(QStringLiteral("GET"), kBanks, QStringLiteral("نه"));
         refuse(QStringLiteral("GET"), kSettlement, QStringLiteral("نه"));
       },
       {banks, history}, 744000, 1739000},
  };
  for (const auto& c : cases) {
    // Faults left from the case before would otherwise be served to this one.
    backend().clearFaults();
    c.arrange();
    const FinanceLoad load = runTask(repository().loadFinanceData());
    ASSERT_TRUE(load.warning) << c.what;
    // Splitting at line breaks checks the number of lines as well as their order.
    EXPECT_EQ(load.warning->split(QLatin1Char('\n')), c.warning) << c.what;
    EXPECT_EQ(load.data.payableAmount, c.payableAmount) << c.what;
    EXPECT_EQ(load.data.settledAmount, c.settledAmount) << c.what;
    EXPECT_EQ(load.data.transactions.size(), 5) << c.what << ": the ledger stays";
  }
}

TEST_F(FinanceRepositoryTest, OnlyTheFirstSummaryFailsTheLoad) {
  // The server's sentence reaches the caller unchanged, unlike a refusal of a later part, which is
  // replaced by a fixed line.
  refuse(QStringLiteral("GET"), kSummary, QStringLiteral("فروشگاه شما غیرفعال است."));
  EXPECT_EQ(refusalOf(repository().loadFinanceData()), QStringLiteral("فروشگاه شما غیرفعال است."));
  EXPECT_EQ(backend().requestLog().size(), 1) << "nothing after the failed summary";
  // For a failed status only the throw is checked, not its type or text.
  fail(QStringLiteral("GET"), kSummary, 503);
  EXPECT_ANY_THROW(runTask(repository().loadFinanceData()));
}

TEST_F(FinanceRepositoryTest, AStoreWithoutFinanceLoadsEmpty) {
  // Starts from a fresh back end and signs in as the user of store 502, before the repository is
  // first used.
  backend().reset();
  signInAs(QStringLiteral("multi"));
  const FinanceLoad load = runTask(repository().loadFinanceData());
  // Empty lists are valid answers, so they must not be reported as failed parts.
  EXPECT_FALSE(load.warning);
  EXPECT_TRUE(load.data.transactions.isEmpty());
  EXPECT_TRUE(load.data.bankCards.isEmpty());
  EXPECT_TRUE(load.data.settlements.isEmpty());
  EXPECT_EQ(load.data.totalIncome, 0);
  // The store is still known by its id although it has no orders, cards or settlements.
  EXPECT_EQ(runTask(repository().getFinanceStore()).storeId, 502);
}

}  // namespace
}  // namespace brivel
