// The school record's reader, the school list with its counts, and the schools' own writes over
// real HTTP on the stand-in back end: the body and point rule, delete's refusals, and every write
// under the five write faults (one arrival, the outcome the server holds, nothing stored twice).
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/companion_school_writes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::WriteFault;

// Text that does not parse gives an empty object, so a typo in a literal appears as default values
// in the expectations.
QJsonObject schoolRow(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(CompanionSchoolFromJson, Fields) {
  // Numbers sent as text are accepted: "7" for the id and "4.26" for the rating. The name loses
  // its blanks, and the location object holds longitude as x and latitude as y.
  const CompanionSchool full = companionSchoolFromJson(schoolRow(R"({"id":"7","name":" بهار ","active":true,"approve":true,"rateAvg":"4.26",
      "rateCount":8,"location":{"y":35.7,"x":51.4},"state":{"name":"تهران"},"city":{"name":"ری"},"pictureId":12,"picture":{"url":"/p/a.png"},
      "addressValue":"ری، میدان","discription":"درباره","regulations":"قانون"})"));
  EXPECT_EQ(full.id, 7);
  EXPECT_EQ(full.name, QStringLiteral("بهار"));
  EXPECT_TRUE(full.active && full.approve);
  EXPECT_DOUBLE_EQ(full.rateAvg, 4.26);
  EXPECT_EQ(full.location(), QStringLiteral("تهران، ری"));
  EXPECT_EQ(full.pictureId, 12);
  ASSERT_TRUE(full.pictureUrl);
  // Checked by its ending because the reader puts a base address in front of the relative path.
  EXPECT_TRUE(full.pictureUrl->endsWith(QStringLiteral("/p/a.png")));
  // Only the boolean true counts; a 0 coordinate is none; a picture id 0 is none; no url, no picture.
  const CompanionSchool odd = companionSchoolFromJson(schoolRow(R"({"id":2,"active":"true","approve":1,"location":{"y":0,"x":51.4},
      "pictureId":0,"picture":{"id":5},"approvalValue":"null","city":{"name":"کرج"}})"));
  EXPECT_FALSE(odd.active);
  EXPECT_FALSE(odd.approve);
  // Each coordinate is judged on its own: the latitude of 0 is dropped while the longitude beside
  // it is kept.
  EXPECT_FALSE(odd.latitude);
  EXPECT_DOUBLE_EQ(*odd.longitude, 51.4);
  EXPECT_FALSE(odd.pictureId);
  EXPECT_FALSE(odd.pictureUrl);
  // The approval field here is the text "null", and the school still counts as under review.
  EXPECT_TRUE(odd.underReview());
  // With no state the city stands alone, without a separator in front.
  EXPECT_EQ(odd.location(), QStringLiteral("کرج"));
}

TEST(SchoolFilterAndSearch, Table) {
  // School 1 is approved and active, school 2 has an approval note without approval, and school 3
  // has nothing but a name, so the searches also run over empty fields.
  const QList<CompanionSchool> schools{
      companionSchoolFromJson(schoolRow(R"({"id":1,"name":"Noori School","approve":true,"active":true,"addressValue":"کرج، گوهردشت","state":{"name":"البرز"}})")),
      companionSchoolFromJson(schoolRow(R"({"id":2,"name":"پت‌لند","approvalValue":"عکس","addressValue":"TEHRAN West"})")),
      companionSchoolFromJson(schoolRow(R"({"id":3,"name":"نوپا"})")),
  };
  // Returns the ids in the order visibleSchools gives them, so the tables check order as well as
  // membership.
  const auto ids = [&](SchoolFilter f, const char* text) {
    QList<int> out;
    for (const CompanionSchool& s : visibleSchools(schools, f, QString::fromUtf8(text))) out.append(s.id);
    return out;
  };
  // A search of blanks counts as no search.
  EXPECT_EQ(ids(SchoolFilter::all, "   "), (QList<int>{1, 2, 3}));
  EXPECT_EQ(ids(SchoolFilter::active, ""), (QList<int>{1}));
  EXPECT_EQ(ids(SchoolFilter::pending, ""), (QList<int>{2, 3}));  // rejected counts as pending
  EXPECT_EQ(ids(SchoolFilter::all, "NOORI"), (QList<int>{1}));     // the name ignores case
  EXPECT_EQ(ids(SchoolFilter::all, "tehran"), (QList<int>{}));     // the address does not
  // This word is in the state's name, not in the address or the school's name; the next one is in
  // the address alone.
  EXPECT_EQ(ids(SchoolFilter::all, "البرز"), (QList<int>{1}));
  EXPECT_EQ(ids(SchoolFilter::all, "گوهردشت"), (QList<int>{1}));
}

class SchoolWritesTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("school"));
    make();
  }
  // Builds the list repository and the writes over it, both sharing one schools_ object. Tests
  // that sign in again call it afterwards, so nothing kept for the earlier account or the earlier
  // round stays in use.
  void make() {
    schools_ = std::make_shared<CompanionSchoolRepository>(http());
    writes_ = std::make_shared<SchoolWrites>(schools_, std::make_shared<CompanionPansionRepository>(http(), backend().fileUrl()), http());
  }
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == path ? 1 : 0;
    return n;
  }
  // Null means the write succeeded; otherwise the exception is kept so that its text can be
  // checked.
  std::exception_ptr attempt(QCoro::Task<void> task) {
    try {
      runTask(std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  // A complete, valid draft. Id 0 is a new school and any other id an edit. Name, description and
  // address have blanks around them on purpose, so the body and the stored row can be checked for
  // trimming.
  SchoolDraft draft(int id = 0) const {
    SchoolDraft d;
    d.id = id;
    d.name = QStringLiteral("  مدرسهٔ تازه ");
    d.description = QStringLiteral(" درباره ");
    d.address = QStringLiteral(" کرج، مهرشهر ");
    d.rules = QStringLiteral("کارت واکسن\nقلاده");
    d.stateId = 8;
    d.cityId = 801;
    d.latitude = 35.8;
    d.longitude = 50.9;
    d.pictureId = 8161;
    return d;
  }
  std::shared_ptr<CompanionSchoolRepository> schools_;
  std::shared_ptr<SchoolWrites> writes_;
};

TEST_F(SchoolWritesTest, ListWithCountsOneFailingAlone) {
  const QList<CompanionSchool> plain = runTask(schools_->loadSchoolList());
  ASSERT_EQ(plain.size(), 4);
  // The plain list makes no count, so the field stays at 0; loadSchools below fills it in.
  EXPECT_EQ(plain[0].activeCourses, 0);
  QList<CompanionSchool> counted = runTask(schools_->loadSchools());
  ASSERT_EQ(counted.size(), 4);
  EXPECT_EQ(counted[0].id, 1);
  EXPECT_EQ(counted[0].activeCourses, 6);
  EXPECT_GT(counted[0].reserves, 30);
  EXPECT_EQ(counted[1].id, 3);
  EXPECT_EQ(counted[1].activeCourses, 1);  // from the public list
  // The enrolment count of one school failing leaves the others' counts.
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/SchoolReserve"), 500, QJsonObject{{"isSuccess", false}}));
  counted = runTask(schools_->loadSchools());
  // Becomes 1 only if school 1 is the one whose enrolments are missing. Its course count must
  // still be 6, as the two counts are fetched apart.
  int zero = 0;
  for (const CompanionSchool& s : counted) zero += s.id == 1 && s.reserves == 0 ? 1 : 0;
  EXPECT_EQ(counted[0].activeCourses, 6);
  EXPECT_EQ(zero, 1);
}

TEST_F(SchoolWritesTest, BodyAndPoint) {
  const QJsonObject body = draft().body();
  // A new school is sent without an id key, not with an id of 0.
  EXPECT_FALSE(body.contains(QStringLiteral("id")));
  EXPECT_EQ(body.value("name"), QStringLiteral("مدرسهٔ تازه"));
  // The key is spelled the same way here as in the reader's payload; changing one side alone would
  // lose the text.
  EXPECT_EQ(body.value("discription"), QStringLiteral("درباره"));
  // x is the longitude and y the latitude; swapped, 50.9 and 35.8 would still look like a valid
  // point.
  EXPECT_EQ(body.value("location").toObject().value("x").toDouble(), 50.9);
  EXPECT_EQ(body.value("location").toObject().value("y").toDouble(), 35.8);
  EXPECT_EQ(draft(12).body().value("id").toInt(), 12);
  SchoolDraft none = draft();
  none.pictureId.reset();
  // isNull is false for a missing key, so this also proves that pictureId is sent as an explicit
  // null.
  EXPECT_TRUE(none.body().value("pictureId").isNull());
  struct Point {
    double lat, lng;
    bool valid;
  };
  // The pair 0,0 means no point was picked, but a single 0 is a real coordinate. The limits
  // themselves are allowed (90 and -180) and 90.1 is not. NaN compares false with everything, so a
  // check written as "outside the range" would let it through.
  for (const Point& p : {Point{0, 0, false}, Point{0, 51, true}, Point{90, -180, true}, Point{90.1, 0, false}, Point{NAN, 1, false}}) {
    SchoolDraft d = draft();
    d.latitude = p.lat;
    d.longitude = p.lng;
    EXPECT_EQ(d.pointValid(), p.valid) << p.lat << "," << p.lng;
  }
  SchoolDraft zero = draft();
  zero.latitude = zero.longitude = 0;
  // Cleared after the sign-in, so the empty log at the end proves the refusal came before any
  // request was sent.
  backend().clearRequestLog();
  const std::exception_ptr refused = attempt(writes_->saveSchool(zero));
  ASSERT_TRUE(refused);
  EXPECT_EQ(schoolErrorText(refused), kSchoolPointText);
  EXPECT_TRUE(backend().requestLog().isEmpty());
}

TEST_F(SchoolWritesTest, DeleteRefusals) {
  // School 1 has active reservations, and the reason must reach the user.
  const std::exception_ptr open = attempt(writes_->deleteSchool(1));
  ASSERT_TRUE(open);
  EXPECT_TRUE(schoolErrorText(open).contains(QStringLiteral("رزرو فعال")));
  EXPECT_EQ(attempt(writes_->deleteSchool(3)), nullptr);
  // Deleting the same school twice is a failure that says it was not found, not a silent success.
  const std::exception_ptr gone = attempt(writes_->deleteSchool(3));
  ASSERT_TRUE(gone);
  EXPECT_TRUE(schoolErrorText(gone).contains(QStringLiteral("یافت نشد")));
}

TEST_F(SchoolWritesTest, SaveRefusedForTheUnapprovedProvider) {
  signInAs(QStringLiteral("rejected"));
  // The objects from SetUp were made under the other account, so they are replaced before the
  // save.
  make();
  const std::exception_ptr refused = attempt(writes_->saveSchool(draft(2)));
  ASSERT_TRUE(refused);
  EXPECT_TRUE(schoolErrorText(refused).contains(QStringLiteral("پشتیبان")));
}

// Each write under each fault: the renewal's one repeat aside, one arrival; a stored write is
// done, any other failure leaves the server as it was.
TEST_F(SchoolWritesTest, EveryWriteUnderEveryFault) {
  struct Write {
    const char* name;
    QByteArray method;
    QString path;
    std::function<QCoro::Task<void>(SchoolWrites&)> run;
    // A yes or no on the back end's own data, read without HTTP; where a row is added it asks for
    // exactly one, so a doubled row counts as not stored.
    std::function<bool(be::DevBackend&)> stored;
  };
  const auto namedNew = [](be::DevBackend& b) {
    return b.store().where(QStringLiteral("schools"), [](const QJsonObject& r) { return r.value("name").toString() == QStringLiteral("مدرسهٔ تازه"); }).size();
  };
  const Write writes[] = {
      {"create", "POST", QStringLiteral("/api/Provider/School"), [this](SchoolWrites& w) { return w.saveSchool(draft()); },
       [namedNew](be::DevBackend& b) { return namedNew(b) == 1; }},
      {"edit", "PUT", QStringLiteral("/api/Provider/School"), [this](SchoolWrites& w) { return w.saveSchool(draft(1)); },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("schools"), 1)->value("name") == QStringLiteral("مدرسهٔ تازه"); }},
      // Only the rules change: the read-back tells a lost edit from one the server holds by every field.
      {"edit rules only", "PUT", QStringLiteral("/api/Provider/School"),
       [this](SchoolWrites& w) {
         SchoolDraft d = draft(1);
         // Read when the write runs, not when the table is built, so it copies the row as the
         // reset left it. Name, address and description then equal the stored ones and cannot
         // reveal whether the edit arrived.
         const QJsonObject school = *backend().store().byId(QStringLiteral("schools"), 1);
         d.name = school.value("name").toString();
         d.address = school.value("addressValue").toString();
         d.description = school.value("discription").toString();
         d.pictureId = 8160;
         d.rules = QStringLiteral("فقط یک قانون تازه.");
         return w.saveSchool(d);
       },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("schools"), 1)->value("regulations") == QStringLiteral("فقط یک قانون تازه."); }},
      {"switch", "PUT", QStringLiteral("/api/Provider/SchoolActive"), [](SchoolWrites& w) { return w.setSchoolActive(3, true); },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("schools"), 3)->value("active").toBool(); }},
      {"delete", "DELETE", QStringLiteral("/api/Provider/School"), [](SchoolWrites& w) { return w.deleteSchool(4); },
       [](be::DevBackend& b) { return !b.store().byId(QStringLiteral("schools"), 4); }},
      {"gallery add", "POST", QStringLiteral("/api/Provider/SchoolPicture"), [](SchoolWrites& w) { return w.addSchoolPicture(1, 8166); },
       [](be::DevBackend& b) { return b.store().where(QStringLiteral("school_pictures"), [](const QJsonObject& r) { return r.value("pictureId").toInt() == 8166; }).size() == 1; }},
      {"gallery delete", "DELETE", QStringLiteral("/api/Provider/SchoolPicture"), [](SchoolWrites& w) { return w.deleteSchoolPicture(9302, 1); },
       [](be::DevBackend& b) { return !b.store().byId(QStringLiteral("school_pictures"), 9302); }},
  };
  for (const Write& write : writes) {
    for (const WriteFault f : test::kWriteFaults) {
      SCOPED_TRACE(std::string(write.name) + " / " + std::to_string(int(f)));
      // The order matters: reset the data, sign in, rebuild the objects, clear the log, then set
      // the fault. Requests made while signing in are thus out of the count, and the fault meets
      // the write under test.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("school"));
      make();
      backend().clearRequestLog();
      test::addWriteFault(backend(), f, QString::fromLatin1(write.method), write.path);
      const std::exception_ptr failure = attempt(write.run(*writes_));
      // These are the two faults after which the server holds the write; Renewal has its request
      // sent twice, which the next line allows for.
      const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
      EXPECT_EQ(arrivals(write.method, write.path), f == WriteFault::Renewal ? 2 : 1);
      EXPECT_EQ(write.stored(backend()), stored);
      // A stored write must be reported as done even when its answer was lost.
      EXPECT_EQ(failure == nullptr, stored) << (failure ? schoolErrorText(failure).toStdString() : "");
      if (f == WriteFault::ActingForbidden) {
        EXPECT_EQ(schoolErrorText(failure), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
      }
      // Pressed again after a failure that stored nothing: stored once, never twice.
      if (!stored) {
        // The faults are cleared at the end of the round, so this second press relies on the fault
        // being used up by the first.
        EXPECT_EQ(attempt(write.run(*writes_)), nullptr);
        EXPECT_TRUE(write.stored(backend()));
      }
      backend().clearFaults();
    }
  }
}

TEST_F(SchoolWritesTest, GalleryRefusalIsAFailureAndAPictureWithoutUrl) {
  const QList<SchoolPictureItem> pictures = runTask(schools_->loadSchoolPictures(1));
  ASSERT_EQ(pictures.size(), 4);
  // A picture without an address stays in the list as an item with an empty url, so it can still
  // be seen and deleted.
  EXPECT_TRUE(pictures[3].url.isEmpty());
  EXPECT_FALSE(pictures[0].url.isEmpty());
  // The status is 200 and the refusal is in the body alone. It has to throw, or a refused read
  // would look like an empty gallery.
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/SchoolPicture"), 200, QJsonObject{{"isSuccess", false}, {"message", "مدرسه غیرفعال است."}}));
  EXPECT_THROW(runTask(schools_->loadSchoolPictures(1)), ApiFailure);
}

TEST_F(SchoolWritesTest, UploadSchoolPicture) {
  // The hex escape ends at the P, which is no hex digit, so the literal starts with the single
  // byte 0x89.
  const int id = runTask(writes_->uploadSchoolPicture(QByteArray("\x89PNG bytes"), QStringLiteral("school.png")));
  EXPECT_GE(id, 1);
  // Empty data is a StateError and not an ApiFailure.
  EXPECT_THROW(runTask(writes_->uploadSchoolPicture(QByteArray(), QStringLiteral("a.png"))), StateError);
}

}  // namespace
}  // namespace brivel
