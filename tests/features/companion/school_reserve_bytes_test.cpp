// The enrolment reader over the reply's bytes gives the record and the paid rule the QJsonObject
// reader gives.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/utils/json_bytes.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "tests/support/json_samples.h"

namespace brivel {
namespace {

using test::printed;

// Every field, so that two records print alike only when they are alike.
std::string dump(const CompanionSchoolReserve& r) {
  QStringList out{QString::number(r.id), r.reserveCode, r.courseName, r.petName, r.bookerName, r.bookerMobile, printed(r.price),
                  printed(r.paymentPrice), printed(r.rebatePrice), printed(r.walletPrice), QString::number(r.isReserved), QString::number(r.isCancel),
                  r.cancelDetail, printed(r.createDate), QString::number(int(r.status)), QString::number(r.schoolId), r.schoolName,
                  r.schoolCityName, r.bookerEmail, printed(r.bookerPictureUrl), printed(r.coursePictureUrl), QString::number(int(r.courseType)),
                  QString::number(r.sessionCount), QString::number(r.sessionDurationMinutes), r.courseDescription, printed(r.totalPrice),
                  printed(r.commissionPercent), printed(r.siteShare), printed(r.scheduledAt), QString::number(r.commissionCalculated),
                  printed(r.finalSiteShare), printed(r.finalProviderShare), printed(r.settlementBalance), printed(r.finalAmount), printed(r.receivedAtVenue),
                  printed(r.debtAmount)};
  if (r.pet) out << printed(*r.pet);
  if (const std::optional<SchoolReservePetTrip>& t = r.petTrip)
    out << QStringLiteral("trip") << printed(t->price) << printed(t->paymentPrice) << QString::number(t->isPaid) << t->tripStatusLabel
        << t->driverStatusLabel << t->driverName;
  return out.join(QLatin1Char('|')).toStdString();
}

void expectSameEnrolment(const QJsonObject& qt, const JsonBytesObject& own, const std::string& where) {
  ASSERT_EQ(dump(CompanionSchoolReserve::read(own)), dump(CompanionSchoolReserve::read(qt))) << where;
  ASSERT_EQ(isSchoolReservePaid(own), isSchoolReservePaid(qt)) << where;
}

TEST(SchoolReserveBytes, EverySeedAndCorpusObjectReadsAsFromQtsObject) {
  EXPECT_GT(test::forEachSampleObject(expectSameEnrolment), 1000);
  // The rows a list reply holds, as the repository finds them.
  test::forEachJsonSample([](const std::string& name, const QByteArray& bytes) {
    const QJsonDocument qt = QJsonDocument::fromJson(bytes);
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
    if (!own || !qt.isObject()) return;
    ASSERT_EQ(school_json::list(own->root()).size(), school_json::list(QJsonValue(qt.object())).size()) << name;
  });
}

// The tolerance rules, one odd row each, and the list shapes the rows are found in.
TEST(SchoolReserveBytes, OddRowsAndListShapesReadAsFromQtsObject) {
  test::forEachOddText({
      R"({})",
      R"({"id":"12","statusId":2.0,"price":"400000","paymentPrice":" 1e3 ","walletPrice":true,"isCancel":1,"isReserved":true})",
      R"({"statusId":4,"paymentPrice":"0","walletPrice":"12.5","cancelDetail":"null","createDate":"2024-10-02T06:30:00Z"})",
      R"({"statusId":"4","paymentPrice":0,"walletPrice":0,"createDate":"2024-10-01T21:00:00+03:30","scheduledAt":12})",
      R"({"statusId":2.5,"siteShare":null,"finalAmount":"5","commissionCalculated":"true","settlementBalance":-3})",
      R"({"statusId":"1e2","siteShare":"x","finalAmount":7.25,"totalPrice":[1],"debtAmount":{"a":1}})",
      R"({"course":{"name":"قدیمی","schoolId":"3","school":{"id":9,"name":"مدرسه","city":{"name":"کرج"}}},"school":{"id":4}})",
      R"({"schoolCourse":{"courseTypeId":"3","sessionCount":8.9,"picture":{"path":" /c.png "},"imageUrl":"/i.png"},"course":{"name":"x"}})",
      R"({"schoolCourse":{"pictureUrl":null,"imageUrl":"/i.png","school":{"picture":{"url":""},"imageUrl":"/s.png"}}})",
      R"({"booker":{"fullName":"  ","firstName":"سارا","lastName":null,"picture":{"filePath":"f.png"},"pictureUrl":"/p.png"}})",
      R"({"booker":{"imageUrl":"/b.png","email":7},"userPet":{"id":"6","name":"","isMale":"true","isSterile":true,"pet":{"name":"سگ"}}})",
      R"({"userPet":{"petBreed":{"name":"ژرمن"},"weight":12.5,"picture":"x","pictureUrl":"/u.png","specificMedicene":"دارو"}})",
      R"({"petVolanTrip":{"price":"90,000","isPaid":1,"driverName":" علی "},"petVolanTrip":{"price":1,"isPaid":true}})",
      R"({"id":1,"id":2,"reserve\u0043ode":"a","reserveCode":"b","schoolCourse":{},"schoolCourse":{"name":"آخری"}})",
      "{\"\xEF\xBB\xBFid\":5,\"id\":2,\"\xEF\xBB\xBFstatusId\":2,\"statusId\":1}",
      R"({"list":[{"id":1,"statusId":2},3,null,{"id":4}],"totalCount":2})",
      R"({"list":null,"data":{"list":[{"id":5}]}})",
      R"({"data":[{"id":6},[{"id":7}]]})",
  }, [](const QJsonDocument& qt, const JsonBytesDocument& own, const std::string& body) {
    expectSameEnrolment(qt.object(), own.object(), body);
    const QList<QJsonObject> theirRows = school_json::list(QJsonValue(qt.object()));
    const QList<JsonBytesObject> myRows = school_json::list(own.root());
    ASSERT_EQ(myRows.size(), theirRows.size()) << body;
    for (qsizetype i = 0; i < myRows.size(); ++i) expectSameEnrolment(theirRows[i], myRows[i], body);
  });
}

}  // namespace
}  // namespace brivel
