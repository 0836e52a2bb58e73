// The invoice panel and its review offscreen, over real HTTP: a file too large is refused before
// it is read, every control locks while the form is busy, a 429 counts down on its own, a
// changed stored file is reloaded, the candidate radios bind a row, typed amounts are read, and
// the delete of a stored invoice is settled by reading the metadata when its answer is lost.
#include "app/core/reserves/presentation/completion/reserve_invoice_panel.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRadioButton>

#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/reserves/completion/completion_ui_fixture.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

// Drives a real panel and draft against the fixture's backend, with the test acting as the user.
// Each case builds repository, draft and panel in that order, finds controls by object name, fires
// them, and then waits until the draft or panel reports the new state. Reserve 42 serves the cases
// that start from a fresh file, while 5021 comes with a stored invoice, row 9 of reserve_invoices.
// Time comes from the fixture's clock_, which is moved by hand.
class ReserveInvoicePanelTest : public test::CompletionUiFixture {
 public:
  // Rebuilds everything from sign-in onwards and returns once the panel's first load has ended, so
  // a test can check the draft straight away. The old panel goes before the old draft because it
  // holds a raw pointer to it.
  void open(const QString& account, qint64 reserveId) {
    panel_.reset();
    draft_.reset();
    signInAs(account);
    repository_ = std::make_shared<ReserveCompletionRepository>(http(), &clock_);
    // The scope is built from the session and acting state of this moment, so signing in has to
    // come first.
    draft_ = std::make_unique<ReserveInvoiceDraft>(repository_, ReserveKind::clinic, reserveId, ReserveDraftScope::of(*tokens_, acting_), &clock_);
    // One object serves as both clock and timer source, so advancing clock_ moves the time the
    // panel reads and also fires its timers.
    ReserveInvoicePanelArgs args{.draft = draft_.get(), .clock = &clock_, .timers = &clock_, .chooser = &chooser_};
    panel_.reset(new ReserveInvoicePanel(args, window_.get()));
    ASSERT_TRUE(waitUntil([&] { return !panel_->isLoading(); }));
  }
  // The panel must go before the draft it points to, and both before the base fixture takes down
  // what they were built on.
  void TearDown() override {
    panel_.reset();
    draft_.reset();
    test::CompletionUiFixture::TearDown();
  }

  // The one on screen: a replaced content lingers hidden until the event loop deletes it.
  template <typename T = AppButton>
  T* control(const QString& name) const {
    // isVisibleTo asks whether the widget would show if the panel did, so the lookup works even
    // when the panel itself is not on screen.
    for (T* found : panel_->findChildren<T*>(name))
      if (found->isVisibleTo(panel_.get())) return found;
    // Null is a normal result: tests compare against it to prove that a control has gone.
    return nullptr;
  }
  // The shown text of the countdown, or empty without one.
  QString countdownText() const {
    auto* text = control<AppText>(QStringLiteral("invoiceCountdown"));
    return text ? text->text() : QString();
  }
  // Emits the signal directly instead of sending a mouse event. A signal fires even on a disabled
  // button, so the enabled check here is what makes a press count as something a user could do. A
  // failed ASSERT leaves this helper only, not the calling test.
  void press(const QString& name) {
    AppButton* button = control(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    Q_EMIT button->pressed();
  }
  // Hands the file to the draft directly, without the chooser, and returns when the analysis ends
  // either way. The 429 test relies on it returning after a refusal too.
  void analyse() {
    draft_->selectFile(test::smallPng(), QStringLiteral("invoice.png"));
    press(QStringLiteral("invoiceAnalyze"));
    // This works because the press sets analyzing() before it returns; were it set later, the wait
    // would end before the request had begun.
    ASSERT_TRUE(waitUntil([&] { return !draft_->analyzing(); }));
  }

  // Members are destroyed in reverse order, so this order also releases panel, draft and
  // repository safely for their pointers.
  std::shared_ptr<ReserveCompletionRepository> repository_;
  std::unique_ptr<ReserveInvoiceDraft> draft_;
  std::unique_ptr<ReserveInvoicePanel> panel_;
};

TEST_F(ReserveInvoicePanelTest, AFileOverEightMegabytesIsRefusedBeforeItIsRead) {
  open(QStringLiteral("clinic"), 42);
  QFile big(files_.filePath(QStringLiteral("scan.png")));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Resizing gives 9 * 1024 * 1024 = 9437184 bytes without writing an image. The content is no
  // valid PNG, so the expected error can only come from the size check.
  ASSERT_TRUE(big.resize(9 * 1024 * 1024));
  big.close();
  chooser_.next = {big.fileName()};
  press(QStringLiteral("invoicePick"));
  // A refused file leaves the draft unchanged, so the end of picking is the only thing to wait
  // for; the accepted file below can be awaited through its bytes.
  ASSERT_TRUE(waitUntil([&] { return !panel_->isPicking(); }));
  EXPECT_EQ(chooser_.lastTypes.label, QStringLiteral("تصویر یا اکسل فاکتور"));
  EXPECT_EQ(chooser_.lastTypes.extensions, (QStringList{"jpg", "jpeg", "png", "webp", "xlsx"}));
  EXPECT_EQ(panel_->error(), ReserveInvoicePanel::kTooLarge);
  EXPECT_FALSE(draft_->bytes().has_value());

  // A second pick shows that a refusal does not stick: the good file is taken and the earlier
  // error cleared.
  chooser_.next = {writeFile(QStringLiteral("ok.png"), test::smallPng())};
  press(QStringLiteral("invoicePick"));
  ASSERT_TRUE(waitUntil([&] { return draft_->bytes().has_value(); }));
  EXPECT_FALSE(panel_->error().has_value());
  EXPECT_EQ(draft_->fileName(), QStringLiteral("ok.png"));
}

TEST_F(ReserveInvoicePanelTest, WhileTheFormIsBusyOnlyTheAnalysisCancelStaysUsable) {
  open(QStringLiteral("clinic"), 42);
  draft_->selectFile(test::smallPng(), QStringLiteral("invoice.png"));
  // The delay keeps the request in flight while the controls are inspected and the cancel is
  // pressed.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/Provider/ReserveInvoiceAnalyze/*"), .delayMs = 400});
  press(QStringLiteral("invoiceAnalyze"));
  ASSERT_TRUE(draft_->analyzing());
  // On the wire (past reading the session), so the cancel ends the request itself.
  ASSERT_TRUE(waitUntil([] { return !Activity::instance().isIdle(); }));
  panel_->setBusy(true);
  int usable = 0;
  for (QWidget* w : panel_->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(panel_.get())) continue;
    // Buttons, chips and switch tiles are the kinds counted here; labels and containers stay
    // enabled and would spoil the count.
    if (!qobject_cast<AppButton*>(w) && !qobject_cast<AppChoiceChip*>(w) && !qobject_cast<AppSwitchTile*>(w)) continue;
    if (!w->isEnabled()) continue;
    ++usable;
    EXPECT_EQ(w->objectName(), QStringLiteral("invoiceCancelAnalysis"));
  }
  // The name check in the loop passes when nothing at all is enabled, so the count must be exactly
  // one.
  EXPECT_EQ(usable, 1);
  // Checked by name because the loop skips disabled widgets and would not notice a missing chip.
  EXPECT_FALSE(control<AppChoiceChip>(QStringLiteral("invoiceCurrency_IRR"))->isEnabled());
  press(QStringLiteral("invoiceCancelAnalysis"));
  EXPECT_FALSE(draft_->analyzing());
  EXPECT_EQ(control(QStringLiteral("invoiceCancelAnalysis")), nullptr);
  waitUntil([] { return Activity::instance().isIdle(); });
}

TEST_F(ReserveInvoicePanelTest, A429CountsDownEachSecondAndFreesTheAnalysisAtZero) {
  open(QStringLiteral("clinic"), 42);
  auto tooMany = be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Provider/ReserveInvoiceAnalyze/*"), 429,
                                         QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("تعداد درخواست‌ها زیاد است.")}});
  // Three seconds drive the whole test: the text shows 3, then 2 after one second, and disappears
  // after two more.
  tooMany.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("3")});
  backend().addFault(tooMany);
  analyse();
  ASSERT_TRUE(panel_->error().has_value());
  EXPECT_EQ(*panel_->error(), QStringLiteral("تعداد درخواست‌ها زیاد است."));
  EXPECT_TRUE(panel_->countdownRunning());
  EXPECT_FALSE(control(QStringLiteral("invoiceAnalyze"))->isEnabled());
  EXPECT_EQ(countdownText(), QStringLiteral("تحلیل دوباره پس از ۳ ثانیه؛ ورود و تطبیق دستی در دسترس است."));
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(countdownText(), QStringLiteral("تحلیل دوباره پس از ۲ ثانیه؛ ورود و تطبیق دستی در دسترس است."));
  clock_.advance(std::chrono::seconds(2));
  EXPECT_EQ(countdownText(), QString());
  EXPECT_TRUE(control(QStringLiteral("invoiceAnalyze"))->isEnabled());
  EXPECT_FALSE(panel_->countdownRunning());
  EXPECT_TRUE(control(QStringLiteral("invoiceManual"))->isEnabled());
}

TEST_F(ReserveInvoicePanelTest, AStoredFileThatChangedIsReloadedOnRequest) {
  open(QStringLiteral("clinic"), 5021);
  ASSERT_TRUE(draft_->hasStored());
  ASSERT_TRUE(draft_->financials().has_value());  // the confirmed financials of the seed
  // The stored file is replaced behind the panel's back.
  const QByteArray other = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(80, 'q');
  // Content and hash are replaced together, so the stored row stays consistent in itself and
  // differs only from what the panel loaded earlier.
  backend().store().update(QStringLiteral("reserve_invoices"), 9,
                           QJsonObject{{QStringLiteral("contentBase64"), QString::fromLatin1(other.toBase64())},
                                       {QStringLiteral("contentSha256"),
                                        QString::fromLatin1(QCryptographicHash::hash(other, QCryptographicHash::Sha256).toHex())}});
  press(QStringLiteral("invoiceViewStored"));
  ASSERT_TRUE(waitUntil([&] { return draft_->stale(); }));
  // The draft turns stale first and the panel may redraw later, so the reload button and the error
  // are awaited separately.
  ASSERT_TRUE(waitUntil([&] { return control(QStringLiteral("invoiceReloadStale")) != nullptr && panel_->error().has_value(); }));
  EXPECT_FALSE(control(QStringLiteral("invoiceViewStored"))->isEnabled());
  press(QStringLiteral("invoiceReloadStale"));
  ASSERT_TRUE(waitUntil([&] { return draft_->bytes().has_value(); }));
  EXPECT_FALSE(draft_->stale());
  EXPECT_EQ(*draft_->bytes(), other);
  EXPECT_FALSE(panel_->error().has_value());
  EXPECT_NE(control<QWidget>(QStringLiteral("invoicePreview")), nullptr);
}

TEST_F(ReserveInvoicePanelTest, CandidateRadiosShowForUnsureRowsAndBindTheChosenPackage) {
  open(QStringLiteral("clinic"), 42);
  analyse();
  ASSERT_TRUE(draft_->financials().has_value());
  // Looks the card up afresh on each call, since the panel may replace its content after a change.
  const auto radiosOf = [&](int row) {
    QWidget* card = control<QWidget>(QStringLiteral("invoiceRow_") + QString::number(row));
    return card ? card->findChildren<QRadioButton*>() : QList<QRadioButton*>{};
  };
  EXPECT_TRUE(radiosOf(0).isEmpty());    // bound exactly, one package
  EXPECT_EQ(radiosOf(2).size(), 2);      // the reader's proposal with two candidates
  ASSERT_EQ(radiosOf(3).size(), 3);      // five candidates, the first three shown
  EXPECT_EQ(radiosOf(3)[0]->objectName(), QStringLiteral("invoiceCandidate_1108"));
  // Set before the click so that the last check can see the binding clear it.
  draft_->markApplied();
  radiosOf(3)[1]->click();
  const ReserveInvoiceSuggestion& bound = draft_->financials()->items[3];
  EXPECT_EQ(bound.packageId, 1109);
  EXPECT_EQ(bound.catalogUnitPrice, 120000);
  EXPECT_FALSE(draft_->applied());  // a change after the transfer drops the applied mark
}

TEST(InvoiceNumbers, TypedAmountsAndTheEditorChecks) {
  EXPECT_EQ(invoiceNumber(QStringLiteral("۱٬۲۵۰٫۵")), 1250.5);
  EXPECT_EQ(invoiceNumber(QStringLiteral(" 1, 000 ")), 1000);
  EXPECT_FALSE(invoiceNumber(QStringLiteral("  ")).has_value());
  // Blank text means no amount and gives nullopt, whereas text that is present but unusable
  // throws: negative, not a number, too large, or with two decimal points.
  for (const char* bad : {"-3", "abc", "1e16", "1.2.3"}) EXPECT_THROW(invoiceNumber(QLatin1String(bad)), StateError) << bad;
  EXPECT_EQ(invoiceAmountText(std::nullopt), QStringLiteral("وارد نشده"));
  EXPECT_EQ(invoiceAmountText(1234567.125), QStringLiteral("۱٬۲۳۴٬۵۶۷٫۱۲۵ تومان"));

  // QMap iterates by key, so the field order is passed separately.
  const QStringList order{"name", "quantity", "taxPercent", "totalAmount"};
  const QString kRange = QStringLiteral("تعداد باید مثبت و درصد بین صفر و صد باشد.");
  struct Case {
    QMap<QString, QString> texts;
    std::optional<QString> refusal;
  };
  const Case cases[] = {
      {{{"name", " ویزیت "}, {"quantity", "1"}, {"taxPercent", "100"}, {"totalAmount", ""}}, std::nullopt},
      {{{"name", "  "}, {"quantity", "1"}}, QStringLiteral("نام ردیف را وارد کنید.")},
      {{{"name", "x"}, {"quantity", "0"}}, kRange},
      {{{"name", "x"}, {"taxPercent", "101"}}, kRange},
      {{{"name", "x"}, {"totalAmount", "-3"}}, QStringLiteral("عدد معتبر و نامنفی وارد کنید.")},
  };
  // The cases pin the limits: 100 percent passes and 101 does not, quantity 0 is refused, a blank
  // total is accepted, and fields left out of the map are not refused.
  for (const Case& c : cases) EXPECT_EQ(ReserveInvoiceEditor::check(c.texts, order), c.refusal);

  // A row's link breaks only between its two halves, never inside "مبلغ نهایی ردیف".
  ReserveInvoiceSuggestion row;
  // Index 0 is shown as row ۱, since labels count from one.
  row.index = 0;
  const QString nb(QChar(0x00A0));
  EXPECT_EQ(invoiceRowLinkLabel(row, InvoiceRowAmount{1000, QStringLiteral("مبلغ نهایی ردیف"), false}),
            QStringLiteral("فاکتور،") + nb + QStringLiteral("ردیف") + nb + QStringLiteral("۱ · مبلغ") + nb + QStringLiteral("نهایی") + nb + QStringLiteral("ردیف"));
}

// Regression: stored financials that cannot be read strictly made the metadata read fail, and
// removing a newly picked file threw out of the button's slot (the app aborted).
TEST_F(ReserveInvoicePanelTest, UnreadableStoredFinancialsCountAsNone) {
  const std::optional<QJsonObject> stored = backend().store().byId(QStringLiteral("reserve_invoices"), 9);
  ASSERT_TRUE(stored);
  QJsonObject financials = stored->value(QStringLiteral("financials")).toObject();
  financials.insert(QStringLiteral("finalAmount"), QStringLiteral("320000"));  // a number written as text
  // Must happen before open(), which reads the metadata while the panel loads.
  backend().store().update(QStringLiteral("reserve_invoices"), 9, QJsonObject{{QStringLiteral("financials"), financials}});

  open(QStringLiteral("clinic"), 5021);
  EXPECT_FALSE(panel_->error().has_value());
  EXPECT_TRUE(draft_->hasStored());
  EXPECT_FALSE(draft_->financials().has_value());

  chooser_.next = {writeFile(QStringLiteral("other.png"), test::smallPng())};
  press(QStringLiteral("invoicePick"));
  ASSERT_TRUE(waitUntil([&] { return draft_->fileIsNew(); }));
  // Dropping the new file returns the draft to the stored invoice, so its unreadable financials
  // come into play again and must count as none.
  press(QStringLiteral("invoiceClearFile"));
  EXPECT_FALSE(draft_->fileIsNew());
  EXPECT_FALSE(draft_->bytes().has_value());
  EXPECT_FALSE(draft_->financials().has_value());
  EXPECT_TRUE(draft_->hasStored());
}

// Regression: the delete skipped the scope check and showed a lost answer as kept or deleted
// without reading the metadata again.
TEST_F(ReserveInvoicePanelTest, DeletingTheStoredInvoiceAgainstEveryWriteFault) {
  const QString path = QStringLiteral("/api/Provider/ReserveInvoice/clinic/5021");
  // Cancelling the question sends nothing.
  open(QStringLiteral("clinic"), 5021);
  press(QStringLiteral("invoiceDeleteStored"));
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->answer(false);
  waitUntil([&] { return host_->layerCount() == 0; });
  EXPECT_EQ(arrivals("DELETE", path), 0);

  // Each round starts from a reset backend with a new draft and panel. open() is not used because
  // signInFor chooses the session to suit the fault.
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(test::writeFaultName(fault));
    ASSERT_TRUE(backend().reset());
    panel_.reset();
    draft_.reset();
    signInFor(fault, QStringLiteral("clinic"));
    repository_ = std::make_shared<ReserveCompletionRepository>(http(), &clock_);
    draft_ = std::make_unique<ReserveInvoiceDraft>(repository_, ReserveKind::clinic, 5021, ReserveDraftScope::of(*tokens_, acting_), &clock_);
    ReserveInvoicePanelArgs args{.draft = draft_.get(), .clock = &clock_, .timers = &clock_, .chooser = &chooser_};
    panel_.reset(new ReserveInvoicePanel(args, window_.get()));
    ASSERT_TRUE(waitUntil([&] { return !panel_->isLoading(); }));
    ASSERT_TRUE(draft_->hasStored());
    // Metadata reads made before the delete are subtracted below, leaving those the delete itself
    // causes.
    const int readsBefore = arrivals("GET", path + QStringLiteral("/metadata"));
    // Armed only after loading has finished, so the fault meets the delete and not the panel's
    // first reads.
    order(fault, QStringLiteral("DELETE"), path);
    press(QStringLiteral("invoiceDeleteStored"));
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
    host_->answer(true);
    ASSERT_TRUE(waitUntil([&] { return !draft_->saving() && host_->layerCount() == 0; }));
    waitUntil([] { return Activity::instance().isIdle(); });

    // Taken from the server's own store, so the checks below compare the panel with the real
    // outcome instead of a table of faults.
    const bool gone = !backend().store().byId(QStringLiteral("reserve_invoices"), 9).has_value();
    EXPECT_EQ(arrivals("DELETE", path), fault == test::WriteFault::Renewal ? 2 : 1);
    // The panel shows what the server holds: a lost answer is read again before anything is shown.
    EXPECT_EQ(draft_->hasStored(), !gone);
    // With these three the client cannot tell whether the delete took effect, so one metadata read
    // settles it. After StoredThenLost the row is gone, so the panel shows no invoice and no error
    // although the answer never came.
    const bool unknown = fault == test::WriteFault::NoAnswer || fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::ServerError;
    EXPECT_EQ(arrivals("GET", path + QStringLiteral("/metadata")) - readsBefore, unknown ? 1 : 0);
    EXPECT_EQ(panel_->error().has_value(), !gone);
    if (fault == test::WriteFault::ActingForbidden) {
      EXPECT_EQ(panel_->error(), test::kActingForbidden);
    }
  }
}

}  // namespace
}  // namespace brivel
