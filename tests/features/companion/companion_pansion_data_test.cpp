// The boarding records read from rows as the back end sends them: centres (kind, approval, map
// point, species sizes), the reply checks, reserves (status, dropping, cancelling, both filter
// sets), comments and the finance report's centres.
#include "app/features/companion/domain/companion_pansion_data.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/utils/state_error.h"
#include "tests/core/utils/qt_print.h"

namespace brivel {
namespace {

// Feeds literal JSON rows through the boarding readers and compares the resulting records with
// expected values, without network or stored state. The first tests pin the low-level value rules,
// such as which types count as a number, a boolean or a name. The later ones build centres,
// reserves, comments and finance centres, whose fields show those rules at work together with
// their fallbacks. The tests share nothing but this parser, so they can run in any order. Text
// that does not parse becomes an empty object, so a typing mistake in a literal looks like a row
// with every field missing.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// --- Reading rules and reply checks ----------------------------------------------------------

TEST(PansionJson, ValueRulesOfTheBoardingReplies) {
  using namespace pansion_json;
  // One row mixes numbers, numeric text, blanks and booleans, so each helper meets the types it
  // has to accept and those it has to pass over.
  const QJsonObject row = json(R"({"i": 12.9, "s": " 7 ", "f": "12.0", "t": "True", "one": 1, "price": 0, "totalPrice": 5,
                                  "grouped": "1,200", "textPrice": " 300 ", "real": "2.5", "blank": "  ", "n": 4, "name": " x "})");
  // A fractional number is cut, not rounded: 12.9 gives 12.
  EXPECT_EQ(asInt(row.value("i")), 12);
  EXPECT_EQ(asInt(row.value("s")), 7);
  EXPECT_EQ(asInt(row.value("f")), 0);  // "12.0" is no integer
  EXPECT_TRUE(asBool(row.value("t")));
  EXPECT_FALSE(asBool(row.value("one")));  // 1 is not true here
  EXPECT_FALSE(asBool(row.value("missing")));
  // Keys are tried in the order given, so price 0 is returned and the 5 under totalPrice is not
  // reached.
  EXPECT_EQ(number(row, {"price", "totalPrice"}), 0);  // a number wins even at 0
  // Text with a grouping comma does not read as a number, so "1,200" is skipped and the next key
  // gives 5. It must not come out as 1 or 1200.
  EXPECT_EQ(number(row, {"grouped", "totalPrice"}), 5);
  EXPECT_EQ(number(row, {"textPrice"}), 300);
  EXPECT_EQ(number(row, {"real"}), 2.5);
  // The number 4 and the blank text are both passed over, and " x " is returned trimmed. The last
  // argument is used when no key yields text, as the next check shows.
  EXPECT_EQ(text(row, {"n", "blank", "name"}, "d"), QStringLiteral("x"));  // numbers and blanks pass
  EXPECT_EQ(text(row, {"n"}, "d"), QStringLiteral("d"));
  // Zero counts as no value in the nullable reading, whereas number() above keeps the same zero.
  // Swapping the two helpers would change the meaning of a 0 in a row.
  EXPECT_EQ(asNullableInt(row.value("price")), std::nullopt);
  EXPECT_EQ(asNullableInt(row.value("n")), 4);
}

// Latitude and longitude are read separately, so one can be missing while the other is kept.
// Numeric text is accepted, so "51.4" gives 51.4.
TEST(PansionJson, CoordinatesAreNoneWhenZeroOrUnreadable) {
  const QJsonObject location = json(R"({"x": 0, "y": 35.7, "t": "51.4", "bad": "n/a"})");
  EXPECT_EQ(pansion_json::coordinate(location, "x"), std::nullopt);
  EXPECT_EQ(pansion_json::coordinate(location, "y"), 35.7);
  EXPECT_EQ(pansion_json::coordinate(location, "t"), 51.4);
  EXPECT_EQ(pansion_json::coordinate(location, "bad"), std::nullopt);
  // A location that is not an object at all gives no coordinate and raises nothing.
  EXPECT_EQ(pansion_json::coordinate(QJsonValue(3), "x"), std::nullopt);
}

// Only the boolean false under isSuccess raises: the text "false", a missing flag and true all
// pass. The message comes from the messages entries before the body's own message, and an entry
// may be plain text or an object with item1. When nothing usable is found, the general failure
// sentence is used, as for an entry holding just "other".
TEST(PansionJson, EnsureSuccessRaisesOnlyForAnExplicitRefusal) {
  struct Case {
    const char* body;
    // Empty means that the body must pass without raising.
    std::optional<QString> error;
  } cases[] = {
      {R"({"isSuccess": false, "messages": [{"item1": "ظرفیت پر است"}], "message": "x"})", QStringLiteral("ظرفیت پر است")},
      {R"({"isSuccess": false, "errors": [{"message": "خطای ثبت"}]})", QStringLiteral("خطای ثبت")},
      {R"({"isSuccess": false, "messages": [{"other": 1}]})", QStringLiteral("عملیات ناموفق بود.")},
      {R"({"isSuccess": false, "messages": ["متن ساده"]})", QStringLiteral("متن ساده")},
      {R"({"isSuccess": false, "message": "پیام بدنه"})", QStringLiteral("پیام بدنه")},
      {R"({"isSuccess": false})", QStringLiteral("عملیات ناموفق بود.")},
      {R"({"isSuccess": "false"})", std::nullopt},
      {R"({"data": 1})", std::nullopt},
      {R"({"isSuccess": true, "message": "x"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Stays empty unless a StateError arrives, so the single comparison after the catch covers
    // both the refusals and the bodies that must pass.
    std::optional<QString> raised;
    try {
      pansion_json::ensureSuccess(json(c.body));
    } catch (const StateError& e) {
      raised = e.message();
    }
    EXPECT_EQ(raised, c.error);
  }
  // A reply that is an array has no flag to look at, so it passes.
  EXPECT_NO_THROW(pansion_json::ensureSuccess(QJsonValue(QJsonArray{1})));
}

// Rows are looked for under list, under data.list, under data itself when it is an array, and
// under items. A null list does not block the search, so items is still read, while a list that is
// an object gives no rows. Elements that are not objects are dropped: [{"id": 1}, 2, {"id": 3}]
// leaves 2 rows, yet the stated total of 9 is kept.
TEST(PansionJson, CollectionFindsTheRowsAndTheTotal) {
  struct Case {
    const char* body;
    int rows;
    int total;
    // Tells a total the server stated from one counted off the rows. Two rows without totalCount
    // give a total of 2 and false here, so that 2 says nothing about further pages.
    bool hasTotal;
  } cases[] = {
      {R"({"list": [{"id": 1}, 2, {"id": 3}], "totalCount": 9})", 2, 9, true},
      {R"({"data": {"list": [{"id": 1}], "totalCount": "4"}})", 1, 4, true},
      {R"({"data": [{"id": 1}, {"id": 2}]})", 2, 2, false},
      {R"({"items": [{"id": 1}]})", 1, 1, false},
      {R"({"list": null, "items": [{"id": 1}]})", 1, 1, false},
      {R"({"list": {"id": 1}})", 0, 0, false},
      {R"({})", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const pansion_json::Collection read = pansion_json::collection(json(c.body));
    EXPECT_EQ(read.items.size(), c.rows);
    EXPECT_EQ(read.totalCount, c.total);
    EXPECT_EQ(read.hasTotal, c.hasTotal);
  }
}

// --- Centre ----------------------------------------------------------------------------------

TEST(PansionItemTest, KindTitleAndApproval) {
  struct Case {
    PansionItem item;
    QString kind;
  };
  // Designated initialisers leave the other fields at their defaults, so each centre differs from
  // a plain one just in the flags named.
  PansionItem both{.offersBoth = true};
  PansionItem bothInfectious{.offersBoth = true, .isInfectious = true};
  // An unknown kind has an empty title instead of being passed off as ordinary boarding.
  PansionItem unknown{.kindUnknown = true};
  // Daycare takes precedence over the infectious flag: with both set, the title names daycare
  // alone. When both services are offered, the flag does change the title.
  PansionItem daycare{.isDaycare = true, .isInfectious = true};
  PansionItem boarding;
  for (const Case& c : std::initializer_list<Case>{{both, QStringLiteral("پانسیون عادی و مهد پت")},
                                                  {bothInfectious, QStringLiteral("پانسیون عفونی و مهد پت")},
                                                  {unknown, QString()},
                                                  {daycare, QStringLiteral("مهد پت")},
                                                  {boarding, QStringLiteral("پانسیون عادی")}})
    EXPECT_EQ(c.item.kindTitle(), c.kind);

  // The approved flag is looked at first, so leftover refusal text does not turn an approved
  // centre into a rejected one.
  EXPECT_EQ((PansionItem{.approved = true, .approvalValue = QStringLiteral("رد")}).approval(), PansionApproval::approved);
  // Without the flag, text that is more than blanks means rejected. Blanks alone leave the centre
  // pending.
  EXPECT_EQ((PansionItem{.approvalValue = QStringLiteral("  عکس نامناسب ")}).approval(), PansionApproval::rejected);
  EXPECT_EQ((PansionItem{.approvalValue = QStringLiteral("   ")}).approval(), PansionApproval::pending);
  // The numeric order pending, rejected, approved is fixed here, so moving the enumerators fails
  // these two checks.
  EXPECT_LT(int(PansionApproval::pending), int(PansionApproval::rejected));
  EXPECT_LT(int(PansionApproval::rejected), int(PansionApproval::approved));
}

// --- Reserves --------------------------------------------------------------------------------

using Filter = PansionReserveFilter;
using Tab = PansionReserveTab;

// Each row is read once and then judged by every rule that depends on its status, because those
// rules use different fields. The title follows the status code, the paid and unpaid chips follow
// isReserved, and the cancelled chip follows isCancel. So the row with code 36 is titled as
// cancelled but is listed as unpaid.
TEST(PansionReserveItemTest, StatusDroppingCancellingAndBothFilterSets) {
  struct Case {
    const char* name;
    const char* row;
    // Hidden rows here have no statusId, no payment and no decision to wait for. Adding any one of
    // these, such as ownerDecision 1 or statusId 5, brings the row back into the list.
    bool hidden;
    const char* title;
    CompanionStatusKind kind;
    // True in this table just for paid reserves that are not awaiting, cancelled, completed or
    // rejected. A statusId of 47 is not enough: with isReserved given as the number 1, cancelling
    // stays off.
    bool canCancel;
    // Compared as an ordered list, so the entries must stand in the order pansionReserveFilters()
    // returns them. A row can match several, as the awaiting and unpaid one does.
    QList<Filter> filters;  // besides "all"
    QList<Tab> tabs;        // besides "all"
  } cases[] = {
      {"no status, unpaid, nobody decides", R"({"id": 1})", true, "ثبت شده", CompanionStatusKind::pending, false, {Filter::unpaid}, {Tab::pending}},
      {"the same, paid", R"({"id": 1, "isReserved": true})", false, "پرداخت شده", CompanionStatusKind::progress, true, {Filter::paid}, {Tab::confirmed}},
      {"awaiting the centre", R"({"id": 1, "ownerDecision": 1, "isReserved": true})", false, "منتظر تأیید شما", CompanionStatusKind::pending, false,
       {Filter::awaiting}, {Tab::awaiting}},
      {"awaiting and unpaid stays listed", R"({"id": 1, "ownerDecision": 1})", false, "منتظر تأیید شما", CompanionStatusKind::pending, false,
       {Filter::awaiting, Filter::unpaid}, {Tab::awaiting, Tab::pending}},
      {"unknown status id 5", R"({"id": 1, "statusId": 5})", false, "در حال خدمت", CompanionStatusKind::progress, false, {Filter::unpaid}, {Tab::pending}},
      {"status only as an object counts as registered", R"({"id": 1, "status": {"id": 5}})", true, "ثبت شده", CompanionStatusKind::pending, false,
       {Filter::unpaid}, {Tab::pending}},
      {"cancelled while awaiting", R"({"id": 1, "isCancel": true, "ownerDecision": 1, "isReserved": true})", false, "لغو شده",
       CompanionStatusKind::danger, false, {Filter::cancelled}, {Tab::cancelled}},
      {"rejected by the centre", R"({"id": 1, "isCancel": true, "ownerDecision": 3, "isReserved": true})", false, "ردشده توسط مرکز",
       CompanionStatusKind::danger, false, {Filter::cancelled}, {Tab::cancelled}},
      {"expired unanswered", R"({"id": 1, "isCancel": true, "ownerDecision": 4, "isReserved": true})", false, "منقضی؛ بی\u200cپاسخ ماند",
       CompanionStatusKind::danger, false, {Filter::cancelled}, {Tab::cancelled}},
      {"completed", R"({"id": 1, "statusId": 48, "isReserved": true})", false, "تکمیل شده", CompanionStatusKind::success, false, {Filter::complete},
       {Tab::confirmed}},
      {"paid by code", R"({"id": 1, "statusId": 47, "isReserved": "True"})", false, "پرداخت شده", CompanionStatusKind::progress, true, {Filter::paid},
       {Tab::confirmed}},
      {"decision 2 counts as none", R"({"id": 1, "statusId": 47, "isReserved": true, "ownerDecision": 2})", false, "پرداخت شده",
       CompanionStatusKind::progress, true, {Filter::paid}, {Tab::confirmed}},
      {"a reserved 1 is not true", R"({"id": 1, "statusId": 47, "isReserved": 1})", false, "پرداخت شده", CompanionStatusKind::progress, false,
       {Filter::unpaid}, {Tab::pending}},
      {"rejected but not cancelled", R"({"id": 1, "statusId": 47, "isReserved": true, "ownerDecision": 3})", false, "پرداخت شده",
       CompanionStatusKind::progress, false, {Filter::paid}, {Tab::confirmed}},
      {"another table code", R"({"id": 1, "statusId": 36, "isReserved": false})", false, "لغو شده", CompanionStatusKind::danger, false,
       {Filter::unpaid}, {Tab::pending}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PansionReserveItem item = PansionReserveItem::fromJson(json(c.row));
    EXPECT_EQ(item.hiddenFromList(), c.hidden);
    EXPECT_EQ(item.statusTitle, QString::fromUtf8(c.title));
    EXPECT_EQ(item.statusKind, c.kind);
    EXPECT_EQ(item.canCancel(), c.canCancel);
    // Collects every chip that accepts the row, so a match too many fails as surely as a missing
    // one. The "all" chip is left out and checked on its own below.
    QList<Filter> filters;
    for (Filter f : pansionReserveFilters())
      if (f != Filter::all && pansionReserveMatches(f, item)) filters.append(f);
    EXPECT_EQ(filters, c.filters);
    QList<Tab> tabs;
    for (Tab t : pansionReserveTabs())
      if (t != Tab::all && pansionReserveMatches(t, item)) tabs.append(t);
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_TRUE(pansionReserveMatches(Filter::all, item));
    EXPECT_TRUE(pansionReserveMatches(Tab::all, item));
  }
}

TEST(PansionReserveItemTest, FieldsWithTheirFallbacks) {
  // An empty booker object gives the stock customer name, the pet's id comes from inside its
  // object, and the unreadable "1,200" lets totalPrice supply 900.
  const PansionReserveItem bare = PansionReserveItem::fromJson(json(R"({"booker": {}, "pet": {"id": 7}, "price": "1,200", "totalPrice": 900})"));
  EXPECT_EQ(bare.customerName, QStringLiteral("مشتری بریول"));
  EXPECT_EQ(bare.petName, QStringLiteral("پت"));
  EXPECT_EQ(bare.petId, 7);
  EXPECT_EQ(bare.price, 900);
  EXPECT_EQ(bare.cancelDetail, std::nullopt);
  EXPECT_FALSE(bare.isDaycare());

  // Here the same fields come from other keys: user instead of booker, userPet instead of pet, and
  // the centre's name from a nested title.
  const PansionReserveItem full = PansionReserveItem::fromJson(json(R"({
      "id": "12", "pansionId": 3, "pansion": {"title": "آرامش"}, "user": {"name": "سارا", "phone": "0912"},
      "userPetId": 9, "userPet": {"id": 7, "title": "پاپی", "petBreedName": "پامرانین"}, "price": 0, "totalPrice": 500,
      "walletPrice": "20", "paymentPrice": 30.5, "rebatePrice": 10, "cancelDetail": " دیر شد ", "schoolCreateDate": "2026-12-20",
      "startTime": "09:00", "reserveCode": "PN-1", "ownerApprovalDeadline": "2026-12-18T10:00:00", "isSchool": true})"));
  EXPECT_EQ(full.id, 12);
  EXPECT_EQ(full.pansionName, QStringLiteral("آرامش"));
  EXPECT_EQ(full.customerName, QStringLiteral("سارا"));
  EXPECT_EQ(full.customerMobile, QStringLiteral("0912"));
  // The row's own userPetId 9 wins over the id 7 inside userPet.
  EXPECT_EQ(full.petId, 9);
  EXPECT_EQ(full.petName, QStringLiteral("پاپی"));
  EXPECT_EQ(full.petBreed, QStringLiteral("پامرانین"));
  EXPECT_EQ(full.price, 0);  // a number wins even at 0
  EXPECT_EQ(full.walletPrice, 20);
  EXPECT_EQ(full.paymentPrice, 30.5);
  EXPECT_EQ(full.discount, 10);
  // The cancel reason keeps its outer spaces, unlike the names and texts that are trimmed on
  // reading.
  EXPECT_EQ(full.cancelDetail, QStringLiteral(" دیر شد "));
  EXPECT_TRUE(full.isDaycare());
  EXPECT_TRUE(full.isSchool);
  // The whole row is kept beside the read fields, so values without a field of their own can still
  // be reached.
  EXPECT_EQ(full.raw.value("reserveCode").toString(), QStringLiteral("PN-1"));
}

TEST(PansionReserveItemTest, ChipLabelsFollowTheDeclaredOrder) {
  QStringList filters;
  for (Filter f : pansionReserveFilters()) filters.append(pansionReserveLabel(f));
  EXPECT_EQ(filters, (QStringList{"همه نوبت\u200cها", "منتظر تأیید شما", "ثبت شده", "پرداخت شده", "تکمیل شده", "لغو شده"}));
  QStringList tabs;
  for (Tab t : pansionReserveTabs()) tabs.append(pansionReserveLabel(t));
  EXPECT_EQ(tabs, (QStringList{"همه نوبت\u200cها", "منتظر تأیید شما", "ثبت شده", "پرداخت\u200cشده و قطعی", "لغو شده"}));
}

// --- Comments and finance centres ------------------------------------------------------------

TEST(PansionCommentItemTest, ReadsTheRowWithItsFallbacks) {
  struct Case {
    const char* row;
    // Used when the row names no centre: with fallback 4, a row without pansionId belongs to
    // centre 4, and one with pansionId 2 stays with 2.
    int fallbackCentre;
    int centre;
    // The name inside the user object is preferred, then userName or name on the row itself, and
    // last the stock name.
    const char* user;
    // A missing rate counts as 5 stars, but 0 and unreadable text give 0. A rate of 7 is capped at
    // 5.
    int stars;
    // Null or missing means unanswered. Blank text is kept as it is, and the number 12 becomes the
    // text "12".
    std::optional<QString> answer;
  } cases[] = {
      {R"({"id": 1, "text": "خوب"})", 4, 4, "کاربر بریول", 5, std::nullopt},
      {R"({"id": 1, "pansionId": 2, "rate": 0, "user": {"fullName": "سارا"}})", 4, 2, "سارا", 0, std::nullopt},
      {R"({"id": 1, "rate": 7, "user": {}, "userName": "علی", "answer": "   "})", 0, 0, "علی", 5, QStringLiteral("   ")},
      {R"({"id": 1, "rate": "x", "user": {"userName": "مینا"}, "answer": null})", 0, 0, "مینا", 0, std::nullopt},
      {R"({"id": 1, "rate": "3", "name": "نیما", "answer": 12})", 0, 0, "نیما", 3, QStringLiteral("12")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const PansionCommentItem item = PansionCommentItem::fromJson(c.fallbackCentre, json(c.row));
    EXPECT_EQ(item.pansionId, c.centre);
    EXPECT_EQ(item.userName, QString::fromUtf8(c.user));
    EXPECT_EQ(item.filledStars(), c.stars);
    EXPECT_EQ(item.answer, c.answer);
  }
  // The "comment" key is taken before "description", and its text is trimmed.
  EXPECT_EQ(PansionCommentItem::fromJson(0, json(R"({"comment": " c ", "description": "d"})")).text, QStringLiteral("c"));
}

TEST(PansionFinanceInfoTest, ReadsTheReportsCentre) {
  // Numbers are read leniently from text or fractions, while flags must be real booleans. The
  // active flag holds 0 and hasCommission holds 1 to show that neither number counts as a boolean.
  const PansionFinanceInfo full = PansionFinanceInfo::fromJson(json(R"({"id": "4", "name": " قدیمی ", "isDaycare": "true", "active": 0,
      "deleted": "true", "providerId": 205.7, "companionId": "x", "dailyCommissionPercent": "12.5", "hasCommission": 1})"));
  EXPECT_EQ(full.id, 4);
  EXPECT_EQ(full.name, QStringLiteral("قدیمی"));
  EXPECT_EQ(full.isDaycare, std::nullopt);  // only a boolean reads
  EXPECT_TRUE(full.active);                 // false only for the boolean false
  EXPECT_FALSE(full.deleted);               // true only for the boolean true
  EXPECT_EQ(full.providerId, 205);
  // An id that does not read as a number is none, not 0.
  EXPECT_EQ(full.companionId, std::nullopt);
  EXPECT_EQ(full.dailyCommissionPercent, 12.5);
  EXPECT_EQ(full.hourlyCommissionPercent, std::nullopt);
  EXPECT_FALSE(full.hasCommission);

  // Real booleans, set against the defaults seen above, show that the flags are read and not
  // merely left at those defaults.
  const PansionFinanceInfo flags = PansionFinanceInfo::fromJson(json(R"({"name": null, "isDaycare": false, "active": false, "deleted": true})"));
  EXPECT_EQ(flags.name, QString());
  EXPECT_EQ(flags.isDaycare, false);
  EXPECT_FALSE(flags.active);
  EXPECT_TRUE(flags.deleted);
}

}  // namespace
}  // namespace brivel
