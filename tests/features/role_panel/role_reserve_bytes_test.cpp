// The reserve reader over the reply's bytes gives the record the QJsonObject reader gives.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/reserves/domain/reserve_pet_json.h"
#include "app/core/utils/json_bytes.h"
#include "app/core/utils/json_strict.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "tests/support/json_samples.h"

namespace brivel {
namespace {

QString opt(const std::optional<QString>& v) { return v ? QStringLiteral("<%1>").arg(*v) : QStringLiteral("none"); }
// Milliseconds and the offset from UTC in seconds are both printed. ISO text of a local time
// carries no offset, so without the number two readers that gave the same clock time in different
// zones would look alike.
QString opt(const std::optional<QDateTime>& v) { return v ? v->toString(Qt::ISODateWithMs) + QString::number(v->offsetFromUtc()) : QStringLiteral("none"); }
// Seventeen significant digits are enough to tell any two different doubles apart, so a last-bit
// difference in how the readers turn text into a number shows up here instead of being rounded
// away.
QString opt(const std::optional<double>& v) { return v ? QString::number(*v, 'g', 17) : QStringLiteral("none"); }
// For plain fields a missing value can't be told from the record's default; only the optional
// ones, which go through opt, show the difference.
QString num(double v) { return QString::number(v, 'g', 17); }

// Every field, so that two records print alike only when they are alike.
QString dump(const RoleReserve& r) {
  // The comparison is by position in one joined text, so a field added to the record has to be
  // added here as well, or a difference between the readers in it passes unseen. Fields that may
  // be absent go through opt, which keeps absent apart from zero or empty.
  QStringList out{QString::number(r.id), QString::number(r.ownerId), r.reserveCode, opt(r.doDate), opt(r.endDate),
                  QString::number(r.durationMinutes), QString::number(r.mode), QString::number(r.isHomeService),
                  QString::number(r.pickupRequested), r.addressValue, r.petName, QString::number(r.userPetId), r.bookerName,
                  r.bookerMobile, r.bookerEmail, opt(r.bookerPictureUrl), r.bookerNote, QString::number(r.assigneeUserId),
                  r.assigneeName, num(r.price), num(r.onlineAmount), num(r.payAtVenue), num(r.paymentPrice), opt(r.finalAmount),
                  num(r.receivedAtVenue), r.completeDetail, opt(r.completedAt), num(r.debtAmount), opt(r.debtPaidDate),
                  QString::number(r.commissionCalculated), num(r.commissionPercent), num(r.providerShare), num(r.siteShare),
                  num(r.finalProviderShare), num(r.finalSiteShare), num(r.settlementBalance), num(r.rebatePrice), num(r.walletPrice),
                  QString::number(r.status), QString::number(r.ownerDecision), QString::number(r.isCancel), r.ownerDecisionReason,
                  r.cancelDetail, opt(r.ownerApprovalDeadline), QString::number(r.rescheduleCount), opt(r.originalDoDate),
                  QString::number(r.permitted), opt(r.paidDate), opt(r.createDate), opt(r.callEndDate)};
  // Each line opens with a marker word, so the number of lines and where each one starts are part
  // of the text; a reader that drops a line, or puts them in another order, gives a different
  // dump.
  for (const RoleReserveItem& i : r.items)
    out << QStringLiteral("item") << opt(i.imageUrl) << i.serviceName << i.packageName << num(i.packagePrice) << QString::number(i.durationMinutes)
        << QString::number(i.serviceId) << QString::number(i.packageId) << QString::number(i.status);
  // Pets are printed in list order, so the same pets in a different order count as a difference
  // too.
  for (const CompanionReservationPet& p : r.pets)
    out << QStringLiteral("pet") << QString::number(p.id) << p.name << opt(p.pictureUrl) << p.age << p.kindName << p.breedName << p.sex
        << p.weight << p.size << p.birthday << p.microChipCode << QString::number(p.isSterile) << p.specificDisease << p.specificMedicine;
  // An absent part adds nothing at all, while one that is present with zeros still prints its
  // marker, as in "boarding|0|0". That keeps "no boarding" apart from "boarding at no price".
  if (r.boarding) out << QStringLiteral("boarding") << num(r.boarding->dailyPrice) << QString::number(r.boarding->stayDays);
  if (r.linkedTrip)
    out << QStringLiteral("trip") << num(r.linkedTrip->price) << QString::number(r.linkedTrip->isPaid) << r.linkedTrip->tripStatusLabel
        << r.linkedTrip->driverStatusLabel << r.linkedTrip->driverName;
  return out.join(QLatin1Char('|'));
}

// Turns a read into text whether it succeeds or throws, which lets one string comparison cover
// both outcomes. When one reader refuses an object and the other accepts it, the texts differ;
// when both refuse, their error messages have to agree as well.
template <typename Read>
QString readOrFailure(Read read) {
  // Only JsonTypeError is an expected outcome of a read. Any other exception passes through and
  // fails the test in gtest.
  try {
    return dump(read());
  } catch (const JsonTypeError& error) {
    return QStringLiteral("fails: ") + QString::fromUtf8(error.what());
  }
}

// Both readers over one object, for each role.
void expectSameReserves(const QJsonObject& qt, const JsonBytesObject& own, const std::string& where) {
  // The role is part of the input because fromJson takes the descriptor, so one object is compared
  // once per role. A mismatch makes ASSERT_EQ leave this function: the object's remaining roles
  // are skipped, but the caller goes on to its next object.
  for (const RolePanelDescriptor* d : rolePanels()) {
    const QString theirs = readOrFailure([&] { return RoleReserve::fromJson(*d, qt); });
    const QString mine = readOrFailure([&] { return RoleReserve::fromJson(*d, own); });
    ASSERT_EQ(mine, theirs) << where << " as " << d->noun.toStdString();
  }
}

// The visitor compares, and forEachSampleObject answers a number that has to be above 1000.
// Without that bound the test would pass with nothing compared if the samples weren't found.
TEST(RoleReserveBytes, EverySeedAndCorpusObjectReadsAsFromQtsObject) {
  EXPECT_GT(test::forEachSampleObject(expectSameReserves), 1000);
}

// The readers' tolerance rules, one odd row each.
const char* const kOddRows[] = {
    R"({})",
    R"({"id":"12","status":"2","ownerDecision":1.9,"isCancel":"TRUE","mode":{"id":"37"},"price":"1,250,000","finalAmount":null})",
    R"({"id":-3,"status":null,"mode":"x","isHomeService":1,"pickupRequested":"true","dailyPrice":"150000","stayDays":"5"})",
    R"({"items":{"a":1}})",
    R"({"items":[1,"x",null,{"status":3,"packagePrice":"۱۲۰٬۰۰۰","clinicServiceId":"5"},{"packagePictureUrl":" /p.png "}]})",
    R"({"items":[],"serviceName":"  حمام  ","packageName":7,"packagePrice":true})",
    R"({"doDate":"2026-12-20T10:30:00Z","endDate":"2026-12-20T11:00:00+03:30","completedAt":"0001-01-01T00:00:00","doneDate":"2026-12-20"})",
    R"({"doDate":12,"endDate":{"a":1},"paidDate":"bad","createDate":"null"})",
    R"({"booker":{"email":"a@b.ir","picture":{"url":"https://x.test/p.png"}},"bookerPictureUrl":"/q.png"})",
    R"({"booker":"x","bookerImageUrl":"/b.png","picture":"/r.png"})",
    R"({"pets":[{"userPet":{"id":5,"name":"پاپی","picture":{"path":"p/5.png"}}},{"userPetId":5,"petName":"dup"},{"id":6,"name":"دوم"},{},[]]})",
    R"({"userPets":[],"petName":"","userPet":{"id":"9","name":"  "},"petPicture":{"filePath":"f.png"},"petImageUrl":"/i.png"})",
    R"({"petItems":"x","userPetId":null,"pet":{"name":"گربه","isMale":true,"birthday":"2020-01-01"}})",
    R"({"petVolanTrip":{"price":"90,000","isPaid":"true","driverName":"علی"},"petVolanTrip":{"price":1}})",
    R"({"id":1,"id":2,"reserveCode":"a","reserve\u0043ode":"b","bookerName":"\u0633\u0627\u0631\u0627"})",
    R"({"clinicId":"4","coachId":5.5,"groomerId":[1],"assigneeUserId":"۷","commissionPercent":"12٫5"})",
    // The booker's picture in each of its places, texts of every kind; the user pet read once for
    // the pet, its id and its name.
    R"({"booker":{"bookerPicture":{"path":"b/1.png"},"picture":{"url":null},"email":" x@y.ir "},"reserveCode":" R-1 "})",
    R"({"booker":{"picture":"","imageUrl":"/i.png","pictureUrl":"null","picture":{}},"reserveCode":"null","addressValue":12.5})",
    R"({"booker":{"userPetPictures":[{},{"picture":{"url":" /u.png "}}],"email":7},"reserveCode":"ر-۱","bookerNote":true})",
    R"({"booker":{"picture":{"url":"javascript:x"}},"bookerPictureUrl":"/q.png","reserveCode":"R\u002d1","cancelDetail":"  "})",
    R"({"userPet":{"id":3,"id":"4","name":"پاپی","name":"  دوم ","pet":{"name":"سگ"},"petBreed":{"name":"پودل"},"isSterile":"TRUE",
        "weight":12.5,"petSize":2,"birthDate":"2024-01-01","microChipCode":"m","petAge":"۲ سال","picture":"/up.png"},"userPetId":null})",
    R"({"userPet":{},"pet":{"id":8,"petKind":"گربه","petBreed":"x","gender":"ماده","isMale":null,"userPetPictures":[{"picture":{"url":"/k.png"}}]}})",
    R"({"userPet":{"name":null,"petName":"نام"},"userPetId":"12","petName":7})",
    R"({"userPet":{"id":3,"name":"پاپی"},"userPetId":9})",
    R"({"userPet":[1],"petName":"پت","userPetId":"x","petPicture":null,"userPetPicture":"/pp.png","weight":"3","isSterile":1})",
    R"({"items":[{"bookerPicture":{"url":"/bp.png"},"picture":null},{"userPetPictures":[{"picture":{"url":"/l.png"}}]},{"imageUrl":" "}]})",
    // Keys that read as the reader's once a leading byte order mark is dropped are other keys.
    "{\"\xEF\xBB\xBFid\":5,\"id\":2,\"\xEF\xBB\xBFstatus\":\"2\",\"\\ufeffbookerName\":\"x\"}",
};

// Parses each odd row twice, with Qt and with the bytes parser, and hands both objects to the
// visitor. Parsing happens anew on every call, so the tests that share these rows don't share
// documents.
template <typename Visit>
void forEachOddRow(Visit&& visit) {
  for (const char* row : kOddRows) {
    const QByteArray bytes(row);
    // Qt gives an empty object for text it can't parse, so a row added to the list has to be valid
    // JSON to compare anything beyond an empty record.
    const QJsonObject qt = QJsonDocument::fromJson(bytes).object();
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
    // A row the bytes parser refuses ends the whole walk here, since ASSERT_TRUE returns from this
    // function; the rows after it aren't visited. The macro also needs the function to return
    // void.
    ASSERT_TRUE(own) << row;
    // The row's own text goes along as the place name, so a failure prints the JSON that caused
    // it.
    visit(qt, own->object(), row);
  }
}

TEST(RoleReserveBytes, OddRowsReadAsFromQtsObject) { forEachOddRow(expectSameReserves); }

// The reserve's pets, pet name and pet id are the pet readers' (reservePetsFromJson,
// reservePetName, reserveUserPetId), which read the reserve on their own.
void expectPetsOfThePetReaders(const QJsonObject& qt, const JsonBytesObject& own, const std::string& where) {
  // Prints just the pets, with the same fields as dump, and returns std::string so that gtest
  // shows a mismatch as readable text. A pet field added to dump belongs here too.
  const auto petsOf = [](const QList<CompanionReservationPet>& pets) {
    QStringList out;
    for (const CompanionReservationPet& p : pets)
      out << QString::number(p.id) << p.name << opt(p.pictureUrl) << p.age << p.kindName << p.breedName << p.sex << p.weight << p.size
          << p.birthday << p.microChipCode << QString::number(p.isSterile) << p.specificDisease << p.specificMedicine;
    return out.join(QLatin1Char('|')).toStdString();
  };
  // The pet readers take no role, so the reserve is read as the first role only.
  const RolePanelDescriptor& d = *rolePanels().front();
  // A generic lambda, so that the same checks run on Qt's object and on the bytes object, each
  // picking its own overloads. A return or a failed ASSERT inside it ends the check of that one
  // kind, and the other is still checked.
  const auto check = [&](const auto& json, const char* reader) {
    RoleReserve r;
    try {
      r = RoleReserve::fromJson(d, json);
    } catch (const JsonTypeError&) {
      return;  // "items" is not a list: no reserve
    }
    ASSERT_EQ(petsOf(r.pets), petsOf(reservePetsFromJson(json))) << where << " from " << reader;
    EXPECT_EQ(r.userPetId, reserveUserPetId(json)) << where << " from " << reader;
    // The names are compared only when the pet reader finds one; for an empty answer nothing is
    // claimed about what the reserve's petName holds.
    if (const QString name = reservePetName(json); !name.isEmpty()) {
      EXPECT_EQ(r.petName, name) << where << " from " << reader;
    }
  };
  check(qt, "Qt's objects");
  check(own, "the bytes");
}

TEST(RoleReserveBytes, PetsAreThoseOfThePetReaders) {
  forEachOddRow(expectPetsOfThePetReaders);
  EXPECT_GT(test::forEachSampleObject(expectPetsOfThePetReaders), 1000);
}

// The texts and dates rows share are made once for a run of rows with the same bytes: rows of one
// list in turn, where a value repeats in the same bytes, comes in other bytes or as another kind,
// and a line's name moves to another place.
TEST(RoleReserveBytes, RowsOfOneListInTurnReadAsFromQtsObjects) {
  const QByteArray list = R"([
    {"id":1,"bookerName":"سارا","bookerMobile":"0912","assigneeName":"رضا","doDate":"2026-12-20T10:30:00","paidDate":"2026-12-01T09:00:00",
     "userPet":{"id":3,"name":"پاپی"},"items":[{"serviceName":"معاینه","packageName":"ویزیت"},{"serviceName":"واکسن"}]},
    {"id":2,"bookerName":"سارا","bookerMobile":"0912","assigneeName":"رضا","doDate":"2026-12-20T10:30:00","paidDate":"2026-12-01T09:00:00",
     "userPet":{"id":3,"name":"پاپی"},"items":[{"serviceName":"معاینه","packageName":"ویزیت"},{"serviceName":"واکسن"}]},
    {"id":3,"bookerName":"\u0633\u0627\u0631\u0627","bookerMobile":912,"assigneeName":" رضا ","doDate":"2026-12-20T10:30:00Z",
     "paidDate":"bad","petName":"پاپی","userPet":{"id":3,"name":"  "},"items":[{"serviceName":"واکسن"},{"serviceName":"معاینه"}]},
    {"id":4,"bookerName":"","bookerMobile":"0912","doDate":"2026-12-20T10:30:00","paidDate":"2026-12-01T09:00:00",
     "userPet":{"id":4,"name":"پاپی"},"items":[{"serviceName":null},{"serviceName":"واکسن","packageName":"ویزیت"}]},
    {"id":5,"bookerName":"سارا","doDate":null,"paidDate":"2026-12-01T09:00:00","items":[{"serviceName":"معاینه"},{"serviceName":"واکسن"},
     {"serviceName":"واکسن"},{"serviceName":"حمام"},{"serviceName":"معاینه"}]}
  ])";
  const QJsonArray theirs = QJsonDocument::fromJson(list).array();
  const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(list);
  ASSERT_TRUE(own);
  // The loop below pairs rows by index, so the two lists must be equally long before any row is
  // compared.
  ASSERT_EQ(own->array().size(), theirs.size());
  // Twice over, so the second round starts from the memos the first left.
  for (int round = 0; round < 2; ++round) {
    qsizetype i = 0;
    for (const JsonBytesValue& row : own->array()) {
      // Each row is read for every role before the next row comes. The place name counts from
      // zero: "row 2 round 1" is the row with id 3 on the second pass.
      expectSameReserves(theirs.at(i).toObject(), row.toObject(), "row " + std::to_string(i) + " round " + std::to_string(round));
      ++i;
    }
  }
}

}  // namespace
}  // namespace brivel
