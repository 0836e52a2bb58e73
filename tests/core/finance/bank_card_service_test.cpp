/*
 * Pins how BankCardService reads loosely typed JSON and which requests it sends. The first group
 * calls its static readers on literal bodies, without a server; the second runs its tasks against
 * a test back end. There a failure leaves the task as an exception, failureOf turns it into its
 * sentence, and the request log shows what was sent and in which order. A save checks the card
 * digits, the sheba digits and the holder, then finds the bank, then reads the current user, and
 * only then writes; several cases build on that order.
 */
#include "app/core/finance/bank_card_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/state_error.h"
#include "tests/core/finance/finance_backend_test.h"

namespace brivel {
namespace {

using test::runTask;

// Text that is malformed or holds no object gives an empty object, so a typing error in a table
// row would be read as an empty reply.
QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(json).object(); }

// The message a task failed with: a StateError's or an ApiFailure's; empty when it succeeded.
template <typename T>
QString failureOf(QCoro::Task<T> task) {
  try {
    // The task is moved in and run to its end here; a value it gives is dropped, since only the
    // failure matters.
    runTask(std::move(task));
  } catch (const StateError& e) {
    return e.message();
  } catch (const ApiFailure& e) {
    return e.message();
  } catch (...) {
    // Other exceptions also become text, so that they show up as a mismatch and do not pass for
    // success.
    return errorText(std::current_exception());
  }
  return {};
}

// --- Readers ---------------------------------------------------------------------------------

TEST(BankCardReaders, FlagsNumbersAndTextsAsTables) {
  // Every value goes through both readers, and the two results are independent: the number 1 is
  // the integer 1 but the flag false, while the text "true" is the flag true but the integer 0.
  const struct {
    QJsonValue value;
    bool flag;
    qint64 integer;
  } cases[] = {
      {true, true, 0},
      {false, false, 0},
      {QStringLiteral("true"), true, 0},
      {QStringLiteral("TRUE"), true, 0},
      {QStringLiteral(" true"), false, 0},  // the text as sent, not trimmed
      {QStringLiteral("true "), false, 0},
      {1, false, 1},            // a number is no flag here
      {QStringLiteral("1"), false, 1},
      {QStringLiteral("yes"), false, 0},
      {7.9, false, 7},          // truncated toward zero
      {-7.9, false, -7},
      {QStringLiteral("7"), false, 7},
      {QStringLiteral("7.9"), false, 0},  // a text with a point is no integer
      {QStringLiteral("null"), false, 0},
      {QJsonValue(), false, 0},
      {QJsonValue(QJsonValue::Undefined), false, 0},
      {QJsonObject{}, false, 0},
  };
  for (const auto& c : cases) {
    // Only the label of a failure. The value is wrapped in an array because QJsonDocument takes an
    // array or an object at the top, not a bare value.
    const QByteArray shown = QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact);
    EXPECT_EQ(BankCardService::asBool(c.value), c.flag) << shown.constData();
    EXPECT_EQ(BankCardService::asInt(c.value), c.integer) << shown.constData();
  }
  // Unlike asInt, which gives 0 for the text "7.9", asNumber reads a text with a point and keeps
  // its fraction. A text that is no number gives 0.
  EXPECT_EQ(BankCardService::asNumber(QStringLiteral("1250.5")), 1250.5);
  EXPECT_EQ(BankCardService::asNumber(QStringLiteral("abc")), 0);
  // "null" and blank texts fall through to the next key.
  const QJsonObject row = parsed(R"({"a": "null", "b": "   ", "c": " متن "})");
  // "null" under a and the blanks under b are passed over, and the text under c comes back
  // trimmed. With only a and b to look at, the given default is the result.
  EXPECT_EQ(jsonText(row, {"a", "b", "c"}, QStringLiteral("x")), QStringLiteral("متن"));
  EXPECT_EQ(jsonText(row, {"a", "b"}, QStringLiteral("x")), QStringLiteral("x"));
}

TEST(BankCardReaders, EnsureSuccessReadsTheRefusalsMessage) {
  const QString refused = BankCardService::kRefused;
  // The rows fix where the sentence is found. In an entry item1 comes before message, a blank one
  // is skipped, and a plain text is taken as it is. Errors serve when messages is null, and the
  // body's own message when messages is empty. If nothing is found, kRefused is used.
  const struct {
    const char* body;
    std::optional<QString> failure;  // none: passes
  } cases[] = {
      {R"({})", std::nullopt},
      {R"({"isSuccess": true, "messages": [{"item1": "x"}]})", std::nullopt},
      {R"({"isSuccess": "false"})", std::nullopt},  // only the flag false refuses
      {R"([1, 2])", std::nullopt},
      {R"({"isSuccess": false, "messages": [{"item1": "الف", "message": "ب"}]})", QStringLiteral("الف")},
      {R"({"isSuccess": false, "messages": [{"item1": "  ", "message": "ب"}]})", QStringLiteral("ب")},
      {R"({"isSuccess": false, "messages": [{"item2": "ج"}]})", refused},
      {R"({"isSuccess": false, "messages": ["متن ساده"]})", QStringLiteral("متن ساده")},
      {R"({"isSuccess": false, "messages": null, "errors": [{"item1": "خطا"}]})", QStringLiteral("خطا")},
      {R"({"isSuccess": false, "messages": [], "message": "پیام بدنه"})", QStringLiteral("پیام بدنه")},
      {R"({"isSuccess": false, "messages": []})", refused},
      {R"({"isSuccess": false})", refused},
  };
  for (const auto& c : cases) {
    // object() on a document that holds an array is empty, so the row with a bare list must be
    // wrapped as an array or it would only repeat the empty body.
    const QJsonValue body = QJsonDocument::fromJson(c.body).isArray() ? QJsonValue(QJsonDocument::fromJson(c.body).array())
                                                                        : QJsonValue(parsed(c.body));
    // Stays unset when nothing is thrown, which keeps a pass distinct from a refusal with an empty
    // sentence.
    std::optional<QString> got;
    try {
      BankCardService::ensureSuccess(body);
    } catch (const StateError& e) {
      got = e.message();
    }
    EXPECT_EQ(got, c.failure) << c.body;
  }
}

TEST(BankCardReaders, ListOfFindsTheRowsWhereverTheReplyPutsThem) {
  // The list is looked for in data itself, then under list or items inside it, and at the top
  // level when data is a plain text. A key that is present settles the search: with data.list
  // null, the filled data.items is not used and no row comes out.
  const struct {
    const char* body;
    QList<int> ids;
  } cases[] = {
      {R"({"data": [{"id": 1}, 5, {"id": 2}]})", {1, 2}},  // elements that are no object are left out
      {R"({"data": {"list": [{"id": 3}]}})", {3}},
      {R"({"data": {"items": [{"id": 4}]}})", {4}},
      {R"({"data": {"list": null, "items": [{"id": 4}]}})", {}},  // "list" there, though null
      {R"({"list": [{"id": 5}]})", {5}},
      {R"({"items": [{"id": 6}]})", {6}},
      {R"({"data": "text", "list": [{"id": 7}]})", {7}},
      {R"({"data": "text"})", {}},
      {R"({"data": {"id": 8}})", {}},
  };
  for (const auto& c : cases) {
    QList<int> ids;
    for (const QJsonObject& row : BankCardService::listOf(parsed(c.body))) ids << row.value(QStringLiteral("id")).toInt();
    EXPECT_EQ(ids, c.ids) << c.body;
  }
  // A bare list is no reply object.
  EXPECT_TRUE(BankCardService::listOf(QJsonArray{QJsonObject{{QStringLiteral("id"), 1}}}).isEmpty());
}

TEST(BankCardReaders, RecordsTakeTheirKeysInOrderWithDefaults) {
  // The id and the flag arrive as texts, the card number has blanks around it, one text is the
  // word "null", one is blank and one date cannot be read.
  const FinanceBankCard card = BankCardService::toCard(parsed(R"({
      "id": "12", "cardNumber": " 6037991123456789 ", "shebaNumber": "null", "cardHolderName": "سارا",
      "approved": "TRUE", "adminDetail": "  ", "bankCard": {"bankName": "null", "name": "بانک ملی"},
      "createDate": "2026-12-01T08:15:00Z", "lastUpdateDate": "not a date"})"));
  EXPECT_EQ(card.id, 12);
  EXPECT_EQ(card.cardNumber, QStringLiteral("6037991123456789"));
  EXPECT_EQ(card.shebaNumber, QString());
  // The bankName key holds the text "null", so the next key, name, gives the bank.
  EXPECT_EQ(card.bankName, QStringLiteral("بانک ملی"));
  EXPECT_TRUE(card.approved);
  EXPECT_EQ(card.adminDetail, QString());
  ASSERT_TRUE(card.createDate);
  // Compared in UTC to check the moment itself; the offset it is held in is checked on its own.
  EXPECT_EQ(card.createDate->toUTC(), QDateTime(QDate(2026, 12, 1), QTime(8, 15), Qt::UTC));
  EXPECT_EQ(card.createDate->offsetFromUtc(), kTehranOffsetSeconds) << "held in Tehran time";
  EXPECT_FALSE(card.lastUpdateDate);

  // The number 1 does not count as approved, and a bankCard that is no object leaves the default
  // bank name.
  const FinanceBankCard bare = BankCardService::toCard(parsed(R"({"approved": 1, "bankCard": "x"})"));
  EXPECT_EQ(bare.id, 0);
  EXPECT_EQ(bare.bankName, QStringLiteral("کارت بانکی"));
  EXPECT_FALSE(bare.approved);

  // Persian and Arabic digits become Latin ones, and the Arabic comma becomes a plain comma.
  EXPECT_EQ(BankCardService::toOption(parsed(R"({"id": 3, "name": "سامان", "prefix": "۶۲۱۹۸۶، ٥٨٩٢١٠"})")),
            (FinanceBankOption{3, QStringLiteral("سامان"), QStringLiteral("621986، 589210")}));
  // The empty cardPrefix is passed over for prefix, and the missing name gives the default.
  EXPECT_EQ(BankCardService::toOption(parsed(R"({"id": 4, "cardPrefix": "", "prefix": "502229"})")),
            (FinanceBankOption{4, QStringLiteral("بانک"), QStringLiteral("502229")}));

  const FinanceSettlement paid = BankCardService::toSettlement(parsed(R"({
      "id": 801, "paidPrice": null, "amount": "539000", "price": 1, "trackingCode": "TRK-1", "itemCount": "3",
      "createDate": "2026-11-25T10:30:00Z",
      "userBankCard": {"cardNumber": "6104337812345678", "shebaNumber": "IR12", "cardHolderName": "سارا", "bankCard": {"name": "ملت"}}})"));
  EXPECT_EQ(paid.id, 801);
  // paidPrice is null, so amount, sent as a text, gives 539000, and the price of 1 is not reached.
  EXPECT_EQ(paid.amount, 539000);  // the first key whose value is not null
  EXPECT_EQ(paid.trackingCode, QStringLiteral("TRK-1"));
  EXPECT_EQ(paid.itemCount, 3);
  EXPECT_EQ(paid.cardNumber, QStringLiteral("6104337812345678"));
  EXPECT_EQ(paid.bankName, QStringLiteral("ملت"));
  EXPECT_TRUE(paid.date);
  // A userBankCard that is a list counts as none, so the defaults apply and no date is set.
  const FinanceSettlement empty = BankCardService::toSettlement(parsed(R"({"userBankCard": [1]})"));
  EXPECT_EQ(empty.amount, 0);
  EXPECT_EQ(empty.bankName, QStringLiteral("کارت بانکی"));
  EXPECT_FALSE(empty.date);
}

TEST(BankCardReaders, PrefixTextsSplitIntoSixDigitPieces) {
  // The texts separate their pieces by comma, blank or tab. A card matches when its first six
  // digits equal a six-digit piece, so 621900... does not match saman although it begins with the
  // piece 6219.
  const FinanceBankOption saman{3, QStringLiteral("سامان"), QStringLiteral("621986،589210 6219")};
  const FinanceBankOption pasargad{4, QStringLiteral("پاسارگاد"), QStringLiteral("502229,\t639347")};
  const struct {
    const FinanceBankOption* option;
    const char* card;
    bool matches;
  } cases[] = {
      {&saman, "6219861234567890", true},
      {&saman, "5892101234567890", true},
      {&saman, "6219001234567890", false},  // the four-digit piece is no prefix
      {&pasargad, "6393471234567890", true},
      {&pasargad, "5022291234567890", true},
      {&pasargad, "6104331234567890", false},
  };
  for (const auto& c : cases) EXPECT_EQ(BankCardService::matches(*c.option, QString::fromLatin1(c.card)), c.matches) << c.card;
}

// --- Over the stand-in back end ----------------------------------------------------------------

class BankCardServiceTest : public test::FinanceBackendTest {
 protected:
  // Built on first use inside a case, hence after SetUp. Later calls in the case get the same
  // service, so whatever it keeps from one save is still there for the next.
  BankCardService& service() {
    if (!service_) service_ = std::make_unique<BankCardService>(http());
    return *service_;
  }
  std::unique_ptr<BankCardService> service_;
};

TEST_F(BankCardServiceTest, ListsKeepServerOrderAndLeaveOutUnusableRows) {
  QList<int> banks;
  for (const FinanceBankOption& option : runTask(service().banks())) banks << option.bankCardId;
  EXPECT_EQ(banks, (QList<int>{1, 2, 3, 4, 5, 6, 7})) << "the id 0 bank and the one without prefix are left out";
  // value(0) gives a default entry when nothing was sent, so a missing request shows as wrong
  // parameters and not as a crash.
  const auto query = requests("GET", kBanks).value(0);
  EXPECT_EQ(query.queryValue(QStringLiteral("PageIndex")), QStringLiteral("1"));
  EXPECT_EQ(query.queryValue(QStringLiteral("PageSize")), QStringLiteral("200"));

  // The first row has no id and is left out. The prepared answer serves one request only, so the
  // second read below gets the account's own three cards.
  answer(QStringLiteral("GET"), kCards, QJsonObject{{QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("cardNumber"), QStringLiteral("1")}},
                                                                                         QJsonObject{{QStringLiteral("id"), 12}}}}});
  const QList<FinanceBankCard> cards = runTask(service().cards());
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards[0].id, 12);
  const auto listed = requests("GET", kCards).value(0);
  EXPECT_EQ(listed.queryValue(QStringLiteral("PageSize")), QStringLiteral("100"));
  EXPECT_EQ(listed.queryValue(QStringLiteral("SortBy")), QStringLiteral("1"));

  QList<int> own;
  for (const FinanceBankCard& card : runTask(service().cards())) own << card.id;
  EXPECT_EQ(own, (QList<int>{11, 12, 13}));
}

TEST_F(BankCardServiceTest, RefusedReadsFailWithTheServersMessage) {
  // A prepared refusal comes with a success status, so the sentence has to be found by reading the
  // body; each of the three reads must do that.
  refuse(QStringLiteral("GET"), kCards, QStringLiteral("دسترسی به کارت‌ها ممکن نیست."));
  EXPECT_EQ(failureOf(service().cards()), QStringLiteral("دسترسی به کارت‌ها ممکن نیست."));
  refuse(QStringLiteral("GET"), kBanks, QStringLiteral("فهرست بانک‌ها در دسترس نیست."));
  EXPECT_EQ(failureOf(service().banks()), QStringLiteral("فهرست بانک‌ها در دسترس نیست."));
  refuse(QStringLiteral("GET"), kCards + QStringLiteral("/13"), QStringLiteral("کارت قفل است."));
  EXPECT_EQ(failureOf(service().load(13)), QStringLiteral("کارت قفل است."));
}

TEST_F(BankCardServiceTest, LoadGivesOneCardOrFailsWithoutOne) {
  const FinanceBankCard card = runTask(service().load(13));
  EXPECT_EQ(card.id, 13);
  EXPECT_EQ(card.bankName, QStringLiteral("بانک سامان"));
  EXPECT_FALSE(card.adminDetail.isEmpty());
  EXPECT_FALSE(card.canEdit()) << "edited once";

  // An empty answer would open a sheet whose save can only fail.
  answer(QStringLiteral("GET"), kCards + QStringLiteral("/12"), QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), QJsonValue()}});
  EXPECT_EQ(failureOf(service().load(12)), BankCardService::kInvalidCard);
  // Another's card: the server's refusal.
  EXPECT_EQ(failureOf(service().load(21)), QStringLiteral("این کارت بانکی متعلق به شما نیست."));
}

TEST_F(BankCardServiceTest, AnIdOfZeroOrLessSendsNothing) {
  EXPECT_EQ(failureOf(service().load(0)), BankCardService::kInvalidCard);
  // The other fields are valid, so the id alone can be the reason.
  EXPECT_EQ(failureOf(service().update(-1, QStringLiteral("سارا رضایی"), QStringLiteral("6104331234567890"),
                                       QStringLiteral("IR060170000000123456789012"))),
            BankCardService::kInvalidCard);
  EXPECT_EQ(failureOf(service().remove(0)), BankCardService::kInvalidCard);
  // The id is checked before anything else, so an update does not even ask for the banks or the
  // current user.
  EXPECT_TRUE(backend().requestLog().isEmpty());
}

TEST_F(BankCardServiceTest, ChecksRunInOrderAndNothingIsSavedBeforeTheyPass) {
  // Values that pass their checks, so that a row fails by what it changes. The sheba has IR and 24
  // digits.
  const QString goodCard = QStringLiteral("6104331234567890");
  const QString goodSheba = QStringLiteral("IR060170000000123456789012");
  const QString holder = QStringLiteral("سارا رضایی");
  const QString banks = QStringLiteral("GET ") + kBanks;
  const QString user = QStringLiteral("GET ") + kCurrentUser;
  // The first failing check gives the sentence: in "card before sheba" all three fields are wrong
  // and the card is named. An empty sent list means that the save ended before any request. The
  // bank with id 0 is left out of the list, so its prefix 999999 finds nothing, and a current user
  // with id 0 is refused even though userId is 1001.
  const struct {
    const char* what;
    QString card, sheba, holder;
    std::function<void()> arrange;
    QString failure;
    QStringList sent;
  } cases[] = {
      {"15 card digits", QStringLiteral("610433123456789"), goodSheba, holder, {}, BankCardService::kCardDigitsWrong, {}},
      {"card before sheba", QStringLiteral("61043"), QStringLiteral("IR06"), QStringLiteral("س"), {}, BankCardService::kCardDigitsWrong, {}},
      {"26 sheba digits", goodCard, QStringLiteral("06017000000012345678901234"), holder, {}, BankCardService::kShebaDigitsWrong, {}},
      {"sheba before holder", goodCard, QStringLiteral("IR0601"), QStringLiteral("ab"), {}, BankCardService::kShebaDigitsWrong, {}},
      {"two letters in spaces", goodCard, goodSheba, QStringLiteral("  اب  "), {}, BankCardService::kHolderTooShort, {}},
      {"unknown prefix", QStringLiteral("1234561234567890"), goodSheba, holder, {}, BankCardService::kBankUnknown, {banks}},
      {"the id 0 bank's prefix", QStringLiteral("9999991234567890"), goodSheba, holder, {}, BankCardService::kBankUnknown, {banks}},
      {"bank list refused", goodCard, goodSheba, holder, [this] { refuse(QStringLiteral("GET"), kBanks, QStringLiteral("بانک‌ها در دسترس نیست.")); },
       QStringLiteral("بانک‌ها در دسترس نیست."), {banks}},
      {"current user without id", goodCard, goodSheba, holder,
       [this] { answer(QStringLiteral("GET"), kCurrentUser, parsed(R"({"data": {"id": 0, "userId": 1001}})")); },
       BankCardService::kNoCurrentUser, {banks, user}},
  };
  for (const auto& c : cases) {
    // Each row starts with an empty log and no faults, so a fault left unused by one row cannot
    // meet the next.
    backend().clearRequestLog();
    backend().clearFaults();
    if (c.arrange) c.arrange();
    EXPECT_EQ(failureOf(service().add(c.holder, c.card, c.sheba)), c.failure) << c.what;
    EXPECT_EQ(pathsSent(), c.sent) << c.what;
  }
  // Still the three cards of the start: no row stored anything.
  EXPECT_EQ(storedCards().size(), 3);
}

TEST_F(BankCardServiceTest, AddSendsTheNormalisedCardInTheDocumentedKeyOrder) {
  // The holder has blanks around it, the card mixes Persian and Arabic digits with a hyphen and
  // blanks, and the sheba has a small ir and blanks. All of this must be gone from the body below.
  runTask(service().add(QStringLiteral("  سارا رضایی  "), QStringLiteral("۶۱۰۴-۳۳۱۲ ۳۴۵۶ ٧٨٩٠"),
                        QStringLiteral("ir 06 0170 0000 0012 3456 7890 12")));
  const auto posts = requests("POST", kCards);
  ASSERT_EQ(posts.size(), 1);
  // Compared as text, because a parsed QJsonObject sorts its keys and would hide the order. A new
  // card goes out with id 0 and approved false.
  EXPECT_EQ(QString::fromUtf8(posts[0].body),
            QStringLiteral(R"({"id":0,"userId":1001,"cardNumber":"6104331234567890","shebaNumber":"IR060170000000123456789012",)"
                           R"("bankCardId":1,"cardHolderName":"سارا رضایی","approved":false})"));
  EXPECT_EQ(pathsSent(), (QStringList{QStringLiteral("GET ") + kBanks, QStringLiteral("GET ") + kCurrentUser, QStringLiteral("POST ") + kCards}));
  EXPECT_EQ(storedCards().size(), 4);
}

TEST_F(BankCardServiceTest, TheFirstMatchingBankInServerOrderGivesTheBankId) {
  const struct {
    const char* card;
    int bankId;
  } cases[] = {
      {"6273539999999990", 5},  // two banks share 627353: the earlier wins
      {"5859839999999990", 6},
      {"5892109999999990", 3},  // after an Arabic comma
      {"6393479999999990", 4},  // after a tab
  };
  int id = 0;
  for (const auto& c : cases) {
    backend().clearRequestLog();
    // The counter supplies the last of the 24 sheba digits, so the cards differ. With more than
    // ten rows it would have two digits, and the sheba check would refuse the save.
    runTask(service().add(QStringLiteral("سارا رضایی"), QString::fromLatin1(c.card), QStringLiteral("IR06017000000012345678901") + QString::number(id++)));
    EXPECT_EQ(requests("POST", kCards).value(0).json().toObject().value(QStringLiteral("bankCardId")).toInt(), c.bankId) << c.card;
  }
}

TEST_F(BankCardServiceTest, UpdateAndDeleteReachTheCardAndPassTheServersRefusals) {
  runTask(service().update(12, QStringLiteral("سارا رضایی"), QStringLiteral("6037991123456789"), QStringLiteral("IR450170000000112233445566")));
  const auto puts = requests("PUT", kCards);
  ASSERT_EQ(puts.size(), 1);
  // Only the start of the body is compared: here the card's own id stands where an add sends 0.
  EXPECT_TRUE(QString::fromUtf8(puts[0].body).startsWith(QStringLiteral(R"({"id":12,"userId":1001,)")));
  EXPECT_EQ(storedCard(12)->value(QStringLiteral("approved")), QJsonValue(false));

  // Refusals reach the caller as the server's sentence.
  EXPECT_EQ(failureOf(service().update(13, QStringLiteral("سارا رضایی"), QStringLiteral("6104337812345678"), QStringLiteral("IR560560000000998877665544"))),
            QStringLiteral("این شماره کارت قبلاً ثبت شده است."));
  // The fields pass the service's own checks, so the refusal is the server's: card 21 belongs to
  // another account.
  EXPECT_EQ(failureOf(service().update(21, QStringLiteral("علی محمدی"), QStringLiteral("6273531234567891"), QStringLiteral("IR180180000000123412341234"))),
            QStringLiteral("این کارت بانکی متعلق به شما نیست."));
  EXPECT_EQ(failureOf(service().remove(21)), QStringLiteral("این کارت بانکی متعلق به شما نیست."));
  EXPECT_TRUE(storedCard(21));

  // The refused delete of card 21 is in the log as well, so it is cleared before the one that is
  // counted.
  backend().clearRequestLog();
  runTask(service().remove(12));
  const auto deletes = requests("DELETE", kCards);
  ASSERT_EQ(deletes.size(), 1);
  // The id travels in the query, not in the path.
  EXPECT_EQ(deletes[0].queryValue(QStringLiteral("id")), QStringLiteral("12"));
  EXPECT_FALSE(storedCard(12));
  // A refusal that comes as a success status.
  refuse(QStringLiteral("DELETE"), kCards, QStringLiteral("کارت در حال تسویه است."));
  EXPECT_EQ(failureOf(service().remove(11)), QStringLiteral("کارت در حال تسویه است."));
}

// A card whose answer was lost and whose read-back failed too was sent again on the next press,
// and refused as "already registered" although it was the user's own first press.
TEST_F(BankCardServiceTest, AfterAnUnknownOutcomeTheNextSaveReadsBeforeItSends) {
  backend().addFault(backend::FaultRule{.method = QStringLiteral("POST"), .path = kCards, .drop = true, .afterServe = true});
  // The POST above is stored but its answer is lost, and this makes the read-back fail too, so the
  // service cannot tell whether the card exists.
  fail(QStringLiteral("GET"), kCards, 500);
  EXPECT_EQ(failureOf(service().add(QStringLiteral("سارا رضایی"), QStringLiteral("6104331234567890"), QStringLiteral("IR060170000000123456789012"))),
            kWriteOutcomeUnknown);
  // The service does not repeat the write by itself while the outcome is unknown.
  EXPECT_EQ(requests("POST", kCards).size(), 1);
  // The same card once more: the service reads the list first, and this time the read is answered.
  runTask(service().add(QStringLiteral("سارا رضایی"), QStringLiteral("6104331234567890"), QStringLiteral("IR060170000000123456789012")));
  EXPECT_EQ(requests("POST", kCards).size(), 1);  // read and found: nothing sent again
  EXPECT_EQ(storedCards().size(), 4);

  // Not stored after all: the read finds nothing and the save is sent once more.
  backend().addFault(backend::FaultRule{.method = QStringLiteral("POST"), .path = kCards, .drop = true});
  // As before, but the connection drops before the server stores the card, so the later read will
  // not find it.
  fail(QStringLiteral("GET"), kCards, 500);
  EXPECT_EQ(failureOf(service().add(QStringLiteral("سارا رضایی"), QStringLiteral("6037991199887766"), QStringLiteral("IR450170000000112233445599"))),
            kWriteOutcomeUnknown);
  runTask(service().add(QStringLiteral("سارا رضایی"), QStringLiteral("6037991199887766"), QStringLiteral("IR450170000000112233445599")));
  // The log was not cleared: one POST for the first card, then the dropped one and its repeat for
  // the second.
  EXPECT_EQ(requests("POST", kCards).size(), 3);
  // The three cards of the start and the two added here, each stored once.
  EXPECT_EQ(storedCards().size(), 5);
}

TEST_F(BankCardServiceTest, AFailedSaveRequestCarriesTheServersTextOrTheOperationsOwn) {
  // This failure brings no sentence of its own, so the text for a failed add is used.
  fail(QStringLiteral("POST"), kCards, 503);
  EXPECT_EQ(failureOf(service().add(QStringLiteral("سارا رضایی"), QStringLiteral("6104331234567890"), QStringLiteral("IR060170000000123456789012"))),
            BankCardService::kAddFailed);
  // An edit the card does not hold yet (one it holds already reads back as done).
  fail(QStringLiteral("PUT"), kCards, 500);
  EXPECT_EQ(failureOf(service().update(12, QStringLiteral("سارا ر."), QStringLiteral("6037991123456789"), QStringLiteral("IR450170000000112233445566"))),
            BankCardService::kUpdateFailed);
  // Here the failing answer has a message in its body, and that comes before the operation's own
  // text.
  answer(QStringLiteral("DELETE"), kCards, QJsonObject{{QStringLiteral("message"), QStringLiteral("سرور مشغول است.")}}, 500);
  EXPECT_EQ(failureOf(service().remove(12)), QStringLiteral("سرور مشغول است."));
  // None of the three failed writes changed the number of cards; card 12 was not deleted either.
  EXPECT_EQ(storedCards().size(), 3);
}

}  // namespace
}  // namespace brivel
