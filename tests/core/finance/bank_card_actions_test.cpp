/*
 * Drives BankCardActions against a test back end and checks what a user would notice: the cards
 * and banks it holds and the toasts it shows. A case usually loads the lists, prepares a fault or
 * an answer, runs one action to its end, then compares the toast, the request log and the stored
 * cards. The signed-in account starts with cards 11, 12 and 13, while card 21 belongs to someone
 * else. Prepared faults are used up by the request they meet, so the order of arranging and
 * calling matters.
 */
#include "app/core/finance/bank_card_actions.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>

#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/widgets/app_toast.h"
#include "tests/core/finance/finance_backend_test.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// Written with Persian digits and with spaces in both numbers. The card begins with 610433, a
// prefix in the back end's bank list, so a save gets past the bank check.
const FinanceCardFields kNewCard{QStringLiteral("۶۱۰۴ ۳۳۱۲ ۳۴۵۶ ۷۸۹۰"), QStringLiteral("IR 06 0170 0000 0012 3456 7890 12"),
                                 QStringLiteral("سارا رضایی")};

// Keeps the list's order, so a comparison also pins the order of the cards.
QList<int> idsOf(const QList<FinanceBankCard>& cards) {
  QList<int> ids;
  for (const FinanceBankCard& card : cards) ids << card.id;
  return ids;
}

// A window with an overlay host and one page. The fixture owns only window_ and host_: page_
// belongs to the window and actions_ to the page, so both raw pointers dangle once their parent is
// deleted.
class BankCardActionsTest : public test::FinanceBackendTest {
 protected:
  void SetUp() override {
    // The base comes first, because the HTTP client and the back end used here are its own.
    FinanceBackendTest::SetUp();
    window_ = std::make_unique<QWidget>();
    new QVBoxLayout(window_.get());
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    page_ = new QWidget(window_.get());
    window_->layout()->addWidget(page_);
    actions_ = new BankCardActions(page_, std::make_unique<BankCardService>(http()));
  }
  void TearDown() override {
    // The host goes before the window it was built on, and the window takes the page and the
    // actions with it before the base fixture is torn down.
    host_.reset();
    window_.reset();
    FinanceBackendTest::TearDown();
  }

  // Runs the first load to its end. The spy is connected before start() so that the signal cannot
  // be missed, and the log is cleared last so that later request counts leave this load out. A
  // failed ASSERT here returns from this helper only, not from the calling case.
  void loaded() {
    QSignalSpy changed(actions_, &BankCardActions::cardsChanged);
    actions_->start();
    ASSERT_TRUE(changed.wait(5000));
    backend().clearRequestLog();
  }
  // The toast on screen now: its text and kind.
  std::optional<std::pair<QString, ToastType>> toast() const {
    // A null last entry is a toast that no longer exists, which counts as nothing on screen.
    if (host_->toasts.isEmpty() || !host_->toasts.last()) return std::nullopt;
    auto* shown = qobject_cast<AppToast*>(host_->toasts.last().data());
    if (!shown) return std::nullopt;
    return std::pair{shown->message(), shown->type()};
  }
  // Counts the toasts recorded so far, also those no longer shown, so a step is judged by the
  // difference before and after it.
  int toastCount() const { return int(host_->toasts.size()); }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  QWidget* page_ = nullptr;
  BankCardActions* actions_ = nullptr;
};

TEST_F(BankCardActionsTest, AFailedBankListAtStartKeepsTheCardsAndASaveStillChecksAFreshOne) {
  // Meets the bank request of the first load. The save further down asks again and is answered
  // normally, which is why it can pass its bank check.
  fail(QStringLiteral("GET"), kBanks, 500);
  loaded();
  EXPECT_EQ(idsOf(actions_->bankCards()), (QList<int>{11, 12, 13}));
  EXPECT_TRUE(actions_->bankOptions().isEmpty());
  EXPECT_EQ(toastCount(), 0) << "a load says nothing";

  EXPECT_TRUE(runTask(actions_->addBankCard(kNewCard)));
  EXPECT_EQ(toast(), std::pair(kBankCardAddedText, ToastType::success));
  EXPECT_EQ(requests("GET", kBanks).size(), 2) << "the save's own check, then the reload";
  EXPECT_EQ(actions_->bankCards().size(), 4);
  EXPECT_FALSE(actions_->bankCards().last().approved) << "a new card waits for review";
  EXPECT_EQ(actions_->bankOptions().size(), 7);
}

TEST_F(BankCardActionsTest, AFailedCheckToastsItsSentenceAndLeavesTheLists) {
  loaded();
  // No listed bank has the prefix 123456. The other two fields stay valid, so only the bank check
  // can fail.
  const FinanceCardFields unknown{QStringLiteral("1234561234567890"), kNewCard.shebaNumber, kNewCard.cardHolderName};
  EXPECT_FALSE(runTask(actions_->addBankCard(unknown)));
  EXPECT_EQ(toast(), std::pair(BankCardService::kBankUnknown, ToastType::error));
  // The check ends the save before the current user is read and before anything is written.
  EXPECT_TRUE(requests("POST", kCards).isEmpty());
  EXPECT_TRUE(requests("GET", kCurrentUser).isEmpty());
  EXPECT_EQ(idsOf(actions_->bankCards()), (QList<int>{11, 12, 13}));
}

TEST_F(BankCardActionsTest, ADeleteWhoseReloadFailsKeepsTheOldListUntilTheNextLoad) {
  loaded();
  // Meets the reload, not the delete itself, since the methods differ and the first load is
  // already over.
  fail(QStringLiteral("GET"), kCards, 503);
  EXPECT_TRUE(runTask(actions_->deleteBankCard(12)));
  EXPECT_EQ(toast(), std::pair(kBankCardDeletedText, ToastType::success));
  EXPECT_FALSE(storedCard(12));
  // Card 12 is gone from the server, but a failed reload leaves the list as it was; the load below
  // brings it up to date.
  EXPECT_EQ(idsOf(actions_->bankCards()), (QList<int>{11, 12, 13}));
  runTask(actions_->loadBankCards());
  EXPECT_EQ(idsOf(actions_->bankCards()), (QList<int>{11, 13}));
}

TEST_F(BankCardActionsTest, EditingSendsTheCardBackToReviewAndReloads) {
  loaded();
  const FinanceCardFields edited{QStringLiteral("6219861122334455"), QStringLiteral("IR560560000000998877665544"), QStringLiteral("سارا رضایی")};
  EXPECT_TRUE(runTask(actions_->updateBankCard(13, edited)));
  EXPECT_EQ(toast(), std::pair(kBankCardUpdatedText, ToastType::success));
  // The list is in server order, so the last of 11, 12 and 13 is the edited card.
  const FinanceBankCard card = actions_->bankCards().last();
  EXPECT_EQ(card.cardHolderName, QStringLiteral("سارا رضایی"));
  EXPECT_FALSE(card.approved);
  EXPECT_TRUE(card.adminDetail.isEmpty());
}

TEST_F(BankCardActionsTest, ALoadThatFailsToastsAndOpensNothing) {
  // A load that succeeds shows no toast, so the toasts counted below come from the failures.
  ASSERT_TRUE(runTask(actions_->loadBankCard(12)));
  EXPECT_EQ(toastCount(), 0);
  // An empty toast text means that the sentence is left open and only its kind is checked. A row
  // without arrange fails by its id alone: 21 is another's card and 0 is no id.
  const struct {
    const char* what;
    std::function<void()> arrange;
    int id;
    QString toast;
  } cases[] = {
      {"server error", [] { fail(QStringLiteral("GET"), kCards + QStringLiteral("/12"), 503); }, 12, QString()},
      {"another's card", {}, 21, QStringLiteral("این کارت بانکی متعلق به شما نیست.")},
      {"refusal", [] { refuse(QStringLiteral("GET"), kCards + QStringLiteral("/12"), QStringLiteral("کارت در دسترس نیست.")); }, 12,
       QStringLiteral("کارت در دسترس نیست.")},
      {"empty answer", [] { answer(QStringLiteral("GET"), kCards + QStringLiteral("/12"), QJsonObject{{QStringLiteral("data"), QJsonObject{}}}); }, 12,
       BankCardService::kInvalidCard},
      {"no id", {}, 0, BankCardService::kInvalidCard},
  };
  for (const auto& c : cases) {
    const int before = toastCount();
    // Calling an empty std::function would throw, so rows without a fault skip this.
    if (c.arrange) c.arrange();
    EXPECT_FALSE(runTask(actions_->loadBankCard(c.id))) << c.what;
    // An ASSERT because the next lines dereference toast(), which may be empty when nothing was
    // shown.
    ASSERT_EQ(toastCount(), before + 1) << c.what;
    EXPECT_EQ(toast()->second, ToastType::error) << c.what;
    if (!c.toast.isEmpty()) {
      EXPECT_EQ(toast()->first, c.toast) << c.what;
    }
  }
}

TEST_F(BankCardActionsTest, APageClosedDuringASaveAnswersTrueWithoutToastOrReload) {
  loaded();
  backend::FaultRule slow;
  slow.method = QStringLiteral("POST");
  slow.path = kCards;
  // Holds the POST open, so the save is still unfinished after the page has been deleted.
  slow.delayMs = 300;
  backend().addFault(slow);
  QCoro::Task<bool> saving = actions_->addBankCard(kNewCard);
  // The current user is read after the bank check and just before the write, so its request shows
  // that the save is past its checks.
  ASSERT_TRUE(waitUntil([] { return !requests("GET", kCurrentUser).isEmpty(); }));
  delete page_;  // takes the actions and their service with it
  EXPECT_TRUE(runTask(std::move(saving))) << "the card was saved: a false would invite a second save";
  EXPECT_EQ(toastCount(), 0);
  // The three cards at the start and the new one.
  EXPECT_EQ(storedCards().size(), 4);
  EXPECT_TRUE(requests("GET", kCards).isEmpty()) << "no reload for a page that is gone";
}

TEST_F(BankCardActionsTest, OnlyTheNewestOfOverlappingLoadsApplies) {
  loaded();
  // The older load's answer still holds card 12, which the newer one no longer has.
  const QJsonObject stale{{QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("id"), 11}}, QJsonObject{{QStringLiteral("id"), 12}}}}};
  answer(QStringLiteral("GET"), kCards, stale, 200, 400);
  QCoro::Task<void> older = actions_->loadBankCards();
  // The prepared answer goes to the first request that arrives, so the second load may start only
  // after the older one has reached the server.
  ASSERT_TRUE(waitUntil([] { return !requests("GET", kCards).isEmpty(); }));
  // Removed directly in the store, so no action runs and no reload is set off.
  backend().store().remove(QStringLiteral("user_bank_cards"), 12);
  runTask(actions_->loadBankCards());
  EXPECT_EQ(idsOf(actions_->bankCards()), (QList<int>{11, 13}));
  // Waits for the late answer. Without this the last check could pass merely because the answer
  // had not arrived yet.
  runTask(std::move(older));
  EXPECT_EQ(idsOf(actions_->bankCards()), (QList<int>{11, 13})) << "the late answer of the older load is dropped";
}

TEST_F(BankCardActionsTest, WithBankCardsCarriesTheLatestListsAndNoChartOrBreakdown) {
  loaded();
  FinanceData data;
  data.totalIncome = 1200;
  data.payableAmount = 300;
  // Filled so that the empty lists below are the work of withBankCards. The one blank card must
  // likewise be replaced by the loaded list, not kept beside it.
  data.chartSeries = {1, 2};
  data.breakdown = {{QStringLiteral("سهم"), 5}};
  data.bankCards = {FinanceBankCard{}};
  const FinanceData shown = actions_->withBankCards(data);
  EXPECT_EQ(shown.totalIncome, 1200);
  EXPECT_EQ(shown.payableAmount, 300);
  EXPECT_TRUE(shown.chartSeries.isEmpty());
  EXPECT_TRUE(shown.breakdown.isEmpty());
  EXPECT_EQ(shown.bankCards, actions_->bankCards());
  EXPECT_EQ(shown.bankOptions, actions_->bankOptions());

  // The dashboard's callbacks are the actions.
  FinanceCallbacks calls;
  actions_->wire(calls);
  EXPECT_TRUE(runTask(calls.onDeleteCard(13)));
  // The same old data gives the new list, because the cards come from the actions and not from the
  // argument.
  EXPECT_EQ(idsOf(actions_->withBankCards(data).bankCards), (QList<int>{11, 12}));
  EXPECT_EQ(runTask(calls.onLoadCard(11))->id, 11);
}

// Every write reaches the server at most once, whatever goes wrong on the way; one stored before
// its answer was lost is read back as done, and the list shows what the server holds.
TEST_F(BankCardActionsTest, FailingWritesReachTheServerOnceToastAndKeepTheLists) {
  // The first two faults both lose the answer; they differ in whether the server has carried out
  // the write before the connection drops.
  enum class Fault { noAnswer, droppedAfterStoring, unavailable, forbidden, expiredSession };
  enum class Op { add, update, remove };
  const struct {
    Op op;
    const char* method;
  } ops[] = {{Op::add, "POST"}, {Op::update, "PUT"}, {Op::remove, "DELETE"}};
  // Its holder name differs from the one card 12 has, which is how a stored update is recognised
  // below.
  const FinanceCardFields edit{QStringLiteral("6037991123456789"), QStringLiteral("IR450170000000112233445566"), QStringLiteral("سارا ر.")};
  for (const auto& op : ops) {
    for (Fault fault : {Fault::noAnswer, Fault::droppedAfterStoring, Fault::unavailable, Fault::forbidden, Fault::expiredSession}) {
      const std::string what = std::string(op.method) + " fault " + std::to_string(int(fault));
      // Fifteen combinations, each from fresh data and a fresh sign-in. The actions object is the
      // same throughout, so loaded() must replace the lists left by the round before.
      backend().reset();
      signInAs(QStringLiteral("seller"));
      loaded();
      const QString method = QString::fromLatin1(op.method);
      switch (fault) {
        case Fault::noAnswer: drop(method, kCards, false); break;
        case Fault::droppedAfterStoring: drop(method, kCards, true); break;
        case Fault::unavailable: fail(method, kCards, 503); break;
        case Fault::forbidden: fail(method, kCards, 403); break;
        case Fault::expiredSession: fail(method, kCards, 401); break;
      }
      bool done = false;
      switch (op.op) {
        case Op::add: done = runTask(actions_->addBankCard(kNewCard)); break;
        case Op::update: done = runTask(actions_->updateBankCard(12, edit)); break;
        case Op::remove: done = runTask(actions_->deleteBankCard(12)); break;
      }
      const auto writes = requests(op.method, kCards);
      // Judged by the back end's data and not by the actions: four cards after an add, the new
      // holder name after an update, no card 12 after a delete.
      const bool stored = op.op == Op::add      ? storedCards().size() == 4
                          : op.op == Op::update ? storedCard(12)->value(QStringLiteral("cardHolderName")).toString() == edit.cardHolderName
                                                : !storedCard(12);
      if (fault == Fault::expiredSession) {
        // The one repeat after the shared renewal: refused once, stored once.
        ASSERT_EQ(writes.size(), 2) << what;
        EXPECT_EQ(writes[0].status, 401) << what;
        EXPECT_EQ(requests("POST", QStringLiteral("/api/Account/refreshtoken")).size(), 1) << what;
        EXPECT_TRUE(done) << what;
        EXPECT_TRUE(stored) << what;
        EXPECT_EQ(toast()->second, ToastType::success) << what;
        continue;
      }
      EXPECT_EQ(writes.size(), 1) << what;
      ASSERT_TRUE(toast()) << what;
      EXPECT_FALSE(toast()->first.isEmpty()) << what;
      if (fault == Fault::droppedAfterStoring && op.op != Op::remove) {
        EXPECT_TRUE(done) << what;
        EXPECT_TRUE(stored) << what;
        EXPECT_EQ(toast()->second, ToastType::success) << what;
        const QList<int> shown = idsOf(actions_->bankCards());
        if (op.op == Op::add) {
          EXPECT_EQ(shown.size(), 4) << what;
        } else if (op.op == Op::remove) {
          EXPECT_EQ(shown, (QList<int>{11, 13})) << what;
        }
        continue;
      }
      EXPECT_FALSE(done) << what;
      // Among the writes that get this far, only a delete can have been stored: its answer was
      // lost, it is reported as failed, and the card is gone all the same.
      EXPECT_EQ(stored, fault == Fault::droppedAfterStoring) << what;
      EXPECT_EQ(toast()->second, ToastType::error) << what;
      // Reloaded after the failure: the list shows what the server holds.
      EXPECT_EQ(idsOf(actions_->bankCards()), stored ? (QList<int>{11, 13}) : (QList<int>{11, 12, 13})) << what;
    }
  }
}

}  // namespace
}  // namespace brivel
