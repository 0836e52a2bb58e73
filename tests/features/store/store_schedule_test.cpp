/*
 * Tests a store's weekly working hours and its closed dates, first as plain functions on text and
 * JSON, then through the repositories, then through the page and section widgets. The widget tests
 * sign in, open a widget, wait for its first load, drive it through its public methods, and then
 * compare three things: what the widget shows, which requests were logged and which rows the
 * backend holds. Times are minutes since midnight and weekdays run from 0 for Sunday to 6 for
 * Saturday. The fault loops reset the backend each round because the rounds share one fixture.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include "app/core/network/api_failure.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/store/data/store_schedule_repositories.h"
#include "app/features/store/domain/store_closed_dates.h"
#include "app/features/store/presentation/pages/store_working_hours_page.h"
#include "app/features/store/presentation/widgets/store_closed_dates_section.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// Wrapping the text in brackets lets a bare string or number be parsed too, since older Qt parsers
// accept only an object or an array at the top level.
QJsonValue parsedValue(const QByteArray& json) { return QJsonDocument::fromJson("[" + json + "]").array().first(); }

// Hours times 60 plus minutes: "8:05:00" is 8 * 60 + 5 = 485, with the seconds ignored. The hour
// may have one digit, but the minutes need two, so "8:5" is refused.
TEST(StoreWorkingHoursText, ClockTextsReadAndWrite) {
  struct Case {
    QJsonValue value;
    std::optional<int> minutes;
  };
  // The largest time is 23:59, or 1439; "24:00" is not read as the end of the day. Spaces around
  // the text are tolerated, while Persian digits, a null and a plain number give no value.
  const Case cases[] = {
      {QStringLiteral("8:05:00"), 485}, {QStringLiteral("08:30:00"), 510}, {QStringLiteral(" 23:59 "), 1439}, {QStringLiteral("24:00"), std::nullopt},
      {QStringLiteral("8:5"), std::nullopt}, {QStringLiteral("12:60"), std::nullopt}, {QStringLiteral(""), std::nullopt},
      {QJsonValue(), std::nullopt}, {QStringLiteral("۰۸:۰۰"), std::nullopt}, {QJsonValue(8), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHhmm(c.value), c.minutes) << c.value.toString().toStdString();
  EXPECT_EQ(formatHhmm(540), QStringLiteral("09:00"));
  EXPECT_EQ(formatHhmm(1439), QStringLiteral("23:59"));
  // Display text uses Persian digits, which parseHhmm refuses, so it must not be fed back into the
  // parser or sent in place of formatHhmm's text.
  EXPECT_EQ(faClock(540), QStringLiteral("۰۹:۰۰"));
  // The written form has no seconds, although the reader accepts them.
  EXPECT_EQ(StoreWorkingDay({1, 540, 1080}).toJson(), (QJsonObject{{"dayOfWeek", 1}, {"openTime", "09:00"}, {"closeTime", "18:00"}}));
}

// The validator returns no value for a good week and otherwise the message of the first entry that
// fails. An empty week is valid here; the page is what stops a limited week without days.
TEST(StoreWorkingHoursRules, TheFirstFailingDayInTheOrderGiven) {
  using W = StoreWorkingDay;
  const QString once = QStringLiteral("هر روز فقط یک بازه می‌تواند داشته باشد.");
  const auto late = [](const char* day) { return QStringLiteral("ساعت پایان ") + QString::fromUtf8(day) + QStringLiteral(" باید بعد از ساعت شروع و حداکثر ۲۳:۵۹ باشد."); };
  EXPECT_EQ(validateStoreWeek({W{6, 540, 1080}, W{0, 540, 1080}}), std::nullopt);
  EXPECT_EQ(validateStoreWeek({}), std::nullopt);
  EXPECT_EQ(validateStoreWeek({W{6, 540, 1080}, W{6, 600, 700}}), once);
  // A day number outside 0 to 6 gets the same message as a repeated day.
  EXPECT_EQ(validateStoreWeek({W{7, 540, 1080}}), once);
  // The first entry closes at 540, before it opens at 600, so its time error is reported before
  // the second entry can count as a repeat of Monday.
  EXPECT_EQ(validateStoreWeek({W{1, 600, 540}, W{1, 540, 1080}}), late("دوشنبه"));
  // Opening and closing at the same minute is refused too: the closing time must be strictly
  // later.
  EXPECT_EQ(validateStoreWeek({W{6, 540, 540}}), late("شنبه"));
  // 1440 would be midnight at the end of the day, one minute over the limit of 1439.
  EXPECT_EQ(validateStoreWeek({W{5, 540, 1440}}), late("جمعه"));
  // A closing time of 0 is midnight at the start of the same day, so a span cannot run past
  // midnight.
  EXPECT_EQ(validateStoreWeek({W{2, 540, 0}}), late("سه‌شنبه"));
}

TEST(StoreWorkingHoursRules, TheWeekIsReadSaturdayFirstAndBadDaysAreDropped) {
  // Of the eight entries four survive. The text "6" counts as day 6 and 2.9 is cut to 2, while day
  // 7, the opening time "24:00", the entry without a day and the bare 5 are dropped without
  // failing the rest.
  const QList<StoreWorkingDay> week = readStoreWeek(parsedValue(R"({"list": [
      {"dayOfWeek": 1, "openTime": "09:00:00", "closeTime": "17:00:00"},
      {"dayOfWeek": "6", "openTime": "8:05:00", "closeTime": "12:00"},
      {"dayOfWeek": 2.9, "openTime": "10:00", "closeTime": "11:00"},
      {"dayOfWeek": 7, "openTime": "10:00", "closeTime": "11:00"},
      {"dayOfWeek": 3, "openTime": "24:00", "closeTime": "11:00"},
      {"openTime": "10:00", "closeTime": "11:00"}, 5,
      {"dayOfWeek": 1, "openTime": "10:00", "closeTime": "19:00"}]})"));
  ASSERT_EQ(week.size(), 4);
  EXPECT_EQ(week[0], (StoreWorkingDay{6, 485, 720}));
  // Both Monday rows are kept, in the order they arrived: the one closing at 17:00 (1020) comes
  // before the one closing at 19:00 (1140). Code that wants one row per day has to choose.
  EXPECT_EQ(week[1], (StoreWorkingDay{1, 540, 1020}));
  EXPECT_EQ(week[2], (StoreWorkingDay{1, 600, 1140}));
  EXPECT_EQ(week[3].dayOfWeek, 2);
  // A body of the wrong shape reads as an empty week and does not throw.
  EXPECT_TRUE(readStoreWeek(parsedValue(R"("nothing")")).isEmpty());
}

TEST(StoreClosedDatesReader, DatesTimesAndChunks) {
  // The part after the date is cut off, so both date forms give the same key. Entries are not
  // checked to be dates: the number 7 comes through as the text "7".
  EXPECT_EQ(readClosedDates(parsedValue(R"({"data": ["2026-03-21T00:00:00", "2026-03-22", 7]})")),
            (QSet<QString>{"2026-03-21", "2026-03-22", "7"}));
  // The capitalised key is accepted as well, but a list nested one level deeper, as in the next
  // check, is not searched for.
  EXPECT_EQ(readClosedDates(parsedValue(R"({"Data": ["2026-04-01T00:00:00"]})")), (QSet<QString>{"2026-04-01"}));
  EXPECT_TRUE(readClosedDates(parsedValue(R"({"data": {"list": ["2026-04-01"]}})")).isEmpty());
  // Chunks are cut by count, at most 31 dates each, so 40 days split into 31 and 9. Starting on 1
  // January, the 32nd date, which opens the second chunk, is 1 February.
  QStringList forty;
  for (int i = 0; i < 40; ++i) forty.append(closedDateKey(QDate(2026, 1, 1).addDays(i)));
  const QList<QStringList> chunks = closedDateChunks(forty);
  ASSERT_EQ(chunks.size(), 2);
  EXPECT_EQ(chunks[0].size(), 31);
  EXPECT_EQ(chunks[1].size(), 9);
  EXPECT_EQ(chunks[1].first(), QStringLiteral("2026-02-01"));
}

TEST(StoreClosedDatesCalendar, TehranTodayAndTheLastMonth) {
  // 21:00 UTC is already the next day in Tehran, whatever zone the machine is in.
  test::ManualClock clock(QDateTime(QDate(2026, 3, 20), QTime(21, 0), QTimeZone(-8 * 3600)).toUTC());
  // The same instant reads 13:00 on 20 March in this zone and 00:30 on 21 March in Tehran. Taking
  // the date from the clock's own zone would therefore give the wrong day.
  clock.setNow(QDateTime(QDate(2026, 3, 20), QTime(21, 0), Qt::UTC).toTimeZone(QTimeZone(-8 * 3600)));
  EXPECT_EQ(tehranToday(clock), QDate(2026, 3, 21));
  // Esfand has 30 days in a leap year (1403) and 29 otherwise.
  EXPECT_EQ(JalaliMonthGrid::of(JalaliMonth{1403, 12}).length, 30);
  EXPECT_EQ(JalaliMonthGrid::of(JalaliMonth{1404, 12}).length, 29);
}

// Shared ground for the widget tests. Widgets opened by the helpers are children of window_, which
// deletes them at the end unless a test deletes them sooner.
class StoreScheduleTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(1100, 800);
  }
  // Returns copies in log order. The tests rely on that order when they take the first or the last
  // PUT.
  QList<be::LoggedRequest> requests(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> found;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == path) found.append(r);
    return found;
  }
  // Reads the backend's rows directly, without a request, so it does not disturb the request
  // counts.
  QList<QJsonObject> storedHours(qint64 store) const {
    return backend().store().where(QStringLiteral("store_working_hours"),
                                   [&](const QJsonObject& r) { return r.value("storeId").toInteger() == store; });
  }
  // Returns only after the first load has ended, so a test's edits are not overwritten by a late
  // answer. The pick function stands in for the time dialog.
  StoreWorkingHoursPage* openHours(std::function<QCoro::Task<std::optional<QTime>>(QWidget*, QString, QTime)> pick = {}) {
    auto* page = new StoreWorkingHoursPage(StoreWorkingHoursSeams{.client = &http(), .pickTime = std::move(pick)}, &window_);
    page->resize(1100, 800);
    window_.show();
    EXPECT_TRUE(test::waitUntil([&] { return !page->loading(); }));
    return page;
  }
  QStringList toastTexts() const {
    QStringList out;
    // The pointers turn null when a toast is deleted. The cast then gives null as well, so gone
    // toasts and other widgets are skipped.
    for (const QPointer<QWidget>& t : host_->toasts)
      if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
    return out;
  }

  QWidget window_;
  // Declared after window_ because it is built with a pointer to it; members are destroyed in
  // reverse, so the host goes first.
  std::unique_ptr<test::RecordingOverlayHost> host_ = std::make_unique<test::RecordingOverlayHost>(&window_);
};

TEST_F(StoreScheduleTest, TheRepositoryReadsAndSendsTheBareWeek) {
  signInAs(QStringLiteral("multi"));
  StoreWorkingHoursRepository repo(http());
  const QList<StoreWorkingDay> week = test::runTask(repo.load());
  // Saturday first; Monday listed twice comes back twice (the page keeps the later one).
  ASSERT_EQ(week.size(), 7);
  EXPECT_EQ(week.first().dayOfWeek, 6);
  // The body is a bare array in the order given, without an object around it.
  test::runTask(repo.save({StoreWorkingDay{6, 540, 1080}, StoreWorkingDay{0, 600, 1200}}));
  const QList<be::LoggedRequest> puts = requests("PUT", StoreWorkingHoursRepository::kPath);
  ASSERT_EQ(puts.size(), 1);
  EXPECT_EQ(QJsonDocument::fromJson(puts[0].body).array(),
            (QJsonArray{QJsonObject{{"dayOfWeek", 6}, {"openTime", "09:00"}, {"closeTime", "18:00"}},
                        QJsonObject{{"dayOfWeek", 0}, {"openTime", "10:00"}, {"closeTime", "20:00"}}}));
  // A save replaces the whole week: the seven rows loaded before are now two.
  EXPECT_EQ(storedHours(502).size(), 2);
  // An invalid week never leaves.
  EXPECT_THROW(test::runTask(repo.save({StoreWorkingDay{1, 600, 540}})), StateError);
  // Still one PUT, so the refusal came from the check before sending and not from the server.
  EXPECT_EQ(requests("PUT", StoreWorkingHoursRepository::kPath).size(), 1);
}

TEST_F(StoreScheduleTest, EachFailureOfTheHoursHasItsText) {
  signInAs(QStringLiteral("seller"));
  const QString notReady = StoreWorkingHoursNotReady().message();
  struct Case {
    const char* name;
    QString method;
    int status;
    QJsonObject body;
    QString text;
  };
  // A 404 or a 405 means the feature is not ready. A 200 with isSuccess false is still a failure,
  // shown with the server's own message if there is one and otherwise with the fallback for
  // reading or saving.
  const Case cases[] = {
      {"a 404 on the read", "GET", 404, {}, notReady},
      {"a 405 on the save", "PUT", 405, {}, notReady},
      {"a refusal with its message", "GET", 200, {{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "فروشگاه فعال نیست."}}}}},
       QStringLiteral("فروشگاه فعال نیست.")},
      {"a refusal without one", "PUT", 200, {{"isSuccess", false}}, StoreWorkingHoursRepository::kSaveFallback},
      {"a 400 without a message", "GET", 400, {}, StoreWorkingHoursRepository::kLoadFallback},
  };
  for (const Case& c : cases) {
    backend().addFault(be::FaultRule::jsonBody(c.method, StoreWorkingHoursRepository::kPath, c.status, c.body));
    StoreWorkingHoursRepository repo(http());
    // Kept outside the try so that a call that throws nothing leaves it null and fails the
    // assertion below.
    std::exception_ptr failure;
    try {
      if (c.method == "GET") test::runTask(repo.load());
      else test::runTask(repo.save({StoreWorkingDay{6, 540, 1080}}));
    } catch (...) {
      failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(storeWorkingHoursError(failure), c.text) << c.name;
    // Without this the fault could also hit the next case with the same method.
    backend().clearFaults();
  }
  // An error of an unrelated type gets the general text, not its own what().
  EXPECT_EQ(storeWorkingHoursError(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("انجام نشد. دوباره تلاش کنید."));
}

TEST_F(StoreScheduleTest, ThePageEditsTheWeekAndSavesWhatTheServerThenHolds) {
  signInAs(QStringLiteral("seller"));
  std::optional<QTime> nextPick = QTime(8, 0);
  // nextPick is captured by reference, so changing it between calls decides what the next pick
  // returns. An empty value plays a cancelled dialog.
  StoreWorkingHoursPage* page = openHours([&](QWidget*, QString, QTime) -> QCoro::Task<std::optional<QTime>> { co_return nextPick; });
  EXPECT_FALSE(page->limited());
  EXPECT_FALSE(page->canSave());
  // Turning the limit on for a week without hours fills in six days from 09:00 to 18:00 and leaves
  // Friday, day 5, closed.
  page->toggleLimit(true);
  ASSERT_EQ(page->days().size(), 6);
  EXPECT_FALSE(page->days().contains(5));
  EXPECT_EQ(page->days().value(6), (StoreWorkingDay{6, 540, 1080}));
  EXPECT_TRUE(page->canSave());
  // Monday closing before it opens names the day and blocks the save.
  test::runTask(page->pick(1, false));
  // The false passed to pick selects the closing time. 08:00 is 480, before the opening at 540.
  EXPECT_EQ(page->message(), QStringLiteral("ساعت پایان دوشنبه باید بعد از ساعت شروع و حداکثر ۲۳:۵۹ باشد."));
  EXPECT_FALSE(page->canSave());
  nextPick = std::nullopt;
  test::runTask(page->pick(1, false));
  EXPECT_EQ(page->days().value(1).closeMinutes, 480) << "a cancelled picker changes nothing";
  nextPick = QTime(17, 30);
  test::runTask(page->pick(1, false));
  EXPECT_TRUE(page->canSave());

  // While the save runs the week cannot change; the reload after it shows the server's week.
  QCoro::Task<void> saving = page->save();
  // The task runs up to its first real wait as soon as it is called, so the page is already saving
  // before the task is awaited.
  EXPECT_TRUE(page->saving());
  page->toggleDay(6, false);
  page->toggleLimit(false);
  EXPECT_TRUE(page->days().contains(6));
  EXPECT_TRUE(page->limited());
  test::runTask(std::move(saving));
  // The save is followed by a reload; the checks on days() below mean the server's week only once
  // that has ended.
  ASSERT_TRUE(test::waitUntil([&] { return !page->loading(); }));
  const QList<be::LoggedRequest> puts = requests("PUT", StoreWorkingHoursRepository::kPath);
  ASSERT_EQ(puts.size(), 1);
  const QJsonArray sent = QJsonDocument::fromJson(puts[0].body).array();
  ASSERT_EQ(sent.size(), 6);
  EXPECT_EQ(sent[0].toObject().value("dayOfWeek"), 6);
  // Days are sent Saturday first, so index 2 is Monday. 17:30 is the 1050 minutes checked after
  // the reload.
  EXPECT_EQ(sent[2].toObject().value("closeTime"), QStringLiteral("17:30"));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("ساعت کاری ذخیره شد.")));
  EXPECT_FALSE(page->dirty());
  EXPECT_EQ(page->days().value(1).closeMinutes, 1050);

  // Every day closed while limited: the hint, no save. Limit off saves [].
  for (const int day : kStoreWeekOrder) page->toggleDay(day, false);
  EXPECT_TRUE(page->message()->startsWith(QStringLiteral("برای محدودیت دست‌کم یک روز")));
  EXPECT_FALSE(page->canSave());
  page->toggleLimit(false);
  // With the limit off an empty week may be saved; only a limited week needs an open day.
  test::runTask(page->save());
  EXPECT_EQ(QJsonDocument::fromJson(requests("PUT", StoreWorkingHoursRepository::kPath).last().body).array(), QJsonArray());
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("محدودیت ساعت کاری برداشته شد.")));
  EXPECT_TRUE(storedHours(501).isEmpty());
}

TEST_F(StoreScheduleTest, TheHoursSaveUnderEveryWriteFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("seller"));
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    // A success toast left from an earlier round would spoil the checks below.
    host_->toasts.clear();
    StoreWorkingHoursPage* page = openHours();
    page->toggleLimit(true);
    // Added after the page has loaded and for PUT only, so opening the page and the reload can
    // still read.
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), StoreWorkingHoursRepository::kPath);
    test::runTask(page->save());
    ASSERT_TRUE(test::waitUntil([&] { return !page->loading(); }));
    // The page fills in six days, so six rows mean that the whole week arrived.
    const bool stored = storedHours(501).size() == 6;
    // Renewal is the one fault after which the PUT is sent a second time. The other faults must
    // not cause a repeat.
    EXPECT_EQ(int(requests("PUT", StoreWorkingHoursRepository::kPath).size()), fault == test::WriteFault::Renewal ? 2 : 1);
    const QStringList toasts = toastTexts();
    // In these two cases the week ends up stored, so the page has to report success even though
    // the first PUT met a fault.
    if (fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal) {
      EXPECT_TRUE(stored);
      EXPECT_TRUE(toasts.contains(QStringLiteral("ساعت کاری ذخیره شد."))) << toasts.join(" | ").toStdString();
      EXPECT_FALSE(page->dirty());
    } else {
      EXPECT_FALSE(stored);
      EXPECT_FALSE(toasts.contains(QStringLiteral("ساعت کاری ذخیره شد.")));
      // The edits stay for another try.
      EXPECT_TRUE(page->dirty());
      EXPECT_EQ(page->days().size(), 6);
      EXPECT_TRUE(page->canSave());
    }
    // The page is a child of window_ and would otherwise live on into the next round. Leaving the
    // acting state below lets that round start as the plain seller.
    delete page;
    acting_.exit();
  }
}

class StoreClosedDatesTest : public StoreScheduleTest {
 protected:
  StoreClosedDatesSection* openSection() {
    // The section's clock follows the backend's time, because the seeded days are placed relative
    // to that day. With another clock, today() plus 2 or 5 could miss them.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs(), Qt::UTC));
    auto* section = new StoreClosedDatesSection(StoreClosedDatesSeams{.client = &http(), .clock = &clock_}, &window_);
    section->resize(600, 900);
    window_.show();
    EXPECT_TRUE(test::waitUntil([&] { return !section->loading(); }));
    return section;
  }
  // Asks the server through a new repository, so the answer does not depend on what the section
  // shows. Both ends of the range count, so passing the same day twice asks for that one day.
  bool closedOnServer(QDate day) {
    StoreClosedDatesRepository repo(http());
    return test::runTask(repo.load(day, day)).contains(closedDateKey(day));
  }
  test::ManualClock clock_;
};

TEST_F(StoreClosedDatesTest, TheWindowTheMonthsAndTheSeededDays) {
  signInAs(QStringLiteral("seller"));
  StoreClosedDatesSection* section = openSection();
  const QDate today = section->today();
  // The window holds 91 days, from today to today + 90, both included.
  EXPECT_EQ(section->last(), today.addDays(90));
  EXPECT_TRUE(section->inRange(today));
  EXPECT_TRUE(section->inRange(today.addDays(90)));
  EXPECT_FALSE(section->inRange(today.addDays(91)));
  EXPECT_FALSE(section->inRange(today.addDays(-1)));
  // Seeded: two days this month and one about a month on.
  EXPECT_TRUE(section->closed().contains(closedDateKey(today.addDays(2))));
  // This day may fall in a later month than the one shown: closed() covers the whole window and
  // not just the visible month.
  EXPECT_TRUE(section->closed().contains(closedDateKey(today.addDays(33))));
  // shiftMonth returns whether it moved. It refuses to go before the current month, and the loop
  // below ends when it refuses to go past the window's last month.
  EXPECT_FALSE(section->shiftMonth(-1));
  int forward = 0;
  while (section->shiftMonth(+1)) ++forward;
  // Each month shown reads the whole window again; the last read ends with the test.
  EXPECT_TRUE(test::waitUntil([&] { return !section->loading(); }));
  // The count depends on the day of the month. From the 1st of a 31-day month followed by another,
  // 90 days on is the 29th of the third month, two steps away; from the last day of a month it
  // takes three.
  EXPECT_GE(forward, 2);
  EXPECT_LE(forward, 3);
  const JalaliMonthGrid shown = JalaliMonthGrid::of(section->month());
  EXPECT_LE(shown.dateOf(1), section->last());
  EXPECT_GE(shown.dateOf(shown.length), section->last());
}

TEST_F(StoreClosedDatesTest, FortyDaysCloseInTwoRequestsAndADayWithOrdersIsRefused) {
  signInAs(QStringLiteral("seller"));
  StoreClosedDatesSection* section = openSection();
  const QDate start = section->today().addDays(10);
  // Selected from the latest day to the earliest, so the ordered bodies checked below show that
  // apply sorts the dates before cutting them. today + 33 is closed already but is still sent, or
  // the count would not be 31 and 9.
  for (int i = 0; i < 40; ++i) section->toggle(closedDateKey(start.addDays(39 - i)));
  // Cleared after opening so that the log holds only what apply sends.
  backend().clearRequestLog();
  test::runTask(section->apply(true));
  const QList<be::LoggedRequest> puts = requests("PUT", StoreClosedDatesRepository::kPath);
  ASSERT_EQ(puts.size(), 2);
  const QJsonArray first = QJsonDocument::fromJson(puts[0].body).object().value("dates").toArray();
  const QJsonArray second = QJsonDocument::fromJson(puts[1].body).object().value("dates").toArray();
  ASSERT_EQ(first.size(), 31);
  ASSERT_EQ(second.size(), 9);
  EXPECT_EQ(first.first().toString(), closedDateKey(start));
  EXPECT_EQ(second.last().toString(), closedDateKey(start.addDays(39)));
  EXPECT_EQ(section->message(), QStringLiteral("روزهای انتخابی تعطیل شد."));
  EXPECT_TRUE(section->selection().isEmpty());
  EXPECT_TRUE(section->closed().contains(closedDateKey(start.addDays(39))));

  // Reopen one.
  section->toggle(closedDateKey(start));
  test::runTask(section->apply(false));
  EXPECT_FALSE(section->closed().contains(closedDateKey(start)));

  // The seeded day with orders: refused with the server's text and the hint; the selection stays.
  const QString ordered = closedDateKey(section->today().addDays(5));
  section->toggle(ordered);
  test::runTask(section->apply(true));
  EXPECT_TRUE(section->messageIsError());
  EXPECT_TRUE(section->message()->contains(QStringLiteral("سفارش ثبت شده")));
  EXPECT_TRUE(section->selection().contains(ordered));
  EXPECT_FALSE(section->closed().contains(ordered));
}

TEST_F(StoreClosedDatesTest, AChunkStoredBeforeAFailureIsSaidToBeStored) {
  signInAs(QStringLiteral("seller"));
  StoreClosedDatesSection* section = openSection();
  const QDate today = section->today();
  // A day with orders at the end of the second chunk.
  backend().store().insert(QStringLiteral("store_closed_dates"),
                           QJsonObject{{"storeId", 501}, {"date", closedDateKey(today.addDays(60))}, {"closed", false}, {"orders", 1}});
  // That makes 41 days: the first chunk holds today + 20 to + 50, the second the remaining ten,
  // with the refused day last.
  for (int i = 20; i <= 60; ++i) section->toggle(closedDateKey(today.addDays(i)));
  test::runTask(section->apply(true));
  EXPECT_EQ(requests("PUT", StoreClosedDatesRepository::kPath).size(), 2);
  ASSERT_TRUE(section->messageIsError());
  // The message tells how many days went through, here the 31 of the first chunk, so the user
  // knows that the failure was only partial.
  EXPECT_TRUE(section->message()->contains(QStringLiteral("۳۱ روز پیش از این خطا ثبت شد."))) << section->message()->toStdString();
  // The selection stays whole, including the days that were stored.
  EXPECT_EQ(section->selection().size(), 41);
  // The reload shows the stored chunk.
  EXPECT_TRUE(section->closed().contains(closedDateKey(today.addDays(20))));
  // today + 51 has no orders itself, but one refused day keeps its whole chunk from being stored.
  EXPECT_FALSE(section->closed().contains(closedDateKey(today.addDays(51))));
}

TEST_F(StoreClosedDatesTest, TheCloseUnderEveryWriteFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("seller"));
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    StoreClosedDatesSection* section = openSection();
    // Days 12 and 13 are clear of the seeded days at 2, 5 and 33, so finding them closed can only
    // come from this round. Both fit in one chunk, hence one PUT without a repeat.
    const QDate day = section->today().addDays(12);
    section->toggle(closedDateKey(day));
    section->toggle(closedDateKey(day.addDays(1)));
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), StoreClosedDatesRepository::kPath);
    test::runTask(section->apply(true));
    EXPECT_EQ(int(requests("PUT", StoreClosedDatesRepository::kPath).size()), fault == test::WriteFault::Renewal ? 2 : 1);
    // These extra reads are GETs and come after the PUT count.
    const bool stored = closedOnServer(day) && closedOnServer(day.addDays(1));
    if (fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal) {
      EXPECT_TRUE(stored);
      EXPECT_FALSE(section->messageIsError());
      EXPECT_TRUE(section->selection().isEmpty());
    } else {
      EXPECT_FALSE(stored);
      EXPECT_TRUE(section->messageIsError());
      // After a failure both days stay selected, so the user can apply again without choosing them
      // anew.
      EXPECT_EQ(section->selection().size(), 2);
    }
    delete section;
    acting_.exit();
  }
}

}  // namespace
}  // namespace brivel
