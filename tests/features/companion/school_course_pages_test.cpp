// The course editor, its session, video and pets sheets, and the course details page, offscreen
// over real HTTP to the stand-in back end: the steps' checks and the save on leaving the price
// step, the form filled from a course, a course that did not load, a session edit that keeps its
// link, a video uploaded and its record saved once under a lost answer, an upload cancelled, the
// pets sheet, the details' facts and one start per enrolment.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "app/core/platform/activity.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_button.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/school_course_writes.h"
#include "app/features/companion/presentation/pages/school_course_details_page.h"
#include "app/features/companion/presentation/pages/school_course_editor_page.h"
#include "app/features/companion/presentation/widgets/school_course_sheets.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

// Drives the editor, its sheets and the details page through their public calls and key presses,
// then judges them by their own state, by the requests the back end logged and by the rows it
// stores. SetUp signs in as the school and builds one repository that the writes share, so saving
// and reading back go through the same object. Sheets open on the recording overlay host, where a
// test picks up the top one and steps through it while the page's task waits. TearDown lets
// running work settle before the widgets go.
class SchoolCoursePagesTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("school"));
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 720);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    schools_ = std::make_shared<CompanionSchoolRepository>(http(), &clock_);
    writes_ = std::make_shared<SchoolCourseWrites>(schools_, http(), backend().fileUrl());
  }
  // Five idle polls in a row are wanted, and one busy poll sets the count back to 0, because work
  // can look idle for a moment between one request and the next. Destroying the widgets earlier
  // could leave a coroutine resuming on a page that is gone. The host goes before the window it
  // was built on.
  void TearDown() override {
    int quiet = 0;
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    host_.reset();
    window_.reset();
  }
  // Returns once loading has ended, whether or not the course could be read, so a caller that
  // needs the course checks course() itself. An id of 0 opens the empty form for a new course. The
  // window is the page's parent and so owns it.
  CompanionSchoolCoursePage* editor(qint64 id) {
    SchoolCourseEditorSeams seams;
    seams.exit = [this] { ++exits_; };
    // Answers yes without a dialog, so a deletion that asks first goes straight through.
    seams.confirm = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
    seams.clock = &clock_;
    auto* p = new CompanionSchoolCoursePage(id, 1, schools_, writes_, seams, window_.get());
    EXPECT_TRUE(waitUntil([&] { return !p->loading(); }));
    return p;
  }
  // Counts since the last clearRequestLog(). The path is compared whole, so asking for
  // /api/Provider/SchoolCourse does not also count a request for /api/Provider/SchoolCourse/14.
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == path ? 1 : 0;
    return n;
  }
  // A later match overwrites an earlier one, so the newest body is returned. With no match the
  // object is empty, and toInt() on one of its values gives 0.
  QJsonObject lastBody(const QByteArray& method, const QString& path) const {
    QJsonObject body;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path == path) body = e.json().toObject();
    return body;
  }
  template <typename T>
  T* sheet() {
    // A coroutine puts the sheet up, so it may not be there yet; the top overlay is polled until
    // its content has the type asked for. Null comes back if that does not happen in time, hence
    // the ASSERT in the callers.
    T* found = nullptr;
    waitUntil([&] { return (found = qobject_cast<T*>(host_->topContent())) != nullptr; });
    return found;
  }
  // 12600 seconds is UTC+3:30. Standing still in 2026, the clock keeps the 2030 session days in
  // the future whatever day the tests run.
  test::ManualClock clock_{QDateTime(QDate(2026, 1, 10), QTime(9, 0), QTimeZone(12600))};
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::shared_ptr<CompanionSchoolRepository> schools_;
  std::shared_ptr<SchoolCourseWrites> writes_;
  int exits_ = 0;
  QTemporaryDir dir_;
};

TEST_F(SchoolCoursePagesTest, ANewVideoCourseIsCreatedOnceLeavingThePriceStep) {
  CompanionSchoolCoursePage* p = editor(0);
  EXPECT_FALSE(p->hasUnsavedInput());
  // The jump stops at the details without a name.
  runTask(p->goTo(4));
  EXPECT_EQ(p->step(), 1);
  EXPECT_EQ(p->error(), QStringLiteral("نام دوره را وارد کنید."));
  p->selectType(SchoolCourseType::video);
  // Labels are indexed by step number counted from 0, so entry 3 is the content step, whose label
  // follows the chosen type.
  EXPECT_EQ(p->labels()[3], QStringLiteral("ویدیوها"));
  p->setName(QStringLiteral("دورهٔ ویدیویی تازه"));
  // Persian digits with the Arabic thousands mark; they have to reach the body as the number
  // 120000.
  p->setPrice(QStringLiteral("۱۲۰٬۰۰۰"));
  p->setUnlimited(true);
  EXPECT_TRUE(p->hasUnsavedInput());
  // The log is not cleared again in this test, so the later counts are totals: a POST count still
  // at 1 after the second save means the course was not created twice.
  backend().clearRequestLog();
  // Over step 2 the course is created, then the empty video list stops it.
  runTask(p->goTo(4));
  EXPECT_EQ(p->step(), 3);
  EXPECT_EQ(p->error(), QStringLiteral("حداقل یک ویدیوی فعال اضافه کنید."));
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolCourse")), 1);
  const QJsonObject created = lastBody("POST", QStringLiteral("/api/Provider/SchoolCourse"));
  EXPECT_EQ(created.value("courseTypeId").toInt(), 1);
  EXPECT_EQ(created.value("price").toInteger(), 120000);
  EXPECT_TRUE(created.value("capacity").isNull());
  // The page has taken over the id of the stored course, which is what turns the next save into a
  // PUT.
  EXPECT_GE(p->courseId(), 1);
  EXPECT_FALSE(p->hasUnsavedInput());
  // Saved again from step 2: an update.
  runTask(p->goTo(2));
  runTask(p->next());
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolCourse")), 1);
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/SchoolCourse")), 1);
  EXPECT_EQ(lastBody("PUT", QStringLiteral("/api/Provider/SchoolCourse")).value("id").toInteger(), p->courseId());
}

TEST_F(SchoolCoursePagesTest, ACreationUnderEveryFaultStoresOneCourseAndKeepsTheForm) {
  for (const test::WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    // Each round starts on a reset back end with a new sign-in, repository and writes, so nothing
    // held from the fault before can answer for this one.
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    schools_ = std::make_shared<CompanionSchoolRepository>(http(), &clock_);
    writes_ = std::make_shared<SchoolCourseWrites>(schools_, http(), backend().fileUrl());
    CompanionSchoolCoursePage* p = editor(0);
    p->setName(QStringLiteral("دورهٔ آزمایشی"));
    p->setPrice(QStringLiteral("50000"));
    // Reaching step 2 needs no save, so the fault is added after it and meets the creation that
    // next() sends.
    runTask(p->goTo(2));
    test::addWriteFault(backend(), f, QStringLiteral("POST"), QStringLiteral("/api/Provider/SchoolCourse"));
    runTask(p->next());
    // In these two cases the course ends up in the store, after a lost answer or on the repeat
    // after a renewal, and the page must move on. Otherwise nothing is stored and it stays on the
    // price step.
    const bool stored = f == test::WriteFault::StoredThenLost || f == test::WriteFault::Renewal;
    EXPECT_EQ(p->step(), stored ? 3 : 2);
    if (!stored) {
      EXPECT_TRUE(p->error());
      EXPECT_TRUE(p->hasUnsavedInput());  // the form keeps its input
      runTask(p->next());
      EXPECT_EQ(p->step(), 3);
    }
    const auto named = backend().store().where(QStringLiteral("school_courses"), [](const QJsonObject& r) { return r.value("name") == QStringLiteral("دورهٔ آزمایشی"); });
    EXPECT_EQ(named.size(), 1);
    // The window would keep the page until TearDown, so without this it would live on through the
    // next round's reset.
    delete p;
    backend().clearFaults();
  }
}

TEST_F(SchoolCoursePagesTest, TheFormFromACourseKeepsItsTypeAndAFailedReadSavesNothing) {
  CompanionSchoolCoursePage* online = editor(13);
  // Course 13 has the raw type 2, which has no card of its own. The form shows it as in person but
  // holds on to the 2, and the PUT below must send that back unchanged.
  EXPECT_EQ(online->typeId(), 2);
  EXPECT_EQ(online->selectedType(), SchoolCourseType::inPerson);
  EXPECT_EQ(online->draft().lateEnrollmentMode, 2);
  EXPECT_EQ(online->draft().capacity, 20);
  backend().clearRequestLog();
  runTask(online->goTo(3));
  EXPECT_EQ(online->step(), 3);
  EXPECT_EQ(lastBody("PUT", QStringLiteral("/api/Provider/SchoolCourse")).value("courseTypeId").toInt(), 2);
  // Capacity below the enrolled count of course 12 (6 of 6) is refused.
  CompanionSchoolCoursePage* full = editor(12);
  full->setCapacity(QStringLiteral("5"));
  runTask(full->goTo(3));
  EXPECT_EQ(full->step(), 2);
  EXPECT_EQ(full->error(), QStringLiteral("ظرفیت نمی\u200cتواند از تعداد ثبت\u200cنام\u200cهای فعلی (6) کمتر باشد."));

  // This makes the read of course 14 fail, so the page ends its loading with no course and a form
  // that holds none of its values.
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/SchoolCourse/14"), 500, QJsonObject{{"isSuccess", false}}));
  CompanionSchoolCoursePage* broken = editor(14);
  EXPECT_FALSE(broken->course());
  backend().clearRequestLog();
  // Saving now would overwrite the stored course with values that were never read from it, so
  // moving on must send no PUT.
  runTask(broken->goTo(3));
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/SchoolCourse")), 0);
  // The retry loads it.
  runTask(broken->load());
  EXPECT_TRUE(broken->course());
  EXPECT_EQ(broken->draft().prerequisiteCourseId, 12);
}

TEST_F(SchoolCoursePagesTest, ASessionEditKeepsItsLinkAndAddingOneIsChecked) {
  CompanionSchoolCoursePage* p = editor(13);
  runTask(p->goTo(3));
  ASSERT_EQ(p->step(), 3);
  SchoolSession linked;
  for (const SchoolSession& s : p->course()->sessions)
    if (s.id == 14) linked = s;
  // If session 14 were not in the list, linked would still be a default session with an empty
  // link, and this stops the test there.
  ASSERT_FALSE(linked.meetingUrl.isEmpty());
  backend().clearRequestLog();
  // The task runs until it waits for the sheet, so it is kept and awaited after the sheet has been
  // stepped through. Awaiting it here would block on input that has not been given.
  auto editing = p->editSession(linked);
  auto* s = sheet<SchoolSessionSheet>();
  ASSERT_TRUE(s);
  s->next();
  // The start is in minutes of the day: 19 * 60 is 1140. The end moves along with it, and 45
  // minutes later is 19:45.
  s->setStart(19 * 60);
  EXPECT_EQ(s->endText(), QStringLiteral("19:45"));
  // The link step is passed without typing, so the link in the PUT can come from nowhere but the
  // session that was opened.
  s->next();
  s->next();
  runTask(std::move(editing));
  const QJsonObject sent = lastBody("PUT", QStringLiteral("/api/Provider/SchoolCourseSession"));
  EXPECT_EQ(sent.value("meetingUrl"), QStringLiteral("https://meet.example.com/a4"));
  EXPECT_EQ(sent.value("startTime"), QStringLiteral("19:00"));
  // A new one next to 10:00-11:00 of 18 Feb 2030 is refused with the overlap.
  // Six active sessions fill a count of 6; with 7 one more is allowed.
  p->setSessionCount(QStringLiteral("7"));
  auto adding = p->editSession();
  auto* fresh = sheet<SchoolSessionSheet>();
  ASSERT_TRUE(fresh);
  fresh->setDay(QDate(2030, 2, 18));
  fresh->next();
  // 10:30 falls inside 10:00-11:00, so next() has to stay on step 1 with the message. At 07:00 the
  // same sheet goes through.
  fresh->setStart(10 * 60 + 30);
  fresh->next();
  EXPECT_EQ(fresh->step(), 1);
  EXPECT_EQ(fresh->error(), QStringLiteral("این بازه با جلسه\u200cی 10:00 تا 11:00 همان روز تداخل دارد."));
  fresh->setStart(7 * 60);
  fresh->next();
  fresh->next();
  runTask(std::move(adding));
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/SchoolCourseSession")), 1);
  // The page's own course has been brought up to date after the save: the six sessions and the new
  // one.
  EXPECT_EQ(int(p->course()->sessions.size()), 7);
}

TEST_F(SchoolCoursePagesTest, AVideoUploadedAndItsRecordSavedOnceAfterALostAnswer) {
  const QString path = dir_.filePath(QStringLiteral("lesson.final.mp4"));
  {
    // The inner scope closes the file before the upload opens it. resize() gives it 300 KiB
    // without writing data; the content is not looked at here.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.resize(300 * 1024);
  }
  CompanionSchoolCoursePage* p = editor(11);
  runTask(p->goTo(3));
  ASSERT_EQ(p->step(), 3);
  // The fault is set on the record's path, not on /api/FileUpload, so the file goes up normally
  // and the answer to the record is the one lost.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, QStringLiteral("POST"), QStringLiteral("/api/Provider/SchoolCourseVideo"));
  auto adding = p->editVideo();
  auto* v = sheet<SchoolVideoSheet>();
  ASSERT_TRUE(v);
  EXPECT_FALSE(host_->shown.last().sheet.dismissible);
  runTask(v->next());
  EXPECT_EQ(v->error(), QStringLiteral("یک فایل ویدیو انتخاب کنید."));
  v->chooseFile(path);
  // The suggested name stops at the first dot, so lesson.final.mp4 gives lesson and not
  // lesson.final.
  EXPECT_EQ(v->name(), QStringLiteral("lesson"));
  runTask(v->next());
  ASSERT_EQ(v->step(), 1);
  ASSERT_TRUE(v->fileId());
  // Copied now, since the sheet is finished once the record is saved and the id is needed after
  // that to find the record.
  const qint64 fileId = *v->fileId();
  v->setOrder(QStringLiteral("2"));  // used by another video
  runTask(v->next());
  EXPECT_EQ(v->error(), QStringLiteral("ترتیب 2 برای ویدیوی دیگری استفاده شده است."));
  v->setOrder(QString());  // the next order
  // Entered in minutes and stored in seconds: 5 becomes 300.
  v->setMinutes(QStringLiteral("5"));
  runTask(v->next());
  // This ends without throwing although the answer was lost. One record for the file id, and one
  // upload, show that neither was sent a second time.
  runTask(std::move(adding));
  const auto records = backend().store().where(QStringLiteral("school_course_videos"), [&](const QJsonObject& r) { return r.value("fileId").toInteger() == fileId; });
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records.first().value("sortOrder").toInt(), 5);
  EXPECT_EQ(records.first().value("durationSeconds").toInt(), 300);
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/FileUpload")), 1);
  EXPECT_FALSE(p->pendingVideo());
  // A deletion after the question.
  runTask(p->deleteVideo(14));
  EXPECT_FALSE(backend().store().byId(QStringLiteral("school_course_videos"), 14));
}

TEST_F(SchoolCoursePagesTest, ACancelledUploadKeepsTheFileAndMakesNoRecord) {
  const QString path = dir_.filePath(QStringLiteral("long.webm"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 24 MiB read at 512 KiB a second takes about 48 seconds, which leaves ample time to see
    // progress and cancel before the upload could end.
    file.resize(24 * 1024 * 1024);
  }
  SchoolVideoSheet sheet(VideoSheetArgs{.courseId = 11, .nextOrder = 5, .writes = writes_});
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/FileUpload"), .readKiBps = 512});
  sheet.chooseFile(path);
  auto uploading = sheet.next();
  // Progress above 0 proves that bytes are on their way, so the cancel hits a running upload and
  // not one about to start.
  ASSERT_TRUE(waitUntil([&] { return sheet.uploading() && sheet.progress() > 0; }));
  EXPECT_TRUE(sheet.progressText().startsWith(QStringLiteral("در حال آپلود ")));
  sheet.cancelUpload();
  // A cancel ends the task normally: the sheet stays on step 0 with its file and shows no error,
  // so next() can be pressed again.
  runTask(std::move(uploading));
  EXPECT_FALSE(sheet.uploading());
  EXPECT_EQ(sheet.step(), 0);
  EXPECT_TRUE(sheet.error().isEmpty());
  EXPECT_EQ(sheet.chosenFile(), path);
  EXPECT_TRUE(backend().store().all(QStringLiteral("school_video_files")).isEmpty());
}

TEST_F(SchoolCoursePagesTest, ThePetsSheetAddsForAllBreedsAndRemoves) {
  const CompanionSchoolCourse course = runTask(schools_->loadCourse(14));
  SchoolCoursePetsSheet::Seams seams;
  seams.pickSpecies = [](QWidget*, QList<SchoolOption> species) -> QCoro::Task<std::optional<SchoolOption>> {
    for (const SchoolOption& o : species)
      if (o.id == 1) co_return o;
    co_return std::nullopt;
  };
  // The two optionals mean different things: the outer one says whether there was an answer, the
  // inner one which breed. An answer without a breed stands for all breeds and is sent as a null
  // petBreedId.
  seams.pickBreed = [](QWidget*, QList<SchoolOption>) -> QCoro::Task<std::optional<std::optional<SchoolOption>>> {
    // Spelled out in full because a plain nullopt would empty the outer optional instead of the
    // inner one.
    co_return std::optional<std::optional<SchoolOption>>(std::optional<SchoolOption>());  // cleared
  };
  SchoolCoursePetsSheet sheet(course, schools_, writes_, seams);
  ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
  EXPECT_EQ(sheet.pets().size(), 2);
  runTask(sheet.add());
  EXPECT_EQ(sheet.pets().size(), 3);
  const QJsonObject sent = lastBody("POST", QStringLiteral("/api/Provider/SchoolCoursePet"));
  EXPECT_EQ(sent.value("petId").toInt(), 1);
  EXPECT_TRUE(sent.value("petBreedId").isNull());
  runTask(sheet.remove(sheet.pets().first()));
  EXPECT_EQ(sheet.pets().size(), 2);
}

// By keyboard: a type card takes focus and Space picks it; a session row opens its sheet on Enter.
TEST_F(SchoolCoursePagesTest, TheStepsWorkByKeyboard) {
  window_->show();
  CompanionSchoolCoursePage* p = editor(13);
  p->resize(1280, 720);
  // A child added to a window that is already visible stays hidden until it is shown, and a hidden
  // widget cannot take the keyboard focus.
  p->show();
  auto* video = p->findChild<AppButton*>(QStringLiteral("schoolCourseType1"));
  ASSERT_TRUE(video);
  EXPECT_NE(video->focusPolicy(), Qt::NoFocus);
  video->setFocus();
  QTest::keyClick(video, Qt::Key_Space);
  EXPECT_EQ(p->typeId(), 1);
  // Space has just made this a video course; the type is set back so that step 3 lists sessions
  // and the row for session 14 exists.
  p->selectType(SchoolCourseType::inPerson);
  runTask(p->goTo(3));
  QWidget* row = p->findChild<QWidget*>(QStringLiteral("schoolCourseSession_14"));
  ASSERT_TRUE(row);
  auto* press = row->findChild<Pressable*>();
  ASSERT_TRUE(press);
  EXPECT_NE(press->focusPolicy(), Qt::NoFocus);
  press->setFocus();
  QTest::keyClick(press, Qt::Key_Return);
  auto* s = sheet<SchoolSessionSheet>();
  ASSERT_TRUE(s);
  s->back();
}

TEST_F(SchoolCoursePagesTest, DetailsFactsAndOneStartPerEnrolment) {
  CompanionSchoolCourse c = runTask(schools_->loadCourse(12));
  CourseDetailsFacts f = courseDetailsFacts(c);
  EXPECT_EQ(f.capacity, QStringLiteral("6 از 6 پت"));
  EXPECT_TRUE(f.full);
  EXPECT_EQ(f.capacityEnd, QStringLiteral("ظرفیت تکمیل است"));
  EXPECT_DOUBLE_EQ(f.fill, 1.0);
  EXPECT_EQ(f.refund, QStringLiteral("لغو تا 48 ساعت قبل از شروع"));
  EXPECT_EQ(f.dateLabel, QStringLiteral("شروع تا پایان"));
  c = runTask(schools_->loadCourse(14));
  f = courseDetailsFacts(c);
  EXPECT_EQ(f.capacity, QStringLiteral("ظرفیت نامحدود"));
  EXPECT_FALSE(f.showBar);
  EXPECT_FALSE(f.levelChip);  // level 5
  EXPECT_EQ(f.enrollNow, QStringLiteral("700,000 تومان • 7 جلسه\u200cی باقی"));
  EXPECT_EQ(f.lateCancel, QStringLiteral("50٪ برمی\u200cگردد؛ بعد از شروع لغو ممکن نیست"));
  c = runTask(schools_->loadCourse(11));
  EXPECT_EQ(courseDetailsFacts(c).content, QStringLiteral("3 ویدیو"));
  c = runTask(schools_->loadCourse(13));
  EXPECT_EQ(courseDetailsFacts(c).content, QStringLiteral("6 جلسه\u200cی 45 دقیقه\u200cای\n2 جلسه در هفته"));

  SchoolCourseDetailsSeams seams;
  seams.push = [](QString) -> QCoro::Task<void> { co_return; };
  auto* page = new SchoolCourseDetailsPage(12, 1, schools_, writes_, seams, window_.get());
  ASSERT_TRUE(waitUntil([&] { return page->course().has_value(); }));
  ASSERT_EQ(page->enrolments().size(), 5);  // with the report cards' complete and cancelled ones
  EXPECT_EQ(page->hiddenUnpaid(), 1);
  CompanionSchoolReserve paid;
  for (const CompanionSchoolReserve& r : page->enrolments())
    if (r.id == 1301) paid = r;
  backend().clearRequestLog();
  // Both tasks are started before either is awaited, like two quick presses. The second begins
  // while the first is still under way and must end without a request of its own.
  auto first = page->start(paid);
  auto second = page->start(paid);
  runTask(std::move(second));
  runTask(std::move(first));
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/SchoolReserve/1301/Start")), 1);
  EXPECT_EQ(backend().store().byId(QStringLiteral("school_reserves"), 1301)->value("statusId").toInt(), 5);
}

}  // namespace
}  // namespace brivel
