// The teaching page and the schedule, progress and report sheets offscreen over real HTTP: what
// each write stores under the five write faults, and the rules the sheets add on top.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include "app/core/platform/clock.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/presentation/pages/school_teaching_page.h"
#include "app/features/companion/presentation/widgets/school_attendance_sheet.h"
#include "app/features/companion/presentation/widgets/school_teaching_sheets.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;

// Drives the teaching page and its sheets by method calls, signals and keys, then compares the
// backend's request log, its store and what the widget shows. The fixtures below build on this one
// and add helpers for their own widget. The tests that loop over the faults share one path:
// restart, build the widget and let it load, add the fault, act, compare with stored() and sent(),
// clear the fault, repeat the action if nothing was stored, and find its effect exactly once. The
// fault must come after the loading.
class SchoolTeachingTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("school"));
  }
  // The log is cleared last so that signing in leaves no trace in it. A failed assertion here ends
  // only this helper; the calling test carries on.
  void restart() {
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    backend().clearRequestLog();
  }
  // The method is compared as well, because one path serves several: Instructors is read, posted
  // to and deleted from.
  int arrivals(const QString& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == path ? 1 : 0;
    return n;
  }
  // The faults after which the server holds the write: in one only the answer is lost, in the
  // other the request is sent again and succeeds. For the rest a test expects an error and an
  // unchanged store.
  static bool stored(test::WriteFault f) { return f == test::WriteFault::StoredThenLost || f == test::WriteFault::Renewal; }
  // Only the renewal may reach the backend twice. After any other fault the client must not repeat
  // the write by itself, since it cannot know whether the first one was stored.
  static int sent(test::WriteFault f) { return f == test::WriteFault::Renewal ? 2 : 1; }
  // toInteger() gives 0 for a missing or non-numeric key, so a value of 0 would also count rows
  // that lack the key.
  qsizetype rows(const QString& collection, const QString& key, qint64 value) {
    return backend().store().where(collection, [&](const QJsonObject& r) { return r.value(key).toInteger() == value; }).size();
  }
  // The repository is local, which works because runTask returns only when the load has finished.
  // Each call is a real request, so it also reads back what the server holds after a write.
  CompanionSchoolCourse course(qint64 id) {
    CompanionSchoolRepository schools(http());
    return runTask(schools.loadCourse(id));
  }
};

// --- the teaching page ---

class SchoolTeachingPageTest : public SchoolTeachingTest {
 protected:
  // The open dialog's confirm button.
  static AppButton* submitOf(test::RecordingOverlayHost& host) {
    // Finds the button by the ending of its object name, so one helper serves the different
    // dialogs. It returns null when no layer is open or none matches; callers use the result
    // directly and must wait for the layer first.
    QWidget* top = host.topContent();
    if (!top) return nullptr;
    for (AppButton* b : top->findChildren<AppButton*>())
      if (b->objectName().endsWith(QStringLiteral("Submit"))) return b;
    return nullptr;
  }
  // The text must match in full, and labels that are not visible count too.
  static bool shows(QWidget* in, const QString& text) {
    for (AppText* t : in->findChildren<AppText*>())
      if (t->text() == text) return true;
    return false;
  }
};

TEST_F(SchoolTeachingPageTest, TabsLoadOnceShownWithTheirRowsAndHeaders) {
  QWidget window;
  test::RecordingOverlayHost host(&window);
  CompanionSchoolCourse c = course(12);
  c.rateCount = 0;  // the header follows the course record, not the ratings loaded
  // The instructors tab is index 0 and loads with the page. The waitlist, skills and ratings are
  // indexes 1, 2 and 3, and each is loaded when its tab is first shown.
  auto* page = new SchoolTeachingPage(c, http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return page->instructors()->loaded(); }));
  EXPECT_EQ(page->instructors()->items()->size(), 3);
  EXPECT_FALSE(page->waitlist());  // not shown yet: not loaded
  page->showTab(1);
  ASSERT_TRUE(test::waitUntil([&] { return page->waitlist()->loaded(); }));
  const QList<SchoolWaitlistEntry>& waiting = *page->waitlist()->items();
  ASSERT_EQ(waiting.size(), 3);
  EXPECT_LE(waiting[0].position, waiting[1].position);
  page->showTab(2);
  ASSERT_TRUE(test::waitUntil([&] { return page->skills()->loaded(); }));
  QStringList orders;
  for (const SchoolSkill& s : *page->skills()->items()) orders.append(QString::number(s.sortOrder));
  EXPECT_EQ(orders.join(','), QStringLiteral("1,2,3"));
  page->showTab(3);
  ASSERT_TRUE(test::waitUntil([&] { return page->rates()->loaded(); }));
  EXPECT_EQ(page->rates()->items()->size(), 3);
  EXPECT_FALSE(page->rates()->findChild<QWidget*>(QStringLiteral("schoolTeachingRatesHeader")));
  c.rateCount = 12;
  c.rateAvg = 4.25;
  // Built from the record alone: it says 12 ratings although 3 rows were loaded, and 4.25 is shown
  // as 4.3.
  EXPECT_EQ(schoolRatesHeader(c), QStringLiteral("۴٫۳ از ۵ · ۱۲ نظر"));
  // Going through the other tabs has not loaded the first one again.
  EXPECT_EQ(arrivals(QStringLiteral("GET"), QStringLiteral("/api/Provider/SchoolTeaching/Instructors")), 1);
}

TEST_F(SchoolTeachingPageTest, OpensOverTheWindowAndEscapeClosesIt) {
  QWidget window;
  test::RecordingOverlayHost host(&window);
  bool closed = false;
  // The lambda captures nothing and takes what it needs as parameters. Parameters are kept in the
  // coroutine's frame, while captures would live in the temporary lambda, which is gone once the
  // coroutine first suspends.
  [](QWidget* context, HttpClient& client, bool* done) -> QCoro::Task<void> {
    CompanionSchoolCourse c;
    c.id = 12;
    co_await SchoolTeachingPage::open(context, c, client);
    *done = true;
  }(&window, http(), &closed);
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  auto* page = qobject_cast<SchoolTeachingPage*>(host.topContent());
  ASSERT_TRUE(page);
  EXPECT_FALSE(host.shown.last().dialog.dismissible);  // a stray click does not close it
  ASSERT_TRUE(test::waitUntil([&] { return page->instructors()->loaded(); }));
  QTest::keyClick(page, Qt::Key_Escape);
  // The flag is set after the co_await, so it turns true only when open() itself has finished, not
  // merely when the key was handled.
  ASSERT_TRUE(test::waitUntil([&] { return closed; }));
}

TEST_F(SchoolTeachingPageTest, AFailedReloadKeepsTheListUnderItsErrorAndTheNotReadyText) {
  QWidget window;
  auto* page = new SchoolTeachingPage(course(12), http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return page->instructors()->loaded(); }));
  // The rule answers one request: the second reload below succeeds although the faults are not
  // cleared in between.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/SchoolTeaching/*"), 404, QJsonObject{}));
  runTask(page->instructors()->reload());
  ASSERT_TRUE(page->instructors()->error());
  EXPECT_EQ(*page->instructors()->error(), kSchoolTeachingNotReady);
  // The three rows loaded before the failure are still there, together with the error and its
  // retry button.
  EXPECT_EQ(page->instructors()->items()->size(), 3);
  EXPECT_TRUE(page->instructors()->findChild<QWidget*>(QStringLiteral("schoolTeachingRetry")));
  runTask(page->instructors()->reload());  // the retry: a success clears the error
  EXPECT_FALSE(page->instructors()->error());
}

TEST_F(SchoolTeachingPageTest, AnInstructorIsAddedOnceUnderEveryFault) {
  const QString path = QStringLiteral("/api/Provider/SchoolTeaching/Instructors");
  for (const test::WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    restart();
    QWidget window;
    test::RecordingOverlayHost host(&window);
    auto* page = new SchoolTeachingPage(course(12), http(), &window);
    ASSERT_TRUE(test::waitUntil([&] { return page->instructors()->loaded(); }));
    test::addWriteFault(backend(), f, QStringLiteral("POST"), path);
    // Persian digits with the country prefix: sent as 09…
    runTask(page->addInstructorAs(QStringLiteral("۹۸ ۹۱۲ ۰۰۰ ۰۰۰۵"), true));
    EXPECT_EQ(arrivals(QStringLiteral("POST"), path), sent(f));
    backend().clearFaults();
    // Looks for the normalised number: spaces go, the digits become Latin and the leading 98 turns
    // into 0, so 98 912 000 0005 is stored as 09120000005. It is a lambda because the store has to
    // be read again after the retry.
    const auto held = [&] {
      return backend().store().where(QStringLiteral("school_teaching_instructors"), [](const QJsonObject& r) { return r.value("mobile").toString() == "09120000005"; });
    };
    EXPECT_EQ(held().size(), stored(f) ? 1 : 0);
    // The retry types the same number in its plain form, and it must end up as the same mobile.
    if (!stored(f)) runTask(page->addInstructorAs(QStringLiteral("09120000005"), true));
    ASSERT_EQ(held().size(), 1);  // never twice
    EXPECT_TRUE(held()[0].value("isLead").toBool());
    // Three seeded instructors and the new one. The list has to catch up even when the answer to
    // the write was lost.
    ASSERT_TRUE(test::waitUntil([&] { return page->instructors()->items()->size() == 4; }));
  }
}

TEST_F(SchoolTeachingPageTest, SkillAndInstructorRemovalsUnderEveryFault) {
  for (const test::WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    restart();
    QWidget window;
    test::RecordingOverlayHost host(&window);
    auto* page = new SchoolTeachingPage(course(12), http(), &window);
    page->showTab(2);
    ASSERT_TRUE(test::waitUntil([&] { return page->instructors()->loaded() && page->skills()->loaded(); }));
    // Copied, not referenced: the lists may be replaced by a reload once a removal goes through.
    const SchoolSkill skill = page->skills()->items()->at(0);
    const SchoolInstructor instructor = page->instructors()->items()->at(1);
    // The task passed in has already run as far as its question, because calling the method starts
    // it. The question has to be answered before runTask, which would otherwise wait for a
    // coroutine that is itself waiting for the user.
    const auto remove = [&](auto task) {
      ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
      ASSERT_TRUE(host.answer(true));  // the question confirmed
      runTask(std::move(task));
    };
    test::addWriteFault(backend(), f, QStringLiteral("DELETE"), QStringLiteral("/api/Provider/SchoolTeaching/Skills"));
    remove(page->deleteSkill(skill));
    EXPECT_EQ(arrivals(QStringLiteral("DELETE"), QStringLiteral("/api/Provider/SchoolTeaching/Skills")), sent(f));
    backend().clearFaults();
    test::addWriteFault(backend(), f, QStringLiteral("DELETE"), QStringLiteral("/api/Provider/SchoolTeaching/Instructors"));
    remove(page->removeInstructor(instructor));
    EXPECT_EQ(arrivals(QStringLiteral("DELETE"), QStringLiteral("/api/Provider/SchoolTeaching/Instructors")), sent(f));
    backend().clearFaults();
    // What the server holds: gone when stored, kept otherwise, and the user was told of a failure.
    EXPECT_EQ(backend().store().byId(QStringLiteral("school_teaching_skills"), skill.id).has_value(), !stored(f));
    EXPECT_EQ(backend().store().byId(QStringLiteral("school_teaching_instructors"), instructor.id).has_value(), !stored(f));
    // One check for both removals, which met the same fault: no toast when both were stored, at
    // least one when they were not.
    EXPECT_EQ(host.toasts.isEmpty(), stored(f));
  }
}

TEST_F(SchoolTeachingPageTest, BadMobilesAndBlankSkillsSendNothingAndNewSkillsGoLast) {
  QWidget window;
  test::RecordingOverlayHost host(&window);
  auto* page = new SchoolTeachingPage(course(12), http(), &window);
  page->showTab(2);
  ASSERT_TRUE(test::waitUntil([&] { return page->skills() && page->skills()->loaded(); }));
  // Ten digits instead of eleven, letters, and nothing at all. Each is refused before a request is
  // made, and the user is told by toast.
  for (const QString typed : {QStringLiteral("0912000000"), QStringLiteral("abc"), QString()}) runTask(page->addInstructorAs(typed, false));
  EXPECT_EQ(arrivals(QStringLiteral("POST"), QStringLiteral("/api/Provider/SchoolTeaching/Instructors")), 0);
  ASSERT_FALSE(host.toasts.isEmpty());

  page->editSkill(std::nullopt);
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  Q_EMIT submitOf(host)->pressed();  // confirmed with a blank name: closed, nothing sent
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 0; }));
  EXPECT_EQ(arrivals(QStringLiteral("POST"), QStringLiteral("/api/Provider/SchoolTeaching/Skills")), 0);

  page->editSkill(std::nullopt);
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  auto* field = host.topContent()->findChild<AppTextField*>(QStringLiteral("schoolTeachingSkillName"));
  ASSERT_TRUE(field);
  field->setText(QString(150, QChar(0x0628)));  // cut at 100, the counter says so
  EXPECT_EQ(field->text().size(), 100);
  EXPECT_TRUE(shows(field, QStringLiteral("۱۰۰/۱۰۰")));
  // The outer spaces are trimmed before sending: the store is searched below for the name without
  // them.
  field->setText(QStringLiteral("  دراز کشیدن  "));
  Q_EMIT submitOf(host)->pressed();
  ASSERT_TRUE(test::waitUntil([&] { return page->skills()->items()->size() == 4; }));
  const std::optional<QJsonObject> added =
      backend().store().first(QStringLiteral("school_teaching_skills"), [](const QJsonObject& r) { return r.value("name").toString() == QStringLiteral("دراز کشیدن"); });
  ASSERT_TRUE(added);
  EXPECT_EQ(added->value("sortOrder").toInt(), 4);  // three loaded, whatever their orders
}

TEST_F(SchoolTeachingPageTest, ASkillRenamedThroughItsDialogIsStoredOnceUnderEveryFault) {
  const QString path = QStringLiteral("/api/Provider/SchoolTeaching/Skills");
  const QString renamed = QStringLiteral("نشستن و ماندن");
  for (const test::WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    restart();
    QWidget window;
    test::RecordingOverlayHost host(&window);
    window.resize(400, 800);
    auto* page = new SchoolTeachingPage(course(12), http(), &window);
    page->resize(400, 800);
    window.show();
    page->showTab(2);
    ASSERT_TRUE(test::waitUntil([&] { return page->skills() && page->skills()->loaded(); }));
    const SchoolSkill skill = page->skills()->items()->at(0);
    // Counted before the rename, so that a rename stored as a new skill would show up as one row
    // more.
    const qsizetype skills = rows(QStringLiteral("school_teaching_skills"), QStringLiteral("schoolCourseId"), 12);
    // The card as drawn on screen: the press that opens its dialog.
    AppCard* card = nullptr;
    // The assignment inside the condition is intended: it waits until the list has built this
    // skill's card and leaves the pointer in card.
    ASSERT_TRUE(test::waitUntil([&] { return (card = page->skills()->findChild<AppCard*>(QStringLiteral("schoolTeachingSkill_%1").arg(skill.id))); }));
    Q_EMIT card->tapped();
    ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
    auto* field = host.topContent()->findChild<AppTextField*>(QStringLiteral("schoolTeachingSkillName"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), skill.name);
    field->setText(renamed);
    test::addWriteFault(backend(), f, QStringLiteral("POST"), path);
    AppButton* submit = submitOf(host);
    Q_EMIT submit->pressed();
    Q_EMIT submit->pressed();  // pressed again while it runs: nothing more is sent
    // The layer is checked first because the button belongs to the dialog. Once the dialog has
    // closed, submit must not be touched, and the short circuit sees to that.
    ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 0 || !submit->isLoading(); }));
    EXPECT_EQ(arrivals(QStringLiteral("POST"), path), sent(f));
    backend().clearFaults();
    // The optional is read without a check: a rename leaves the row in place, so the id is
    // expected to be found under every fault.
    const auto held = [&] { return backend().store().byId(QStringLiteral("school_teaching_skills"), skill.id)->value("name").toString(); };
    EXPECT_EQ(held() == renamed, stored(f));
    if (stored(f)) {
      // Held: the dialog is gone, nobody is told of a failure, the list shows the new name.
      EXPECT_EQ(host.layerCount(), 0);
      EXPECT_TRUE(host.toasts.isEmpty());
    } else {
      // Not held: the user is told, and the dialog keeps the name for the next press.
      ASSERT_EQ(host.layerCount(), 1);
      EXPECT_FALSE(host.toasts.isEmpty());
      EXPECT_EQ(field->text(), renamed);
      EXPECT_EQ(page->skills()->items()->at(0).name, skill.name);
      // The same dialog is confirmed again without typing, which shows that the failed press left
      // it usable.
      Q_EMIT submitOf(host)->pressed();
      ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 0; }));
      EXPECT_EQ(held(), renamed);
    }
    EXPECT_EQ(page->skills()->items()->at(0).name, renamed);
    EXPECT_EQ(rows(QStringLiteral("school_teaching_skills"), QStringLiteral("schoolCourseId"), 12), skills);  // renamed, never added
  }
}

TEST_F(SchoolTeachingPageTest, TheAddDialogKeepsWhatWasTypedUntilTheInstructorIsStored) {
  QWidget window;
  test::RecordingOverlayHost host(&window);
  auto* page = new SchoolTeachingPage(course(12), http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return page->instructors()->loaded(); }));
  page->addInstructor();
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  auto* mobile = host.topContent()->findChild<AppTextField*>(QStringLiteral("schoolTeachingInstructorMobile"));
  auto* lead = host.topContent()->findChild<QCheckBox*>(QStringLiteral("schoolTeachingInstructorLead"));
  ASSERT_TRUE(mobile && lead);
  mobile->setText(QStringLiteral("۰۹۱۲۰۰۰۰۰۰"));  // one digit short: refused, nothing sent, still open
  Q_EMIT submitOf(host)->pressed();
  // Checked without waiting, since a number refused before sending needs no answer from the
  // server.
  EXPECT_EQ(host.layerCount(), 1);
  mobile->setText(QStringLiteral("۰۹۱۲۰۰۰۰۰۰۵"));
  lead->setChecked(true);
  test::addWriteFault(backend(), test::WriteFault::BadGateway, QStringLiteral("POST"), QStringLiteral("/api/Provider/SchoolTeaching/Instructors"));
  Q_EMIT submitOf(host)->pressed();
  ASSERT_TRUE(test::waitUntil([&] { return !submitOf(host)->isLoading(); }));
  ASSERT_EQ(host.layerCount(), 1);
  // The field itself turns Persian digits into Latin ones, so the text kept after the failure is
  // not letter for letter what was set.
  EXPECT_EQ(mobile->text(), QStringLiteral("09120000005"));
  EXPECT_TRUE(lead->isChecked());
  // One toast for the number that was too short and one for the failed request.
  EXPECT_EQ(host.toasts.size(), 2);
  backend().clearFaults();
  Q_EMIT submitOf(host)->pressed();
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 0; }));
  const auto held = backend().store().where(QStringLiteral("school_teaching_instructors"), [](const QJsonObject& r) { return r.value("mobile").toString() == "09120000005"; });
  ASSERT_EQ(held.size(), 1);
  EXPECT_TRUE(held[0].value("isLead").toBool());
  // The failed POST and the one after it; the short number added none.
  EXPECT_EQ(arrivals(QStringLiteral("POST"), QStringLiteral("/api/Provider/SchoolTeaching/Instructors")), 2);
}

TEST_F(SchoolTeachingPageTest, ThousandRatingsKeepAScreenfulOfRows) {
  QWidget window;
  window.resize(400, 800);
  CompanionSchoolCourse c;
  c.id = 14;
  auto* page = new SchoolTeachingPage(c, http(), &window);
  page->resize(400, 800);
  window.show();
  page->showTab(3);
  ASSERT_TRUE(test::waitUntil([&] { return page->rates()->loaded(); }, std::chrono::seconds(10)));
  EXPECT_EQ(page->rates()->itemCount(), 1000);
  AppAdaptiveList* list = page->rates()->list();
  ASSERT_TRUE(list);
  // 1000 items but fewer than 40 row widgets: rows are built for what the viewport needs. This
  // depends on the fixed 800 pixel height and on the window being shown above.
  EXPECT_LT(list->rowViewCount(), 40);
}

// --- the schedule sheet ---

class SchoolScheduleSheetTest : public SchoolTeachingTest {
 protected:
  // Course 13's days laid out anew, a month ahead.
  SchoolScheduleSheet* filled(QWidget* window) {
    auto* sheet = new SchoolScheduleSheet(course(13), http(), nullptr, window);
    // Every day new, so a save that did not arrive cannot look held.
    while (!sheet->days().isEmpty()) sheet->removeDay(0);
    const QDate today = tehranToday(Clock::system());
    // The loop ends by the size of the list, not by k, so a date that was refused would simply be
    // followed by the next one. With a need of 4 and none refused, the days are 30 to 33 days from
    // today in Tehran.
    for (int k = 30; sheet->days().size() < sheet->need(); ++k) sheet->addDate(today.addDays(k));
    return sheet;
  }
};

TEST_F(SchoolScheduleSheetTest, AnEndNotAfterItsStartStopsTheSave) {
  QWidget window;
  SchoolScheduleSheet* sheet = filled(&window);
  ASSERT_GT(sheet->need(), 0);
  EXPECT_TRUE(sheet->canSave());
  // The flag picks the side: true sets the start, false the end. Setting a start also moves the
  // end, here beyond midnight, so as a time of day it falls before the start.
  sheet->setTime(0, true, {23, 30});  // the default end wraps past midnight
  EXPECT_LT(sheet->days()[0].end.minutes(), sheet->days()[0].start.minutes());
  EXPECT_FALSE(sheet->canSave());
  auto* problem = sheet->findChild<AppText*>(QStringLiteral("schoolScheduleDayProblem"));
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->text(), kSchoolEndBeforeStart);
  sheet->setTime(0, true, {9, 0});
  sheet->setTime(0, false, {8, 0});  // a new end leaves the start alone
  EXPECT_EQ(sheet->days()[0].start, (SchoolClockTime{9, 0}));
  EXPECT_FALSE(sheet->canSave());
  // 10:15 is after the 9:00 start, which is enough to allow the save again.
  sheet->setTime(0, false, {10, 15});
  EXPECT_TRUE(sheet->canSave());
  runTask(sheet->save());
  // One PUT in all: changing the times, valid or not, sends nothing by itself.
  EXPECT_EQ(arrivals(QStringLiteral("PUT"), QStringLiteral("/api/Provider/SchoolCourseSession/Schedule")), 1);
  // Past the limit and twice the same date are refused.
  const QList<SchoolScheduleDay> before = sheet->days();
  sheet->addDate(before[0].date);
  // The whole lists are compared, so a refused date may not alter or reorder the days either.
  EXPECT_EQ(sheet->days(), before);
}

TEST_F(SchoolScheduleSheetTest, SavedOnceUnderEveryFault) {
  const QString path = QStringLiteral("/api/Provider/SchoolCourseSession/Schedule");
  for (const test::WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    restart();
    QWidget window;
    SchoolScheduleSheet* sheet = filled(&window);
    const qsizetype chosen = sheet->days().size();
    test::addWriteFault(backend(), f, QStringLiteral("PUT"), path);
    runTask(sheet->save());
    EXPECT_EQ(arrivals(QStringLiteral("PUT"), path), sent(f));
    EXPECT_EQ(sheet->error().has_value(), !stored(f));
    backend().clearFaults();
    if (!stored(f)) {
      EXPECT_EQ(sheet->days().size(), chosen);  // the list stays for the next try
      runTask(sheet->save());
      EXPECT_FALSE(sheet->error());
    }
    // Read back from the server rather than from the sheet, whose own list would look right even
    // if nothing had been stored.
    const CompanionSchoolCourse after = course(13);
    int future = 0;
    for (const SchoolSession& s : after.sessions)
      for (const SchoolScheduleDay& d : sheet->days()) future += s.sessionDate.date() == d.date ? 1 : 0;
    EXPECT_EQ(future, chosen);  // each day once
  }
}

// --- the progress sheet ---

class SchoolProgressSheetTest : public SchoolTeachingTest {
 protected:
  // Just the enrolment id and a name, so a test can also make an entry for an enrolment the server
  // does not have.
  static SchoolRosterEntry pet(qint64 id) {
    SchoolRosterEntry e;
    e.reserveId = id;
    e.petName = QStringLiteral("بلک");
    return e;
  }
};

TEST_F(SchoolProgressSheetTest, ScoresSavedOnceUnderEveryFault) {
  const QString path = QStringLiteral("/api/Provider/SchoolTeaching/Progress");
  for (const test::WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    restart();
    QWidget window;
    auto* sheet = new SchoolProgressSheet(course(12), std::nullopt, {pet(1312)}, http(), &window);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->skills().has_value(); }));
    // The arguments are the enrolment, the skill and the stars.
    sheet->score(1312, 1, 4);
    sheet->score(1312, 3, 2);
    const qsizetype before = rows(QStringLiteral("school_teaching_progress"), QStringLiteral("schoolReserveId"), 1312);
    test::addWriteFault(backend(), f, QStringLiteral("POST"), path);
    runTask(sheet->save());
    EXPECT_EQ(arrivals(QStringLiteral("POST"), path), sent(f));
    EXPECT_EQ(sheet->error().has_value(), !stored(f));
    EXPECT_EQ(sheet->scoreOf(1312, 1), 4);  // the stars stay
    backend().clearFaults();
    if (!stored(f)) runTask(sheet->save());
    // Two skills were scored, so two rows are added, whether they came with the first save or the
    // second. A skill without stars adds none.
    EXPECT_EQ(rows(QStringLiteral("school_teaching_progress"), QStringLiteral("schoolReserveId"), 1312), before + 2);
  }
}

TEST_F(SchoolProgressSheetTest, StarsAndMarksTakeTheKeyboardAndKeepFocusAcrossRedraws) {
  QWidget window;
  window.resize(600, 800);
  auto* sheet = new SchoolProgressSheet(course(12), std::nullopt, {pet(1312)}, http(), &window);
  sheet->resize(600, 800);
  window.show();
  // Keyboard focus needs a window that is really on screen and active; without this the focus
  // checks below could fail for reasons unrelated to the sheet.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  ASSERT_TRUE(test::waitUntil([&] { return sheet->skills().has_value(); }));
  const QString name = QStringLiteral("schoolProgressStars_1312_1");
  // Looked up anew on each use, because a redraw may replace the row's widget and a pointer kept
  // from before could dangle. The visibility check passes over rows that are no longer shown.
  const auto stars = [&] {
    for (QWidget* w : sheet->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    // The cast gives both returns the same type, which the lambda's deduced return type requires.
    return static_cast<QWidget*>(nullptr);
  };
  ASSERT_TRUE(test::waitUntil([&] { return stars() != nullptr; }));
  EXPECT_EQ(stars()->focusPolicy(), Qt::StrongFocus);
  stars()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(stars(), Qt::Key_4);  // a digit picks that star
  EXPECT_EQ(sheet->scoreOf(1312, 1), 4);
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == stars(); }));  // the redraw keeps the focus on the same row
  // Keys go where the focus is, and it stays on the row after each redraw.
  const auto press = [&](Qt::Key key) {
    // Sent to whatever has the focus, not to the row directly. If a redraw lost the focus, the
    // next key would miss the stars and the score would show it.
    QTest::keyClick(QApplication::focusWidget(), key);
    return test::waitUntil([&] { return QApplication::focusWidget() == stars(); });
  };
  ASSERT_TRUE(press(Qt::Key_Left));  // right to left: the left arrow adds one
  EXPECT_EQ(sheet->scoreOf(1312, 1), 5);
  // Two presses to the right take the score from 5 to 4 and then to 3.
  ASSERT_TRUE(press(Qt::Key_Right));
  ASSERT_TRUE(press(Qt::Key_Right));
  EXPECT_EQ(sheet->scoreOf(1312, 1), 3);
  EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == stars(); }));

  // A mark pressed by the keyboard leaves the focus on that pet's button after the redraw.
  delete sheet;
  SchoolSession session;
  session.id = 1;
  auto* attendance = new SchoolAttendanceSheet(course(12), session, http(), &window);
  attendance->resize(600, 800);
  attendance->show();
  ASSERT_TRUE(test::waitUntil([&] { return attendance->roster().has_value(); }));
  // The n-th visible button stands for the n-th pet of the roster. The result is null while fewer
  // rows are drawn, so it is waited for before use.
  const auto present = [&](int row) {
    QList<QWidget*> shown;
    for (QWidget* w : attendance->findChildren<QWidget*>(QStringLiteral("schoolAttendancePresent")))
      if (w->isVisible()) shown.append(w);
    return row < shown.size() ? shown[row] : nullptr;
  };
  // Ties row 1 to pet 1302, whose presence is checked after the key press.
  ASSERT_EQ(attendance->roster()->at(1).reserveId, 1302);
  ASSERT_TRUE(test::waitUntil([&] { return present(1) != nullptr; }));
  present(1)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(present(1), Qt::Key_Space);
  EXPECT_EQ(attendance->presence(1302), true);
  EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == present(1); }));
}

TEST_F(SchoolProgressSheetTest, PetsSavedBeforeAFailureAreNotSentAgain) {
  QWidget window;
  // The second enrolment does not exist: its POST is refused after the first pet is stored.
  auto* sheet = new SchoolProgressSheet(course(12), std::nullopt, {pet(1311), pet(9999)}, http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->skills().has_value(); }));
  sheet->score(1311, 1, 5);
  sheet->score(9999, 1, 3);
  const qsizetype before = rows(QStringLiteral("school_teaching_progress"), QStringLiteral("schoolReserveId"), 1311);
  runTask(sheet->save());
  ASSERT_TRUE(sheet->error());
  // A sheet still marked as saving after the failure could not take the second save.
  EXPECT_FALSE(sheet->saving());
  runTask(sheet->save());
  // The second save fails again on 9999, yet 1311 stays on record as saved and is skipped.
  EXPECT_EQ(sheet->savedPets(), QSet<qint64>{1311});
  // One row more, not two, although save() ran twice with the same stars.
  EXPECT_EQ(rows(QStringLiteral("school_teaching_progress"), QStringLiteral("schoolReserveId"), 1311), before + 1);
}

// --- the report sheet ---

class SchoolReportSheetTest : public SchoolTeachingTest {
 protected:
  CompanionSchoolReserve reserve(qint64 id) {
    CompanionSchoolReserve r;
    r.id = id;
    r.petName = QStringLiteral("بلک");
    return r;
  }
};

TEST_F(SchoolReportSheetTest, BlocksFollowTheReportAndTheCourse) {
  CompanionSchoolCourse c = course(12);
  QWidget window;
  struct Case {
    qint64 reserve;
    bool certificateOn;
    bool certificateCard, issue, score;
  };
  // 1311 already has a certificate, so its card is shown and issuing is not offered. 1312 has
  // none: issuing is offered while the course gives certificates and disappears when it does not,
  // with scoring unaffected. 1313 gets none of the three blocks.
  for (const Case& k : {Case{1311, true, true, false, true}, Case{1312, true, false, true, true}, Case{1312, false, false, false, true},
                        Case{1313, true, false, false, false}}) {
    SCOPED_TRACE(k.reserve);
    c.certificateEnabled = k.certificateOn;
    auto* sheet = new SchoolReportSheet(c, reserve(k.reserve), http(), &window);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->report().has_value(); }));
    // The report is set before its blocks are necessarily built; this lets pending events run so
    // that the lookups see the finished sheet.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("schoolReportCertificate")) != nullptr, k.certificateCard);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("schoolReportIssue")) != nullptr, k.issue);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("schoolReportScore")) != nullptr, k.score);
  }
  SchoolReport r;
  r.sessionCount = 4;
  EXPECT_EQ(schoolReportBadges(r), (QList<QString>{QStringLiteral("جلسه‌ها ۴")}));
  // The attendance badge depends on there being rows, not on the percentage alone. Before this
  // only the session count was shown; now 85.5 appears as 86 percent in the last badge.
  r.attendance.append(SchoolAttendanceRow{});
  r.attended = 3;
  r.absent = 1;
  r.attendancePercent = 85.5;
  EXPECT_EQ(schoolReportBadges(r).last(), QStringLiteral("حضور ۸۶٪"));
}

TEST_F(SchoolReportSheetTest, OneCertificateUnderEveryFault) {
  const QString path = QStringLiteral("/api/Provider/SchoolTeaching/Certificate");
  for (const test::WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    restart();
    QWidget window;
    auto* sheet = new SchoolReportSheet(course(12), reserve(1312), http(), &window);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->report().has_value(); }));
    test::addWriteFault(backend(), f, QStringLiteral("POST"), path);
    // Issuing includes reading the report again, so its certificate can be checked as soon as the
    // task is done.
    runTask(sheet->issue());
    EXPECT_EQ(arrivals(QStringLiteral("POST"), path), sent(f));
    EXPECT_FALSE(sheet->issuing());
    // The report read after the answer tells whether it exists; only then is the button gone.
    EXPECT_EQ(sheet->report()->certificate.has_value(), stored(f));
    backend().clearFaults();
    // Tried again only where the report shows no certificate. After a lost answer the report
    // already has one, and a second request is not needed.
    if (!stored(f)) runTask(sheet->issue());
    EXPECT_TRUE(sheet->report()->certificate.has_value());
    // Counted in the store, because the report holds at most one certificate and could not reveal
    // a duplicate.
    EXPECT_EQ(rows(QStringLiteral("school_teaching_certificates"), QStringLiteral("schoolReserveId"), 1312), 1);
  }
}

}  // namespace
}  // namespace brivel
