/*
 * Exercises a seller's bank cards, finance summary and settlements over HTTP. SetUp signs in and
 * keeps the token in access_, which call sends with each request, so a test changes user by
 * assigning a new token. The card test is one long sequence on a single backend: it adds, edits
 * and deletes in turn, and later steps count on the rows that earlier ones left.
 */
#include "tests/support/backend_fixture.h"

#include <QJsonArray>

namespace brivel::test {
namespace {

class SellerFinanceRoutes : public BackendFixture {
 protected:
  // gtest calls just this override, so the base SetUp has to be called by hand, before signIn uses
  // the fixture.
  void SetUp() override {
    BackendFixture::SetUp();
    access_ = signIn(QStringLiteral("seller")).access;
  }
  HttpResult call(const QByteArray& verb, const QString& path, const QJsonValue& body = QJsonValue(QJsonValue::Undefined)) {
    return sendJson(verb, api(path), body, access_);
  }
  // Builds a request body. It claims approved as true on purpose, so the test can show that the
  // claim is not stored. An id of 0 goes with a new card; an edit passes the id of the stored one.
  static QJsonObject card(const QString& number, const QString& sheba, int bankId, int userId = 1001, int id = 0) {
    return {{QStringLiteral("id"), id},           {QStringLiteral("userId"), userId},     {QStringLiteral("cardNumber"), number},
            {QStringLiteral("shebaNumber"), sheba}, {QStringLiteral("bankCardId"), bankId}, {QStringLiteral("cardHolderName"), QStringLiteral("سارا رضایی")},
            {QStringLiteral("approved"), true}};
  }
  QString access_;
};

TEST_F(SellerFinanceRoutes, SavedCardsAreCheckedAndGoBackToReview) {
  const QString sheba = QStringLiteral("IR060170000000123456789012");
  // Broken field rules answer HTTP 200 with isSuccess false; a foreign userId is the one case here
  // that answers 403. A good sheba is IR plus 24 digits, and a good card number has 16. The
  // accepted card comes last, so the cases before it run against the cards already on file.
  const struct {
    const char* what;
    QJsonObject body;
    int status;
    bool success;
  } cases[] = {
      {"15 digits", card(QStringLiteral("610433123456789"), sheba, 1), 200, false},
      {"sheba without IR", card(QStringLiteral("6104331234567890"), QStringLiteral("060170000000123456789012"), 1), 200, false},
      {"sheba of 23 digits", card(QStringLiteral("6104331234567890"), QStringLiteral("IR06017000000012345678901"), 1), 200, false},
      {"the id 0 bank", card(QStringLiteral("6104331234567890"), sheba, 0), 200, false},
      {"an unknown bank", card(QStringLiteral("6104331234567890"), sheba, 99), 200, false},
      {"another user's id", card(QStringLiteral("6104331234567890"), sheba, 1, 1002), 403, false},
      {"a number already on file", card(QStringLiteral("6273531234567890"), sheba, 5), 200, false},
      {"a good card", card(QStringLiteral("6104331234567890"), sheba, 1), 200, true},
  };
  for (const auto& c : cases) {
    const HttpResult r = call("POST", QStringLiteral("/api/EndUser/UserBankCard"), c.body);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.json().value(QStringLiteral("isSuccess")).toBool(), c.success) << c.what << r.body.toStdString();
  }
  const QJsonArray list = call("GET", QStringLiteral("/api/EndUser/UserBankCard")).json()[QStringLiteral("data")][QStringLiteral("list")].toArray();
  // Three cards were there before and one was accepted, so the seven refused bodies left nothing
  // behind. This also guards the call to last, which needs a list that is not empty.
  ASSERT_EQ(list.size(), 4);
  const QJsonObject added = list.last().toObject();
  EXPECT_EQ(added[QStringLiteral("approved")], QJsonValue(false)) << "sent as approved, stored for review";
  // A new card gets the same time in both fields.
  EXPECT_EQ(added[QStringLiteral("createDate")], added[QStringLiteral("lastUpdateDate")]);
  EXPECT_EQ(added[QStringLiteral("bankCard")][QStringLiteral("bankName")].toString(), QStringLiteral("بانک ملت"));

  // An edit: a later update time, the reviewer's note gone; another's card is refused.
  backend().advanceClock(std::chrono::minutes(5));
  // Id 13 is one of the seller's own cards, and the userId in the body matches the signed-in user.
  QJsonObject edit = card(QStringLiteral("6219861122334455"), QStringLiteral("IR560560000000998877665544"), 3, 1001, 13);
  EXPECT_TRUE(call("PUT", QStringLiteral("/api/EndUser/UserBankCard"), edit).json()[QStringLiteral("isSuccess")].toBool());
  const QJsonObject edited = call("GET", QStringLiteral("/api/EndUser/UserBankCard/13")).json()[QStringLiteral("data")].toObject();
  EXPECT_NE(edited[QStringLiteral("lastUpdateDate")], edited[QStringLiteral("createDate")]);
  // isNull holds for a JSON null alone. A missing key would be undefined and fail, so the field
  // must stay in the answer.
  EXPECT_TRUE(edited[QStringLiteral("adminDetail")].isNull());
  // Just the id changes, while the body still names user 1001: the owner of the stored card
  // decides, not the userId that was sent.
  edit[QStringLiteral("id")] = 21;
  EXPECT_EQ(call("PUT", QStringLiteral("/api/EndUser/UserBankCard"), edit).status, 403);
  EXPECT_EQ(call("GET", QStringLiteral("/api/EndUser/UserBankCard/21")).status, 403);
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/EndUser/UserBankCard?id=21")).status, 403);
  // An id that does not exist is a 404, told apart from the 403 for a card that belongs to someone
  // else.
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/EndUser/UserBankCard?id=999")).status, 404);
  EXPECT_TRUE(call("DELETE", QStringLiteral("/api/EndUser/UserBankCard?id=12")).json()[QStringLiteral("isSuccess")].toBool());
  EXPECT_EQ(call("GET", QStringLiteral("/api/EndUser/UserBankCard/12")).status, 404);
}

TEST_F(SellerFinanceRoutes, TheSummaryNarrowsToReleasedOrUnreleasedOrders) {
  const struct {
    const char* query;
    int orders;
    double storeShare;
  } cases[] = {{"", 6, 2483000}, {"?Permitted=true", 2, 1739000}, {"?Permitted=false", 4, 744000}};
  for (const auto& c : cases) {
    const QJsonObject data = call("GET", QStringLiteral("/api/Seller/FinanceStore") + QLatin1String(c.query)).json()[QStringLiteral("data")].toObject();
    EXPECT_EQ(data[QStringLiteral("storeId")].toInt(), 501) << c.query;
    EXPECT_EQ(data[QStringLiteral("financeProductOrders")].toArray().size(), c.orders) << c.query;
    EXPECT_EQ(data[QStringLiteral("totalStoreShare")].toDouble(), c.storeShare) << c.query;
  }
  EXPECT_EQ(call("GET", QStringLiteral("/api/Seller/Settlement")).json()[QStringLiteral("data")][QStringLiteral("list")].toArray().size(), 3);

  // From here call sends this account's token. The same routes now give empty lists, since the
  // seller's orders, settlements and cards belong to the seller's account.
  access_ = signIn(QStringLiteral("multi")).access;
  EXPECT_TRUE(call("GET", QStringLiteral("/api/Seller/FinanceStore")).json()[QStringLiteral("data")][QStringLiteral("financeProductOrders")].toArray().isEmpty());
  EXPECT_TRUE(call("GET", QStringLiteral("/api/Seller/Settlement")).json()[QStringLiteral("data")][QStringLiteral("list")].toArray().isEmpty());
  EXPECT_TRUE(call("GET", QStringLiteral("/api/EndUser/UserBankCard")).json()[QStringLiteral("data")][QStringLiteral("list")].toArray().isEmpty());
}

}  // namespace
}  // namespace brivel::test
