// The teaching tools' readers, bodies and pure rules as tables, and SchoolTeachingRepository over
// real HTTP on the stand-in back end: the request wrapper's branches, the not-ready 404, every
// write under the five write faults (one arrival, the truth told, nothing doubled), scores sent
// after a partial failure and the certificate issued once.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include "app/core/network/api_failure.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/school_teaching_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::WriteFault;

// QJsonDocument parses an array or object at the top level, so the text is wrapped in brackets and
// element 0 taken; that lets the tables pass bare scalars such as true or 1. Malformed text gives
// an empty array, whose at(0) is an undefined value rather than a crash, so a typo in a literal
// shows up as a failed expectation.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0); }

TEST(SchoolTeachingReaders, ValueRulesAndOddPayloads) {
  // A list reply whose payload is an object or null is empty; non-objects are skipped.
  EXPECT_TRUE(schoolInstructorsFromJson(json(R"({"items":[{"id":1}]})")).isEmpty());
  // A null payload takes the same way out as an object: an empty list and no exception.
  EXPECT_TRUE(schoolSkillsFromJson(QJsonValue::Null).isEmpty());
  // Four elements go in and two come out: the number 1 and the text "x" are skipped. The two
  // objects cover the loose and strict sides of the reader: an id may be text ("7" reads 7) or a
  // fraction (12.9 is cut to 12, not rounded to 13), while isLead must be a real boolean.
  const QList<SchoolInstructor> people =
      schoolInstructorsFromJson(json(R"([1, {"id":"7","fullName":" سارا ","mobile":null,"isLead":"true"}, "x", {"id":12.9,"isLead":true}])"));
  ASSERT_EQ(people.size(), 2);
  EXPECT_EQ(people[0].id, 7);
  EXPECT_EQ(people[0].fullName, QStringLiteral("سارا"));
  // Qt compares a null and an empty string as equal, so this pins that a null mobile reads as no
  // text, not which of the two it is.
  EXPECT_EQ(people[0].mobile, QString());
  EXPECT_FALSE(people[0].lead);
  EXPECT_EQ(people[1].id, 12);
  EXPECT_TRUE(people[1].lead);
  // Marks: only a JSON boolean.
  struct Mark {
    const char* value;
    // Three states: present, absent and not marked yet. Anything but a JSON boolean has to land on
    // nullopt, because reading 1 or "true" as a mark would record attendance nobody entered.
    std::optional<bool> read;
  };
  for (const Mark& m : {Mark{"true", true}, Mark{"false", false}, Mark{"1", std::nullopt}, Mark{R"("true")", std::nullopt}, Mark{"null", std::nullopt}}) {
    SCOPED_TRACE(m.value);
    EXPECT_EQ(schoolMark(json(m.value)), m.read);
  }
  // An array where an object is expected gives a dashboard of defaults instead of a failure.
  const SchoolDashboard empty = schoolDashboardFromJson(json("[1,2]"));
  EXPECT_EQ(empty.activeEnrollments, 0);
  EXPECT_FALSE(empty.attendancePercent);
  EXPECT_EQ(empty.rateAvg, 0.0);
  EXPECT_TRUE(empty.courses.isEmpty());
  // Numbers arrive as text or fractions: "3" reads 3, 2.7 is cut to 2 for a count, and "1250.5"
  // keeps its half because the share is an amount. The two courses set null, a missing key, a zero
  // and unreadable text side by side.
  const SchoolDashboard d = schoolDashboardFromJson(json(
      R"({"activeEnrollments":"3","waitingCount":2.7,"providerShare":"1250.5","attendancePercent":null,"rateAvg":4.5,"rateCount":2,
          "courses":[{"courseName":"الف","capacity":null,"fillPercent":"x"},{"courseName":"ب","capacity":0,"enrolled":"4","waiting":1}]})"));
  EXPECT_EQ(d.activeEnrollments, 3);
  EXPECT_EQ(d.waitingCount, 2);
  EXPECT_DOUBLE_EQ(d.providerShare, 1250.5);
  EXPECT_FALSE(d.attendancePercent);
  ASSERT_EQ(d.courses.size(), 2);
  // Null capacity has no value, while the second course's 0 below is a real capacity of zero; the
  // two must stay apart.
  EXPECT_FALSE(d.courses[0].capacity);
  EXPECT_EQ(d.courses[0].fillPercent, 0.0);  // a text that does not parse
  EXPECT_EQ(d.courses[1].capacity, 0);
  // The key is missing here, so there is no percentage at all, unlike the first course, whose
  // unreadable "x" is present and reads 0.
  EXPECT_FALSE(d.courses[1].fillPercent);
  EXPECT_EQ(d.courses[1].enrolled, 4);
}

TEST(SchoolTeachingReaders, OrdersDatesAndTheReport) {
  // Positions arrive as 3, 1, 2 and must leave as 1, 2, 3, so index 0 below is the second object
  // of the payload and index 2 the first.
  const QList<SchoolWaitlistEntry> queue = schoolWaitlistFromJson(
      json(R"([{"position":3,"petName":"ج"},{"position":1,"petName":"الف","createDate":"2025-01-05T22:10:00Z","notifiedDate":""},{"position":2,"notifiedDate":null}])"));
  ASSERT_EQ(queue.size(), 3);
  EXPECT_EQ(queue[0].petName, QStringLiteral("الف"));
  EXPECT_TRUE(queue[0].notified);  // present, whatever its value
  EXPECT_FALSE(queue[1].notified);
  EXPECT_FALSE(queue[2].joinedAt);
  // A zoned date is that instant on Tehran's wall clock, whatever the machine's zone.
  ASSERT_TRUE(queue[0].joinedAt);
  // 22:10 UTC plus 3:30 is 01:40 on the following day, so both the date and the time have to move.
  EXPECT_EQ(queue[0].joinedAt->date(), QDate(2025, 1, 6));
  EXPECT_EQ(queue[0].joinedAt->time(), QTime(1, 40));
  // Skills come back by sortOrder: id 3 has none and sorts first, id 2 has the text "2", which
  // counts as a number, and id 1 has 5.
  const QList<SchoolSkill> skills = schoolSkillsFromJson(json(R"([{"id":1,"sortOrder":5},{"id":2,"sortOrder":"2"},{"id":3}])"));
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((QList<qint64>{skills[0].id, skills[1].id, skills[2].id}), (QList<qint64>{3, 2, 1}));
  // One payload with a good and a poor element in each list: an empty session date, a present of
  // 1, a history holding a bare number, a null latest score and a certificate that is text.
  const SchoolReport report = schoolReportFromJson(json(
      R"({"statusId":3,"sessionCount":4,"attendedCount":1,"absentCount":1,"attendancePercent":50,
          "attendance":[{"sessionDate":"2025-01-10T00:00:00","startTime":"10:00","present":true,"note":" دیر "},{"sessionDate":"","present":1}],
          "skills":[{"skillName":"نشستن","latestScore":4,"history":[{"score":3},{"score":"4"},7]},{"skillName":"آمدن","latestScore":null}],
          "certificate":"CRT"})"));
  EXPECT_EQ(report.statusId, 3);
  ASSERT_EQ(report.attendance.size(), 2);
  EXPECT_EQ(report.attendance[0].date->date(), QDate(2025, 1, 10));
  EXPECT_EQ(report.attendance[0].note, QStringLiteral("دیر"));
  EXPECT_FALSE(report.attendance[1].date);
  // As with the marks, the number 1 is not the boolean true.
  EXPECT_FALSE(report.attendance[1].present);
  ASSERT_EQ(report.skills.size(), 2);
  // History keeps its order, accepts "4" as text and drops the bare 7, which is no object.
  EXPECT_EQ(report.skills[0].scores, (QList<qint64>{3, 4}));
  EXPECT_FALSE(report.skills[1].latest);
  EXPECT_FALSE(report.certificate);  // only an object is a certificate
  EXPECT_EQ(schoolReportFromJson(json(R"({"certificate":{"code":"CRT-1"}})")).certificate->code, QStringLiteral("CRT-1"));
}

TEST(SchoolTeachingBodies, KeysAndLeftOutKeys) {
  // The score items are filled by position as note, score, skill id, so {" خوب ", 5, 3} is score 5
  // for skill 3. Score and skill id are both whole numbers, so swapping them would still compile.
  // The last argument is the session; nullopt leaves its key out of the body.
  const QJsonObject progress = schoolProgressBody(1311, {{QStringLiteral("  "), 4, 1}, {QStringLiteral(" خوب "), 5, 3}}, std::nullopt);
  EXPECT_FALSE(progress.contains("schoolCourseSessionId"));
  const QJsonArray items = progress.value("items").toArray();
  // A note of blanks is trimmed to nothing, and then the key is left out instead of being sent as
  // an empty text.
  EXPECT_FALSE(items[0].toObject().contains("note"));
  EXPECT_EQ(items[1].toObject().value("note"), QStringLiteral("خوب"));
  EXPECT_EQ(items[1].toObject().value("schoolCourseSkillId").toInteger(), 3);
  EXPECT_EQ(schoolProgressBody(1, {}, 9).value("schoolCourseSessionId").toInteger(), 9);
  const QJsonObject attendance = schoolAttendanceBody(1, {{QStringLiteral(" "), false, 1301}});
  // Comparing the whole object proves there is no extra key, so the blank note is gone, and that
  // present is sent even when it is false.
  EXPECT_EQ(attendance.value("items").toArray()[0].toObject(), (QJsonObject{{"schoolReserveId", 1301}, {"present", false}}));
  EXPECT_EQ(schoolAttendanceBody(1, {}).value("items").toArray().size(), 0);
  // A three-digit year shows the padding: 987 must go out as 0987 to keep the yyyy-MM-dd form.
  const QJsonObject schedule = schoolScheduleBody(13, {{QDate(987, 3, 4), QStringLiteral("09:00"), QStringLiteral("10:00")}});
  EXPECT_EQ(schedule.value("sessions").toArray()[0].toObject(),
            (QJsonObject{{"sessionDate", "0987-03-04"}, {"startTime", "09:00"}, {"endTime", "10:00"}}));
  // An id of 0 stands for a new skill and is still sent; the name is trimmed on the way out.
  EXPECT_EQ(schoolSkillBody(12, 0, QStringLiteral("  نشستن "), 4),
            (QJsonObject{{"id", 0}, {"schoolCourseId", 12}, {"name", QStringLiteral("نشستن")}, {"sortOrder", 4}}));
  // Unmarked pets are left out; marks keep roster order with their notes.
  const QList<SchoolRosterEntry> roster{{1, {}, {}, {}, {}}, {2, {}, {}, {}, {}}, {3, {}, {}, {}, {}}};
  // The marks are listed as 3, 1, 2 but the result follows the roster: 1, then 3. Pet 2 has an
  // entry without a value and counts as unmarked, while pet 1's false is a real mark and is kept.
  const QList<SchoolAttendanceMark> marks = schoolAttendanceMarks(roster, {{3, true}, {1, false}, {2, std::nullopt}}, {{1, QStringLiteral("یادداشت")}});
  ASSERT_EQ(marks.size(), 2);
  EXPECT_EQ(marks[0].reserveId, 1);
  EXPECT_EQ(marks[0].note, QStringLiteral("یادداشت"));
  EXPECT_EQ(marks[1].reserveId, 3);
}

TEST(SchoolTeachingRules, TimesAmountsMobilesAndScores) {
  struct Time {
    const char* text;
    // What the text should read as; {7, 0} in the table is the fallback handed to schoolTimeOf
    // below.
    SchoolClockTime read;
  };
  // Seconds are dropped, and a text without a colon or with a letter for the hour falls back
  // whole, not field by field: "a:30" gives 07:00, not 07:30. "25:99" passes through, so this
  // reader checks the shape of a time and not its range.
  for (const Time& t : {Time{"10:30", {10, 30}}, Time{"10:30:00", {10, 30}}, Time{"25:99", {25, 99}}, Time{"10", {7, 0}}, Time{"a:30", {7, 0}}, Time{"", {7, 0}}}) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(schoolTimeOf(QString::fromLatin1(t.text), {7, 0}), t.read);
  }
  // 23:30 plus 60 minutes is 24:30, which wraps to 00:30. The day is not carried, so a caller must
  // notice an end that comes before its start.
  EXPECT_EQ(schoolTimePlus({23, 30}, 60), (SchoolClockTime{0, 30}));
  EXPECT_EQ(schoolTimeText({9, 5}), QStringLiteral("09:05"));
  // Halves round away from zero: 1234.5 gives 1235 and -2.5 gives -3. A value that rounds to zero
  // loses its sign, so -0.3 shows as a plain zero.
  EXPECT_EQ(formatAmountFa(1234.5), QStringLiteral("۱۲۳۵"));
  EXPECT_EQ(formatAmountFa(-2.5), QStringLiteral("-۳"));
  EXPECT_EQ(formatAmountFa(-0.3), QStringLiteral("۰"));
  struct Mobile {
    const char* typed;
    std::optional<QString> sent;
  };
  // Persian digits and spaces are normalised, then 98, 0098 or a missing leading zero all become
  // the local form of eleven digits starting with 09. "0912000000" has ten digits with its zero
  // already there, so it is one short and gives nullopt rather than a guess.
  for (const Mobile& m : {Mobile{"۰۹۱۲ ۰۰۰ ۰۰۰۷", QStringLiteral("09120000007")}, Mobile{"989120000007", QStringLiteral("09120000007")},
                          Mobile{"00989120000007", QStringLiteral("09120000007")}, Mobile{"9120000007", QStringLiteral("09120000007")},
                          Mobile{"0912000000", std::nullopt}, Mobile{"", std::nullopt}}) {
    SCOPED_TRACE(m.typed);
    EXPECT_EQ(schoolInstructorMobile(QString::fromUtf8(m.typed)), m.sent);
  }
  // The arguments of set are the owner of the scores, the skill and the score. Skill 30 is tapped
  // first, so it stays ahead of skill 10 although 10 is the smaller id.
  SchoolScoreBook book;
  book.set(1, 30, 2);
  book.set(1, 10, 5);
  book.set(1, 30, 4);  // a later tap changes the value, not the order
  const QList<SchoolScoreItem> items = book.items(1);
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].skillId, 30);
  EXPECT_EQ(items[0].score, 4);
  // A pair that was not set reads as 0, and asking for it must not create an entry, which the next
  // line checks.
  EXPECT_EQ(book.score(2, 30), 0);
  EXPECT_TRUE(book.items(2).isEmpty());
}

// Builds a session the way the readers deliver one: the date is midnight on a fixed offset of
// 12600 seconds (+03:30) and the times stay text, so a test can pass an unreadable or empty one.
// The fixed offset keeps the results free of the machine's zone.
SchoolSession sessionAt(QDate day, const char* start, const char* end, bool active = true) {
  SchoolSession s;
  s.sessionDate = QDateTime(day, QTime(0, 0), QTimeZone(12600));
  s.startTime = QString::fromLatin1(start);
  s.endTime = QString::fromLatin1(end);
  s.active = active;
  return s;
}

TEST(SchoolSchedule, OpeningAddingAndTheSaveRule) {
  // Noon on 10 May, in the same offset as the sessions; the fixtures at 11:59 and 12:01 sit one
  // minute to either side of it.
  const QDateTime now(QDate(2026, 5, 10), QTime(12, 0), QTimeZone(12600));
  CompanionSchoolCourse course;
  course.sessionCount = 5;
  course.sessionDurationMinutes = 60;
  // Six sessions: one on an earlier day and one begun a minute ago are held, three lie ahead, and
  // the inactive one on 13 May is ignored. Of the three ahead, one has an unreadable start and no
  // end, and one has a start without an end.
  course.sessions = {sessionAt(QDate(2026, 5, 1), "10:00", "11:00"),  sessionAt(QDate(2026, 5, 10), "11:59", "12:30"),
                     sessionAt(QDate(2026, 5, 10), "12:01", "13:00"), sessionAt(QDate(2026, 5, 11), "bad", ""),
                     sessionAt(QDate(2026, 5, 12), "23:30", ""),      sessionAt(QDate(2026, 5, 13), "09:00", "10:00", false)};
  const SchoolScheduleOpening opening = schoolScheduleOpening(course, now);
  EXPECT_EQ(opening.locked, 2);  // a start earlier today counts as held
  // Five sessions in the course less the two held.
  EXPECT_EQ(opening.need, 3);
  ASSERT_EQ(opening.days.size(), 3);
  // The unreadable start falls back to 10:00 and the empty end becomes the start plus the course's
  // 60 minutes, 11:00.
  EXPECT_EQ(opening.days[1], (SchoolScheduleDay{QDate(2026, 5, 11), {10, 0}, {11, 0}}));
  // 23:30 plus 60 minutes.
  EXPECT_EQ(opening.days[2].end, (SchoolClockTime{0, 30}));  // wraps, and the day says so
  EXPECT_TRUE(schoolDayProblem(opening.days[2]));
  // The count matches the need, so it is the wrapped day alone that blocks saving; moving its end
  // to 23:59 below makes the same list savable.
  EXPECT_FALSE(schoolScheduleSavable(opening.days, opening.need));
  QList<SchoolScheduleDay> days = opening.days;
  days[2].end = {23, 59};
  EXPECT_TRUE(schoolScheduleSavable(days, 3));
  EXPECT_FALSE(schoolScheduleSavable(days, 2));  // more days than needed
  days[0].end = days[0].start;                   // an end equal to its start is no range
  EXPECT_FALSE(schoolScheduleSavable(days, 3));
  // With no day to copy from, a new day starts at 10:00 and ends after the given 45 minutes. With
  // days in the list, the next line shows it takes over the last one's start, 23:30.
  EXPECT_EQ(schoolNewScheduleDay({}, QDate(2026, 6, 1), 45), (SchoolScheduleDay{QDate(2026, 6, 1), {10, 0}, {10, 45}}));
  EXPECT_EQ(schoolNewScheduleDay(opening.days, QDate(2026, 6, 1), 45).start, (SchoolClockTime{23, 30}));
  // Nothing needed and nothing chosen is a valid schedule, not an empty form to refuse.
  EXPECT_TRUE(schoolScheduleSavable({}, 0));
  // Two sessions are already held against a count of one: the need stops at 0 instead of becoming
  // -1, which no list of days could match.
  course.sessionCount = 1;
  EXPECT_EQ(schoolScheduleOpening(course, now).need, 0);
  // The held part of the text appears when at least one session is held, and is left out at zero.
  EXPECT_EQ(schoolScheduleCounter(0, 2, 3), QStringLiteral("۲ از ۳ روز انتخاب شده"));
  EXPECT_EQ(schoolScheduleCounter(2, 3, 3), QStringLiteral("۲ جلسه برگزار شده + ۳ از ۳ روز انتخاب شده"));
  EXPECT_EQ(schoolScheduleEntries({{QDate(2026, 6, 1), {9, 0}, {9, 45}}})[0].start, QStringLiteral("09:00"));
}

class SchoolTeachingRepositoryTest : public test::DioClientFixture {
 public:
  // Signing in comes after the base fixture's own set-up, so each test starts from a fresh back
  // end with the school account.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("school"));
  }
  // A new repository on each call, so nothing one might keep can carry over between two tries;
  // what must be remembered goes through WriteDoubts.
  std::shared_ptr<SchoolTeachingRepository> repo() { return std::make_shared<SchoolTeachingRepository>(http()); }
  // Counts the requests that reached the back end by exact method and path. The comparison binds
  // tighter than the conditional, so both parts must match for a request to count.
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == path ? 1 : 0;
    return n;
  }
  // Runs a task to its end and hands back what it threw, or null when it succeeded; the result is
  // dropped. It is a template because some calls return a value and others nothing.
  template <typename T>
  std::exception_ptr attempt(QCoro::Task<T> task) {
    try {
      runTask(std::move(task), std::chrono::seconds(15));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  // Looks into the back end's store directly, not over HTTP, so a fault still in force cannot
  // distort the count.
  int count(const QString& collection, const std::function<bool(const QJsonObject&)>& pred) const {
    return int(backend().store().where(collection, pred).size());
  }
};

TEST_F(SchoolTeachingRepositoryTest, SeededReadsAndTheRequestWrapper) {
  const auto r = repo();
  const QList<SchoolInstructor> people = runTask(r->instructors(12));
  ASSERT_EQ(people.size(), 3);
  EXPECT_TRUE(people[0].lead);
  // The three seeded entries cover a null notifiedDate, one that is set and a missing joining
  // date.
  const QList<SchoolWaitlistEntry> queue = runTask(r->waitlist(12));
  ASSERT_EQ(queue.size(), 3);
  EXPECT_EQ(queue[0].position, 1);
  EXPECT_FALSE(queue[0].notified);  // "notifiedDate" null
  EXPECT_TRUE(queue[1].notified);
  EXPECT_FALSE(queue[2].joinedAt);
  EXPECT_EQ(runTask(r->skills(12))[1].name, QStringLiteral("آمدن با صدا زدن"));
  EXPECT_EQ(runTask(r->rates(14)).size(), 1000);
  const QList<SchoolRosterEntry> roster = runTask(r->roster(1));
  ASSERT_GE(roster.size(), 3);
  EXPECT_EQ(roster[0].present, true);
  EXPECT_EQ(roster[1].present, false);
  EXPECT_EQ(roster[1].note, QStringLiteral("اطلاع داد بیمار است"));
  EXPECT_EQ(runTask(r->report(1311)).certificate->code, QStringLiteral("CRT-1311"));
  EXPECT_FALSE(runTask(r->report(1312)).certificate);
  const SchoolDashboard dashboard = runTask(r->dashboard(1));
  EXPECT_TRUE(dashboard.attendancePercent);
  EXPECT_EQ(dashboard.courses.size(), 4);
  EXPECT_FALSE(runTask(r->dashboard(3)).attendancePercent);

  struct Branch {
    const char* name;
    int status;
    QJsonValue body;
    // The loop reads both ways: a case with a text must throw and match it, a case without one
    // must return its list.
    QString text;  // empty: succeeds
  };
  // A readable message is shown as it came; a missing one, or one that looks like a raw exception,
  // gives way to the read's own text. A 404 becomes the not-ready text even though its body has a
  // message. A bare array without the envelope is accepted as the list itself.
  const Branch branches[] = {
      {"refusal with a message", 200, QJsonObject{{"isSuccess", false}, {"message", QStringLiteral("دوره بسته است.")}}, QStringLiteral("دوره بسته است.")},
      {"refusal without one", 200, QJsonObject{{"isSuccess", false}}, QStringLiteral("دریافت مدرس\u200cها انجام نشد.")},
      {"refusal with a raw message", 200, QJsonObject{{"isSuccess", false}, {"message", "System.NullReferenceException at Foo"}},
       QStringLiteral("دریافت مدرس\u200cها انجام نشد.")},
      {"not ready", 404, QJsonObject{{"isSuccess", false}, {"message", "x"}}, kSchoolTeachingNotReady},
      {"server error", 500, QJsonObject{}, QStringLiteral("دریافت مدرس\u200cها انجام نشد.")},
      {"a list without data", 200, QJsonArray{QJsonObject{{"id", 5}}}, {}},
  };
  for (const Branch& b : branches) {
    SCOPED_TRACE(b.name);
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/SchoolTeaching/Instructors"), b.status, b.body));
    try {
      const QList<SchoolInstructor> got = runTask(repo()->instructors(12));
      // Reached when nothing was thrown, so a refusal that slipped through as a result fails here;
      // the catch below does the opposite for an unexpected throw.
      EXPECT_TRUE(b.text.isEmpty());
      EXPECT_EQ(got.size(), 1);
    } catch (...) {
      EXPECT_EQ(schoolTeachingError(std::current_exception()), b.text);
    }
    backend().clearFaults();
  }
  // An exception of a foreign type gets the general retry text, and its own "x" stays hidden.
  EXPECT_EQ(schoolTeachingError(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("انجام نشد. دوباره تلاش کنید."));
  // Every teaching path answers the not-ready text under the control endpoint's 404.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("*"), QStringLiteral("/api/Provider/SchoolTeaching/*"), 404, QJsonObject{}, 100));
  EXPECT_EQ(schoolTeachingError(attempt(repo()->dashboard(1))), kSchoolTeachingNotReady);
  // A write gets the same not-ready text as a read, not the one for an unknown outcome.
  EXPECT_EQ(schoolTeachingError(attempt(repo()->issueCertificate(1312))), kSchoolTeachingNotReady);
}

TEST_F(SchoolTeachingRepositoryTest, InstructorsSkillsAndTheSchedule) {
  const auto r = repo();
  // The failed add must leave no trace, or the checks on the list below would be off.
  EXPECT_NE(attempt(r->addInstructor(12, QStringLiteral("09129999999"), false)), nullptr);  // not registered
  runTask(r->addInstructor(12, QStringLiteral("09120000005"), true));
  const QList<SchoolInstructor> people = runTask(r->instructors(12));
  // Adding with lead set moves the lead: the seeded first instructor had it, and now exactly one
  // person has it, the new one at the end.
  EXPECT_EQ(std::count_if(people.begin(), people.end(), [](const auto& p) { return p.lead; }), 1);
  EXPECT_TRUE(people.last().lead);
  // Id 0 adds a skill; the list read back holds the name without its blanks.
  runTask(r->saveSkill(12, 0, QStringLiteral("  ماندن "), 4));
  EXPECT_EQ(runTask(r->skills(12)).last().name, QStringLiteral("ماندن"));
  // Course 13: the held sessions stay, the future ones are replaced.
  runTask(r->saveSchedule(13, {{QDate(2031, 1, 2), QStringLiteral("09:00"), QStringLiteral("09:45")}}));
  const QList<QJsonObject> sessions = backend().store().where(QStringLiteral("school_course_sessions"), [](const QJsonObject& s) { return s.value("schoolCourseId").toInt() == 13; });
  // Three held sessions plus the one just sent. The date went out as a plain day and is stored
  // with a midnight time.
  ASSERT_EQ(sessions.size(), 4);
  EXPECT_EQ(sessions.last().value("sessionDate"), QStringLiteral("2031-01-02T00:00:00"));
}

TEST_F(SchoolTeachingRepositoryTest, EveryWriteUnderEveryFault) {
  const QString t = QStringLiteral("/api/Provider/SchoolTeaching/");
  struct Write {
    const char* name;
    QByteArray method;
    QString path;
    // The repository comes in by reference. The loop passes *repo(), a temporary that lives to the
    // end of the full expression, and attempt has finished the task by then; keeping the task for
    // later would leave it with a dangling reference.
    std::function<QCoro::Task<void>(SchoolTeachingRepository&, WriteDoubts*)> run;
    std::function<int(SchoolTeachingRepositoryTest&)> stored;  // how many times it is held
  };
  // Turns the certificate's task into one without a result so that it fits the table. The task is
  // taken by value and so lives in the coroutine's own frame until it is awaited.
  const auto wrap = [](QCoro::Task<SchoolCertificate> task) -> QCoro::Task<void> { co_await std::move(task); };
  // The returned lambda copies its captures because it is called long after rows has returned; the
  // collection name is a string literal and outlives it.
  const auto rows = [](const char* collection, std::function<bool(const QJsonObject&)> pred) {
    return [collection, pred](SchoolTeachingRepositoryTest& self) { return self.count(QString::fromLatin1(collection), pred); };
  };
  // Each stored counter gives 0 on the seeded data and 1 once the write has taken effect. For
  // additions it counts rows, so a doubled write gives 2; for removals it gives 1 when the row is
  // gone. Attendance and scores send two items each and the predicate picks out one of them.
  const Write writes[] = {
      {"add instructor", "POST", t + "Instructors",
       [](SchoolTeachingRepository& r, WriteDoubts* d) { return r.addInstructor(12, QStringLiteral("09120000005"), false, d); },
       rows("school_teaching_instructors", [](const QJsonObject& o) { return o.value("mobile") == QStringLiteral("09120000005"); })},
      {"remove instructor", "DELETE", t + "Instructors", [](SchoolTeachingRepository& r, WriteDoubts* d) { return r.removeInstructor(12, 2, d); },
       [](SchoolTeachingRepositoryTest& self) { return self.backend().store().byId(QStringLiteral("school_teaching_instructors"), 2) ? 0 : 1; }},
      {"new skill", "POST", t + "Skills", [](SchoolTeachingRepository& r, WriteDoubts* d) { return r.saveSkill(12, 0, QStringLiteral("ماندن"), 4, d); },
       rows("school_teaching_skills", [](const QJsonObject& o) { return o.value("name") == QStringLiteral("ماندن"); })},
      {"rename skill", "POST", t + "Skills", [](SchoolTeachingRepository& r, WriteDoubts* d) { return r.saveSkill(12, 2, QStringLiteral("قلاده"), 3, d); },
       rows("school_teaching_skills", [](const QJsonObject& o) { return o.value("name") == QStringLiteral("قلاده"); })},
      {"delete skill", "DELETE", t + "Skills", [](SchoolTeachingRepository& r, WriteDoubts* d) { return r.deleteSkill(12, 3, d); },
       [](SchoolTeachingRepositoryTest& self) { return self.backend().store().byId(QStringLiteral("school_teaching_skills"), 3) ? 0 : 1; }},
      {"attendance", "PUT", t + "Attendance",
       [](SchoolTeachingRepository& r, WriteDoubts* d) { return r.saveAttendance(2, {{QStringLiteral(" دیر آمد "), true, 1301}, {QString(), false, 1302}}, d); },
       rows("school_teaching_attendance", [](const QJsonObject& o) { return o.value("schoolCourseSessionId").toInt() == 2 && o.value("note") == QStringLiteral("دیر آمد"); })},
      {"scores", "POST", t + "Progress",
       [](SchoolTeachingRepository& r, WriteDoubts* d) { return r.saveProgress(1312, {{QString(), 4, 1}, {QString(), 2, 2}}, 1, d); },
       rows("school_teaching_progress", [](const QJsonObject& o) { return o.value("schoolReserveId").toInt() == 1312 && o.value("schoolCourseSkillId").toInt() == 1; })},
      {"certificate", "POST", t + "Certificate", [wrap](SchoolTeachingRepository& r, WriteDoubts* d) { return wrap(r.issueCertificate(1312, d)); },
       rows("school_teaching_certificates", [](const QJsonObject& o) { return o.value("schoolReserveId").toInt() == 1312; })},
      {"schedule", "PUT", QStringLiteral("/api/Provider/SchoolCourseSession/Schedule"),
       [](SchoolTeachingRepository& r, WriteDoubts* d) {
         // Two days are sent and the counter looks for the second, so a schedule stored in part
         // would be noticed.
         return r.saveSchedule(13, {{QDate(2031, 1, 2), QStringLiteral("09:00"), QStringLiteral("09:45")}, {QDate(2031, 1, 5), QStringLiteral("09:00"), QStringLiteral("09:45")}}, d);
       },
       rows("school_course_sessions", [](const QJsonObject& o) { return o.value("sessionDate") == QStringLiteral("2031-01-05T00:00:00"); })},
  };
  for (const Write& write : writes) {
    for (const WriteFault f : test::kWriteFaults) {
      SCOPED_TRACE(std::string(write.name) + " / " + std::to_string(int(f)));
      // Every pair of write and fault starts from the seeded data. The arrivals counted below also
      // depend on this reset emptying the request log, since nothing else in the loop does.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("school"));
      test::addWriteFault(backend(), f, QString::fromLatin1(write.method), write.path);
      // One record shared by both tries of a pair: it is what lets a new repository know that an
      // earlier try ended without a clear answer.
      WriteDoubts doubts;
      // A fresh repository for each try, as the pages make them; the doubts are the page's.
      const std::exception_ptr failure = attempt(write.run(*repo(), &doubts));
      // Under StoredThenLost the server keeps the write and the answer is lost; under Renewal the
      // first request is turned away and repeated, which is why two arrivals are expected there.
      // The other faults leave nothing stored.
      const bool isStored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
      EXPECT_EQ(arrivals(write.method, write.path), f == WriteFault::Renewal ? 2 : 1);
      EXPECT_EQ(write.stored(*this), isStored ? 1 : 0);
      // Success must mean stored and failure must mean not stored, so a lost answer to a write the
      // server holds has to be reported as a success.
      EXPECT_EQ(failure == nullptr, isStored) << (failure ? schoolTeachingError(failure).toStdString() : "");
      if (f == WriteFault::ActingForbidden) EXPECT_EQ(schoolTeachingError(failure), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
      backend().clearFaults();
      if (!isStored) {
        // The same action again with the same doubts and no fault: it has to go through, and the
        // count of exactly 1 shows that remembering the first try neither blocked nor doubled it.
        EXPECT_EQ(attempt(write.run(*repo(), &doubts)), nullptr);
        EXPECT_EQ(write.stored(*this), 1);
      }
    }
  }
}

TEST_F(SchoolTeachingRepositoryTest, DoubtsReadBeforeTheyResend) {
  // The answer lost and the read-back failing too: the user is told the outcome is unknown, and
  // the next try reads the report before it sends anything.
  WriteDoubts doubts;
  test::addWriteFault(backend(), WriteFault::StoredThenLost, QStringLiteral("POST"), QStringLiteral("/api/Provider/SchoolTeaching/Certificate"));
  // The final 1 limits this to one read: the check after the lost answer fails, and the read made
  // by the second try gets through.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/SchoolTeaching/Report"), 502, QJsonObject{}, 1));
  const std::exception_ptr unknown = attempt(repo()->issueCertificate(1312, &doubts));
  EXPECT_EQ(schoolTeachingError(unknown), kWriteOutcomeUnknown);
  // From here the log holds the second try alone, so the zero below is about that try.
  backend().clearRequestLog();
  // The certificate comes from the report this time. Its code matches the one stored by the first
  // try, and no second POST is sent.
  const SchoolCertificate held = runTask(repo()->issueCertificate(1312, &doubts));
  EXPECT_EQ(held.code, QStringLiteral("CRT-1312"));
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolTeaching/Certificate")), 0);
  EXPECT_EQ(count(QStringLiteral("school_teaching_certificates"), [](const QJsonObject& o) { return o.value("schoolReserveId").toInt() == 1312; }), 1);
}

}  // namespace
}  // namespace brivel
