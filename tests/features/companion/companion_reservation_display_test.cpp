// What the reservations page and its detail sheet show of a reservation, as tables.
#include "app/features/companion/presentation/companion_reservation_display.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QUrl>

#include "app/core/router/navigation_state.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/features/companion/domain/companion_reservation_reader.h"
#include "app/features/companion/presentation/companion_reservation_routes.h"
#include "tests/core/utils/qt_print.h"

namespace brivel {
namespace {

// Parses the text and runs it through the same reader for every test, with an empty second
// argument. Malformed JSON does not stop a test here: Qt returns a null document whose object() is
// empty, so a typo in a case behaves like "{}" and shows up as an odd pending reservation.
CompanionReservation displayJson(const char* json) {
  return readCompanionReservation(QJsonDocument::fromJson(QByteArray(json)).object(), {});
}

TEST(CompanionReservationDisplay, StatesFiltersAndColours) {
  struct Case {
    const char* json;
    CompanionReservationDisplayState state;
    CompanionReservationFilter filter;
  };
  // The first row carries both isCancel and stateId 33, so it pins precedence: cancellation wins
  // over completed. The last row has no fields at all and must still land on pending.
  const Case cases[] = {
      {R"({"isCancel": true, "stateId": 33})", CompanionReservationDisplayState::canceled, CompanionReservationFilter::canceled},
      {R"({"stateId": 33})", CompanionReservationDisplayState::completed, CompanionReservationFilter::completed},
      {R"({"stateId": 32})", CompanionReservationDisplayState::paid, CompanionReservationFilter::paid},
      {R"({"stateId": 31})", CompanionReservationDisplayState::prepaid, CompanionReservationFilter::prepaid},
      {R"({})", CompanionReservationDisplayState::pending, CompanionReservationFilter::pending},
  };
  for (const Case& c : cases) {
    const CompanionReservation r = displayJson(c.json);
    EXPECT_EQ(companionReservationDisplayState(r), c.state) << c.json;
    // Walks the whole filter list instead of checking just the expected one, so a reservation that
    // also slipped into a second filter fails. For stateId 32, paid and all must match and the
    // rest must not.
    for (CompanionReservationFilter f : kCompanionReservationFilters)
      EXPECT_EQ(companionReservationMatches(r, f), f == c.filter || f == CompanionReservationFilter::all) << c.json;
  }
  EXPECT_EQ(companionReservationFilterLabel(CompanionReservationFilter::pending), QStringLiteral("ثبت شده"));
  // The zero-width non-joiner is written as an escape because it is invisible in an editor, yet
  // the comparison is exact and fails without it.
  EXPECT_EQ(companionReservationFilterLabel(CompanionReservationFilter::prepaid), QStringLiteral("پیش\u200cپرداخت شده"));
  EXPECT_EQ(companionReservationFilterLabel(CompanionReservationFilter::canceled), QStringLiteral("لغو شده"));
  // Registered amber, prepaid and paid blue, completed green, cancelled red.
  EXPECT_EQ(companionReservationDisplayStatus(displayJson("{}")).color, AppColors::warning);
  EXPECT_EQ(companionReservationDisplayStatus(displayJson(R"({"stateId": 31})")).color, AppColors::info);
  EXPECT_EQ(companionReservationDisplayStatus(displayJson(R"({"stateId": 32})")).color, AppColors::info);
  EXPECT_EQ(companionReservationDisplayStatus(displayJson(R"({"stateId": 33})")).color, AppColors::success);
  // There is no isCancel in this input: operatorStateId 36 alone is enough to give the cancelled
  // colour.
  EXPECT_EQ(companionReservationDisplayStatus(displayJson(R"({"operatorStateId": 36})")).color, AppColors::danger);
  EXPECT_EQ(companionReservationKindOf(QStringLiteral("consultation")), CompanionReservationKind::consultation);
  // A kind string that names no known kind falls back to all, the same as a missing one, so an
  // unexpected query value widens the list and does not empty it.
  EXPECT_EQ(companionReservationKindOf(QStringLiteral("today")), CompanionReservationKind::all);
  EXPECT_EQ(companionReservationKindOf(std::nullopt), CompanionReservationKind::all);
}

TEST(CompanionReservationDisplay, VisitTextsAndClockTimes) {
  // The expected date comes from the same formatter, so this test checks how date and time are put
  // together, not the calendar conversion.
  const QString day = formatJalali(QStringLiteral("2024-07-22T00:00:00"));
  struct Case {
    const char* json;
    QString text;
  };
  // A midnight doDate counts as a date without a time, which is why the third row shows the day
  // alone while 14:20 is printed. A slot with no end shows only its start. An empty date gives the
  // "not registered" text, and a date that is already Jalali passes through unchanged, followed by
  // reserveTime when there is one.
  const Case cases[] = {
      {R"({"doDate": "2024-07-22T00:00:00", "companionTime": {"startTime": "9:05:00", "endTime": "10:30"}})", day + QStringLiteral(" | 09:05 تا 10:30")},
      {R"({"doDate": "2024-07-22T00:00:00", "companionTime": {"startTime": "9:05:00"}})", day + QStringLiteral(" | 09:05")},
      {R"({"doDate": "2024-07-22T00:00:00"})", day},
      {R"({"doDate": "2024-07-22T14:20:00"})", day + QStringLiteral(" | 14:20")},
      {R"({"doDate": ""})", QStringLiteral("ثبت نشده")},
      {R"({"doDate": "1403/05/01", "reserveTime": "بعدازظهر"})", QStringLiteral("1403/05/01 | بعدازظهر")},
      {R"({"doDate": "1403/05/01"})", QStringLiteral("1403/05/01")},
  };
  for (const Case& c : cases) EXPECT_EQ(companionReservationDateTime(displayJson(c.json)), c.text) << c.json;
  // Seconds are dropped, a one-digit hour is padded and outer spaces are trimmed. "7:5" comes back
  // as it was, since its minutes do not have two digits, and empty stays empty.
  for (const auto& [in, out] : {std::pair{"9:05:00", "09:05"}, std::pair{" 14:30 ", "14:30"}, std::pair{"7:5", "7:5"}, std::pair{"", ""}})
    EXPECT_EQ(companionHhmm(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(CompanionReservationDisplay, VisibleCardsSortNewestFirstUndatedLast) {
  // The ids are deliberately out of date order. Id 2 has no date and id 5 has one that cannot be
  // parsed; both count as undated.
  const QList<CompanionReservation> items{displayJson(R"({"id": 1, "stateId": 32, "doDate": "2024-07-20T10:00:00"})"),
                                          displayJson(R"({"id": 2, "stateId": 32})"),
                                          displayJson(R"({"id": 3, "stateId": 33, "doDate": "2024-07-22T10:00:00"})"),
                                          displayJson(R"({"id": 4, "stateId": 32, "doDate": "2024-07-21T10:00:00"})"),
                                          displayJson(R"({"id": 5, "stateId": 32, "doDate": "garbled"})")};
  // Reducing each list to its ids lets one comparison catch a wrong order, a missing card and an
  // extra one.
  const auto ids = [](const QList<CompanionReservation>& list) {
    QList<qint64> out;
    for (const CompanionReservation& r : list) out.append(r.id);
    return out;
  };
  // The dated cards run 22, 21, 20 July, giving 3, 4, 1. The undated ones follow in their input
  // order, 2 then 5.
  EXPECT_EQ(ids(companionVisibleReservations(items, CompanionReservationKind::all, CompanionReservationFilter::all)), (QList<qint64>{3, 4, 1, 2, 5}));
  // The paid filter drops id 3, whose stateId is 33. None of the items says what kind it is, and
  // they still count as service, so the consultation list below is empty.
  EXPECT_EQ(ids(companionVisibleReservations(items, CompanionReservationKind::service, CompanionReservationFilter::paid)), (QList<qint64>{4, 1, 2, 5}));
  EXPECT_TRUE(companionVisibleReservations(items, CompanionReservationKind::consultation, CompanionReservationFilter::all).isEmpty());

  // An operatorFinalPrice of 0 means no price was set, so the amount falls back to packagePrice.
  // That leaves 300000 - 100000 = 200000 still to pay.
  const ReservationCardArgs card = companionReservationCardArgs(displayJson(
      R"({"reserveCode": "BR-9", "operatorFinalPrice": 0, "packagePrice": 300000, "paymentPrice": 100000, "companionAssistanceTypeId": 39,
          "userPets": [{"name": "پاپی"}, {"name": "ملوس"}], "companionAssistancePackages": [{"name": "الف"}, {"name": "ب"}]})"));
  EXPECT_EQ(card.subtitle, QStringLiteral("رزرو #BR-9"));
  EXPECT_EQ(card.placeText, QStringLiteral("در محل کاربر"));
  EXPECT_EQ(card.petText, QStringLiteral("پاپی، ملوس"));
  EXPECT_EQ(card.serviceDetail, QStringLiteral("الف، ب"));
  EXPECT_DOUBLE_EQ(card.amount, 300000);
  EXPECT_EQ(card.paid, 100000);
  EXPECT_EQ(card.remaining, 200000);
}

// Comparing the labels as one list checks the order of the rows as well as their presence.
QStringList labelsOf(const QList<ReserveInfoRow>& rows) {
  QStringList out;
  for (const ReserveInfoRow& row : rows) out.append(row.label);
  return out;
}

TEST(CompanionReservationDisplay, DetailData) {
  struct Case {
    const char* name;
    const char* json;
    double finalAmount;
    bool medical;
    bool chat;
    QString callLabel;
    QString callStatus;
    QStringList notes;
    int invoiceRows;
  };
  // These labels are expected even though most inputs carry no note text, so a row does not vanish
  // when its value is empty.
  const QStringList baseNotes{QStringLiteral("توضیح کاربر"), QStringLiteral("توضیح خدمت"), QStringLiteral("نتیجه کارشناس"), QStringLiteral("علت لغو")};
  // A discount above the price stops at zero: 100000 - 150000 gives 0, not -50000. Group 1 makes a
  // reservation medical and removes the expert result note. Type 37 opens chat unless the
  // reservation is cancelled. A call from 10:00:00 to 10:20:30 reads as 20 minutes, with the
  // seconds dropped. A trip adds one note and two invoice rows, and totalPrice does not feed
  // finalAmount.
  const Case cases[] = {
      {"discount beyond the price", R"({"packagePrice": 100000, "discount": 150000, "companionAssistanceTypeId": 38, "companionAssistance": {"assistance": {"name": "آرایش"}}})", 0, false, false, {}, {}, baseNotes, 10},
      {"medical group", R"({"operatorFinalPrice": 350000, "operatorDetail": "معاینه",
          "companionAssistance": {"assistance": {"name": "معاینه", "assistanceGroupId": 1}}})",
       350000, true, false, {}, {}, {QStringLiteral("توضیح کاربر"), QStringLiteral("توضیح خدمت"), QStringLiteral("علت لغو")}, 10},
      {"video call open", R"({"companionAssistanceTypeId": 37, "isReserved": true, "companionAssistance": {"assistance": {"name": "مشاوره رفتاری"}},
          "companionAssistancePackageOnlineSelection": {"companionAssistancePackageOnline": {"name": "ویدیو کال فوری با مربی"}}})",
       0, false, true, QStringLiteral("پیوستن به تماس تصویری"), QStringLiteral("هنوز شروع نشده"), baseNotes, 10},
      {"call ended", R"({"companionAssistanceTypeId": 37, "companionAssistance": {"assistance": {"name": "مشاوره رفتاری"}}, "callStartDate": "2024-07-22T10:00:00", "callEndDate": "2024-07-22T10:20:30",
          "companionAssistancePackageOnlineSelection": {"companionAssistancePackageOnline": {"name": "تماس فوری داخل برنامه با مربی"}}})",
       0, false, true, {}, QStringLiteral("تماس پایان یافت · 20 دقیقه"), baseNotes, 10},
      {"cancelled online", R"({"companionAssistanceTypeId": 37, "isCancel": true, "companionAssistance": {"assistance": {"name": "مشاوره رفتاری"}}})", 0, false, false, {}, {}, baseNotes, 10},
      {"with a trip", R"({"totalPrice": 420000, "petVolanTrip": {"price": 120000}, "companionAssistance": {"assistance": {"name": "آرایش"}}})", 0, false, false, {}, {},
       baseNotes + QStringList{QStringLiteral("سفر پتولان")}, 12},
  };
  for (const Case& c : cases) {
    // The checks below do not print the input, so this trace is what names the failing row.
    SCOPED_TRACE(c.name);
    const CompanionReservation r = displayJson(c.json);
    // Both callbacks are real here, so an empty onChat or onCall in the result is the function's
    // own decision and not an echo of an empty argument.
    const ReserveDetailData d = companionReservationDetailData(r, [] {}, [] {});
    EXPECT_DOUBLE_EQ(d.finalAmount, c.finalAmount);
    EXPECT_EQ(d.medical, c.medical);
    EXPECT_EQ(bool(d.onChat), c.chat);
    EXPECT_EQ(d.callLabel, c.callLabel);
    // The call label and its handler go together: a button text without an action, or an action
    // without a text, fails.
    EXPECT_EQ(bool(d.onCall), !c.callLabel.isEmpty());
    EXPECT_EQ(d.callStatus, c.callStatus);
    EXPECT_EQ(labelsOf(d.noteRows), c.notes);
    EXPECT_EQ(d.invoiceRows.size(), c.invoiceRows);
  }
  // For a medical reservation operatorDetail appears as the clinical report, in place of the note
  // row that the table above expects to be gone.
  const ReserveDetailData medical = companionReservationDetailData(displayJson(R"({"operatorDetail": "معاینه",
      "companionAssistance": {"assistance": {"assistanceGroupId": 1}}})"), {}, {});
  EXPECT_EQ(medical.clinicalReport, QStringLiteral("معاینه"));
  const ReserveDetailData full = companionReservationDetailData(
      displayJson(R"({"packagePrice": 1250000, "discount": 1000, "rebatePrice": 500, "stateId": 32, "operatorState": {"name": "در حال انجام"},
                      "doDate": "2024-07-22T00:00:00", "companionTime": {"startTime": "9:00:00", "endTime": "10:00:00"}})"),
      {}, {});
  // Invoice rows are read by position, so inserting or reordering a row means updating these
  // indexes too.
  EXPECT_EQ(full.invoiceRows[0].value, QStringLiteral("1,250,000 تومان"));
  // The discount and the rebate are shown as one sum: 1000 + 500 = 1,500.
  EXPECT_EQ(full.invoiceRows[4].value, QStringLiteral("1,500 تومان"));
  EXPECT_TRUE(full.invoiceRows[7].highlight);
  // The two statuses have separate sources: stateId 32 gives the payment text, while the progress
  // text is the name inside operatorState.
  EXPECT_EQ(full.financeStatus, QStringLiteral("پرداخت شده"));
  EXPECT_EQ(full.progressStatus, QStringLiteral("در حال انجام"));
  EXPECT_EQ(full.timeText, QStringLiteral("09:00 تا 10:00"));
  EXPECT_EQ(full.dateText, formatJalali(QStringLiteral("2024-07-22T00:00:00")));

  // The name holds Persian letters, spaces and an ampersand, each of which has to be
  // percent-encoded to survive in a query.
  const CompanionReservation named = displayJson(R"({"id": 3309, "booker": {"fullName": "نیلوفر امینی & co"},
      "companionAssistancePackageOnlineSelection": {"companionAssistancePackageOnline": {"name": "ویدیو کال فوری با مربی"}}})");
  EXPECT_EQ(companionReservationChatLocation(named), QStringLiteral("/reserve-chat/3309?name=") + QString::fromLatin1(QUrl::toPercentEncoding(named.bookerName)));
  // The package name is the only part of this input that mentions video, and it yields video=1.
  // %D9%86 is the UTF-8 form of the first letter of the booker's name.
  EXPECT_TRUE(companionReservationCallLocation(named).startsWith(QStringLiteral("/reserve-call/3309?video=1&name=%D9%86")));
  // The single ampersand left is the separator between video and name; an unencoded one in the
  // name would make it two and cut the name short.
  EXPECT_EQ(companionReservationCallLocation(named).count(QLatin1Char('&')), 1) << "the name's own & is encoded";
}

// The route builds the page from the location's query (the router's own tests held this while the
// row was a stand-in).
TEST(CompanionReservationDisplay, TheRouteReadsKindAndOpen) {
  struct Case {
    const char* location;
    std::optional<QString> kind;
    std::optional<qint64> open;
  };
  // The kind is kept as raw text, so "today" survives here and is only mapped to all by
  // companionReservationKindOf. The order of the query parameters does not matter, and an open
  // value that is not a number reads as absent, not as id 0.
  const Case cases[] = {{"/companion/reserves?kind=today", QStringLiteral("today"), std::nullopt},
                        {"/companion/reserves", std::nullopt, std::nullopt},
                        {"/companion/reserves?open=3307&kind=consultation", QStringLiteral("consultation"), 3307},
                        {"/companion/reserves?open=x", std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    const CompanionReservationsLocation read = companionReservationsLocation(NavigationState(QString::fromUtf8(c.location)));
    EXPECT_EQ(read.kind, c.kind) << c.location;
    EXPECT_EQ(read.open, c.open) << c.location;
  }
}

}  // namespace
}  // namespace brivel
