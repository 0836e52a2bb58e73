// The invoice draft's branches against the stand-in back end: restoring confirmed financials,
// analysis (repeats, currency, 429 waits, cancellation, a changed scope), the save's refusals and
// its upload and confirmation, and the stored file's download.
#include "app/core/reserves/data/reserve_invoice_draft.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSignalSpy>

#include "app/core/utils/state_error.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// The eight-byte PNG signature followed by 64 fill bytes: no decodable picture, but enough for
// selectFile, which takes these bytes and refuses ones that start as a ZIP does.
QByteArray pngBytes(char fill = 'x') { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, fill); }

class ReserveInvoiceDraftTest : public test::DioClientFixture {
 protected:
  // Sign-in comes before a test can call draftFor, because the draft's scope is read from tokens_
  // at that moment. The repository gets the same clock as the drafts, so waits are set and checked
  // against one time.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("clinic"));
    repository_ = std::make_shared<ReserveCompletionRepository>(http(), &clock_);
  }

  // The scope is captured here, once. A later change to tokens_ or acting_ leaves the draft with
  // the old scope, which is how the scope test makes it refuse.
  std::unique_ptr<ReserveInvoiceDraft> draftFor(qint64 reserveId) {
    return std::make_unique<ReserveInvoiceDraft>(repository_, ReserveKind::clinic, reserveId, ReserveDraftScope::of(*tokens_, acting_), &clock_);
  }

  // "METHOD path" of every request since the log was last cleared.
  QStringList sent() const {
    QStringList out;
    for (const auto& e : backend().requestLog()) out.append(QString::fromLatin1(e.method) + QLatin1Char(' ') + e.path);
    return out;
  }

  template <typename F>
  QString refusal(F&& operation) {
    try {
      operation();
    } catch (...) {
      return errorText(std::current_exception());
    }
    return QStringLiteral("<none>");
  }

  // Reads the back end's store directly, so a test sees what was really kept and not what the
  // draft believes. Empty when the reserve has no invoice row.
  std::optional<QJsonObject> storedInvoice(qint64 reserveId) {
    return backend().store().first(QStringLiteral("reserve_invoices"), [&](const QJsonObject& row) {
      return row.value(QStringLiteral("reserveId")).toInteger() == reserveId;
    });
  }

  // Names reserve 42, so fault rules on this path do not touch drafts of reserve 5021.
  const QString analyzePath = QStringLiteral("/api/Provider/ReserveInvoiceAnalyze/clinic/42");
  // Declared before repository_, which is given its address: members are destroyed in reverse
  // order, so the clock is still there when the fixture lets go of the repository.
  test::ManualClock clock_;
  std::shared_ptr<ReserveCompletionRepository> repository_;
};

TEST_F(ReserveInvoiceDraftTest, ConfirmedFinancialsComeBackAndNothingIsSentAgain) {
  auto draft = draftFor(5021);
  runTask(draft->loadMetadata());
  EXPECT_TRUE(draft->hasStored());
  ASSERT_TRUE(draft->financials());
  EXPECT_TRUE(draft->applied());
  EXPECT_FALSE(draft->unconfirmed());
  EXPECT_EQ(draft->financials()->finalAmount, 320000);
  EXPECT_TRUE(draft->financials()->items[0].accepted);
  // The restored review is tied to the digest of the stored file, so it counts as a review of that
  // file's content.
  EXPECT_EQ(draft->reviewedHash(), draft->reference()->contentSha256);

  // Cleared after loading, so that the metadata request does not count and an empty log speaks for
  // the save alone.
  backend().clearRequestLog();
  runTask(draft->savePending());
  EXPECT_TRUE(sent().isEmpty());

  // Viewing the stored file checks its digest.
  runTask(draft->loadStoredFile());
  EXPECT_EQ(draft->fileName(), QStringLiteral("invoice-5021.png"));
  EXPECT_EQ(draft->fileHash(), draft->reference()->contentSha256);
  EXPECT_FALSE(draft->fileIsNew());

  // Gives row 9 other bytes but no new contentSha256, so the digest worked out after the download
  // no longer matches the recorded one.
  backend().store().update(QStringLiteral("reserve_invoices"), 9, QJsonObject{{QStringLiteral("contentBase64"), QString::fromLatin1(pngBytes().toBase64())}});
  EXPECT_EQ(refusal([&] { runTask(draft->loadStoredFile()); }), QStringLiteral("فایل فاکتور تغییر کرده است؛ اطلاعات پیوست را تازه کنید."));
  EXPECT_TRUE(draft->stale());
}

TEST_F(ReserveInvoiceDraftTest, AnalyseReviewAndSaveANewFile) {
  auto draft = draftFor(42);
  // Attached before the first call so that notifications from loading count too. The check below
  // only asks for more than two, which leaves room for extra ones.
  QSignalSpy changes(draft.get(), &ReserveInvoiceDraft::changed);
  runTask(draft->loadMetadata());
  EXPECT_FALSE(draft->hasStored());
  draft->selectFile(pngBytes(), QStringLiteral("scan.png"));
  runTask(draft->analyze());
  ASSERT_TRUE(draft->financials());
  QStringList accepted;
  // Folds source and decision into one word per row: exact and similar matches start accepted,
  // while model and review rows wait for a person and "none" has nothing to accept.
  for (const auto& row : draft->financials()->items) accepted.append(row.matchSource + (row.accepted ? QStringLiteral("+") : QStringLiteral("-")));
  EXPECT_EQ(accepted, (QStringList{QStringLiteral("exact+"), QStringLiteral("similar+"), QStringLiteral("model-"), QStringLiteral("review-"),
                                   QStringLiteral("none-")}));
  EXPECT_EQ(draft->financials()->warnings.first(), QStringLiteral("بعضی اعداد خوانا نبودند؛ فیلدهای خالی را دستی بررسی کنید."));
  EXPECT_GT(changes.count(), 2);

  // With financials present a second analysis sends nothing; another currency allows one.
  backend().clearRequestLog();
  runTask(draft->analyze());
  EXPECT_TRUE(sent().isEmpty());
  // Changing the currency drops the financials, and that is what lets the next analysis through.
  draft->selectCurrency(QStringLiteral("IRR"));
  EXPECT_FALSE(draft->financials());
  runTask(draft->analyze());
  EXPECT_EQ(draft->financials()->invoiceCurrency, QStringLiteral("IRR"));

  // An analysis result alone cannot be saved; markApplied has to come first.
  EXPECT_EQ(refusal([&] { runTask(draft->savePending()); }), QStringLiteral("ابتدا ردیف\u200cهای فاکتور را بازبینی و انتقال به فرم را تأیید کنید."));
  draft->markApplied();
  backend().clearRequestLog();
  runTask(draft->savePending());
  // The order matters: the file is uploaded, the metadata is read back to see which file is now
  // stored, and only then are the financials confirmed against it.
  EXPECT_EQ(sent(), (QStringList{QStringLiteral("POST /api/Provider/ReserveInvoice/clinic/42"),
                                 QStringLiteral("GET /api/Provider/ReserveInvoice/clinic/42/metadata"),
                                 QStringLiteral("PUT /api/Provider/ReserveInvoice/clinic/42/financials")}));
  EXPECT_FALSE(draft->fileIsNew());
  EXPECT_FALSE(draft->unconfirmed());
  EXPECT_FALSE(draft->saving());
  // value() throws when no row was stored, which fails the test here instead of comparing empty
  // fields.
  const QJsonObject stored = storedInvoice(42).value();
  EXPECT_EQ(stored.value(QStringLiteral("contentSha256")).toString(),
            QString::fromLatin1(QCryptographicHash::hash(pngBytes(), QCryptographicHash::Sha256).toHex()));
  EXPECT_EQ(stored.value(QStringLiteral("financials")).toObject().value(QStringLiteral("invoiceCurrency")).toString(), QStringLiteral("IRR"));
}

TEST_F(ReserveInvoiceDraftTest, SaveRefusesBeforeSending) {
  struct Row {
    const char* name;
    // Brings a freshly loaded draft of reserve 5021, whose financials are already confirmed, into
    // the state that must be refused.
    std::function<void(ReserveInvoiceDraft&)> arrange;
    QString error;
  };
  const QString kReplace = QStringLiteral("ابتدا جایگزینی پیوست قبلی را تأیید کنید.");
  const Row rows[] = {
      {"a new file over a stored one", [](ReserveInvoiceDraft& d) { d.selectFile(pngBytes(), QStringLiteral("b.png")); }, kReplace},
      {"financials not moved into the form",
       [](ReserveInvoiceDraft& d) {
         // Editing a row and calling reviewChanged withdraws the earlier approval, so the save
         // refuses until markApplied is called again.
         d.financials()->items[0].accepted = false;
         d.reviewChanged();
       },
       QStringLiteral("ابتدا ردیف\u200cهای فاکتور را بازبینی و انتقال به فرم را تأیید کنید.")},
      {"an invalid total",
       [](ReserveInvoiceDraft& d) {
         // Marked as applied on purpose: otherwise the missing approval would be reported and the
         // check of the amount never reached.
         d.financials()->finalAmount = -1;
         d.markApplied();
       },
       QStringLiteral("مبلغ، تعداد یا درصد فاکتور معتبر نیست.")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new draft for each row, so that one case's selection or edits do not leak into the next.
    auto draft = draftFor(5021);
    runTask(draft->loadMetadata());
    r.arrange(*draft);
    backend().clearRequestLog();
    EXPECT_EQ(refusal([&] { runTask(draft->savePending()); }), r.error);
    EXPECT_TRUE(sent().isEmpty());
    // A refused save must not leave the draft marked as saving.
    EXPECT_FALSE(draft->saving());
  }

  auto none = draftFor(42);
  EXPECT_EQ(refusal([&] { runTask(none->analyze()); }), QStringLiteral("ابتدا فایل فاکتور را انتخاب کنید."));
  // These four bytes open a ZIP file. The name ends in .png and is still refused, so the content
  // decides and not the extension.
  EXPECT_EQ(refusal([&] { none->selectFile(QByteArray("PK\x03\x04", 4), QStringLiteral("a.png")); }),
            QStringLiteral("فقط تصویر JPEG، PNG یا WebP قابل ارسال است."));

  // A new file that is not to be kept is neither uploaded nor confirmed.
  none->selectFile(pngBytes(), QStringLiteral("a.png"));
  // With the file not kept and the entry done by hand, savePending returns without an error
  // although markApplied was never called.
  none->setKeepFile(false);
  none->startManual();
  backend().clearRequestLog();
  runTask(none->savePending());
  EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ReserveInvoiceDraftTest, AChangedScopeRefusesAndDropsLateAnswers) {
  auto draft = draftFor(42);
  draft->selectFile(pngBytes(), QStringLiteral("scan.png"));
  // The delay keeps the request under way while the token changes below.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = analyzePath, .delayMs = 400});
  // The analysis starts with the call and not when the task is run, so analyzing() is already true
  // on the next line.
  auto pending = draft->analyze();
  EXPECT_TRUE(draft->analyzing());
  // Another sign-in while the analysis is on its way.
  runTask(tokens_->save(QStringLiteral("other-access"), std::nullopt));
  // The late answer ends the task without an error, but its financials are dropped and the
  // analyzing flag is cleared.
  runTask(std::move(pending));
  EXPECT_FALSE(draft->financials());
  EXPECT_FALSE(draft->analyzing());
  EXPECT_EQ(refusal([&] { draft->selectFile(pngBytes(), QStringLiteral("b.png")); }), ReserveInvoiceDraft::kScopeChanged);
  EXPECT_EQ(refusal([&] { runTask(draft->savePending()); }), ReserveInvoiceDraft::kScopeChanged);

  // Acting for another provider is another scope too.
  auto acting = draftFor(42);
  acting_.enter(ProviderMembership::fromJson(QJsonObject{{QStringLiteral("providerId"), 201}}));
  EXPECT_EQ(refusal([&] { runTask(acting->loadMetadata()); }), ReserveInvoiceDraft::kScopeChanged);
}

TEST_F(ReserveInvoiceDraftTest, SwitchingCurrencyCancelsTheAnalysisQuietly) {
  auto draft = draftFor(42);
  draft->selectFile(pngBytes(), QStringLiteral("scan.png"));
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = analyzePath, .delayMs = 2000});
  auto pending = draft->analyze();
  // Takes effect at once: analyzing() is false before the pending task has been run to its end.
  draft->selectCurrency(QStringLiteral("IRR"));
  EXPECT_FALSE(draft->analyzing());
  // A cancellation the user caused is no failure, so the awaited task must end without throwing.
  EXPECT_NO_THROW(runTask(std::move(pending)));
  EXPECT_FALSE(draft->financials());
}

TEST_F(ReserveInvoiceDraftTest, A429WaitsUntilItsRetryTime) {
  auto draft = draftFor(42);
  draft->selectFile(pngBytes(), QStringLiteral("scan.png"));
  be::FaultRule busy = be::FaultRule::jsonBody(QStringLiteral("POST"), analyzePath, 429,
                                               QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("کمی صبر کنید")}});
  // Thirty seconds, counted from clock_'s time and kept by the draft as a point in time.
  busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("30")));
  backend().addFault(busy);
  // Caught by hand because both the status and the server's message are checked; FAIL() covers the
  // case where nothing is thrown.
  try {
    runTask(draft->analyze());
    FAIL();
  } catch (const ReserveInvoiceFailure& f) {
    EXPECT_EQ(f.statusCode(), 429);
    EXPECT_EQ(f.message(), QStringLiteral("کمی صبر کنید"));
  }
  EXPECT_EQ(draft->retryAfter(), clock_.now().addSecs(30));

  backend().clearRequestLog();
  // 29 of the 30 seconds have passed, so one is left: the draft refuses by itself and no request
  // goes out.
  clock_.advance(std::chrono::seconds(29));
  EXPECT_EQ(refusal([&] { runTask(draft->analyze()); }), QStringLiteral("برای تحلیل دوباره تا پایان زمان اعلام\u200cشده صبر کنید؛ ورود دستی در دسترس است."));
  EXPECT_TRUE(sent().isEmpty());

  // A later failure other than 429 clears the wait.
  clock_.advance(std::chrono::seconds(2));
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), analyzePath, 400, QJsonObject{{QStringLiteral("isSuccess"), false}}));
  EXPECT_THROW(runTask(draft->analyze()), ReserveInvoiceFailure);
  EXPECT_EQ(draft->retryAfter(), std::nullopt);
}

TEST_F(ReserveInvoiceDraftTest, AStoredFileReplacedElsewhereStopsTheConfirmation) {
  auto draft = draftFor(5021);
  runTask(draft->loadMetadata());
  // The edit gives the save something to confirm; reviewChanged and then markApplied renew the
  // approval, so the refusal below can only come from the changed file.
  draft->financials()->items[1].name = QStringLiteral("هزینهٔ نسخه");
  draft->reviewChanged();
  draft->markApplied();
  // Another device uploads a new file meanwhile.
  backend().store().update(QStringLiteral("reserve_invoices"), 9, QJsonObject{{QStringLiteral("contentSha256"), QString(64, QLatin1Char('b'))}});
  backend().clearRequestLog();
  EXPECT_EQ(refusal([&] { runTask(draft->savePending()); }), QStringLiteral("فایل فاکتور تغییر کرده است؛ تأیید قدیمی ارسال نشد."));
  EXPECT_TRUE(draft->stale());
  // The metadata is read again before confirming, and the mismatch stops the PUT. There is no
  // upload, as no new file was chosen.
  EXPECT_EQ(sent(), QStringList{QStringLiteral("GET /api/Provider/ReserveInvoice/clinic/5021/metadata")});
  // A stale draft also refuses analysis until the current invoice has been loaded and reviewed.
  EXPECT_EQ(refusal([&] { runTask(draft->analyze()); }), QStringLiteral("پیش از تحلیل، فاکتور فعلی را بارگذاری و بازبینی کنید."));
}

}  // namespace
}  // namespace brivel
