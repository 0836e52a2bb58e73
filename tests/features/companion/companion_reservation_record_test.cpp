// The centre reservation's rules and its tolerant reader, as tables of reserve JSON and what the
// record makes of them.
#include "app/features/companion/domain/companion_reservation_reader.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// Text that does not parse gives a null document, and its object() is empty. A typing slip in a
// row's JSON would therefore be read as a reserve with no fields instead of failing here.
QJsonObject reserveJson(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Without lookups the record is built from the JSON alone; tests that pass `found` check what a
// looked-up address or slot adds to it.
CompanionReservation readJson(const char* json, const CompanionReservationLookups& found = {}) {
  return readCompanionReservation(reserveJson(json), found);
}

using Payment = CompanionReservationPayment;

// One reserve and the answers expected of it. The texts are UTF-8 bytes, so they go through
// QString::fromUtf8 before they are compared.
struct PaymentCase {
  const char* name;
  const char* json;
  Payment payment;
  const char* statusLabel;
  const char* title;
};

// Cancellation wins over everything, then paid/complete states, then prepaid or reserved, then
// registered, and only a reserve without a known state is judged by its amounts.
TEST(CompanionReservationRecord, PaymentAndStatusFollowTheirOrder) {
  // The payment and the status label are separate answers: an operator state of 35 over state 31
  // reads "complete" while the payment stays prepaid. A known state also beats the amounts, so
  // state 30 is unpaid even with 900000 paid against a price of 100. Without a state the sums
  // decide: 400000 + 100000 covers 500000 and is paid, 20000 of 500000 is prepaid, and 1 against a
  // price of 0 is prepaid, not paid.
  const PaymentCase cases[] = {
      {"operator cancel without flag", R"({"operatorStateId": 36, "stateId": 32})", Payment::canceled, "OperatorState_Cancelled", "لغو شده"},
      {"cancel flag over complete", R"({"isCancel": true, "stateId": 33})", Payment::canceled, "OperatorState_Cancelled", "لغو شده"},
      {"paid", R"({"state": {"label": "CompanianReserveState_Paid"}})", Payment::paid, "CompanianReserveState_Paid", "پرداخت شده"},
      {"complete state", R"({"stateId": 33})", Payment::paid, "CompanianReserveState_Complete", "تکمیل شده"},
      {"operator complete", R"({"stateId": 31, "operatorStateId": 35})", Payment::prepaid, "CompanianReserveState_Complete", "تکمیل شده"},
      {"prepaid", R"({"stateId": 31})", Payment::prepaid, "CompanianReserveState_PrePaid", "پیش\u200cپرداخت شده"},
      {"reserved while registered", R"({"stateId": 30, "isReserved": true})", Payment::prepaid, "CompanianReserveState_PrePaid", "پیش\u200cپرداخت شده"},
      {"registered", R"({"stateId": 30, "paymentPrice": 900000, "packagePrice": 100})", Payment::unpaid, "CompanianReserveState_Registered", "ثبت شده"},
      {"stateless, nothing", R"({"packagePrice": 0})", Payment::unpaid, "CompanianReserveState_Registered", "ثبت شده"},
      {"stateless, one toman, no price", R"({"packagePrice": 0, "paymentPrice": 1})", Payment::prepaid, "CompanianReserveState_PrePaid", "پیش\u200cپرداخت شده"},
      {"stateless, all paid", R"({"packagePrice": "500,000", "paymentPrice": 400000, "walletPrice": "100000"})", Payment::paid,
       "CompanianReserveState_Paid", "پرداخت شده"},
      {"stateless, part paid", R"({"packagePrice": 500000, "walletPrice": 20000})", Payment::prepaid, "CompanianReserveState_PrePaid", "پیش\u200cپرداخت شده"},
  };
  for (const PaymentCase& c : cases) {
    // The checks below do not stop the loop, so the trace is what ties a failure to its row.
    SCOPED_TRACE(c.name);
    const CompanionReservation r = readJson(c.json);
    EXPECT_EQ(r.payment, c.payment);
    EXPECT_EQ(r.statusLabel(), QString::fromUtf8(c.statusLabel));
    EXPECT_EQ(r.status().title, QString::fromUtf8(c.title));
  }
}

// The four flags are filled by position, in the order manage, reschedule, join the call, open
// debt.
struct ManageCase {
  const char* name;
  const char* json;
  bool canManage, canReschedule, canJoinCall, hasOpenDebt;
};

TEST(CompanionReservationRecord, ManageRescheduleCallAndDebt) {
  // This is a bare key and value without outer braces, so that it can be spliced into each of the
  // three objects below.
  const char* callPackage = R"("companionAssistancePackageOnlineSelection": {"companionAssistancePackageOnline": {"name": "ویدیو کال فوری با مربی"}})";
  // These strings must outlive the table, because its rows keep only the c_str() pointers.
  // `online` and `centre` differ in the type id alone, 37 against 38, and that decides whether the
  // urgent package can still be moved.
  const std::string online = std::string(R"({"isReserved": true, "companionAssistanceTypeId": 37, )") + callPackage + "}";
  const std::string centre = std::string(R"({"isReserved": true, "companionAssistanceTypeId": 38, )") + callPackage + "}";
  const std::string ended = std::string(R"({"isReserved": true, "companionAssistanceTypeId": 37, "callEndDate": "2024-07-22T10:20:00", )") + callPackage + "}";
  // A done date stops only the move, while completion stops managing altogether but leaves the
  // debt open. A cancellation clears the debt as well. The flags are not equally tolerant:
  // `isReserved` sent as 1 counts as reserved, but `operatorUnpaid` sent as 1 is no debt.
  const ManageCase cases[] = {
      {"reserved at the centre", R"({"isReserved": 1, "companionAssistanceTypeId": 38})", true, true, false, false},
      {"not reserved", R"({"stateId": 32})", false, false, false, false},
      {"done date set", R"({"isReserved": true, "doneDate": "2024-07-01T10:00:00"})", true, false, false, false},
      {"completed", R"({"isReserved": true, "operatorStateId": 35, "operatorUnpaid": true})", false, false, false, true},
      {"operator cancel", R"({"isReserved": true, "operatorStateId": 36, "operatorUnpaid": true,
         "companionAssistancePackageOnlineSelection": {"companionAssistancePackageOnline": {"name": "تماس فوری داخل برنامه با مربی"}}})",
       false, false, false, false},
      {"urgent online package", online.c_str(), true, false, true, false},
      {"urgent package at the centre", centre.c_str(), true, true, true, false},
      {"call ended", ended.c_str(), true, false, false, false},
      {"debt settled", R"({"operatorUnpaid": true, "operatorDebtPaidDate": "2024-07-02T09:00:00"})", false, false, false, false},
      {"unpaid sent as 1", R"({"operatorUnpaid": 1})", false, false, false, false},
  };
  for (const ManageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompanionReservation r = readJson(c.json);
    EXPECT_EQ(r.canManage(), c.canManage);
    EXPECT_EQ(r.canReschedule(), c.canReschedule);
    EXPECT_EQ(r.canJoinCall(), c.canJoinCall);
    EXPECT_EQ(r.hasOpenDebt(), c.hasOpenDebt);
  }
  // The first reserve names a video call package and the second an in-app call, and only the first
  // one answers true.
  EXPECT_TRUE(readJson(online.c_str()).isInAppVideo());
  EXPECT_FALSE(readJson(R"({"companionAssistancePackageOnlineSelection": {"companionAssistancePackageOnline": {"name": "تماس فوری داخل برنامه با مربی"}}})")
                   .isInAppVideo());
}

// The paid and remaining sums expected of one reserve, filled by position.
struct AmountCase {
  const char* name;
  const char* json;
  double paid, remaining;
};

TEST(CompanionReservationRecord, PaidAndRemainingAmounts) {
  // With an unpaid result, 100000 + 20000 is paid and 500000 - 120000 = 380000 remains. Without
  // the unpaid flag the final price itself counts as received, so 500000 + 20000 = 520000 is paid
  // and nothing remains. With no result, the discount and rebate come off the package price:
  // 450000 - 20000 - 30000 - 150000 = 250000. The last row would give 100000 - 80000 - 50000 =
  // -30000, which is held at 0.
  const AmountCase cases[] = {
      {"unpaid result", R"({"operatorFinalPrice": 500000, "prePaymentPrice": 100000, "walletPrice": 20000, "operatorUnpaid": true})", 120000, 380000},
      {"paid result", R"({"operatorFinalPrice": 500000, "prePaymentPrice": 100000, "walletPrice": 20000})", 520000, 0},
      {"no result", R"({"packagePrice": 450000, "paymentPrice": 100000, "walletPrice": 50000, "discount": 20000, "rebatePrice": 30000})", 150000, 250000},
      {"discounts exceed", R"({"packagePrice": 100000, "paymentPrice": 50000, "discount": 80000})", 50000, 0},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompanionReservation r = readJson(c.json);
    EXPECT_DOUBLE_EQ(r.paidAmount(), c.paid);
    EXPECT_DOUBLE_EQ(r.remainingAmount(), c.remaining);
  }
}

TEST(CompanionReservationRecord, TripSummaryAndUnpaidResult) {
  // A trip with no fields set still gives a full sentence: registered, waiting for a driver, not
  // paid.
  EXPECT_EQ(CompanionPetTrip{}.summary(), QStringLiteral("پتولان: ثبت\u200cشده · راننده: در انتظار راننده · پرداخت\u200cنشده"));
  // The extra parentheses are needed because the preprocessor would split the macro's arguments at
  // the commas inside the braces.
  EXPECT_EQ((CompanionPetTrip{0, true, QStringLiteral("در مسیر"), QStringLiteral("رضا")}.summary()),
            QStringLiteral("پتولان: در مسیر · راننده: رضا · پرداخت\u200cشده"));
  // A `paymentPrice` of 0 does not hide the grouped text in `price`, so the trip costs 120000. The
  // flag is read from text in any case, and the driver's name is trimmed.
  const std::optional<CompanionPetTrip> trip =
      readCompanionPetTrip(reserveJson(R"({"paymentPrice": 0, "price": "120,000", "isPaid": "TRUE", "driverName": " رضا "})"));
  ASSERT_TRUE(trip);
  EXPECT_DOUBLE_EQ(trip->price, 120000);
  EXPECT_TRUE(trip->isPaid);
  EXPECT_EQ(trip->driverName, QStringLiteral("رضا"));
  // An empty object means there is no trip, which is different from a trip with default fields.
  EXPECT_FALSE(readCompanionPetTrip({}));

  // The state, the two amounts and whether such a draft may be left unpaid.
  struct DraftCase {
    int state;
    qint64 stuff;
    double wages;
    bool canBeUnpaid;
  };
  // Only state 35 with an amount qualifies, and either amount is enough: wages of 500000 alone or
  // stuff of 1000 alone. States 34 and 36 are refused even with 500000 in wages.
  for (const DraftCase& c : {DraftCase{35, 0, 500000, true}, DraftCase{35, 0, 0, false}, DraftCase{35, 1000, 0, true},
                             DraftCase{34, 0, 500000, false}, DraftCase{36, 0, 500000, false}}) {
    CompanionReservationResultDraft draft;
    draft.operatorStateId = c.state;
    draft.operatorStuffPrice = c.stuff;
    draft.operatorWagesPrice = c.wages;
    // The flag is on in each draft, so a false answer can come only from the state and the
    // amounts.
    draft.operatorUnpaid = true;
    EXPECT_EQ(draft.canBeUnpaid(), c.canBeUnpaid) << c.state << " " << c.wages;
  }
}

TEST(CompanionReservationReader, ReadsLooseValues) {
  // One reserve with numbers, flags and names in mixed shapes. The expectations below show which
  // fields accept text and which insist on the exact JSON type.
  const CompanionReservation r = readJson(R"({
    "id": "812", "packagePrice": "1,250,000", "prePaymentPrice": "abc", "isReserved": "TRUE", "operatorUnpaid": 1,
    "userResponse": "true", "doDate": " 2024-07-22T00:00:00 ", "companionAssistanceTypeId": "39",
    "state": {"name": "پرداخت"}, "operatorState": {"label": "OperatorState_InComplete"},
    "companionAssistance": {"assistance": {"assistanceGroup": {"id": 4, "name": " پزشکی "}}},
    "companionAssistancePackages": [{"title": "بسته ویژه", "price": "300,000", "discription": "دو ساعت"}, {"name": "null"}],
    "booker": {"name": "سارا", "phone": "0912", "isMale": "yes", "gender": {"label": "زن"}, "birthday": "0001-01-01T00:00:00",
               "birthDate": "1990-01-01", "createDate": "2024-03-20T10:00:00", "state": {"name": "تهران"}, "tel": "  "},
    "companionAssistanceUserId": 0, "petVolanTrip": {}
  })");
  EXPECT_EQ(r.id, 812);
  // The JSON names no reserve code, so the id's text takes its place.
  EXPECT_EQ(r.reserveCode, QStringLiteral("812"));
  EXPECT_DOUBLE_EQ(r.packagePrice, 1250000);
  // Text that is not a number reads as 0, so a bad amount does not spoil the rest of the record.
  EXPECT_DOUBLE_EQ(r.prePaymentPrice, 0);
  // Three flags, three strictnesses: `isReserved` accepts the text "TRUE", `operatorUnpaid`
  // refuses the number 1, and `userResponse` sent as text is left without a value instead of
  // becoming false.
  EXPECT_TRUE(r.isReserved);
  EXPECT_FALSE(r.operatorUnpaid);
  EXPECT_FALSE(r.userResponse.has_value());
  // The date text is kept as it came, blanks included, while the names below are trimmed.
  EXPECT_EQ(r.doDate, QStringLiteral(" 2024-07-22T00:00:00 "));
  EXPECT_EQ(r.mode, CompanionReservationMode::home);
  EXPECT_EQ(r.stateName, QStringLiteral("پرداخت"));
  // The operator state has a label but no name, so the label serves as both the name and the code.
  EXPECT_EQ(r.operatorStateName, QStringLiteral("OperatorState_InComplete"));
  EXPECT_EQ(r.operatorStateCode, QStringLiteral("OperatorState_InComplete"));
  EXPECT_EQ(r.assistanceGroupId, 4);
  EXPECT_EQ(r.assistanceGroupName, QStringLiteral("پزشکی"));
  // Neither the service nor its assistance has a name here, only the group does, and the group's
  // name is not borrowed: the default text is used.
  EXPECT_EQ(r.serviceName, QStringLiteral("خدمت کلینیک"));
  ASSERT_EQ(r.packages.size(), 2);
  EXPECT_EQ(r.packages[0].name, QStringLiteral("بسته ویژه"));
  EXPECT_EQ(r.packages[0].subtitle, QStringLiteral("دو ساعت"));
  EXPECT_DOUBLE_EQ(r.packages[0].price, 300000);
  // The short names do not take a package's `title`, so the first one gets the default although
  // its record above is named from it. The text "null" counts as no name for the second.
  EXPECT_EQ(r.packageNames, (QStringList{QStringLiteral("پکیج خدمت"), QStringLiteral("پکیج خدمت")}));
  EXPECT_EQ(r.bookerName, QStringLiteral("سارا"));
  EXPECT_EQ(r.bookerMobile, QStringLiteral("0912"));
  EXPECT_EQ(r.assigneeName, QStringLiteral("تعیین نشده"));
  // An id of 0 means nobody, so the optional is empty and the name above is the "not assigned"
  // text.
  EXPECT_FALSE(r.assigneeId);
  EXPECT_FALSE(r.petTrip);
  // The placeholder birthday has no row even though "birthDate" holds a date: "birthday" is present.
  const CompanionBookerInfo expected{{QStringLiteral("جنسیت"), QStringLiteral("زن")},
                                     {QStringLiteral("استان"), QStringLiteral("تهران")},
                                     {QStringLiteral("تاریخ عضویت"), QStringLiteral("1403/01/01")}};
  // The gender label supplies the sex, and the blank `tel` gets no row. The join date is shown in
  // the Jalali calendar: 20 March 2024 is the first day of 1403.
  EXPECT_EQ(r.bookerInfo, expected);

  // An empty reserve is still a usable record: the id is 0, there is no code made from that 0, the
  // booker has a default name and the mode is unknown.
  const CompanionReservation empty = readJson("{}");
  EXPECT_EQ(empty.id, 0);
  EXPECT_EQ(empty.reserveCode, QString());
  EXPECT_EQ(empty.bookerName, QStringLiteral("کاربر بریول"));
  EXPECT_EQ(empty.mode, CompanionReservationMode::unknown);
}

// An empty optional means that source must be absent, not merely different.
struct PictureCase {
  const char* name;
  const char* json;
  std::optional<QString> coverUrl;
  std::optional<qint64> coverId;
  std::optional<qint64> bookerId;
};

TEST(CompanionReservationReader, PictureSourcesPreferTextsThenIds) {
  // All candidate objects are searched for an address first, and only then for an id. So the pet's
  // "p.png" beats the first package's id 77, and a cover with an address carries no id, as the
  // first row's unused 5 shows. Ids that are 0 or not numbers are passed over: the booker's
  // picture id 0 gives way to 4.
  const PictureCase cases[] = {
      {"service picture url", R"({"companionAssistance": {"assistance": {"picture": {"url": "/StaticFile/a.png", "id": 5}}}})",
       QStringLiteral("/StaticFile/a.png"), std::nullopt, std::nullopt},
      {"the text null is skipped", R"({"companionAssistance": {"assistance": {"picture": {"url": "null", "path": "files/b.png"}}}})",
       QStringLiteral("b.png"), std::nullopt, std::nullopt},
      {"every text before any id", R"({"companionAssistancePackages": [{"picture": {"pictureId": "77"}}], "userPets": [{"picture": {"url": "p.png"}}]})",
       QStringLiteral("p.png"), std::nullopt, std::nullopt},
      {"first package's id before the pet's", R"({"companionAssistancePackages": [{"picture": {"pictureId": "77"}}], "userPets": [{"pictureId": 5}]})",
       std::nullopt, 77, std::nullopt},
      {"first pet's picture url", R"({"userPets": [{"picture": {"url": "https://x.test/p.png"}}]})", QStringLiteral("https://x.test/p.png"),
       std::nullopt, std::nullopt},
      {"service centre's picture id", R"({"companionAssistance": {"pictureId": 9}, "booker": {"picture": {"id": 0}, "pictureId": 4}})", std::nullopt, 9,
       4},
      {"nothing", R"({"booker": {"pictureId": "x"}})", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompanionReservationSources s = CompanionReservationSources::of(reserveJson(c.json));
    EXPECT_EQ(s.cover.url.has_value(), c.coverUrl.has_value());
    // The address is compared by its ending only, so a row holds whether or not a relative path is
    // given a prefix. Presence is checked separately above, because this branch is skipped when
    // either side is empty.
    if (c.coverUrl && s.cover.url) {
      EXPECT_TRUE(s.cover.url->endsWith(*c.coverUrl)) << s.cover.url->toStdString();
    }
    EXPECT_EQ(s.cover.id, c.coverId);
    EXPECT_EQ(s.booker.id, c.bookerId);
  }
  // A looked-up address stands in only where the object named none.
  CompanionReservationLookups found;
  // The same address is offered for the cover and the service picture, since picture 9 belongs to
  // the service centre and this reserve has no other picture.
  found.coverPictureUrl = QStringLiteral("https://files.test/9.png");
  found.servicePictureUrl = QStringLiteral("https://files.test/9.png");
  const CompanionReservation r = readJson(R"({"companionAssistance": {"pictureId": 9}})", found);
  EXPECT_EQ(r.coverPictureUrl, QStringLiteral("https://files.test/9.png"));
  EXPECT_EQ(r.servicePictureUrl, QStringLiteral("https://files.test/9.png"));
}

TEST(CompanionReservationReader, SlotTimesAndSlotId) {
  // Here an empty start text and a slot id of 0 stand for "none found".
  struct SlotCase {
    const char* name;
    const char* json;
    const char* start;
    qint64 slotId;
  };
  // A slot object comes with its own time and id, and a null one does not block the next key. Ids
  // may also arrive alone, as a number or as text such as "12".
  const SlotCase cases[] = {
      {"slot object", R"({"companionTime": {"id": 3, "startTime": "09:30:00", "endTime": "10:30:00"}})", "09:30:00", 3},
      {"reserve time", R"({"reserveTime": "11:00", "companionTimeId": 8})", "11:00", 8},
      {"null slot falls back", R"({"companionTime": null, "companionAssistanceTime": {"id": 5, "startTime": "08:00"}})", "08:00", 5},
      {"no slot keys", R"({"companionTime": {"startTime": ""}})", "", 0},
      {"assistance time id", R"({"companionAssistanceTimeId": "12"})", "", 12},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompanionReservationSources s = CompanionReservationSources::of(reserveJson(c.json));
    EXPECT_EQ(s.startTime, QString::fromUtf8(c.start));
    EXPECT_EQ(s.slotId, c.slotId);
  }
  CompanionReservationLookups found;
  // The reserve holds only slot id 12. The looked-up pair fills in the start and end, and the id
  // stays as it was.
  found.slot = QPair<QString, QString>(QStringLiteral("14:00"), QStringLiteral("15:00"));
  const CompanionReservation r = readJson(R"({"companionTimeId": 12})", found);
  EXPECT_EQ(r.startTime, QStringLiteral("14:00"));
  EXPECT_EQ(r.endTime, QStringLiteral("15:00"));
  EXPECT_EQ(r.timeId, 12);
}

TEST(CompanionReservationReader, PetFields) {
  struct SexCase {
    const char* isMale;
    const char* sex;
  };
  // A missing "isMale" is no sex at all, not female.
  for (const SexCase& c : {SexCase{"true", "نر"}, SexCase{"1", "نر"}, SexCase{"\"TRUE\"", "نر"}, SexCase{"false", "ماده"}, SexCase{"0", "ماده"},
                           SexCase{"\"false\"", "ماده"}, SexCase{"null", ""}, SexCase{"\"x\"", ""}, SexCase{"2", ""}}) {
    // The value is spliced in unquoted, so a row that wants a JSON string must bring its own
    // quotes. That is how 1, "TRUE" and true are told apart.
    const std::string json = std::string(R"({"isMale": )") + c.isMale + "}";
    EXPECT_EQ(readCompanionReservationPet(reserveJson(json.c_str())).sex, QString::fromUtf8(c.sex)) << c.isMale;
  }
  EXPECT_EQ(readCompanionReservationPet({}).sex, QString());

  const CompanionReservationPet pet = readCompanionReservationPet(reserveJson(R"({
    "id": 6101, "name": " پاپی ", "pet": {"label": "سگ"}, "petBreed": {"name": "پودل"}, "weight": 4.5, "size": "S",
    "birthday": "2021-05-01T00:00:00", "microChipCode": "MC-1", "isSterile": "true", "specificDisease": "آلرژی",
    "specificMedicene": "قطره", "specificMedicine": "wrong key", "age": "3"})"));
  EXPECT_EQ(pet.id, 6101);
  EXPECT_EQ(pet.name, QStringLiteral("پاپی"));
  EXPECT_EQ(pet.kindName, QStringLiteral("سگ"));
  EXPECT_EQ(pet.breedName, QStringLiteral("پودل"));
  EXPECT_EQ(pet.weight, QStringLiteral("4.5"));
  EXPECT_EQ(pet.size, QStringLiteral("S"));
  EXPECT_EQ(pet.birthday, QStringLiteral("2021-05-01T00:00:00"));
  EXPECT_TRUE(pet.isSterile);
  // Both spellings are in the JSON; the value comes from the `specificMedicene` key and the other
  // one is ignored.
  EXPECT_EQ(pet.specificMedicine, QStringLiteral("قطره"));
  EXPECT_EQ(pet.age, QString());
  EXPECT_EQ(readCompanionReservationPet({}).name, QStringLiteral("پت"));

  // The text "0" is no usable id, so the search goes on from the picture object to `iconId`.
  EXPECT_EQ(companionReservationPetPicture(reserveJson(R"({"picture": {"id": "0"}, "iconId": 31})")).id, 31);
  // The pet's JSON has only a picture id, so the address passed in is used.
  EXPECT_EQ(readCompanionReservationPet(reserveJson(R"({"pictureId": 31})"), QStringLiteral("https://f.test/31.png")).pictureUrl,
            QStringLiteral("https://f.test/31.png"));
}

// The value rules the reserve reader and the day schedule share the names of, side by side.
TEST(CompanionReservationReader, ValueHelpers) {
  EXPECT_DOUBLE_EQ(jsonAmount(QJsonValue(QStringLiteral("1,250,000"))), 1250000);
  // Persian digits and the Arabic thousands separator are understood, not only Latin ones.
  EXPECT_DOUBLE_EQ(jsonAmount(QJsonValue(QStringLiteral("۱٬۲۰۰"))), 1200);
  // This helper takes plain numbers only: the text that jsonAmount reads as 1250000 gives 0 here,
  // so the two cannot be swapped.
  EXPECT_DOUBLE_EQ(jsonNumberOrZero(QJsonValue(QStringLiteral("1,250,000"))), 0);
  EXPECT_DOUBLE_EQ(jsonNumberOrZero(QJsonValue(QStringLiteral(" 12.5 "))), 12.5);
  EXPECT_EQ(jsonWholeNumber(QJsonValue(QStringLiteral("12.9"))), 12);
  // The fraction is cut toward zero; rounding down would give -4.
  EXPECT_EQ(jsonWholeNumber(QJsonValue(-3.7)), -3);
  EXPECT_TRUE(jsonFlag(QJsonValue(1)));
  // As a number only 1 means true, and the text "1" does not. jsonExactlyTrue below refuses even
  // the number 1.
  EXPECT_FALSE(jsonFlag(QJsonValue(2)));
  EXPECT_FALSE(jsonFlag(QJsonValue(QStringLiteral("1"))));
  EXPECT_FALSE(jsonExactlyTrue(QJsonValue(1)));
  EXPECT_EQ(jsonFirstPositiveId({QJsonValue(0), QJsonValue(QStringLiteral("x")), QJsonValue(QStringLiteral("7"))}), 7);
  // The paths are tried in order: the null at a.b and the missing a.x are skipped, and the text at
  // c.d is trimmed.
  EXPECT_EQ(jsonNestedText(reserveJson(R"({"a": {"b": null}, "c": {"d": " t "}})"), {{"a", "b"}, {"a", "x"}, {"c", "d"}}), QStringLiteral("t"));
  // An offset is applied, not dropped: 10:00 UTC is 13:30 in Tehran.
  const QDateTime wall = parseTehranWallClock(QJsonValue(QStringLiteral("2024-07-22T10:00:00+03:30")));
  EXPECT_EQ(wall.date(), QDate(2024, 7, 22));
  EXPECT_EQ(wall.time(), QTime(10, 0));
  EXPECT_EQ(parseTehranWallClock(QJsonValue(QStringLiteral("2024-07-22T10:00:00Z"))).time(), QTime(13, 30));
  // Unreadable or absent input gives an invalid date and time, so callers have to check isValid()
  // before using it.
  EXPECT_FALSE(parseTehranWallClock(QJsonValue(QStringLiteral("soon"))).isValid());
  EXPECT_FALSE(parseTehranWallClock(QJsonValue()).isValid());
}

}  // namespace
}  // namespace brivel
