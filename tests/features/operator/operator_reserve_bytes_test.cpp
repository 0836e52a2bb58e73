// The operator's reserve reader over the reply's bytes gives the paid rule, the look-up sources and
// the item the QJsonObject reader gives.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/status/code_status.h"
#include "app/core/utils/json_bytes.h"
#include "app/features/operator/domain/operator_records.h"
#include "tests/support/json_samples.h"

namespace brivel {
namespace {

// Checks that a reserve row parsed as JSON bytes gives the same results as the same row held in a
// QJsonObject, with the QJsonObject result as the expected one. The opt, num and dump helpers turn
// items and look-up sources into one text, so a single string compare covers many fields and a
// failure prints both sides. A missing value prints as "none" and an empty text as "<>", which
// keeps the two apart. expectSameItems takes one row in both forms through each way of reading it.
// The tests feed it sample objects, hand-written odd rows, and a list whose rows are read in turn,
// twice.
QString opt(const std::optional<QString>& v) { return v ? QStringLiteral("<%1>").arg(*v) : QStringLiteral("none"); }
// The offset in seconds follows the text because a local time prints with no zone mark. Two times
// that name the same instant but carry different offsets therefore print differently.
QString opt(const std::optional<QDateTime>& v) { return v ? v->toString(Qt::ISODateWithMs) + QString::number(v->offsetFromUtc()) : QStringLiteral("none"); }
// 17 significant digits are enough to tell any two different doubles apart; the default of 6 would
// print close prices alike.
QString opt(const std::optional<double>& v) { return v ? QString::number(*v, 'g', 17) : QStringLiteral("none"); }
QString opt(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("none"); }
// A flag set to false prints "0" and a missing one "none", so a reader that turns missing into
// false is noticed.
QString opt(const std::optional<bool>& v) { return v ? QString::number(*v) : QStringLiteral("none"); }
QString num(double v) { return QString::number(v, 'g', 17); }

// Every field the reader fills, so that two items print alike only when they are alike.
QString dump(const OperatorReserveItem& i) {
  // The order is fixed and the texts carry no field names, so a mismatch is found by counting
  // places between the bars. A field added to the item has to be added here too, or a difference
  // in it goes unseen. Null and empty QStrings print alike.
  QStringList out{QString::number(i.id), i.petName, i.petBreed, i.petKind, i.petGender, i.petAge, i.petWeight, i.microChipCode,
                  i.specificDisease, i.specificMedicine, QString::number(i.isSterile), opt(i.userPetId), i.bookerName, i.bookerMobile,
                  i.bookerEmail, i.bookerTitle, i.companionName, i.serviceName, i.packageName, QString::number(int(i.mode)), i.modeLabel,
                  i.dateLabel, i.timeLabel, opt(i.reserveDate), i.createDate, opt(i.createdAt), i.operatorState, i.statusTitle,
                  QString::number(int(i.statusKind)), i.address, opt(i.latitude), opt(i.longitude), i.operatorDetail, i.bookerDetail,
                  i.assistanceDetail, i.cancelDetail, num(i.operatorStuffPrice), num(i.operatorWagesPrice), num(i.operatorFinalPrice),
                  i.reserveCode, i.onlinePackageName, i.callEndDate, QString::number(i.assistanceGroupId), opt(i.userResponse),
                  QString::number(i.operatorUnpaid), num(i.operatorUnpaidAmount), QString::number(i.operatorDebtPaid), num(i.price),
                  num(i.prePaymentPrice), num(i.paymentPrice), num(i.walletPrice), num(i.discount), num(i.rebatePrice),
                  opt(i.petPictureUrl), opt(i.bookerPictureUrl), opt(i.servicePictureUrl), QString::number(i.isCompleted),
                  QString::number(i.isCancelled), QString::number(i.isCancel)};
  // Packages come after the fixed fields, each opened by the word "package", so a missing or extra
  // one changes the text even when its own fields are empty.
  for (const ReservePackageInfo& k : i.packages) out << QStringLiteral("package") << k.name << k.subtitle << num(k.price) << opt(k.imageUrl);
  return out.join(QLatin1Char('|'));
}

// Both halves are printed whichever is set: a source with only id 9 gives "none/9".
QString dump(const OperatorPictureSource& s) { return opt(s.url) + QLatin1Char('/') + opt(s.id); }

// The sources; the booker's map only where the address loader reads it (at the customer's place).
QString dump(const OperatorReserveSources& s) {
  QStringList out{dump(s.pet), dump(s.booker), dump(s.service), QString::number(s.slotId), QString::number(s.atCustomerPlace)};
  for (const OperatorPictureSource& k : s.packages) out << dump(k);
  // The flag itself is already in the fixed part, so leaving the map out can't hide a difference
  // in the flag. QJsonObject keeps its keys sorted, so the order in which a reader inserts them
  // doesn't matter.
  if (s.atCustomerPlace) out << QString::fromUtf8(QJsonDocument(s.bookerMap).toJson(QJsonDocument::Compact));
  return out.join(QLatin1Char('|'));
}

// Look-ups for every kind a row may lack: slot hours, the three pictures, two of three packages.
OperatorReserveLookups someLookups() {
  OperatorReserveLookups found;
  found.slotStart = QStringLiteral("9:05");
  found.slotEnd = QStringLiteral("10:00");
  found.petPictureUrl = QStringLiteral("https://file.example/pet.png");
  found.bookerPictureUrl = QStringLiteral("https://file.example/booker.png");
  found.servicePictureUrl = QStringLiteral("https://file.example/service.png");
  // The first package has a picture and the second has an entry without one. The list is the same
  // for every row, so it is also applied to rows with no packages or just one.
  found.packagePictureUrls = {QStringLiteral("https://file.example/k1.png"), std::nullopt};
  return found;
}

// What the repository reads of a row, both ways: the paid rule, the look-up sources and the
// item, with and without look-ups, read whole or first without them (as the repository does).
void expectSameItems(const QJsonObject& qt, const JsonBytesObject& own, const std::string& where) {
  // ASSERT leaves only this function, so the loops over rows in the tests below go on with the
  // next row after a mismatch. The where text is what tells which row failed.
  ASSERT_EQ(isServiceReservePaid(own), isServiceReservePaid(qt)) << where;
  const QString sources = dump(OperatorReserveSources::of(qt));
  ASSERT_EQ(dump(OperatorReserveSources::of(own)), sources) << where;
  // The empty look-ups come first, so the item is compared as the row alone gives it, then with
  // the fields the look-ups can fill.
  for (const OperatorReserveLookups& found : {OperatorReserveLookups(), someLookups()}) {
    const QString item = dump(OperatorReserveItem::fromRow(qt, found));
    ASSERT_EQ(dump(OperatorReserveItem::fromRow(own, found)), item) << where;
    OperatorReserveSources read;
    OperatorReserveItem first = OperatorReserveItem::read(own, read);
    // Compared before applyLookups uses these sources, so a wrong source is reported as such and
    // not as a wrong item.
    ASSERT_EQ(dump(read), sources) << where;
    first.applyLookups(found, read);
    ASSERT_EQ(dump(first), item) << where;
  }
  // The paid rule and the record in one read (the repository's way), both kinds: the item only for
  // a paid row, and then the same one; the sources left as they were for any other.
  const bool paid = isServiceReservePaid(qt);
    for (const bool fromBytes : {true, false}) {
    OperatorReserveSources read;
    // The -1 is a mark: a row that isn't paid must leave it in place, while for a paid row the
    // compare with the expected sources shows that it was replaced.
    read.slotId = -1;
    const std::optional<OperatorReserveItem> item = fromBytes ? OperatorReserveItem::readPaid(own, read) : OperatorReserveItem::readPaid(qt, read);
    ASSERT_EQ(item.has_value(), paid) << where << " bytes " << fromBytes;
    if (!item) {
      ASSERT_EQ(read.slotId, -1) << where;
      // On to the other kind of row; there is no item to compare here, only the untouched mark.
      continue;
    }
    ASSERT_EQ(dump(read), sources) << where;
    // readPaid takes no look-ups, so the expected item is the one fromRow makes without them.
    ASSERT_EQ(dump(*item), dump(OperatorReserveItem::fromRow(qt))) << where;
  }
  // The same made at the end of a list, into sources left from another row: the item only for a
  // paid row, and then the same; sources and list as they were for any other.
  OperatorReserveSources stale;
  // Leftovers from another row, with values in the pet, booker, packages, slot and map. If the
  // reader only wrote the sources a row has, a row without packages would keep these two and fail
  // the compare below.
  stale.pet.url = QStringLiteral("https://stale.example/p.png");
  stale.booker.id = 4;
  stale.packages = {OperatorPictureSource{QStringLiteral("https://stale.example/k.png"), std::nullopt}, OperatorPictureSource{std::nullopt, 9}};
  stale.slotId = 5;
  // Set to true so that dump prints the map as well, which lets the compare for an unpaid row
  // cover it.
  stale.atCustomerPlace = true;
  stale.bookerMap = QJsonObject{{QStringLiteral("stale"), 1}};
  // The reader works on a copy, so stale stays as the measure for a row that isn't paid.
  OperatorReserveSources read = stale;
  // One default item is already in the list, to show that a new item is added after it and that
  // the existing one isn't touched.
  QList<OperatorReserveItem> list(1);
  ASSERT_EQ(OperatorReserveItem::readPaid(own, read, list), paid) << where;
  // A paid row takes the list from 1 to 2; for any other it must be 1 again, with no half-read
  // item left at the end.
  ASSERT_EQ(list.size(), paid ? 2 : 1) << where;
  ASSERT_EQ(dump(list.first()), dump(OperatorReserveItem())) << where;
  if (!paid) {
    ASSERT_EQ(dump(read), dump(stale)) << where;
    return;
  }
  ASSERT_EQ(dump(read), sources) << where;
  // dump leaves the map out when the flag is false, so the compare above would miss the stale map
  // surviving in the sources. This looks at it directly.
  if (!read.atCustomerPlace) ASSERT_TRUE(read.bookerMap.isEmpty()) << where;
  ASSERT_EQ(dump(list.last()), dump(OperatorReserveItem::fromRow(qt))) << where;
}

TEST(OperatorReserveBytes, EverySeedAndCorpusObjectReadsAsFromQtsObject) {
  // The number returned is taken as how many objects were compared; 1000 or fewer fails, so a run
  // over a few samples can't pass for a full one.
  EXPECT_GT(test::forEachSampleObject(expectSameItems), 1000);
}

// The reader's tolerance rules, one odd row each.
TEST(OperatorReserveBytes, OddRowsReadAsFromQtsObject) {
  const char* rows[] = {
      R"({})",
      R"({"id":"12","statusId":2,"isCancel":"true","operatorUnpaid":1,"userResponse":"true","companionAssistanceTypeId":"39"})",
      R"({"isCancel":true,"operatorUnpaid":true,"userResponse":false,"operatorState":{"label":" OperatorState_Complete "},"stateId":4})",
      R"({"operatorStateId":"3","state":{"id":2},"isReserved":1,"isDone":"1","doneDate":"null"})",
      R"({"userPets":[1,{"userPet":{"id":"7","name":"پاپی","isMale":"true","age":"۲ سال","picture":{"url":""},"pictureUrl":"/p.png"}}]})",
      R"({"userPet":{"name":"x","petBreed":{"title":"b"},"kind":{"label":"k"},"birthday":"2021-03-21"},"userPetId":5})",
      R"({"pet":{"breed":"b2","kindName":"k2","iconId":9},"petPictureId":"11"})",
      R"({"booker":{"name":"  ","userName":"u","picture":{"id":4}},"isFemale":1})",
      R"({"companionAssistance":{"companion":{"title":"c"},"assistance":{"title":"s","assistanceGroup":{"id":"3"}},"picture":{"path":"q.png"},"companionAssistanceTypeId":38}})",
      R"({"companionAssistancePackages":[{"title":"p","discription":"d","price":"1,000","picture":{"pictureId":3}},"x",{"imageUrl":"/k.png"}]})",
      R"({"companionAssistancePackage":{"name":"only"},"companionAssistancePackageOnlineSelection":{"companionAssistancePackageOnline":{"name":"ویدیو کال فوری با مربی"}}})",
      R"({"doDate":"2024-05-01T10:30:00Z","startTime":"9:05:30","endTime":"10:0","companionTime":{"startTime":"","id":7}})",
      R"({"date":"bad","time":"٩:٠٥","companionAssistanceTimeId":"8","createDate":12,"price":null,"totalPrice":"٣٠٠"})",
      R"({"reserveDate":"2024-05-01","createDate":"2024-04-28T08:00:00+03:30","discount":"2.5","rebatePrice":true,"operatorDebtPaidDate":" "})",
      R"({"id":1,"id":2,"reserveCode":"a","reserve\u0043ode":"b","operatorDetail":"\u0633","discription":"d"})",
      "{\"\xEF\xBB\xBFid\":5,\"id\":2,\"\\ufeffreserveCode\":\"x\"}",
      R"({"state":{"label":"CompanianReserveState_Registered"},"paymentPrice":5})",
      R"({"stateId":"2","paymentPrice":"0","walletPrice":"٠"})",
      R"({"operatorState":{"id":3},"walletPrice":"1,5"})",
      R"({"companionAssistanceTypeId":39,"user":{"fullName":"a","address":{"lat":1}},"userAddress":{"x":1},"paymentPrice":null})",
  };
  for (const char* row : rows) {
    const QByteArray bytes(row);
    // Both parsers get the same bytes, so a difference can come only from the reading.
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
    ASSERT_TRUE(own) << row;
    expectSameItems(QJsonDocument::fromJson(bytes).object(), own->object(), row);
  }
}

// The texts, dates, hours, states, packages and picture addresses rows share are made once for a
// run of rows with the same bytes: rows of one list in turn, where a value repeats in the same
// bytes, comes in other bytes or as another kind (missing, null and a flag in turn at one place).
TEST(OperatorReserveBytes, RowsOfOneListInTurnReadAsFromQtsObjects) {
  // The order of the rows matters, as many differ from their neighbour in one thing: 1 and 2 only
  // in the id, 12 and 13 in a price of 1 against 1.5, 16 and 17 in one character of the picture
  // address. Rows 29 and 30 hold "ku" as a name, then "k" and "u" as name and description, which
  // are the same letters split elsewhere. Rows 31 to 33 change one flag at a time under the same
  // stateId. A row put between such neighbours takes the case away, so new ones belong at the end.
  const QByteArray list = R"([
    {"id":1,"doDate":"2024-05-01T10:30:00","createDate":"2024-04-28T08:00:00","user":{"fullName":"مریم","mobile":"0912"},
     "userPets":[{"userPet":{"name":"پاپی","birthday":"2021-03-21","pet":{"name":"سگ"}}}],
     "companionAssistance":{"assistance":{"name":"ویزیت"}},"companionAssistancePackages":[{"name":"عمومی","discription":"شرح"}]},
    {"id":2,"doDate":"2024-05-01T10:30:00","createDate":"2024-04-28T08:00:00","user":{"fullName":"مریم","mobile":"0912"},
     "userPets":[{"userPet":{"name":"پاپی","birthday":"2021-03-21","pet":{"name":"سگ"}}}],
     "companionAssistance":{"assistance":{"name":"ویزیت"}},"companionAssistancePackages":[{"name":"عمومی","discription":"شرح"}]},
    {"id":3,"doDate":"2024-05-01T10:30:00Z","createDate":12,"user":{"fullName":"\u0645\u0631\u06cc\u0645","mobile":912},
     "userPets":[{"userPet":{"name":" پاپی ","birthday":"bad","pet":{"name":"گربه"}}}],
     "companionAssistance":{"assistance":{"title":"ویزیت"}},"companionAssistancePackages":[{"title":"عمومی"},{"name":"عمومی"}]},
    {"id":4,"date":"2024-05-01T10:30:00","createDate":"2024-04-28T08:00:00","user":{"name":"مریم"},
     "userPets":[{"userPet":{"name":"پاپی","age":"۲ سال","birthday":"2021-03-21"}}],"companionAssistancePackages":[{"name":null}]},
    {"id":5,"stateId":32,"isCancel":false,"startTime":"9:05","endTime":"10:00","user":{"fullName":"a","pictureUrl":"/u/11.png"},
     "companionAssistance":{"assistance":{"name":"s","imageUrl":"/s.png"}},"companionAssistancePackages":[{"name":"k","imageUrl":"/k.png"}]},
    {"id":6,"stateId":32,"isCancel":false,"startTime":"9:05","endTime":"10:00","user":{"fullName":"a","pictureUrl":"/u/12.png"},
     "companionAssistance":{"assistance":{"name":"s","imageUrl":"/s.png"}},"companionAssistancePackages":[{"name":"k","imageUrl":"/k.png"}]},
    {"id":7,"stateId":"32","isCancel":"false","startTime":"9:05","endTime":"11:00","user":{"fullName":"a","pictureUrl":"http://x.test/u/12.png"},
     "companionAssistance":{"assistance":{"name":"s","imageUrl":"file:/s.png"}}},
    {"id":8,"stateId":32.0,"isCancel":1,"isDone":true,"startTime":"10:00","endTime":"9:05","operatorState":{"label":"OperatorState_Cancelled"},
     "user":{"pictureUrl":"/u/11.png"}},
    {"id":9,"stateId":32,"isCancel":false,"doneDate":"2024-05-02","startTime":" 9:05 ","endTime":"10:00","time":"8:00"},
    {"id":10,"stateId":32,"isCancel":false,"doneDate":"2024-05-02","companionTime":{"startTime":"9:05","endTime":"10:00"}},
    {"id":11,"state":{"id":33},"operatorStateId":35,"isReserved":true,"startTime":"\u0039:05","endTime":10},
    {"id":12,"companionAssistancePackages":[{"name":"k","imageUrl":"/k.png","price":1}]},
    {"id":13,"companionAssistancePackages":[{"name":"k","imageUrl":"/k.png","price":1.5}]},
    {"id":14,"companionAssistancePackages":[{"name":"k","imageUrl":"/k.png","price":1.5},{"name":"k","imageUrl":"/k.png","price":1.5}]},
    {"id":15,"companionAssistancePackages":[{"name":"k","imageUrl":"/k.png","price":1.5},"x"]},
    {"id":16,"companionAssistancePackages":[{"name":"k","picture":{"url":"/k2.png"}}]},
    {"id":17,"companionAssistancePackages":[{"name":"k","picture":{"url":"/k3.png"}}]},
    {"id":18,"companionAssistancePackages":[{"name":"k","imageUrl":"/k.png","price":1.5}]},
    {"id":19,"companionAssistancePackages":[{"name":"\u006b","imageUrl":"/k.png","price":"1.5"}]},
    {"id":20,"companionAssistancePackages":[{"name":"k","pictureId":"3","discription":"d"}]},
    {"id":21,"companionAssistancePackages":[{"name":"k","pictureId":3,"discription":"d"}]},
    {"id":22,"companionAssistancePackages":[{"name":"k","pictureId":3,"description":"d"}]},
    {"id":23,"companionAssistancePackages":[]},
    {"id":24,"companionAssistancePackages":[{"name":"k","pictureId":3,"description":"d","price":true}]},
    {"id":25,"isCancel":null,"isDone":true,"companionAssistancePackages":[{"name":"k","price":null}]},
    {"id":26,"isCancel":true,"isDone":null,"companionAssistancePackages":[{"name":"k"}]},
    {"id":27,"isCancel":true,"companionAssistancePackages":[{"name":"k","price":false}]},
    {"id":28,"isReserved":null,"isCancel":true,"companionAssistancePackages":[{"name":"k","price":"u"}]},
    {"id":29,"stateId":"ut","isDone":false,"companionAssistancePackages":[{"name":"ku","price":true}]},
    {"id":30,"stateId":"u","isDone":null,"companionAssistancePackages":[{"name":"k","discription":"u","price":true}]},
    {"id":31,"stateId":30,"isReserved":true,"isCancel":false},
    {"id":32,"stateId":30,"isReserved":false,"isCancel":false},
    {"id":33,"stateId":30,"isReserved":false,"isCancel":true}
  ])";
  const QJsonArray theirs = QJsonDocument::fromJson(list).array();
  const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(list);
  ASSERT_TRUE(own);
  // In the second round row 1 follows row 33, so each value is met again after all the others have
  // been read, and anything kept from the first round has to give the same result.
  for (int round = 0; round < 2; ++round) {
    qsizetype i = 0;
    // The index walks Qt's array in step with the bytes and starts at 0, one below the ids: "row 4
    // round 1" is the row with id 5 on the second pass.
    for (const JsonBytesValue& row : own->array()) {
      expectSameItems(theirs.at(i).toObject(), row.toObject(), "row " + std::to_string(i) + " round " + std::to_string(round));
      ++i;
    }
  }
}

}  // namespace
}  // namespace brivel
