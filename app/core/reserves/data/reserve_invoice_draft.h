// One reserve's invoice attachment while the completion form (or the completed reserve's view)
// is open: the picked file, the server's record of the stored one ("metadata"), the financials
// under review and the unit of the printed amounts. Nothing is stored while the user works:
// savePending uploads and confirms when the completion is submitted.
//
// A draft belongs to the session and the acting membership it was opened under (its scope:
// TokenStorage::accountGeneration, "/", the acting provider's id or "null"). After a sign-in,
// sign-out or a change of the acting provider every operation refuses with kScopeChanged and
// answers that arrive late change nothing. Lost answers are settled by reading the metadata and
// comparing SHA-256 digests, never by sending again blindly.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/reserves/data/reserve_completion_repository.h"

namespace brivel {

class CancelToken;
class Clock;
class ProviderActing;
class TokenStorage;

// Where a draft reads its scope text from.
class ReserveDraftScope {
 public:
  explicit ReserveDraftScope(std::function<QString()> current) : current_(std::move(current)) {}
  // The generation of `tokens` and the provider `acting` holds; both must outlive the draft.
  static ReserveDraftScope of(const TokenStorage& tokens, const ProviderActing& acting);
  // The process's token storage and acting context.
  static ReserveDraftScope process();

  QString current() const { return current_(); }

 private:
  std::function<QString()> current_;
};

class ReserveInvoiceDraft : public QObject {
  Q_OBJECT

 public:
  static inline const QString kScopeChanged = QStringLiteral("حساب یا پنل تغییر کرده است؛ فرم رزرو را دوباره باز کنید.");

  // The draft shares `repository` with its own requests, so an answer that comes after the
  // draft and its owner are gone still finds it; `clock` must outlive the draft (the system
  // clock when null).
  ReserveInvoiceDraft(std::shared_ptr<ReserveCompletionRepository> repository, ReserveKind kind, qint64 reserveId,
                      ReserveDraftScope scope = ReserveDraftScope::process(), const Clock* clock = nullptr,
                      QObject* parent = nullptr);
  ~ReserveInvoiceDraft() override;

  ReserveKind kind() const { return kind_; }
  qint64 reserveId() const { return reserveId_; }

  // --- State the panel, the review and the form read -------------------------------------
  const std::optional<QByteArray>& bytes() const { return bytes_; }
  const QString& fileName() const { return fileName_; }
  bool fileIsNew() const { return fileIsNew_; }          // picked locally, not uploaded yet
  bool hasStored() const { return hasStored_; }          // the server holds an attachment
  bool keepFile() const { return keepFile_; }            // store the new file with the completion
  bool analyzing() const { return analyzing_; }
  bool saving() const { return saving_; }
  bool applied() const { return applied_; }              // the reviewed rows went into the form
  bool unconfirmed() const { return unconfirmed_; }      // financials differ from the confirmed ones
  bool replaceConfirmed() const { return replaceConfirmed_; }
  bool stale() const { return stale_; }                  // the stored file no longer matches the review
  bool uploadStarted() const { return uploadStarted_; }  // an upload's outcome is still unknown
  bool disposed() const { return disposed_; }
  const QString& currency() const { return currency_; }  // "IRT" or "IRR"
  const std::optional<QJsonObject>& metadata() const { return metadata_; }
  // The review edits the rows in place and then calls reviewChanged().
  std::optional<ReserveInvoiceAnalysis>& financials() { return financials_; }
  const std::optional<ReserveInvoiceAnalysis>& financials() const { return financials_; }
  const std::optional<QString>& reviewedHash() const { return reviewedHash_; }
  const std::optional<QDateTime>& retryAfter() const { return retryAfter_; }

  bool scopeValid() const;
  std::optional<ReserveInvoiceReference> reference() const;
  // Confirmed financials are stored with the attachment.
  bool hasFinancials() const;
  // SHA-256 of the local file in lower-case hex, else the stored attachment's; none without either.
  std::optional<QString> fileHash() const;

  // The panel's switch; the form after the user agreed to replace the stored attachment.
  void setKeepFile(bool keep);
  void setReplaceConfirmed(bool confirmed);

  // --- Operations ---------------------------------------------------------------------------
  // Refusals are StateError with a Persian sentence; request failures ReserveInvoiceFailure (or
  // ApiFailure for the download).
  QCoro::Task<void> loadMetadata(bool preserveReview = false);
  QCoro::Task<void> loadStoredFile();
  void selectFile(const QByteArray& bytes, const QString& name);
  void clearSelectedFile();
  void selectCurrency(const QString& code);
  // Asks the server to read the invoice; a cancelled analysis ends quietly.
  QCoro::Task<void> analyze();
  void startManual();
  void cancelAnalysis();
  void reviewChanged();
  void markApplied();
  // Uploads a kept new file and confirms reviewed financials; called when the completion is sent.
  QCoro::Task<void> savePending();
  // The invoice panel's delete of the stored attachment.
  QCoro::Task<void> deleteStored();
  // Cancels any analysis; later answers change nothing and notify nobody.
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  void notify();
  void checkScope() const;
  bool confirmedMatches(const std::optional<QJsonObject>& map) const;
  void restoreConfirmed();
  QCoro::Task<void> runAnalysis(std::shared_ptr<CancelToken> handle, int generation, QString currency, QString hash);
  QCoro::Task<void> saveSteps();
  QCoro::Task<void> uploadStep();
  QCoro::Task<void> confirmStep();
  QCoro::Task<std::optional<QJsonObject>> recoverUpload(QString hash);

  std::shared_ptr<ReserveCompletionRepository> repository_;
  ReserveKind kind_;
  qint64 reserveId_;
  ReserveDraftScope scope_;
  const Clock& clock_;
  const QString originScope_;
  std::optional<QByteArray> bytes_;
  QString fileName_;
  bool fileIsNew_ = false;
  bool hasStored_ = false;
  bool keepFile_ = true;
  bool analyzing_ = false;
  bool saving_ = false;
  bool applied_ = false;
  bool unconfirmed_ = false;
  bool replaceConfirmed_ = false;
  bool stale_ = false;
  bool uploadStarted_ = false;
  bool disposed_ = false;
  int generation_ = 0;
  std::shared_ptr<CancelToken> cancelToken_;
  QString currency_ = QStringLiteral("IRT");
  std::optional<QJsonObject> metadata_;
  std::optional<ReserveInvoiceAnalysis> financials_;
  std::optional<QString> reviewedHash_;
  std::optional<QDateTime> retryAfter_;
};

}  // namespace brivel
