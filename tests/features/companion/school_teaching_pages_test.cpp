// The school page's teaching dashboard card offscreen over real HTTP: its figures and bars, one
// request per card, and no space at all when the dashboard does not come.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPointer>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/features/companion/presentation/widgets/school_attendance_sheet.h"
#include "app/features/companion/presentation/widgets/school_teaching_sheets.h"
#include "app/features/companion/presentation/widgets/school_dashboard_card.h"
#include "app/features/companion/presentation/widgets/school_fill_bar.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"
#include "tests/support/recording_overlay_host.h"
#include "app/features/companion/data/school_teaching_repository.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;

// Feeds hand-built dashboards to the card's text and bar functions, then runs the card and the
// attendance sheet against the fixture's backend. Each widget starts loading when it is
// constructed, so the tests wait until its optional result is filled before acting on it. What a
// widget sent is read from the backend's request log, and what was kept is read from its store.
// Order matters: a fault has to be added after the loads it must not touch and before the request
// it is meant for. The attendance tests take their signed-in client from the dashboard fixture.
TEST(SchoolDashboardCardRules, FiguresEnrolmentTextsAndFills) {
  SchoolDashboard d;
  d.activeEnrollments = 12;
  d.waitingCount = 3;
  // The fraction must not reach the text: 1250000.4 is shown as 1,250,000.
  d.providerShare = 1250000.4;
  d.rateAvg = 4.25;
  d.rateCount = 0;
  QList<SchoolDashboardFigure> figures = schoolDashboardFigures(d);
  ASSERT_EQ(figures.size(), 4);  // no attendance
  EXPECT_EQ(figures[0].value, QStringLiteral("۱۲"));
  EXPECT_EQ(figures[2].value, QStringLiteral("1,250,000"));  // the share alone groups, in Latin digits
  EXPECT_EQ(figures[3].value, QStringLiteral("—"));          // no ratings, whatever the average
  // With a percentage set, attendance takes index 3 and the rating moves from 3 to 4. Halves go
  // up: 85.5 reads as 86 and 4.25 as 4.3, where rounding to even would have given 4.2.
  d.attendancePercent = 85.5;
  d.rateCount = 2;
  figures = schoolDashboardFigures(d);
  ASSERT_EQ(figures.size(), 5);
  EXPECT_EQ(figures[3].value, QStringLiteral("۸۶٪"));
  EXPECT_EQ(figures[4].value, QStringLiteral("۴٫۳"));
  // Capacity and fill percent go in; the text and the bar's fraction are what is expected back.
  // The enrolled count is 5 in every case.
  struct Course {
    std::optional<qint64> capacity;
    std::optional<double> fill;
    QString text;
    double bar;
  };
  // Without a capacity the text drops its "of" part, while a capacity of 0 still counts as one.
  // The bar takes percent and keeps to 0 through 1: -5 gives 0, 130 gives 1 and 50 gives 0.5.
  for (const Course& c : {Course{std::nullopt, std::nullopt, QStringLiteral("۵ ثبت‌نام"), 0}, Course{0, -5, QStringLiteral("۵ از ۰"), 0},
                          Course{10, 130, QStringLiteral("۵ از ۱۰"), 1}, Course{10, 50, QStringLiteral("۵ از ۱۰"), 0.5}}) {
    SCOPED_TRACE(c.text.toStdString());
    const SchoolDashboardCourse course{QStringLiteral("دوره"), c.capacity, 5, c.fill, 0};
    EXPECT_EQ(schoolDashboardEnrolment(course), c.text);
    EXPECT_DOUBLE_EQ(schoolDashboardFill(course), c.bar);
  }
}

class SchoolDashboardCardTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("school"));
  }
  // Matches on the path alone, whatever the method. Requests answered by a fault are logged too,
  // which is why the refused card below brings the count to 2.
  int arrivals() const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.path == QStringLiteral("/api/Provider/SchoolTeaching/Dashboard") ? 1 : 0;
    return n;
  }
};

TEST_F(SchoolDashboardCardTest, ShownOnceLoadedHiddenOtherwise) {
  QWidget window;
  auto* card = new SchoolDashboardCard(1, http(), &window);
  // Showing a window also shows its children, except those hidden explicitly. The card still being
  // hidden after this means it hid itself, not that its parent was not up yet.
  window.show();
  EXPECT_TRUE(card->isHidden());  // no space while it loads
  ASSERT_TRUE(test::waitUntil([&] { return card->dashboard().has_value(); }));
  EXPECT_FALSE(card->isHidden());
  EXPECT_EQ(card->dashboard()->courses.size(), 4);
  const QList<QWidget*> bars = card->findChildren<QWidget*>(QStringLiteral("schoolDashboardBar"));
  ASSERT_EQ(bars.size(), 4);
  QList<double> fills;
  // The cast is unchecked, so this object name has to stay on SchoolFillBar widgets alone.
  for (QWidget* bar : bars) fills.append(static_cast<SchoolFillBar*>(bar)->fill());
  EXPECT_EQ(fills, (QList<double>{0.833, 0, 0, 1}));  // 83.3, none, -5 and 130 percent
  EXPECT_EQ(arrivals(), 1);

  // Added once the first card has its answer, so the refusal can only meet the second one.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/SchoolTeaching/*"), 404, QJsonObject{}));
  auto* refused = new SchoolDashboardCard(1, http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return arrivals() == 2; }));
  // The request is logged before the card has seen its answer, and a refused card changes nothing
  // that could be waited for. The condition never holds, so this just runs the event loop for 200
  // ms.
  test::waitUntil([] { return false; }, std::chrono::milliseconds(200));  // the answer handled
  EXPECT_TRUE(refused->isHidden());
  EXPECT_FALSE(refused->dashboard());
}

// The attendance sheet over the same signed-in client.
class SchoolAttendanceSheetTest : public SchoolDashboardCardTest {};

TEST_F(SchoolAttendanceSheetTest, MarksSaveOnceUnderEveryFault) {
  const QString path = QStringLiteral("/api/Provider/SchoolTeaching/Attendance");
  SchoolSession session;
  session.id = 1;
  session.startTime = QStringLiteral("10:00");
  for (const test::WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE(int(f));
    // Every fault starts from the seeded marks. Without the reset, 1302 would already be stored as
    // present by an earlier round, and a write that got lost would look the same as one that was
    // kept.
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("school"));
    QWidget window;
    auto* sheet = new SchoolAttendanceSheet(CompanionSchoolCourse{}, session, http(), &window);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->roster().has_value(); }));
    EXPECT_EQ(sheet->presence(1301), true);
    EXPECT_EQ(sheet->presence(1302), false);
    sheet->markAll();  // 1302 was absent: the server does not hold this yet
    test::addWriteFault(backend(), f, QStringLiteral("PUT"), path);
    // The count below goes by path only, so whatever was logged before the save has to be gone.
    backend().clearRequestLog();
    runTask(sheet->save());
    int arrivals = 0;
    for (const auto& e : backend().requestLog()) arrivals += e.path == path ? 1 : 0;
    // Two faults end with the marks held: the one that loses only the answer, and the renewal,
    // whose request arrives twice. After a lost answer the sheet must still report saved, with a
    // single request to this path.
    const bool isStored = f == test::WriteFault::StoredThenLost || f == test::WriteFault::Renewal;
    EXPECT_EQ(arrivals, f == test::WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(sheet->saved(), isStored);
    EXPECT_EQ(sheet->error().has_value(), !isStored);
    // The marks typed stay for the next try.
    EXPECT_EQ(sheet->presence(1302), true);
    EXPECT_EQ(sheet->presence(1311), true);
    backend().clearFaults();
    if (!isStored) {
      runTask(sheet->save());
      EXPECT_TRUE(sheet->saved());
      EXPECT_FALSE(sheet->error());
    }
    const auto rows = backend().store().where(QStringLiteral("school_teaching_attendance"),
                                               [](const QJsonObject& r) { return r.value("schoolCourseSessionId").toInt() == 1; });
    EXPECT_EQ(rows.size(), 4);  // one per pet, never doubled
    for (const QJsonObject& row : rows) EXPECT_EQ(row.value("present"), QJsonValue(true));
  }
}

TEST_F(SchoolAttendanceSheetTest, NotReadyTextAndClosedDuringItsSave) {
  SchoolSession session;
  session.id = 1;
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("*"), QStringLiteral("/api/Provider/SchoolTeaching/*"), 404, QJsonObject{}));
  QWidget window;
  auto* refused = new SchoolAttendanceSheet(CompanionSchoolCourse{}, session, http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return refused->error().has_value(); }));
  // The 404 carries an empty body, so this text comes from the app and not from the answer.
  EXPECT_EQ(*refused->error(), kSchoolTeachingNotReady);
  EXPECT_FALSE(refused->roster());
  backend().clearFaults();

  // QPointer turns null when the sheet is destroyed, so it can still be asked about after the
  // delete below.
  QPointer<SchoolAttendanceSheet> sheet = new SchoolAttendanceSheet(CompanionSchoolCourse{}, session, http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->roster().has_value(); }));
  sheet->markAll();
  be::FaultRule slow;
  slow.method = QStringLiteral("PUT");
  slow.path = QStringLiteral("/api/Provider/SchoolTeaching/Attendance");
  slow.delayMs = 300;
  // The PUT is served first and its answer held back for 300 ms, which leaves time to delete the
  // sheet while the marks are already with the server.
  slow.afterServe = true;
  backend().addFault(slow);
  // Not wrapped in runTask, which would wait for the end. The coroutine runs at once up to its
  // first suspension, so saving() is already true when the call returns.
  sheet->save();
  EXPECT_TRUE(sheet->saving());
  delete sheet.data();  // closed while the answer is on its way: nothing touches it afterwards
  // 700 ms outlasts the 300 ms delay, so the late answer comes in while the event loop runs and
  // any use of the deleted sheet would happen here.
  test::waitUntil([] { return false; }, std::chrono::milliseconds(700));
  EXPECT_TRUE(sheet.isNull());
  const auto rows = backend().store().where(QStringLiteral("school_teaching_attendance"), [](const QJsonObject& r) { return r.value("schoolCourseSessionId").toInt() == 1; });
  for (const QJsonObject& row : rows) EXPECT_EQ(row.value("present"), QJsonValue(true));
}

TEST_F(SchoolAttendanceSheetTest, NotesAreKeptCutAndSent) {
  SchoolSession session;
  session.id = 1;
  QWidget window;
  test::RecordingOverlayHost host(&window);
  auto* sheet = new SchoolAttendanceSheet(CompanionSchoolCourse{}, session, http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->roster().has_value(); }));
  EXPECT_EQ(sheet->note(1302), QStringLiteral("اطلاع داد بیمار است"));
  sheet->editNote(1301);
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  ASSERT_TRUE(host.dismissTop());  // cancelled: nothing changes
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 0; }));
  EXPECT_EQ(sheet->note(1301), QString());
  sheet->editNote(1301);
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  // The answer is handed straight to the waiting call, past the text field and its own limit. The
  // cut from 600 to 500 therefore has to be made by the sheet as well.
  ASSERT_TRUE(host.answer(QString(600, QLatin1Char('a'))));
  ASSERT_TRUE(test::waitUntil([&] { return !sheet->note(1301).isEmpty(); }));
  EXPECT_EQ(sheet->note(1301).size(), 500);
  runTask(sheet->save());
  EXPECT_TRUE(sheet->saved());
  const std::optional<QJsonObject> row = backend().store().first(QStringLiteral("school_teaching_attendance"), [](const QJsonObject& r) {
    return r.value("schoolCourseSessionId").toInt() == 1 && r.value("schoolReserveId").toInt() == 1301;
  });
  ASSERT_TRUE(row);
  EXPECT_EQ(row->value("note").toString().size(), 500);
  // Typed past the limit the field stops at 500; a note emptied in the dialog is cleared.
  sheet->editNote(1302);
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  auto* field = host.topContent()->findChild<AppTextField*>(QStringLiteral("schoolAttendanceNoteField"));
  ASSERT_TRUE(field);
  field->setText(QString(600, QLatin1Char('b')));
  EXPECT_EQ(field->text().size(), 500);
  field->setText(QString());
  Q_EMIT host.topContent()->findChild<AppButton*>(QStringLiteral("schoolAttendanceNoteSubmit"))->pressed();
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 0; }));
  // Submitting an empty text differs from cancelling: the seeded note is replaced by nothing,
  // whereas the dismissed dialog above left its note alone.
  EXPECT_EQ(sheet->note(1302), QString());
}

TEST_F(SchoolAttendanceSheetTest, ScoringOpensAfterASaveForThePetsPresentThen) {
  SchoolSession session;
  session.id = 1;
  QWidget window;
  test::RecordingOverlayHost host(&window);
  auto* sheet = new SchoolAttendanceSheet(CompanionSchoolCourse{}, session, http(), &window);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->roster().has_value(); }));
  EXPECT_FALSE(sheet->canScore());  // not before a save
  // The button is not merely disabled before a save, it does not exist.
  EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("schoolAttendanceScore")));
  runTask(sheet->save());
  ASSERT_TRUE(sheet->canScore());
  sheet->mark(1301, false);  // changed after the save: the list follows the marks of now
  QList<qint64> present;
  for (const SchoolRosterEntry& e : sheet->presentPets()) present.append(e.reserveId);
  EXPECT_FALSE(present.contains(1301));
  EXPECT_FALSE(present.isEmpty());
  sheet->scoreSession();
  ASSERT_TRUE(test::waitUntil([&] { return host.layerCount() == 1; }));
  auto* progress = host.topContent()->findChild<SchoolProgressSheet*>();
  ASSERT_TRUE(progress);
  // Finding the sheet is not enough: its skills arriving shows that it was opened with a working
  // client and course.
  ASSERT_TRUE(test::waitUntil([&] { return progress->skills().has_value(); }));
  ASSERT_TRUE(host.dismissTop());
}

}  // namespace
}  // namespace brivel
