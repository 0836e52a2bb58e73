// The reserve pet readers as tables over the shapes the back end sends, and the pure rules of the
// detail views built on them.
#include "app/core/reserves/domain/reserve_pet_json.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/dio_client.h"
#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/reserves/domain/reserve_display_text.h"

namespace brivel {
namespace {

// Invalid JSON would give an empty object and so read as a reserve without pets.
QJsonObject petJson(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
// Expected addresses go through the same DioClient::fileUrl as the app's files, so the cases need
// not repeat the base address. A path it refuses becomes an empty string.
QString fileOf(const char* path) { return DioClient::fileUrl(QString::fromUtf8(path)).value_or(QString()); }
// A fixed noon handed to the readers, so that ages worked out from birthdays do not change with
// the day the tests run.
const QDateTime kNow(QDate(2024, 6, 15), QTime(12, 0));

// What one pet reads as; only the fields a case names are compared.
struct PetFacts {
  // 0 stands for a pet without an id.
  qint64 id = 0;
  const char* name = "";
  const char* sex = "";
  const char* kind = "";
  const char* breed = "";
  // Left as nullptr, the pet must have no picture.
  const char* picture = nullptr;  // a file path, or a full URL
  const char* age = "";
};

// Compares each field of PetFacts, so one that a case leaves out must read as empty, or as 0 for
// the id.
void expectPet(const CompanionReservationPet& pet, const PetFacts& f) {
  EXPECT_EQ(pet.id, f.id);
  EXPECT_EQ(pet.name, QString::fromUtf8(f.name));
  EXPECT_EQ(pet.sex, QString::fromUtf8(f.sex));
  EXPECT_EQ(pet.kindName, QString::fromUtf8(f.kind));
  EXPECT_EQ(pet.breedName, QString::fromUtf8(f.breed));
  EXPECT_EQ(pet.pictureUrl.value_or(QString()), f.picture ? fileOf(f.picture) : QString());
  EXPECT_EQ(pet.age, QString::fromUtf8(f.age));
}

TEST(ReservePetJson, PetsOfEveryReserveShape) {
  struct Case {
    const char* what;
    const char* reserve;
    // The pets in the order they must come out; an empty list means none is found.
    std::vector<PetFacts> pets;
  };
  // Pets with the same id are merged, so id 7 appears once, but two without ids cannot be matched
  // and both stay. A pet with an id and no name is called "پت". The birthday 2022-03-10 is 2
  // years, 3 months and 5 days before kNow, and the days are dropped.
  const Case cases[] = {
      {"nested user pets, one twice",
       R"({"pets":[{"userPet":{"id":7,"name":"پاپی","isMale":true,"pet":{"name":"سگ"},"petBreed":{"name":"پودل"}}},
                   {"userPetId":7,"userPet":{"id":7,"name":"پاپی"}}]})",
       {{.id = 7, .name = "پاپی", .sex = "نر", .kind = "سگ", .breed = "پودل"}}},
      {"two items without ids are both kept",
       R"({"userPets":[{"name":"الف"},{"name":"ب"}]})",
       {{.name = "الف"}, {.name = "ب"}}},
      {"bare pet objects under petItems, flat keys on the item",
       R"({"petItems":[{"id":9,"name":"ملوس","petKind":"گربه","breedName":"پرشین","gender":"ماده","picture":"files/p/9.jpg"}]})",
       {{.id = 9, .name = "ملوس", .sex = "ماده", .kind = "گربه", .breed = "پرشین", .picture = "p/9.jpg"}}},
      {"an item with petName is its own source; its userPetId wins",
       R"({"pets":[{"petName":"نارنجی","userPetId":11,"id":500,"petIsMale":false,"petBreedName":"مخلوط"}]})",
       {{.id = 11, .name = "نارنجی", .sex = "ماده", .breed = "مخلوط"}}},
      {"no list: the reserve's own flat keys, sex from petIsMale",
       R"({"petName":"رکس","userPetId":31,"petIsMale":true,"petPicture":{"url":"","path":"up/31.png"}})",
       {{.id = 31, .name = "رکس", .sex = "نر", .picture = "up/31.png"}}},
      {"an empty list falls back to the reserve's nested user pet",
       R"({"pets":[],"userPet":{"id":4,"name":"","gender":"نر"}})",
       {{.id = 4, .name = "پت", .sex = "نر"}}},
      {"items that are not maps, or have neither name nor id, are dropped",
       R"({"pets":[3,"x",{"isMale":true},{"id":12}]})",
       {{.id = 12, .name = "پت"}}},
      {"isMale as the text true is not a flag: gender, then petGender",
       R"({"pets":[{"userPet":{"id":2,"name":"دودی","isMale":"true","petGender":"نر"}}]})",
       {{.id = 2, .name = "دودی", .sex = "نر"}}},
      {"a server age wins; else the birthday's",
       R"({"pets":[{"userPet":{"id":5,"name":"الف","age":"۳ ساله"}},{"userPet":{"id":6,"name":"ب","birthday":"2022-03-10T00:00:00"}}]})",
       {{.id = 5, .name = "الف", .age = "۳ ساله"}, {.id = 6, .name = "ب", .age = "2 سال و 3 ماه"}}},
      {"nothing at all", R"({"serviceName":"ویزیت"})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QList<CompanionReservationPet> pets = reservePetsFromJson(petJson(c.reserve), kNow);
    // An ASSERT, because the loop below uses one index for both lists and must not run past the
    // shorter one.
    ASSERT_EQ(pets.size(), qsizetype(c.pets.size()));
    for (qsizetype i = 0; i < pets.size(); ++i) expectPet(pets[i], c.pets[size_t(i)]);
  }
}

TEST(ReservePetJson, PictureCandidatesInTheirOrder) {
  // The caller's further keys, tried in this order after picture and bookerPicture. pictureUrl
  // therefore wins over imageUrl wherever the two stand in the JSON.
  const QStringList extra{QStringLiteral("pictureUrl"), QStringLiteral("imageUrl")};
  struct Case {
    const char* what;
    const char* json;
    const char* url;  // nullptr: none
  };
  // A candidate that gives no address does not end the search: the text "null", a blank url and an
  // empty object each lead on to the next. A file: address is refused and, with no other
  // candidate, leaves no picture.
  const Case cases[] = {
      {"a relative path", R"({"picture":"/files/a/b.jpg"})", "a/b.jpg"},
      {"a full URL stays", R"({"picture":"https://cdn.example/x.png"})", "https://cdn.example/x.png"},
      {"the text null is skipped", R"({"picture":"null","imageUrl":"i/1.jpg"})", "i/1.jpg"},
      {"an empty url gives way to the path", R"({"picture":{"url":" ","path":"p/2.jpg","filePath":"f/2.jpg"}})", "p/2.jpg"},
      {"bookerPicture when picture is empty", R"({"picture":{},"bookerPicture":{"filePath":"b/3.jpg"}})", "b/3.jpg"},
      {"the further keys in their order", R"({"imageUrl":"i/4.jpg","pictureUrl":"p/4.jpg"})", "p/4.jpg"},
      {"the user pet pictures last", R"({"userPetPictures":[7,{"picture":{"url":""}},{"picture":{"url":"u/5.jpg"}}]})", "u/5.jpg"},
      {"a scheme the loaders do not take", R"({"picture":"file:///etc/passwd"})", nullptr},
      {"nothing", R"({"picture":null})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<QString> url = reserveImageUrl(petJson(c.json), extra);
    if (!c.url) {
      EXPECT_FALSE(url.has_value());
    } else {
      EXPECT_EQ(url.value_or(QStringLiteral("<none>")), fileOf(c.url));
    }
  }
}

TEST(ReservePetJson, NameIdAndAge) {
  // A petName of blanks counts as missing, so the nested user pet's name is used.
  EXPECT_EQ(reservePetName(petJson(R"({"petName":" ","userPet":{"name":"بلک"}})")), QStringLiteral("بلک"));
  EXPECT_EQ(reserveUserPetId(petJson(R"({"userPetId":0,"userPet":{"id":9}})")), 0);  // present 0 ends the search
  // A null, unlike the present 0 above, lets the search go on to the nested pet, whose id is read
  // even though it is text.
  EXPECT_EQ(reserveUserPetId(petJson(R"({"userPetId":null,"userPet":{"id":"9"}})")), 9);
  struct Age {
    QString birthday;
    // An equal day of the month completes the month: from 2022-03-15 to 2024-06-15 is 2 years and
    // 3 months. From 2024-01-16 it is five months less one, so 4. Zero months are left out after
    // the years. A birthday in 1985, one in the future and one that cannot be read give no text.
    const char* text;
  } const ages[] = {
      {kNow.date().addDays(-20).toString(Qt::ISODate), "کمتر از یک ماه"},
      {QStringLiteral("2022-03-15"), "2 سال و 3 ماه"},
      {QStringLiteral("2023-06-15T08:00:00Z"), "1 سال"},
      {QStringLiteral("2024-01-16"), "4 ماه"},  // the 15th comes before the 16th: one month less
      {QStringLiteral("1985-01-01"), ""},
      {QStringLiteral("2025-01-01"), ""},
      {QStringLiteral("نامعلوم"), ""},
  };
  for (const Age& a : ages) EXPECT_EQ(reserveAgeText(a.birthday, kNow), QString::fromUtf8(a.text)) << a.birthday.toStdString();
}

TEST(ReservePetJson, UserPetReplyWithBreedNames) {
  // Mixes the value types on purpose: isMale as the text "no" is not a flag and leaves the sex
  // empty, while isSterile as the text "True" does count. With both spellings of the medicine key
  // present, specificMedicene wins.
  const QJsonObject mixed = petJson(R"({"id":3002,"name":"","isMixBreed":true,"isMale":"no","isSterile":"True",
      "pet":{"name":"سگ"},"weight":4.5,"specificMedicene":"قطره","specificMedicine":"نه این","picture":{"url":"up/3002.jpg"}})");
  // The breed names are handed in because the reply lacks them, and 77 is the id to use when the
  // reply has none. Here 3002 is present and wins.
  const CompanionReservationPet pet = reservePetFromUserPet(mixed, QStringLiteral("پودل"), QStringLiteral("شیتزو"), 77, kNow);
  EXPECT_EQ(pet.id, 3002);
  EXPECT_EQ(pet.name, QStringLiteral("پت"));
  EXPECT_EQ(pet.breedName, QStringLiteral("پودل و شیتزو"));
  EXPECT_EQ(pet.sex, QString());
  EXPECT_TRUE(pet.isSterile);
  EXPECT_EQ(pet.weight, QStringLiteral("4.5"));
  EXPECT_EQ(pet.specificMedicine, QStringLiteral("قطره"));
  EXPECT_EQ(pet.pictureUrl.value_or(QString()), fileOf("up/3002.jpg"));
  QJsonObject single = mixed;
  // With the mixed flag off only the first breed is shown, although the second is still passed in.
  single.insert(QStringLiteral("isMixBreed"), false);
  // Without its own id the pet takes the 77 handed in.
  single.remove(QStringLiteral("id"));
  const CompanionReservationPet one = reservePetFromUserPet(single, QStringLiteral("پودل"), QStringLiteral("شیتزو"), 77, kNow);
  EXPECT_EQ(one.breedName, QStringLiteral("پودل"));
  EXPECT_EQ(one.id, 77);

  // Numbers beyond 64 bits are written out as they are (their conversion was undefined).
  single.insert(QStringLiteral("weight"), 5e105);
  // Below the smallest 64-bit integer, which is about -9.22e18, so it cannot be written as a whole
  // number of that size.
  single.insert(QStringLiteral("microChipCode"), -1e19);
  const CompanionReservationPet huge = reservePetFromUserPet(single, {}, {}, 77, kNow);
  EXPECT_EQ(huge.weight, QStringLiteral("5e+105"));
  EXPECT_EQ(huge.microChipCode, QStringLiteral("-1e+19"));
}

TEST(ReserveDetailRules, MedicalServiceCallStatusAndSparsePets) {
  struct Medical {
    qint64 type;
    const char* name;
    const char* group;
    // Types 1 and 2 decide by themselves: 1 is medical even for grooming, and 2 is not even for a
    // vaccine in a veterinary group. With 0 or -1 the words decide, and a medical word in either
    // the name or the group is enough.
    bool medical;
  } const medical[] = {
      {1, "آرایش", "", true},        {2, "واکسن سالانه", "دامپزشکی", false}, {0, "واکسن سالانه", "", true},
      {-1, "حمام", "مرکز درمان", true}, {0, "آموزش", "پانسیون", false},
  };
  for (const Medical& m : medical) {
    EXPECT_EQ(isMedicalService(m.type, QString::fromUtf8(m.name), QString::fromUtf8(m.group)), m.medical) << m.type << " " << m.name;
  }
  struct Call {
    bool cancelled;
    const char *end, *start, *text;
  } const calls[] = {
      {true, "2024-01-01T10:00:00", "2024-01-01T09:00:00", "رزرو لغو شده است"},
      {false, "", "2024-01-01T09:00:00", "در جریان"},
      {false, "نه", "", "هنوز شروع نشده"},
      {false, "2024-01-01T10:00:00", "", "تماس پایان یافت"},
      {false, "2024-01-01T10:12:40", "2024-01-01T10:00:00", "تماس پایان یافت · 12 دقیقه"},
      {false, "2024-01-01T10:00:30", "2024-01-01T10:00:00", "تماس پایان یافت · کمتر از یک دقیقه"},
  };
  for (const Call& c : calls) {
    EXPECT_EQ(reserveCallStatus(c.cancelled, QString::fromUtf8(c.end), QString::fromUtf8(c.start)), QString::fromUtf8(c.text)) << c.end;
  }
  EXPECT_TRUE(reservePetIsSparse(std::nullopt));
  // Holds only fields that do not count as detail, so it is still sparse and a fair base for the
  // loop below.
  CompanionReservationPet thin{.id = 1, .name = QStringLiteral("پاپی"), .sex = QStringLiteral("نر"), .size = QStringLiteral("S")};
  thin.isSterile = true;
  EXPECT_TRUE(reservePetIsSparse(thin));  // sex, size and the flag do not count
  // Goes through the text fields by member pointer to show that each of the eight is enough by
  // itself. A new field that should count as detail has to be added here too.
  for (QString CompanionReservationPet::*field :
       {&CompanionReservationPet::kindName, &CompanionReservationPet::breedName, &CompanionReservationPet::weight,
        &CompanionReservationPet::birthday, &CompanionReservationPet::age, &CompanionReservationPet::specificDisease,
        &CompanionReservationPet::specificMedicine, &CompanionReservationPet::microChipCode}) {
    // Copied from thin each time, so that just one of the fields is filled.
    CompanionReservationPet full = thin;
    full.*field = QStringLiteral("x");
    EXPECT_FALSE(reservePetIsSparse(full));
  }
}

TEST(ReserveDetailRules, FetchedPetCompletesTheGivenOne) {
  // The reserve's own view of the pet: no id, but a real name, the sex and the sterile flag.
  const CompanionReservationPet given{.id = 0, .name = QStringLiteral("پاپی"), .sex = QStringLiteral("نر"), .isSterile = true};
  // What the fetch adds: an id, a picture and a weight. Its name is only the general "پت" and its
  // sex is empty, so neither may replace what the reserve gave.
  CompanionReservationPet fetched{.id = 3001, .name = QStringLiteral("پت"), .pictureUrl = QStringLiteral("https://f/x.jpg"),
                                  .sex = QString(), .weight = QStringLiteral("4")};
  std::optional<CompanionReservationPet> shown = mergeReservePet(given, fetched);
  ASSERT_TRUE(shown);
  // The given id is 0, meaning none, so the fetched one is taken.
  EXPECT_EQ(shown->id, 3001);
  EXPECT_EQ(shown->name, QStringLiteral("پاپی"));  // "پت" says less than the reserve's name
  EXPECT_EQ(shown->pictureUrl, fetched.pictureUrl);
  EXPECT_EQ(shown->sex, QStringLiteral("نر"));
  EXPECT_EQ(shown->weight, QStringLiteral("4"));
  EXPECT_FALSE(shown->isSterile);  // the fetched pet is not sparse: its flag holds
  // Without the weight, only the id, the name and the picture are left, so the fetched pet is
  // sparse. Its false then says nothing, and the given true is kept.
  fetched.weight.clear();
  EXPECT_TRUE(mergeReservePet(given, fetched)->isSterile);
  // With only one side present, that side comes back unchanged.
  EXPECT_EQ(mergeReservePet(std::nullopt, fetched), fetched);
  EXPECT_EQ(mergeReservePet(given, std::nullopt), given);
}

TEST(ReserveDetailRules, BreedReplies) {
  // The entry whose id is the text "6" is skipped, while 7.0 is read as 7 and its name is trimmed,
  // so two of the three remain.
  auto names = breedNamesFromReply(petJson(R"({"isSuccess":true,"data":{"list":[{"id":5,"name":"پودل"},{"id":"6","name":"x"},{"id":7.0,"name":" شیتزو "}]}})"));
  ASSERT_TRUE(names);
  EXPECT_EQ(names->size(), 2);
  EXPECT_EQ(names->value(7), QStringLiteral("شیتزو"));
  // The list may also stand at the top level of the reply or, as on the next line, be data itself.
  EXPECT_EQ(breedNamesFromReply(petJson(R"({"list":[{"id":1,"name":"a"}]})"))->value(1), QStringLiteral("a"));
  EXPECT_EQ(breedNamesFromReply(petJson(R"({"data":[{"id":2,"name":"b"}]})"))->value(2), QStringLiteral("b"));
  EXPECT_TRUE(breedNamesFromReply(petJson(R"({"isSuccess":true,"data":null})"))->isEmpty());  // no list: known empty
  EXPECT_FALSE(breedNamesFromReply(petJson(R"({"isSuccess":false,"messages":[]})")));       // refused: nothing to cache
}

TEST(ReserveDisplayText, MoneyFormsNamesInitialsAndDialling) {
  // This form rounds to whole toman and keeps Latin digits and commas: 1234567.4 loses its .4.
  EXPECT_EQ(reserveMoneyText(1234567.4), QStringLiteral("1,234,567 تومان"));
  EXPECT_EQ(reserveMoneyText(-2500), QStringLiteral("-2,500 تومان"));
  // The same kind of amount with Persian digits and separators; the half rounds up, so 567.5 ends
  // as 568.
  EXPECT_EQ(reserveTomanText(1234567.5), QStringLiteral("۱٬۲۳۴٬۵۶۸ تومان"));
  EXPECT_EQ(formatMoney(150000), QStringLiteral("150,000 تومان"));
  EXPECT_EQ(formatMoney(0), QStringLiteral("0 تومان"));
  struct Name {
    // UTF-16 literals, so that the invisible characters can be written as escapes and seen in the
    // source.
    const char16_t* name;
    const char16_t* clean;
  } const names[] = {
      {u"\u200C\u200F  \u2066 ", u""},
      {u" علی   \t رضایی ", u"علی رضایی"},
      {u"مریم\u200Cسادات", u"مریمسادات"},
      {u"Ali \uFFFD", u""},
  };
  for (const Name& n : names) EXPECT_EQ(normalizeCustomerName(QString::fromUtf16(n.name)), QString::fromUtf16(n.clean));
  // A name of blanks has no initial, so a question mark stands in for it.
  EXPECT_EQ(nameInitial(QStringLiteral("   ")), QStringLiteral("؟"));
  // The initial is a whole visible character and not one code unit; cutting after the e would lose
  // its accent. The leading blank is skipped.
  EXPECT_EQ(nameInitial(QString::fromUtf16(u" e\u0301mile")), QString::fromUtf16(u"e\u0301"));  // a letter with its mark
  EXPECT_EQ(nameInitial(QStringLiteral("مریم")), QStringLiteral("م"));
  // Spaces and hyphens are dropped and the leading plus stays, as it marks the country code.
  EXPECT_EQ(reserveDialUrl(QStringLiteral("+98 912-000 00 01")), QUrl(QStringLiteral("tel:+989120000001")));
  // Text without digits gives no address to dial.
  EXPECT_FALSE(reserveDialUrl(QStringLiteral("ندارد")));
  // A plain number is trimmed and gets the unit. Text that is more than a number, as on the next
  // line, is shown as it was written.
  EXPECT_EQ(reservePetWeightText(QStringLiteral(" 4.5 ")), QStringLiteral("4.5 کیلوگرم"));
  EXPECT_EQ(reservePetWeightText(QStringLiteral("حدود ۴")), QStringLiteral("حدود ۴"));
  EXPECT_EQ(reserveVisitTypeText(CompanionReservationMode::unknown), QStringLiteral("نوع مراجعه نامشخص"));
}

}  // namespace
}  // namespace brivel
