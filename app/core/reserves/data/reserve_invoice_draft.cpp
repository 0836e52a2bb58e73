/*
 * Holds the editable invoice of one reserve on the client: a picked or downloaded file, the
 * reviewed rows, and what the server last reported as stored. A file comes in through selectFile
 * or loadStoredFile, rows come from analyze, startManual or earlier confirmed financials, and
 * markApplied must follow a review before savePending uploads the file and then confirms the rows.
 * SHA-256 hashes tie rows to the exact bytes they were read from; a mismatch sets stale_, which
 * blocks analysis and saving. A generation counter lets late answers be dropped, and a scope
 * string taken at construction stops work once the account or provider has changed. Writes whose
 * outcome is unknown are settled by reading the metadata again, not by blind resending.
 */
#include "app/core/reserves/data/reserve_invoice_draft.h"

#include <QCryptographicHash>
#include <QPointer>

#include "app/core/network/http/cancel_token.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/clock.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/utils/json_strict.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

const QString kFileChangedReload = QStringLiteral("فایل فاکتور تغییر کرده است؛ اطلاعات پیوست را تازه کنید.");
const QString kStaleAnalyze = QStringLiteral("پیش از تحلیل، فاکتور فعلی را بارگذاری و بازبینی کنید.");
const QString kWaitRetry = QStringLiteral("برای تحلیل دوباره تا پایان زمان اعلام\u200cشده صبر کنید؛ ورود دستی در دسترس است.");
const QString kNoFile = QStringLiteral("ابتدا فایل فاکتور را انتخاب کنید.");
const QString kWrongAnalysis = QStringLiteral("نتیجهٔ تحلیل متعلق به این فایل نیست؛ فایل را دوباره بررسی کنید.");
const QString kBusy = QStringLiteral("تا پایان عملیات فاکتور صبر کنید.");
const QString kConfirmReplace = QStringLiteral("ابتدا جایگزینی پیوست قبلی را تأیید کنید.");
const QString kApplyFirst = QStringLiteral("ابتدا ردیف\u200cهای فاکتور را بازبینی و انتقال به فرم را تأیید کنید.");
const QString kStaleSave = QStringLiteral("فایل فاکتور تغییر کرده است؛ پیش\u200cنویس را با فایل فعلی بازبینی کنید.");
const QString kUnverifiedUpload = QStringLiteral("شناسه و هش پیوست قابل تأیید نیست؛ اطلاعات فاکتور را تازه کنید.");
const QString kRowsNotForFile = QStringLiteral("ردیف\u200cهای بازبینی\u200cشده متعلق به فایل فعلی نیستند.");
const QString kOldConfirm = QStringLiteral("فایل فاکتور تغییر کرده است؛ تأیید قدیمی ارسال نشد.");
const QString kConfirmUnknown = QStringLiteral("نتیجهٔ تأیید مالی مشخص نیست؛ پیش از تکرار، اطلاعات پیوست بررسی می\u200cشود.");
const QString kStoredDiffers = QStringLiteral("فایل ذخیره\u200cشده با پیش\u200cنویس متفاوت است؛ پیش از تکرار پیوست را بررسی کنید.");

QString sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> hashOf(const std::optional<QJsonObject>& map) {
  // No metadata and metadata without a readable reference both give none, so callers can compare
  // hashes without checking for an attachment first.
  const std::optional<ReserveInvoiceReference> ref = ReserveInvoiceReference::fromMetadata(map);
  if (!ref) return std::nullopt;
  return ref->contentSha256;
}

bool hasConfirmed(const std::optional<QJsonObject>& map) {
  // Both the confirmation time and the financials object are needed; financials alone do not count
  // as confirmed.
  return map && jsonPresent(*map, QStringLiteral("financialsConfirmedAt")) && map->value(QStringLiteral("financials")).isObject();
}

// The upload's outcome is unknown: no answer, or a server error.
bool outcomeUnknown(const ReserveInvoiceFailure& failure) {
  // Confirmations and deletions use this too. A 409 or 413 is a definite refusal, while a 502 or a
  // missing status means the server may still have done the work.
  return !failure.statusCode() || *failure.statusCode() >= 500;
}

// What an exception is, decided outside any catch handler of a coroutine.
struct FailureKind {
  const ReserveInvoiceFailure* invoice = nullptr;
  bool cancelled = false;
};

// `invoice` points into the exception that `failure` keeps alive.
FailureKind classify(const std::exception_ptr& failure) {
  // Both fields keep their defaults for an exception of another type, which callers treat as an
  // ordinary failure to pass on.
  FailureKind kind;
  try {
    std::rethrow_exception(failure);
  } catch (const ReserveInvoiceFailure& f) {
    kind.invoice = &f;
  } catch (const HttpError& e) {
    kind.cancelled = e.type() == HttpErrorType::Cancel;
  } catch (...) {
  }
  return kind;
}

}  // namespace

ReserveDraftScope ReserveDraftScope::of(const TokenStorage& tokens, const ProviderActing& acting) {
  // Captures both objects by reference, so they must outlive the scope and its copies. The text is
  // rebuilt at each call: account generation 3 with provider 42 gives "3/42", and without a
  // membership "3/null".
  return ReserveDraftScope([&tokens, &acting] {
    const std::optional<ProviderMembership>& membership = acting.membership();
    return QString::number(tokens.accountGeneration()) + QLatin1Char('/') +
           (membership ? QString::number(membership->providerId()) : QStringLiteral("null"));
  });
}

ReserveDraftScope ReserveDraftScope::process() { return of(TokenStorage::instance(), ProviderActing::instance()); }

// originScope_ is fixed here by calling scope_, so scope_ has to be declared before it in the
// class.
ReserveInvoiceDraft::ReserveInvoiceDraft(std::shared_ptr<ReserveCompletionRepository> repository, ReserveKind kind, qint64 reserveId,
                                         ReserveDraftScope scope, const Clock* clock, QObject* parent)
    : QObject(parent),
      repository_(std::move(repository)),
      kind_(kind),
      reserveId_(reserveId),
      scope_(std::move(scope)),
      clock_(clock ? *clock : Clock::system()),
      originScope_(scope_.current()) {}

ReserveInvoiceDraft::~ReserveInvoiceDraft() { cancelAnalysis(); }

bool ReserveInvoiceDraft::scopeValid() const { return scope_.current() == originScope_; }

std::optional<ReserveInvoiceReference> ReserveInvoiceDraft::reference() const { return ReserveInvoiceReference::fromMetadata(metadata_); }

bool ReserveInvoiceDraft::hasFinancials() const { return hasConfirmed(metadata_); }

std::optional<QString> ReserveInvoiceDraft::fileHash() const {
  // Local bytes win over the metadata, so a newly picked file is judged by its own content even
  // while another one is stored.
  if (bytes_) return sha256Hex(*bytes_);
  return hashOf(metadata_);
}

void ReserveInvoiceDraft::setKeepFile(bool keep) {
  // With false, savePending leaves a new file unsent, and its rows too.
  keepFile_ = keep;
  notify();
}

void ReserveInvoiceDraft::setReplaceConfirmed(bool confirmed) {
  replaceConfirmed_ = confirmed;
  notify();
}

void ReserveInvoiceDraft::notify() {
  // After dispose() the draft may still be finishing a request, but listeners hear nothing more.
  if (!disposed_) Q_EMIT changed();
}

void ReserveInvoiceDraft::checkScope() const {
  if (!scopeValid()) throw StateError(kScopeChanged);
}

bool ReserveInvoiceDraft::confirmedMatches(const std::optional<QJsonObject>& map) const {
  // The hash is compared as well as the amounts, so equal financials confirmed for another file do
  // not match.
  if (hashOf(map) != reviewedHash_ || !hasConfirmed(map) || !financials_) return false;
  try {
    const ReserveInvoiceAnalysis stored = ReserveInvoiceAnalysis::fromJson(map->value(QStringLiteral("financials")).toObject(), true);
    // Both sides go through toFinancialJson, so only the financial part decides and not how the
    // stored JSON was written.
    return invoiceJsonEqual(stored.toFinancialJson(), financials_->toFinancialJson());
  } catch (const JsonTypeError&) {
    return false;  // stored financials we cannot read are not ours
  }
}

void ReserveInvoiceDraft::restoreConfirmed() {
  // Rows under review and a newly picked file take precedence; stored financials fill only an
  // empty review.
  if (!hasFinancials() || fileIsNew_ || financials_) return;
  try {
    financials_ = ReserveInvoiceAnalysis::fromJson(metadata_->value(QStringLiteral("financials")).toObject(), true);
  } catch (const JsonTypeError&) {
    return;  // stored financials we cannot read count as none: the user reviews the file again
  }
  currency_ = financials_->invoiceCurrency;
  reviewedHash_ = hashOf(metadata_);
  // Applied and not unconfirmed means savePending neither asks for another review nor sends these
  // rows again.
  applied_ = true;
  unconfirmed_ = false;
}

void ReserveInvoiceDraft::cancelAnalysis() {
  // Raising the generation makes an analysis or stored-file download still under way discard its
  // result, even if the cancellation comes too late to stop the request.
  ++generation_;
  if (cancelToken_) {
    // The member is emptied before cancel() runs, so code triggered by the cancellation finds no
    // active token.
    const std::shared_ptr<CancelToken> token = std::move(cancelToken_);
    cancelToken_.reset();
    token->cancel();  // invoice form changed or closed
  }
  analyzing_ = false;
}

void ReserveInvoiceDraft::dispose() {
  cancelAnalysis();
  disposed_ = true;
}

QCoro::Task<void> ReserveInvoiceDraft::loadMetadata(bool preserveReview) {
  const std::shared_ptr<ReserveCompletionRepository> repository = repository_;  // held across the awaits
  checkScope();
  // Taken before the request, because metadata_ is overwritten below and the comparison needs the
  // old hash.
  const std::optional<QString> remembered = hashOf(metadata_);
  QPointer<ReserveInvoiceDraft> self(this);
  const std::optional<QJsonObject> map = co_await repository->invoiceMetadata(kind_, reserveId_);
  // QPointer turns null when the draft is destroyed during the await; it must be tested before any
  // member is touched.
  if (!self || disposed_ || !scopeValid()) co_return;

  metadata_ = map;
  hasStored_ = map.has_value();
  const std::optional<QString> now = hashOf(map);
  // Downloaded bytes belong to the old attachment once the hash differs, so they are dropped. A
  // newly picked file is independent of the server and stays.
  if (!fileIsNew_ && now != remembered) {
    bytes_.reset();
    fileName_.clear();
  }
  if (!fileIsNew_ && financials_ && reviewedHash_ && now != reviewedHash_) stale_ = true;
  if (!preserveReview) {
    // Only rows with no unsent edits are discarded when the server no longer holds them; edited
    // rows survive and are marked stale instead.
    if (!fileIsNew_ && !unconfirmed_ && financials_ && !confirmedMatches(map)) {
      financials_.reset();
      applied_ = false;
      stale_ = false;
    }
    restoreConfirmed();
  }
  notify();
}

QCoro::Task<void> ReserveInvoiceDraft::loadStoredFile() {
  const std::shared_ptr<ReserveCompletionRepository> repository = repository_;  // held across the awaits
  checkScope();
  cancelAnalysis();
  // Read after cancelAnalysis has raised the counter, so any later file choice, currency change or
  // analysis makes this download obsolete.
  const int generation = generation_;
  notify();
  const std::optional<ReserveInvoiceReference> ref = reference();
  QPointer<ReserveInvoiceDraft> self(this);
  const QByteArray data = co_await repository->invoiceImage(kind_, reserveId_);
  if (!self || disposed_ || !scopeValid() || generation_ != generation) co_return;
  // The bytes must match the reference known before the download. Otherwise they are not kept, and
  // the draft stays stale until the attachment is read again.
  if (ref && sha256Hex(data) != ref->contentSha256) {
    stale_ = true;
    notify();
    throw StateError(kFileChangedReload);
  }
  bytes_ = data;
  fileIsNew_ = false;
  const std::optional<QString> stored = metadata_ ? jsonTextForm(metadata_->value(QStringLiteral("fileName"))) : std::nullopt;
  fileName_ = stored.value_or(QStringLiteral("invoice.png"));
  stale_ = false;
  notify();
}

void ReserveInvoiceDraft::selectFile(const QByteArray& bytes, const QString& name) {
  checkScope();
  // Called for its exception only. It runs before any change, so a rejected file leaves the draft
  // as it was.
  ReserveCompletionRepository::fileType(bytes, name);
  cancelAnalysis();
  bytes_ = bytes;
  fileName_ = name;
  fileIsNew_ = true;
  financials_.reset();
  reviewedHash_.reset();
  // A replacement confirmation holds for one file only, and the new file has no earlier upload to
  // settle.
  applied_ = unconfirmed_ = stale_ = replaceConfirmed_ = uploadStarted_ = false;
  notify();
}

void ReserveInvoiceDraft::clearSelectedFile() {
  cancelAnalysis();
  bytes_.reset();
  fileIsNew_ = false;
  fileName_.clear();
  financials_.reset();
  applied_ = unconfirmed_ = stale_ = false;
  // Must come after the resets above, since restoreConfirmed does nothing while a new file or rows
  // are present.
  restoreConfirmed();
  notify();
}

void ReserveInvoiceDraft::selectCurrency(const QString& code) {
  if ((code != QLatin1String("IRT") && code != QLatin1String("IRR")) || code == currency_) return;
  cancelAnalysis();
  currency_ = code;
  // Rows are not converted to the new currency; they are dropped, which also lets analyze run
  // again.
  financials_.reset();
  applied_ = unconfirmed_ = false;
  notify();
}

void ReserveInvoiceDraft::startManual() {
  checkScope();
  cancelAnalysis();
  if (!financials_) {
    ReserveInvoiceAnalysis empty;
    empty.invoiceCurrency = currency_;
    financials_ = empty;
  }
  // Binds the rows to the current file, existing rows included. confirmStep later refuses them if
  // the stored file has another hash.
  reviewedHash_ = fileHash();
  reviewChanged();
}

void ReserveInvoiceDraft::reviewChanged() {
  // Any edit withdraws the earlier approval, so savePending asks for markApplied again when a file
  // is attached.
  applied_ = false;
  unconfirmed_ = true;
  notify();
}

void ReserveInvoiceDraft::markApplied() {
  applied_ = true;
  // Applied rows still have to reach the server; this flag is what makes saveSteps call
  // confirmStep.
  unconfirmed_ = true;
  notify();
}

QCoro::Task<void> ReserveInvoiceDraft::analyze() {
  checkScope();
  if (stale_) throw StateError(kStaleAnalyze);
  if (analyzing_ || saving_) co_return;
  if (retryAfter_ && clock_.now() < *retryAfter_) throw StateError(kWaitRetry);
  if (financials_) co_return;  // a new analysis needs another file, currency or a cleared file
  const std::optional<QString> hash = fileHash();
  if (!hash) throw StateError(kNoFile);

  // The token, generation, currency and hash are handed over by value, so runAnalysis can compare
  // its starting state with the members after the wait.
  const int generation = ++generation_;
  cancelToken_ = std::make_shared<CancelToken>();
  analyzing_ = true;
  notify();
  co_await runAnalysis(cancelToken_, generation, currency_, *hash);
}

QCoro::Task<void> ReserveInvoiceDraft::runAnalysis(std::shared_ptr<CancelToken> handle, int generation, QString currency, QString hash) {
  const std::shared_ptr<ReserveCompletionRepository> repository = repository_;  // held across the awaits
  QPointer<ReserveInvoiceDraft> self(this);
  std::optional<ReserveInvoiceAnalysis> answer;
  std::exception_ptr failure;
  try {
    const std::optional<ReserveInvoiceReference> ref = reference();
    if (fileIsNew_ || !ref)
      answer = co_await repository->analyze(kind_, reserveId_, bytes_.value_or(QByteArray()), fileName_, currency, handle);
    else
      answer = co_await repository->analyzeStored(kind_, reserveId_, *ref, currency, handle);
  } catch (...) {
    // C++ forbids co_await inside a catch handler, so the exception is kept and handled below,
    // where metadata may have to be reloaded.
    failure = std::current_exception();
  }
  if (!self) co_return;

  const auto current = [&] { return !disposed_ && scopeValid() && generation_ == generation; };
  std::exception_ptr passOn;
  if (!failure) {
    // The hash is checked besides the generation because loadMetadata can change the stored file
    // without raising the counter.
    if (current() && currency_ == currency && fileHash() == hash) {
      // Our hash comes from toHex in lower case, so the server's is lowered before comparing. An
      // answer without a hash is accepted.
      if (answer->contentSha256 && answer->contentSha256->toLower() != hash) {
        passOn = std::make_exception_ptr(StateError(kWrongAnalysis));
      } else {
        financials_ = std::move(answer);
        reviewedHash_ = hash;
        applied_ = false;
        unconfirmed_ = true;
        retryAfter_.reset();
      }
    }
  } else {
    const FailureKind kind = classify(failure);
    if (kind.invoice) {
      if (current()) {
        retryAfter_ = kind.invoice->retryAfter();
        if (kind.invoice->fileChanged()) {
          stale_ = true;
          std::exception_ptr reloadFailure;
          try {
            // Passing true keeps the rows under review while the metadata is refreshed.
            co_await loadMetadata(true);
          } catch (...) {
            reloadFailure = std::current_exception();  // the analysis' own failure is what the user sees
          }
          if (!self) co_return;
        }
        passOn = failure;
      }
    } else if (!kind.cancelled) {
      passOn = failure;
    }
  }
  // A newer analysis owns analyzing_ and cancelToken_ once the generation has moved on, so an
  // outdated run must not clear them.
  if (!disposed_ && generation_ == generation) {
    analyzing_ = false;
    cancelToken_.reset();
    notify();
  }
  if (passOn) std::rethrow_exception(passOn);
}

QCoro::Task<void> ReserveInvoiceDraft::savePending() {
  checkScope();
  if (analyzing_ || saving_) throw StateError(kBusy);
  if (fileIsNew_ && keepFile_ && hasStored_ && !replaceConfirmed_) throw StateError(kConfirmReplace);
  // Whether an attachment will exist after this save. A new file with keepFile_ off gives false,
  // so its unapplied rows do not block the save.
  const bool attached = fileIsNew_ ? keepFile_ : hasStored_;
  if (financials_ && attached && !applied_) throw StateError(kApplyFirst);
  if (stale_) throw StateError(kStaleSave);
  // Checked before saving_ is set, so a throw here sends nothing and leaves the draft unlocked.
  if (financials_ && attached && unconfirmed_) financials_->validate();

  saving_ = true;
  notify();
  QPointer<ReserveInvoiceDraft> self(this);
  std::exception_ptr failure;
  try {
    co_await saveSteps();
  } catch (...) {
    // The exception is held until saving_ is cleared; otherwise later saves, analyses and
    // deletions would stay blocked.
    failure = std::current_exception();
  }
  if (!self) co_return;
  saving_ = false;
  notify();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ReserveInvoiceDraft::saveSteps() {
  QPointer<ReserveInvoiceDraft> self(this);
  if (fileIsNew_ && keepFile_ && bytes_) {
    co_await uploadStep();
    if (!self) co_return;
  }
  // uploadStep clears fileIsNew_ and sets hasStored_, so a new file and its rows go out in one
  // save, file first.
  if (financials_ && applied_ && hasStored_ && !fileIsNew_ && unconfirmed_) co_await confirmStep();
}

QCoro::Task<std::optional<QJsonObject>> ReserveInvoiceDraft::recoverUpload(QString hash) {
  const std::shared_ptr<ReserveCompletionRepository> repository = repository_;  // held across the awaits
  QPointer<ReserveInvoiceDraft> self(this);
  const std::optional<QJsonObject> current = co_await repository->invoiceMetadata(kind_, reserveId_);
  if (!self) co_return std::nullopt;
  if (hashOf(current) == hash) co_return current;  // the upload did arrive
  if (!current) co_return std::nullopt;            // it did not
  // Another file is stored, perhaps the one meant to be replaced. Its metadata is adopted and
  // saving is blocked until the user has looked at it.
  stale_ = true;
  metadata_ = current;
  throw StateError(kStoredDiffers);
}

QCoro::Task<void> ReserveInvoiceDraft::uploadStep() {
  const std::shared_ptr<ReserveCompletionRepository> repository = repository_;  // held across the awaits
  QPointer<ReserveInvoiceDraft> self(this);
  // Has a value here because saveSteps calls this only when bytes_ is set.
  const QString hash = *fileHash();
  std::optional<QJsonObject> stored;
  if (uploadStarted_) {
    // An earlier upload's outcome is unknown: ask before sending the file again.
    stored = co_await recoverUpload(hash);
    if (!self) co_return;
  }
  if (!stored) {
    // Set before sending, so an upload without a clear answer makes the next save read the
    // metadata first.
    uploadStarted_ = true;
    std::exception_ptr failure;
    try {
      stored = co_await repository->uploadInvoice(kind_, reserveId_, *bytes_, fileName_);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
      const FailureKind kind = classify(failure);
      // A 413 clears the flag and is passed on at once; a 503 or no status leads to the read
      // below.
      if (!kind.invoice || !outcomeUnknown(*kind.invoice)) {
        uploadStarted_ = false;
        std::rethrow_exception(failure);
      }
      stored = co_await recoverUpload(hash);
      if (!self) co_return;
      if (!stored) std::rethrow_exception(failure);  // uploadStarted stays: the next save asks first
    }
  }
  checkScope();
  // An accepted upload whose reply carries no usable reference is looked up once before its hash
  // is judged.
  if (!ReserveInvoiceReference::fromMetadata(stored)) {
    stored = co_await recoverUpload(hash);
    if (!self) co_return;
  }
  // Nothing is recorded until the hash is proven. On this throw uploadStarted_ stays set, so the
  // next save asks the server first.
  if (hashOf(stored) != hash) throw StateError(kUnverifiedUpload);
  metadata_ = stored;
  fileIsNew_ = false;
  hasStored_ = true;
  uploadStarted_ = false;
}

QCoro::Task<void> ReserveInvoiceDraft::confirmStep() {
  const std::shared_ptr<ReserveCompletionRepository> repository = repository_;  // held across the awaits
  QPointer<ReserveInvoiceDraft> self(this);
  const std::optional<ReserveInvoiceReference> ref = reference();
  if (!ref || !reviewedHash_ || ref->contentSha256 != *reviewedHash_) throw StateError(kRowsNotForFile);

  checkScope();
  // Read just before writing: matching financials need no second confirmation, and a changed file
  // must not receive rows reviewed for the old one.
  const std::optional<QJsonObject> current = co_await repository->invoiceMetadata(kind_, reserveId_);
  if (!self) co_return;
  if (confirmedMatches(current)) {
    metadata_ = current;  // the server already holds these financials
    unconfirmed_ = false;
    co_return;
  }
  if (hashOf(current) != ref->contentSha256) {
    metadata_ = current;
    stale_ = true;
    throw StateError(kOldConfirm);
  }

  checkScope();
  std::optional<QJsonObject> result;
  std::exception_ptr failure;
  try {
    result = co_await repository->confirmInvoiceFinancials(kind_, reserveId_, *ref, *financials_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    checkScope();
    // The reply must hold the same financials. If not, unconfirmed_ stays true and the next save
    // starts again with a read.
    if (!confirmedMatches(result)) throw StateError(kConfirmUnknown);
    metadata_ = result;
    unconfirmed_ = false;
    co_return;
  }

  const FailureKind kind = classify(failure);
  if (kind.invoice && kind.invoice->fileChanged()) {
    stale_ = true;
    co_await loadMetadata(true);
    // Only the local exception is used after the reload, so this holds even if the draft was
    // destroyed meanwhile.
    std::rethrow_exception(failure);
  }
  if (kind.invoice && outcomeUnknown(*kind.invoice)) {
    // The confirmation may have reached the server: one more read decides.
    const std::optional<QJsonObject> again = co_await repository->invoiceMetadata(kind_, reserveId_);
    if (!self) co_return;
    if (confirmedMatches(again)) {
      metadata_ = again;
      unconfirmed_ = false;
      co_return;
    }
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> ReserveInvoiceDraft::deleteStored() {
  const std::shared_ptr<ReserveCompletionRepository> repository = repository_;  // held across the awaits
  checkScope();
  if (analyzing_ || saving_) throw StateError(kBusy);
  saving_ = true;
  notify();
  QPointer<ReserveInvoiceDraft> self(this);
  std::exception_ptr failure;
  try {
    co_await repository->deleteInvoice(kind_, reserveId_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // A lost answer: the attachment is gone exactly when the server has none any more.
    const FailureKind kind = classify(failure);
    std::exception_ptr readFailure;
    std::optional<QJsonObject> current;
    // The scope is checked first because a read under another account or provider would not settle
    // this deletion.
    if (kind.invoice && outcomeUnknown(*kind.invoice) && scopeValid()) {
      try {
        current = co_await repository->invoiceMetadata(kind_, reserveId_);
      } catch (...) {
        readFailure = std::current_exception();
      }
      if (!self) co_return;
      if (!readFailure && !current) failure = nullptr;
    }
  }
  saving_ = false;
  if (failure) {
    notify();
    std::rethrow_exception(failure);
  }
  if (!scopeValid()) {
    notify();
    throw StateError(kScopeChanged);
  }
  // Metadata goes first, so that restoreConfirmed, called by clearSelectedFile, finds no deleted
  // financials to bring back. That call also sends the notification.
  metadata_.reset();
  hasStored_ = false;
  clearSelectedFile();
}

}  // namespace brivel
