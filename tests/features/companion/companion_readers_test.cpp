// The centre's readers, item builders, finance rows and settings record, as tables of JSON.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <climits>
#include <functional>
#include <numeric>

#include "app/core/utils/bidi.h"
#include "app/core/utils/dates.h"
#include "app/features/companion/domain/companion_finance_rows.h"
#include "app/features/companion/domain/companion_json.h"
#include "app/features/companion/domain/companion_panel_items.h"
#include "app/features/companion/domain/companion_settings_data.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

using namespace companion_json;
using Kind = CompanionStatusKind;

// Malformed JSON or a body that is no object gives an empty object without an error, so a typo in
// a table row shows up as fallback values.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
// QJsonDocument takes an array or an object at the top, so the text is wrapped in brackets and the
// first element taken. That allows bare values such as "null" or "3.9".
QJsonValue val(const char* json) { return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first(); }

// Entries that are not objects are skipped, so the first case reads two rows out of three. In each
// case the total is at least the number of rows read, and a larger total from the server is kept.
TEST(CompanionReaders, CollectionReadsEveryListShapeAndItsTotal) {
  struct Case {
    const char* body;
    int items;
    int total;
  };
  const Case cases[] = {
      {R"({"data":[{"id":1},{"id":2},3]})", 2, 2},                             // a bare list: its objects
      {R"([{"id":1}])", 1, 1},                                                  // the body itself a list
      {R"({"data":{"items":[{"id":1},{"id":2}],"totalCount":0}})", 2, 2},       // a total below 1
      {R"({"data":{"list":[{"id":1}],"count":40}})", 1, 40},                    // "count" without "totalCount"
      {R"({"data":{"list":[{"id":1},{"id":2},{"id":3}],"totalCount":1}})", 3, 3},  // a total below the rows read
      {R"({"data":{"results":[{"id":1}]},"totalCount":9})", 1, 9},              // the envelope's total
      {R"({"data":{"list":{"id":1},"items":[{"id":2}]}})", 0, 0},               // the first present key decides
      {R"({"data":{"data":[{"id":1},{"id":2},{"id":3}],"totalCount":"12"}})", 3, 12},
      {R"("text")", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const CompanionRawCollection read = collection(val(c.body));
    EXPECT_EQ(read.items.size(), c.items);
    EXPECT_EQ(read.total, c.total);
  }
}

// The filter sees one page, so it can only take the rows it dropped there off the server's total:
// 340 − (100 − 80) = 320. The result does not fall below the rows kept: with 10 fetched, a total
// of 5 and 8 kept, 5 − 2 = 3 gives way to 8.
TEST(CompanionReaders, PaidFilterCountsTheRowsLeftOffThePage) {
  struct Case {
    int fetched, total, kept, expected;
  };
  // The last one: the largest total an int holds, kept whole (adding to it overflowed).
  for (const Case& c : {Case{100, 340, 80, 320}, Case{100, 100, 80, 80}, Case{10, 5, 8, 8}, Case{0, 0, 0, 0}, Case{3, INT_MAX, 3, INT_MAX}}) {
    CompanionRawCollection page;
    page.total = c.total;
    // The first c.kept rows are marked to stay, so the filter drops exactly fetched − kept of
    // them.
    for (int i = 0; i < c.fetched; ++i) page.items.append(QJsonObject{{"keep", i < c.kept}});
    const auto kept = page.where([](const QJsonObject& row) { return row.value("keep").toBool(); });
    EXPECT_EQ(kept.items.size(), c.kept);
    EXPECT_EQ(kept.total, c.expected) << c.fetched << "/" << c.total;
  }
}

// The readers differ in what they do with a key that is present but unusable: some go on to the
// next key, others stop there. Swapping one for another changes results on the same row.
TEST(CompanionReaders, ValueReadersFollowTheirOwnRules) {
  // Flags: numbers other than 0 and the texts true/1 only.
  for (const auto& [json, expected] : std::initializer_list<std::pair<const char*, bool>>{
           {"true", true}, {"\" TRUE \"", true}, {"\"1\"", true}, {"2", true}, {"0", false}, {"\"yes\"", false}, {"null", false}, {"{}", false}}) {
    EXPECT_EQ(asBool(val(json)), expected) << json;
  }
  const QJsonObject row = obj(R"({"a":" null ","b":"  ","c":" x ","n1":"1,000","n2":"12.5","n3":7,"zero":0,"bad":"abc",
                                  "nest":{"deep":{"name":" نام "},"leaf":5}})");
  // " null " and "  " count as missing once trimmed, so "c" is the first key with a text, and its
  // value comes back trimmed.
  EXPECT_EQ(text(row, {"a", "b", "c"}), QStringLiteral("x"));
  EXPECT_EQ(text(row, {"a", "missing"}, QStringLiteral("fb")), QStringLiteral("fb"));
  // The first path breaks off because "leaf" is a number and has no "x" inside; the second path is
  // then followed to the end.
  EXPECT_EQ(nestedText(row, {{"nest", "leaf", "x"}, {"nest", "deep", "name"}}), QStringLiteral("نام"));
  EXPECT_EQ(nestedText(row, {{"c", "x"}}, QStringLiteral("fb")), QStringLiteral("fb"));  // a step on a text
  // A thousands separator does not parse for its key; the next key is tried.
  EXPECT_EQ(number(row, {"n1", "n2"}), 12.5);
  // "bad" does not parse and "missing" is not there, so number() ends at 0.
  EXPECT_EQ(number(row, {"bad", "missing"}), 0);
  // The first present key decides, even when it does not parse.
  EXPECT_EQ(firstNumber({obj("{}"), row}, {"bad", "n3"}, 99), 0);
  // The fallback 99 applies when no row has the key, unlike the case above, where "bad" exists and
  // gives 0.
  EXPECT_EQ(firstNumber({row}, {"missing"}, 99), 99);
  // The empty first object is passed over and the search goes on in the next row.
  EXPECT_EQ(firstNumber({obj("{}"), row}, {"n3"}, 99), 7);
  // The fraction is cut off, not rounded, and a text that is no number reads as 0.
  EXPECT_EQ(asInt(val("3.9")), 3);
  EXPECT_EQ(asInt(val("\"12\"")), 12);
  EXPECT_EQ(asInt(val("\"x\"")), 0);
}

// The order is the first entry of "messages" ("item1", then "message"), then "errors", then the
// top-level "message", then a general text. In the first refusal both "اول" and "پیام" are present
// and "اول" wins. The text "false" is accepted, although asBool would read it as false.
TEST(CompanionReaders, EnsureSuccessRaisesTheServersFirstMessage) {
  struct Case {
    const char* body;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"({"isSuccess":true})", nullptr},
      {R"({"isSuccess":"false"})", nullptr},  // only a flag false refuses
      {R"({"isSuccess":false,"messages":[{"item1":"اول"}],"message":"پیام"})", "اول"},
      {R"({"isSuccess":false,"messages":[{"message":"دوم"}]})", "دوم"},
      {R"({"isSuccess":false,"messages":[{}]})", "عملیات ناموفق بود."},
      {R"({"isSuccess":false,"errors":["متن"]})", "متن"},
      {R"({"isSuccess":false,"message":"پیام"})", "پیام"},
      {R"({"isSuccess":false})", "عملیات ناموفق بود."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    if (!c.message) {
      EXPECT_NO_THROW(ensureSuccess(obj(c.body)));
      continue;
    }
    try {
      ensureSuccess(obj(c.body));
      // Reached when a refused body raises nothing; without it such a case would pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
      EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    }
  }
}

// Goes through the public toItem, so the reserve tests cover the choice of module as well as the
// field reading.
CompanionPanelItem reserveOf(const char* json) { return companion_items::toItem(CompanionModule::reserves, obj(json)); }

// A text that names a zone is a fixed instant; one without is read as Tehran time, whatever zone
// the machine runs in. The day and time columns hold UTC for the first kind: 13:00 at +03:30 is
// 09:30 UTC, and 01:00 at −05:00 is 06:00 UTC.
TEST(CompanionReaders, DateTimesReadTheServersFormsAsLocalTime) {
  // `utc`: the text names its zone; otherwise it is the local wall clock.
  struct Case {
    const char* text;
    QDate day;
    QTime time;
    bool utc;
  };
  const Case cases[] = {
      {"2026-12-17T09:30:00", {2026, 12, 17}, {9, 30}, false},
      {"2026-12-17 09:30:00", {2026, 12, 17}, {9, 30}, false},
      {" 2026-12-17T09:30:05.250 ", {2026, 12, 17}, {9, 30, 5, 250}, false},
      {"2026-12-17T09:30", {2026, 12, 17}, {9, 30}, false},
      {"2026-12-17T09:30:00Z", {2026, 12, 17}, {9, 30}, true},
      {"2026-12-17T13:00:00+03:30", {2026, 12, 17}, {9, 30}, true},
      {"2026-12-17T01:00:00-05:00", {2026, 12, 17}, {6, 0}, true},
      {"2026-12-17", {2026, 12, 17}, {0, 0}, false},
  };
  for (const Case& c : cases) {
    const QDateTime read = dateTime(QString::fromLatin1(c.text));
    // Without a zone: Tehran's wall clock as written.
    const QDateTime expected = c.utc ? QDateTime(c.day, c.time, Qt::UTC) : QDateTime(c.day, c.time, Qt::OffsetFromUTC, kTehranOffsetSeconds);
    // Equality of QDateTime compares instants and ignores the offset a value is held in. The two
    // checks after it therefore compare the clock face too: 09:30 UTC must show as 13:00 in
    // Tehran.
    EXPECT_EQ(read, expected) << c.text;
    EXPECT_EQ(read.date(), expected.toOffsetFromUtc(kTehranOffsetSeconds).date()) << c.text;
    EXPECT_EQ(read.time(), expected.toOffsetFromUtc(kTehranOffsetSeconds).time()) << c.text;
  }
  // Each text must be refused rather than read loosely: slashes, day first, a one-digit month,
  // month 13, 30 February, years that are too early, a word for the time and hour 24. An invalid
  // QDateTime is the sign of refusal.
  for (const char* text : {"2026/12/17", "2026/12/17T09:30:00", "17-12-2026", "2026-1-17T09:30:00", "2026-13-01T09:30:00",
                           "2026-02-30T09:30:00", "1899-12-31T09:30:00", "0001-01-01T00:00:00Z", "", "null", "2026-12-17Tnoon", "2026-12-17T24:00:00"})
    EXPECT_FALSE(dateTime(QString::fromLatin1(text)).isValid()) << text;
  // The Tehran day: 23:30 at -05:00 is 08:00 the next morning in Tehran.
  EXPECT_EQ(writtenDay(QStringLiteral("2026-12-17T23:30:00-05:00")), QDate(2026, 12, 18));
  // 00:30 in Tehran is 21:00 UTC on the 16th, so taking the day in UTC would be one day off here.
  EXPECT_EQ(writtenDay(QStringLiteral("2026-12-17T00:30:00+03:30")), QDate(2026, 12, 17));
  EXPECT_FALSE(writtenDay(QStringLiteral("2026/12/17")).isValid());
}

// One reserve row can carry the same fact under several keys, and each field has its own order of
// preference. Every case sets the competing keys and names the winner, so changing one field's
// order breaks its rows alone.
TEST(CompanionItems, ReserveFieldsComeFromTheFirstKeyThatHasThem) {
  struct Case {
    const char* row;
    // Picks the one field under test and returns it as text, so that amounts, dates and pictures
    // fit the same table as names.
    std::function<QString(const CompanionPanelItem&)> field;
    const char* expected;
  };
  const auto detail = [](const CompanionPanelItem& i) { return i.detail; };
  const auto mobile = [](const CompanionPanelItem& i) { return i.mobile; };
  const auto subtitle = [](const CompanionPanelItem& i) { return i.subtitle; };
  const auto customer = [](const CompanionPanelItem& i) { return i.customerName; };
  const auto service = [](const CompanionPanelItem& i) { return i.serviceName; };
  const auto assignee = [](const CompanionPanelItem& i) { return i.assigneeName; };
  const auto title = [](const CompanionPanelItem& i) { return i.title; };
  // "none" keeps an amount that was not found apart from an amount of 0.
  const auto amount = [](const CompanionPanelItem& i) { return i.amount ? QString::number(*i.amount) : QStringLiteral("none"); };
  // An unreadable date must leave the field unset, which shows as "none" and not as an empty text.
  const auto day = [](const CompanionPanelItem& i) { return i.date ? i.date->date().toString(Qt::ISODate) : QStringLiteral("none"); };
  const auto bookerPicture = [](const CompanionPanelItem& i) { return i.bookerPictureUrl.value_or(QStringLiteral("none")); };
  // Keys are not skipped alike. An amount that does not parse gives way to the next key, so price
  // "x" yields 5, while an unreadable doDate blocks a good reserveDate. A row-level assistance
  // reaches the detail line, but serviceName ignores it and shows its default.
  const Case cases[] = {
      // The contact line asks the user first, the mobile the booker first; the row's own last.
      {R"({"user":{"mobile":"u"},"booker":{"mobile":"b"}})", detail, "u"},
      {R"({"user":{"mobile":"u"},"booker":{"mobile":"b"}})", mobile, "b"},
      {R"({"mobile":"r","booker":{"mobile":" "}})", detail, "r"},
      {R"({"mobile":"r"})", mobile, "r"},
      {R"({"booker":{"name":"ب"},"user":{"fullName":"ک"}})", customer, "ب"},
      {R"({"user":{"fullName":"ک"},"companionAssistanceTime":{"date":"2026-12-10"}})", subtitle, "ک"},
      {R"({"companionAssistanceTime":{"date":"2026-12-10"},"reserveDate":"2026-12-11"})", subtitle, "2026-12-10"},
      {R"({"reserveDate":"2026-12-11","date":"2026-12-12"})", subtitle, "2026-12-11"},
      {R"({"date":"2026-12-12","companionAssistanceTime":{"date":"2026-12-10"}})", day, "2026-12-12"},
      {R"({"doDate":"nope","reserveDate":"2026-12-11"})", day, "none"},  // the first text decides, read or not
      {R"({"companionAssistanceTime":{"date":"2026-12-10"}})", day, "2026-12-10"},
      {R"({"companionAssistance":{"name":"خ"},"assistance":{"name":"الف"}})", detail, "خ"},
      {R"({"assistance":{"name":"الف"}})", detail, "الف"},
      {R"({"assistance":{"name":"الف"}})", service, "خدمت کلینیک"},
      {R"({"companionAssistance":{"name":"خ","assistance":{"title":"ت"}}})", service, "ت"},
      {R"({"companionAssistanceUser":{"fullName":"م"},"operator":{"name":"ا"}})", assignee, "م"},
      {R"({"operator":{"name":"ا"}})", assignee, "ا"},
      {R"({"totalPrice":"12","amount":5})", amount, "12"},
      {R"({"price":"x","amount":5})", amount, "5"},
      {R"({"userPets":[],"userPet":{"name":"ی"},"pet":{"name":"پ"}})", title, "ی"},
      {R"({"pet":{"name":"پ"}})", title, "پ"},
      // A booker sent as null is still the booker: the user's picture does not stand in.
      {R"({"booker":null,"user":{"pictureUrl":"https://cdn.test/u.png"}})", bookerPicture, "none"},
      {R"({"user":{"pictureUrl":"https://cdn.test/u.png"}})", bookerPicture, "https://cdn.test/u.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.field(reserveOf(c.row)), QString::fromUtf8(c.expected)) << c.row;
}

TEST(CompanionItems, ReserveItemsReadBookerPetServiceAndMode) {
  // A full row, with the price as text, one picture under "path" and the other under "url", and
  // the assignee's name one level deeper, inside "user".
  const auto item = reserveOf(R"({"id":31,"stateId":32,"price":"450000","doDate":"2026-12-17T09:30:00",
      "userPets":[{"name":"پاپی","picture":{"path":"/p/pet.png"}}],"booker":{"fullName":"نگار","mobile":"0912","picture":{"url":"/u/b.png"}},
      "companionAssistance":{"companionAssistanceTypeId":39,"assistance":{"name":"آرایش"}},
      "companionAssistancePackages":[{"title":"کامل"}],"companionAssistanceUser":{"user":{"name":"سارا"}}})");
  EXPECT_EQ(item.id, 31);
  EXPECT_EQ(item.title, QStringLiteral("پاپی"));
  EXPECT_EQ(item.subtitle, QStringLiteral("نگار"));
  EXPECT_EQ(item.statusLabel, QStringLiteral("پرداخت شده"));
  EXPECT_EQ(item.statusKind, Kind::progress);
  EXPECT_EQ(item.amount, 450000);
  // The contact comes from the booker because the row has no user, and the service name is joined
  // to it.
  EXPECT_EQ(item.detail, QStringLiteral("0912 · آرایش"));
  EXPECT_EQ(item.serviceName, QStringLiteral("آرایش"));
  EXPECT_EQ(item.packageName, QStringLiteral("کامل"));
  EXPECT_EQ(item.assigneeName, QStringLiteral("سارا"));
  EXPECT_EQ(item.modeId, 39);  // the service's when the row has none
  EXPECT_EQ(item.modeLabel, QStringLiteral("در محل کاربر"));
  ASSERT_TRUE(item.date);
  EXPECT_EQ(item.date->time(), QTime(9, 30));
  // Both pictures must be set before the lines below dereference them, hence the assertion that
  // stops the test.
  ASSERT_TRUE(item.pictureUrl && item.bookerPictureUrl);
  // A relative path comes back with something put in front, so only its ending is compared.
  EXPECT_TRUE(item.pictureUrl->endsWith(QStringLiteral("/p/pet.png")));
  EXPECT_TRUE(item.bookerPictureUrl->endsWith(QStringLiteral("/u/b.png")));

  // Every fallback at once.
  const auto bare = reserveOf(R"({"id":"8","companionAssistanceTypeId":12})");
  EXPECT_EQ(bare.title, QStringLiteral("رزرو شماره 8"));
  EXPECT_EQ(bare.subtitle, QStringLiteral("مشتری بریول"));
  EXPECT_EQ(bare.customerName, QStringLiteral("مشتری بریول"));
  EXPECT_EQ(bare.serviceName, QStringLiteral("خدمت کلینیک"));
  EXPECT_EQ(bare.assigneeName, QStringLiteral("تعیین نشده"));
  EXPECT_EQ(bare.modeLabel, QStringLiteral("روش نامشخص"));
  EXPECT_EQ(bare.statusLabel, QStringLiteral("ثبت شده"));
  EXPECT_EQ(bare.statusKind, Kind::pending);
  EXPECT_FALSE(bare.date);
  EXPECT_FALSE(bare.pictureUrl);
  // A resolved picture wins over the row's own paths.
  const auto resolved = reserveOf(R"({"_resolvedReservePictureUrl":"/r.png","_resolvedBookerPictureUrl":"https://cdn.test/b.jpg",
                                      "userPets":[{"picture":{"url":"/p.png"}}],"user":{"pictureUrl":"/u.png"}})");
  EXPECT_TRUE(resolved.pictureUrl->endsWith(QStringLiteral("/r.png")));
  // An absolute address is kept exactly as it came, unlike the relative one above.
  EXPECT_EQ(resolved.bookerPictureUrl, QStringLiteral("https://cdn.test/b.jpg"));
  // With no booker key in the row at all, the user's picture does stand in; the table above shows
  // that a null booker prevents this.
  EXPECT_TRUE(reserveOf(R"({"user":{"pictureUrl":"/u.png"}})").bookerPictureUrl->endsWith(QStringLiteral("/u.png")));
}

// Label and kind are checked together, since they can part ways: a pansion with no status at all
// says "فعال" but stays neutral, while an available service with the same label is a success.
TEST(CompanionItems, StatusesOfEveryModule) {
  struct Case {
    CompanionModule module;
    const char* row;
    const char* label;
    Kind kind;
  };
  // Order matters in most modules. A service's state beats its active flag, a refused invitation
  // beats an active member, and isCancel beats a completed reserve. A missing or null userAccept
  // means still waiting, not refused. A comment status that is not recognised shows its own name
  // in neutral.
  const Case cases[] = {
      {CompanionModule::services, R"({"active":false})", "غیرفعال", Kind::neutral},
      {CompanionModule::services, R"({"state":"Confirmed","active":false})", "در حال انجام", Kind::progress},
      {CompanionModule::services, R"({"status":5})", "لغو شده", Kind::danger},
      {CompanionModule::services, R"({"status":"1"})", "در انتظار", Kind::pending},
      {CompanionModule::services, R"({"stateName":"تکمیل"})", "تکمیل شده", Kind::success},
      {CompanionModule::services, R"({"available":true})", "فعال", Kind::success},
      {CompanionModule::pansions, R"({})", "فعال", Kind::neutral},
      {CompanionModule::team, R"({"userAccept":false,"active":true})", "دعوت رد شده", Kind::danger},
      {CompanionModule::team, R"({"active":true})", "در انتظار پذیرش", Kind::pending},
      {CompanionModule::team, R"({"userAccept":null,"active":true})", "در انتظار پذیرش", Kind::pending},
      {CompanionModule::team, R"({"userAccept":1,"active":true})", "فعال", Kind::success},
      {CompanionModule::team, R"({"userAccept":true,"active":false})", "غیرفعال", Kind::neutral},
      {CompanionModule::comments, R"({"statusId":1})", "در انتظار تأیید", Kind::pending},
      {CompanionModule::comments, R"({"status":{"id":3}})", "رد شده", Kind::danger},
      {CompanionModule::comments, R"({"status":{"name":"بایگانی"}})", "بایگانی", Kind::neutral},
      {CompanionModule::comments, R"({})", "ثبت شده", Kind::neutral},
      {CompanionModule::reserves, R"({"stateId":33,"isCancel":true})", "لغو شده", Kind::danger},
      {CompanionModule::reserves, R"({"stateId":31})", "پیش\u200cپرداخت شده", Kind::progress},
      {CompanionModule::reserves, R"({"stateId":33})", "تکمیل شده", Kind::success},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const auto item = companion_items::toItem(c.module, obj(c.row));
    EXPECT_EQ(item.statusLabel, QString::fromUtf8(c.label));
    EXPECT_EQ(item.statusKind, c.kind);
  }
}

// Covers the fields that belong to one module, the defaults for empty rows and the rounding of
// rates.
TEST(CompanionItems, EachModuleFillsItsOwnFields) {
  const auto service = companion_items::toItem(CompanionModule::services, obj(R"({"id":4,"assistanceName":"واکسن","basePrice":"90"})"));
  EXPECT_EQ(service.title, QStringLiteral("واکسن"));
  EXPECT_EQ(service.subtitle, QStringLiteral("خدمات کلینیک"));
  // The price is found under "basePrice" and parsed from text.
  EXPECT_EQ(service.amount, 90);

  // "discription" is the spelling the reader looks for, so correcting it here would leave the
  // subtitle without its text. There is no name, so the title is built from id 9.
  const auto package = companion_items::toItem(CompanionModule::packages,
      obj(R"({"id":9,"discription":"شستشو","petSize":"S,M","price":450000,"prePaymentPrice":"100000","active":"1",
              "companionAssistance":{"id":11,"name":"آرایش"},"_resolvedPictureUrl":"/p/9.png"})"));
  EXPECT_EQ(package.title, QStringLiteral("پکیج شماره 9"));
  // The comparison stops after the size prefix, so how "S,M" is written out is not fixed by this
  // test.
  EXPECT_TRUE(package.subtitle.startsWith(QStringLiteral("شستشو · اندازه: ")));
  EXPECT_EQ(package.prepayment, 100000);
  EXPECT_EQ(package.detail, QStringLiteral("آرایش"));
  // The service id is that of the nested companionAssistance, 11, not the package's own 9.
  EXPECT_EQ(package.serviceId, 11);
  EXPECT_EQ(package.active, true);
  EXPECT_TRUE(package.pictureUrl->endsWith(QStringLiteral("/p/9.png")));

  const auto member = companion_items::toItem(CompanionModule::team,
      obj(R"({"id":5,"user":{"firstName":"x","mobile":"0912","email":"a@b"},"expertises":[{"name":"آرایشگر"},{"title":""},{"title":"پذیرش"}]})"));
  // A first name alone does not become a member's title here, so the general text is used; the
  // comment below has both names and joins them.
  EXPECT_EQ(member.title, QStringLiteral("عضو تیم"));
  // The mobile number is preferred to the e-mail address, which is still kept in its own field.
  EXPECT_EQ(member.subtitle, QStringLiteral("0912"));
  // The entry with an empty title is left out, so no stray separator appears in the joined text.
  EXPECT_EQ(member.detail, QStringLiteral("آرایشگر، پذیرش"));
  EXPECT_EQ(member.email, QStringLiteral("a@b"));
  // A role name stands in when the member has no list of expertises; with neither, the general
  // text is shown.
  EXPECT_EQ(companion_items::toItem(CompanionModule::team, obj(R"({"roleName":"پذیرش"})")).detail, QStringLiteral("پذیرش"));
  EXPECT_EQ(companion_items::toItem(CompanionModule::team, obj("{}")).detail, QStringLiteral("تخصص مشخص نشده"));

  // A centre comment truncates its rate, a reservation comment rounds it; both clamp to 0..5.
  const auto comment = companion_items::toItem(CompanionModule::comments,
      obj(R"({"id":2,"user":{"firstName":"علی","lastName":"رستمی","phone":"021"},"rate":3.6,"likes":4,"dislikes":1,"reply":"ممنون","createDate":"2026/12/05 18:00:00"})"));
  EXPECT_EQ(comment.title, QStringLiteral("علی رستمی"));
  // 3.6 becomes 3 here and 4 for the reservation comment below.
  EXPECT_EQ(comment.rating, 3);
  EXPECT_EQ(comment.likeCount, 4);
  EXPECT_EQ(comment.dislikeCount, 1);
  EXPECT_EQ(comment.answer, QStringLiteral("ممنون"));
  // "phone" fills the mobile field when the user has no "mobile".
  EXPECT_EQ(comment.mobile, QStringLiteral("021"));
  EXPECT_EQ(comment.detail, QStringLiteral("نظر درباره\u200cی مرکز"));
  ASSERT_TRUE(comment.date);  // slashes become dashes for comments
  EXPECT_EQ(comment.date->date(), QDate(2026, 12, 5));
  // A rate above the scale is brought down to 5.
  EXPECT_EQ(companion_items::toItem(CompanionModule::comments, obj(R"({"rate":7})")).rating, 5);

  const auto onReserve = companion_items::toReserveCommentItem(
      obj(R"({"id":3,"rate":3.6,"text":"عالی","companionReserve":{"reserveCode":"R-1","user":{"fullName":"مینا"},"companionAssistance":{"name":"آرایش"}},
              "companionReserveCommentRates":[{"assistanceQuestionnaire":{"name":"کیفیت"},"rate":4.8},{"rate":"9"},"x"]})"));
  EXPECT_EQ(onReserve.rating, 4);
  // The code is isolated, so "#R-1" reads as written inside the right-to-left line.
  EXPECT_EQ(onReserve.detail, QStringLiteral("نظر درباره\u200cی رزرو · آرایش · ") + isolate(QStringLiteral("#R-1")));
  EXPECT_TRUE(onReserve.isReserveComment);
  // The single rates are cut, not rounded like the overall one: 4.8 gives 4. "9" is parsed and
  // brought down to 5, its missing question gets a general label, and the entry "x" is skipped
  // because it is no object.
  EXPECT_EQ(onReserve.rates, (QList<CompanionCommentRate>{{QStringLiteral("کیفیت"), 4}, {QStringLiteral("سؤال"), 5}}));
  EXPECT_EQ(companion_items::toReserveCommentItem(obj("{}")).title, QStringLiteral("کاربر بریول"));

  const auto pansion = companion_items::toItem(CompanionModule::pansions, obj(R"({"id":1,"summary":"لواسان"})"));
  EXPECT_EQ(pansion.title, QStringLiteral("پانسیون شماره 1"));
  EXPECT_EQ(pansion.subtitle, QStringLiteral("لواسان"));
  // Finance rows have their own reader, so asking for a panel item of that module is an error and
  // not an empty item.
  EXPECT_THROW(companion_items::toItem(CompanionModule::finance, obj("{}")), StateError);
}

TEST(CompanionItems, DailyActivityCountsTheLastThirtyDaysByTheWrittenDay) {
  // The day is fixed and passed in, so the result does not depend on when the test runs.
  const QDate today(2026, 12, 17);
  // Builds a row a number of days from today; the suffix sets the time and, where needed, the
  // zone.
  const auto at = [&](int days, const char* time = "T10:00:00") {
    return QJsonObject{{"reserveDate", today.addDays(days).toString(Qt::ISODate) + QLatin1String(time)}};
  };
  // 20:30 UTC is already the next day in Tehran.
  const QList<QJsonObject> rows{at(0), at(0, "T20:29:59Z"), at(0, "T20:30:00Z"), at(-29), at(-30), at(1),
                                QJsonObject{{"reserveDate", "2026/12/17 10:00:00"}},  // slashes do not parse
                                QJsonObject{{"companionAssistanceTime", QJsonObject{{"date", "2026-12-10"}}}}};
  // The buckets run from oldest to newest: index 0 is 29 days ago and index 29 is today.
  const QList<double> buckets = companion_items::dailyReserveActivity(rows, today);
  ASSERT_EQ(buckets.size(), 30);
  // The plain row of today and 20:29:59 UTC, which is 23:59:59 in Tehran. One second later belongs
  // to tomorrow and is not counted.
  EXPECT_EQ(buckets.last(), 2);
  EXPECT_EQ(buckets.first(), 1);
  // The date is found in the nested companionAssistanceTime. 10 December is 7 days before today,
  // so its index is 29 − 7 = 22.
  EXPECT_EQ(buckets[22], 1);
  // Four of the eight rows count. Those 30 days back, one day ahead, past Tehran's midnight or
  // with slashes must not slip into a neighbouring bucket.
  EXPECT_EQ(std::accumulate(buckets.begin(), buckets.end(), 0.0), 4);
  // Without rows there are still 30 buckets, so a caller can rely on the length.
  EXPECT_EQ(companion_items::dailyReserveActivity({}, today), QList<double>(30, 0.0));
}

TEST(CompanionItems, SortsNewestFirstWithUndatedLastAndTiesByHigherId) {
  // Ids 2 and 4 share one date while 1 and 3 have none, so both the dated and the undated pair
  // need the tie-break.
  QList<CompanionPanelItem> list(4);
  list[0].id = 1;
  list[1].id = 2;
  list[1].date = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
  list[2].id = 3;
  list[3].id = 4;
  list[3].date = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
  companion_items::sortNewestFirst(list);
  QList<int> ids;
  for (const auto& item : list) ids.append(item.id);
  // The dated pair comes first as 4, 2, then the undated pair as 3, 1; the higher id leads in
  // both.
  EXPECT_EQ(ids, (QList<int>{4, 2, 3, 1}));
}

// The rows vary in which amount and kind keys they carry, so together they cover the fallbacks for
// share, description and label. The same report then feeds the income check at the end.
TEST(CompanionFinanceRows, RowsReadTheirAmountsKindsAndFallbacks) {
  const QJsonObject report = obj(R"({"totalCompanionShare":1000000,"items":[{"x":1}],"transactions":[
      {"reserveCode":"R1","packageName":"شستشو","paymentPrice":"300000","siteShare":0,"netAmount":300000},
      {"isPansion":true,"packageName":"اقامت","companionShare":150000,"permitted":"true"},
      {"isPansion":1,"finalAmount":50000},
      {"isSchool":true,"amount":100000,"commission":10000,"companionShare":0},
      {"isConsultation":true,"price":90},
      "not a row"]})");
  const QList<QJsonObject> rows = companion_finance::financeRows(report);
  // The plain text in the list is skipped, leaving five rows; reading "items" instead would have
  // given one.
  ASSERT_EQ(rows.size(), 5);  // "transactions" comes before "items"
  QList<FinanceTransaction> t;
  for (const auto& row : rows) t.append(companion_finance::toFinanceTransaction(row));
  EXPECT_EQ(t[0].description, QStringLiteral("رزرو خدمت"));  // a plain service row ignores its package
  EXPECT_EQ(t[0].customerName, QStringLiteral("مشتری بریول"));
  EXPECT_EQ(t[0].statusLabel, QStringLiteral("ثبت\u200cشده"));
  // The net amount counts as the share when the row has no companionShare.
  EXPECT_EQ(t[0].providerShare, 300000);
  EXPECT_EQ(t[1].description, QStringLiteral("اقامت"));
  // "permitted" marks the row as settled, and the text "true" is enough.
  EXPECT_TRUE(t[1].settled);
  // The flag 1 counts as true, and a boarding row without a package name gets a general
  // description.
  EXPECT_EQ(t[2].description, QStringLiteral("رزرو پانسیون"));
  EXPECT_EQ(t[3].description, QStringLiteral("دوره مدرسه"));
  EXPECT_EQ(t[3].kindLabel, QStringLiteral("مدرسه"));
  // A share of 0 is treated as not given, so 100,000 − 10,000 is used.
  EXPECT_EQ(t[3].providerShare, 90000);  // no positive share: total less the deduction
  EXPECT_EQ(t[4].description, QStringLiteral("مشاوره آنلاین"));
  EXPECT_EQ(t[4].kindLabel, QStringLiteral("مشاوره"));
  // A plain service row has no kind label at all, as opposed to an empty one.
  EXPECT_FALSE(t[0].kindLabel);
  // The income leaves out the boarding and school shares: 1,000,000 − 150,000 − 50,000 − 90,000.
  EXPECT_EQ(companion_finance::centreIncome(report), 710000);
  // Without "totalCompanionShare" the income is read from "income", which may be text; with
  // neither it is 0.
  EXPECT_EQ(companion_finance::centreIncome(obj(R"({"income":"12"})")), 12);
  EXPECT_EQ(companion_finance::centreIncome(obj("{}")), 0);
}

// --- Settings ---

CompanionSettingsData loadedRecord(const char* json) { return CompanionSettingsData::fromJson(obj(json), 301); }

TEST(CompanionSettings, ReadsTheRecordWithItsFallbacks) {
  const auto d = loadedRecord(R"({"name":" مرکز ","active":null,"isActive":false,"pictureId":0,"iconId":"4",
      "location":{"y":35.7,"x":"51.4"},"latitude":1,"seoNoIndex":"1","referralCode":"  "})");
  EXPECT_EQ(d.id, 301);
  EXPECT_EQ(d.name, QStringLiteral("مرکز"));
  // A null "active" counts as missing, so "isActive" decides.
  EXPECT_FALSE(d.active);
  EXPECT_TRUE(d.showToSite);
  EXPECT_TRUE(d.approved);  // no approval key at all counts as approved
  // A picture id of 0 means no picture and is read as unset, while the icon's "4" is parsed from
  // text.
  EXPECT_FALSE(d.pictureId);
  EXPECT_EQ(d.iconId, 4);
  // In "location", y is the latitude and x the longitude, and both win over the top-level latitude
  // of 1. Swapping them would move the centre on the map.
  EXPECT_EQ(d.latitude, 35.7);
  EXPECT_EQ(d.longitude, 51.4);
  EXPECT_TRUE(d.seoNoIndex);
  EXPECT_TRUE(d.referralCode.isEmpty());
  EXPECT_FALSE(loadedRecord(R"({"approve":false})").approved);
  // An unreadable latitude stays unset; 0 would be a real place.
  EXPECT_EQ(loadedRecord(R"({"latitude":"x","longitude":"51"})").latitude, std::nullopt);
}

// toJson starts from the record as it was loaded and lays the edited fields over it, so scalars
// this code does not know, such as "extra", survive a save. The cases show which edits get through
// and which give way to the loaded value.
TEST(CompanionSettings, BodyKeepsTheLoadedScalarsUnderTheEditedFields) {
  struct Case {
    const char* name;
    const char* raw;
    // Runs between loading and toJson, in the place of the user's changes.
    std::function<void(CompanionSettingsData&)> edit;
    const char* expected;  // keys that must hold these values
    QStringList absent;
  };
  // A false value does not override everywhere: approved goes out as edited, but a loaded true for
  // isPersonal, seoNoIndex or showToSite stays true. Blank texts likewise leave the loaded ones in
  // place.
  const Case cases[] = {
      {"blank texts keep the loaded ones; objects and lists are not sent",
       R"({"id":301,"name":"قدیم","summary":"خلاصه","picture":{"id":1},"tags":[1],"extra":"x","approved":true})",
       [](CompanionSettingsData& d) { d.name = QStringLiteral(" نو "); d.summary = QStringLiteral("  "); },
       R"({"id":301,"name":"نو","summary":"خلاصه","extra":"x"})", {QStringLiteral("picture"), QStringLiteral("tags"), QStringLiteral("location")}},
      {"no icon key in the record: no icon in the body", R"({"id":1})", [](CompanionSettingsData& d) { d.iconId = 5; }, R"({})",
       {QStringLiteral("iconId")}},
      {"an icon key in the record: the icon goes out", R"({"id":1,"iconId":null})", [](CompanionSettingsData& d) { d.iconId = 5; },
       R"({"iconId":5})", {}},
      {"a latitude alone sends x 0", R"({"id":1})", [](CompanionSettingsData& d) { d.latitude = 35.7; },
       R"({"location":{"x":0,"y":35.7,"distanceMeter":0}})", {}},
      {"a hidden centre stays hidden and approval follows the record",
       R"({"id":1,"showToSite":false,"approved":true,"isPersonal":true,"seoTitle":"قدیم","seoNoIndex":true})",
       [](CompanionSettingsData& d) { d.showToSite = false; d.approved = false; d.isPersonal = false; d.seoNoIndex = false; },
       R"({"showToSite":false,"approved":false,"isPersonal":true,"seoTitle":"قدیم","seoNoIndex":true})", {}},
      {"the loaded showToSite true wins over a false record", R"({"id":1,"showToSite":true})",
       [](CompanionSettingsData& d) { d.showToSite = false; }, R"({"showToSite":true})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSettingsData d = loadedRecord(c.raw);
    c.edit(d);
    const QJsonObject body = d.toJson();
    const QJsonObject expected = obj(c.expected);
    // Only the keys named in the case are compared, so other keys may be in the body. A case
    // expecting {} therefore rests on its absent list alone.
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(body.value(it.key()), it.value()) << qPrintable(it.key());
    for (const QString& key : c.absent) EXPECT_FALSE(body.contains(key)) << qPrintable(key);
  }
}

// Each refused case breaks one rule, so the message shows which check caught it. Coordinates and
// phone may be blank; the name may not.
TEST(CompanionSettings, SaveChecksTheFormBeforeAnythingIsSent) {
  using T = CompanionSettingsText;
  struct Case {
    const char* name;
    QString lat, lng, phone;
    const char* error;  // nullptr: saved
  };
  // Persian and Arabic digits are both read, but the decimal mark must be a full stop. The limits
  // are ±90 for the latitude and ±180 for the longitude, so 90.5 and −181 are refused.
  const Case cases[] = {
      {"blank name", {}, {}, {}, "نام کلینیک را وارد کنید."},
      {"Persian digits with the Persian decimal separator", QStringLiteral("۳۵٫۷"), {}, {}, "مختصات جغرافیایی معتبر نیست."},
      {"Persian digits with a full stop", QStringLiteral("۳۵.۷"), QStringLiteral("٥١.٤"), {}, nullptr},
      {"latitude out of range", QStringLiteral("90.5"), {}, {}, "عرض جغرافیایی باید بین ۹۰- و ۹۰ باشد."},
      {"longitude out of range", {}, QStringLiteral("-181"), {}, "طول جغرافیایی باید بین ۱۸۰- و ۱۸۰ باشد."},
      {"seven digits and a dash", {}, {}, QStringLiteral("۸۸۰-۱۲۳۴"), "تلفن تماس معتبر نیست."},
      {"eleven digits in groups", {}, {}, QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷"), nullptr},
  };
  // The loaded values are chosen so that a change shows: approved has to turn false, while active,
  // showToSite and the profile picture have to stay as they are.
  const CompanionSettingsData loaded = loadedRecord(R"({"id":301,"approved":true,"active":true,"showToSite":false,"pictureId":8,"backgroundPictureId":9})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSettingsForm form;
    // The case's name decides the centre's name: one that begins with "blank" gets a space, the
    // others a real name. Renaming a case can therefore change what it tests.
    form[T::name].edited = QString::fromUtf8(c.name).startsWith(QLatin1String("blank")) ? QStringLiteral(" ") : QStringLiteral("مرکز");
    form[T::latitude].edited = c.lat;
    form[T::longitude].edited = c.lng;
    form[T::phone].edited = c.phone;
    // The map holds just the newly uploaded pictures. With only a cover in it, id 77 replaces 9 as
    // background and the profile picture keeps 8.
    const auto save = prepareCompanionSettingsSave(loaded, form, {{CompanionMediaKind::cover, 77}});
    EXPECT_EQ(save.error.value_or(QString()), c.error ? QString::fromUtf8(c.error) : QString());
    // The record is examined for accepted forms only; a refused one is done once its message
    // matches.
    if (c.error) continue;
    // Back to review; what support sets stays as loaded; a new cover, the old profile picture.
    EXPECT_FALSE(save.record.approved);
    EXPECT_TRUE(save.record.active);
    EXPECT_FALSE(save.record.showToSite);
    EXPECT_EQ(save.record.backgroundPictureId, 77);
    EXPECT_EQ(save.record.pictureId, 8);
    const QJsonObject body = save.record.toJson();
    // Checked again in the body because toJson builds on the loaded record, where approved is
    // still true.
    EXPECT_EQ(body.value("approved"), QJsonValue(false));
    if (!c.phone.isEmpty()) {
      // The digits are sent as Latin ones while the user's spacing between the groups is kept.
      EXPECT_EQ(body.value("phone").toString(), QStringLiteral("0912 123 4567"));
    }
    if (!c.lat.isEmpty()) {
      // Reads back the Persian "۳۵.۷" as the number 35.7 under y, the latitude.
      EXPECT_EQ(body.value("location").toObject().value("y").toDouble(), 35.7);
    }
  }
}

TEST(CompanionSettings, PicturesAreCheckedBySizeThenByTheirLeadingBytes) {
  // The three lengths are given explicitly; for the WebP bytes this is essential, since the zeros
  // inside would otherwise end the text early.
  const QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3);
  const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8);
  const QByteArray webp = QByteArray("RIFF\0\0\0\0WEBP", 12);
  const QString tooLarge = QStringLiteral("حجم تصویر باید حداکثر ۵ مگابایت باشد.");
  const QString notPicture = QStringLiteral("فایل انتخاب\u200cشده تصویر JPG، PNG یا WebP معتبر نیست.");
  struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<QString> problem;
  };
  // Seven of the eight PNG bytes are not enough, and RIFF alone is not WebP without its tag at the
  // ninth byte. The last two cases sit on either side of the limit: 3 + (max − 3) is exactly the
  // maximum and accepted, 3 + (max − 2) is one byte over.
  const Case cases[] = {
      {"jpeg", jpeg, std::nullopt},
      {"png", png, std::nullopt},
      {"webp", webp, std::nullopt},
      {"png cut short", png.left(7), notPicture},
      {"webp without its tag", QByteArray("RIFF\0\0\0\0WAVE", 12), notPicture},
      {"gif", QByteArray("GIF89a"), notPicture},
      {"empty", QByteArray(), notPicture},
      {"exactly 5 MiB", jpeg + QByteArray(kCompanionPictureMaxBytes - 3, 'x'), std::nullopt},
      {"one byte more", jpeg + QByteArray(kCompanionPictureMaxBytes - 2, 'x'), tooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(companionPictureProblem(c.bytes), c.problem) << c.name;
}

// The form keeps loaded and edited texts apart, which lets a late or repeated load refresh
// untouched fields without wiping out what the user is typing.
TEST(CompanionSettings, ALoadAppliesOnlyToFieldsTheUserHasNotEdited) {
  using T = CompanionSettingsText;
  CompanionSettingsForm form;
  form.apply(loadedRecord(R"({"name":"اول","phone":"021","location":{"y":35,"x":51.25}})"));
  // A whole number is written with one decimal place, while 51.25 keeps its digits.
  EXPECT_EQ(form.edited(T::latitude), QStringLiteral("35.0"));
  EXPECT_EQ(form.edited(T::longitude), QStringLiteral("51.25"));
  form[T::name].edited = QStringLiteral("ویرایش من");
  // The second load differs in three ways: the name was edited and stays, the phone was not and
  // follows, and the coordinates are gone from the record, so their texts become empty.
  form.apply(loadedRecord(R"({"name":"دوم","phone":"022"})"));
  EXPECT_EQ(form.edited(T::name), QStringLiteral("ویرایش من"));
  EXPECT_EQ(form.edited(T::phone), QStringLiteral("022"));
  EXPECT_EQ(form.edited(T::latitude), QString());
  // The edited name still differs from the loaded "دوم", which alone makes the form dirty.
  EXPECT_TRUE(form.dirty());
  // settle takes a record as the new starting point. The name in it equals the edited one, so
  // nothing is left to save.
  form.settle(loadedRecord(R"({"name":"ویرایش من"})"));
  EXPECT_FALSE(form.dirty());
}

}  // namespace
}  // namespace brivel
