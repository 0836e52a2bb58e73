// The completion sheet offscreen: the operator's form (money only, no package changes in the
// body, its own path), the tiles' remove and restore buttons, closing while a submit runs, and
// moving an invoice review in with the question about the final amount.
#include "app/core/reserves/presentation/completion/reserve_complete_sheet.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/core/network/http/http_client.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/presentation/completion/reserve_invoice_panel.h"
#include "app/core/reserves/presentation/completion/completion_section.h"
#include "app/core/reserves/presentation/completion/reserve_completion_details.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/widget_support.h"

#include <QJsonArray>
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "tests/core/reserves/completion/completion_ui_fixture.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// Like the helper in the model test, but without an online share or an unavailable reason, which
// these tests leave at their defaults.
ReserveCompletionPackage sheetPackage(qint64 id, qint64 price) {
  ReserveCompletionPackage p;
  p.id = id;
  p.name = QStringLiteral("پکیج ") + QString::number(id);
  p.price = price;
  return p;
}

// Adds a lookup that respects visibility to the shared fixture. The sheet may keep a widget it has
// hidden, so finding one by name does not prove that the user can see it.
class ReserveCompleteSheetTest : public test::CompletionUiFixture {
 public:
  template <typename T = QWidget>
  T* shown(QWidget* root, const QString& name) const {
    // Goes through every child with the name and returns the first one visible relative to the
    // root, or null. isVisibleTo leaves out whether the root itself is on screen, so it also works
    // for sheets these tests build without showing.
    for (T* w : root->findChildren<T*>(name))
      if (w->isVisibleTo(root)) return w;
    return nullptr;
  }
};

// Runs the whole route: the sheet is opened through its public function, submitted, sent over HTTP
// to the test backend and closed with a result. The arguments carry no packages and no invoice,
// which is what reduces the form to its money section.
TEST_F(ReserveCompleteSheetTest, TheOperatorsFormCompletesOnItsOwnPathWithoutPackageChanges) {
  signInAs(QStringLiteral("operator"));
  ReserveCompletionRepository repository(http(), &clock_);
  ReserveCompleteSheetArgs args;
  args.total = 350000;
  args.onlinePaid = 100000;
  const QString path = QStringLiteral("/api/Operator/ClinicReserve/Complete?id=44");
  // Captures of a coroutine lambda live in the lambda object and not in the coroutine, so the
  // object has to outlast the submit. The repository is held by reference and must outlive it as
  // well.
  args.onSubmit = [&repository, path](ReserveCompleteInput input) -> QCoro::Task<void> {
    co_await repository.complete(ReserveKind::clinic, 44, std::move(input), path);
  };
  std::optional<ReserveCompleteInput> result;
  // Everything the coroutine needs comes in as a parameter, because parameters are copied into its
  // frame and stay valid across co_await. Only the address of the result is passed, so that
  // variable has to live until the coroutine ends.
  auto showing = [](QWidget* context, ReserveCompleteSheetArgs a, std::optional<ReserveCompleteInput>* out) -> QCoro::Task<void> {
    *out = co_await showReserveCompleteSheet(context, std::move(a), ReserveCompletionKeyHold(ReserveCompletionKeys::keyOf(ReserveKind::clinic, 44)));
  };
  auto running = showing(window_.get(), args, &result);
  auto* sheet = waitForLayer<ReserveCompleteSheet>();
  ASSERT_NE(sheet, nullptr);
  // The host must not close the sheet by itself. Closing goes through the sheet, which can refuse
  // while a submit is running.
  EXPECT_EQ(host_->shown.last().sheet.dismissible, false);
  // A null result here covers both a section that was not built and one that is hidden. The
  // invoice panel below is looked up without regard to visibility, so it must not exist at all.
  EXPECT_EQ(shown(sheet, QStringLiteral("completion-packages")), nullptr);
  EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("reserveInvoicePanel")), nullptr);
  EXPECT_NE(shown(sheet, QStringLiteral("completion-money")), nullptr);

  runTask(sheet->submit());
  // The layer goes away after the submit has finished, so the test waits for it instead of
  // checking at once.
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
  const auto log = backend().requestLog();
  // The log can hold other requests as well, so the completion is found by its method.
  const auto put = std::find_if(log.cbegin(), log.cend(), [](const auto& e) { return e.method == "PUT"; });
  ASSERT_NE(put, log.cend());
  // The path given to the repository has the id in its query. The backend logs the two apart, so
  // they are checked separately.
  EXPECT_EQ(put->path, QStringLiteral("/api/Operator/ClinicReserve/Complete"));
  EXPECT_EQ(put->queryValue(QStringLiteral("id")), QStringLiteral("44"));
  EXPECT_FALSE(put->json().toObject().contains(QStringLiteral("packageChanges")));
  // Nothing was typed, so the derived amount is sent: 350,000 - 100,000 = 250,000. A missing field
  // would read as 0 and fail here.
  EXPECT_EQ(put->json().toObject().value(QStringLiteral("receivedAtVenue")).toInt(), 250000);
  // The awaiting caller resumes separately from the layer's removal, so the result needs a wait of
  // its own.
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
}

// Works on a sheet built directly and not through the host, so the test can press its buttons and
// look at its model between steps.
TEST_F(ReserveCompleteSheetTest, TileButtonsRemoveAndRestoreAndEscapeWaitsForTheSubmit) {
  ReserveCompleteSheetArgs args;
  args.total = 450000;
  args.kind = ReserveKind::clinic;
  args.packages = QList<ReserveCompletionPackage>{sheetPackage(1, 300000), sheetPackage(2, 150000)};
  // Answers as a picker closed without a choice. The test does not open it.
  args.pickPackages = [](QList<qint64>) -> QCoro::Task<std::optional<QList<ReserveCompletionPackage>>> { co_return std::nullopt; };
  // Holds the submit open: the callback below waits for this signal, which lets the test inspect
  // the busy sheet for as long as it needs and then release it by hand.
  auto gate = std::make_shared<SharedTaskSignal>();
  int submits = 0;
  args.onSubmit = [gate, &submits](ReserveCompleteInput) -> QCoro::Task<void> {
    ++submits;
    // This copy lives in the coroutine frame and keeps the signal object alive while the callback
    // is suspended, whatever happens to the lambda that captured it.
    const std::shared_ptr<SharedTaskSignal> waitFor = gate;
    co_await qCoro(waitFor.get(), &SharedTaskSignal::finished);
  };
  auto result = std::make_shared<std::optional<ReserveCompleteInput>>();
  ReserveCompleteSheet sheet(args, result, window_.get());
  sheet.resize(1200, 700);

  auto* remove = shown<CompletionPackageTile>(&sheet, QStringLiteral("completionPackage_2"))->removeButton();
  ASSERT_NE(remove, nullptr);
  // The handler runs inside the emit, so the sheet's new state can be checked on the next line
  // without running the event loop.
  Q_EMIT remove->pressed();
  EXPECT_EQ(shown(&sheet, QStringLiteral("completionPackage_2")), nullptr);
  // 450,000 - 150,000. The reason field appears with the first removal and has to go again once
  // nothing is removed, as checked after the restore.
  EXPECT_EQ(sheet.model().fields().finalText, QStringLiteral("300,000"));
  EXPECT_NE(shown(&sheet, QStringLiteral("completionRemovalReason")), nullptr);
  auto* restore = shown<AppButton>(&sheet, QStringLiteral("completionRestore_2"));
  ASSERT_NE(restore, nullptr);
  Q_EMIT restore->pressed();
  EXPECT_NE(shown(&sheet, QStringLiteral("completionPackage_2")), nullptr);
  EXPECT_EQ(shown(&sheet, QStringLiteral("completionRemovalReason")), nullptr);

  // The coroutine runs at once up to the gate, so the busy state is already set when submit
  // returns its unfinished task.
  auto submitting = sheet.submit();
  EXPECT_TRUE(sheet.model().fields().submitting);
  EXPECT_FALSE(sheet.canClose());
  // A second tap does nothing; Esc and the close buttons wait for the answer.
  auto again = sheet.submit();
  // The second call must return before it reaches the callback, otherwise the counter would be 2
  // and the reserve would be completed twice.
  EXPECT_EQ(submits, 1);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key goes straight to the sheet, so its own handling is tested without depending on focus.
  QCoreApplication::sendEvent(&sheet, &escape);
  EXPECT_FALSE(shown<AppButton>(&sheet, QStringLiteral("completionCancel"))->isEnabled());
  EXPECT_FALSE(sheet.findChild<AppIconButton*>(QStringLiteral("completionClose"))->isEnabled());
  // Removing is offered but does nothing while busy.
  EXPECT_FALSE(shown<CompletionPackageTile>(&sheet, QStringLiteral("completionPackage_2"))->removeButton()->isEnabled());
  // Releases the callback. The first submit can now finish, and runTask waits for that before the
  // result is read.
  Q_EMIT gate->finished();
  runTask(std::move(submitting));
  ASSERT_TRUE(result->has_value());
  // The full price again, since package 2 was restored before the submit.
  EXPECT_EQ((*result)->finalAmount(), 450000);
}

// Starts with 450,000 - 300,000 = 150,000 due at the venue. The line under the received field must
// follow each change: forgiven, over the debt limit, then within it.
TEST_F(ReserveCompleteSheetTest, TheDebtHintTurnsIntoAnErrorAboveWhatMayStayOwed) {
  ReserveCompleteSheetArgs args;
  args.total = 450000;
  args.onlinePaid = 300000;
  args.debtBasePrice = 400000;  // at most 100,000 may stay owed
  args.onSubmit = [](ReserveCompleteInput) -> QCoro::Task<void> { co_return; };
  ReserveCompleteSheet sheet(args, std::make_shared<std::optional<ReserveCompleteInput>>(), window_.get());
  auto* received = sheet.findChild<AppTextField*>(QStringLiteral("completionReceived"));
  received->setText(QStringLiteral("100,000"));
  // The signal is sent by hand after the text is set, because that is how the sheet hears of
  // typing.
  Q_EMIT received->changed(QStringLiteral("100,000"));
  // Switch off: the uncollected 50,000 is forgiven.
  EXPECT_EQ(shown<AppHint>(&sheet, QStringLiteral("completionDebtHint"))->text(),
            QStringLiteral("50,000 تومان دریافت نشده و بخشیده می\u200cشود؛ بدهی ثبت نمی\u200cشود."));
  // Turning the switch on drops the 100,000 typed before. Had it stayed, the debt would be 50,000
  // and within the limit, but the error below speaks of the whole 150,000.
  Q_EMIT sheet.findChild<AppSwitchTile*>(QStringLiteral("completionNotReceived"))->changed(true);
  // Switch on, nothing typed: the whole 150,000 would stay owed, above the 100,000 allowed.
  EXPECT_EQ(shown<AppHint>(&sheet, QStringLiteral("completionDebtHint")), nullptr);
  EXPECT_EQ(shown<AppHint>(&sheet, QStringLiteral("completionDebtError"))->text(),
            QStringLiteral("بدهی مشتری (150,000 تومان) از سقف مجاز 100,000 تومان بیشتر است."));
  received->setText(QStringLiteral("60,000"));
  // 150,000 - 60,000 = 90,000, which is under the limit of 100,000, so the error gives way to the
  // hint again.
  Q_EMIT received->changed(QStringLiteral("60,000"));
  EXPECT_EQ(shown<AppHint>(&sheet, QStringLiteral("completionDebtError")), nullptr);
  EXPECT_EQ(shown<AppHint>(&sheet, QStringLiteral("completionDebtHint"))->text(), QStringLiteral("بدهی مشتری: 90,000 تومان (حداکثر 100,000 تومان)"));
}

// Answers every request at once from here, as a cache or a local store would: nothing reaches a
// socket and the awaiting coroutine resumes before the call returns.
class AnswerAtOnce final : public HttpInterceptor {
 public:
  QCoro::Task<HttpRequestOptions> onRequest(HttpRequestOptions options) override {
    // Throwing stops the request before it reaches the network and leads to onError below. The
    // options travel inside the error so that the response can still name its request.
    throw HttpError(HttpErrorType::Unknown, std::move(options), std::nullopt, QStringLiteral("answered locally"));
    // Not reached, but it makes the function a coroutine. Without it the exception would leave the
    // call itself instead of being delivered when the task is awaited.
    co_return HttpRequestOptions{};
  }
  // Returning a response instead of an error turns the failure into a success for the caller. The
  // null data in the body says that no invoice is stored.
  QCoro::Task<ErrorOutcome> onError(HttpErrorPtr error) override {
    HttpResponse response;
    response.request = error->request();
    response.statusCode = 200;
    response.data = QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), QJsonValue::Null}};
    co_return response;
  }
};

// Regression: the invoice panel was built before the footer, and a first metadata read that
// answered at once redrew the footer before it existed.
TEST_F(ReserveCompleteSheetTest, AMetadataReadAnsweredAtOnceWhileTheSheetIsBuilt) {
  signInAs(QStringLiteral("clinic"));
  HttpClient local(HttpClientConfig{.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"))});
  // Has to be in place before the sheet is built, since the first metadata read starts in the
  // sheet's constructor.
  local.addInterceptor(std::make_shared<AnswerAtOnce>());
  auto repository = std::make_shared<ReserveCompletionRepository>(local, &clock_);
  // The sheet gets a plain pointer to this draft. Declared before the sheet, it is destroyed after
  // it, so the pointer stays valid for the sheet's whole life.
  ReserveInvoiceDraft draft(repository, ReserveKind::clinic, 42, ReserveDraftScope::of(*tokens_, acting_), &clock_);
  ReserveCompleteSheetArgs args;
  args.total = 450000;
  args.kind = ReserveKind::clinic;
  args.invoice = &draft;
  args.catalog = std::make_shared<QList<ReserveCompletionPackage>>();
  args.packages = QList<ReserveCompletionPackage>{sheetPackage(1101, 300000)};
  args.onSubmit = [](ReserveCompleteInput) -> QCoro::Task<void> { co_return; };
  args.clock = &clock_;
  args.timers = &clock_;
  // The read starts and completes inside this constructor, so whatever a finished read redraws
  // must already exist by then.
  ReserveCompleteSheet sheet(args, std::make_shared<std::optional<ReserveCompleteInput>>(), window_.get());
  ASSERT_NE(sheet.invoicePanel(), nullptr);
  // No event loop has run since the constructor, so a finished read here proves that the answer
  // came during construction.
  EXPECT_FALSE(sheet.invoicePanel()->isLoading());  // read while the sheet was built
  EXPECT_FALSE(draft.hasStored());
  EXPECT_NE(sheet.findChild<AppButton*>(QStringLiteral("completionSubmit")), nullptr);
}

TEST_F(ReserveCompleteSheetTest, AReviewedInvoiceAsksBeforeReplacingATypedFinalAmount) {
  signInAs(QStringLiteral("clinic"));
  auto repository = std::make_shared<ReserveCompletionRepository>(http(), &clock_);
  ReserveInvoiceDraft draft(repository, ReserveKind::clinic, 42, ReserveDraftScope::of(*tokens_, acting_), &clock_);
  // The analysis works on the selected file, so the selection has to come first.
  draft.selectFile(test::smallPng(), QStringLiteral("invoice.png"));
  runTask(draft.analyze());
  // An ASSERT, because the rest of the test dereferences this value.
  ASSERT_TRUE(draft.financials().has_value());

  ReserveCompleteSheetArgs args;
  args.total = 450000;
  args.onlinePaid = 300000;
  args.kind = ReserveKind::clinic;
  args.invoice = &draft;
  args.catalog = std::make_shared<QList<ReserveCompletionPackage>>(runTask(repository->catalog(ReserveKind::clinic, 1, 38, {QStringLiteral("S")})));
  // Both packages are already in the form, so the review has just 1103 left to bring in.
  args.packages = QList<ReserveCompletionPackage>{sheetPackage(1101, 300000), sheetPackage(1102, 150000)};
  args.onSubmit = [](ReserveCompleteInput) -> QCoro::Task<void> { co_return; };
  args.clock = &clock_;
  args.timers = &clock_;
  ReserveCompleteSheet sheet(args, std::make_shared<std::optional<ReserveCompleteInput>>(), window_.get());
  sheet.model();

  struct Case {
    const char* name;
    // Three outcomes, not two. Dismissing the question gives up the whole move, while answering no
    // still applies the review and just keeps the typed amount.
    std::optional<bool> answer;  // none: the question is dismissed
    bool applied;
    QString finalText;
  };
  // The rows run one after another on the same sheet, so packages brought in by an applied row are
  // still there for the next. The final amount is typed afresh each time, which resets the part
  // being compared.
  const Case cases[] = {{"dismissed", std::nullopt, false, QStringLiteral("500,000")},
                        {"keep the typed amount", false, true, QStringLiteral("500,000")},
                        {"take the invoice's", true, true, QStringLiteral("640,000")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* finalField = sheet.findChild<AppTextField*>(QStringLiteral("completionFinal"));
    finalField->setText(QStringLiteral("500,000"));
    // The typed 500,000 differs from the invoice's 640,000, and that difference is what makes the
    // sheet ask.
    Q_EMIT finalField->changed(QStringLiteral("500,000"));
    // The reader's proposal (row 2) accepted too.
    draft.financials()->items[2].accepted = true;
    std::optional<bool> took;
    auto applying = [](ReserveCompleteSheet* s, ReserveInvoiceAnalysis a, std::optional<bool>* out) -> QCoro::Task<void> {
      *out = co_await s->applyAnalysis(std::move(a));
    };
    auto running = applying(&sheet, *draft.financials(), &took);
    // This sheet was built directly and is not a layer of the host, so the question is the one
    // layer counted.
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
    EXPECT_NE(qobject_cast<AppDialogFrame*>(host_->topContent()), nullptr);
    if (c.answer)
      host_->answer(*c.answer);
    else
      host_->dismissTop();
    ASSERT_TRUE(waitUntil([&] { return took.has_value(); }));
    EXPECT_EQ(*took, c.applied);
    EXPECT_EQ(sheet.model().fields().finalText, c.finalText);
  }
  // Taken: 1103 came in, and the on-site field holds what is left after the online payment.
  EXPECT_TRUE(sheet.model().isAdded(1103));
  // 640,000 - 300,000. The field is filled in for the user and not left empty to be typed again.
  EXPECT_EQ(sheet.findChild<AppTextField*>(QStringLiteral("completionReceived"))->text(), QStringLiteral("340,000"));
  EXPECT_FALSE(sheet.model().fields().receivedRequired);

  // An analysis replaced while the question is open is never applied.
  auto* finalField = sheet.findChild<AppTextField*>(QStringLiteral("completionFinal"));
  finalField->setText(QStringLiteral("700,000"));
  Q_EMIT finalField->changed(QStringLiteral("700,000"));
  std::optional<bool> took;
  auto applying = [](ReserveCompleteSheet* s, ReserveInvoiceAnalysis a, std::optional<bool>* out) -> QCoro::Task<void> {
    *out = co_await s->applyAnalysis(std::move(a));
  };
  auto running = applying(&sheet, *draft.financials(), &took);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  // Changes the draft after its copy went to the sheet. The two no longer match, so even a yes
  // must apply nothing and return false, and the typed 700,000 stays.
  draft.financials()->items[0].name = QStringLiteral("ردیف دیگر");
  host_->answer(true);
  ASSERT_TRUE(waitUntil([&] { return took.has_value(); }));
  EXPECT_FALSE(*took);
  EXPECT_EQ(sheet.model().fields().finalText, QStringLiteral("700,000"));
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

class ReserveCompletionDetailsTest : public test::CompletionUiFixture {};

// Expanding starts two reads, one for the package rows and one for the stored invoice. The test
// checks that neither is repeated when the block is closed and opened again.
TEST_F(ReserveCompletionDetailsTest, RowsAreReadOnceAndTheRecordedAmountsShown) {
  signInAs(QStringLiteral("clinic"));
  ReserveCompletionDetails details(ReserveKind::clinic, 5021, environment(), window_.get());
  // Building the block must not send anything; the rows are read when it is first expanded.
  EXPECT_EQ(details.rowRequests(), 0);
  details.setExpanded(true);
  // A QPointer turns null when its widget is deleted, so the comparison further down fails if the
  // panel was rebuilt in the meantime.
  const QPointer<QWidget> panel = details.findChild<QWidget*>(QStringLiteral("invoice-clinic-5021"));
  ASSERT_TRUE(panel);
  // Closed and reopened before waiting for the rows, so the second expand can meet a read that is
  // still running. It must not start another.
  details.setExpanded(false);
  details.setExpanded(true);
  ASSERT_TRUE(waitUntil([&] { return details.rowsLoaded(); }));
  // Waits until all activity has settled, so that a late duplicate request would be in the log
  // before it is counted.
  waitUntil([] { return Activity::instance().isIdle(); });
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/ClinicReservePackage/5021")), 1);
  // One invoice panel for the open block: expanding again and the rows' arrival keep it, and
  // the stored invoice is read once.
  EXPECT_EQ(details.findChild<QWidget*>(QStringLiteral("invoice-clinic-5021")), panel.data());
  EXPECT_EQ(details.findChildren<QWidget*>(QStringLiteral("invoice-clinic-5021")).size(), 1);
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/ReserveInvoice/clinic/5021/metadata")), 1);

  // A completed boarding stay without a received amount shows it as 0; a new reserve reads again.
  signInAs(QStringLiteral("pansion"));
  // Marks the stay as done with a final amount but sets no received amount, which is what the 0
  // below comes from. The empty items list leads to the text saying that no extra service is
  // recorded.
  backend().store().update(QStringLiteral("pansion_reserves"), 84,
                           QJsonObject{{QStringLiteral("doneDate"), QStringLiteral("2024-06-16T10:00:00")}, {QStringLiteral("finalAmount"), 900000},
                                       {QStringLiteral("items"), QJsonArray()}});
  // The block is still expanded, so the new reserve is read straight away. The request counter is
  // not reset, hence 2.
  details.setReserve(ReserveKind::pansion, 84);
  ASSERT_TRUE(waitUntil([&] { return details.rowsLoaded(); }));
  EXPECT_EQ(details.rowRequests(), 2);
  QStringList texts;
  for (AppText* t : details.findChildren<AppText*>())
    if (t->isVisibleTo(&details)) texts.append(t->text());
  EXPECT_TRUE(texts.contains(QStringLiteral("خدمت اضافه\u200cای ثبت نشده است.")));
  EXPECT_TRUE(texts.contains(QStringLiteral("دریافتی در محل"))) << texts.join(QLatin1Char('|')).toStdString();
  // The list is searched for a whole text, so 900,000 with the same ending cannot pass for the 0.
  EXPECT_TRUE(texts.contains(QStringLiteral("0 تومان")));
  EXPECT_TRUE(texts.contains(QStringLiteral("900,000 تومان")));
}

// Tries three states of the same completion: 500,000 final and 200,000 received, with no debt, an
// open debt of 300,000 and the same debt once paid.
TEST(ReserveCompletionSummary, ADebtHintOnlyForAnAmountOwed) {
  const auto hint = [](double debt, bool open) {
    ReserveCompletionSummary summary({.finalAmount = 500000, .receivedAtVenue = 200000, .debtAmount = debt, .debtOpen = open});
    auto* found = summary.findChild<QWidget*>(QStringLiteral("completionSummaryDebt"));
    // The cast is unchecked and relies on the widget with this name being an AppHint. The text is
    // copied out before the summary is destroyed, and no hint gives an empty string.
    return found ? static_cast<AppHint*>(found)->text() : QString();
  };
  // The open flag alone is not enough; with an amount of 0 there must be no hint.
  EXPECT_EQ(hint(0, true), QString());
  EXPECT_TRUE(hint(300000, true).startsWith(QStringLiteral("بدهی مشتری 300,000 تومان هنوز باز است")));
  EXPECT_EQ(hint(300000, false), QStringLiteral("بدهی مشتری (300,000 تومان) پرداخت شد."));
}

}  // namespace
}  // namespace brivel
