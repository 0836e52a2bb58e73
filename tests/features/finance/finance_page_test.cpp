#include "app/features/finance/presentation/pages/finance_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/core/finance/bank_card_actions.h"
#include "app/core/finance/finance_figures.h"
#include "app/core/finance/finance_format.h"
#include "app/core/finance/widgets/finance_parts.h"
#include "app/core/finance/widgets/finance_bank_cards.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/finance/widgets/finance_settlements.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/http/http_client.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_toast.h"
#include "tests/core/finance/finance_backend_test.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// A mouse click on a kit button's press surface.
void press(QWidget* button) {
  // ASSERT_NE returns from this helper alone: a missing button is reported without being
  // dereferenced, but the calling test carries on.
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button->findChild<Pressable*>(), Qt::LeftButton);
}

// Complete in all three fields. The refused add below borrows its card and Sheba numbers, so that
// the short holder name is the one thing changed.
const FinanceCardFields kEdited{QStringLiteral("6037991123456789"), QStringLiteral("IR450170000000112233445566"), QStringLiteral("سارا رضایی")};

class FinancePageTest : public test::FinanceBackendTest {
 protected:
  // The base comes first. The tour runner is replaced before a page exists, so code that asks for
  // the shared runner gets the one on fake preferences and a manual clock.
  void SetUp() override {
    FinanceBackendTest::SetUp();
    tour::CoachRunner::useInstance(&tourRunner_);
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    // A layout built on a widget installs itself there and belongs to it; open() relies on finding
    // it through window_->layout().
    new QVBoxLayout(window_.get());
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  // The order matters: the host goes before the window it was built on, and the window takes the
  // page with it. The tour's clock then moves on and posted events run while tourRunner_ is still
  // the shared instance, which is withdrawn before the base tears down.
  void TearDown() override {
    page_ = nullptr;
    host_.reset();
    window_.reset();
    tourClock_.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    tour::CoachRunner::useInstance(nullptr);
    FinanceBackendTest::TearDown();
  }

  // With waitForLoad false the page comes back while its first load is still running, which is how
  // the skeleton can be seen. Adding it to the layout gives it to the window, so callers must not
  // keep it past TearDown. Faults meant for the first load have to be set before this call.
  FinancePage* open(bool waitForLoad = true) {
    page_ = new FinancePage(http(), &clock_);
    window_->layout()->addWidget(page_);
    window_->show();
    if (waitForLoad) {
      // ASSERT needs a function returning void, so a load that does not end in time is reported
      // here and the test goes on.
      EXPECT_TRUE(waitUntil([&] { return !page_->isLoading(); }));
    }
    return page_;
  }
  // The newest toast on screen: its text and kind.
  std::optional<std::pair<QString, ToastType>> toast() const {
    // A newest toast that has already been destroyed counts as none; older entries are not
    // searched.
    if (host_->toasts.isEmpty() || !host_->toasts.last()) return std::nullopt;
    auto* shown = qobject_cast<AppToast*>(host_->toasts.last().data());
    if (!shown) return std::nullopt;
    return std::pair{shown->message(), shown->type()};
  }
  // Needs a finished load, as data() is dereferenced unchecked. The ids keep the order of the
  // loaded list, which the comparisons rely on.
  QList<int> cardIds() const {
    QList<int> ids;
    for (const FinanceBankCard& card : page_->data()->bankCards) ids << card.id;
    return ids;
  }

  // The declaration order is the build order: the store needs the preferences, and the runner
  // needs the store and the clock.
  test::FakePreferences tourPreferences_;
  test::ManualClock tourClock_;
  tour::CoachStore tourStore_{tourPreferences_};
  tour::CoachRunner tourRunner_{tourStore_, tourClock_};
  // The page's own clock, separate from the tour's, so the two seconds in TearDown do not move it.
  test::ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  // Not owned: the window deletes the page. A test that deletes it earlier must set this to null.
  FinancePage* page_ = nullptr;
};

// The skeleton is checked before waiting, as the answers can only arrive once events are
// processed.
TEST_F(FinancePageTest, ShowsASkeletonThenTheDashboardWithTheSellersLabels) {
  open(false);
  EXPECT_EQ(page_->screen(), FinancePage::Screen::loading);
  auto* skeleton = page_->findChild<AppSkeletonList*>();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->count(), 5);
  ASSERT_TRUE(waitUntil([&] { return !page_->isLoading(); }));
  EXPECT_EQ(page_->screen(), FinancePage::Screen::dashboard);
  ASSERT_NE(page_->dashboard(), nullptr);
  EXPECT_EQ(page_->dashboard()->labels(), FinanceLabels::seller);
  EXPECT_EQ(page_->dashboard()->data(), *page_->data());
  // The 0/0 order of the seed store is dropped on loading, which leaves five.
  EXPECT_EQ(page_->dashboard()->data().transactions.size(), 5);
  EXPECT_FALSE(page_->warning());
  // The hint widget is there even without a warning, merely hidden; isVisibleTo asks about it
  // relative to the page, not the screen.
  EXPECT_FALSE(page_->findChild<AppHint*>(QStringLiteral("financeWarning"))->isVisibleTo(page_));
  EXPECT_FALSE(runTask(page_->callbacks().onRequestSettlement(11))) << "the seller asks for no settlement here";
}

// The stand-in seller's money as the page shows it: the details card, the ledger's sums and the
// chart agree on the share, and each reads total − commission.
TEST_F(FinancePageTest, TheShareIsOneFigureOnTheCardTheLedgerAndTheChart) {
  open();
  ASSERT_EQ(page_->screen(), FinancePage::Screen::dashboard);
  // A tile that is not found reads "missing", so the comparison fails with a readable value
  // instead of a null dereference.
  const auto tile = [&](const char* name) {
    auto* found = page_->findChild<FinanceFigureTile*>(QLatin1String(name));
    return found ? found->value() : QStringLiteral("missing");
  };
  // The seed's goods come to 2,770,000; less 287,000 commission, the store keeps 2,483,000.
  const QString share = financeAmount(2483000, QStringLiteral("تومان"));
  EXPECT_EQ(tile("financeBreakdownShare"), share);
  EXPECT_EQ(tile("financeLedgerShare"), share);
  auto* chartSum = page_->findChild<AnimatedNumberText*>(QStringLiteral("financeChartSum"));
  ASSERT_NE(chartSum, nullptr);
  EXPECT_EQ(chartSum->text(), share);
  // Total − commission, on the card and in the ledger.
  EXPECT_EQ(tile("financeBreakdownCommission"), financeAmount(2770000 - 2483000, QStringLiteral("تومان")));
  EXPECT_EQ(tile("financeLedgerTotal"), financeAmount(2770000, QStringLiteral("تومان")));
  EXPECT_EQ(tile("financeLedgerCommission"), financeAmount(2770000 - 2483000, QStringLiteral("تومان")));
  // The chart's own bar of the share.
  bool barFound = false;
  for (const FinanceBar& bar : breakdownBars(*page_->data(), FinanceLabels::seller))
    if (bar.label == QStringLiteral("سهم شما از مبلغ کل")) {
      barFound = true;
      EXPECT_EQ(bar.amount, 2483000);
    }
  // Without this flag, a changed label would skip the amount check in the loop and the test would
  // still pass.
  EXPECT_TRUE(barFound);
}

TEST_F(FinancePageTest, ARefusedFirstLoadShowsTheServersMessageAndRetries) {
  // Set before open(), whose page starts loading at once. The first load uses the refusal up, so
  // the retry succeeds without clearing it.
  refuse(QStringLiteral("GET"), kSummary, QStringLiteral("اطلاعات مالی فروشگاه در حال به‌روزرسانی است."));
  open();
  EXPECT_EQ(page_->screen(), FinancePage::Screen::error);
  auto* hint = page_->findChild<AppHint*>(QStringLiteral("financeLoadErrorHint"));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), QStringLiteral("اطلاعات مالی فروشگاه در حال به‌روزرسانی است."));
  EXPECT_EQ(hint->tone(), AppHintTone::error);
  auto* retry = page_->findChild<AppButton*>(QStringLiteral("financeRetry"));
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->label(), QStringLiteral("تلاش دوباره"));
  EXPECT_EQ(retry->variant(), AppButtonVariant::primary);
  EXPECT_EQ(retry->buttonSize(), AppButtonSize::medium);

  // The signal's handler runs directly, so the page must be back on its loading screen before an
  // answer can arrive.
  Q_EMIT retry->pressed();
  EXPECT_EQ(page_->screen(), FinancePage::Screen::loading);
  ASSERT_TRUE(waitUntil([&] { return !page_->isLoading(); }));
  EXPECT_EQ(page_->screen(), FinancePage::Screen::dashboard);
  EXPECT_FALSE(page_->error());
}

TEST_F(FinancePageTest, TheLoadsWarningShowsAboveTheDashboard) {
  // Failing the settlement history costs a warning, not the page, because the summary still
  // arrives. The fault serves one request, so the second load below is complete.
  fail(QStringLiteral("GET"), kSettlement, 503);
  open();
  ASSERT_EQ(page_->screen(), FinancePage::Screen::dashboard);
  auto* hint = page_->findChild<AppHint*>(QStringLiteral("financeWarning"));
  EXPECT_TRUE(hint->isVisibleTo(page_));
  EXPECT_EQ(hint->text(), QStringLiteral("دریافت تاریخچه\u200cی تسویه ناموفق بود."));
  EXPECT_EQ(hint->tone(), AppHintTone::warning);
  EXPECT_TRUE(page_->data()->settlements.isEmpty());
  runTask(page_->load());
  EXPECT_FALSE(hint->isVisibleTo(page_)) << "gone once every part arrived";
  EXPECT_EQ(page_->data()->settlements.size(), 3);
}

TEST_F(FinancePageTest, ACardActionIsBusyWhileItRunsToastsAndReloadsEverything) {
  open();
  backend().clearRequestLog();
  QList<bool> busy;
  // Records the dashboard's busy flag at each change. The first entry must be true, so the busy
  // state shows before the action ends; value(0) reads false if nothing was emitted.
  QObject::connect(page_, &FinancePage::changed, page_, [&] { busy << page_->dashboard()->cardsBusy(); });
  EXPECT_TRUE(runTask(page_->callbacks().onUpdateCard(12, kEdited)));
  EXPECT_EQ(busy.value(0), true);
  EXPECT_FALSE(page_->isBusy());
  EXPECT_FALSE(page_->dashboard()->cardsBusy());
  EXPECT_EQ(toast(), std::pair(kBankCardUpdatedText, ToastType::success));
  EXPECT_EQ(requests("PUT", kCards).size(), 1);
  // One load reads the summary path three times: plain, with Permitted=false and with
  // Permitted=true.
  EXPECT_EQ(requests("GET", kSummary).size(), 3) << "the whole finance is read again";
  // Index 1 is card 12, as the ids run 11, 12, 13. After the edit it reads as not approved.
  EXPECT_FALSE(page_->data()->bankCards[1].approved);

  // A failed action toasts its sentence and leaves the data.
  const FinanceData before = *page_->data();
  // Without the blanks around it the name is two letters long.
  const FinanceCardFields shortHolder{kEdited.cardNumber, kEdited.shebaNumber, QStringLiteral(" ab ")};
  EXPECT_FALSE(runTask(page_->callbacks().onAddCard(shortHolder)));
  EXPECT_EQ(toast(), std::pair(QStringLiteral("نام دارنده کارت را کامل وارد کنید."), ToastType::error));
  EXPECT_EQ(*page_->data(), before);
  EXPECT_FALSE(page_->isBusy());

  // Deleting: the card is gone after the reload.
  EXPECT_TRUE(runTask(page_->callbacks().onDeleteCard(13)));
  EXPECT_EQ(toast(), std::pair(kBankCardDeletedText, ToastType::success));
  EXPECT_EQ(cardIds(), (QList<int>{11, 12}));
}

TEST_F(FinancePageTest, SettlementDetailsComeFromTheLoadedList) {
  open();
  backend().clearRequestLog();
  // The settlement is looked up in the loaded data, and an unknown id gives nothing; the empty log
  // proves that neither lookup asks the server.
  const auto found = runTask(page_->callbacks().onLoadSettlement(802));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->amount, 539000);
  EXPECT_FALSE(runTask(page_->callbacks().onLoadSettlement(999)));
  EXPECT_TRUE(backend().requestLog().isEmpty());

  const auto card = runTask(page_->callbacks().onLoadCard(13));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->id, 13);
  // A card, unlike a settlement, is read from its own path, so a fault there fails the call
  // although the loaded list still holds card 13.
  fail(QStringLiteral("GET"), kCards + QStringLiteral("/13"), 503);
  EXPECT_FALSE(runTask(page_->callbacks().onLoadCard(13)));
  EXPECT_EQ(toast()->second, ToastType::error);
}

TEST_F(FinancePageTest, AReloadKeepsTheDashboardAndAFailedOneKeepsTheData) {
  open();
  FinanceDashboard* dashboard = page_->dashboard();
  const FinanceData before = *page_->data();
  fail(QStringLiteral("GET"), kSummary, 503);
  // The task starts running when called and is kept unfinished, which lets the screen be checked
  // in the middle of the reload.
  QCoro::Task<void> reload = page_->load();
  EXPECT_EQ(page_->screen(), FinancePage::Screen::dashboard) << "no skeleton over shown data";
  runTask(std::move(reload));
  EXPECT_EQ(page_->dashboard(), dashboard);
  EXPECT_EQ(*page_->data(), before);
  EXPECT_TRUE(host_->toasts.isEmpty()) << "a failed reload says nothing";

  // Removed behind the page's back, so the card can only disappear through a fresh read.
  backend().store().remove(QStringLiteral("user_bank_cards"), 13);
  runTask(page_->callbacks().onRefresh());
  EXPECT_EQ(page_->dashboard(), dashboard) << "the same dashboard, new data";
  EXPECT_EQ(page_->dashboard()->data().bankCards.size(), 2);
}

TEST_F(FinancePageTest, OnlyTheNewestOfOverlappingLoadsApplies) {
  open();
  // The wait below is for the older load's own card list, not the first load's.
  backend().clearRequestLog();
  // Cards 11 and 13, while the newer load finds 11 and 12: if the late answer were applied, the
  // ids would show it.
  const QJsonObject stale{{QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("id"), 11}}, QJsonObject{{QStringLiteral("id"), 13}}}}};
  // The older load's card list answers late with a card the newer load no longer sees.
  answer(QStringLiteral("GET"), kCards, stale, 200, 400);
  QCoro::Task<void> older = page_->load();
  // The older load must have sent its card request first, or the newer one would take the delayed
  // answer instead.
  ASSERT_TRUE(waitUntil([] { return !requests("GET", kCards).isEmpty(); }));
  backend().store().remove(QStringLiteral("user_bank_cards"), 13);
  runTask(page_->load());
  EXPECT_EQ(cardIds(), (QList<int>{11, 12}));
  // The older load has to finish before the second check, otherwise its late answer would not have
  // been tested.
  runTask(std::move(older));
  EXPECT_EQ(cardIds(), (QList<int>{11, 12})) << "the older answer is dropped";
}

TEST_F(FinancePageTest, APageClosedDuringASaveAnswersTrueAndStaysQuiet) {
  open();
  // Holds the PUT back for 300 ms without failing it, leaving time to delete the page.
  backend::FaultRule slow;
  slow.method = QStringLiteral("PUT");
  slow.path = kCards;
  slow.delayMs = 300;
  backend().addFault(slow);
  const int toasts = int(host_->toasts.size());
  QCoro::Task<bool> saving = page_->callbacks().onUpdateCard(12, kEdited);
  // By now the save is under way. Clearing the log afterwards means that a summary read found
  // later could only come from a reload.
  ASSERT_TRUE(waitUntil([] { return !requests("GET", kCurrentUser).isEmpty(); }));
  backend().clearRequestLog();
  delete page_;
  page_ = nullptr;
  // The save outlives the page: it still reaches the store and answers true, but there is no page
  // left to toast or reload.
  EXPECT_TRUE(runTask(std::move(saving)));
  EXPECT_EQ(host_->toasts.size(), toasts);
  EXPECT_TRUE(requests("GET", kSummary).isEmpty());
  EXPECT_EQ(storedCard(12)->value(QStringLiteral("approved")), QJsonValue(false));
}

// One press, one load, one sheet: pressing a card's edit again, or a settlement's details, while
// that load is still waiting for its answer neither loads again nor opens a second sheet.
TEST_F(FinancePageTest, ASecondPressWhileASheetsLoadRunsIsIgnored) {
  open();
  struct Case {
    const char* what;
    FinanceDashboard* dashboard;
    QString path;  // what the load reads
    // A function, so the button is looked up again for each press instead of being kept across a
    // sheet.
    std::function<QWidget*(FinanceDashboard*)> button;
  };
  // The seller's details come from the loaded list; this dashboard's read the server, as other
  // panels' do.
  FinanceCallbacks calls = page_->callbacks();
  HttpClient* client = &http();
  calls.onLoadSettlement = [client](int id) -> QCoro::Task<std::optional<FinanceSettlement>> {
    // The captured pointer is read before the first suspension, and id lives in the coroutine's
    // frame, so nothing after the wait needs the lambda itself.
    co_await client->get(kSettlement);
    co_return FinanceSettlement{.id = id};
  };
  auto* dashboard = new FinanceDashboard(FinanceLabels::seller, *page_->data(), calls);
  window_->layout()->addWidget(dashboard);
  dashboard->show();
  const QList<Case> cases = {
      {"edit", page_->dashboard(), kCards + QStringLiteral("/*"),
       [](FinanceDashboard* d) -> QWidget* {
         for (FinanceBankCardVisual* visual : d->cards()->visuals())
           if (visual->editButton()) return visual->editButton();
         return nullptr;
       }},
      {"details", dashboard, kSettlement, [](FinanceDashboard* d) -> QWidget* { return d->history()->detailsButton(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FinanceDashboard* d = c.dashboard;
    backend().clearRequestLog();
    // The list keeps dismissed sheets, which is why the later press expects two. It therefore
    // starts empty for each case.
    host_->shown.clear();
    backend::FaultRule slow;
    slow.method = QStringLiteral("GET");
    slow.path = c.path;
    slow.delayMs = 400;
    backend().addFault(slow);
    // A trailing star is a wildcard for the fault but not for counting, so it is cut off and the
    // rest is matched as a prefix. The slash that stays keeps requests for the card list itself
    // out of the count.
    const bool prefix = c.path.endsWith(QLatin1Char('*'));
    const QString sent = prefix ? c.path.chopped(1) : c.path;
    auto loads = [&] { return requests("GET", sent, prefix).size(); };

    press(c.button(d));
    // The request is out and its answer 400 ms away, so the second press falls inside the load.
    ASSERT_TRUE(waitUntil([&] { return loads() == 1; }));
    press(c.button(d));
    ASSERT_TRUE(waitUntil([&] { return HttpClient::requestsInFlight() == 0 && !host_->shown.isEmpty(); }));
    // Gives a wrongly opened second sheet the chance to appear before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(loads(), 1);
    EXPECT_EQ(host_->shown.size(), 1);

    // Once the load has ended, the next press loads again.
    ASSERT_TRUE(host_->dismissTop());
    press(c.button(d));
    ASSERT_TRUE(waitUntil([&] { return host_->shown.size() == 2; }));
    EXPECT_EQ(loads(), 2);
    ASSERT_TRUE(host_->dismissTop());
    QCoreApplication::processEvents();
  }
  backend().clearFaults();
}

}  // namespace
}  // namespace brivel
