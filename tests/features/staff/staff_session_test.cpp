/*
 * Runs the staff repository and session against the in-process backend and checks what they
 * request, keep and report. A test signs in, queues fault rules that replace or delay replies,
 * runs a coroutine to its end and then looks at the result together with the backend's request
 * log. The repository tests cover paging, ordering and error text; the session tests cover loading
 * once, partial failure, and loads overtaken by a reset or a change of account. Rules and log live
 * in the backend, so a test that counts requests for several steps clears them in between.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTimeZone>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/state_error.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/staff/data/staff_repository.h"
#include "app/features/staff/data/staff_session.h"
#include "backend/faults.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::waitUntil;

const QString kClinicPath = QStringLiteral("/api/Operator/ClinicReserve");
const QString kGroomerPath = QStringLiteral("/api/Operator/GroomerReserve");
const QString kWorkplacePath = QStringLiteral("/api/Operator/Workplace");

// Ids run from `from` to from + count - 1, so adjoining calls make adjoining pages and overlapping
// ones make repeats. Minutes wrap at 60: row 60 has the same 10:00 as row 0, so the sort also
// meets equal dates.
QJsonArray rows(int from, int count) {
  QJsonArray out;
  for (int i = 0; i < count; ++i)
    out.append(QJsonObject{{"id", from + i}, {"status", 1}, {"doDate", QStringLiteral("2026-11-01T10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))}});
  return out;
}

// Without `total` the reply has no totalCount key at all, and the reader can judge the end only by
// how many rows a page brings.
QJsonObject page(const QJsonArray& list, std::optional<int> total = std::nullopt) {
  QJsonObject data{{"list", list}};
  if (total) data.insert(QStringLiteral("totalCount"), *total);
  return QJsonObject{{"isSuccess", true}, {"data", data}};
}

// Adds short forms for queueing a rule and counting requests to the signed-in client fixture.
class StaffDataTest : public test::DioClientFixture {
 protected:
  // The session is given plain pointers to the fixture's client and token store, so it has to be
  // gone before the fixture is torn down; a local in the test body is.
  std::unique_ptr<StaffSession> session() { return std::make_unique<StaffSession>(StaffSessionServices{&http(), tokens_.get(), nullptr}); }
  void fault(be::FaultRule rule) { backend().addFault(std::move(rule)); }
  // Counts all GETs of that path since the log was last cleared. Requests for different pages
  // share the path and add up, which makes this the number of pages read.
  int gets(const QString& path) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == "GET" && r.path == path) ++n;
    return n;
  }
};

TEST_F(StaffDataTest, AssignedReadsEveryPageOnceNewestFirstUndatedLast) {
  signInAs(QStringLiteral("staff"));
  StaffRepository repository(http());
  const QList<StaffReserve> clinic = runTask(repository.assigned(StaffKind::clinic));
  EXPECT_EQ(clinic.size(), 130) << "a full first page, then the rest";
  EXPECT_EQ(gets(kClinicPath), 2);
  for (const be::LoggedRequest& r : backend().requestLog()) {
    EXPECT_TRUE(r.path.startsWith(QLatin1String("/api/Operator/"))) << r.path.toStdString();
    // Checked on each logged request, so a header added for one page or one path alone would still
    // show up.
    EXPECT_TRUE(r.header("X-Provider-Id").isEmpty()) << "the desk never acts for a provider";
  }
  for (qsizetype i = 1; i < clinic.size(); ++i)
    if (clinic[i].doDate) {
      // A dated row right after an undated one fails here, so undated rows can stand only at the
      // end. The check also has to come before the dereference below.
      ASSERT_TRUE(clinic[i - 1].doDate);
      EXPECT_GE(*clinic[i - 1].doDate, *clinic[i].doDate);
    }
  EXPECT_FALSE(clinic.last().doDate) << "the row without a date sorts last";
  for (const StaffReserve& r : clinic) EXPECT_EQ(r.kind, StaffKind::clinic);

  // `multi` sees only the groomer reserves entrusted to it.
  signInAs(QStringLiteral("multi"));
  StaffRepository other(http());
  EXPECT_EQ(runTask(other.assigned(StaffKind::groomer)).size(), 3);
}

TEST_F(StaffDataTest, PagingStopsAtAShortPageTheTotalOrTwentyPagesAndKeepsARowOnce) {
  signInAs(QStringLiteral("staff"));
  StaffRepository repository(http());
  struct Case {
    const char* name;
    // A function and not a ready list of rules, because the rules must be queued after the loop
    // has cleared those of the case before.
    std::function<void()> arrange;
    int requests;
    int size;
  };
  const Case cases[] = {
      {"100 rows without a total, then 99", [&] {
         // Rules for the same path answer one request each, in the order they were added. The 99
         // rows of the second page are fewer than a full page, so no third request follows.
         fault(be::FaultRule::jsonBody("GET", kClinicPath, 200, page(rows(1, 100))));
         fault(be::FaultRule::jsonBody("GET", kClinicPath, 200, page(rows(101, 99))));
       }, 2, 199},
      {"100 rows of a total of 100", [&] { fault(be::FaultRule::jsonBody("GET", kClinicPath, 200, page(rows(1, 100), 100))); }, 1, 100},
      {"always full pages", [&] {
         // 25 full pages are offered and 20 are taken, which proves that the reader's own limit
         // ends the loop and not a lack of data. The rules left over are dropped before the next
         // case.
         for (int p = 0; p < 25; ++p) fault(be::FaultRule::jsonBody("GET", kClinicPath, 200, page(rows(1 + p * 100, 100))));
       }, 20, 2000},
      // The list moved while it was read: the row pushed onto the next page comes once.
      {"a repeated row", [&] {
         // Ids 1 to 100, then 100 to 109: 110 rows come in, id 100 comes twice, and 109 are kept.
         fault(be::FaultRule::jsonBody("GET", kClinicPath, 200, page(rows(1, 100))));
         fault(be::FaultRule::jsonBody("GET", kClinicPath, 200, page(rows(100, 10))));
       }, 2, 109},
      {"data null", [&] { fault(be::FaultRule::jsonBody("GET", kClinicPath, 200, QJsonObject{{"isSuccess", true}, {"data", QJsonValue::Null}})); }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both must be cleared before arrange(): leftover rules would answer the new requests, and
    // leftover log entries would be counted with them.
    backend().clearFaults();
    backend().clearRequestLog();
    c.arrange();
    EXPECT_EQ(runTask(repository.assigned(StaffKind::clinic)).size(), c.size);
    EXPECT_EQ(gets(kClinicPath), c.requests);
  }
}

TEST_F(StaffDataTest, FailuresBecomeOneReadableSentence) {
  signInAs(QStringLiteral("staff"));
  StaffRepository repository(http());
  // Gives the exception of a failing load, or a null pointer when the load succeeds. Callers
  // assert on it first, so a refusal that went unnoticed fails the test.
  const auto failureOf = [&](be::FaultRule rule) {
    backend().clearFaults();
    fault(std::move(rule));
    std::exception_ptr failure;
    try {
      runTask(repository.assigned(StaffKind::clinic));
    } catch (...) {
      failure = std::current_exception();
    }
    return failure;
  };
  struct Case {
    const char* name;
    be::FaultRule rule;
    // The exact sentence expected. Empty means the wording is left open and only the general
    // checks below apply.
    QString text;
  };
  const Case cases[] = {
      {"404", be::FaultRule::jsonBody("GET", kClinicPath, 404, QJsonObject{}), StaffNotReady::kMessage},
      {"refused in Persian", be::FaultRule::jsonBody("GET", kClinicPath, 200, QJsonObject{{"isSuccess", false}, {"message", "دسترسی شما برداشته شد."}}),
       QStringLiteral("دسترسی شما برداشته شد.")},
      // English or markup never reaches the user.
      {"refused in English", be::FaultRule::jsonBody("GET", kClinicPath, 200, QJsonObject{{"isSuccess", false}, {"message", "NullReferenceException"}}),
       QStringLiteral("دریافت رزروها انجام نشد.")},
      {"refused with markup", be::FaultRule::jsonBody("GET", kClinicPath, 200, QJsonObject{{"isSuccess", false}, {"message", "<b>خطا</b>"}}),
       QStringLiteral("دریافت رزروها انجام نشد.")},
      {"500", be::FaultRule::jsonBody("GET", kClinicPath, 500, QJsonObject{{"message", "Internal"}}), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is const and failureOf takes the rule by value, so the move inside it uses up a
    // copy.
    const std::exception_ptr failure = failureOf(c.rule);
    ASSERT_TRUE(failure);
    const QString text = staffErrorText(failure);
    if (!c.text.isEmpty()) EXPECT_EQ(text, c.text);
    EXPECT_FALSE(text.contains(QLatin1String("Internal")));
    EXPECT_FALSE(text.isEmpty());
  }
  // An exception that is not a network failure gets the general sentence; its own text, "boom", is
  // not shown.
  EXPECT_EQ(staffErrorText(std::make_exception_ptr(std::runtime_error("boom"))), QStringLiteral("انجام نشد. دوباره تلاش کنید."));
}

TEST_F(StaffDataTest, SessionLoadsOnceKeepsOnlyStaffWorkplacesAndDerivesItsValues) {
  signInAs(QStringLiteral("staff"));
  // The stand-in lists an owned centre and one without an id among the staff ones.
  fault(be::FaultRule::jsonBody("GET", kWorkplacePath, 200,
                                QJsonObject{{"isSuccess", true},
                                            {"data", QJsonObject{{"list", QJsonArray{QJsonObject{{"kind", "Groomer"}, {"venueId", 1}, {"name", "آرایشگاه نگار"}},
                                                                                     QJsonObject{{"kind", "Clinic"}, {"venueId", 1}, {"name", "کلینیک مهر"}},
                                                                                     QJsonObject{{"kind", "Coach"}, {"venueId", 4}, {"isOwner", true}},
                                                                                     QJsonObject{{"kind", "Coach"}, {"venueId", 0}}}}}}}));
  // Of the four workplaces two stay. Both coach rows drop out, one as owned and one for its id of
  // 0, so no coach list is requested later. The two that stay share venue id 1, so a workplace
  // cannot be told apart by its id alone.
  const auto s = session();
  QSignalSpy changed(s.get(), &StaffSession::changed);
  runTask(s->load());
  EXPECT_TRUE(s->loaded());
  EXPECT_FALSE(s->isLoading());
  EXPECT_TRUE(s->error().isEmpty());
  // The kinds come back in a fixed order although the groomer is listed first in the reply, while
  // the label below keeps the order of the reply.
  EXPECT_EQ(s->kinds(), (QList<StaffKind>{StaffKind::clinic, StaffKind::groomer})) << "the owned centre never enters";
  EXPECT_TRUE(s->hasOnline());
  EXPECT_EQ(s->centersLabel(), QStringLiteral("آرایشگاه نگار، کلینیک مهر"));
  EXPECT_EQ(s->of(StaffKind::clinic).size(), 130);
  EXPECT_EQ(s->of(StaffKind::groomer).size(), 5);
  EXPECT_EQ(s->reserves().size(), 135);
  EXPECT_GT(s->readyCount(), 0);
  EXPECT_EQ(gets(QStringLiteral("/api/Operator/CoachReserve")), 0);
  // A lower bound, so further notifications do not break the test; fewer than two would mean a
  // listener was not told of both the start and the end.
  EXPECT_GE(changed.count(), 2);
  // A load after a good load does nothing; a refresh reads again.
  backend().clearRequestLog();
  runTask(s->load());
  EXPECT_TRUE(backend().requestLog().isEmpty());
  runTask(s->refresh());
  EXPECT_EQ(gets(kWorkplacePath), 1);
}

TEST_F(StaffDataTest, SessionFailuresPartialTotalAndAfterAGoodLoad) {
  signInAs(QStringLiteral("staff"));
  const auto s = session();
  // One role fails while the other arrives: the data stays, the gap is a warning, not an error.
  fault(be::FaultRule::jsonBody("GET", kGroomerPath, 404, QJsonObject{}));
  runTask(s->load());
  EXPECT_TRUE(s->loaded());
  EXPECT_TRUE(s->error().isEmpty());
  EXPECT_EQ(s->warning(), StaffNotReady::kMessage);
  // The 130 clinic reserves alone; the 5 groomer ones are missing until the refresh.
  EXPECT_EQ(s->reserves().size(), 130);
  // A refresh that brings every role: the warning goes.
  runTask(s->refresh());
  EXPECT_TRUE(s->warning().isEmpty());
  EXPECT_EQ(s->reserves().size(), 135);
  // A failed workplace read after a good load keeps the data and stays loaded.
  fault(be::FaultRule::jsonBody("GET", kWorkplacePath, 503, QJsonObject{}));
  runTask(s->refresh());
  EXPECT_TRUE(s->loaded());
  EXPECT_FALSE(s->error().isEmpty());
  // 130 + 5, unchanged. The failed refresh sets the error and leaves the earlier lists alone.
  EXPECT_EQ(s->reserves().size(), 135);
  // Every role fails and no reserve arrives: the first failure's text, and the gate's error view.
  fault(be::FaultRule::jsonBody("GET", kClinicPath, 404, QJsonObject{}));
  fault(be::FaultRule::jsonBody("GET", kGroomerPath, 500, QJsonObject{}));
  runTask(s->refresh());
  EXPECT_FALSE(s->loaded());
  // The clinic's 404 gives the text, not the groomer's 500, as the clinic comes first in the
  // session's order of kinds.
  EXPECT_EQ(s->error(), StaffNotReady::kMessage);
  EXPECT_FALSE(s->isLoading());
}

TEST_F(StaffDataTest, StaleLoadsTouchNothingAndNeverLeaveTheSpinner) {
  signInAs(QStringLiteral("staff"));
  const auto s = session();
  // Holds the workplace reply back for 300 ms, which leaves time to act while the load is
  // suspended. The rule is passed by copy, so it can be queued a second time below.
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = kWorkplacePath;
  slow.delayMs = 300;
  slow.afterServe = true;

  // A reset while the load waits: the flags read idle at once and the answer is dropped.
  fault(slow);
  // A QCoro task starts running when it is called, so the request is under way before anything
  // awaits it. The task is kept and run to its end later.
  QCoro::Task<void> first = s->load();
  ASSERT_TRUE(waitUntil([&] { return gets(kWorkplacePath) > 0 || HttpClient::requestsInFlight() > 0; }));
  EXPECT_TRUE(s->isLoading());
  s->reset();
  EXPECT_FALSE(s->isLoading());
  // The overtaken load has to finish before the checks; otherwise a late write by it would go
  // unseen.
  runTask(std::move(first));
  EXPECT_FALSE(s->loaded());
  EXPECT_TRUE(s->workplaces().isEmpty());
  EXPECT_TRUE(s->reserves().isEmpty());

  // The account changes while the load waits: nothing of the old account, and no endless spinner.
  fault(slow);
  QCoro::Task<void> second = s->load();
  // Looks only at requests in flight. The log already holds the workplace GET of the first load,
  // so the log count used above would be true at once and the account might change too early.
  ASSERT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() > 0; }));
  signInAs(QStringLiteral("multi"));
  // The task must still come to an end after the change of account, and must itself leave the
  // loading flag down, because no reset() is called here.
  runTask(std::move(second));
  EXPECT_FALSE(s->isLoading());
  EXPECT_FALSE(s->loaded());
  EXPECT_TRUE(s->workplaces().isEmpty());
  // The next load reads the new account's desk.
  runTask(s->load());
  // The same session object now serves `multi`, whose desk has groomer reserves only. That kind
  // has no online mode, so hasOnline() is false.
  EXPECT_EQ(s->kinds(), QList<StaffKind>{StaffKind::groomer});
  EXPECT_FALSE(s->hasOnline());
  EXPECT_EQ(s->reserves().size(), 3);
}

// The role sheet's refusals the stand-in plays: a cancel the server does not offer for one trainer
// reserve, and a new time outside the working day; neither stores anything.
TEST_F(StaffDataTest, TheStandInRefusesACancelAndALateReschedule) {
  signInAs(QStringLiteral("coach"));
  const auto repository = RoleRepository::create(coachPanel(), http());
  // Returns an empty string when the task succeeds, so an operation that was wrongly accepted
  // fails the comparison with the expected refusal.
  const auto messageOf = [](QCoro::Task<void> task) {
    try {
      runTask(std::move(task));
    } catch (...) {
      return errorText(std::current_exception());
    }
    return QString();
  };
  EXPECT_EQ(messageOf(repository->cancel(6211, QStringLiteral("متخصص نیست"))), RoleRepository::kCancelUnsupported);
  EXPECT_FALSE(backend().store().byId(QStringLiteral("coach_reserves"), 6211)->value(QStringLiteral("isCancel")).toBool());
  // Read before the attempt, so the comparison at the end proves the stored time is unchanged
  // without writing the seeded value into the test.
  const QString before = backend().store().byId(QStringLiteral("coach_reserves"), 6210)->value(QStringLiteral("doDate")).toString();
  const QDateTime late(QDate(2026, 12, 28), QTime(23, 0), QTimeZone(12600));
  EXPECT_EQ(messageOf(repository->reschedule(6210, late)), QStringLiteral("زمان جدید خارج از ساعت کاری است."));
  EXPECT_EQ(backend().store().byId(QStringLiteral("coach_reserves"), 6210)->value(QStringLiteral("doDate")).toString(), before);
}

}  // namespace
}  // namespace brivel
