// The boarding panel's reserves page and sheet, decision bar, reason dialog, comments and finance
// pages, offscreen over real HTTP to the stand-in back end: what they show, what each action
// sends (once), the busy marks, and that only the newest of overlapping loads applies.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonArray>

#include "app/core/platform/activity.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/utils/state_error.h"
#include "app/core/utils/bidi.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/presentation/pages/pansion_comments_page.h"
#include "app/features/companion/presentation/pages/pansion_finance_page.h"
#include "app/features/companion/presentation/pages/pansion_reserves_page.h"
#include "app/features/companion/presentation/widgets/pansion_comments_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"
#include "app/features/companion/presentation/widgets/pansion_reserves_sheet.h"
#include "app/features/companion/presentation/widgets/settlement_history_list.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

// The cancel as a task of its own: its arguments live in its frame.
QCoro::Task<void> cancelThrough(PansionReserveActions* actions, PansionReserveItem item) { co_await actions->cancel(std::move(item)); }

// Each test starts signed in, with an offscreen window, an overlay host that records dialogs and
// toasts, and a repository on the fixture's HTTP client. Widgets under test become children of the
// window, so they go with it in TearDown. Tests start an action, wait for the dialog or request it
// causes, then compare the back end's request log with the recorded toasts.
class PansionPagesTest : public test::DioClientFixture {
 protected:
  // The base runs first, because the back end and the HTTP client that the repository takes come
  // from it. The window must also exist before the overlay host that is built on it.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("pansion"));
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    repository_ = std::make_shared<CompanionPansionRepository>(http(), backend().fileUrl());
  }
  void TearDown() override {
    // The lifecycle state is shared by the whole process, so a test that left it inactive would
    // leak that into the next one.
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    // Requests still in flight (a reload on resume) end before their client does.
    int quiet = 0;
    // One idle reading can fall in the gap between two requests of the same read, so five in a row
    // are asked for. Any busy reading sets the count back: idle, idle, busy, idle counts 1, 2, 0,
    // 1.
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    // The host goes first, while the window it was built on is still there.
    host_.reset();
    window_.reset();
  }

  // Copies the matching log entries in order of arrival. The method must match exactly, the path
  // in any letter case. The result covers the whole log, so a test that cares about later requests
  // takes the size beforehand and compares.
  QList<be::LoggedRequest> arrivals(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  // The messages in the order shown. An entry whose pointer is null, or which is not an AppToast,
  // is left out, so an exact comparison of this list also proves that no extra toast came.
  QStringList toasts() const {
    QStringList out;
    for (const auto& t : host_->toasts)
      if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
    return out;
  }
  // Hands the widget to the window and returns it with its own type. A test may still delete it
  // earlier, since a deleted child leaves its parent's list.
  template <typename T>
  T* adopt(T* widget) {
    widget->setParent(window_.get());
    return widget;
  }
  // Nothing here calls load(): the page starts its first read itself, and the helper returns once
  // items are there. EXPECT is used because a fatal ASSERT returns without a value and so cannot
  // stand in a function that returns a pointer.
  PansionReservesPage* reservesPage(PansionReservesPage::Complete complete = {}) {
    auto* page = adopt(new PansionReservesPage(repository_, std::move(complete)));
    EXPECT_TRUE(waitUntil([&] { return page->items().has_value(); }));
    return page;
  }
  // Returns a copy, so it stays valid when the page replaces its list. A missing id fails the test
  // but yields a default item, so the caller carries on.
  static PansionReserveItem itemOf(const QList<PansionReserveItem>& items, qint64 id) {
    for (const PansionReserveItem& item : items)
      if (item.id == id) return item;
    ADD_FAILURE() << "no reserve " << id;
    return {};
  }
  // Decisions owned by a widget of the window, reloading through `onChanged`.
  PansionReserveActions* decisions(PansionReserveActions::Changed onChanged) {
    // The separate owner lets a test end a set of decisions by deleting this widget alone. Tests
    // that do not watch reloads pass an empty `onChanged`.
    auto* owner = adopt(new QWidget);
    return new PansionReserveActions(owner, repository_, std::move(onChanged));
  }
  // The reason dialog shown on top: types `reason` and presses its submit button.
  void submitReason(const QString& reason) {
    // The dialog is opened by a running task, so it may not be there yet. The object name is
    // checked too, so that another overlay on top is not taken for it. A failure here returns from
    // this helper only, and the calling test goes on.
    ASSERT_TRUE(waitUntil([&] { return host_->topContent() && host_->topContent()->objectName() == QStringLiteral("pansionReasonDialog"); }));
    QWidget* dialog = host_->topContent();
    dialog->findChild<AppTextField*>(QStringLiteral("pansionReasonField"))->setText(reason);
    // Emitting the signal runs the connected handler directly, without a mouse event.
    Q_EMIT dialog->findChild<AppButton*>(QStringLiteral("pansionReasonSubmit"))->pressed();
  }

  // Declared before the host, so that if members are destroyed without TearDown, the reverse order
  // still ends the host first.
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::shared_ptr<CompanionPansionRepository> repository_;
};

// --- Reserves page ---------------------------------------------------------------------------

TEST_F(PansionPagesTest, ReservesPageCountsFiltersAndHidesSchoolVisitsNobodyDecides) {
  PansionReservesPage* page = reservesPage();
  // Collects ids from the full list, before any filter, so the checks below are about what the
  // page loaded and not about what a chip shows.
  QList<qint64> ids;
  for (const PansionReserveItem& item : *page->items()) ids.append(item.id);
  EXPECT_FALSE(ids.contains(8210));  // a school visit already decided
  EXPECT_TRUE(ids.contains(8211));   // a school visit awaiting the centre
  EXPECT_TRUE(ids.contains(8300));   // the second page of rows

  // A chip's object name ends in the number of its enum value, so this look-up depends on the page
  // building the name the same way.
  auto chip = [&](PansionReserveFilter f) {
    return page->findChild<AppChoiceChip*>(QStringLiteral("pansionReservesChip") + QString::number(int(f)));
  };
  // The counts are written in Persian digits: 225 in all, 3 awaiting and 3 cancelled. The 225 is
  // the size of the loaded list, checked again at the end, and the 3 awaiting are the three ids
  // listed below.
  EXPECT_EQ(chip(PansionReserveFilter::all)->countText(), QStringLiteral("۲۲۵"));
  EXPECT_EQ(chip(PansionReserveFilter::awaiting)->countText(), QStringLiteral("۳"));
  EXPECT_EQ(chip(PansionReserveFilter::cancelled)->countText(), QStringLiteral("۳"));

  // No loaded reserve is unpaid, so this filter shows the empty state while the list itself is
  // full. Its title must speak of the filter, not of having no reserves.
  page->setFilter(PansionReserveFilter::unpaid);
  auto* empty = page->findChild<AppEmptyState*>(QStringLiteral("pansionReservesEmpty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->title(), QStringLiteral("رزروی با این فیلتر نیست"));

  page->setFilter(PansionReserveFilter::awaiting);
  QList<qint64> awaiting;
  for (const PansionReserveItem& item : page->shownItems()) awaiting.append(item.id);
  // List equality is ordered, so this fixes the sequence of the rows as well as which ones pass
  // the filter.
  EXPECT_EQ(awaiting, (QList<qint64>{8201, 8202, 8211}));
  // Awaiting reserves get the bar and no menu; a paid one gets the menu.
  EXPECT_NE(page->findChild<ReservationCard*>(QStringLiteral("pansionReserveCard8201"))->findChild<PansionOwnerApprovalBar*>(), nullptr);
  EXPECT_EQ(page->findChild<ReservationCard*>(QStringLiteral("pansionReserveCard8201"))->findChild<QWidget*>(QStringLiteral("pansionReserveMenu")), nullptr);

  // A failure after a success keeps the list.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/PansionReserve"), .status = 500});
  runTask(page->load());
  // The failed read must neither clear nor shorten the list; only the error is added beside it.
  EXPECT_EQ(page->items()->size(), 225);
  EXPECT_EQ(page->error(), QStringLiteral("دریافت رزروهای پانسیون ناموفق بود."));
}

TEST_F(PansionPagesTest, ReservesPageFirstFailureShowsRetryAndResumeReloads) {
  // The fault has to be in place before the page is built, because the page's first read starts by
  // itself.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/PansionReserve"), .status = 500});
  auto* page = adopt(new PansionReservesPage(repository_));
  ASSERT_TRUE(waitUntil([&] { return page->error().has_value(); }));
  // No value is different from an empty list: a page that never got an answer must not look like
  // one without reserves.
  EXPECT_FALSE(page->items().has_value());
  auto* retry = page->findChild<AppButton*>(QStringLiteral("pansionReservesRetry"));
  ASSERT_NE(retry, nullptr);
  // The fault was used up by the first read, so this one gets a normal answer.
  Q_EMIT retry->pressed();
  ASSERT_TRUE(waitUntil([&] { return page->items().has_value(); }));

  // The failed read and the retry are already in the log, so the resume is proved by growth over
  // this size. The reload is only seen to start here; TearDown waits for its end.
  const qsizetype before = arrivals("GET", QStringLiteral("/api/Provider/PansionReserve")).size();
  // A resume is a change from inactive to active, so the state has to leave active first.
  AppLifecycle::instance().setState(Qt::ApplicationInactive);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  EXPECT_TRUE(waitUntil([&] { return arrivals("GET", QStringLiteral("/api/Provider/PansionReserve")).size() > before; }));
}

TEST_F(PansionPagesTest, OnlyTheNewestReservesLoadApplies) {
  PansionReservesPage* page = reservesPage();
  // The older load's answer comes last; the newer search's must stay on screen.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/PansionReserve"), .delayMs = 600});
  // The task runs up to its first wait as soon as it is called, so this request goes out with the
  // search field still empty.
  auto older = page->load();
  // A fault leaves the list when a request takes it. Waiting for the empty list makes sure the
  // delay falls on the older load and not on the search that follows.
  ASSERT_TRUE(waitUntil([&] { return backend().faults().isEmpty(); }));  // the older request is in
  page->searchField()->setText(QStringLiteral("PN-8204"));
  runTask(page->load());
  // The search matches one reserve. The older, unfiltered answer would bring back all 225, so a
  // wrong overwrite cannot go unnoticed.
  EXPECT_EQ(page->items()->size(), 1);
  // Runs the older load to its end, so its late answer has certainly arrived before the list is
  // checked again.
  runTask(std::move(older));
  ASSERT_EQ(page->items()->size(), 1);
  EXPECT_EQ(page->items()->first().id, 8204);
}

TEST_F(PansionPagesTest, ApprovalBarApprovesOnceAndReloadsItsOwner) {
  const PansionReserveItem item = itemOf(runTask(repository_->loadPansionReserves(QString(), 200)), 8201);
  int reloads = 0;
  // The callback stands in for the owner's reload and only counts, so the single approval can be
  // matched with exactly one reload.
  auto* actions = decisions([&reloads]() -> QCoro::Task<void> {
    ++reloads;
    co_return;
  });
  auto* bar = adopt(new PansionOwnerApprovalBar(item, actions));
  ASSERT_TRUE(bar->deadlineText().has_value());
  EXPECT_TRUE(bar->deadlineText()->startsWith(QStringLiteral("مهلت پاسخ: ")));
  // Started but not awaited: it stops at its request, which leaves the bar busy for the second
  // tap.
  auto first = bar->approve();
  EXPECT_TRUE(bar->isBusy());
  runTask(bar->approve());  // a second tap while the first runs does nothing
  runTask(std::move(first));
  EXPECT_FALSE(bar->isBusy());
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/PansionReserveApprove")).size(), 1);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(toasts(), QStringList{QStringLiteral("رزرو تأیید شد.")});

  // The overdue deadline still offers both buttons, with the sentence for it.
  const PansionReserveItem overdue = itemOf(runTask(repository_->loadPansionReserves(QString(), 200)), 8202);
  auto* late = adopt(new PansionOwnerApprovalBar(overdue, actions));
  // The two deadline texts differ right after the shared words: a colon when there is time left,
  // as above, and a bracket once it has passed.
  EXPECT_TRUE(late->deadlineText()->startsWith(QStringLiteral("مهلت پاسخ (")));
  EXPECT_TRUE(late->approveButton()->isEnabled());
}

// Every decision and cancel under each network fault: one arrival (two with a renewal), the
// toast says what the server holds, the owner reloads, and a reason typed stays in its dialog
// until its write succeeds.
TEST_F(PansionPagesTest, DecisionsAndCancelsUnderWriteFaultsTellWhatTheServerHolds) {
  using test::WriteFault;
  // One row per kind of write: the reserve it acts on, the path its request must reach, and the
  // toast for each outcome.
  struct Write {
    const char* name;
    qint64 id;
    QString path;
    bool reason;  // through the reason dialog
    QString done;
    QString failed;
  };
  const Write writes[] = {
      {"approve", 8201, QStringLiteral("/api/Provider/PansionReserveApprove"), false, QStringLiteral("رزرو تأیید شد."), QStringLiteral("ثبت تصمیم انجام نشد.")},
      {"reject", 8201, QStringLiteral("/api/Provider/PansionReserveReject"), true, QStringLiteral("رزرو رد شد و مبلغ به کیف پول کاربر برگشت."),
       QStringLiteral("ثبت تصمیم انجام نشد.")},
      {"cancel", 8204, QStringLiteral("/api/Provider/PansionReserveCancel"), true, QStringLiteral("رزرو لغو شد و مبلغ به کیف پول مشتری برگشت."),
       QStringLiteral("لغو رزرو انجام نشد. دوباره امتحان کنید یا با پشتیبانی تماس بگیرید.")},
  };
  for (const Write& w : writes) {
    // Every write meets every fault, and each round starts from a fresh back end, so no round
    // depends on what an earlier one stored.
    for (WriteFault f : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " / fault " + std::to_string(int(f)));
      acting_.exit();
      // Without the reset, a stored approval of 8201 would leave nothing to reject in the later
      // rows. The exact arrival counts below also rely on the request log starting empty in each
      // round.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("pansion"));
      host_->toasts.clear();
      // Read before the fault and the acting membership are set, so the item shows the reserve
      // still undecided and the read cannot use up the fault.
      const PansionReserveItem item = itemOf(runTask(repository_->loadPansionReserves(QString(), 200)), w.id);
      if (f == WriteFault::ActingForbidden) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 205}, {"providerUserId", 9001}}));
      int reloads = 0;
      auto* actions = decisions([&reloads]() -> QCoro::Task<void> {
        ++reloads;
        co_return;
      });
      test::addWriteFault(backend(), f, QStringLiteral("PUT"), w.path);
      // In these two faults the write did reach the server's data: once with its answer lost, once
      // on the repeat after a renewal. The user must then read the success sentence, although the
      // first exchange did not end normally.
      const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
      int refreshes = 0;
      // Counts how often the client asks for the memberships to be refreshed. The hook is static
      // and captures this round's counter by reference, so it is cleared before the round ends.
      DioClient::actingForbiddenHook = [&refreshes] { ++refreshes; };
      if (!w.reason) {
        runTask(actions->approve(item));
      } else {
        // cancel() gives a bool and reject() gives nothing, and both branches of the conditional
        // need one type, so the cancel goes through the wrapper.
        QCoro::Task<void> running = w.id == 8204 ? cancelThrough(actions, item) : actions->reject(item);
        submitReason(QStringLiteral("ظرفیت تکمیل است"));
        // The toast and the reload are awaited while the reason dialog may still be open, because
        // a failed write does not close it.
        ASSERT_TRUE(waitUntil([&] { return toasts().size() == 1 && reloads == 1; }));
        if (!stored) {
          // The dialog stays with what was typed.
          ASSERT_EQ(host_->layerCount(), 1);
          EXPECT_EQ(host_->topContent()->findChild<AppTextField*>(QStringLiteral("pansionReasonField"))->text(), QStringLiteral("ظرفیت تکمیل است"));
          // The task ends only when its dialog does, so after a failed write the dialog is
          // dismissed before the task is awaited below.
          host_->dismissTop();
        }
        runTask(std::move(running));
        EXPECT_EQ(host_->layerCount(), 0);
      }
      // The marks are part of the condition because they may be cleared a little after the toast
      // and the reload.
      ASSERT_TRUE(waitUntil([&] { return reloads == 1 && !actions->isDeciding(w.id) && !actions->isCancelling(w.id); }));
      // With a renewal the same write is sent again, so the log shows two. In every other round
      // one arrival proves that the client did not repeat a write whose outcome it could not see.
      EXPECT_EQ(arrivals("PUT", w.path).size(), f == WriteFault::Renewal ? 2 : 1);
      EXPECT_EQ(toasts(), QStringList{stored ? w.done : w.failed});
      // Only a refusal of the acting membership asks for a refresh; the other faults must leave
      // the memberships alone.
      EXPECT_EQ(refreshes, f == WriteFault::ActingForbidden ? 1 : 0);
      DioClient::actingForbiddenHook = nullptr;
      acting_.exit();
      // What the server holds agrees with what was said.
      const QJsonObject row = runTask(repository_->loadPansionReserveRaw(w.id));
      const PansionReserveItem now = PansionReserveItem::fromJson(row);
      // Approving or rejecting ends the wait for the centre. Reserve 8204 is not awaiting to begin
      // with, so for it the cancel flag decides: after a failed cancel the left side is true and
      // false, which is false and equals `stored`.
      EXPECT_EQ(!now.awaitingOwner() && (w.id != 8204 || now.isCancel), stored) << QJsonDocument(row).toJson().constData();
      // Takes the decisions away with their owner, since their callback refers to this round's
      // `reloads`.
      delete actions->parent();
    }
  }
  DioClient::actingForbiddenHook = nullptr;
}

TEST_F(PansionPagesTest, RejectNeedsAReasonAndSendsItTrimmed) {
  const PansionReserveItem item = itemOf(runTask(repository_->loadPansionReserves(QString(), 200)), 8202);
  auto* bar = adopt(new PansionOwnerApprovalBar(item, decisions({})));
  // Left running: the task now waits on its dialog, which the following lines use.
  auto rejecting = bar->reject();
  ASSERT_TRUE(waitUntil([&] { return host_->topContent() != nullptr; }));
  QWidget* dialog = host_->topContent();
  auto* field = dialog->findChild<AppTextField*>(QStringLiteral("pansionReasonField"));
  // Spaces alone count as no reason. The field shows the error, the dialog stays open and nothing
  // is sent, which the single request checked at the end confirms.
  field->setText(QStringLiteral("   "));
  Q_EMIT dialog->findChild<AppButton*>(QStringLiteral("pansionReasonSubmit"))->pressed();
  EXPECT_EQ(field->errorText(), QStringLiteral("دلیل رد رزرو را وارد کنید."));
  EXPECT_EQ(host_->layerCount(), 1);
  // A second tap while the dialog is open opens no second one.
  runTask(bar->reject());
  EXPECT_EQ(host_->layerCount(), 1);
  submitReason(QStringLiteral("  ظرفیت تکمیل است  "));
  runTask(std::move(rejecting));
  // The typed reason has two spaces on each side; the body must carry it without them, and only
  // the valid submit may have produced a request.
  const auto sent = arrivals("PUT", QStringLiteral("/api/Provider/PansionReserveReject"));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(QJsonDocument::fromJson(sent[0].body).object().value(QStringLiteral("reason")).toString(), QStringLiteral("ظرفیت تکمیل است"));
  EXPECT_EQ(toasts(), QStringList{QStringLiteral("رزرو رد شد و مبلغ به کیف پول کاربر برگشت.")});
}

TEST_F(PansionPagesTest, ALeftCancelSendsNothingAndAFailedOneOffersItsReasonAgain) {
  const PansionReserveItem item = itemOf(runTask(repository_->loadPansionReserves(QString(), 200)), 8204);
  PansionReserveActions* actions = decisions({});
  auto left = actions->cancel(item);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->dismissTop();
  // False tells the caller that nothing was cancelled. The same value comes back below when the
  // request fails and the dialog is then left.
  EXPECT_FALSE(runTask(std::move(left)));
  EXPECT_TRUE(arrivals("PUT", QStringLiteral("/api/Provider/PansionReserveCancel")).isEmpty());

  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), QStringLiteral("/api/Provider/PansionReserveCancel"), 500, QJsonObject()));
  auto failing = actions->cancel(item);
  submitReason(QStringLiteral("بیماری پت"));
  ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
  EXPECT_EQ(toasts().last(), QStringLiteral("لغو رزرو انجام نشد. دوباره امتحان کنید یا با پشتیبانی تماس بگیرید."));
  // After the failure the dialog is still open with its text, so it is dismissed here to let the
  // task end.
  host_->dismissTop();
  EXPECT_FALSE(runTask(std::move(failing)));

  // Opened again, the dialog holds the reason of the failed try.
  auto cancelling = actions->cancel(item);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  EXPECT_EQ(host_->topContent()->findChild<AppTextField*>(QStringLiteral("pansionReasonField"))->text(), QStringLiteral("بیماری پت"));
  // Submits without typing, so the cancel can only succeed with the reason that was filled in
  // again.
  Q_EMIT host_->topContent()->findChild<AppButton*>(QStringLiteral("pansionReasonSubmit"))->pressed();
  EXPECT_TRUE(runTask(std::move(cancelling)));
  // Two requests for three attempts: the failed one and the successful one. The attempt that was
  // left sent none.
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/PansionReserveCancel")).size(), 2);
  EXPECT_EQ(toasts().last(), QStringLiteral("رزرو لغو شد و مبلغ به کیف پول مشتری برگشت."));
}

// A decision in flight outlives its card: a re-render (a chip change here) rebuilds the card
// with its reserve busy, a tap on the new bar sends nothing, and the toast and reload still come.
TEST_F(PansionPagesTest, ADecisionInFlightSurvivesARerenderOfThePage) {
  PansionReservesPage* page = reservesPage();
  const QString path = QStringLiteral("/api/Provider/PansionReserveApprove");
  // Looks the bar up afresh on each call, because every re-render replaces the card. It gives null
  // when the card is not shown or has no bar.
  auto barOf = [&] {
    auto* card = page->findChild<ReservationCard*>(QStringLiteral("pansionReserveCard8201"));
    return card ? card->findChild<PansionOwnerApprovalBar*>() : nullptr;
  };
  page->setFilter(PansionReserveFilter::awaiting);
  ASSERT_NE(barOf(), nullptr);
  backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .delayMs = 500});
  Q_EMIT barOf()->approveButton()->pressed();
  // From here the back end holds the approval for its delay, so the filter changes happen while
  // the decision is in flight.
  ASSERT_TRUE(waitUntil([&] { return backend().faults().isEmpty(); }));
  // The guarded pointer becomes null when the bar is destroyed, which proves that the card was
  // really rebuilt and not reused.
  QPointer<PansionOwnerApprovalBar> old = barOf();
  // Two changes, away and back, so that the page draws the awaiting cards again.
  page->setFilter(PansionReserveFilter::all);
  page->setFilter(PansionReserveFilter::awaiting);
  // Widgets given to deleteLater() go only when their delete event is handled. Sending those
  // events now removes the old card at once, without running the rest of the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  PansionOwnerApprovalBar* rebuilt = barOf();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_TRUE(rebuilt->isBusy());
  EXPECT_FALSE(rebuilt->approveButton()->isEnabled());
  runTask(rebuilt->approve());
  // Taken while the approval is still delayed, so a later rise comes from the reload after the
  // decision.
  const qsizetype reads = arrivals("GET", QStringLiteral("/api/Provider/PansionReserve")).size();
  ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("رزرو تأیید شد.")); }));
  ASSERT_TRUE(waitUntil([&] { return arrivals("GET", QStringLiteral("/api/Provider/PansionReserve")).size() > reads && !page->actions()->isDeciding(8201); }));
  EXPECT_EQ(arrivals("PUT", path).size(), 1);
  // The reload shows the reserve decided: it waits for the centre no more.
  ASSERT_TRUE(waitUntil([&] { return !itemOf(*page->items(), 8201).awaitingOwner(); }));
  // The awaiting filter is still set, so a reserve that has been decided has no card left to hold
  // a bar.
  EXPECT_EQ(barOf(), nullptr);
}

// While a reserve's cancel runs, its menu entry is off and a second cancel opens nothing.
TEST_F(PansionPagesTest, ASecondCancelWhileTheFirstRunsIsIgnored) {
  PansionReservesPage* page = reservesPage();
  const QString path = QStringLiteral("/api/Provider/PansionReserveCancel");
  const PansionReserveItem item = itemOf(*page->items(), 8204);
  // The cancel entry is the last one in the card's menu. It is read again on each call, since the
  // menu may be rebuilt, and no value means that the card or its menu is not shown.
  auto cancelEntry = [&] {
    auto* card = page->findChild<ReservationCard*>(QStringLiteral("pansionReserveCard8204"));
    auto* menu = card ? card->findChild<AppOverflowMenu*>(QStringLiteral("pansionReserveMenu")) : nullptr;
    return menu ? std::optional<AppMenuAction>(menu->actions().last()) : std::nullopt;
  };
  page->setFilter(PansionReserveFilter::paid);
  ASSERT_TRUE(cancelEntry().has_value());
  EXPECT_TRUE(cancelEntry()->enabled);
  auto first = page->cancel(item);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  // The mark is set as soon as the dialog opens, before any request, so the entry is off while the
  // reason is being typed too.
  EXPECT_FALSE(cancelEntry()->enabled);
  runTask(page->cancel(item));  // while the dialog is open
  EXPECT_EQ(host_->layerCount(), 1);
  // Added only after the tap above was ignored, so the delayed request is the one that the first
  // cancel sends.
  backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .delayMs = 500});
  submitReason(QStringLiteral("بیماری پت"));
  ASSERT_TRUE(waitUntil([&] { return backend().faults().isEmpty(); }));
  runTask(page->cancel(item));  // while the request runs
  // The one layer is the first cancel's own dialog, which stays open until its request is
  // answered.
  EXPECT_EQ(host_->layerCount(), 1);
  runTask(std::move(first));
  ASSERT_TRUE(waitUntil([&] { return !page->actions()->isCancelling(8204); }));
  EXPECT_EQ(arrivals("PUT", path).size(), 1);
  EXPECT_EQ(toasts(), QStringList{QStringLiteral("رزرو لغو شد و مبلغ به کیف پول مشتری برگشت.")});
}

TEST_F(PansionPagesTest, CompletingFromThePageToastsAndReloads) {
  // Each flow stands in for the end-of-stay step: it finishes, is left, or throws. No toast text
  // means that the page must stay silent.
  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>()> flow;
    std::optional<QString> toast;
    bool reloads;
  } cases[] = {
      {"completed", []() -> QCoro::Task<bool> { co_return true; }, QStringLiteral("پایان اقامت ثبت شد."), true},
      {"left", []() -> QCoro::Task<bool> { co_return false; }, std::nullopt, false},
      {"not ready", []() -> QCoro::Task<bool> {
         // The co_return after the throw is never reached, but it makes the lambda a coroutine.
         // The exception then comes out where the page awaits the task, not from the call itself.
         // The message of a StateError is shown as it stands.
         throw StateError(QStringLiteral("این رزرو هنوز آمادهٔ تکمیل نیست."));
         co_return false;
       },
       QStringLiteral("این رزرو هنوز آمادهٔ تکمیل نیست."), false},
      {"transport", []() -> QCoro::Task<bool> {
         // Any other exception gives the page's general sentence; its own text, "x", must not
         // reach the user.
         throw std::runtime_error("x");
         co_return false;
       },
       QStringLiteral("ثبت پایان اقامت انجام نشد."), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PansionReservesPage* page = reservesPage([&c](QWidget*, PansionReserveItem) { return c.flow(); });
    host_->toasts.clear();
    // Taken after the page's first read, so only a reload caused by completing can raise the
    // count.
    const qsizetype before = arrivals("GET", QStringLiteral("/api/Provider/PansionReserve")).size();
    runTask(page->complete(itemOf(*page->items(), 8204)));
    EXPECT_EQ(toasts(), c.toast ? QStringList{*c.toast} : QStringList());
    EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/PansionReserve")).size() > before, c.reloads);
    // Ends this case's page before the next one is built, so only one page with these object names
    // is in the window.
    delete page;
  }
}

TEST_F(PansionPagesTest, DetailsMoneyAndNoteRows) {
  const PansionReserveItem item = itemOf(runTask(repository_->loadPansionReserves(QString(), 200)), 8204);
  // Lays the separately read detail row together with the listed one, so the money and note rows
  // can show fields from both.
  const QJsonObject merged = pansionMergedRow(item, runTask(repository_->loadPansionReserveRaw(8204)));
  const ReserveDetailData data = pansionReserveDetailData(item, merged, pansionFallbackPet(item));
  QStringList money;
  for (const ReserveInfoRow& row : data.invoiceRows) money.append(row.label + QLatin1Char('=') + row.value + (row.highlight ? QStringLiteral("!") : QString()));
  // The figures agree with each other: 1,350,000 less 200,000 gives the final 1,150,000; 1,000,000
  // online and 150,000 from the wallet make the same sum paid; and the shares of 1,035,000 and
  // 115,000 split it. A "!" marks a highlighted row.
  EXPECT_EQ(money, (QStringList{"مبلغ رزرو=1,350,000 تومان", "تخفیف=200,000 تومان", "پرداخت آنلاین=1,000,000 تومان", "پرداخت کیف پول=150,000 تومان",
                                "مبلغ نهایی=1,150,000 تومان!", "جمع پرداختی=1,150,000 تومان", "سهم مرکز=1,035,000 تومان!", "سهم نهایی بریول=115,000 تومان",
                                "ماندهٔ انتقال از بریول=1,035,000 تومان", "هزینه سفر پتولان=180,000 تومان · پرداخت\u200cشده", "جمع رزرو و سفر=1,530,000 تومان!"}));
  QStringList notes;
  for (const ReserveInfoRow& row : data.noteRows) notes.append(row.label + QLatin1Char('=') + row.value);
  // Notes without a value keep their row with an empty text, so the number of rows does not depend
  // on what was filled in.
  EXPECT_EQ(notes, (QStringList{"توضیح کاربر=حساسیت به مرغ دارد.", "علت لغو=", "دلیل تصمیم مرکز=", "سفر پتولان=در مسیر · راننده: رضا توکلی · تأیید شده"}));
  EXPECT_TRUE(data.timeText.endsWith(QStringLiteral("3 شب")));
  EXPECT_EQ(data.code, QStringLiteral("PN-8204"));

  // No detail read: the final amount is price less discount, never below 0, and the share waits.
  PansionReserveItem bare = item;
  // 100 less 300 would be -200, so the result must be 0. The listed row is passed in place of the
  // merged one, as when the detail could not be read.
  bare.price = 100;
  bare.discount = 300;
  const ReserveDetailData plain = pansionReserveDetailData(bare, bare.raw, pansionFallbackPet(bare));
  EXPECT_EQ(plain.finalAmount, 0);
  EXPECT_EQ(plain.invoiceRows.last().label, QStringLiteral("سهم نهایی خدمت"));
  EXPECT_EQ(plain.pets.first().name, QStringLiteral("پاپی"));
}

// --- Per-centre sheet ------------------------------------------------------------------------

TEST_F(PansionPagesTest, SheetTabsAndTheEndOfStayBusyMark) {
  PansionItem centre;
  centre.id = 1;
  centre.name = QStringLiteral("پانسیون حیوانات خانگی آرامش");
  // The callback refers to this variable, so changing it later turns the same sheet's end of stay
  // from finished into left.
  bool answer = true;
  auto* sheet = adopt(new PansionReservesSheet(centre, repository_, [&answer](QWidget*, PansionReserveItem) -> QCoro::Task<bool> { co_return answer; }));
  ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
  // The chip row the loading state drew is replaced and deleted later; it must not be read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList tabs;
  for (PansionReserveTab tab : pansionReserveTabs())
    tabs.append(sheet->findChild<AppChoiceChip*>(QStringLiteral("pansionReservesSheetTab") + QString::number(int(tab)))->label());
  // The sheet lists one centre, so its total is 8 and not the page's 225. The four state tabs add
  // up to it: 3 + 0 + 3 + 2.
  EXPECT_EQ(tabs, (QStringList{"همه نوبت\u200cها (۸)", "منتظر تأیید شما (۳)", "ثبت شده (۰)", "پرداخت\u200cشده و قطعی (۳)", "لغو شده (۲)"}));
  // The school visit is listed here in every state.
  bool school = false;
  for (const PansionReserveItem& item : sheet->items()) school = school || item.id == 8210;
  EXPECT_TRUE(school);

  const PansionReserveItem stay = itemOf(sheet->items(), 8204);
  // Status 48 goes to the end-of-stay callback and not to the status request: the count at the end
  // of this test is 1, and that request belongs to status 47.
  runTask(sheet->changeStatus(stay, 48));
  EXPECT_FALSE(sheet->isBusy(8204));
  EXPECT_EQ(toasts(), QStringList{QStringLiteral("وضعیت رزرو با موفقیت بهروز شد.")});
  // A flow that was left shows no toast, but the busy mark must still go, or the reserve would
  // stay locked.
  answer = false;
  host_->toasts.clear();
  runTask(sheet->changeStatus(stay, 48));
  EXPECT_FALSE(sheet->isBusy(8204));
  EXPECT_TRUE(toasts().isEmpty());
  // Another status goes to the back end once; its failure is told and the mark goes.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), QStringLiteral("/api/Provider/PansionReserveChangeStatus"), 500, QJsonObject()));
  runTask(sheet->changeStatus(stay, 47));
  EXPECT_FALSE(sheet->isBusy(8204));
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/PansionReserveChangeStatus")).size(), 1);
  EXPECT_EQ(toasts().size(), 1);
}

// Closing the finance page while a settlements read of more than one page runs: the read goes
// on to its next page after the page and its repository would have been freed.
TEST_F(PansionPagesTest, LeavingTheFinancePageDuringALongSettlementsReadIsSafe) {
  signInAs(QStringLiteral("multi"));  // 250 settlements: three pages of 100
  const QString path = QStringLiteral("/api/Provider/PansionSettlement");
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = path, .delayMs = 300});
  auto* page = adopt(new PansionFinancePage(&http()));
  ASSERT_TRUE(waitUntil([&] { return backend().faults().isEmpty(); }));  // the first page is asked
  // Deleted while the first of three pages is still delayed, so the remaining two are asked for
  // without a page to show them.
  delete page;
  // The read carries on by itself, page after page, and ends.
  ASSERT_TRUE(waitUntil([&] { return arrivals("GET", path).size() >= 3; }));
  // The third request has arrived but its answer may still be on the way, so the test waits for
  // steady idleness before it opens a second page.
  int quiet = 0;
  EXPECT_TRUE(waitUntil([&] {
    quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
    return quiet >= 5;
  }));
  // With the page open, every settlement is read.
  auto* open = adopt(new PansionFinancePage(&http()));
  ASSERT_TRUE(waitUntil([&] { return open->data().has_value(); }));
  EXPECT_EQ(open->newSettlements().size(), 250);
}

// --- Comments --------------------------------------------------------------------------------

TEST_F(PansionPagesTest, ReplyRulesAndTheCard) {
  const QList<PansionCommentItem> comments = runTask(repository_->loadAllPansionComments());
  // Gives a default comment when the id is missing, without failing the test itself.
  auto byId = [&](int id) {
    for (const PansionCommentItem& c : comments)
      if (c.id == id) return c;
    return PansionCommentItem{};
  };
  auto* context = adopt(new QWidget);
  // Only spaces: nothing is sent.
  auto blank = replyToPansionComment(context, repository_, byId(9302));
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  // Closes the dialog with this text as its result, without going through the field, so the check
  // for blank text is made by the reply flow itself.
  host_->answer(QStringLiteral("   "));
  EXPECT_FALSE(runTask(std::move(blank)));
  EXPECT_TRUE(arrivals("PUT", QStringLiteral("/api/Provider/PansionComment/Reply")).isEmpty());

  // The dialog starts with the answer of spaces; a failed save is told.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), QStringLiteral("/api/Provider/PansionComment/Reply"), 500, QJsonObject()));
  auto failing = replyToPansionComment(context, repository_, byId(9305));
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  // Comment 9305 already has an answer made of spaces, and the field shows it unchanged.
  EXPECT_EQ(host_->topContent()->findChild<AppTextField*>(QStringLiteral("pansionReplyField"))->text(), QStringLiteral("   "));
  host_->answer(QStringLiteral("ممنون"));
  ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
  EXPECT_EQ(toasts().last(), QStringLiteral("پاسخ ثبت نشد. دوباره امتحان کنید."));
  // The dialog comes back with the answer that was not saved.
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  EXPECT_EQ(host_->topContent()->findChild<AppTextField*>(QStringLiteral("pansionReplyField"))->text(), QStringLiteral("ممنون"));
  // Leaving the reopened dialog ends the flow with false, so the caller learns that nothing was
  // saved.
  host_->dismissTop();
  EXPECT_FALSE(runTask(std::move(failing)));

  auto saving = replyToPansionComment(context, repository_, byId(9302));
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  auto* field = host_->topContent()->findChild<AppTextField*>(QStringLiteral("pansionReplyField"));
  // The field itself cuts text above the limit, so 1200 characters come back as exactly the
  // allowed length.
  field->setText(QString(1200, QLatin1Char('a')));
  EXPECT_EQ(field->text().size(), kPansionAnswerMaxLength);
  host_->answer(QStringLiteral("  ممنون از شما  "));
  EXPECT_TRUE(runTask(std::move(saving)));
  // The failed save and this one. The blank answer and the dismissed dialog added no request.
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/PansionComment/Reply")).size(), 2);
  EXPECT_EQ(toasts().last(), QStringLiteral("پاسخ شما ثبت شد."));

  // A stored answer of spaces still counts as an answer: the card shows it and its button offers
  // an edit. The card without one, below, offers a first reply.
  PansionCommentCard spaces(byId(9305), {});
  EXPECT_TRUE(spaces.showsAnswer());
  EXPECT_EQ(spaces.replyButton()->label(), QStringLiteral("ویرایش پاسخ"));
  // Built from a row that has only an id, so the avatar falls back to a fixed letter because there
  // is no name to take one from.
  PansionCommentCard nameless(PansionCommentItem::fromJson(0, QJsonObject{{QStringLiteral("id"), 1}}), {});
  EXPECT_EQ(nameless.avatarLetter(), QStringLiteral("ک"));
  EXPECT_EQ(nameless.replyButton()->label(), QStringLiteral("پاسخ دادن"));
}

TEST_F(PansionPagesTest, CommentsPageLabelsAndTheSheetHeader) {
  auto* page = adopt(new PansionCommentsPage(repository_));
  ASSERT_TRUE(waitUntil([&] { return page->comments().has_value(); }));
  EXPECT_EQ(page->comments()->size(), 5);

  QHash<int, PansionItem> centres;
  PansionItem known;
  known.id = 1;
  known.name = QStringLiteral("آرامش");
  centres.insert(1, known);
  // Centre 9 is not in the look-up, so the label can come only from the name carried by the
  // comment.
  PansionCommentItem withName;
  withName.pansionId = 9;
  withName.pansionName = QStringLiteral("بهار");
  EXPECT_EQ(pansionCommentSection(withName, centres), QStringLiteral("بهار"));  // a centre the look-up lacks
  PansionCommentItem ofKnown;
  ofKnown.pansionId = 1;
  // A known centre is labelled with its name and its type. With neither a look-up entry nor a name
  // there is no section at all, as the next check shows.
  EXPECT_EQ(pansionCommentSection(ofKnown, centres), QStringLiteral("آرامش · پانسیون عادی"));
  EXPECT_EQ(pansionCommentSection(PansionCommentItem{}, centres), std::nullopt);

  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/PansionComment"), .status = 500});
  runTask(page->load());
  EXPECT_EQ(page->error(), QStringLiteral("نظرها دریافت نشد. اتصال را بررسی و دوباره امتحان کنید."));

  PansionItem centre;
  centre.id = 2;
  centre.name = QStringLiteral("شعبه دو");
  auto* sheet = adopt(new PansionCommentsSheet(centre, repository_));
  // Read before the event loop has run, so no answer can be in yet and the count is 0. After the
  // load it is 2, while the rating part stays the same because this centre was given no score.
  EXPECT_EQ(sheet->headerLine(), QStringLiteral("بدون امتیاز (۰ نظر ثبت\u200cشده)"));
  ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
  EXPECT_EQ(sheet->headerLine(), QStringLiteral("بدون امتیاز (۲ نظر ثبت\u200cشده)"));
}

// --- Finance ---------------------------------------------------------------------------------

TEST_F(PansionPagesTest, FinanceChipsTabsAndTheNewestCentre) {
  auto* page = adopt(new PansionFinancePage(&http()));
  ASSERT_TRUE(waitUntil([&] { return page->data().has_value(); }));
  EXPECT_EQ(page->chipLabels(), (QStringList{"همه\u200cی پانسیون\u200cها", "پانسیون حیوانات خانگی آرامش", "پانسیون و مهد روزانه آرامش - شعبه دو",
                                             "مهد روزانه پت کوچولو", "پانسیون بی‌نوع", "پانسیون ایزوله شفا",
                                             "پانسیون قدیمی آرامش (حذف\u200cشده)"}));
  EXPECT_EQ(page->newSettlements().size(), 2);
  EXPECT_EQ(page->previousSettlements().size(), 2);
  const qsizetype reports = arrivals("GET", QStringLiteral("/api/Provider/PansionFinance")).size();
  // No centre is chosen at the start, so choosing none again must not send a request.
  page->filter(std::nullopt);  // the chosen one again
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/PansionFinance")).size(), reports);

  // Centre 1's report comes late; centre 4 was chosen meanwhile and its money stays.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/PansionFinance"), .delayMs = 600});
  page->filter(1);
  // The old figures go as soon as another centre is chosen, so they are never shown under the
  // wrong chip.
  EXPECT_FALSE(page->data().has_value());
  // Waits until centre 1's request has reached the back end, so that it takes the delay and centre
  // 4's answer comes first.
  ASSERT_TRUE(waitUntil([&] { return arrivals("GET", QStringLiteral("/api/Provider/PansionFinance")).size() > reports; }));
  page->filter(4);
  ASSERT_TRUE(waitUntil([&] { return page->data().has_value(); }));
  ASSERT_EQ(page->data()->transactions.size(), 1);
  EXPECT_EQ(page->data()->transactions.first().code, QStringLiteral("P-77"));
  // The delayed answer arrives (nothing is in flight any more) and is dropped.
  int quiet = 0;
  // Without this wait the check below could pass merely because the late answer had not arrived
  // yet.
  EXPECT_TRUE(waitUntil([&] {
    quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
    return quiet >= 5;
  }));
  EXPECT_EQ(page->data()->transactions.first().code, QStringLiteral("P-77"));
  EXPECT_EQ(page->chipLabels().size(), 7);  // the chips keep every centre

  page->setTab(1);
  auto* list = page->findChild<SettlementHistoryList*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->rowCount(), 2);

  // A 404 gets a sentence of its own, saying that the report is not active on the server yet.
  // Unlike the reserves page, which keeps its list after a failure, this page also drops its
  // figures.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/PansionFinance"), 404, QJsonObject()));
  runTask(page->load());
  EXPECT_EQ(page->error(), QStringLiteral("گزارش مالی پانسیون هنوز روی سرور فعال نشده است."));
  EXPECT_FALSE(page->data().has_value());
}

// Needs no fixture: it only turns JSON rows into text.
TEST(SettlementHistoryText, RowsJoinWhatIsKnown) {
  SchoolSettlement full = SchoolSettlement::fromJson(QJsonObject{{"createDate", "2026-12-10T10:30:00"}, {"paidPrice", 1350000.4},
                                                                 {"trackingCode", "TRK-1"}, {"itemCount", 3},
                                                                 {"userBankCard", QJsonObject{{"cardNumber", "6104337812345678"}}}});
  // The amount is shown in whole tomans: 1350000.4 loses its fraction and gets Persian digits and
  // separators.
  EXPECT_EQ(settlementAmountText(full), QStringLiteral("۱٬۳۵۰٬۰۰۰ تومان"));
  // The card and the tracking code are isolated Latin runs: they read as written, "••••5678".
  EXPECT_TRUE(settlementDetailText(full, QStringLiteral("رزرو"))
                  .endsWith(QStringLiteral(" · ۳ رزرو · کارت ") + isolate(QStringLiteral("••••5678")) + QStringLiteral(" · پیگیری ") +
                            isolate(QStringLiteral("TRK-1"))));
  // Whatever is unknown is left out, not shown as a gap: no date, a tracking code that is the word
  // "null", and a card number of three digits, too short for the last four. The missing item count
  // reads as 0, so that part alone remains.
  SchoolSettlement bare = SchoolSettlement::fromJson(QJsonObject{{"trackingCode", "null"}, {"userBankCard", QJsonObject{{"cardNumber", "603"}}}});
  EXPECT_EQ(bare.createDate, std::nullopt);
  EXPECT_EQ(settlementDetailText(bare, QStringLiteral("رزرو")), QStringLiteral("۰ رزرو"));
}

}  // namespace
}  // namespace brivel
