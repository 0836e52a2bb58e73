// The reservations page, its detail sheet and the day schedule view, offscreen in a shown window
// with the real overlay host, over the stand-in back end; timers on a manual clock.
#include "app/features/companion/presentation/pages/companion_reservations_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QTimer>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"
#include "app/features/consultation/presentation/widgets/consultation_queue_banner.h"
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"
#include "app/features/companion/presentation/widgets/day_schedule_view.h"
#include "app/core/utils/digits.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// The two paths the tests count requests on and set fault rules for, taken from the repositories
// so that a changed path moves both together.
const QString kList = CompanionReservationsRepository::kReservePath;
const QString kSchedule = CompanionDayScheduleRepository::kPath;

// Turns the event loop until done() holds, and returns false once limitMs has passed. The
// condition is tested before the first pass, so one that already holds returns without processing
// an event. Conditions that read a child or a result have to cope with it not being there yet.
bool settle(const std::function<bool()>& done, int limitMs = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The click goes to the Pressable inside the button, not to the button widget itself. The ASSERT
// leaves just this helper: the calling test carries on after a null button and fails again at its
// next expectation.
void tapButton(AppButton* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button->findChild<Pressable*>(), Qt::LeftButton);
}

// Shared ground for the page tests and, by inheritance, the day schedule tests. Each test gets a
// fresh window, a manual clock that moves only through advance(), and a list of the locations the
// page asked to go to.
class CompanionReservationsWidgetTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The motion clock and the app lifecycle are process-wide, so both are set here before any
    // widget exists and put back in TearDown. A test that stopped while inactive would otherwise
    // leave the next one without its reloads.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    signInAs(QStringLiteral("companion"));
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    host_ = new WindowOverlayHost(window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    window_->show();
  }
  void TearDown() override {
    // The window goes first and takes the pages in its layout with it. They hold a pointer to
    // timers_, which is declared after window_ and would be destroyed before it if this were left
    // to the member destructors. Setting the lifecycle to active afterwards also finds no page
    // left to start a reload.
    window_.reset();
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }

  // Counts log entries whose whole path matches, ignoring case. A detail request such as kList +
  // "/3307" is therefore not counted as a list load, and neither is another method on the same
  // path.
  int requests(const QString& path, const QByteArray& method = "GET") const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }
  // Entries in the order they were logged, whatever their method, so first() and last() are the
  // oldest and newest request on the path.
  QList<be::LoggedRequest> sent(const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  static QString queryOf(const be::LoggedRequest& entry, const QString& key) {
    for (const auto& [k, v] : entry.query)
      if (k == key) return v;
    return QStringLiteral("<none>");
  }

  // Opens the page as a location would: kind chooses the view and open is the reservation to show
  // at once. The page runs on the fixture's client and manual clock, and its navigation is
  // recorded in navigated_ instead of being carried out. It joins the window's layout, so a page
  // the test does not delete goes with the window.
  CompanionReservationsPage* openPage(std::optional<QString> kind, std::optional<qint64> open = std::nullopt) {
    CompanionReservationsPageDeps deps;
    deps.client = &http();
    deps.timers = &timers_;
    deps.navigate = [this](const QString& location) { navigated_.append(location); };
    auto* page = new CompanionReservationsPage(std::move(kind), open, deps, window_.get());
    window_->layout()->addWidget(page);
    page->show();
    return page;
  }
  // Both halves are needed: a result can stem from an earlier load while a newer one is still
  // running.
  static bool loaded(CompanionReservationsPage* page) { return page->viewModel().result().has_value() && !page->viewModel().loading(); }
  // Joins the texts of the toast with a bar, so callers look for their message with contains().
  // Without a toast the result is empty, which lets settle() poll this before one appears.
  QString toastText() const {
    QWidget* toast = host_->toastWidget();
    if (!toast) return {};
    QStringList texts;
    for (AppText* text : toast->findChildren<AppText*>()) texts.append(text->text());
    return texts.join(QLatin1Char('|'));
  }

  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
  test::ManualClock timers_;
  QStringList navigated_;
};

TEST_F(CompanionReservationsWidgetTest, TheLocationsKindChoosesTheView) {
  struct Case {
    std::optional<QString> kind;
    bool today;
    CompanionReservationKind shownKind;
  };
  // An unknown kind such as "other" falls back to the full list, just as a missing one does.
  // "today" is no kind of its own: it turns on the day view and leaves kind() at all.
  for (const Case& c : {Case{QStringLiteral("today"), true, CompanionReservationKind::all}, Case{QStringLiteral("consultation"), false, CompanionReservationKind::consultation},
                        Case{QStringLiteral("other"), false, CompanionReservationKind::all}, Case{std::nullopt, false, CompanionReservationKind::all}}) {
    SCOPED_TRACE(c.kind.value_or(QStringLiteral("<none>")).toStdString());
    auto* page = openPage(c.kind);
    ASSERT_TRUE(settle([&] { return loaded(page); }));
    EXPECT_EQ(page->isToday(), c.today);
    EXPECT_EQ(page->kind(), c.shownKind);
    EXPECT_EQ(page->daySchedule() != nullptr, c.today);
    // In the consultation kind the sessions list takes the place of the cards, so the search and
    // chips are hidden and visible() is empty although the load has finished.
    if (c.shownKind == CompanionReservationKind::consultation) {
      EXPECT_FALSE(page->findChild<AppSearchField*>(QStringLiteral("companionReservationsSearch"))->isVisibleTo(page));
      EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("companionReservationsChips"))->isVisibleTo(page));
      EXPECT_TRUE(page->visible().isEmpty());
      EXPECT_NE(page->findChild<ConsultationSessionsList*>(QStringLiteral("companionReservationsConsultations")), nullptr);
    }
    if (c.today) {
      // Switching the toggle shows the list with the kind "all"; today's plan goes.
      page->setToday(false);
      EXPECT_EQ(page->daySchedule(), nullptr);
      EXPECT_EQ(page->kind(), CompanionReservationKind::all);
      EXPECT_FALSE(page->visible().isEmpty());
    }
    // Deleted here so that the next case does not share the window and the clock with this page
    // and its timers.
    delete page;
  }
}

TEST_F(CompanionReservationsWidgetTest, ChipsCountTheLoadedListAndFilterIt) {
  auto* page = openPage(std::nullopt);
  ASSERT_TRUE(settle([&] { return loaded(page); }));
  // A copy, so the counts below keep comparing against the list as first loaded.
  const QList<CompanionReservation> all = page->viewModel().result()->items;
  for (CompanionReservationFilter filter : kCompanionReservationFilters) {
    auto* chip = page->findChild<AppChoiceChip*>(QStringLiteral("companionReservationsChip_%1").arg(int(filter)));
    ASSERT_NE(chip, nullptr);
    // The expected count is worked out with the same predicate the filter is defined by, over the
    // whole loaded list and not over what is shown. The chip writes it in Persian digits, hence
    // the conversion.
    const auto expected = std::count_if(all.begin(), all.end(), [&](const CompanionReservation& r) { return companionReservationMatches(r, filter); });
    EXPECT_EQ(chip->countText(), toPersianDigits(QString::number(expected))) << int(filter);
  }
  page->setFilter(CompanionReservationFilter::canceled);
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(page->visible().isEmpty());
  for (const CompanionReservation& r : page->visible()) EXPECT_TRUE(r.isCanceled());
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("companionReservationsGrid")), nullptr);
  // No reservation matches: the empty state, the chips keep their counts.
  page->setFilter(CompanionReservationFilter::pending);
  // The empty state can be expected only if the loaded data has no pending reservation, so the
  // check depends on what was loaded.
  const bool anyPending = std::any_of(all.begin(), all.end(), [](const CompanionReservation& r) {
    return companionReservationMatches(r, CompanionReservationFilter::pending);
  });
  if (!anyPending) {
    EXPECT_TRUE(settle([&] { return page->findChild<AppEmptyState*>(QStringLiteral("companionReservationsEmpty")) != nullptr; }));
  }
  EXPECT_EQ(requests(kList), 1) << "filters change only what is shown";
}

TEST_F(CompanionReservationsWidgetTest, OpenFromANotificationOpensTheFileOnce) {
  // The page opens on today's plan, yet the sheet must still appear: opening a file does not
  // depend on the list being the view on show.
  auto* page = openPage(QStringLiteral("today"), 3307);
  ASSERT_TRUE(settle([&] { return host_->layerCount() == 1; }));
  auto* sheet = host_->topLayer()->findChild<CompanionReservationDetailSheet*>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(settle([&] { return !sheet->isLoading(); }));
  EXPECT_EQ(sheet->shown()->id, 3307);
  // One request for the detail itself; the sheet has finished loading by now, so a second one sent
  // while opening would be in the log.
  EXPECT_EQ(requests(kList + QStringLiteral("/3307")), 1);
  OverlayHost::dismiss(sheet);
  ASSERT_TRUE(settle([&] { return host_->layerCount() == 0; }));
  // runTask drives the reload to its end, and the pass of the event loop after it gives a queued
  // opening the chance to show up before the layers are counted.
  runTask(page->viewModel().load());
  QCoreApplication::processEvents();
  EXPECT_EQ(host_->layerCount(), 0) << "a later reload opens nothing";
  EXPECT_TRUE(page->openedFromNotification());
  delete page;

  // An id that no reservation has: the page loads as usual, no sheet opens, and the notification
  // does not count as opened.
  auto* absent = openPage(std::nullopt, 999999);
  ASSERT_TRUE(settle([&] { return loaded(absent); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(host_->layerCount(), 0);
  EXPECT_FALSE(absent->openedFromNotification());
}

TEST_F(CompanionReservationsWidgetTest, DebtReceivedSendsOnePutAndSaysSo) {
  struct Case {
    const char* name;
    std::optional<int> status;
    QString toast;
    bool settled;
  };
  const Case cases[] = {{"stored", std::nullopt, QStringLiteral("دریافت هزینه ثبت شد."), true},
                        {"503", 503, QStringLiteral("ثبت دریافت هزینه انجام نشد."), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs the debt of 3307 open and a request count that starts afresh, since exactly
    // one PUT is expected per case. The sign-in is repeated after the reset.
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("companion"));
    if (c.status)
      backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), CompanionReservationsRepository::kMarkPaidPath, *c.status, QJsonObject{{"isSuccess", false}}));
    auto* page = openPage(std::nullopt, 3307);
    ASSERT_TRUE(settle([&] { return host_->layerCount() == 1; }));
    auto* sheet = host_->topLayer()->findChild<CompanionReservationDetailSheet*>();
    // The null check matters: if no sheet was found the condition never holds, and the ASSERT
    // fails after the time limit instead of reading through a null pointer.
    ASSERT_TRUE(settle([&] { return sheet && !sheet->isLoading(); }));
    auto* section = host_->topLayer()->findChild<QWidget*>(QStringLiteral("companionDebtSection"));
    ASSERT_NE(section, nullptr);
    EXPECT_NE(host_->topLayer()->findChild<QWidget*>(QStringLiteral("companionDebtHint")), nullptr);
    tapButton(host_->topLayer()->findChild<AppButton*>(QStringLiteral("companionDebtReceived")));
    ASSERT_TRUE(settle([&] { return toastText().contains(c.toast); })) << toastText().toStdString();
    EXPECT_EQ(requests(CompanionReservationsRepository::kMarkPaidPath, "PUT"), 1);
    // The toast can appear while the page is loading again, so the list is read only once no load
    // is running.
    ASSERT_TRUE(settle([&] { return loaded(page); }));
    const auto& items = page->viewModel().result()->items;
    const auto found = std::find_if(items.begin(), items.end(), [](const CompanionReservation& r) { return r.id == 3307; });
    ASSERT_NE(found, items.end());
    // Checked on the reloaded list and not on the sheet: settled means that 3307 no longer has an
    // open debt there.
    EXPECT_EQ(!found->hasOpenDebt(), c.settled);
    delete page;
  }
}

// The expected counts build on each other: 1 for the first load, 2 after the timer, 3 after the
// return to the foreground, then 4 for the slow timer load and 5 for the search.
TEST_F(CompanionReservationsWidgetTest, ReloadsOnTheTimerAndOnReturnToTheForeground) {
  auto* page = openPage(std::nullopt);
  ASSERT_TRUE(settle([&] { return loaded(page); }));
  EXPECT_EQ(requests(kList), 1);
  timers_.advance(std::chrono::seconds(30));
  // The request is logged before its answer has been handled, so the count alone is not enough;
  // the next step must start with no load running.
  ASSERT_TRUE(settle([&] { return requests(kList) == 2 && loaded(page); }));
  // It takes the change away from active and back to cause the reload, and the clock stands still
  // meanwhile, so the third request cannot come from the timer.
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  ASSERT_TRUE(settle([&] { return requests(kList) == 3 && loaded(page); }));
  // A search submitted while the timer's load runs is not lost.
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = kList;
  // The delay keeps the timer's load under way while the search is submitted right after it.
  slow.delayMs = 300;
  backend().addFault(slow);
  timers_.advance(std::chrono::seconds(30));
  page->findChild<AppSearchField*>(QStringLiteral("companionReservationsSearch"))->setText(QStringLiteral("نگار"));
  // Setting the text does not submit it here; the signal is emitted by hand in place of the user's
  // confirmation.
  Q_EMIT page->findChild<AppSearchField*>(QStringLiteral("companionReservationsSearch"))->submitted();
  ASSERT_TRUE(settle([&] { return requests(kList) == 5 && loaded(page); }));
  // The newest request must carry the search text. The timer's load started before the text was
  // set, so finding it here shows that a load of its own followed.
  EXPECT_EQ(queryOf(sent(kList).last(), QStringLiteral("Q")), QStringLiteral("نگار"));
  for (const CompanionReservation& r : page->visible()) EXPECT_TRUE(r.bookerName.contains(QStringLiteral("نگار")));
}

// --- The day schedule view ---------------------------------------------------------------------

// Holds an open back until the test lets it go.
class ScheduleOpenGate : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  // One emission resumes the open that is waiting on it. The signal is public in Qt, so the test
  // can emit it from outside the class.
  void released();
};

// Builds a schedule answer with one reserve per start time and ids counted from 1 in the given
// order: three starts give ids 1, 2 and 3. date and serverNow are set separately, so a test can
// make the day shown differ from the server's today.
QJsonObject scheduleBody(const QString& date, const QString& serverNow, const QStringList& starts, qint64 centre = 301) {
  QJsonArray items;
  qint64 id = 1;
  for (const QString& start : starts)
    items.append(QJsonObject{{"kind", "reserve"}, {"id", id++}, {"startTime", start}, {"status", 1}, {"customer", QJsonObject{{"fullName", "x"}}}});
  return QJsonObject{{"isSuccess", true},
                     {"data", QJsonObject{{"companionId", centre},
                                          {"companionName", "مرکز"},
                                          {"date", date},
                                          {"isOwner", true},
                                          {"availableClinics", QJsonArray{QJsonObject{{"id", 301}, {"name", "الف"}}, QJsonObject{{"id", 302}, {"name", "ب"}}}},
                                          {"items", items},
                                          {"serverNow", serverNow}}}};
}

class DayScheduleViewTest : public CompanionReservationsWidgetTest {
 protected:
  // Fills in the client and the manual clock, which serves both as timer source and as time of
  // day, and leaves the callbacks the test has set. Values a test gives for these three fields are
  // overwritten.
  DayScheduleView* openView(DayScheduleViewArgs args = {}) {
    args.client = &http();
    args.timers = &timers_;
    args.clock = &timers_;
    auto* area = new QScrollArea(window_.get());
    area->setWidgetResizable(true);
    // Created without a parent, since setWidget() hands it to the scroll area. views_ keeps a
    // guarded pointer because tests may delete the view before TearDown.
    auto* view = new DayScheduleView(args);
    views_.append(view);
    area->setWidget(view);
    window_->layout()->addWidget(area);
    area->show();
    return view;
  }
  // No test leaves a load on its way to a client that is about to go.
  void TearDown() override {
    // The pointer is tested again inside the condition because settle() runs the event loop, and
    // the view may be deleted there. This wait has to come before the base TearDown, which
    // destroys the window and the views in it.
    for (const QPointer<DayScheduleView>& view : views_)
      if (view) settle([&] { return !view || view->pendingLoads() == 0; });
    CompanionReservationsWidgetTest::TearDown();
  }
  // Replaces the back end's own schedule answer with the given body, for as many requests as times
  // says. Call it before the view is opened, so that the first load receives it.
  void answer(const QJsonObject& body, int times = 1) { backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), kSchedule, 200, body, times)); }
  QList<QPointer<DayScheduleView>> views_;
};

TEST_F(DayScheduleViewTest, TheNowMarkerStandsBeforeTheFirstLaterItem) {
  struct Case {
    QString serverNow;
    QString date;
    std::optional<int> marker;
    QString label;
  };
  // With items at 09:00, 11:00 and 14:00, a server time of 10:30 puts the marker at index 1,
  // before 11:00. At 15:00 no item is later, so the index is 3, one past the last. When the day
  // shown is not the server's day there is no marker and no label. The +03:30 offset leaves the
  // time in the label as written.
  const Case cases[] = {{"2025-03-10T10:30:00+03:30", "2025-03-10T00:00:00", 1, QStringLiteral("الان ۱۰:۳۰")},
                        {"2025-03-10T15:00:00", "2025-03-10T00:00:00", 3, QStringLiteral("الان ۱۵:۰۰")},
                        {"2025-03-10T10:30:00", "2025-03-11T00:00:00", std::nullopt, QString()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serverNow.toStdString());
    answer(scheduleBody(c.date, c.serverNow, {"09:00", "11:00", "14:00"}));
    auto* view = openView();
    ASSERT_TRUE(settle([&] { return view->schedule().has_value(); }));
    EXPECT_EQ(view->nowMarkerIndex(), c.marker);
    auto* label = view->findChild<AppText*>(QStringLiteral("dayScheduleNowLabel"));
    EXPECT_EQ(label ? label->text() : QString(), c.label);
    EXPECT_EQ(view->shownItems(), (QList<qint64>{1, 2, 3}));
    // The view's parent is the scroll area's viewport, and that one's parent is the scroll area.
    // Deleting the area removes the view too, before the next case opens its own.
    delete view->parentWidget()->parentWidget();
  }
}

TEST_F(DayScheduleViewTest, ArrowsMoveOneDayAndKeepTheCentre) {
  auto* view = openView();
  EXPECT_FALSE(view->findChild<AppIconButton*>(QStringLiteral("dayScheduleNext"))->isEnabled()) << "no date known yet";
  EXPECT_EQ(view->findChild<AppText*>(QStringLiteral("dayScheduleTitle"))->text(), QStringLiteral("برنامه\u200cی امروز"));
  ASSERT_TRUE(settle([&] { return view->schedule().has_value() && !view->isLoading(); }));
  // The day comes from the server's answer and not from the local calendar, which keeps the test
  // independent of the date it runs on.
  const QDate day = view->schedule()->date.date();
  // The first load sends no date and leaves the choice of today to the server; a date is sent once
  // the user moves to another day.
  EXPECT_EQ(queryOf(sent(kSchedule).first(), "date"), QStringLiteral("<none>"));
  Q_EMIT view->findChild<AppIconButton*>(QStringLiteral("dayScheduleNext"))->pressed();
  // Waits for the answer of the new day and not just for the request, because the next step acts
  // on the schedule that is shown.
  ASSERT_TRUE(settle([&] { return view->schedule() && view->schedule()->date.date() == day.addDays(1); }));
  EXPECT_EQ(queryOf(sent(kSchedule).last(), "date"), day.addDays(1).toString(Qt::ISODate));
  EXPECT_EQ(queryOf(sent(kSchedule).last(), "companionId"), QStringLiteral("301"));
  EXPECT_NE(view->findChild<AppButton*>(QStringLiteral("dayScheduleToday")), nullptr) << "another day offers the return to today";
  // Another centre keeps the date.
  Q_EMIT view->findChild<AppChoiceChip*>(QStringLiteral("dayScheduleCentre_302"))->tapped();
  ASSERT_TRUE(settle([&] { return view->schedule() && view->schedule()->companionId == 302; }));
  EXPECT_EQ(queryOf(sent(kSchedule).last(), "date"), day.addDays(1).toString(Qt::ISODate));
  EXPECT_FALSE(view->schedule()->isOwner);
  // Looks at each match and asks whether it is visible, since a replaced content can linger hidden
  // for a while and a plain findChild() might return it.
  const auto mine = view->findChildren<QWidget*>(QStringLiteral("dayScheduleMine"));
  EXPECT_TRUE(std::none_of(mine.begin(), mine.end(), [&](QWidget* w) { return w->isVisibleTo(view); })) << "only the owner filters by their own reserves";
  EXPECT_EQ(view->focusScrolls(), 3) << "the first load and each change of day or centre";
}

TEST_F(DayScheduleViewTest, PollsOnlyInTheForegroundAndReloadsOnReturn) {
  auto* view = openView();
  ASSERT_TRUE(settle([&] { return view->schedule().has_value() && !view->isLoading(); }));
  EXPECT_TRUE(view->isPolling());
  // One poll interval passes, so the first load and one poll make two requests.
  timers_.advance(std::chrono::seconds(60));
  ASSERT_TRUE(settle([&] { return requests(kSchedule) == 2; }));
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  EXPECT_FALSE(view->isPolling());
  // Three intervals pass while inactive. No poll may go out now, and none may be caught up later:
  // the return below adds exactly one request.
  timers_.advance(std::chrono::seconds(180));
  QCoreApplication::processEvents();
  EXPECT_EQ(requests(kSchedule), 2);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  ASSERT_TRUE(settle([&] { return requests(kSchedule) == 3; }));
  EXPECT_TRUE(view->isPolling());
  EXPECT_EQ(view->focusScrolls(), 1) << "polls leave the scroll position alone";
}

TEST_F(DayScheduleViewTest, AnswersOfSupersededLoadsAreDropped) {
  // The first load must be finished before the slow rule is added, or the rule could hit that load
  // instead of the refresh.
  auto* view = openView();
  ASSERT_TRUE(settle([&] { return view->schedule().has_value() && !view->isLoading(); }));
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = kSchedule;
  slow.delayMs = 400;
  backend().addFault(slow);
  view->refresh();  // the slow answer, for centre 301
  Q_EMIT view->findChild<AppChoiceChip*>(QStringLiteral("dayScheduleCentre_302"))->tapped();
  // Three requests: the first load, the slow refresh for 301 and the load for 302. Centre 302 must
  // be on show before the wait for the late answer begins.
  ASSERT_TRUE(settle([&] { return requests(kSchedule) == 3 && view->schedule()->companionId == 302; }));
  // Let the slow answer arrive: it is dropped.
  QElapsedTimer waited;
  waited.start();
  // The condition is just a waiting time that keeps the event loop running. 600 ms is longer than
  // the 400 ms delay, so the late answer has arrived by then, and the limit of 1500 ms is not
  // reached.
  settle([&] { return waited.elapsed() > 600; }, 1500);
  EXPECT_EQ(view->schedule()->companionId, 302);
  EXPECT_EQ(view->requestedCentre(), 302);
}

TEST_F(DayScheduleViewTest, OneReserveIsOpenedAtATimeAndAFailedOpenStaysInTheView) {
  ScheduleOpenGate gate;
  QList<qint64> opened;
  bool fail = false;
  DayScheduleViewArgs args;
  // Stands in for opening a file: it notes the id, waits at the gate and then returns or throws.
  // It captures this test's locals by reference, so each open has to be released before the test
  // ends.
  args.onOpen = [&](QWidget*, qint64 id) -> QCoro::Task<void> {
    opened.append(id);
    co_await qCoro(&gate, &ScheduleOpenGate::released);
    if (fail) throw std::runtime_error("not opened");
  };
  auto* view = openView(args);
  ASSERT_TRUE(settle([&] { return view->schedule().has_value() && !view->isLoading(); }));
  QList<qint64> reserves;
  // Consultations are left out because the test is about opening reserves.
  for (const DayScheduleItem& item : view->schedule()->items)
    if (!item.isConsultation) reserves.append(item.id);
  ASSERT_GE(reserves.size(), 2);
  // Finds the card by id at each tap instead of keeping a pointer, because a reload can replace
  // the cards between two taps.
  const auto tapItem = [&](qint64 id) {
    auto* card = view->findChild<ReservationCard*>(QStringLiteral("dayScheduleItem_%1").arg(id));
    ASSERT_NE(card, nullptr);
    Q_EMIT card->card()->tapped();
  };
  tapItem(reserves[0]);
  // Checked without waiting: the tap runs the open up to its first suspension, and the mark is
  // already set by then.
  EXPECT_EQ(view->busyReserve(), reserves[0]);
  EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("dayScheduleBusy")), nullptr);
  tapItem(reserves[1]);
  EXPECT_EQ(opened, QList<qint64>{reserves[0]}) << "taps on other reserves wait";
  const int before = requests(kSchedule);
  Q_EMIT gate.released();
  // A successful open clears the mark and reloads the schedule once. Waiting for both makes before
  // + 1 the baseline for the failing case.
  ASSERT_TRUE(settle([&] { return !view->busyReserve() && requests(kSchedule) == before + 1; }));
  // A failed open clears the mark without a reload and goes no further.
  fail = true;
  tapItem(reserves[1]);
  Q_EMIT gate.released();
  ASSERT_TRUE(settle([&] { return !view->busyReserve(); }));
  // Gives a reload that should not happen a pass of the event loop in which to send its request,
  // before the count is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(requests(kSchedule), before + 1);
}

TEST_F(DayScheduleViewTest, SeedTodayShowsConsultationsAndStatusCounters) {
  auto* view = openView();
  ASSERT_TRUE(settle([&] { return view->schedule().has_value() && !view->isLoading(); }));
  const DaySchedule& s = *view->schedule();
  // A consultation with status 3 is the one offering the enter button. The test relies on the back
  // end's own data for today, so the ASSERT says plainly when it has none.
  const auto running = std::find_if(s.items.begin(), s.items.end(), [](const DayScheduleItem& i) { return i.isConsultation && i.consultationStatus == 3; });
  ASSERT_NE(running, s.items.end());
  auto* card = view->findChild<ReservationCard*>(QStringLiteral("dayScheduleItem_%1").arg(running->id));
  ASSERT_NE(card, nullptr);
  EXPECT_NE(card->findChild<AppButton*>(QStringLiteral("dayScheduleEnter")), nullptr);
  // A consultation with status 2 that cannot start yet still shows its start button, but disabled
  // and together with a text about the start window.
  const auto waiting = std::find_if(s.items.begin(), s.items.end(), [](const DayScheduleItem& i) { return i.isConsultation && i.consultationStatus == 2 && !i.canStart; });
  ASSERT_NE(waiting, s.items.end());
  auto* later = view->findChild<ReservationCard*>(QStringLiteral("dayScheduleItem_%1").arg(waiting->id));
  ASSERT_NE(later, nullptr);
  EXPECT_FALSE(later->findChild<AppButton*>(QStringLiteral("dayScheduleStart"))->isEnabled());
  EXPECT_NE(later->findChild<AppText*>(QStringLiteral("dayScheduleStartWindow")), nullptr);
  // The cancelled counter shows because the day has cancelled reserves, even though they are hidden.
  EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("dayScheduleCount_cancelled")), nullptr);
  // The view's cards have no menu without onManage.
  EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("dayScheduleMenu")), nullptr);
  // Without a count the label stands alone, as before a count is known; with 12 it is added in
  // Persian digits inside brackets.
  EXPECT_EQ(dayScheduleToggleLabel(std::nullopt), QStringLiteral("برنامه امروز"));
  EXPECT_EQ(dayScheduleToggleLabel(12), QStringLiteral("برنامه امروز (۱۲)"));
}


TEST_F(CompanionReservationsWidgetTest, TheQueueBannerStandsOverTheListAndOpensTheConsultationKind) {
  auto* page = openPage(std::nullopt);
  // The banner loads its own data apart from the list, so the list being loaded does not yet mean
  // that the banner has something to show.
  ASSERT_TRUE(settle([&] { return loaded(page) && page->queueBanner()->form() != ConsultationQueueBanner::Form::hidden; }));
  auto* block = page->findChild<QWidget*>(QStringLiteral("companionReservationsQueue"));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->isVisibleTo(page));
  // Between the toggle and the search.
  const auto top = [&](const char* name) { return page->findChild<QWidget*>(QLatin1String(name))->mapTo(page, QPoint()).y(); };
  // The positions are mapped to the page, so they can be compared even if the three widgets have
  // different parents.
  EXPECT_LT(top("companionReservationsToggle"), top("companionReservationsQueue"));
  EXPECT_LT(top("companionReservationsQueue"), top("companionReservationsSearch"));
  ASSERT_NE(page->queueBanner()->openButton(), nullptr);
  tapButton(page->queueBanner()->openButton());
  EXPECT_EQ(page->kind(), CompanionReservationKind::consultation);
  EXPECT_TRUE(navigated_.isEmpty());  // switched here, not navigated
  // The consultation kind hides the whole block around the banner, not just its content.
  EXPECT_FALSE(block->isVisibleTo(page));
  // The banner's own reload does not bring it back in the consultation kind.
  timers_.advance(std::chrono::seconds(ConsultationQueueBanner::kReloadTicks));
  // Waits until the reload started by the clock has been answered, as it is the answer that could
  // make the block visible again.
  settle([&] { return page->queueBanner()->inFlight() == 0; });
  EXPECT_FALSE(block->isVisibleTo(page));
  page->setKind(CompanionReservationKind::service);
  // Any kind other than consultation brings the block back; the service kind is used here, so it
  // is not tied to the full list.
  EXPECT_TRUE(block->isVisibleTo(page));
}

// Regression: the timed reloads rebuilt the cards, and an open menu closed under the pointer.
TEST_F(CompanionReservationsWidgetTest, AnOpenCardMenuOutlivesTheTimedReload) {
  auto* page = openPage(std::nullopt);
  ASSERT_TRUE(settle([&] { return loaded(page) && page->findChild<AppOverflowMenu*>(QStringLiteral("companionReservationMenu")); }));
  // The guarded pointer turns null when the menu is destroyed, and so shows whether the cards have
  // been rebuilt.
  QPointer<AppOverflowMenu> menu(page->findChild<AppOverflowMenu*>(QStringLiteral("companionReservationMenu")));
  menu->open();
  ASSERT_TRUE(menu->popup() && menu->popup()->isVisible());
  const int before = page->viewModel().loadsRun();
  timers_.advance(std::chrono::seconds(CompanionReservationsPage::kRefreshSeconds));
  // The load counter together with the loading flag shows that the reload has finished and not
  // merely begun. Only then does a menu that is still open prove that the rebuild was held back.
  ASSERT_TRUE(settle([&] { return page->viewModel().loadsRun() > before && !page->viewModel().loading(); }));
  QCoreApplication::processEvents();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->popup() && menu->popup()->isVisible());
  // Once it closes, the cards follow the reload.
  menu->popup()->close();
  // Closing the popup releases the rebuild that was held back: the old menu is destroyed with its
  // card, and a new one is found in its place.
  EXPECT_TRUE(settle([&] { return !menu; }));
  EXPECT_NE(page->findChild<AppOverflowMenu*>(QStringLiteral("companionReservationMenu")), nullptr);
}

TEST_F(DayScheduleViewTest, AnOpenMenuOutlivesThePollAndACellTapFlipsItsFilter) {
  DayScheduleViewArgs args;
  // The callback does nothing, but it must be set, because the cards get their menu only when
  // reserves can be managed.
  args.onManage = [](QWidget*, qint64, ScheduleReserveAction) -> QCoro::Task<void> { co_return; };
  auto* view = openView(args);
  ASSERT_TRUE(settle([&] { return view->schedule().has_value() && !view->isLoading(); }));
  QPointer<AppOverflowMenu> menu(view->findChild<AppOverflowMenu*>(QStringLiteral("dayScheduleMenu")));
  ASSERT_TRUE(menu);
  menu->open();
  const int before = requests(kSchedule);
  timers_.advance(std::chrono::seconds(DayScheduleView::kPollSeconds));
  // The request must be logged and no load left pending, so the answer has been handled while the
  // menu was open.
  ASSERT_TRUE(settle([&] { return requests(kSchedule) == before + 1 && view->pendingLoads() == 0; }));
  QCoreApplication::processEvents();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->popup() && menu->popup()->isVisible());
  menu->popup()->close();
  ASSERT_TRUE(settle([&] { return !menu; }));

  // Tapping the cell's title flips the filter as the switch does.
  // The one on screen: a replaced content lingers hidden until the event loop deletes it.
  const auto shownCell = [&]() -> AppSwitchTile* {
    for (AppSwitchTile* tile : view->findChildren<AppSwitchTile*>(QStringLiteral("dayScheduleCancelledCell")))
      if (tile->isVisible()) return tile;
    return nullptr;
  };
  AppSwitchTile* cell = shownCell();
  ASSERT_NE(cell, nullptr);
  // Read before the click, because the click leads to a reload that replaces the cell.
  const bool was = cell->value();
  QWidget* title = cell->findChild<QWidget*>(QStringLiteral("switchTileTitle"));
  ASSERT_NE(title, nullptr);
  // The click lands on the cell at the centre of its title and so away from the switch, which
  // shows that the row itself reacts.
  QTest::mouseClick(cell, Qt::LeftButton, {}, title->geometry().center());
  // The count includes the earlier poll: before + 1 came from the clock, and before + 2 is the
  // load that the changed filter causes.
  ASSERT_TRUE(settle([&] { return requests(kSchedule) == before + 2 && view->pendingLoads() == 0; }));
  EXPECT_EQ(queryOf(sent(kSchedule).last(), QStringLiteral("includeCancelled")), was ? QStringLiteral("false") : QStringLiteral("true"));
  // The cell is looked up again because cell may point to the replaced one, which could be hidden
  // or already deleted.
  ASSERT_TRUE(settle([&] { return shownCell() != nullptr; }));
  EXPECT_EQ(shownCell()->value(), !was);
}

}  // namespace
}  // namespace brivel

#include "companion_reservations_page_test.moc"
