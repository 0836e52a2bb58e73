// Scenes of the school panel (--account school): the enrolments page with a status chosen, an
// enrolment's sheet over "/school/reserves", the finance page's two tabs over "/school/finance",
// the schools list with no school or no match over "/school", the gallery over
// "/school/detail/1", each step of the wizard over "/school/wizard[?id=]", and each step of the
// course editor with its session, video and pets sheets over "/school/courses/<id>".
#include "app/features/companion/data/companion_school_repository.h"
#include "app/core/widgets/app_search_field.h"
#include "app/features/companion/presentation/pages/companion_school_page.h"
#include "app/features/companion/presentation/pages/school_course_editor_page.h"
#include "app/features/companion/presentation/widgets/school_course_sheets.h"
#include "app/core/network/dio_client.h"
#include "app/features/companion/presentation/widgets/school_attendance_sheet.h"
#include "app/features/companion/presentation/pages/school_teaching_page.h"
#include "app/features/companion/presentation/widgets/school_teaching_sheets.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include "app/features/companion/presentation/pages/companion_school_wizard_page.h"
#include "app/features/companion/presentation/pages/companion_schools_page.h"
#include "app/features/companion/presentation/pages/school_finance_page.h"
#include "app/features/companion/presentation/widgets/venue_gallery_sheet.h"
#include "app/features/companion/presentation/pages/school_reserves_page.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Waits up to 10 seconds for the enrolments page to exist and finish loading, then skips the coach
// tours so they don't cover the picture. Returns null when the page is missing or still loading.
SchoolReservesPage* schoolReadyReserves(const SceneContext& context) {
  SchoolReservesPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<SchoolReservesPage*>();
    return page && !page->model()->loading();
  }, 10000);
  skipCoachTours();
  // Checked again because the wait can also end by timeout, with a page found but not yet loaded.
  return page && !page->model()->loading() ? page : nullptr;
}

// Chooses a status on the page's model, as opposed to filtering here, so the list shown is the one
// the model fetches for it.
std::optional<QString> schoolReservesStatus(const SceneContext& context, SchoolReserveStatus status) {
  SchoolReservesPage* page = schoolReadyReserves(context);
  if (!page) return QStringLiteral("open the enrolments (--account school --location /school/reserves)");
  page->model()->setStatus(status);
  // Waits on refreshing(), not loading(): the first load is already over by now, and the change of
  // status is followed through this second flag.
  spinUntil([&] { return !page->model()->refreshing(); }, 8000);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

// Opens the sheet of one fixed enrolment, number 110. The development data must list it under the
// status the page opens with, or the scene ends with a reason.
std::optional<QString> schoolReserveSheet(const SceneContext& context) {
  SchoolReservesPage* page = schoolReadyReserves(context);
  if (!page) return QStringLiteral("open the enrolments (--account school --location /school/reserves)");
  for (const CompanionSchoolReserve& reserve : page->model()->items()) {
    if (reserve.id != 110) continue;
    page->openSheet(reserve);
    // Matching the code as well as the sheet's type means that a sheet open for another enrolment
    // doesn't end the wait.
    spinUntil([&] {
      auto* sheet = context.root->findChild<SchoolReserveSheet*>();
      return sheet && sheet->reserve().reserveCode == QStringLiteral("SC-110");
    }, 8000);
    spinUntil([] { return false; }, 800);
    return std::nullopt;
  }
  return QStringLiteral("enrolment 110 is not listed");
}

// Tab 0 is the income and tab 1 the settlements, as the scene table below passes them. The tab is
// set only once the data has arrived.
std::optional<QString> schoolFinanceTab(const SceneContext& context, int tab) {
  SchoolFinancePage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<SchoolFinancePage*>();
    return page && page->data().has_value();
  }, 10000);
  // Tests the data again, since a page that timed out without it would otherwise go on to be
  // pictured half empty.
  if (!page || !page->data()) return QStringLiteral("open the school finance (--account school --location /school/finance)");
  skipCoachTours();
  page->setTab(tab);
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

// Types a search into the loaded list. The account must have schools for this to differ from the
// scene with none.
std::optional<QString> schoolsNoMatch(const SceneContext& context) {
  CompanionSchoolsPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<CompanionSchoolsPage*>();
    return page && !page->loading();
  }, 10000);
  if (!page || !page->searchField()) return QStringLiteral("open the schools (--account school --location /school)");
  skipCoachTours();
  page->searchField()->setText(QStringLiteral("مدرسه\u200cای که نیست"));
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

std::optional<QString> schoolsNone(const SceneContext& context) {
  // The account's schools gone: the list's own empty state.
  for (const QJsonObject& row : context.backend.store().all(QStringLiteral("schools")))
    context.backend.store().remove(QStringLiteral("schools"), row.value(QStringLiteral("id")).toInteger());
  CompanionSchoolsPage* page = nullptr;
  // The assignment sits inside the condition, and the && stops at a null page, so loading() is
  // asked only of a page that was found.
  spinUntil([&] { return (page = context.root->findChild<CompanionSchoolsPage*>()) && !page->loading(); }, 10000);
  if (!page) return QStringLiteral("open the schools (--account school --location /school)");
  // The page may have read its rows before they were removed from the store, so it has to load
  // again to see the empty list.
  page->load();
  spinUntil([&] { return page->schools().isEmpty(); }, 8000);
  skipCoachTours();
  spinUntil([] { return false; }, 400);
  return std::nullopt;
}

// Opens the gallery through the page's own button, so the school must be loaded first. The button
// is found by object name, and a page without it gives a reason of its own.
std::optional<QString> schoolGallery(const SceneContext& context) {
  CompanionSchoolPage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<CompanionSchoolPage*>()) && page->school(); }, 10000);
  if (!page) return QStringLiteral("open a school (--account school --location /school/detail/1)");
  auto* button = page->findChild<QWidget*>(QStringLiteral("schoolPageGallery"));
  if (!button) return QStringLiteral("the school page has no gallery button");
  skipCoachTours();
  // Calls the member by name through Qt's meta-object system, so the button's concrete class is
  // not needed here. A renamed "pressed" would still compile and only fail when run.
  QMetaObject::invokeMethod(button, "pressed");
  // Searches from the window, not from the root, so a sheet placed beside the root in the window
  // is found too.
  spinUntil([&] {
    auto* sheet = context.root->window()->findChild<VenueGallerySheet*>();
    return sheet && !sheet->loading();
  }, 8000);
  spinUntil([] { return false; }, 800);
  return std::nullopt;
}

// A new school filled in step by step up to `step`; an edit just moves there.
std::optional<QString> schoolWizardStep(const SceneContext& context, int step) {
  CompanionSchoolWizardPage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<CompanionSchoolWizardPage*>()) && !page->loading(); }, 10000);
  if (!page) return QStringLiteral("open the wizard (--account school --location /school/wizard?id=1)");
  skipCoachTours();
  page->goTo(step);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// The shared start of the course scenes. It returns null unless the editor is there and loaded, so
// the callers can use the page after one check. A loaded editor may still have no course, which
// the sheet scenes test themselves.
CompanionSchoolCoursePage* readyCourseEditor(const SceneContext& context) {
  CompanionSchoolCoursePage* page = nullptr;
  spinUntil([&] { return (page = context.root->findChild<CompanionSchoolCoursePage*>()) && !page->loading(); }, 10000);
  skipCoachTours();
  return page && !page->loading() ? page : nullptr;
}

// The course editor moved to `step`; a new course is named and priced first so it can pass.
std::optional<QString> schoolCourseStep(const SceneContext& context, int step) {
  CompanionSchoolCoursePage* page = readyCourseEditor(context);
  if (!page) return QStringLiteral("open the course editor (--account school --location /school/courses/11?schoolId=1)");
  // A course id of 0 marks a new course. At step 1 its form is left blank for the picture; for
  // step 2 and later the name, price and type are filled in before moving on. An existing course
  // keeps its own values.
  if (page->courseId() == 0 && step > 1) {
    page->setName(QStringLiteral("دوره‌ی تازه‌ی ویدیویی"));
    // Passed as text with its grouping comma, the way it would stand in the field.
    page->setPrice(QStringLiteral("150,000"));
    page->selectType(SchoolCourseType::video);
  }
  page->goTo(step);
  // Moving to a step can leave the page busy, so the picture waits for that to end, and then for
  // the short pause below.
  spinUntil([&] { return !page->busy(); }, 8000);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// Needs an existing course: the editor of a new one has no course() and ends here with a reason.
std::optional<QString> schoolCourseSessionSheet(const SceneContext& context) {
  CompanionSchoolCoursePage* page = readyCourseEditor(context);
  if (!page || !page->course()) return QStringLiteral("open a course (--account school --location /school/courses/13?schoolId=1)");
  page->goTo(3);
  // The session sheet belongs to step 3, so the scene waits until the page reports that step
  // before it touches the session fields.
  spinUntil([&] { return page->step() == 3; }, 8000);
  page->setSessionCount(QStringLiteral("9"));
  page->editSession();
  spinUntil([&] { return context.root->window()->findChild<SchoolSessionSheet*>() != nullptr; }, 4000);
  // The wait above only tells that a sheet came, so it is looked up again for its pointer. next()
  // is called with nothing typed into the sheet by this scene.
  if (auto* sheet = context.root->window()->findChild<SchoolSessionSheet*>()) sheet->next();
  spinUntil([] { return false; }, 800);
  return std::nullopt;
}

// The video sheet with a file chosen; with `uploading`, its upload under way (the stand-in reads
// the body slowly) and the picture taken mid-flight.
std::optional<QString> schoolCourseVideoSheet(const SceneContext& context, bool uploading = false) {
  CompanionSchoolCoursePage* page = readyCourseEditor(context);
  if (!page || !page->course()) return QStringLiteral("open a video course (--account school --location /school/courses/11?schoolId=1)");
  page->goTo(3);
  spinUntil([&] { return page->step() == 3; }, 8000);
  // One fixed name in the temporary folder, so repeated runs overwrite the same file instead of
  // leaving a new one each time.
  static const QString path = QDir::temp().filePath(QStringLiteral("brivel-snapshot-lesson.mp4"));
  // Opening for writing creates or empties the file, and resize then gives it its length. The
  // content is not real video; 1024 bytes are enough to show a chosen file.
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("no temporary file");
  file.resize(1024);
  file.close();
  page->editVideo();
  SchoolVideoSheet* sheet = nullptr;
  spinUntil([&] { return (sheet = context.root->window()->findChild<SchoolVideoSheet*>()) != nullptr; }, 4000);
  if (!sheet) return QStringLiteral("the video sheet did not open");
  // The upload scene needs a file big enough to be caught halfway, so it is written again at 3
  // MiB. This has to come before chooseFile, so that the sheet is given the file at its final
  // size.
  if (uploading) {
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("no temporary file");
    file.resize(3 * 1024 * 1024);
    file.close();
  }
  sheet->chooseFile(path);
  spinUntil([] { return false; }, 600);
  if (!uploading) return std::nullopt;
  // The rule must be in place before next() starts the upload. At 1024 KiB a second the 3072 KiB
  // take about 3 seconds, which leaves time to take the picture.
  backend::FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/FileUpload");
  slow.readKiBps = 1024;
  context.backend.addFault(slow);
  // Static, because this function returns while the upload is still running, and a local task
  // object would be destroyed at that point.
  static QCoro::Task<void> running;
  running = sheet->next();
  // At the slowed rate, 0.3 of the file is reached after roughly 0.9 seconds, well inside the
  // limit of 8 seconds.
  if (!spinUntil([&] { return sheet->uploading() && sheet->progress() > 0.3; }, 8000)) return QStringLiteral("the upload did not get under way");
  // Kept short: about 1.2 seconds of the 3 have passed when the picture is taken. A much longer
  // pause would show a finished upload.
  spinUntil([] { return false; }, 300);
  *context.picture = context.root->grab().toImage();
  return std::nullopt;
}

// The pets sheet opens from step 4 of an existing course. The scene waits for that step, then for
// the sheet to have finished loading its list.
std::optional<QString> schoolCoursePets(const SceneContext& context) {
  CompanionSchoolCoursePage* page = readyCourseEditor(context);
  if (!page || !page->course()) return QStringLiteral("open a course (--account school --location /school/courses/14?schoolId=1)");
  page->goTo(4);
  spinUntil([&] { return page->step() == 4; }, 8000);
  page->editPets();
  spinUntil([&] {
    auto* sheet = context.root->window()->findChild<SchoolCoursePetsSheet*>();
    return sheet && !sheet->loading();
  }, 8000);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// Session 1 of course 12 (marked present, absent and not at all) over the school page.
std::optional<QString> schoolAttendance(const SceneContext& context) {
  // The session is built by hand and not read from the page, so only the fields set here are known
  // to the sheet. The ids must match a session in the development data for a roster to come back.
  SchoolSession session;
  session.id = 1;
  session.schoolCourseId = 12;
  // The offset is in seconds: 12600 is 3 hours 30 minutes, so this midnight is 20:30 UTC on 9
  // January. Fixing the zone keeps the date the same on any machine.
  session.sessionDate = QDateTime(QDate(2025, 1, 10), QTime(0, 0), QTimeZone(12600));
  session.startTime = QStringLiteral("10:00");
  showSchoolAttendanceSheet(context.root, CompanionSchoolCourse{}, session, DioClient::instance().httpClient());
  // Either outcome ends the wait, so a failed request is pictured as the sheet's error.
  spinUntil([&] {
    auto* sheet = context.root->window()->findChild<SchoolAttendanceSheet*>();
    return sheet && (sheet->roster() || sheet->error());
  }, 8000);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// Loads a course and waits for it, so that scenes written as plain functions can use a coroutine's
// result. A failed or late load gives an empty course that carries only the id.
CompanionSchoolCourse sceneCourse(qint64 id) {
  CompanionSchoolRepository schools(DioClient::instance().httpClient());
  // Static so that the lambda below can reach it without a capture. It outlives the call, and so
  // must be reset each time, or a second call would at once return the course of the first.
  static std::optional<CompanionSchoolCourse> got;
  got.reset();
  // The repository and id are passed as parameters because a coroutine copies those into its own
  // frame. Captures would live in the temporary lambda, which is gone after this statement while
  // the load may still be suspended.
  [](CompanionSchoolRepository* repo, qint64 courseId) -> QCoro::Task<void> {
    try {
      got = co_await repo->loadCourse(courseId);
    } catch (...) {
      // Storing an empty course on failure still gives the wait below a value, so it ends at once
      // and not after 8 seconds.
      got = CompanionSchoolCourse{};
    }
  }(&schools, id);
  spinUntil([] { return got.has_value(); }, 8000);
  CompanionSchoolCourse course = got.value_or(CompanionSchoolCourse{});
  // Set even when nothing was loaded, so the sheet or page opened with this course still asks for
  // the right one.
  course.id = id;
  return course;
}

// The teaching page over course 12 (or `courseId`) on one tab.
std::optional<QString> schoolTeaching(const SceneContext& context, int tab, qint64 courseId = 12) {
  // Opens the page directly over whatever is shown, so these scenes don't depend on the location.
  // The course is loaded first, because the page takes it as an argument.
  SchoolTeachingPage::open(context.root, sceneCourse(courseId), DioClient::instance().httpClient());
  SchoolTeachingPage* page = nullptr;
  spinUntil([&] { return (page = context.root->window()->findChild<SchoolTeachingPage*>()) != nullptr; }, 8000);
  if (!page) return QStringLiteral("the teaching page did not open");
  page->showTab(tab);
  // The four lists have different types, so each is cast to the base they share; the conditional
  // operator needs one common type. Only the list of the chosen tab is waited for. Any tab other
  // than 0, 1 or 2 means the rates.
  spinUntil([&] {
    SchoolTeachingList* list = tab == 0 ? static_cast<SchoolTeachingList*>(page->instructors())
                               : tab == 1 ? static_cast<SchoolTeachingList*>(page->waitlist())
                               : tab == 2 ? static_cast<SchoolTeachingList*>(page->skills())
                                          : static_cast<SchoolTeachingList*>(page->rates());
    return list && (list->loaded() || list->error());
  }, 8000);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// The skills tab with the rename dialog of its first skill open.
std::optional<QString> schoolTeachingSkillEdit(const SceneContext& context) {
  // Reuses the skills tab scene and passes its reason on. Success there means that the page was
  // found, which the lookup below relies on.
  if (std::optional<QString> failed = schoolTeaching(context, 2)) return failed;
  SchoolTeachingPage* page = context.root->window()->findChild<SchoolTeachingPage*>();
  // The list may be absent after a failed load or present with nothing in it; both are ruled out
  // before the first skill is read.
  if (!page->skills()->items() || page->skills()->items()->isEmpty()) return QStringLiteral("no skill to rename");
  page->editSkill(page->skills()->items()->at(0));
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// Uses course 13, and its sheet must have days for the time message to show. With none, the sheet
// is pictured as it opened.
std::optional<QString> schoolSchedule(const SceneContext& context) {
  showSchoolScheduleSheet(context.root, sceneCourse(13), DioClient::instance().httpClient());
  SchoolScheduleSheet* sheet = nullptr;
  spinUntil([&] { return (sheet = context.root->window()->findChild<SchoolScheduleSheet*>()) != nullptr; }, 8000);
  if (!sheet) return QStringLiteral("the schedule sheet did not open");
  // The end of the first day is set to its own start. A day from 10:00 to 12:00 becomes 10:00 to
  // 10:00, which is enough for the message.
  if (!sheet->days().isEmpty()) sheet->setTime(0, false, sheet->days()[0].start);  // the end-before-start line
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// Builds two roster entries by hand, so the sheet lists two pets without the attendance being
// loaded first. The skills do come from the server, and the scores can only be given after them.
std::optional<QString> schoolProgress(const SceneContext& context) {
  SchoolRosterEntry a;
  a.reserveId = 1311;
  a.petName = QStringLiteral("بلک");
  SchoolRosterEntry b;
  b.reserveId = 1312;
  b.petName = QStringLiteral("پاپی");
  SchoolSession session;
  session.id = 1;
  showSchoolProgressSheet(context.root, sceneCourse(12), session, {a, b}, DioClient::instance().httpClient());
  SchoolProgressSheet* sheet = nullptr;
  // Waits for the skills or an error, not just for the sheet, because the scores below refer to
  // skills.
  spinUntil([&] { return (sheet = context.root->window()->findChild<SchoolProgressSheet*>()) && (sheet->skills() || sheet->error()); }, 8000);
  if (!sheet) return QStringLiteral("the progress sheet did not open");
  // Both scores go to entry 1311, so the picture has one pet with marks and one, 1312, without
  // any.
  sheet->score(1311, 1, 4);
  sheet->score(1311, 3, 2);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

// Serves two scenes that differ only in the enrolment: 1311 for the report and 1312 for issuing.
// The pet's name is set by hand and is the same in both.
std::optional<QString> schoolReport(const SceneContext& context, qint64 reserveId) {
  CompanionSchoolReserve reserve;
  reserve.id = reserveId;
  reserve.petName = QStringLiteral("بلک");
  CompanionSchoolCourse course = sceneCourse(12);
  // Set after the load so that it overrides the loaded value: the sheet is told that certificates
  // are on, whatever the stored course says.
  course.certificateEnabled = true;
  showSchoolReportSheet(context.root, course, reserve, DioClient::instance().httpClient());
  spinUntil([&] {
    auto* sheet = context.root->window()->findChild<SchoolReportSheet*>();
    return sheet && (sheet->report() || sheet->error());
  }, 8000);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

}  // namespace

// The table that ties each scene's name to its function. Functions taking a step, tab, status or
// id are wrapped in a lambda that fixes it. schoolCourseVideoSheet needs one even for its default,
// since default arguments are lost when a function is passed as a value. The numbers must stay in
// step with the pages: tab 2 is the skills, for example, and course 13 stands for the empty
// teaching page.
QList<SnapshotScene> schoolSnapshotScenes() {
  return {
      {QStringLiteral("school-attendance"), schoolAttendance, false},
      {QStringLiteral("school-teaching"), [](const SceneContext& c) { return schoolTeaching(c, 0); }, false},
      {QStringLiteral("school-teaching-waitlist"), [](const SceneContext& c) { return schoolTeaching(c, 1); }, false},
      {QStringLiteral("school-teaching-skills"), [](const SceneContext& c) { return schoolTeaching(c, 2); }, false},
      {QStringLiteral("school-teaching-rates"), [](const SceneContext& c) { return schoolTeaching(c, 3); }, false},
      {QStringLiteral("school-teaching-empty"), [](const SceneContext& c) { return schoolTeaching(c, 0, 13); }, false},
      {QStringLiteral("school-teaching-skill-edit"), schoolTeachingSkillEdit, false},
      {QStringLiteral("school-schedule"), schoolSchedule, false},
      {QStringLiteral("school-progress"), schoolProgress, false},
      {QStringLiteral("school-report"), [](const SceneContext& c) { return schoolReport(c, 1311); }, false},
      {QStringLiteral("school-report-issue"), [](const SceneContext& c) { return schoolReport(c, 1312); }, false},
      {QStringLiteral("school-reserves-started"), [](const SceneContext& c) { return schoolReservesStatus(c, SchoolReserveStatus::started); }, false},
      {QStringLiteral("school-reserve-sheet"), schoolReserveSheet, false},
      {QStringLiteral("school-finance-income"), [](const SceneContext& c) { return schoolFinanceTab(c, 0); }, false},
      {QStringLiteral("school-finance-settlements"), [](const SceneContext& c) { return schoolFinanceTab(c, 1); }, false},
      {QStringLiteral("schools-no-match"), schoolsNoMatch, false},
      {QStringLiteral("schools-none"), schoolsNone, false},
      {QStringLiteral("school-gallery"), schoolGallery, false},
      {QStringLiteral("school-wizard-location"), [](const SceneContext& c) { return schoolWizardStep(c, 1); }, false},
      {QStringLiteral("school-wizard-rules"), [](const SceneContext& c) { return schoolWizardStep(c, 2); }, false},
      {QStringLiteral("school-wizard-review"), [](const SceneContext& c) { return schoolWizardStep(c, 3); }, false},
      {QStringLiteral("school-course-details"), [](const SceneContext& c) { return schoolCourseStep(c, 1); }, false},
      {QStringLiteral("school-course-price"), [](const SceneContext& c) { return schoolCourseStep(c, 2); }, false},
      {QStringLiteral("school-course-content"), [](const SceneContext& c) { return schoolCourseStep(c, 3); }, false},
      {QStringLiteral("school-course-review"), [](const SceneContext& c) { return schoolCourseStep(c, 4); }, false},
      {QStringLiteral("school-course-session-sheet"), schoolCourseSessionSheet, false},
      {QStringLiteral("school-course-video-sheet"), [](const SceneContext& c) { return schoolCourseVideoSheet(c); }, false},
      {QStringLiteral("school-course-video-uploading"), [](const SceneContext& c) { return schoolCourseVideoSheet(c, true); }, false},
      {QStringLiteral("school-course-pets"), schoolCoursePets, false},
  };
}

}  // namespace brivel::snapshot
