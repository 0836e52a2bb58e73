// The course editor's pure rules and its writes over real HTTP on the stand-in back end: the
// course, session and video bodies, the editor's and the session sheet's checks, the overlap
// table, the video file rules, every write under the five write faults (one arrival, the outcome
// the server holds, nothing stored twice), and the course-video upload.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include "app/core/network/http/cancel_token.h"
#include "app/core/network/http/http_types.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/school_course_writes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::WriteFault;

// Checks the rules as plain functions first, then sends the same drafts, sessions and videos
// through the writes and compares the request log with the back end's store. The fixture rebuilds
// the repository and writes whenever the back end is reset, so a round does not inherit state from
// the one before. The fault tests follow one path: reset, sign in, add the fault, write, compare
// arrivals with stored rows, and for record writes repeat what was not stored. This helper makes a
// session of course 13 whose times are given as text, so that unreadable times can be tried too.
SchoolSession session(qint64 id, QDate day, const char* start, const char* end, bool active = true) {
  SchoolSession s;
  s.id = id;
  s.schoolCourseId = 13;
  s.sessionDate = QDateTime(day, QTime(0, 0), QTimeZone(12600));
  s.startTime = QString::fromLatin1(start);
  s.endTime = QString::fromLatin1(end);
  s.active = active;
  return s;
}

// An id of 0 marks a new course, and its body leaves out id and active altogether. The optional
// fields are different: they are sent as explicit nulls and not dropped.
TEST(SchoolCourseDraft, BodyNullsAndSavedKeys) {
  SchoolCourseDraft d;
  d.schoolId = 1;
  // The spaces around the name and description are there to be trimmed by body().
  d.name = QStringLiteral("  دوره ");
  d.description = QStringLiteral(" درباره ");
  d.courseTypeId = 1;
  d.price = 250000;
  QJsonObject body = d.body();
  EXPECT_FALSE(body.contains("id"));
  EXPECT_FALSE(body.contains("active"));
  EXPECT_EQ(body.value("name"), QStringLiteral("دوره"));
  // The body's key is spelled discription, and this check pins that spelling.
  EXPECT_EQ(body.value("discription"), QStringLiteral("درباره"));
  for (const char* key : {"capacity", "petId", "petBreedId", "prerequisiteCourseId", "fullRefundHoursBeforeStart", "lateCancelRefundPercent"}) {
    ASSERT_TRUE(body.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(body.value(QLatin1String(key)).isNull()) << key;
  }
  d.id = 12;
  d.active = false;
  d.capacity = 8;
  d.courseTypeId = 2;  // a type the editor does not offer goes back as it came
  body = d.body();
  EXPECT_EQ(body.value("id").toInteger(), 12);
  // Compared as a JSON value because toBool() would also give false for a key that is absent.
  EXPECT_EQ(body.value("active"), QJsonValue(false));
  EXPECT_EQ(body.value("capacity").toInteger(), 8);
  EXPECT_EQ(body.value("courseTypeId").toInteger(), 2);
}

TEST(SchoolCourseRules, NumbersAndEditorChecks) {
  // Persian digits and the Arabic thousands mark are read like Latin ones. Zero is no value for
  // schoolPositive but a valid one for schoolWhole, as the refund fields need, since their ranges
  // start at 0.
  EXPECT_EQ(schoolPositive(QStringLiteral("۱۲٬۵۰۰")), 12500);
  EXPECT_FALSE(schoolPositive(QStringLiteral("0")));
  EXPECT_FALSE(schoolPositive(QString()));
  EXPECT_EQ(schoolWhole(QStringLiteral("0")), 0);
  // These fields pass step 2 and fail step 1 on the blank name alone. The refund values sit on the
  // edges of their ranges, 720 hours and 0 percent, so the limits themselves are shown to be
  // allowed.
  CourseEditorFields f;
  f.name = QStringLiteral("  ");
  f.price = QStringLiteral("100,000");
  f.capacity = QStringLiteral("10");
  f.sessionCount = QStringLiteral("1");
  f.sessionMinutes = QStringLiteral("60");
  f.refundHours = QStringLiteral("720");
  f.refundPercent = QStringLiteral("0");
  EXPECT_EQ(courseEditorProblem(1, f), QStringLiteral("نام دوره را وارد کنید."));
  // A step checks its own fields and no others: the name is still blank, yet step 2 finds no
  // problem.
  EXPECT_EQ(courseEditorProblem(2, f), std::nullopt);
  struct Case {
    std::function<void(CourseEditorFields&)> change;
    const char* message;
  };
  CompanionSchoolCourse loaded;
  // The enrolled count is derived as capacity less remaining, 10 - 3 = 7, so the case below that
  // asks for 5 is refused with 7 in its message.
  loaded.capacity = 10;
  loaded.remainingCapacity = 3;
  // Each case changes the valid fields in one respect, so the message can come from that change
  // alone. The refund cases go one past the limit, 721 and 101, and an empty number is refused
  // like one out of range.
  const Case cases[] = {
      {[](CourseEditorFields& x) { x.price = QStringLiteral("0"); }, "قیمت دوره باید بیشتر از صفر باشد."},
      {[](CourseEditorFields& x) { x.capacity.clear(); }, "ظرفیت دوره را وارد کنید."},
      {[](CourseEditorFields& x) { x.sessionCount = QStringLiteral("0"); }, "تعداد جلسات را وارد کنید."},
      {[](CourseEditorFields& x) { x.sessionMinutes.clear(); }, "مدت هر جلسه را (به دقیقه) وارد کنید."},
      {[loaded](CourseEditorFields& x) { x.course = loaded; x.capacity = QStringLiteral("5"); }, "ظرفیت نمی\u200cتواند از تعداد ثبت\u200cنام\u200cهای فعلی (7) کمتر باشد."},
      {[](CourseEditorFields& x) { x.refundHours = QStringLiteral("721"); }, "ساعت بازگشت کامل مبلغ باید بین ۰ تا ۷۲۰ باشد."},
      {[](CourseEditorFields& x) { x.refundHours.clear(); }, "ساعت بازگشت کامل مبلغ باید بین ۰ تا ۷۲۰ باشد."},
      {[](CourseEditorFields& x) { x.refundPercent = QStringLiteral("101"); }, "درصد بازگشت لغو دیرهنگام باید بین ۰ تا ۱۰۰ باشد."},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    CourseEditorFields x = f;
    c.change(x);
    EXPECT_EQ(courseEditorProblem(2, x), QString::fromUtf8(c.message));
  }
  // Unlimited skips both capacity checks.
  CourseEditorFields unlimited = f;
  unlimited.unlimited = true;
  unlimited.capacity.clear();
  unlimited.course = loaded;
  EXPECT_EQ(courseEditorProblem(2, unlimited), std::nullopt);
  // Without a course, step 3 asks for the earlier steps to be saved, because videos and sessions
  // need a course to belong to.
  CourseEditorFields content = f;
  EXPECT_EQ(courseEditorProblem(3, content), QStringLiteral("اول مشخصات و قیمت دوره را ذخیره کنید."));
  content.course = CompanionSchoolCourse{};
  content.video = true;
  EXPECT_EQ(courseEditorProblem(3, content), QStringLiteral("حداقل یک ویدیوی فعال اضافه کنید."));
  // An inactive video does not count, so the list is no longer empty but the step is still refused
  // until an active one joins it.
  content.course->videos.append(SchoolVideo{.id = 1, .active = false});
  EXPECT_TRUE(courseEditorProblem(3, content));
  content.course->videos.append(SchoolVideo{.id = 2, .active = true});
  EXPECT_EQ(courseEditorProblem(3, content), std::nullopt);
  content.video = false;
  content.course->videos.clear();
  EXPECT_EQ(courseEditorProblem(3, content), std::nullopt);  // sessions are not required
}

TEST(SchoolSessionRules, BodyTimesAndOverlapTable) {
  SchoolSession s = session(0, QDate(2025, 3, 10), "09:00", "10:30");
  // A link of spaces alone counts as no link and is sent as null, while a real one is trimmed.
  s.meetingUrl = QStringLiteral("   ");
  QJsonObject body = schoolSessionBody(s);
  EXPECT_FALSE(body.contains("id"));
  // The day goes out as its own midnight with no offset. Turned into UTC, midnight at +3:30 would
  // be 20:30 of the day before and the session would move to 9 March.
  EXPECT_EQ(body.value("sessionDate"), QStringLiteral("2025-03-10T00:00:00.000"));
  EXPECT_EQ(body.value("startTime"), QStringLiteral("09:00"));
  EXPECT_TRUE(body.value("meetingUrl").isNull());
  s.id = 4;
  s.meetingUrl = QStringLiteral(" https://meet.example.com/x ");
  body = schoolSessionBody(s);
  EXPECT_EQ(body.value("id").toInteger(), 4);
  EXPECT_EQ(body.value("meetingUrl"), QStringLiteral("https://meet.example.com/x"));
  // 23:30 plus an hour is 1470 minutes; past 1440 the clock starts over, leaving 30, which is
  // 00:30.
  EXPECT_EQ(schoolTimeText(23 * 60 + 30 + 60), QStringLiteral("00:30"));
  // The seconds are dropped: 9 * 60 + 5 = 545. Text without minutes gives no value instead of a
  // guess.
  EXPECT_EQ(schoolTimeMinutes(QStringLiteral("09:05:00")), 545);
  EXPECT_FALSE(schoolTimeMinutes(QStringLiteral("9")));
  const QDate day(2030, 1, 5);
  // Session 1 is the one that can clash. The others are there to be passed over, one for each
  // reason: inactive, times that cannot be read, and another day.
  const QList<SchoolSession> others{session(1, day, "10:00", "11:00"), session(2, day, "12:00", "13:00", false), session(3, day, "x", "y"),
                                    session(4, day.addDays(1), "09:00", "18:00")};
  struct Case {
    const char* start;
    const char* end;
    bool overlaps;
  };
  // Touching ends do not clash, so 09:00-10:00 and 11:00-12:30 are free on either side of
  // 10:00-11:00. The latter also runs over the inactive 12:00-13:00, and 12:00-13:00 matches it
  // exactly. A start that cannot be read reports no overlap.
  for (const Case& c : {Case{"09:00", "10:00", false}, Case{"09:30", "10:30", true}, Case{"11:00", "12:30", false}, Case{"10:15", "10:45", true},
                        Case{"12:00", "13:00", false}, Case{"bad", "10:30", false}}) {
    const std::optional<QString> message = sessionOverlapError(day, QString::fromLatin1(c.start), QString::fromLatin1(c.end), others);
    EXPECT_EQ(message.has_value(), c.overlaps) << c.start << "-" << c.end;
    if (message) EXPECT_EQ(*message, QStringLiteral("این بازه با جلسه\u200cی 10:00 تا 11:00 همان روز تداخل دارد."));
  }
}

TEST(SchoolSessionRules, SheetSteps) {
  const QDate today(2030, 1, 5);
  SessionSheetInput in;
  in.today = today;
  in.day = today.addDays(1);
  // The present time in minutes of the day, 720 for noon; it matters when the session's day is
  // today.
  in.nowMinutes = 12 * 60;
  in.cap = 3;
  EXPECT_EQ(sessionSheetProblem(0, in), std::nullopt);
  in.day = today.addDays(-1);
  EXPECT_EQ(sessionSheetProblem(0, in), QStringLiteral("تاریخ جلسه نباید گذشته باشد."));
  // A past session edited on its own day passes; moved to another past day it does not.
  in.original = session(9, today.addDays(-1), "10:00", "11:00");
  EXPECT_EQ(sessionSheetProblem(0, in), std::nullopt);
  // What excuses a past day is that it is the session's own day, not that a session is being
  // edited.
  in.day = today.addDays(-2);
  EXPECT_TRUE(sessionSheetProblem(0, in));
  // The cap: three active others refuse a new one, never an edit.
  in.others = {session(1, today, "08:00", "09:00"), session(2, today, "09:00", "10:00"), session(3, today, "10:00", "11:00")};
  // A day ahead, so the date check passes and the cap alone decides. The three others are on a
  // different day and still count, because the cap is for the whole course and not for one day.
  in.day = today.addDays(1);
  EXPECT_EQ(sessionSheetProblem(0, in), std::nullopt);
  // Without an original the same input is a new session, and three active ones already meet the
  // cap of 3.
  in.original.reset();
  EXPECT_EQ(sessionSheetProblem(0, in), QStringLiteral("تعداد جلسه\u200cهای فعال به سقف دوره (3) رسیده است؛ اول تعداد جلسات دوره را بیشتر کنید."));
  // Step 1: end after start; a start today in the past; the overlap.
  in.others.clear();
  // 23:30 is 1410 and 00:30 is 30, so an end past midnight reads as earlier than its start and is
  // refused. A session therefore has to end on the day it starts.
  in.start = 23 * 60 + 30;
  in.end = 30;
  EXPECT_EQ(sessionSheetProblem(1, in), QStringLiteral("ساعت پایان باید بعد از ساعت شروع باشد."));
  in.day = today;
  // The start equals nowMinutes, 720, and is refused: a session today must start strictly later
  // than now.
  in.start = 12 * 60;
  in.end = 13 * 60;
  EXPECT_EQ(sessionSheetProblem(1, in), QStringLiteral("ساعت شروع جلسه باید در آینده باشد."));
  in.original = session(5, today, "11:00", "12:00");
  // Back to the original 11:00, which is past at noon but unchanged, so its other details can
  // still be edited. Moving it to 10:00 is a new start in the past and is refused.
  in.start = 11 * 60;
  EXPECT_EQ(sessionSheetProblem(1, in), std::nullopt);  // today's session that started, unchanged
  in.start = 10 * 60;
  EXPECT_TRUE(sessionSheetProblem(1, in));
}

TEST(SchoolVideoRules, NamesTypesLengths) {
  EXPECT_TRUE(schoolVideoNameAccepted(QStringLiteral("CLIP.MOV")));
  EXPECT_FALSE(schoolVideoNameAccepted(QStringLiteral("clip.mkv")));
  // The last extension decides, so an accepted one in the middle of the name does not help.
  EXPECT_FALSE(schoolVideoNameAccepted(QStringLiteral("clip.mp4.txt")));
  EXPECT_EQ(schoolVideoContentType(QStringLiteral("CLIP.MOV")), QStringLiteral("video/quicktime"));
  EXPECT_EQ(schoolVideoContentType(QStringLiteral("a.webm")), QStringLiteral("video/webm"));
  EXPECT_EQ(schoolVideoContentType(QStringLiteral("a.mp4")), QStringLiteral("video/mp4"));
  // The folder is dropped and the name cut at its first dot, so clip.final.mp4 gives clip.
  EXPECT_EQ(schoolVideoNameOf(QStringLiteral("/home/u/clip.final.mp4")), QStringLiteral("clip"));
  // 90 seconds is a minute and a half and is shown as 2 whole minutes. An unknown length gives
  // empty text here, while schoolVideoLengthText says in words that none is recorded.
  EXPECT_EQ(schoolVideoMinutesText(90), QStringLiteral("2"));
  EXPECT_EQ(schoolVideoMinutesText(std::nullopt), QString());
  // 125 is 2 * 60 + 5, and the seconds are padded to two digits.
  EXPECT_EQ(schoolVideoLengthText(125), QStringLiteral("2:05 دقیقه"));
  EXPECT_EQ(schoolVideoLengthText(59), QStringLiteral("0:59 دقیقه"));
  EXPECT_EQ(schoolVideoLengthText(std::nullopt), QStringLiteral("مدت ثبت نشده"));
}

// Shared by the write and upload tests. What has to be new after a back end reset is built in
// make(), which the fault loops call again after signing in.
class SchoolCourseWritesTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("school"));
    make();
  }
  void make() {
    schools_ = std::make_shared<CompanionSchoolRepository>(http());
    writes_ = std::make_shared<SchoolCourseWrites>(schools_, http(), backend().fileUrl());
  }
  // Requests are matched on method and exact path, so an id at the end of a path makes it a
  // different one.
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == path ? 1 : 0;
    return n;
  }
  // Runs a task and hands back what it threw, or null when it succeeded, so a test can compare
  // success and failure as values. The task's result is dropped; a test that needs it calls
  // runTask itself.
  template <typename T>
  std::exception_ptr attempt(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    try {
      runTask(std::move(task), limit);
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  // The name has spaces around it and is stored trimmed, so lookups search for the trimmed form.
  // Capacity is left unset, which makes the course unlimited. With an id the same draft becomes an
  // edit.
  SchoolCourseDraft draft(qint64 id = 0) const {
    SchoolCourseDraft d;
    d.id = id;
    d.schoolId = 1;
    d.name = QStringLiteral(" دورهٔ تازه ");
    d.courseTypeId = 1;
    d.price = 200000;
    d.sessionCount = 4;
    d.sessionDurationMinutes = 20;
    d.fullRefundHoursBeforeStart = 24;
    d.lateCancelRefundPercent = 50;
    return d;
  }
  int stored(const QString& collection, const std::function<bool(const QJsonObject&)>& pred) const { return int(backend().store().where(collection, pred).size()); }
  // resize() sets the length without writing the bytes, so even a file over the size limit is
  // quick to make. It is closed on return, before the upload opens it.
  QString videoFile(qint64 bytes, const QString& name = QStringLiteral("clip.mp4")) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.resize(bytes);
    return path;
  }
  QTemporaryDir dir_;
  std::shared_ptr<CompanionSchoolRepository> schools_;
  std::shared_ptr<SchoolCourseWrites> writes_;
};

TEST_F(SchoolCourseWritesTest, CreateThenUpdateAndTheRawType) {
  const qint64 id = runTask(writes_->saveCourse(draft()));
  EXPECT_GE(id, 1);
  CompanionSchoolCourse course = runTask(schools_->loadCourse(id));
  EXPECT_EQ(course.name, QStringLiteral("دورهٔ تازه"));
  EXPECT_TRUE(course.unlimitedCapacity);
  // The id from the creation makes this save an update: it is sent as a PUT and gives the same id
  // back.
  SchoolCourseDraft edit = draft(id);
  edit.capacity = 9;
  EXPECT_EQ(runTask(writes_->saveCourse(edit)), id);
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolCourse")), 1);
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/SchoolCourse")), 1);
  course = runTask(schools_->loadCourse(id));
  EXPECT_EQ(course.capacity, 9);
  // Course 13 is of type 2: read and written back as 2.
  const CompanionSchoolCourse online = runTask(schools_->loadCourse(13));
  EXPECT_EQ(online.courseTypeId, 2);
  // The enum has no entry for type 2 and reads unknown, so the raw courseTypeId is the value to
  // write back.
  EXPECT_EQ(online.courseType, SchoolCourseType::unknown);
}

TEST_F(SchoolCourseWritesTest, CreationAnswerWithoutIdFindsTheStoredCourse) {
  // With afterServe the back end stores the course first and then this body replaces its answer.
  // The write is told of a success without an id and has to find the course that was just stored.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/Provider/SchoolCourse"),
                                   .status = 200, .body = QByteArray(R"({"isSuccess":true,"data":{}})"), .afterServe = true});
  const qint64 id = runTask(writes_->saveCourse(draft()));
  EXPECT_GE(id, 1);
  EXPECT_EQ(stored(QStringLiteral("school_courses"), [](const QJsonObject& r) { return r.value("name") == QStringLiteral("دورهٔ تازه"); }), 1);
  EXPECT_EQ(backend().store().byId(QStringLiteral("school_courses"), id)->value("name"), QStringLiteral("دورهٔ تازه"));
  // Finding the id must not mean posting again, which would store a second course.
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolCourse")), 1);
}

// Each write under each fault: the renewal's one repeat aside, one arrival; a stored write is
// done, any other failure leaves the server as it was, and a second press stores it once.
TEST_F(SchoolCourseWritesTest, EveryWriteUnderEveryFault) {
  // Counting by name, not testing for presence, lets the check below fail on a duplicate as well
  // as on a missing row.
  const auto newCourses = [](be::DevBackend& b) {
    return b.store().where(QStringLiteral("school_courses"), [](const QJsonObject& r) { return r.value("name") == QStringLiteral("دورهٔ تازه"); }).size();
  };
  const auto newSession = [](be::DevBackend& b) {
    return b.store().where(QStringLiteral("school_course_sessions"), [](const QJsonObject& r) { return r.value("startTime") == QStringLiteral("07:00"); }).size();
  };
  // The method and path are used both to aim the fault and to count arrivals, so they must be
  // exactly what run sends. The stored check asks the back end's store, not the client.
  struct Write {
    const char* name;
    QByteArray method;
    QString path;
    std::function<QCoro::Task<void>(SchoolCourseWrites&)> run;
    std::function<bool(be::DevBackend&)> stored;
  };
  // Drops the id so that saveCourse fits the table's void tasks. The task is taken by value, so
  // the coroutine owns it while it waits; nothing is captured, because captures live in the lambda
  // object and not in the coroutine.
  const auto wrap = [](QCoro::Task<qint64> t) -> QCoro::Task<void> { co_await std::move(t); };
  const Write writes[] = {
      {"course create", "POST", QStringLiteral("/api/Provider/SchoolCourse"), [this, wrap](SchoolCourseWrites& w) { return wrap(w.saveCourse(draft())); },
       [newCourses](be::DevBackend& b) { return newCourses(b) == 1; }},
      {"course edit", "PUT", QStringLiteral("/api/Provider/SchoolCourse"),
       [this, wrap](SchoolCourseWrites& w) {
         SchoolCourseDraft d = draft(11);
         d.name = QStringLiteral("نام تازهٔ دوره");
         return wrap(w.saveCourse(d));
       },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("school_courses"), 11)->value("name") == QStringLiteral("نام تازهٔ دوره"); }},
      {"session create", "POST", QStringLiteral("/api/Provider/SchoolCourseSession"),
       [](SchoolCourseWrites& w) { return w.saveSession(session(0, QDate(2031, 1, 1), "07:00", "08:00")); },
       [newSession](be::DevBackend& b) { return newSession(b) == 1; }},
      {"session edit", "PUT", QStringLiteral("/api/Provider/SchoolCourseSession"),
       [](SchoolCourseWrites& w) {
         SchoolSession s = session(14, QDate(2030, 2, 15), "19:00", "19:45");
         // The body sends an empty link as null, so an edit has to carry the link it wants to
         // keep.
         s.meetingUrl = QStringLiteral("https://meet.example.com/a4");
         return w.saveSession(s);
       },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("school_course_sessions"), 14)->value("startTime") == QStringLiteral("19:00"); }},
      {"session delete", "DELETE", QStringLiteral("/api/Provider/SchoolCourseSession/15"), [](SchoolCourseWrites& w) { return w.deleteSession(13, 15); },
       [](be::DevBackend& b) { return !b.store().byId(QStringLiteral("school_course_sessions"), 15); }},
      {"video create", "POST", QStringLiteral("/api/Provider/SchoolCourseVideo"),
       [](SchoolCourseWrites& w) { return w.saveVideo(SchoolVideo{.schoolCourseId = 11, .name = QStringLiteral("تازه"), .fileId = 9001, .sortOrder = 5}); },
       [](be::DevBackend& b) { return b.store().where(QStringLiteral("school_course_videos"), [](const QJsonObject& r) { return r.value("fileId").toInt() == 9001; }).size() == 1; }},
      {"video edit", "PUT", QStringLiteral("/api/Provider/SchoolCourseVideo"),
       [](SchoolCourseWrites& w) { return w.saveVideo(SchoolVideo{.id = 13, .schoolCourseId = 11, .name = QStringLiteral("قلاده"), .fileId = 7013, .sortOrder = 3}); },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("school_course_videos"), 13)->value("name") == QStringLiteral("قلاده"); }},
      {"video delete", "DELETE", QStringLiteral("/api/Provider/SchoolCourseVideo/14"), [](SchoolCourseWrites& w) { return w.deleteVideo(11, 14); },
       [](be::DevBackend& b) { return !b.store().byId(QStringLiteral("school_course_videos"), 14); }},
      {"pet add", "POST", QStringLiteral("/api/Provider/SchoolCoursePet"), [](SchoolCourseWrites& w) { return w.addCoursePet(14, 2, std::nullopt); },
       [](be::DevBackend& b) {
         // Matched on course and pet together, since the pet id alone could belong to another
         // course's row.
         return b.store().where(QStringLiteral("school_course_pets"), [](const QJsonObject& r) { return r.value("schoolCourseId").toInt() == 14 && r.value("petId").toInt() == 2; }).size() == 1;
       }},
      {"pet delete", "DELETE", QStringLiteral("/api/Provider/SchoolCoursePet"), [](SchoolCourseWrites& w) { return w.deleteCoursePet(14, 12); },
       [](be::DevBackend& b) { return !b.store().byId(QStringLiteral("school_course_pets"), 12); }},
  };
  for (const Write& write : writes) {
    for (const WriteFault f : test::kWriteFaults) {
      SCOPED_TRACE(std::string(write.name) + " / " + std::to_string(int(f)));
      // Each pair of write and fault gets its own reset back end, because the deletions and edits
      // change rows that the next round expects in place.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("school"));
      make();
      // Cleared after the sign-in and before the fault is added, so the log holds what the write
      // itself sends.
      backend().clearRequestLog();
      test::addWriteFault(backend(), f, QString::fromLatin1(write.method), write.path);
      const std::exception_ptr failure = attempt(write.run(*writes_));
      const bool isStored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
      // A renewal accounts for two arrivals, the first request and its repeat. After any other
      // fault the write is not sent again by itself, even when its answer was lost.
      EXPECT_EQ(arrivals(write.method, write.path), f == WriteFault::Renewal ? 2 : 1);
      EXPECT_EQ(write.stored(backend()), isStored);
      // The caller's view must match the store: no error exactly when the write is held there. A
      // lost answer therefore counts as success once the write is found stored.
      EXPECT_EQ(failure == nullptr, isStored) << (failure ? schoolErrorText(failure).toStdString() : "");
      if (f == WriteFault::ActingForbidden) EXPECT_EQ(schoolErrorText(failure), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
      if (!isStored) {
        // The fault is still registered but spent, so this second press goes through. For the
        // creations the stored check wants a count of 1, so a late copy from the first try would
        // fail it.
        EXPECT_EQ(attempt(write.run(*writes_)), nullptr);
        EXPECT_TRUE(write.stored(backend()));
      }
      backend().clearFaults();
    }
  }
}

TEST_F(SchoolCourseWritesTest, CourseReservesAndPets) {
  const SchoolCourseReserves reserves = runTask(writes_->loadCourseReserves(12));
  ASSERT_EQ(reserves.items.size(), 5);  // the two paid, and the report cards' complete and cancelled ones
  EXPECT_EQ(reserves.items[0].id, 1301);  // in the order sent
  // The unpaid reserve is left out of the items but counted, so a page can tell that it exists.
  EXPECT_EQ(reserves.hiddenUnpaid, 1);
  const QList<SchoolOption> pets = runTask(writes_->pets());
  EXPECT_EQ(pets.size(), 5);
  const CompanionSchoolCourse course = runTask(schools_->loadCourse(14));
  ASSERT_EQ(course.acceptedPets.size(), 2);
  EXPECT_EQ(course.acceptedPets[0].label(), QStringLiteral("سگ • ژرمن شپرد"));
}

// Gives the upload tests a suite of their own on the same fixture.
class UploadVideoTest : public SchoolCourseWritesTest {};

TEST_F(UploadVideoTest, SizeTypeNameAndId) {
  // Refused before anything is read or sent.
  for (const auto& [bytes, name, message] : {std::tuple{kSchoolVideoMaxBytes + 1, "big.mp4", kSchoolVideoTooLarge},
                                              std::tuple{qint64(10), "clip.mkv", kSchoolVideoWrongType},
                                              std::tuple{qint64(10), "clip.mp4.txt", kSchoolVideoWrongType}}) {
    backend().clearRequestLog();
    // One byte over the limit is enough to be refused, and clip.mp4.txt is judged by its last
    // extension.
    const std::exception_ptr refused = attempt(writes_->uploadVideo(videoFile(bytes, QString::fromLatin1(name))));
    ASSERT_TRUE(refused) << name;
    EXPECT_EQ(schoolErrorText(refused), message);
    EXPECT_TRUE(backend().requestLog().isEmpty());
  }
  backend().clearRequestLog();
  // The upper-case extension is accepted and mapped to its content type, while the stored name
  // keeps its case.
  const qint64 id = runTask(writes_->uploadVideo(videoFile(2048, QStringLiteral("CLIP.MOV"))));
  EXPECT_GE(id, 1);
  const QList<be::LoggedRequest> log = backend().requestLog();
  ASSERT_EQ(log.size(), 1);
  const be::LoggedRequest& sent = log.first();
  // The upload goes to the file origin, not the API's. It carries the language and the bearer
  // token, but no X-Provider-Id.
  EXPECT_EQ(sent.origin, be::Origin::File);
  EXPECT_EQ(sent.path, QStringLiteral("/api/FileUpload"));
  EXPECT_EQ(sent.header("Accept-Language"), QByteArray("fa"));
  EXPECT_TRUE(sent.header("Authorization").startsWith("Bearer "));
  EXPECT_TRUE(sent.header("X-Provider-Id").isEmpty());
  const QJsonObject file = *backend().store().byId(QStringLiteral("school_video_files"), id);
  EXPECT_EQ(file.value("name"), QStringLiteral("CLIP.MOV"));  // the file's own name, no folder
  EXPECT_EQ(file.value("contentType"), QStringLiteral("video/quicktime"));
  EXPECT_EQ(file.value("size").toInteger(), 2048);
}

TEST_F(UploadVideoTest, AnswersRefusalsAndNoToken) {
  struct Case {
    const char* body;
    std::optional<qint64> id;
    QString message;
  };
  // The HTTP status is 200 in all four, so the body alone decides. An id may come as text, "17"
  // giving 17; an id of 0 counts as none; a refusal shows the server's message if it has one and
  // the general text otherwise.
  const Case cases[] = {{R"({"isSuccess":true,"data":{"id":"17"}})", 17, {}},
                        {R"({"isSuccess":true,"data":{"id":0}})", std::nullopt, kSchoolVideoNoId},
                        {R"({"isSuccess":false})", std::nullopt, kSchoolVideoFailed},
                        {R"({"isSuccess":false,"message":"فایل خراب است."})", std::nullopt, QStringLiteral("فایل خراب است.")}};
  const QString path = videoFile(512);
  for (const Case& c : cases) {
    backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/FileUpload"), .status = 200, .body = QByteArray(c.body)});
    std::optional<qint64> got;
    std::exception_ptr failure;
    try {
      // Called directly because the id is compared too; attempt() would drop it.
      got = runTask(writes_->uploadVideo(path));
    } catch (...) {
      failure = std::current_exception();
    }
    EXPECT_EQ(got, c.id) << c.body;
    if (!c.id) EXPECT_EQ(schoolErrorText(failure), c.message) << c.body;
  }
  // Without a token the upload is still sent, just with no Authorization header, and it ends in an
  // error.
  runTask(tokens_->clear());
  backend().clearRequestLog();
  EXPECT_TRUE(attempt(writes_->uploadVideo(path)));
  ASSERT_FALSE(backend().requestLog().isEmpty());
  EXPECT_TRUE(backend().requestLog().first().header("Authorization").isEmpty());
}

TEST_F(UploadVideoTest, UnderEveryFault) {
  const QString path = videoFile(4096);
  for (const WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    make();
    test::addWriteFault(backend(), f, QStringLiteral("POST"), QStringLiteral("/api/FileUpload"));
    // Unlike the record writes, an upload whose answer is lost is reported as failed even if the
    // server kept the file: without the answer there is no file id to build a record on.
    const std::exception_ptr failure = attempt(writes_->uploadVideo(path));
    EXPECT_EQ(arrivals("POST", QStringLiteral("/api/FileUpload")), f == WriteFault::Renewal ? 2 : 1);
    // Only the renewal's repeat answers; any other fault is told, and no record is made by it.
    EXPECT_EQ(failure == nullptr, f == WriteFault::Renewal);
    if (failure) EXPECT_FALSE(schoolErrorText(failure).isEmpty());
    backend().clearFaults();
  }
}

// A body the server reads slowly for over a minute: the progress rises steadily to 1 and one
// request arrives; a cancel half-way leaves no file.
TEST_F(UploadVideoTest, SlowBodyProgressAndCancel) {
  // Large enough that the sockets' buffers take only its start.
  const QString path = videoFile(40 * 1024 * 1024);
  // 40 MiB at 640 KiB a second takes 64 seconds, well over attempt's usual 15, so this run is
  // given 150.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/FileUpload"), .readKiBps = 640});
  QList<double> seen;
  const qint64 id = runTask(writes_->uploadVideo(path, [&](double p) { seen.append(p); }), std::chrono::seconds(150));
  EXPECT_GE(id, 1);
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/FileUpload")), 1);
  ASSERT_GT(seen.size(), 10);
  EXPECT_DOUBLE_EQ(seen.last(), 1.0);
  for (int i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  int steps = 0;  // it rises through the middle, not in one jump at the end
  // Steps between 0.2 and 0.8 are counted because a jump from the start straight to 1 would still
  // pass the two checks above.
  for (const double p : seen) steps += p > 0.2 && p < 0.8 ? 1 : 0;
  EXPECT_GT(steps, 5);

  backend().clearFaults();
  // At 2048 KiB a second the whole body would take 20 seconds, so the cancel at one half falls
  // about 10 seconds in.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/FileUpload"), .readKiBps = 2048});
  // The first upload has left its file in the store, so the count is compared with this one and
  // not with zero.
  const int before = int(backend().store().all(QStringLiteral("school_video_files")).size());
  auto cancel = std::make_shared<CancelToken>();
  // The cancel comes from inside the progress callback, while the body is being sent. The token is
  // shared: the callback and the upload hold the same one.
  const std::exception_ptr cancelled = attempt(writes_->uploadVideo(path, [&](double p) {
    if (p >= 0.5) cancel->cancel();
  }, cancel), std::chrono::seconds(90));
  ASSERT_TRUE(cancelled);
  try {
    // An exception_ptr can be looked into only by throwing it again. The type matters here, since
    // a timeout or a broken connection would also have failed the upload.
    std::rethrow_exception(cancelled);
  } catch (const HttpError& error) {
    EXPECT_EQ(error.type(), HttpErrorType::Cancel);
  } catch (...) {
    ADD_FAILURE() << "not a cancel";
  }
  EXPECT_EQ(int(backend().store().all(QStringLiteral("school_video_files")).size()), before);
}

}  // namespace
}  // namespace brivel
