// The completion flow over real HTTP: one open per reserve, the key and the draft given back on
// every way out, the amounts each kind opens the form with, and the submit path (the invoice's
// savePending, then the completion) against lost answers, 5xx, renewal and a 403 while acting.
#include "app/core/reserves/presentation/completion/provider_reserve_completion.h"

#include <gtest/gtest.h>

#include "app/core/reserves/presentation/completion/reserve_complete_sheet.h"
#include "app/core/reserves/presentation/completion/reserve_completion_details.h"
#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/reserves/presentation/completion/reserve_completion_keys.h"
#include "app/core/reserves/presentation/completion/completion_section.h"
#include "app/core/reserves/presentation/completion/reserve_invoice_panel.h"
#include "app/core/reserves/presentation/completion/reserve_package_picker.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_field.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/domain/pansion_reserve_item.h"
#include "app/features/companion/presentation/companion_reserve_completion.h"
#include "tests/core/reserves/completion/completion_ui_fixture.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

// The kind/id form under which the key registry holds the reserve that clinic42() describes; the
// two must stay in step.
const QString kClinic42 = QStringLiteral("clinic/42");

// Adds what the completion flow's tests need on top of the shared fixture: arguments for one known
// reserve, a way to run the flow in the background, and views of the key registry and of the
// sheets shown.
class ProviderReserveCompletionTest : public test::CompletionUiFixture {
 public:
  // The amounts are the caller's view of the reserve. onlineAmount is 0 on purpose: the form must
  // take the online amount from the server's reply, which the first test sees as 300,000.
  ProviderReserveCompletionArgs clinic42(double basePrice = 450000) {
    ProviderReserveCompletionArgs args;
    args.kind = ReserveKind::clinic;
    args.reserveId = 42;
    args.venueId = 1;
    args.basePrice = basePrice;
    args.onlineAmount = 0;
    args.mode = 38;
    args.petSizes = {QStringLiteral("S")};
    return args;
  }
  // The flow runs up to its first suspension before this returns, so a caller can check the key
  // straight away. The answer is written through the pointer when the flow ends, so the optional
  // must outlive the flow; tests wait for has_value() before they leave its scope.
  QCoro::Task<void> start(ProviderReserveCompletionArgs args, std::optional<bool>* answer) {
    return test::keepAnswer(showProviderReserveCompletion(window_.get(), std::move(args), environment()), answer);
  }
  // The registry is one shared instance, so a key left behind by one flow would make later opens
  // of the same reserve be refused.
  bool keyHeld(const QString& key) const { return ReserveCompletionKeys::instance().contains(key); }
  // Counts sheets shown since the list was last cleared, not sheets open now: a closed sheet still
  // counts, so opening, closing and reopening gives 2.
  int sheetsShown() const {
    int n = 0;
    for (const auto& s : host_->shown) n += s.kind == test::RecordingOverlayHost::Kind::Sheet ? 1 : 0;
    return n;
  }
};

TEST_F(ProviderReserveCompletionTest, ASecondOpenIsRefusedAndClosingGivesBackTheKeyAndTheDraft) {
  signInAs(QStringLiteral("clinic"));
  std::optional<bool> first;
  auto running = start(clinic42(999000), &first);
  // Held before anything was awaited.
  EXPECT_TRUE(keyHeld(kClinic42));
  // The sheet appears only after the reserve's rows have loaded over HTTP, hence the wait.
  auto* sheet = waitForLayer<ReserveCompleteSheet>();
  ASSERT_NE(sheet, nullptr);
  // A clinic reserve opens with the caller's price, whatever its rows cost.
  EXPECT_EQ(sheet->model().inputs().total, 999000);
  EXPECT_EQ(sheet->model().inputs().onlinePaid, 300000);  // the reply's online amount
  // A QPointer turns null when its object is destroyed, which lets the test see the draft go
  // without touching freed memory.
  QPointer<ReserveInvoiceDraft> draft(sheet->draft());
  ASSERT_TRUE(draft);

  // Refused while the first flow still runs: it answers false at once and leaves the open sheet as
  // the only one.
  EXPECT_FALSE(runTask(showProviderReserveCompletion(window_.get(), clinic42(), environment())));
  EXPECT_EQ(sheetsShown(), 1);

  // Closing without submitting ends the flow with false, and the key and the draft must be gone by
  // the time that answer is seen.
  sheet->close();
  ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
  EXPECT_FALSE(*first);
  EXPECT_FALSE(keyHeld(kClinic42));
  EXPECT_FALSE(draft);  // disposed and gone with the flow

  std::optional<bool> again;
  auto reopened = start(clinic42(), &again);
  // Waits on the running count instead of waitForLayer, which searches the recorded layers and
  // could settle for the first sheet. Once the count is 2, the last entry is the new one.
  ASSERT_TRUE(waitUntil([&] { return sheetsShown() == 2; }));
  EXPECT_TRUE(keyHeld(kClinic42));
  auto* second = qobject_cast<ReserveCompleteSheet*>(host_->shown.last().content.data());
  ASSERT_NE(second, nullptr);
  // Ends the second flow while the optional it writes to is still in scope.
  second->close();
  ASSERT_TRUE(waitUntil([&] { return again.has_value(); }));
}

// Each kind enters through its own function, and the totals are read from the form's model, so
// this covers the path from stored reserve through the server's reply to the opened form.
TEST_F(ProviderReserveCompletionTest, EachKindOpensTheFormWithItsOwnTotal) {
  signInAs(QStringLiteral("pansion"));
  std::optional<bool> boarding;
  auto stay = test::keepAnswer(
      completePansionReserve(window_.get(), PansionReserveItem::fromJson(*backend().store().byId(QStringLiteral("pansion_reserves"), 84)),
                             environment()),
      &boarding);
  auto* sheet = waitForLayer<ReserveCompleteSheet>();
  ASSERT_NE(sheet, nullptr);
  // The reply's base price and the extra services of 50,000 and 70,000.
  EXPECT_EQ(sheet->model().inputs().total, 1120000);
  // The debt base leaves the extras out: 1,000,000 here against a total of 1,000,000 + 50,000 +
  // 70,000 = 1,120,000.
  EXPECT_EQ(sheet->model().inputs().debtBasePrice, 1000000);
  // The final amount starts as the total, grouped in thousands.
  EXPECT_EQ(sheet->model().fields().finalText, QStringLiteral("1,120,000"));
  sheet->close();
  ASSERT_TRUE(waitUntil([&] { return boarding.has_value(); }));

  signInAs(QStringLiteral("school"));
  std::optional<bool> school;
  auto enrolment = test::keepAnswer(
      completeSchoolReserve(window_.get(), *CompanionSchoolReserve::fromJson(*backend().store().byId(QStringLiteral("school_reserves"), 93)),
                            environment()),
      &school);
  sheet = waitForLayer<ReserveCompleteSheet>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->model().inputs().total, 400000);
  EXPECT_EQ(sheet->model().inputs().kind, ReserveKind::school);
  // The enrolment is read afresh from the server, once, although the caller already passed an
  // item.
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/SchoolReserve/93")), 1);
  sheet->close();
  ASSERT_TRUE(waitUntil([&] { return school.has_value(); }));
}

// Runs the ways a flow can end before any sheet opens. Each must free its key, whatever the answer
// is and whether or not a toast explains it.
TEST_F(ProviderReserveCompletionTest, EndingEarlyGivesTheKeyBackOnEveryPath) {
  struct Case {
    const char* name;
    const char* account;
    // A callable instead of a ready task, so that a case's own setup, such as ordering a fault,
    // runs after the loop has reset the back end and signed in.
    std::function<QCoro::Task<bool>(ProviderReserveCompletionTest&)> flow;
    QString key;
    // True does not mean that this flow submitted something: a reserve found already completed
    // also answers true, without a form.
    bool answer;
    QString toast;  // empty: none
  };
  // Makes a flow for a given clinic reserve. The id is captured by value because the returned
  // callable runs long after this call has returned.
  const auto clinic = [](qint64 id) {
    return [id](ProviderReserveCompletionTest& t) {
      auto args = t.clinic42();
      args.reserveId = id;
      return showProviderReserveCompletion(t.window_.get(), args, t.environment());
    };
  };
  const Case cases[] = {
      {"an already completed reserve", "clinic", clinic(5021), QStringLiteral("clinic/5021"), true, {}},
      {"a boarding reserve not ready", "pansion",
       [](ProviderReserveCompletionTest& t) {
         return completePansionReserve(t.window_.get(), PansionReserveItem::fromJson(*t.backend().store().byId(QStringLiteral("pansion_reserves"), 85)),
                                       t.environment());
       },
       QStringLiteral("pansion/85"), false, QStringLiteral("این رزرو هنوز آمادهٔ تکمیل نیست.")},
      {"rows that cannot be read", "clinic",
       [clinic](ProviderReserveCompletionTest& t) {
         // The 400 carries its own message, and that same text is what the toast must show.
         t.backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/ClinicReservePackage/42"), 400,
                                                      QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("رزرو پیدا نشد.")}}));
         return clinic(42)(t);
       },
       kClinic42, false, QStringLiteral("رزرو پیدا نشد.")},
      {"an enrolment that can no longer be read", "school",
       [](ProviderReserveCompletionTest& t) {
         // Has an id that the server cannot supply, so the re-read fails and the flow ends with
         // false and no toast.
         CompanionSchoolReserve gone;
         gone.id = 4040;
         return completeSchoolReserve(t.window_.get(), gone, t.environment());
       },
       QStringLiteral("school/4040"), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same stored data, whatever the one before it did.
    ASSERT_TRUE(backend().reset());
    signInAs(QLatin1String(c.account));
    // toastTexts() reads every recorded toast, so leftovers from the previous case would break the
    // exact comparison below.
    host_->toasts.clear();
    EXPECT_EQ(runTask(c.flow(*this)), c.answer);
    EXPECT_FALSE(keyHeld(c.key));
    // The shown list is not cleared between cases, so 0 also confirms that no earlier case opened
    // a sheet.
    EXPECT_EQ(sheetsShown(), 0);
    EXPECT_EQ(toastTexts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
  }

  // The view vanishing while the rows load: nothing shown, the key free again.
  signInAs(QStringLiteral("clinic"));
  // Holding the reply back for 200 ms leaves time to delete the view while the request is in
  // flight.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/ClinicReservePackage/42"),
                                   .delayMs = 200, .afterServe = true});
  // A child of the window serves as context, so it can be deleted alone while the window and its
  // overlay host live on.
  auto* context = new QWidget(window_.get());
  std::optional<bool> answer;
  auto flow = test::keepAnswer(showProviderReserveCompletion(context, clinic42(), environment()), &answer);
  EXPECT_TRUE(keyHeld(kClinic42));
  // The flow is suspended on the rows here and must notice, once resumed, that its context is
  // gone.
  delete context;
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer);
  EXPECT_FALSE(keyHeld(kClinic42));
  EXPECT_EQ(sheetsShown(), 0);
}

// Everything a provider does on clinic reserve 42, in the order the server must see it: the
// upload, the confirmed financials, then the completion, each once.
TEST_F(ProviderReserveCompletionTest, AClinicReserveCompletedWithPickedPackagesAndAReviewedInvoice) {
  // Works through the form as a user would, then submits. The steps build on each other: the
  // review can restore only what was removed earlier, and applying asks only because an amount was
  // typed by hand.
  signInAs(QStringLiteral("clinic"));
  std::optional<bool> answer;
  auto running = start(clinic42(), &answer);
  auto* sheet = waitForLayer<ReserveCompleteSheet>();
  ASSERT_NE(sheet, nullptr);
  // The invoice panel first reads its metadata; the presses below need it to be out of its loading
  // state.
  ASSERT_TRUE(waitUntil([&] { return !sheet->invoicePanel()->isLoading(); }));
  // Finds the widget of that name that is not hidden inside the sheet. isVisibleTo asks relative
  // to the sheet, so the result does not depend on the window being on screen.
  const auto visible = [&](const QString& name) -> QWidget* {
    for (QWidget* w : sheet->findChildren<QWidget*>(name))
      if (w->isVisibleTo(sheet)) return w;
    return nullptr;
  };
  // Emits the button's signal directly, so no mouse events or window focus are needed.
  const auto press = [&](const QString& name) {
    auto* button = qobject_cast<AppButton*>(visible(name));
    ASSERT_NE(button, nullptr) << name.toStdString();
    Q_EMIT button->pressed();
  };

  // Remove a package with a reason.
  Q_EMIT static_cast<CompletionPackageTile*>(visible(QStringLiteral("completionPackage_1102")))->removeButton()->pressed();
  auto* reason = static_cast<AppTextField*>(visible(QStringLiteral("completionRemovalReason")));
  reason->setText(QStringLiteral("واکسن انجام نشد"));
  // Emitted by hand to stand in for a user's typing, as with the other fields in this test.
  Q_EMIT reason->changed(QStringLiteral("واکسن انجام نشد"));
  // Two from the picker.
  auto picking = sheet->addPackages();
  auto* picker = waitForLayer<ReservePackagePicker>();
  ASSERT_NE(picker, nullptr);
  picker->chooseService(QStringLiteral("آزمایش"));
  picker->toggle(1108);
  picker->toggle(1109);
  picker->confirm();
  // The picker's choice reaches the model through this task, so it has to finish before the model
  // is checked.
  runTask(std::move(picking));
  EXPECT_TRUE(sheet->model().isAdded(1108) && sheet->model().isAdded(1109));
  // Attach a PNG and analyse it.
  chooser_.next = {writeFile(QStringLiteral("invoice-42.png"), test::smallPng())};
  // The chooser answers with whatever next holds at this moment, so the file has to be set before
  // the press.
  press(QStringLiteral("invoicePick"));
  // Picking ends asynchronously; analysing needs the bytes in the draft.
  ASSERT_TRUE(waitUntil([&] { return sheet->draft()->bytes().has_value(); }));
  press(QStringLiteral("invoiceAnalyze"));
  // Both conditions matter: the reader's figures must be there and the analysis must have ended
  // before the rows are used.
  ASSERT_TRUE(waitUntil([&] { return sheet->draft()->financials().has_value() && !sheet->draft()->analyzing(); }));
  // Accept the reader's proposal and restore the removed package it names.
  auto* restore = qobject_cast<QCheckBox*>(visible(QStringLiteral("invoiceRow_1"))->findChild<QCheckBox*>(QStringLiteral("invoiceRowRestore")));
  ASSERT_NE(restore, nullptr);
  // Undoes the removal of package 1102, the only one removed so far.
  restore->setChecked(true);
  qobject_cast<QCheckBox*>(visible(QStringLiteral("invoiceRow_2"))->findChild<QCheckBox*>(QStringLiteral("invoiceRowAccept")))->setChecked(true);
  // A hand-typed final amount: applying asks, and the invoice's amount is taken.
  auto* finalField = static_cast<AppTextField*>(visible(QStringLiteral("completionFinal")));
  finalField->setText(QStringLiteral("700,000"));
  Q_EMIT finalField->changed(QStringLiteral("700,000"));
  press(QStringLiteral("invoiceApply"));
  // Two layers are the form and the question about replacing the typed amount.
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 2; }));
  host_->answer(true);
  ASSERT_TRUE(waitUntil([&] { return sheet->draft()->applied(); }));
  // Answering yes lets the invoice's 640,000 replace the typed 700,000.
  EXPECT_EQ(sheet->model().fields().finalText, QStringLiteral("640,000"));
  EXPECT_TRUE(sheet->model().fields().removedIds.isEmpty());  // restored by the review
  // Package 1103 comes from the accepted invoice row, not from the picker.
  EXPECT_TRUE(sheet->model().isAdded(1103));
  auto* received = static_cast<AppTextField*>(visible(QStringLiteral("completionReceived")));
  // Together with the 300,000 paid online this makes up the final amount: 340,000 + 300,000 =
  // 640,000.
  received->setText(QStringLiteral("340,000"));
  Q_EMIT received->changed(QStringLiteral("340,000"));

  // Drops what the analysis and earlier steps sent, so the list below holds the submit's own
  // requests.
  backend().clearRequestLog();
  runTask(sheet->submit());
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  // Reads are left out because their number and timing are not part of the order being checked.
  QStringList writes;
  for (const auto& e : backend().requestLog())
    if (e.method != "GET") writes.append(QString::fromLatin1(e.method) + QLatin1Char(' ') + e.path);
  EXPECT_EQ(writes, (QStringList{QStringLiteral("POST /api/Provider/ReserveInvoice/clinic/42"),
                                 QStringLiteral("PUT /api/Provider/ReserveInvoice/clinic/42/financials"),
                                 QStringLiteral("PUT /api/Provider/ClinicReserve/Complete")}));
  const QJsonObject stored = *backend().store().byId(QStringLiteral("clinic_reserves"), 42);
  EXPECT_EQ(stored.value(QStringLiteral("finalAmount")).toDouble(), 640000);
  EXPECT_EQ(stored.value(QStringLiteral("receivedAtVenue")).toDouble(), 340000);
  // Rows marked as removed stay in the stored items, so they have to be skipped to see what the
  // completed reserve really contains.
  QList<qint64> rows;
  for (const QJsonValue& row : stored.value(QStringLiteral("items")).toArray())
    if (!row.toObject().value(QStringLiteral("removed")).toBool()) rows.append(row.toObject().value(QStringLiteral("packageId")).toInteger());
  // 1101 was left alone, 1102 removed and restored, 1108 and 1109 picked, and 1103 taken from the
  // invoice.
  for (const qint64 id : {1101, 1102, 1108, 1109, 1103}) EXPECT_TRUE(rows.contains(id)) << id;
  EXPECT_FALSE(keyHeld(kClinic42));
}

// Regression: the picker and the form could both close while an extra-service save waited, and
// its late answer then used the flow's freed repository.
TEST_F(ProviderReserveCompletionTest, AnExtraServiceSaveOutlivesThePickerAndTheForm) {
  // Keeps three tasks alive at once: the flow, the picker's answer and the extra-service save. The
  // first two are ended while the save is still waiting for its reply.
  signInAs(QStringLiteral("pansion"));
  const PansionReserveItem reserve = PansionReserveItem::fromJson(*backend().store().byId(QStringLiteral("pansion_reserves"), 84));
  std::optional<bool> answer;
  auto flow = test::keepAnswer(completePansionReserve(window_.get(), reserve, environment()), &answer);
  auto* sheet = waitForLayer<ReserveCompleteSheet>();
  ASSERT_NE(sheet, nullptr);
  auto picking = sheet->addPackages();
  auto* picker = waitForLayer<ReservePackagePicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(host_->shown.last().sheet.dismissible);  // Esc and the backdrop ask the picker

  const QString path = QStringLiteral("/api/Provider/StaySchoolReserve/catalog/pansion/") + QString::number(reserve.pansionId);
  // The 400 ms delay is what leaves room to close both layers before the save is answered.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = path, .delayMs = 400});
  // Called with no existing entry, so this adds a new service, which is sent as a POST.
  auto saving = picker->edit(std::nullopt);
  ASSERT_NE(waitForLayer<ReserveCatalogEditDialog>(), nullptr);
  host_->answer(QVariant::fromValue(ReserveCatalogEdit{true, QStringLiteral("حمام"), 90000}));
  // The save has begun as soon as the dialog is answered; without this check the closing steps
  // below would prove nothing.
  ASSERT_TRUE(picker->isBusy());
  // The picker stays open while its save waits: the close button is off and Esc does nothing.
  auto* close = picker->findChild<AppIconButton*>(QStringLiteral("pickerClose"));
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->isEnabled());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent straight to the picker, so the result does not depend on focus.
  QCoreApplication::sendEvent(picker, &escape);
  // The form and the picker are both still there; the edit dialog has already been answered.
  EXPECT_EQ(host_->layerCount(), 2);

  // The window goes anyway (its host ends every layer): the flow ends before the answer comes.
  host_->dismissTop();
  runTask(std::move(picking));
  sheet->close();
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer);
  // Waited for last on purpose: the late answer is handled here, after the flow has ended.
  runTask(std::move(saving));
  waitUntil([] { return Activity::instance().isIdle(); });
  // Closing the layers must neither cancel the save nor lead to a second one.
  EXPECT_EQ(arrivals("POST", path), 1);
  EXPECT_EQ(backend().store().where(QStringLiteral("pansion_extra_services"),
                                    [](const QJsonObject& row) { return row.value(QStringLiteral("name")).toString() == QStringLiteral("حمام"); }).size(), 1);
}

// Regression: a failing metadata answer that came after the form or the completed-reserve block
// had closed read the clock of their freed repository.
TEST_F(ProviderReserveCompletionTest, AFailingMetadataAnswerAfterTheFormOrTheBlockClosed) {
  // Both blocks follow one pattern: start a slow, failing metadata read, destroy its owner while
  // it is pending, then wait for the answer to arrive with nobody left to show it.
  signInAs(QStringLiteral("clinic"));
  const auto slowFailure = [&](qint64 id) {
    be::FaultRule rule = be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/ReserveInvoice/clinic/") + QString::number(id) + QStringLiteral("/metadata"),
                                                 500, QJsonObject{{QStringLiteral("isSuccess"), false}});
    // 300 ms keeps the failure pending until the owner has been closed.
    rule.delayMs = 300;
    backend().addFault(rule);
  };
  {
    SCOPED_TRACE("the completion form");
    slowFailure(42);
    std::optional<bool> answer;
    auto running = start(clinic42(), &answer);
    auto* sheet = waitForLayer<ReserveCompleteSheet>();
    ASSERT_NE(sheet, nullptr);
    // Confirms that the read is still pending; otherwise closing the form would not exercise the
    // late answer.
    ASSERT_TRUE(sheet->invoicePanel()->isLoading());
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // The failure arrives during this wait, so it must happen before the test ends.
    waitUntil([] { return Activity::instance().isIdle(); });
    EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/ReserveInvoice/clinic/42/metadata")), 1);
  }
  {
    SCOPED_TRACE("the completed-reserve block");
    slowFailure(5021);
    // Held by a unique_ptr although it has a parent, so the test chooses the moment of
    // destruction. Deleting a child also takes it off its parent's list, so the window does not
    // delete it again.
    auto details = std::make_unique<ReserveCompletionDetails>(ReserveKind::clinic, 5021, environment(), window_.get());
    // Expanding is what starts the metadata read.
    details->setExpanded(true);
    // Waits for the request to be under way, so that the reset below happens in the middle of it.
    ASSERT_TRUE(waitUntil([] { return !Activity::instance().isIdle(); }));
    details.reset();
    waitUntil([] { return Activity::instance().isIdle(); });
    EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/ReserveInvoice/clinic/5021/metadata")), 1);
  }
}

// The desks open the form themselves: one reserve has one form open, whoever opened it.
TEST_F(ProviderReserveCompletionTest, OneFormPerReserveWhereverItIsOpenedFrom) {
  signInAs(QStringLiteral("clinic"));
  // Stands in for a desk that opens the sheet itself and brings its own key hold. The lambda
  // captures nothing, so the suspended coroutine depends only on its parameters, which live in its
  // own frame, and on the target of out.
  const auto deskSheet = [](QWidget* context, ReserveCompletionKeyHold key, std::optional<ReserveCompleteInput>* out) -> QCoro::Task<void> {
    ReserveCompleteSheetArgs args;
    args.total = 450000;
    args.onSubmit = [](ReserveCompleteInput) -> QCoro::Task<void> { co_return; };
    *out = co_await showReserveCompleteSheet(context, std::move(args), std::move(key));
  };
  std::optional<bool> flowAnswer;
  auto flow = start(clinic42(), &flowAnswer);
  auto* sheet = waitForLayer<ReserveCompleteSheet>();
  ASSERT_NE(sheet, nullptr);
  std::optional<ReserveCompleteInput> deskAnswer;
  // The flow already holds this key, so the hold fails to get it and the call ends without showing
  // a sheet.
  runTask(deskSheet(window_.get(), ReserveCompletionKeyHold(ReserveCompletionKeys::keyOf(ReserveKind::clinic, 42)), &deskAnswer));
  EXPECT_EQ(sheetsShown(), 1);
  sheet->close();
  ASSERT_TRUE(waitUntil([&] { return flowAnswer.has_value(); }));

  // The other way round: a desk's form open, the provider flow refuses without a request.
  auto desk = deskSheet(window_.get(), ReserveCompletionKeyHold(ReserveCompletionKeys::keyOf(ReserveKind::clinic, 42)), &deskAnswer);
  auto* deskForm = waitForLayer<ReserveCompleteSheet>();
  ASSERT_NE(deskForm, nullptr);
  // The flow's closed sheet still counts, so the desk's form makes it 2.
  EXPECT_EQ(sheetsShown(), 2);
  // Cleared so that an empty log proves that the refusal comes before any request is sent.
  backend().clearRequestLog();
  EXPECT_FALSE(runTask(showProviderReserveCompletion(window_.get(), clinic42(), environment())));
  EXPECT_TRUE(backend().requestLog().isEmpty());
  EXPECT_EQ(sheetsShown(), 2);
  deskForm->close();
  runTask(std::move(desk));
  // Closed without submitting, so there is no input to hand back.
  EXPECT_FALSE(deskAnswer.has_value());
  EXPECT_FALSE(keyHeld(kClinic42));
}

// A kept invoice is saved, then the completion sent; each reaches the server once per attempt and
// the form closes only when the completion is known to be stored.
TEST_F(ProviderReserveCompletionTest, TheSubmitPathAgainstEveryWriteFault) {
  const QString complete = QStringLiteral("/api/Provider/ClinicReserve/Complete");
  const QString upload = QStringLiteral("/api/Provider/ReserveInvoice/clinic/42");
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(test::writeFaultName(fault));
    // Puts reserve 42 back to not completed, since two of the faults leave it stored as complete.
    ASSERT_TRUE(backend().reset());
    // waitForLayer searches everything recorded, so sheets from earlier rounds must be gone first.
    host_->shown.clear();
    signInFor(fault, QStringLiteral("clinic"));
    std::optional<bool> answer;
    auto running = start(clinic42(), &answer);
    auto* sheet = waitForLayer<ReserveCompleteSheet>();
    ASSERT_NE(sheet, nullptr);
    QPointer<ReserveCompleteSheet> open(sheet);
    // Puts the file straight into the draft with no analysis, so the submit has an invoice to
    // upload before it completes the reserve.
    sheet->draft()->selectFile(test::smallPng(), QStringLiteral("invoice.png"));
    sheet->findChild<AppTextField*>(QStringLiteral("completionFinal"))->setText(QStringLiteral("460,000"));
    Q_EMIT sheet->findChild<AppTextField*>(QStringLiteral("completionFinal"))->changed(QStringLiteral("460,000"));
    // Only the completion is faulted. The upload before it goes through, which is why it arrives
    // once under each fault.
    order(fault, QStringLiteral("PUT"), complete);
    runTask(sheet->submit());

    // A lost answer still leaves the reserve stored, and the flow must find that out without
    // sending again. With renewal the first PUT gets the 401 and the repeat is the one that is
    // stored.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(arrivals("POST", upload), 1);
    EXPECT_EQ(arrivals("PUT", complete), fault == test::WriteFault::Renewal ? 2 : 1);  // the renewal's one repeat
    const QJsonObject reserve = *backend().store().byId(QStringLiteral("clinic_reserves"), 42);
    EXPECT_EQ(reserve.value(QStringLiteral("isComplete")).toBool(), stored);
    if (stored) {
      ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
      EXPECT_TRUE(*answer);
      EXPECT_EQ(reserve.value(QStringLiteral("finalAmount")).toDouble(), 460000);
      EXPECT_FALSE(keyHeld(kClinic42));
      // The form has closed by itself, so the checks for an open form do not apply.
      continue;
    }
    // Still open, with everything as typed and the reason shown.
    ASSERT_TRUE(open);
    // An empty answer means that the flow is still waiting on its form.
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(sheet->model().fields().finalText, QStringLiteral("460,000"));
    EXPECT_TRUE(sheet->draft()->bytes().has_value());
    ASSERT_TRUE(sheet->model().fields().error.has_value());
    if (fault == test::WriteFault::ActingForbidden) {
      EXPECT_EQ(*sheet->model().fields().error, test::kActingForbidden);
    }
    // Back to false, so the form is no longer held in its submitting state after the failure.
    EXPECT_FALSE(sheet->model().fields().submitting);
    // Frees the key for the next round, which opens the same reserve and would otherwise be
    // refused.
    sheet->close();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
  }
}

}  // namespace
}  // namespace brivel
