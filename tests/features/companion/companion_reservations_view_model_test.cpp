// The reservations page's view model and the open-reserve counter over real HTTP: folded loads,
// the one-operation guard, error texts, the debt mark against every network fault, and the
// counter's timer, stop and account checks.
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "tests/core/utils/qt_print.h"
#include "app/features/companion/presentation/view_models/companion_pending_reserves_view_model.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

// Each test starts view model calls against the fixture's back end, queues faults by method and
// path, and judges the result by the model's public state and by the request log. Calling a model
// method starts its task and runTask waits for it, so a test can overlap a second call with one
// held back by a delay. Faults are queued before the call they are meant for. The counter's
// fixture builds on the reservations fixture and adds a clock moved by hand, so the timed refresh
// runs without real waiting.
const QString kList = CompanionReservationsRepository::kReservePath;
const QString kMarkPaid = CompanionReservationsRepository::kMarkPaidPath;
const QString kUpdate = CompanionReservationsRepository::kOperatorUpdatePath;

class CompanionReservationsViewModelTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("companion"));
    model_ = std::make_unique<CompanionReservationsViewModel>(std::make_shared<CompanionReservationsRepository>(http()));
  }
  // The hook is static, and one test stores a lambda in it that refers to a local counter. Left in
  // place, it would outlive that counter and could run in a later test.
  void TearDown() override { DioClient::actingForbiddenHook = nullptr; }

  // Requests that reached the back end, in log order. The entries are copies, so clearing the log
  // later does not change a list already taken.
  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // The marker tells a key that was not sent from one sent with an empty value.
  static QString queryOf(const be::LoggedRequest& entry, const QString& key) {
    for (const auto& [k, v] : entry.query)
      if (k == key) return v;
    return QStringLiteral("<none>");
  }
  // Holds the answer back so that the request is still in flight when the test makes its next
  // call.
  void delay(const QString& method, const QString& path, int ms) {
    be::FaultRule rule;
    rule.method = method;
    rule.path = path;
    rule.delayMs = ms;
    backend().addFault(rule);
  }
  // The pointer goes into the model's current result, and a reload may replace that. Look the item
  // up again after each load or operation instead of keeping the pointer.
  const CompanionReservation* item(qint64 id) const {
    if (!model_->result()) return nullptr;
    for (const CompanionReservation& r : model_->result()->items)
      if (r.id == id) return &r;
    return nullptr;
  }

  std::unique_ptr<CompanionReservationsViewModel> model_;
};

// A search submitted during a timed reload used to be lost with its query.
TEST_F(CompanionReservationsViewModelTest, LoadsDuringALoadFoldIntoOneFollowUpWithTheLatestQuery) {
  // The delay keeps the first load open while two more are asked for. Three calls then make two
  // requests: one without Q and one with the third call's text. The "x" of the second call is
  // replaced while it waits and is never sent.
  delay("GET", kList, 300);
  QCoro::Task<void> first = model_->load();
  EXPECT_TRUE(model_->loading());
  QCoro::Task<void> second = model_->load(QStringLiteral("x"));
  QCoro::Task<void> third = model_->load(QStringLiteral("نگار"));
  runTask(std::move(second));
  runTask(std::move(first));
  runTask(std::move(third));
  const auto loads = sent(kList, "GET");
  ASSERT_EQ(loads.size(), 2);
  EXPECT_EQ(queryOf(loads[0], "Q"), QStringLiteral("<none>"));
  EXPECT_EQ(queryOf(loads[1], "Q"), QStringLiteral("نگار"));
  EXPECT_EQ(model_->query(), QStringLiteral("نگار"));
  EXPECT_FALSE(model_->loading());
  ASSERT_TRUE(model_->result());
  for (const CompanionReservation& r : model_->result()->items) EXPECT_TRUE(r.bookerName.contains(QStringLiteral("نگار")));
}

// An operation whose reload met a load sent before its write used to report with a stale card.
TEST_F(CompanionReservationsViewModelTest, AnOperationReportsAfterALoadBegunAfterItsWrite) {
  runTask(model_->load());
  ASSERT_TRUE(item(3307) && item(3307)->hasOpenDebt());
  delay("GET", kList, 300);
  // This load leaves before the write, so its answer may still show the debt. If markDebtPaid
  // settled for it, the card checked below could be out of date.
  QCoro::Task<void> timed = model_->load();
  EXPECT_TRUE(runTask(model_->markDebtPaid(3307)));
  ASSERT_NE(item(3307), nullptr);
  EXPECT_FALSE(item(3307)->hasOpenDebt());
  EXPECT_FALSE(model_->busyId());
  runTask(std::move(timed));
  // The write came before the last list request.
  const auto log = backend().requestLog();
  // Both end at their last match. A log of GET, GET, PUT, GET gives write 2 and lastList 3, so the
  // newest read of the list follows the write.
  qsizetype write = -1, lastList = -1;
  for (qsizetype i = 0; i < log.size(); ++i) {
    if (log[i].path.compare(kMarkPaid, Qt::CaseInsensitive) == 0) write = i;
    if (log[i].path.compare(kList, Qt::CaseInsensitive) == 0) lastList = i;
  }
  EXPECT_LT(write, lastList);
}

TEST_F(CompanionReservationsViewModelTest, OneOperationAtATimeAndItsErrorTexts) {
  // With the PUT held back, the first cancel keeps the model busy with 3301. The second cancel and
  // the reschedule are turned away at once, and the request counts show that neither was sent.
  delay("PUT", kUpdate, 300);
  QCoro::Task<bool> running = model_->cancel(3301, QStringLiteral("تست"));
  EXPECT_EQ(model_->busyId(), 3301);
  EXPECT_FALSE(runTask(model_->cancel(3302, QStringLiteral("دوم"))));
  EXPECT_FALSE(runTask(model_->reschedule(3302, 1, QStringLiteral("2024-07-22"), QString())).has_value());
  EXPECT_TRUE(runTask(std::move(running)));
  EXPECT_EQ(sent(kUpdate, "PUT").size(), 1);
  EXPECT_TRUE(sent(CompanionReservationsRepository::kReschedulePath, "PUT").isEmpty());

  struct Case {
    int status;
    QJsonObject body;
    QString error;
  };
  // HTTP 200 is not enough for success: with isSuccess false the operation fails and the text in
  // messages becomes the error. For the 502 the body's "Bad Gateway" is not shown.
  const Case cases[] = {
      {200, QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", QStringLiteral("این رزرو قبلاً لغو شده است.")}}}}},
       QStringLiteral("این رزرو قبلاً لغو شده است.")},
      // A transport failure is the repository's own sentence for the action.
      {502, QJsonObject{{"message", "Bad Gateway"}}, QStringLiteral("لغو این رزرو در سرور انجام نشد.")},
  };
  for (const Case& c : cases) {
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), kUpdate, c.status, c.body));
    // Cleared for each case, so that the single GET counted below can only be the reload of this
    // cancel.
    backend().clearRequestLog();
    EXPECT_FALSE(runTask(model_->cancel(3302, QStringLiteral("x"))));
    EXPECT_EQ(model_->error(), c.error);
    EXPECT_FALSE(model_->busyId());
    // Its answer may have been lost after the server stored it: the list is read again, and the
    // error stays the operation's.
    EXPECT_EQ(sent(kList, "GET").size(), 1) << "a failed operation reloads";
  }
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), CompanionReservationsRepository::kReschedulePath, 200,
                                             QJsonObject{{"isSuccess", false}, {"message", QStringLiteral("بازه پر است.")}}));
  EXPECT_FALSE(runTask(model_->reschedule(3302, 1, QStringLiteral("2024-07-22"), QString())).has_value());
  EXPECT_EQ(model_->error(), QStringLiteral("بازه پر است."));
  // detail and assignees never raise.
  EXPECT_FALSE(runTask(model_->detail(999999)).has_value());
  // The refused reschedule above set an error, and the detail read that found nothing has not
  // cleared it.
  EXPECT_TRUE(model_->error().has_value());
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), CompanionReservationsRepository::kAssigneePath + "/3301", 500, QJsonObject{}));
  EXPECT_TRUE(runTask(model_->assignees(3301)).isEmpty());
  EXPECT_TRUE(model_->error().has_value());
}

// NoAnswer and StoredThenLost look alike to the client, since both drop the connection. They
// differ in whether the server carried out the write first.
enum class DebtFault { NoAnswer, StoredThenLost, ServerError, Renewal, ActingForbidden };

// "دریافت شد" against every fault: the write reaches the server once (the renewal repeats the
// one refused by the 401), the user reads an error, and the reload shows what the server holds.
TEST_F(CompanionReservationsViewModelTest, MarkPaidUnderEveryFault) {
  struct Case {
    DebtFault fault;
    const char* name;
    bool succeeds;
    bool stored;
    // PUTs seen by the back end, refused ones included. That makes it 2 for the renewal: the one
    // answered with 401 and its repeat.
    int arrivals;
  };
  const Case cases[] = {
      {DebtFault::NoAnswer, "no answer", false, false, 1},
      {DebtFault::StoredThenLost, "dropped after it was stored", true, true, 1},  // read back as paid
      {DebtFault::ServerError, "503", false, false, 1},
      {DebtFault::Renewal, "401 with renewal", true, true, 2},
      {DebtFault::ActingForbidden, "403 while acting", false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the cases really pay the debt of 3307. Without a reset the 503 case, which follows
    // one of them, would find it already paid and its stored check would fail.
    ASSERT_TRUE(backend().reset());
    acting_.exit();
    signInAs(QStringLiteral("companion"));
    int hookRuns = 0;
    DioClient::actingForbiddenHook = [&] { ++hookRuns; };
    // A new model for each case, so no error or list from the previous fault can satisfy the
    // checks.
    model_ = std::make_unique<CompanionReservationsViewModel>(std::make_shared<CompanionReservationsRepository>(http()));
    be::FaultRule rule;
    rule.method = QStringLiteral("PUT");
    rule.path = kMarkPaid;
    switch (c.fault) {
      case DebtFault::NoAnswer:
        rule.drop = true;
        break;
      case DebtFault::StoredThenLost:
        rule.drop = true;
        // The server handles the request and only then drops the answer. The model reports success
        // here because reading the list back shows the debt as paid.
        rule.afterServe = true;
        break;
      case DebtFault::ServerError:
        rule = be::FaultRule::jsonBody(QStringLiteral("PUT"), kMarkPaid, 503, QJsonObject{{"isSuccess", false}});
        break;
      case DebtFault::Renewal:
        rule = be::FaultRule::jsonBody(QStringLiteral("PUT"), kMarkPaid, 401, QJsonObject{{"isSuccess", false}});
        break;
      case DebtFault::ActingForbidden:
        // Acting mode is entered before the write, so the 403 arrives while a membership is
        // active. That is the situation in which the hook might be expected to run.
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 204}, {"providerUserId", 9005}}));
        rule = be::FaultRule::jsonBody(QStringLiteral("PUT"), kMarkPaid, 403,
                                       QJsonObject{{"isSuccess", false}, {"message", QStringLiteral("دسترسی شما به این پنل قطع شده است.")}});
        break;
    }
    backend().addFault(rule);
    const bool done = runTask(model_->markDebtPaid(3307));
    EXPECT_EQ(done, c.succeeds);
    EXPECT_EQ(sent(kMarkPaid, "PUT").size(), c.arrivals);
    if (!c.succeeds) {
      ASSERT_TRUE(model_->error());
      EXPECT_FALSE(model_->error()->isEmpty());
      runTask(model_->load());  // what the page does after the error toast
    }
    ASSERT_NE(item(3307), nullptr);
    // The item is read from the model after a reload, so this compares the server's state with the
    // case and not just the returned flag.
    EXPECT_EQ(!item(3307)->hasOpenDebt(), c.stored);
    // Centre paths carry no acting header, so a 403 there does not re-read the membership.
    EXPECT_EQ(hookRuns, 0);
  }
}

class CompanionPendingReservesTest : public CompanionReservationsViewModelTest {
 protected:
  // The generation is passed as a function, so the counter can ask for the current value whenever
  // it needs it. The clock is passed by address, so a counter must not outlive the fixture; the
  // tests keep it in a local variable.
  std::unique_ptr<CompanionPendingReservesViewModel> counter() {
    return std::make_unique<CompanionPendingReservesViewModel>(
        CompanionPendingReservesDeps{&http(), &clock_, [this] { return tokens_->accountGeneration(); }});
  }
  // Builds a list answer with ids 1 to 100. Ids in completed get state 33 and the rest 32, and
  // those in cancelled are also flagged isCancel. An id may be in both lists.
  static QJsonObject hundred(const QList<int>& completed, const QList<int>& cancelled) {
    QJsonArray list;
    for (int i = 1; i <= 100; ++i) {
      QJsonObject row{{"id", i}, {"stateId", completed.contains(i) ? 33 : 32}};
      if (cancelled.contains(i)) row.insert("isCancel", true);
      // Pictures by id: the counter never asks for them.
      row.insert("booker", QJsonObject{{"pictureId", 8001}});
      list.append(row);
    }
    return QJsonObject{{"data", QJsonObject{{"list", list}}}};
  }
  test::ManualClock clock_;
};

TEST_F(CompanionPendingReservesTest, CountsOpenReservesOnOneTimer) {
  auto pending = counter();
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), kList, 200, hundred({1, 2, 3}, {4, 5}), 2));
  // Each start refreshes at once, which makes two requests, but the second call adds no second
  // timer.
  pending->start();
  pending->start();
  EXPECT_EQ(clock_.activeTimers(), 1);
  // 100 rows less three completed and two cancelled leaves 95.
  EXPECT_TRUE(waitUntil([&] { return pending->count() == 95; }));
  // Both refreshes must have reached the server before the next fault is queued, or the second one
  // could take the answer meant for the timer.
  EXPECT_TRUE(waitUntil([&] { return pending->refreshesSent() == 2 && sent(kList, "GET").size() == 2; }));
  EXPECT_EQ(sent(QStringLiteral("/api/Common/Picture/8001"), "GET").size(), 0);

  // One reserve both completed and cancelled is one not open.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), kList, 200, hundred({1, 2, 3}, {1, 4})));
  // One period of the timer gives one more refresh. Ids 1, 2, 3 and 4 are closed, with 1 counted
  // once, so 96 remain; subtracting the two lists separately would give 95.
  clock_.advance(std::chrono::seconds(60));
  EXPECT_TRUE(waitUntil([&] { return pending->count() == 96; }));
  EXPECT_EQ(pending->refreshesSent(), 3);

  // A failed refresh keeps the number.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), kList, 500, QJsonObject{}, 2));
  runTask(pending->refresh());
  EXPECT_EQ(pending->count(), 96);

  pending->stop();
  EXPECT_EQ(clock_.activeTimers(), 0);
  clock_.advance(std::chrono::seconds(120));
  // Four in all: two from start, one from the timer and the failed one asked for directly. The 120
  // seconds after stop add none.
  EXPECT_EQ(pending->refreshesSent(), 4) << "nothing after stop";
}

TEST_F(CompanionPendingReservesTest, AnswersAfterStopOrUnderAnotherAccountAreDropped) {
  auto pending = counter();
  delay("GET", kList, 300);
  QCoro::Task<void> late = pending->refresh();
  // Stopped while the answer is still held back. The answer does arrive, but the count must stay
  // at 0.
  pending->stop();
  runTask(std::move(late));
  EXPECT_EQ(pending->count(), 0);

  delay("GET", kList, 300);
  QCoro::Task<void> other = pending->refresh();
  // The same account signs in again, yet the answer asked for under the earlier sign-in is still
  // dropped.
  signInAs(QStringLiteral("companion"));  // a new sign-in moves the account generation
  runTask(std::move(other));
  EXPECT_EQ(pending->count(), 0);

  // An undisturbed refresh gives a number above zero, which shows that the zeros above came from
  // dropped answers and not from an empty list.
  runTask(pending->refresh());
  const int open = pending->count();
  EXPECT_GT(open, 0);
  runTask(tokens_->clear());  // sign-out
  // The sign-out itself takes the number away; no refresh is asked for in between.
  EXPECT_EQ(pending->count(), 0);
}

}  // namespace
}  // namespace brivel
