// The enrolment reader over the reply's bytes gives the record and the paid rule the QJsonObject
// reader gives.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/utils/json_bytes.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "tests/support/json_samples.h"
#include "tests/support/school_reserve_print.h"

namespace brivel {
namespace {

using test::printed;

// Compares printed forms, so a difference shows as readable text in the failure. ASSERT leaves
// this function alone: a caller's loop goes on to its next row, which is why each message carries
// the row.
void expectSameEnrolment(const QJsonObject& qt, const JsonBytesObject& own, const std::string& where) {
  ASSERT_EQ(printed(CompanionSchoolReserve::read(own)), printed(CompanionSchoolReserve::read(qt))) << where;
  ASSERT_EQ(isSchoolReservePaid(own), isSchoolReservePaid(qt)) << where;
  // The lists' one read of a row: the paid rule and the status as asked of the row on its own.
  const SchoolReserveRow row = SchoolReserveRow::read(own);
  // The list row is read from both kinds of object, then checked against the separate readers, so
  // the combined read can't drift from either.
  ASSERT_EQ(printed(row), printed(SchoolReserveRow::read(qt))) << where;
  // In a list row the paid rule is held as an optional: a value present means the row counts as
  // paid.
  ASSERT_EQ(row.paid.has_value(), isSchoolReservePaid(qt)) << where;
  // The status is worked out from the id in Qt's object, independently of SchoolReserveRow.
  ASSERT_EQ(row.status, schoolReserveStatusFromId(school_json::integer(qt.value(QLatin1StringView("statusId"))))) << where;
}

TEST(SchoolReserveBytes, EverySeedAndCorpusObjectReadsAsFromQtsObject) {
  // The lower bound keeps the test from passing on nothing if the samples are not found.
  EXPECT_GT(test::forEachSampleObject(expectSameEnrolment), 1000);
  // The rows a list reply holds, as the repository finds them.
  test::forEachJsonSample([](const std::string& name, const QByteArray& bytes) {
    const QJsonDocument qt = QJsonDocument::fromJson(bytes);
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(bytes);
    // Skips the sample when the byte parser refuses it or its root is not an object. The return
    // ends this sample, not the whole walk.
    if (!own || !qt.isObject()) return;
    // Compares the number of rows, which is where skipped non-objects and the choice between
    // "list" and "data" would show.
    ASSERT_EQ(school_json::list(own->root()).size(), school_json::list(QJsonValue(qt.object())).size()) << name;
  });
}

// The tolerance rules, one odd row each, and the list shapes the rows are found in.
TEST(SchoolReserveBytes, OddRowsAndListShapesReadAsFromQtsObject) {
  // No expected values are written out: what Qt's object gives for the same text is the
  // expectation. The rows cover numbers as text, wrong kinds, repeated and escaped keys, and keys
  // that start with a byte order mark.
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
      // Keys near the wanted ones: of another letter case or length, empty, escaped.
      R"({"StatusId":2,"statusid":3,"statusIdd":5,"":2,"st\u0061tusId":2,"booker":{"FirstName":"x","firstName ":"y","f\u0069rstName":"z"}})",
      R"({"statusId":4,"walletPrice":"3","wallet\u0050rice":0,"schoolCourse":{"nam\u0065":"دوره","Name":"x","school":{"NAME":"y","n\u0061me":"مدرسه"}}})",
      R"({"list":[{"id":1,"statusId":2},3,null,{"id":4}],"totalCount":2})",
      R"({"list":null,"data":{"list":[{"id":5}]}})",
      R"({"data":[{"id":6},[{"id":7}]]})",
  }, [](const QJsonDocument& qt, const JsonBytesDocument& own, const std::string& body) {
    // The body is first read as an enrolment itself, then searched for rows. For most bodies the
    // second part finds none and the loop does not run.
    expectSameEnrolment(qt.object(), own.object(), body);
    const QList<QJsonObject> theirRows = school_json::list(QJsonValue(qt.object()));
    const QList<JsonBytesObject> myRows = school_json::list(own.root());
    // The sizes must match before the loop, because both lists are indexed by the same i.
    ASSERT_EQ(myRows.size(), theirRows.size()) << body;
    for (qsizetype i = 0; i < myRows.size(); ++i) expectSameEnrolment(theirRows[i], myRows[i], body);
  });
}

// Rows read one after another share the texts they repeat: each row still reads as on its own,
// whatever the rows before it sent (the same bytes, the same text in other bytes, another kind).
TEST(SchoolReserveBytes, RowsOfOneListReadAsEachOnItsOwn) {
  // This text and the next go unchanged into the first, second and last rows, so the same bytes
  // repeat both side by side and after other values have come between.
  const char* const school = R"("schoolCourse":{"name":"دوره","school":{"name":"مدرسه نوری","city":{"name":"کرج"}}})";
  const char* const pet = R"("userPet":{"name":"راکی","pet":{"name":"سگ"},"petBreed":{"name":"ژرمن"}})";
  // The middle rows change one thing at a time: spaces or escapes that spell the same text, a
  // number or a boolean where a name was, a missing part, a last name that differs by one letter.
  // A shared text taken over too eagerly would show in one of them.
  const std::string rows[] = {
      std::string(R"({"statusId":2,"booker":{"firstName":"سارا","lastName":"احمدی","mobile":"0912"},)") + school + "," + pet + "}",
      std::string(R"({"statusId":2,"booker":{"firstName":"سارا","lastName":"احمدی","mobile":"0912"},)") + school + "," + pet + "}",
      R"({"statusId":2,"booker":{"firstName":" سارا ","lastName":"احمدی"},"schoolCourse":{"name":" دوره","school":{"name":"مدرسه\u0020نوری","city":{"name":12}}},"userPet":{"name":"null","pet":{"name":true}}})",
      R"({"statusId":3,"booker":{"fullName":"سارا احمدی","firstName":"x"},"schoolCourse":{"name":null,"school":{"name":"مدرسه نوری"}},"userPet":{"name":"\u0631اکی"}})",
      R"({"statusId":3,"booker":{"firstName":"سارا"},"schoolCourse":{"name":7.5},"userPet":{"name":"راکی","petBreed":{"name":"ژرمن"}}})",
      R"({"statusId":3,"booker":{"lastName":"احمدی"},"userPet":{"name":""}})",
      "{\"statusId\":3,\"booker\":{\"firstName\":\"\xEF\xBB\xBF\xEF\xBB\xBF" "سارا\",\"lastName\":\"احمدی\"},\"userPet\":{\"name\":\"\xEF\xBB\xBF" "راکی\"}}",
      R"({"statusId":3,"booker":{"firstName":"سارا","lastName":"احمدی"},"userPet":{"name":"\ufeffراکی"}})",
      R"({"statusId":3,"booker":{"firstName":"سارا","lastName":"محمدی"},"userPet":{}})",
      std::string(R"({"statusId":5,"booker":{"firstName":"سارا","lastName":"احمدی","mobile":"0912"},)") + school + "," + pet + "}",
  };
  QByteArray list = "{\"list\":[";
  // Each row is followed by a comma, and the last comma is then overwritten by the closing
  // bracket. That needs at least one row, or the opening bracket would be lost.
  for (const std::string& row : rows) list += QByteArray::fromStdString(row) + ',';
  list.back() = ']';
  list += '}';
  // Twice over: the second read starts from what the first left.
  for (int round = 0; round < 2; ++round) {
    // Parsed again in each round, so the second round has new document objects but the same texts
    // as the first.
    const std::optional<JsonBytesDocument> own = JsonBytesDocument::parse(list);
    ASSERT_TRUE(own);
    const QList<JsonBytesObject> mine = school_json::list(own->root());
    // The counts must agree, since rows[i] is taken as the source of mine[i].
    ASSERT_EQ(mine.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < mine.size(); ++i) {
      // Qt reads the row alone, outside the list, so the expected side can't be influenced by the
      // rows before it.
      const QJsonObject qt = QJsonDocument::fromJson(QByteArray::fromStdString(rows[i])).object();
      // A literal that fails to parse would give an empty object. Stopping here points at the
      // row's text, not at a puzzling difference in the comparison.
      ASSERT_FALSE(qt.isEmpty()) << rows[i];
      expectSameEnrolment(qt, mine[i], rows[i]);
    }
  }
}

}  // namespace
}  // namespace brivel
