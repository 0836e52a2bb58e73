/*
 * Pins how the server's code names map to ids, titles and tones, and how JSON rows are turned into
 * those names. The tests build on each other: first the table in both directions, then the reading
 * of one state field, then the single label chosen for a whole reservation, and last the rule that
 * decides whether a service reservation is paid. That last rule runs over two JSON
 * representations, which must agree on each case.
 */
#include "app/core/status/code_status.h"

#include "tests/core/utils/qt_print.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace brivel {
namespace {

using Kind = CompanionStatusKind;

// Text that does not parse as a JSON object comes back as an empty object, so a typing slip in a
// case below would behave like {} instead of stopping the test.
QJsonObject object(const char* json) {
  return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The server's code names, letter for letter, with their ids, titles and tones.
struct Row {
  const char* name;
  int id;
  // Holds UTF-8 text, so it is compared through fromUtf8; the names are plain ASCII and go through
  // QLatin1String.
  const char* title;
  Kind kind;
} const kRows[] = {
    {"Comment_NotChecked", 1, "در انتظار تأیید", Kind::pending},
    {"Comment_Accept", 2, "تأیید شده", Kind::success},
    {"Comment_Reject", 3, "رد شده", Kind::danger},
    {"ProductOrderStatus_Insert", 15, "ثبت شده", Kind::pending},
    {"ProductOrderStatus_Proccess", 16, "در حال پردازش", Kind::progress},
    {"ProductOrderStatus_Send", 17, "ارسال شده", Kind::progress},
    {"ProductOrderStatus_Delivered", 18, "تحویل داده شده", Kind::success},
    {"ProductOrderState_Canceled", 21, "لغو شده", Kind::danger},
    {"CompanianReserveState_Registered", 30, "ثبت شده", Kind::pending},
    {"CompanianReserveState_PrePaid", 31, "پیش\u200cپرداخت شده", Kind::progress},
    {"CompanianReserveState_Paid", 32, "پرداخت شده", Kind::progress},
    {"CompanianReserveState_Complete", 33, "تکمیل شده", Kind::success},
    {"OperatorState_InComplete", 34, "تکمیل نشده", Kind::pending},
    {"OperatorState_Complete", 35, "تکمیل شده", Kind::success},
    {"OperatorState_Cancelled", 36, "لغو شده", Kind::danger},
    {"PansionReserveState_Registered", 46, "ثبت شده", Kind::pending},
    {"PansionReserveState_Paid", 47, "پرداخت شده", Kind::progress},
    {"PansionReserveState_Complete", 48, "تکمیل شده", Kind::success},
    {"TripStatus_Requested", 75, "درخواست شده", Kind::pending},
    {"TripStatus_Accepted", 76, "پذیرفته شده", Kind::progress},
    {"TripStatus_Canceled", 77, "لغو شده", Kind::danger},
    {"TripStatus_Compeleted", 78, "تکمیل شده", Kind::success},
    {"DriverStatus_Accepted", 80, "پذیرفته شده", Kind::progress},
    {"DriverStatus_Rejected", 81, "رد شده", Kind::danger},
};

TEST(CodeStatus, EveryCodeHasItsIdTitleAndToneBothWays) {
  for (const Row& row : kRows) {
    const QString name = QLatin1String(row.name);
    EXPECT_EQ(codeIdOf(name), row.id) << row.name;
    const auto status = codeStatus(name);
    // ASSERT and not EXPECT, because the next lines dereference the optional.
    ASSERT_TRUE(status.has_value()) << row.name;
    EXPECT_EQ(status->title, QString::fromUtf8(row.title)) << row.name;
    EXPECT_EQ(status->kind, row.kind) << row.name;
    // The way back from id to name: the object holds nothing but stateId, so the label can come
    // only from the table.
    QJsonObject byId;
    byId.insert(QStringLiteral("stateId"), row.id);
    EXPECT_EQ(codeLabelOf(byId, QStringLiteral("state")), name) << row.id;
  }
}

TEST(CodeStatus, OnlyTheServersSpellingsAreKnown) {
  // Tidier spellings must stay unknown: the table has Compeleted, Companian and Proccess, and
  // matching respects letter case. An unknown name gives id 0 and no status, so 0 cannot serve as
  // a real id.
  for (const char* name : {"TripStatus_Completed", "CompanionReserveState_Paid",
                           "ProductOrderStatus_Process", "companianreservestate_paid", ""}) {
    EXPECT_EQ(codeIdOf(QLatin1String(name)), 0) << name;
    EXPECT_FALSE(codeStatus(QLatin1String(name))) << name;
  }
  EXPECT_FALSE(codeStatus(QString()));
}

TEST(CodeStatus, StateFieldsAreReadFromTheirLabelOrTheirId) {
  struct Case {
    const char* json;
    const char* label;
  } const cases[] = {
      {R"({"state": {"label": "  CompanianReserveState_Paid  "}})", "CompanianReserveState_Paid"},
      {R"({"state": {"label": "Custom"}})", "Custom"},  // a label need not be in the table
      {R"({"state": {"label": "", "id": 32}})", "CompanianReserveState_Paid"},
      {R"({"state": {"label": null, "id": "33"}})", "CompanianReserveState_Complete"},
      {R"({"stateId": "32"})", "CompanianReserveState_Paid"},
      {R"({"stateId": " ۳۲ "})", "CompanianReserveState_Paid"},
      {R"({"stateId": 32.7})", "CompanianReserveState_Paid"},
      {R"({"state": {"id": 32}, "stateId": 31})", "CompanianReserveState_PrePaid"},
      {R"({"state": {"id": 32}, "stateId": null})", "CompanianReserveState_Paid"},
      {R"({"state": 32})", ""},  // a bare number under the field itself is not used
      {R"({"stateId": 99})", ""},
      {R"({"stateId": true})", ""},
      {R"({"stateId": 4294967328})", ""},  // 2^32 + 32 is not 32
      {"{}", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeLabelOf(object(c.json), QStringLiteral("state")), QString::fromUtf8(c.label))
        << c.json;
  }
}

// The first matching rule wins, whatever the later fields say. isCancel or operator state 36 beats
// a complete state 33; operator state 35 lifts a registered 30 to Complete; operator state 34
// changes nothing, so state 32 stays Paid. isReserved turns a registered 30 into PrePaid, and a
// row that tells nothing is Registered.
TEST(CodeStatus, AReservationShowsCancelledThenCompleteThenPaidThenRegistered) {
  struct Case {
    const char* json;
    const char* label;
  } const cases[] = {
      {R"({"isCancel": true, "stateId": 32})", "OperatorState_Cancelled"},
      {R"({"operatorStateId": 36, "stateId": 33})", "OperatorState_Cancelled"},
      {R"({"operatorState": {"id": 35}, "stateId": 30})", "CompanianReserveState_Complete"},
      {R"({"stateId": 33})", "CompanianReserveState_Complete"},
      {R"({"operatorStateId": 34, "stateId": 32})", "CompanianReserveState_Paid"},
      {R"({"state": {"label": "CompanianReserveState_PrePaid"}})", "CompanianReserveState_PrePaid"},
      {R"({"isReserved": true, "stateId": 30})", "CompanianReserveState_PrePaid"},
      {R"({"isCancel": false})", "CompanianReserveState_Registered"},
      {"{}", "CompanianReserveState_Registered"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reserveStatusLabel(object(c.json)), QLatin1String(c.label)) << c.json;
  }
  // Joins the two lookups: the label picked for a reservation must itself be a name that
  // codeStatus knows, or the reservation would have no title.
  const auto cancelled = codeStatus(reserveStatusLabel(object(R"({"isCancel": true, "stateId": 32})")));
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->title, QStringLiteral(u"لغو شده"));
}

// State comes before money. States 31, 32 and Complete are paid even at price 0, while 30 is
// unpaid even at price 1500 unless isReserved or operator state 35 says otherwise. With no state,
// one price above zero is enough. Prices that are missing altogether count as paid, but a price
// that is present and null, zero or not a number does not, so a missing key and a null must stay
// distinguishable.
TEST(CodeStatus, AServiceReservationIsPaidByStateFlagOperatorOrMoney) {
  struct Case {
    const char* json;
    bool paid;
  } const cases[] = {
      {"{}", true},  // nothing known: counts as paid
      {R"({"paymentPrice": "0", "walletPrice": null})", false},
      {R"({"paymentPrice": 0, "walletPrice": 0})", false},
      {R"({"paymentPrice": "1500"})", true},
      {R"({"paymentPrice": "۱۵۰۰"})", true},
      {R"({"walletPrice": 200})", true},
      {R"({"paymentPrice": "abc"})", false},
      {R"({"paymentPrice": null})", false},
      {R"({"stateId": 30})", false},  // registered wins over missing prices
      {R"({"stateId": 30, "paymentPrice": 1500})", false},
      {R"({"stateId": 30, "isReserved": true})", true},
      {R"({"stateId": 30, "operatorStateId": 35})", true},
      {R"({"stateId": 31, "paymentPrice": 0})", true},
      {R"({"stateId": 32})", true},
      {R"({"state": {"label": "CompanianReserveState_Complete"}, "paymentPrice": 0})", true},
  };
  for (const Case& c : cases) {
    const QJsonObject row = object(c.json);
    EXPECT_EQ(isServiceReservePaid(row), c.paid) << c.json;
    // The same rule over the fields a reader has taken out already, of both kinds of object.
    const auto field = [&row](const char* key) { return row.value(QLatin1StringView(key)); };
    // The seven values are matched by position and the arguments all have the same type, so two
    // swapped ones would still compile. A missing key arrives as an undefined QJsonValue, which
    // keeps it apart from null.
    EXPECT_EQ(isServiceReservePaid(ServicePaidFields<QJsonValue>{field("isReserved"), field("operatorState"), field("operatorStateId"),
                                                                 field("paymentPrice"), field("state"), field("stateId"), field("walletPrice")}),
              c.paid)
        << c.json;
    // The same text again through the byte-based classes, which have to agree with Qt's on
    // missing, null, text and numeric fields. bytes, doc and own are named locals, so each
    // outlives the values taken from it.
    const QByteArray bytes(c.json);
    const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(bytes);
    ASSERT_TRUE(doc) << c.json;
    const JsonBytesObject own = doc->object();
    EXPECT_EQ(isServiceReservePaid(own), c.paid) << c.json;
    const auto ownField = [&own](const char* key) { return own.value(QLatin1StringView(key)); };
    EXPECT_EQ(isServiceReservePaid(ServicePaidFields<JsonBytesValue>{ownField("isReserved"), ownField("operatorState"), ownField("operatorStateId"),
                                                                     ownField("paymentPrice"), ownField("state"), ownField("stateId"),
                                                                     ownField("walletPrice")}),
              c.paid)
        << c.json;
  }
}

}  // namespace
}  // namespace brivel
