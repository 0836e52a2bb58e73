// The reservations page's decision sheets (cancel, result, reschedule, assignee), its card menu
// and the writes behind them under every network fault, in a shown window with the real overlay
// host over the stand-in back end.
#include "app/features/companion/presentation/widgets/companion_reservation_sheets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QCoroTimer>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/result_sheet_widgets.h"
#include "app/core/status/code_status.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/pages/companion_reservations_page.h"
#include "app/core/network/http/http_client.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Polls `done` while running the event loop, since coroutines, replies and paint work advance only
// there. A condition that already holds returns at once; false means the limit passed first.
// Callers that need a plain pause pass a condition that is never true.
bool sheetsSettle(const std::function<bool()>& done, int limitMs = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Runs a sheet's question to its end in the background; the test answers it through the window.
template <typename T>
struct Asked {
  // The answer's own value cannot tell whether the question has ended, because an empty optional
  // is also a valid answer. This flag can.
  bool done = false;
  T answer{};
};
// The shared state is taken by value, so the coroutine's frame keeps it alive until the answer is
// written, even if the test has already left its scope. Callers drop the returned task; the
// coroutine carries on without it.
template <typename T>
QCoro::Task<void> askInBackground(QCoro::Task<T> task, std::shared_ptr<Asked<T>> into) {
  // The answer is stored before the flag is raised, so a test that sees `done` can read it.
  into->answer = co_await std::move(task);
  into->done = true;
}

// Sends key presses to the inner editor instead of calling setText, so whatever the field does
// with real input runs too. The editor needs the focus before it is given keys.
void typeInto(AppTextField* field, const QString& text) {
  QWidget* editor = field->editor();
  editor->setFocus();
  test::typeText(editor, text);
}

// Signs in as the companion and shows a right-to-left window with an overlay host. Sheets and
// toasts appear on that host, where the helpers below look for them, and requests are checked
// through the back end's log.
class CompanionSheetsTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    // The motion clock is a shared instance, so TearDown has to switch it back to Live for the
    // tests that follow. Instant mode keeps the waits below from depending on animation time.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    signInAs(QStringLiteral("companion"));
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    // The window owns the host, so `host_` is a borrowed pointer that dies with `window_`.
    host_ = new WindowOverlayHost(window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    window_->show();
  }
  void TearDown() override {
    // The window goes first, taking the host, any open sheet and the pages with it while motion is
    // still instant.
    window_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }
  template <typename W>
  W* top(const char* name) {
    // Only the topmost layer is searched. A sheet covered by a dialog is therefore reported as
    // absent, and the tests use that to see one step replace another.
    QWidget* layer = host_->topLayer();
    return layer ? layer->findChild<W*>(QLatin1String(name)) : nullptr;
  }
  // Joins every text in the toast with a bar, so an exact comparison also proves that the toast
  // holds no second text. No toast gives an empty string.
  QString toastText() const {
    QWidget* toast = host_->toastWidget();
    if (!toast) return {};
    QStringList texts;
    for (AppText* text : toast->findChildren<AppText*>()) texts.append(text->text());
    return texts.join(QLatin1Char('|'));
  }
  // Filters the back end's log by method and path. The path ignores letter case, the method does
  // not. The log keeps growing, so tests that count requests clear it or reset the back end first.
  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }

  // The reservations page over this test's client, its first load done.
  CompanionReservationsPage* openReservations() {
    CompanionReservationsPageDeps deps;
    deps.client = &http();
    // Timers run on the manual clock, so no delayed work of the page starts by itself while a test
    // waits in real time.
    deps.timers = &clock_;
    deps.navigate = [](const QString&) {};
    auto* page = new CompanionReservationsPage(std::nullopt, std::nullopt, deps, window_.get());
    window_->layout()->addWidget(page);
    page->show();
    // A result alone is not enough: a reload can be running while an earlier result is still held,
    // so both conditions are needed.
    EXPECT_TRUE(sheetsSettle([&] { return page->viewModel().result() && !page->viewModel().loading(); }));
    return page;
  }
  // Only the cards on screen have views: the list scrolls until reserve `id`'s card has one.
  static QWidget* scrollToCard(CompanionReservationsPage* page, qint64 id) {
    const QString name = QStringLiteral("companionReservation_%1").arg(id);
    const auto cardOf = [&] { return page->findChild<QWidget*>(name); };
    QScrollArea* scroll = nullptr;
    // Climbs from the grid through its parents to the first scroll area around it. If the grid or
    // the scroll area is missing, the caller gets null.
    for (QWidget* w = page->findChild<QWidget*>("companionReservationsGrid"); w && !scroll; w = w->parentWidget())
      scroll = qobject_cast<QScrollArea*>(w);
    if (!scroll) return nullptr;
    // At most 60 steps of 120 pixels, 7200 in all, each waiting up to 60 ms for the view to be
    // made. The card is looked up anew each time because it does not exist until it is scrolled
    // into sight.
    for (int step = 0; !cardOf() && step < 60; ++step) {
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + 120);
      sheetsSettle([&] { return cardOf() != nullptr; }, 60);
    }
    return cardOf();
  }

  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
  // Pages hold a pointer to this clock. They are children of `window_`, which TearDown resets, so
  // they are gone before the clock is destroyed.
  test::ManualClock clock_;
};

TEST_F(CompanionSheetsTest, ACancelReasonNeedsThreeCharactersAndIsSentTrimmed) {
  // Two letters are one too few, and four blanks count as nothing once trimmed. "  abc  " trims to
  // exactly three characters and passes, which pins the limit itself.
  const struct {
    QString typed;
    std::optional<QString> answer;
  } cases[] = {{QStringLiteral("اب"), std::nullopt}, {QStringLiteral("    "), std::nullopt}, {QStringLiteral("  abc  "), QStringLiteral("abc")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    auto asked = std::make_shared<Asked<std::optional<QString>>>();
    askInBackground(askCompanionCancelReason(window_.get(), QStringLiteral("BR-1")), asked);
    ASSERT_TRUE(sheetsSettle([&] { return top<CompanionCancelSheet>("companionCancelSheet") != nullptr; }));
    auto* sheet = top<CompanionCancelSheet>("companionCancelSheet");
    sheet->reason()->setText(c.typed);
    test::tap(sheet->confirm());
    QCoreApplication::processEvents();
    // A refused reason keeps the sheet open with an error under the field and leaves the question
    // unanswered. Dismissing the sheet is what ends it, with an empty answer, so the wait below
    // serves both outcomes.
    if (!c.answer) {
      EXPECT_EQ(sheet->reason()->errorText(), CompanionCancelSheet::kReasonMissing);
      EXPECT_FALSE(asked->done);
      OverlayHost::dismiss(sheet);
    }
    ASSERT_TRUE(sheetsSettle([&] { return asked->done; }));
    EXPECT_EQ(asked->answer, c.answer);
  }
}

// A reserve with the amounts that the result sheet starts from. The note has blanks at both ends
// on purpose, so the tests can tell where it gets trimmed.
CompanionReservation sheetsReservation(double stuff, double wages, double package, std::optional<QString> state = std::nullopt) {
  CompanionReservation r;
  r.id = 1;
  r.reserveCode = QStringLiteral("BR-1");
  r.operatorStuffPrice = stuff;
  r.operatorWagesPrice = wages;
  r.packagePrice = package;
  r.operatorStateCode = state;
  r.prePaymentPrice = 50000;
  r.operatorDetail = QStringLiteral("  یادداشت  ");
  return r;
}

TEST_F(CompanionSheetsTest, TheResultSheetStartsFromTheReservation) {
  const int complete = codeIdOf(QStringLiteral("OperatorState_Complete"));
  const int incomplete = codeIdOf(QStringLiteral("OperatorState_InComplete"));
  // The operator's own amounts win: 100000 + 200000 gives 300,000 although the package costs
  // 500000. Without them the package price is offered, and with no price either the field stays
  // empty instead of showing 0. A state code the sheet does not know falls back to complete.
  const struct {
    CompanionReservation r;
    QString amount;
    int state;
  } cases[] = {
      {sheetsReservation(100000, 200000, 500000), QStringLiteral("300,000"), complete},
      {sheetsReservation(0, 0, 450000, QStringLiteral("OperatorState_InComplete")), QStringLiteral("450,000"), incomplete},
      {sheetsReservation(0, 0, 0, QStringLiteral("Unknown_Code")), QString(), complete},
  };
  for (const auto& c : cases) {
    CompanionResultSheet sheet(c.r);
    EXPECT_EQ(sheet.amount()->field()->text(), c.amount);
    EXPECT_EQ(sheet.chosenState(), c.state);
    // The note is shown exactly as stored, blanks included; trimming waits until the draft is
    // made.
    EXPECT_EQ(sheet.note()->text(), c.r.operatorDetail);
  }
}

TEST_F(CompanionSheetsTest, TheUnpaidSwitchNeedsADoneServiceWithAnAmount) {
  // The amount starts at the package's 200000 and the state at complete, so both conditions for
  // the switch hold from the beginning.
  CompanionReservation r = sheetsReservation(0, 0, 200000);
  r.operatorUnpaid = true;
  CompanionResultSheet sheet(r);
  sheet.show();
  // isVisibleTo() asks about the switch's own state inside the sheet, so the answer does not
  // depend on whether the window is really on screen.
  EXPECT_TRUE(sheet.unpaidSwitch()->isVisibleTo(&sheet));
  EXPECT_TRUE(sheet.draft().operatorUnpaid);
  sheet.choose(codeIdOf(QStringLiteral("OperatorState_InComplete")));
  EXPECT_FALSE(sheet.unpaidSwitch()->isVisibleTo(&sheet));
  // The flag left on travels as false once the switch is hidden.
  EXPECT_FALSE(sheet.draft().operatorUnpaid);
  sheet.choose(codeIdOf(QStringLiteral("OperatorState_Complete")));
  // Back at the complete state, only the missing amount can hide the switch now. The signal is
  // raised by hand after setText so that the sheet works out its visibility again.
  sheet.amount()->field()->setText(QString());
  Q_EMIT sheet.amount()->changed();
  EXPECT_FALSE(sheet.unpaidSwitch()->isVisibleTo(&sheet));
  const CompanionReservationResultDraft draft = sheet.draft();
  // An empty field is sent as 0 in both amounts, not left out or carried over from the reserve.
  EXPECT_EQ(draft.operatorWagesPrice, 0);
  EXPECT_EQ(draft.operatorStuffPrice, 0);
  EXPECT_FALSE(draft.operatorUnpaid);
  EXPECT_EQ(draft.operatorDetail, QStringLiteral("یادداشت"));
}

TEST_F(CompanionSheetsTest, AnAmountAboveThePackageIsConfirmedFirst) {
  // One pass for each button of the confirmation: going back to edit, then accepting.
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    auto asked = std::make_shared<Asked<std::optional<CompanionReservationResultDraft>>>();
    // The package price is 0 here, so the 120000 entered below is above it and must be confirmed.
    askInBackground(askCompanionResult(window_.get(), sheetsReservation(0, 0, 0)), asked);
    ASSERT_TRUE(sheetsSettle([&] { return top<CompanionResultSheet>("companionResultSheet") != nullptr; }));
    auto* sheet = top<CompanionResultSheet>("companionResultSheet");
    sheet->amount()->field()->setText(QStringLiteral("120000"));
    Q_EMIT sheet->amount()->changed();
    test::tap(sheet->submitButton());
    // Waits until the sheet is no longer on top and another layer is. Looking earlier could pick
    // up the sheet's own buttons.
    ASSERT_TRUE(sheetsSettle([&] { return host_->topLayer() && host_->topLayer()->findChild<QWidget*>() && top<CompanionResultSheet>("companionResultSheet") == nullptr; }));
    QWidget* dialog = host_->topLayer();
    QList<AppButton*> buttons = dialog->findChildren<AppButton*>();
    ASSERT_GE(buttons.size(), 2);
    // The buttons are told apart by their label, so the test does not depend on their order. It
    // stays null if the text is not found, and the assertion below stops there.
    AppButton* choice = nullptr;
    for (AppButton* b : buttons)
      if (b->label() == (accept ? QStringLiteral("بله، درست است") : QStringLiteral("ویرایش می\u200cکنم"))) choice = b;
    ASSERT_NE(choice, nullptr);
    test::tap(choice);
    // Declining brings the sheet back with the amount already entered, now grouped as 120,000, and
    // the question is still open. Dismissing this second sheet ends it without an answer.
    if (!accept) {
      ASSERT_TRUE(sheetsSettle([&] { return top<CompanionResultSheet>("companionResultSheet") != nullptr; }));
      EXPECT_EQ(top<CompanionResultSheet>("companionResultSheet")->amount()->field()->text(), QStringLiteral("120,000"));
      EXPECT_FALSE(asked->done);
      OverlayHost::dismiss(top<CompanionResultSheet>("companionResultSheet"));
    }
    ASSERT_TRUE(sheetsSettle([&] { return asked->done; }));
    EXPECT_EQ(asked->answer.has_value(), accept);
    if (accept) {
      // The single amount of the sheet is sent whole as wages.
      EXPECT_EQ(asked->answer->operatorWagesPrice, 120000);
      EXPECT_EQ(asked->answer->operatorStateId, codeIdOf(QStringLiteral("OperatorState_Complete")));
    }
  }
}

TEST_F(CompanionSheetsTest, RescheduleOffersTodayTo120DaysAndDropsASupersededDaysSlots) {
  // A fixed "today" makes the bounds exact: 120 days after 17 December 2026 is 16 April 2027.
  clock_.setNow(QDateTime(QDate(2026, 12, 17), QTime(15, 40)));
  QMap<QString, std::shared_ptr<QList<CompanionRescheduleSlot>>> answers;
  QStringList asked;
  // The gate for the slow day: its loader keeps polling until this is no longer 0.
  int release = 0;
  CompanionRescheduleSheetArgs args;
  args.reserveCode = QStringLiteral("BR-1");
  args.currentTime = QStringLiteral("۲۶ آذر");
  args.clock = &clock_;
  std::optional<JalaliDatePickerArgs> bounds;
  // Takes the place of the date dialog: it records the bounds the sheet asks for and answers with
  // the 20th at once.
  args.pickDate = [&](QWidget*, QString, JalaliDatePickerArgs b) -> QCoro::Task<std::optional<QDate>> {
    bounds = b;
    co_return QDate(2026, 12, 20);
  };
  args.loadSlots = [&](QString day) -> QCoro::Task<QList<CompanionRescheduleSlot>> {
    asked.append(day);
    // The 21st's answer waits until the test lets it go, and then names another slot.
    const bool slow = day == QLatin1String("2026-12-21");
    while (slow && release == 0) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    // One slot of each kind: 11 is free with two places, 12 is unavailable and says why, and 13 is
    // the reserve's present time.
    QList<CompanionRescheduleSlot> slots{{11, "09:00", "10:00", 2, true, false, {}},
                                         {12, "10:00", "11:00", 0, false, false, QStringLiteral("این بازه ظرفیت خالی ندارد.")},
                                         {13, "11:00", "12:00", 0, false, true, {}}};
    // The slow day answers with a single slot 99, so if its late answer were shown, both the
    // number of tiles and the first tile's name below would be wrong.
    if (slow) slots = {{99, "07:00", "08:00", 5, true, false, {}}};
    co_return slots;
  };
  CompanionRescheduleSheet sheet(args);
  sheet.show();
  // Before a day is chosen there is nothing to pick from, so the move cannot be submitted.
  EXPECT_FALSE(sheet.submitButton()->isEnabled());
  EXPECT_TRUE(sheet.slotTiles().isEmpty());
  // Goes through the injected picker, which fills `bounds`.
  runTask(sheet.pickDay());
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->firstDate, QDate(2026, 12, 17));
  EXPECT_EQ(bounds->lastDate, QDate(2027, 4, 16));

  // A slow first day, then another day: the first answer comes last and is dropped.
  sheet.chooseDay(QDate(2026, 12, 21));
  // The 21st was started without waiting and is held at the gate. This call is run to its end, so
  // the later day's slots are in place before the earlier answer is let go.
  runTask(sheet.chooseDay(QDate(2026, 12, 22)));
  release = 1;
  // The condition is never true, so this is a 200 ms pause. The held loader polls every 5 ms and
  // has time to finish and be dropped.
  sheetsSettle([] { return false; }, 200);
  EXPECT_EQ(sheet.dayIso(), QStringLiteral("2026-12-22"));
  ASSERT_EQ(sheet.slotTiles().size(), 3);
  EXPECT_EQ(sheet.slotTiles()[0]->objectName(), QStringLiteral("companionRescheduleSlot_11"));

  // Collects a tile's visible texts in order: the time range, then the line that explains its
  // state.
  auto texts = [&](int i) {
    QStringList out;
    for (AppText* t : sheet.slotTiles()[i]->findChildren<AppText*>()) out.append(t->text());
    return out;
  };
  // The second line depends on the kind of slot: the places left in Persian digits, the server's
  // reason, or a note that this is the reserve's present time.
  EXPECT_EQ(texts(0), (QStringList{"09:00 تا 10:00", QStringLiteral("ظرفیت باقیمانده: ۲")}));
  EXPECT_EQ(texts(1), (QStringList{"10:00 تا 11:00", QStringLiteral("این بازه ظرفیت خالی ندارد.")}));
  EXPECT_EQ(texts(2), (QStringList{"11:00 تا 12:00", QStringLiteral("زمان فعلی همین رزرو")}));
  EXPECT_NE(sheet.slotTiles()[1]->graphicsEffect(), nullptr);
  // A click on the unavailable slot must leave the selection empty, and a click on the free one
  // sets it and enables the button.
  QTest::mouseClick(sheet.slotTiles()[1], Qt::LeftButton);
  EXPECT_FALSE(sheet.selected());
  QTest::mouseClick(sheet.slotTiles()[0], Qt::LeftButton);
  EXPECT_EQ(sheet.selected(), 11);
  EXPECT_TRUE(sheet.submitButton()->isEnabled());
  // Another day clears the selection.
  runTask(sheet.chooseDay(QDate(2026, 12, 23)));
  EXPECT_FALSE(sheet.selected());
  EXPECT_FALSE(sheet.submitButton()->isEnabled());
  // A blank reason is refused; 200 characters at most.
  sheet.select(11);
  sheet.reason()->setText(QStringLiteral("   "));
  // submit() is called directly, so the check of the reason is tested on its own and not through
  // the button's enabled state.
  runTask(sheet.submit());
  EXPECT_EQ(sheet.reason()->errorText(), CompanionRescheduleSheet::kReasonMissing);
  typeInto(sheet.reason(), QString(210, QLatin1Char('a')));
  EXPECT_EQ(sheet.reason()->text().trimmed().size(), CompanionRescheduleSheet::kReasonLimit);
}

TEST_F(CompanionSheetsTest, TheRescheduleToastNamesTheTripAndAMissingSms) {
  // The server's message comes first, and each further fact adds a line. A moved trip alone is
  // still good news. Only an SMS that was not sent turns the toast into an error, because the
  // companion then has to phone the customer.
  const struct {
    bool trip;
    bool notified;
    QString text;
    bool error;
  } cases[] = {
      {false, true, QStringLiteral("پیام"), false},
      {true, true, QStringLiteral("پیام\nزمان سفر پتولان هم تغییر کرد."), false},
      {true, false, QStringLiteral("پیام\nزمان سفر پتولان هم تغییر کرد.\nپیامک به مشتری ارسال نشد؛ خودتان تماس بگیرید."), true},
  };
  for (const auto& c : cases) {
    const CompanionRescheduleToast toast = companionRescheduleToast({QStringLiteral("پیام"), c.trip, c.notified});
    EXPECT_EQ(toast.text, c.text);
    EXPECT_EQ(toast.error, c.error);
  }
}

// A staff member whose name is made from the id. `assigned` is what the server says about the
// present assignee, apart from any selection in the sheet.
CompanionReservationAssignee sheetsMember(qint64 id, bool assigned) {
  CompanionReservationAssignee m;
  m.id = id;
  m.name = QStringLiteral("عضو ") + QString::number(id);
  m.isAssigned = assigned;
  return m;
}

TEST_F(CompanionSheetsTest, TheAssigneeButtonNeedsAnotherMemberAndAFailedListIsNoAdvice) {
  using Members = std::optional<QList<CompanionReservationAssignee>>;
  // Makes a loader with a fixed answer, where an empty optional plays a failed load. The list is
  // captured by value because the loader is called after this function has returned.
  const auto of = [](Members list) {
    return [list]() -> QCoro::Task<Members> { co_return list; };
  };
  CompanionAssigneeSheet sheet(of(QList<CompanionReservationAssignee>{sheetsMember(5101, true), sheetsMember(5102, false)}), 5101);
  ASSERT_TRUE(sheetsSettle([&] { return !sheet.pending(); }));
  ASSERT_EQ(sheet.tiles().size(), 2);
  // Member 5101 holds the job already, so keeping that choice would change nothing. The button
  // works only while someone else is selected, and it switches off again when the choice goes
  // back.
  EXPECT_FALSE(sheet.submitButton()->isEnabled());
  sheet.select(5102);
  EXPECT_TRUE(sheet.submitButton()->isEnabled());
  sheet.select(5101);
  EXPECT_FALSE(sheet.submitButton()->isEnabled());
  // The badge is the server's word, not the selection's.
  EXPECT_NE(sheet.tiles()[0]->findChild<QWidget*>("companionAssigneeCurrent"), nullptr);
  EXPECT_EQ(sheet.tiles()[1]->findChild<QWidget*>("companionAssigneeCurrent"), nullptr);

  // No present assignee and no selection: a listed member does not enable the button until one is
  // chosen.
  CompanionAssigneeSheet nobody(of(QList<CompanionReservationAssignee>{sheetsMember(5101, false)}), std::nullopt);
  ASSERT_TRUE(sheetsSettle([&] { return !nobody.pending(); }));
  EXPECT_FALSE(nobody.submitButton()->isEnabled());

  CompanionAssigneeSheet empty(of(QList<CompanionReservationAssignee>{}), std::nullopt);
  // An empty list and a failed load look alike if only the tiles are counted, so the sheet has a
  // separate view for each, told apart here by object name.
  CompanionAssigneeSheet failed(of(std::nullopt), std::nullopt);
  ASSERT_TRUE(sheetsSettle([&] { return !empty.pending() && !failed.pending(); }));
  EXPECT_NE(empty.findChild<QWidget*>("companionAssigneeEmpty"), nullptr);
  EXPECT_NE(failed.findChild<QWidget*>("companionAssigneeFailed"), nullptr);
}

TEST_F(CompanionSheetsTest, TheViewModelTellsAFailedMemberListFromAnEmptyOne) {
  CompanionReservationsViewModel model(std::make_shared<CompanionReservationsRepository>(http()));
  EXPECT_TRUE(runTask(model.assigneeList(3301)).has_value());
  // The rule matches this reserve's member list by its full path, so only the second of two
  // identical calls fails.
  backend().addFault(be::FaultRule::jsonBody("GET", CompanionReservationsRepository::kAssigneePath + "/3301", 500, QJsonObject{}));
  // A failed load must come back as no list at all. An empty list would tell the companion that
  // there is nobody to assign.
  EXPECT_FALSE(runTask(model.assigneeList(3301)).has_value());
  EXPECT_TRUE(model.error().has_value());
}

// The card menu of a manageable reservation in its order, and the whole cancel and assign paths:
// the sheet, one write, the toast.
TEST_F(CompanionSheetsTest, TheCardMenuLeadsThroughASheetToOneWriteAndAToast) {
  CompanionReservationsPage* page = openReservations();
  const CompanionReservation* target = nullptr;
  for (const CompanionReservation& r : page->visible())
    if (r.id == 3301) target = &r;
  ASSERT_NE(target, nullptr);
  // Copied out of the page's list, because the writes below lead to reloads that may replace the
  // rows.
  const CompanionReservation r = *target;
  ASSERT_TRUE(r.canManage());
  EXPECT_EQ(CompanionReservationsPage::menuLabels(r),
            (QStringList{QStringLiteral("تغییر مسئول"), QStringLiteral("تکمیل و تعرفه"), QStringLiteral("تغییر زمان"), QStringLiteral("لغو رزرو")}));
  QWidget* cardView = scrollToCard(page, 3301);
  ASSERT_NE(cardView, nullptr);
  // The same entries are checked in the card's real menu, not only in the function that names
  // them.
  auto* menu = cardView->findChild<AppOverflowMenu*>("companionReservationMenu");
  ASSERT_NE(menu, nullptr);
  QStringList labels;
  for (const AppMenuAction& a : menu->actions()) labels.append(a.label);
  EXPECT_EQ(labels, CompanionReservationsPage::menuLabels(r));
  // A cancelled or completed reserve offers nothing in its menu.
  for (const CompanionReservation& other : page->visible())
    if (other.isCanceled() || other.isCompleted()) { EXPECT_TRUE(CompanionReservationsPage::menuLabels(other).isEmpty()); }

  // Assign: the member list, another member, one write, the toast.
  backend().clearRequestLog();
  // The log was cleared just before, so the counts below hold only what this tap leads to. Entry 0
  // is the change of assignee, as the order checked above shows.
  menu->actions()[0].onTap();
  // The sheet appears before its members are there, so the wait also covers the pending list.
  // Selecting earlier would have no tile to act on.
  ASSERT_TRUE(sheetsSettle([&] { auto* s = top<CompanionAssigneeSheet>("companionAssigneeSheet"); return s && !s->pending(); }));
  auto* assignee = top<CompanionAssigneeSheet>("companionAssigneeSheet");
  ASSERT_GE(assignee->tiles().size(), 2);
  assignee->select(5102);
  test::tap(assignee->submitButton());
  ASSERT_TRUE(sheetsSettle([&] { return toastText() == QStringLiteral("مسئول خدمت با موفقیت تغییر کرد."); }));
  // Exactly one write: neither the tap nor the reload that follows may send it again.
  ASSERT_EQ(sent(CompanionReservationsRepository::kAssignPath, "PUT").size(), 1);
  EXPECT_EQ(QJsonDocument::fromJson(sent(CompanionReservationsRepository::kAssignPath, "PUT")[0].body).object().value("companionAssistanceUserId").toInt(), 5102);

  // Cancel: a reason, one write, the toast, and the card has no menu any more.
  page->cancelReservation(r);
  ASSERT_TRUE(sheetsSettle([&] { return top<CompanionCancelSheet>("companionCancelSheet") != nullptr; }));
  auto* cancel = top<CompanionCancelSheet>("companionCancelSheet");
  typeInto(cancel->reason(), QStringLiteral("مشتری نیامد"));
  test::tap(cancel->confirm());
  ASSERT_TRUE(sheetsSettle([&] { return toastText() == QStringLiteral("رزرو لغو شد."); }));
  EXPECT_EQ(sent(CompanionReservationsRepository::kOperatorUpdatePath, "PUT").size(), 1);
  // Gives the row's position only once it is both present and shown as cancelled, otherwise -1.
  // Waiting for it covers the time until the reload has reached the page.
  const auto shownIndex = [&]() -> int {
    for (int i = 0; i < page->visible().size(); ++i)
      if (page->visible()[i].id == 3301) return page->visible()[i].isCanceled() ? i : -1;
    return -1;
  };
  ASSERT_TRUE(sheetsSettle([&] { return shownIndex() >= 0; }));
  auto* cards = page->findChild<AppCardGrid*>("companionReservationsGrid");
  ASSERT_NE(cards, nullptr);
  // The grid has views only for cards on screen, so there may be none for this index. The menu is
  // checked only when the card exists.
  if (QWidget* card = cards->cardView(shownIndex())) { EXPECT_EQ(card->findChild<AppOverflowMenu*>("companionReservationMenu"), nullptr); }
}

// BR-3311 was paid 90,000 online: the sheet opened from its card starts from that payment, and
// the remainder of the prefilled package price shows before anything is typed.
TEST_F(CompanionSheetsTest, TheResultSheetOfAPaidReserveShowsItsPaymentBeforeTyping) {
  CompanionReservationsPage* page = openReservations();
  QWidget* cardView = scrollToCard(page, 3311);
  ASSERT_NE(cardView, nullptr);
  auto* menu = cardView->findChild<AppOverflowMenu*>("companionReservationMenu");
  ASSERT_NE(menu, nullptr);
  // The entry is found by its label, so this test does not depend on the menu's order.
  for (const AppMenuAction& a : menu->actions())
    if (a.label == QStringLiteral("تکمیل و تعرفه")) a.onTap();
  ASSERT_TRUE(sheetsSettle([&] { return top<CompanionResultSheet>("companionResultSheet") != nullptr; }));
  FinalAmountField* amount = top<CompanionResultSheet>("companionResultSheet")->amount();
  // The package price of 180,000 is filled in. With 90,000 already paid, another 90,000 remains to
  // be collected.
  EXPECT_EQ(amount->field()->text(), QStringLiteral("180,000"));
  EXPECT_EQ(amount->prepaidValue(), formatMoney(90000));
  EXPECT_EQ(amount->remainingLabel(), QStringLiteral("مانده\u200cای که باید از کاربر بگیرید"));
  EXPECT_EQ(amount->remainingValue(), formatMoney(90000));
  // Typed, the amount still counts the payment.
  amount->field()->lineEdit()->selectAll();
  // The whole prefilled text was selected, so typing replaces it. 200000 - 90000 leaves 110000.
  typeInto(amount->field(), QStringLiteral("200000"));
  EXPECT_EQ(amount->remainingValue(), formatMoney(110000));

  // Tab goes round the open sheet only, through its status cards; a card takes Space.
  QApplication::setActiveWindow(window_.get());
  QWidget* layer = host_->topLayer();
  int cardsVisited = 0;
  // Each of the 24 Tab presses must land inside the sheet's layer. One that leaves it fails at
  // that press and names the widget that took the focus.
  for (int i = 0; i < 24; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_TRUE(layer->isAncestorOf(focused)) << "focus left the sheet for " << focused->objectName().toStdString();
    if (focused->objectName().startsWith(QLatin1String("companionResultState_"))) ++cardsVisited;
    // Space on a focused status card must choose it just as a click does. The cancelled card is
    // used because it differs from the state the sheet starts with.
    if (focused->objectName() == QLatin1String("companionResultState_OperatorState_Cancelled")) {
      QTest::keyClick(focused, Qt::Key_Space);
      EXPECT_EQ(top<CompanionResultSheet>("companionResultSheet")->chosenState(), codeIdOf(QStringLiteral("OperatorState_Cancelled")));
    }
  }
  EXPECT_GE(cardsVisited, 3) << "the status cards are not in the Tab order";
  // Closes the sheet so that the page's question ends while the window still exists.
  OverlayHost::dismiss(top<CompanionResultSheet>("companionResultSheet"));
  ASSERT_TRUE(sheetsSettle([&] { return top<CompanionResultSheet>("companionResultSheet") == nullptr; }));
}

// Where a write breaks down: before it is served, after it is stored but before the answer
// arrives, or through an answer of 503, 401 or 403.
enum class SheetFault { NoAnswer, StoredThenLost, ServerError, Renewal, Forbidden };

// Every decision under every fault: the write reaches the server once (the renewal repeats the
// one refused by the 401), a write stored before its answer was lost is read back as done, the
// view model reports every other failure, and the reload shows what the server holds.
TEST_F(CompanionSheetsTest, DecisionsUnderEveryFault) {
  // One decision as the view model runs it, the path its PUT goes to, and how a reloaded row shows
  // that it was stored.
  struct Write {
    const char* name;
    QString path;
    std::function<QCoro::Task<bool>(CompanionReservationsViewModel&)> run;
    std::function<bool(const CompanionReservation&)> stored;
  };
  // Kept as ISO text, so it can be sent as the new day and then matched against the start of the
  // stored `doDate`.
  const QString day = QDateTime::currentDateTime().addDays(3).date().toString(Qt::ISODate);
  const Write writes[] = {
      {"cancel", CompanionReservationsRepository::kOperatorUpdatePath,
       [](CompanionReservationsViewModel& m) { return m.cancel(3301, QStringLiteral("علت لغو")); },
       [](const CompanionReservation& r) { return r.isCanceled(); }},
      {"result", CompanionReservationsRepository::kOperatorUpdatePath,
       [](CompanionReservationsViewModel& m) {
         // Complete with an amount of 300000 is the combination that may be left unpaid. The flag
         // therefore stays on in the draft, and `stored` can recognise the write by it.
         CompanionReservationResultDraft draft;
         draft.operatorStateId = codeIdOf(QStringLiteral("OperatorState_Complete"));
         draft.operatorWagesPrice = 300000;
         draft.operatorUnpaid = true;
         return m.submitResult(3301, draft);
       },
       [](const CompanionReservation& r) { return r.operatorUnpaid; }},
      {"reschedule", CompanionReservationsRepository::kReschedulePath,
       [day](CompanionReservationsViewModel& m) -> QCoro::Task<bool> {
         // The view model answers with the move's details or nothing; the table needs only whether
         // there was an answer.
         const auto moved = co_await m.reschedule(3301, 2, day, QStringLiteral("دلیل"));
         co_return moved.has_value();
       },
       [day](const CompanionReservation& r) { return r.doDate.startsWith(day); }},
      {"assign", CompanionReservationsRepository::kAssignPath,
       [](CompanionReservationsViewModel& m) { return m.assign(3301, 5102); },
       [](const CompanionReservation& r) { return r.assigneeId == 5102; }},
  };
  // `succeeds` is what the caller is told, `stored` is what the server holds, and `arrivals` is
  // how many PUTs reached it.
  struct Case {
    SheetFault fault;
    const char* name;
    bool succeeds;
    bool stored;
    int arrivals;
  };
  // A lost answer after storing still counts as success, with a single arrival, so the client must
  // read the reserve back and not send the write again. Only the 401 gives two arrivals: the
  // refused write and its repeat after the renewal.
  const Case cases[] = {{SheetFault::NoAnswer, "no answer", false, false, 1},
                        {SheetFault::StoredThenLost, "dropped after it was stored", true, true, 1},
                        {SheetFault::ServerError, "503", false, false, 1},
                        {SheetFault::Renewal, "401 with renewal", true, true, 2},
                        {SheetFault::Forbidden, "403", false, false, 1}};
  for (const Write& w : writes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      // Each of the 20 combinations starts from the original seed. Otherwise an earlier write to
      // reserve 3301 would make `stored` true by itself. The arrival counts need the request log
      // to start afresh here too.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("companion"));
      CompanionReservationsViewModel model(std::make_shared<CompanionReservationsRepository>(http()));
      be::FaultRule rule;
      rule.method = "PUT";
      rule.path = w.path;
      switch (c.fault) {
        case SheetFault::NoAnswer: rule.drop = true; break;
        case SheetFault::StoredThenLost: rule.drop = true; rule.afterServe = true; break;
        // jsonBody builds a whole new rule, so the method and path set above matter only to the
        // two dropped cases.
        case SheetFault::ServerError: rule = be::FaultRule::jsonBody("PUT", w.path, 503, QJsonObject{{"isSuccess", false}}); break;
        case SheetFault::Renewal: rule = be::FaultRule::jsonBody("PUT", w.path, 401, QJsonObject{{"isSuccess", false}}); break;
        case SheetFault::Forbidden:
          rule = be::FaultRule::jsonBody("PUT", w.path, 403, QJsonObject{{"isSuccess", false}, {"message", QStringLiteral("دسترسی شما به این پنل قطع شده است.")}});
          break;
      }
      backend().addFault(rule);
      const bool done = runTask(w.run(model));
      EXPECT_EQ(done, c.succeeds);
      EXPECT_EQ(sent(w.path, "PUT").size(), c.arrivals);
      // After a failure the test asks for the reload itself. After a success it does not, so the
      // result checked below must come from the view model's own reading.
      if (!c.succeeds) {
        ASSERT_TRUE(model.error());
        runTask(model.load());  // what the page does after the error toast
      }
      ASSERT_TRUE(model.result());
      const CompanionReservation* row = nullptr;
      for (const CompanionReservation& r : model.result()->items)
        if (r.id == 3301) row = &r;
      ASSERT_NE(row, nullptr);
      // Judged on the row read back from the server, not on the write's answer, which is the very
      // thing the faults take away.
      EXPECT_EQ(w.stored(*row), c.stored);
    }
  }
}


// --- Writes judged by what the server holds, and the plan's guards ----------------------------

class CompanionPageWritesTest : public CompanionSheetsTest {
 public:
  using CompanionSheetsTest::top;
  // Does not wait for the load, so the caller chooses what to wait for; a `kind` of "today" brings
  // the day plan with it. The page is remembered so that TearDown can delete it before the window
  // goes.
  CompanionReservationsPage* openPage(std::optional<QString> kind = std::nullopt) {
    CompanionReservationsPageDeps deps;
    deps.client = &http();
    deps.timers = &clock_;
    // The page's own notion of "now" comes from the manual clock as well, not only its timers.
    deps.clock = &clock_;
    deps.navigate = [](const QString&) {};
    auto* page = new CompanionReservationsPage(std::move(kind), std::nullopt, deps, window_.get());
    window_->layout()->addWidget(page);
    page->show();
    pages_.append(page);
    return page;
  }
  // The order matters: the pages go first so they start no new requests, then the running ones are
  // left to finish, and only then does the base class take down the window. A page that is already
  // gone leaves a null pointer here, and deleting null does nothing.
  void TearDown() override {
    for (const QPointer<CompanionReservationsPage>& page : pages_) delete page.data();
    sheetsSettle([] { return HttpClient::requestsInFlight() == 0; });
    CompanionSheetsTest::TearDown();
  }
  // True once the list is loaded and no write is under way. When the page has a day plan, its
  // loads and its busy reserve must be finished as well.
  static bool settled(CompanionReservationsPage* page) {
    return page->viewModel().result() && !page->viewModel().loading() && !page->viewModel().busyId() &&
           (!page->daySchedule() || (page->daySchedule()->pendingLoads() == 0 && !page->daySchedule()->busyReserve()));
  }
  // Looks through everything the view model loaded, not just the cards left by a filter. It needs
  // a loaded result, so wait for settled() first.
  static std::optional<CompanionReservation> shown(CompanionReservationsPage* page, qint64 id) {
    for (const CompanionReservation& r : page->viewModel().result()->items)
      if (r.id == id) return r;
    return std::nullopt;
  }
  // The reserve's row in whichever seed collection holds it.
  void patchReserve(qint64 id, const QJsonObject& patch) {
    // update() reports whether the collection held the row, and the second collection is tried
    // only if the first did not.
    if (!backend().store().update(QStringLiteral("companion_reserves"), id, patch)) backend().store().update(QStringLiteral("companion_reservations"), id, patch);
  }
  // Null when the plan has no card for this id, or when the card has no menu. It needs a page that
  // was opened with a day plan.
  AppOverflowMenu* planMenu(CompanionReservationsPage* page, qint64 id) {
    auto* card = page->daySchedule()->findChild<QWidget*>(QStringLiteral("dayScheduleItem_%1").arg(id));
    return card ? card->findChild<AppOverflowMenu*>(QStringLiteral("dayScheduleMenu")) : nullptr;
  }
  // Runs the entry just as a tap would. A missing menu or label records a failure, but the
  // assertion leaves only this helper, so the calling test goes on.
  static void choose(AppOverflowMenu* menu, const QString& label) {
    ASSERT_NE(menu, nullptr);
    for (const AppMenuAction& a : menu->actions())
      if (a.label == label) return a.onTap();
    FAIL() << label.toStdString();
  }
  // The first plan item with a menu.
  std::optional<qint64> managedPlanItem(CompanionReservationsPage* page) {
    for (const DayScheduleItem& item : page->daySchedule()->schedule()->items)
      if (planMenu(page, item.id)) return item.id;
    return std::nullopt;
  }
  QList<QPointer<CompanionReservationsPage>> pages_;
};

TEST(CompanionManageRefusal, TheFetchedReserveDecides) {
  // Giving a package name also makes the reserve an online one, because the instant package rule
  // is tested on online reserves.
  const auto record = [](bool reserved, QString doneDate, QString online) {
    CompanionReservation r;
    r.isReserved = reserved;
    r.doneDate = std::move(doneDate);
    if (!online.isEmpty()) {
      r.mode = CompanionReservationMode::online;
      r.onlinePackageName = std::move(online);
    }
    return r;
  };
  // An empty refusal means that the action may go ahead.
  struct Case {
    const char* name;
    CompanionReservation reserve;
    ScheduleReserveAction action;
    std::optional<QString> refusal;
  };
  // The same reserve can be refused one action and allowed another: an instant online package may
  // be assigned but not moved. A reserve that is not reserved gets the "not manageable" text even
  // for a move, so that rule is judged before the one about moving.
  const Case cases[] = {
      {"not reserved", record(false, {}, {}), ScheduleReserveAction::complete, CompanionReservationsPage::kNotManageable},
      {"not reserved, moved", record(false, {}, {}), ScheduleReserveAction::reschedule, CompanionReservationsPage::kNotManageable},
      {"reserved", record(true, {}, {}), ScheduleReserveAction::assign, std::nullopt},
      {"instant online, moved", record(true, {}, QStringLiteral("مشاوره متنی فوری")), ScheduleReserveAction::reschedule, CompanionReservationsPage::kNotMovable},
      {"instant online, assigned", record(true, {}, QStringLiteral("مشاوره متنی فوری")), ScheduleReserveAction::assign, std::nullopt},
      {"done date, moved", record(true, QStringLiteral("2026-12-01T10:00:00"), {}), ScheduleReserveAction::reschedule, CompanionReservationsPage::kNotMovable},
  };
  for (const Case& c : cases) EXPECT_EQ(CompanionReservationsPage::manageRefusal(c.reserve, c.action), c.refusal) << c.name;
}

// Regression: the plan's menu opened the result, assignee and reschedule sheets for reserves that
// may not be managed, and the stand-in took the writes.
TEST_F(CompanionPageWritesTest, ThePlansMenuRefusesAReserveThatMayNotBeManaged) {
  auto* page = openPage(QStringLiteral("today"));
  ASSERT_TRUE(sheetsSettle([&] { return settled(page) && page->daySchedule()->schedule(); }));
  const std::optional<qint64> id = managedPlanItem(page);
  ASSERT_TRUE(id);
  // The reserve changes on the server after the plan was loaded. The plan still offers its menu,
  // so a refusal can come only from reading the reserve again when an entry is chosen.
  patchReserve(*id, QJsonObject{{QStringLiteral("isReserved"), false}});
  backend().clearRequestLog();
  for (const QString& entry : {QStringLiteral("تکمیل و تعرفه"), QStringLiteral("تغییر مسئول"), QStringLiteral("تغییر زمان")}) {
    SCOPED_TRACE(entry.toStdString());
    // The menu is looked up again in each round, because a reload in between may have rebuilt the
    // plan's cards.
    choose(planMenu(page, *id), entry);
    ASSERT_TRUE(sheetsSettle([&] { return toastText() == CompanionReservationsPage::kNotManageable && settled(page); }));
    EXPECT_EQ(host_->topLayer(), nullptr);  // no sheet
    // All three rounds expect the same sentence. Without removing the toast, the next wait would
    // be met by the old one before the new entry had done anything.
    host_->removeToastWidget(host_->toastWidget());
  }
  // A reserve that may be managed but not moved: only the move is refused.
  patchReserve(*id, QJsonObject{{QStringLiteral("isReserved"), true}, {QStringLiteral("doneDate"), QStringLiteral("2026-12-01T10:00:00")}});
  choose(planMenu(page, *id), QStringLiteral("تغییر زمان"));
  ASSERT_TRUE(sheetsSettle([&] { return toastText() == CompanionReservationsPage::kNotMovable && settled(page); }));
  EXPECT_EQ(host_->topLayer(), nullptr);
  // The refusals must happen before anything is sent: none of the three write paths may have
  // received a PUT.
  for (const QString& path : {CompanionReservationsRepository::kOperatorUpdatePath, CompanionReservationsRepository::kAssignPath,
                              CompanionReservationsRepository::kReschedulePath})
    EXPECT_TRUE(sent(path, "PUT").isEmpty()) << path.toStdString();

  // The stand-in refuses such writes with its own text, so the demo shows them refused too.
  patchReserve(*id, QJsonObject{{QStringLiteral("isReserved"), false}, {QStringLiteral("doneDate"), QJsonValue::Null}});
  // Calls the view model directly, past the page's check, so this time the refusal comes from the
  // back end.
  CompanionReservationsViewModel model(std::make_shared<CompanionReservationsRepository>(http()));
  EXPECT_FALSE(runTask(model.assign(*id, 5102)));
  EXPECT_EQ(model.error(), CompanionReservationsPage::kNotManageable);
}

// Every fault of a list action (cancel, result, reschedule, assign) and of the plan's assign,
// through the page: the write arrives once (the renewal repeats the one the 401 refused), the
// toast says what the server holds after reading it again, and the card and the plan show that
// state.
TEST_F(CompanionPageWritesTest, WritesTellWhatTheServerHoldsUnderEveryFault) {
  struct Write {
    const char* name;
    // Set when the action starts from the day plan's menu and not from the list. Such a run opens
    // the page for today and picks its reserve from the plan.
    bool plan;
    QString path;
    // What the toast may say once the write is known done (the server's own answer or the text
    // the page tells after reading it back).
    QStringList succeeded;
    // Plays the user's part from the first action to the last button. The fixture is passed in so
    // that a row can use its public helpers to find sheets and menus.
    std::function<void(CompanionPageWritesTest&, CompanionReservationsPage*, qint64)> run;
    std::function<bool(const CompanionReservation&)> stored;
  };
  // Shared by the list's and the plan's assign rows, which differ only in how the sheet is opened.
  const auto assignThroughSheet = [](CompanionPageWritesTest& t) {
    ASSERT_TRUE(sheetsSettle([&] { auto* s = t.top<CompanionAssigneeSheet>("companionAssigneeSheet"); return s && !s->pending(); }));
    auto* sheet = t.top<CompanionAssigneeSheet>("companionAssigneeSheet");
    sheet->select(5102);
    test::tap(sheet->submitButton());
  };
  const QString day = QDateTime::currentDateTime().addDays(3).date().toString(Qt::ISODate);
  const Write writes[] = {
      {"cancel", false, CompanionReservationsRepository::kOperatorUpdatePath, {QStringLiteral("رزرو لغو شد.")},
       [](CompanionPageWritesTest& t, CompanionReservationsPage* page, qint64 id) {
         // The record is taken from the loaded list at this moment, so the page must have settled
         // and must hold this id.
         page->cancelReservation(*shown(page, id));
         ASSERT_TRUE(sheetsSettle([&] { return t.top<CompanionCancelSheet>("companionCancelSheet") != nullptr; }));
         auto* sheet = t.top<CompanionCancelSheet>("companionCancelSheet");
         sheet->reason()->setText(QStringLiteral("مشتری نیامد"));
         test::tap(sheet->confirm());
       },
       [](const CompanionReservation& r) { return r.isCanceled(); }},
      {"result", false, CompanionReservationsRepository::kOperatorUpdatePath, {QStringLiteral("نتیجه و تعرفه رزرو ثبت شد.")},
       [](CompanionPageWritesTest& t, CompanionReservationsPage* page, qint64 id) {
         page->submitResult(*shown(page, id));
         ASSERT_TRUE(sheetsSettle([&] { return t.top<CompanionResultSheet>("companionResultSheet") != nullptr; }));
         // The sheet starts from the reserve: done, at the package's price (no confirmation).
         auto* sheet = t.top<CompanionResultSheet>("companionResultSheet");
         // The note is filled in so that the reopened sheet can be checked for it after a failed
         // write.
         sheet->note()->setText(QStringLiteral("واکسن زده شد"));
         test::tap(sheet->submitButton());
       },
       [](const CompanionReservation& r) { return r.operatorStateCode == QStringLiteral("OperatorState_Complete"); }},
      {"reschedule", false, CompanionReservationsRepository::kReschedulePath,
       {QStringLiteral("زمان رزرو تغییر کرد."), QStringLiteral("زمان رزرو تغییر کرد و به مشتری اطلاع داده شد.")},
       [this, day](CompanionPageWritesTest& t, CompanionReservationsPage* page, qint64 id) {
         page->reschedule(*shown(page, id));
         ASSERT_TRUE(sheetsSettle([&] { return t.top<CompanionRescheduleSheet>("companionRescheduleSheet") != nullptr; }));
         auto* sheet = t.top<CompanionRescheduleSheet>("companionRescheduleSheet");
         // Sets the day directly, without the date picker, and runs until its slots are loaded.
         // Selecting slot 2 needs them.
         runTask(sheet->chooseDay(QDate::fromString(day, Qt::ISODate)));
         ASSERT_TRUE(sheet->slots());
         sheet->select(2);
         sheet->reason()->setText(QStringLiteral("مشتری خواست"));
         test::tap(sheet->submitButton());
         // The move is confirmed first.
         AppButton* confirm = nullptr;
         // The button is searched for only after the sheet has left the top layer, so a button of
         // the sheet cannot be mistaken for the confirmation's.
         ASSERT_TRUE(sheetsSettle([&] {
           QWidget* layer = host_->topLayer();
           if (!layer || t.top<CompanionRescheduleSheet>("companionRescheduleSheet")) return false;
           for (AppButton* b : layer->findChildren<AppButton*>())
             if (b->label() == QStringLiteral("تغییر زمان")) confirm = b;
           return confirm != nullptr;
         }));
         test::tap(confirm);
       },
       [day](const CompanionReservation& r) { return r.doDate.startsWith(day); }},
      {"assign", false, CompanionReservationsRepository::kAssignPath, {QStringLiteral("مسئول خدمت با موفقیت تغییر کرد.")},
       [assignThroughSheet](CompanionPageWritesTest& t, CompanionReservationsPage* page, qint64 id) {
         page->assign(*shown(page, id));
         assignThroughSheet(t);
       },
       [](const CompanionReservation& r) { return r.assigneeId == 5102; }},
      {"plan assign", true, CompanionReservationsRepository::kAssignPath, {QStringLiteral("مسئول خدمت با موفقیت تغییر کرد.")},
       [assignThroughSheet](CompanionPageWritesTest& t, CompanionReservationsPage* page, qint64 id) {
         choose(t.planMenu(page, id), QStringLiteral("تغییر مسئول"));
         assignThroughSheet(t);
       },
       [](const CompanionReservation& r) { return r.assigneeId == 5102; }},
  };
  for (const Write& w : writes) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + ", fault " + std::to_string(int(fault)));
      // The pages of the previous round go before the back end is reset, so they cannot send
      // requests into the new round's log.
      for (const QPointer<CompanionReservationsPage>& old : pages_) delete old.data();
      pages_.clear();
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("companion"));
      auto* page = openPage(w.plan ? std::optional<QString>(QStringLiteral("today")) : std::nullopt);
      // For a plan row the schedule must be there too, because the reserve is chosen from its
      // items next.
      ASSERT_TRUE(sheetsSettle([&] { return settled(page) && (!w.plan || page->daySchedule()->schedule()); }));
      qint64 id = 3301;
      if (w.plan) {
        const std::optional<qint64> item = managedPlanItem(page);
        ASSERT_TRUE(item);
        id = *item;
        // The page refuses a plan entry whose reserve is not reserved, so the chosen item is made
        // manageable on the server first. Otherwise the write under test might not be sent at all.
        patchReserve(id, QJsonObject{{QStringLiteral("isReserved"), true}});
      }
      test::addWriteFault(backend(), fault, QStringLiteral("PUT"), w.path);
      // The log is cleared after the page's first load, so the reads counted below come from the
      // action and what follows it.
      backend().clearRequestLog();
      w.run(*this, page, id);
      // The toast alone is not the end of the action, because reloads may still be running. The
      // row is read only after the page has settled as well.
      ASSERT_TRUE(sheetsSettle([&] { return !toastText().isEmpty() && settled(page); }));

      // Only these two faults leave the write on the server: the one stored before its answer was
      // lost, and the one repeated after the renewal.
      const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(sent(w.path, "PUT").size(), fault == test::WriteFault::Renewal ? 2 : 1);
      // A success text must appear exactly when the write was stored. After the other faults any
      // text will do as long as it does not claim success.
      EXPECT_EQ(w.succeeded.contains(toastText()), stored) << toastText().toStdString();
      // The list and the plan were read again after the write.
      ASSERT_GE(sent(CompanionReservationsRepository::kReservePath, "GET").size(), 1);
      if (w.plan) {
        EXPECT_GE(sent(CompanionDayScheduleRepository::kPath, "GET").size(), 1);
      }
      const std::optional<CompanionReservation> now = shown(page, id);
      ASSERT_TRUE(now);
      EXPECT_EQ(w.stored(*now), stored);
      // The host outlives the page, so a toast left here would meet the next round's wait before
      // its write had even started.
      host_->removeToastWidget(host_->toastWidget());
      // A cancel, result or move that failed opens its sheet again with what was typed; put it
      // away, so its wait ends before the page goes.
      const std::string name = w.name;
      // The assign rows are left out: only these three sheets hold text that the user would
      // otherwise have to type again.
      if (!stored && (name == "cancel" || name == "reschedule" || name == "result")) {
        AppTextField* reason = nullptr;
        // The sheet comes back some time after the toast. The wait looks for it by type and keeps
        // the text field that the user had filled in.
        ASSERT_TRUE(sheetsSettle([&] {
          if (name == "cancel") {
            auto* sheet = top<CompanionCancelSheet>("companionCancelSheet");
            reason = sheet ? sheet->reason() : nullptr;
          } else if (name == "result") {
            auto* sheet = top<CompanionResultSheet>("companionResultSheet");
            reason = sheet ? sheet->note() : nullptr;
          } else {
            auto* sheet = top<CompanionRescheduleSheet>("companionRescheduleSheet");
            reason = sheet ? sheet->reason() : nullptr;
          }
          return reason != nullptr;
        }));
        const QString typed = name == "cancel" ? QStringLiteral("مشتری نیامد") : name == "result" ? QStringLiteral("واکسن زده شد") : QStringLiteral("مشتری خواست");
        // The reopened sheet must hold what was typed before the failure, not the reserve's own
        // note or an empty field.
        EXPECT_EQ(reason->text(), typed);
        // Given the field inside the sheet, the host closes the layer around it. The wait below
        // confirms that nothing is left open for the next round.
        OverlayHost::dismiss(reason);
        ASSERT_TRUE(sheetsSettle([&] { return host_->topLayer() == nullptr; }));
      }
    }
  }
}

}  // namespace
}  // namespace brivel
