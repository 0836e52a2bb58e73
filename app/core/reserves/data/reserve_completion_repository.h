// The HTTP side of completing a reserve of any kind: the reserve and its rows, the venue's
// catalogue, the completion (sent at most once; an uncertain outcome is settled by reading the
// reserve), rescheduling, and the invoice attachment (upload, metadata, financials, analysis,
// delete). Every path but a caller's completion path lies under "/api/Provider".
//
// Each user builds its own instance; the set of completions whose outcome is uncertain belongs
// to that instance only.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/reserves/domain/reserve_invoice_models.h"
#include "app/core/reserves/domain/reserve_kind.h"

namespace brivel {

class CancelToken;
class Clock;
class HttpClient;

// An invoice request's failure: the ApiFailure with the server's "INVOICE_" code and, for a 429,
// when analysis may be asked again.
class ReserveInvoiceFailure : public ApiFailure {
 public:
  ReserveInvoiceFailure(ApiFailure base, std::optional<QString> code, std::optional<QDateTime> retryAfter)
      : ApiFailure(std::move(base)), code_(std::move(code)), retryAfter_(std::move(retryAfter)) {}

  static ReserveInvoiceFailure fromDio(const HttpError& error, const QDateTime& now);
  static ReserveInvoiceFailure fromResponse(const HttpResponse& response, const QDateTime& now);

  const std::optional<QString>& code() const { return code_; }
  const std::optional<QDateTime>& retryAfter() const { return retryAfter_; }
  // 409, or the code "INVOICE_FILE_CHANGED": the stored file changed under the app.
  bool fileChanged() const;

  [[noreturn]] void raise() const override { throw *this; }

 private:
  std::optional<QString> code_;
  std::optional<QDateTime> retryAfter_;
};

// The first text starting with "INVOICE_" among "errorCode", "code", "message" and every
// "messages" entry's "item2"; only an object body has one.
std::optional<QString> invoiceCodeOf(const QJsonValue& body);
// When a 429 reply lets analysis be asked again ("retry-after" seconds or HTTP date, else the
// body's "retryAfterSeconds", else two minutes); none for any other reply.
std::optional<QDateTime> invoiceRetryTime(const HttpResponse& response, const QDateTime& now);

class ReserveCompletionRepository {
 public:
  static inline const QString kBadPackageId = QStringLiteral("شناسهٔ پکیج رزرو معتبر نیست؛ جزئیات را دوباره دریافت کنید.");
  static inline const QString kNoVenue = QStringLiteral("شناسهٔ مرکز رزرو مشخص نیست.");
  static inline const QString kBadExtra = QStringLiteral("نام یا مبلغ خدمت اضافه معتبر نیست.");
  static inline const QString kOutcomeUnknown = kWriteOutcomeUnknown;
  static inline const QString kTooLarge = QStringLiteral("حجم فایل باید حداکثر ۸ مگابایت باشد.");
  static inline const QString kBadXlsx = QStringLiteral("ساختار فایل XLSX معتبر نیست.");
  static inline const QString kBadPicture = QStringLiteral("فقط تصویر JPEG، PNG یا WebP قابل ارسال است.");
  static constexpr qint64 kMaxInvoiceBytes = 8 * 1024 * 1024;

  // `client` (normally DioClient's) and `clock` must outlive the repository; the system clock
  // when `clock` is null.
  explicit ReserveCompletionRepository(HttpClient& client, const Clock* clock = nullptr);

  // --- Pure -------------------------------------------------------------------------------
  static QJsonObject map(const QJsonValue& value);
  // The value when it is a list, else its "list", else its "items"; only the objects of it.
  static QList<QJsonObject> rows(const QJsonValue& value);
  // A picture given as a path or as an object with "url", "path" or "filePath", on the file host.
  static std::optional<QString> picture(const QJsonValue& value);
  // The envelope's "data" (also when null), or the body itself; throws ApiFailure for a body
  // whose "isSuccess" is false.
  static QJsonValue unwrap(const HttpResponse& response);

  static QString reservePath(ReserveKind kind, qint64 id);
  static QString itemsPath(ReserveKind kind, qint64 id);
  static QString completePath(ReserveKind kind, qint64 id);
  static QString invoicePath(ReserveKind kind, qint64 id);
  static QString analysisPath(ReserveKind kind, qint64 id);

  // The reserve items reply read into a snapshot (strict; throws JsonTypeError or StateError).
  static ReserveCompletionSnapshot snapshotOf(const QJsonObject& data);
  // The records of one catalogue page of a clinic, trainer or groomer (strict).
  static QList<ReserveCompletionPackage> servicePackages(ReserveKind kind, const QList<QJsonObject>& services,
                                                         std::optional<qint64> mode, const QStringList& petSizes);
  // The records of the stay-and-school catalogue reply (strict).
  static QList<ReserveCompletionPackage> extraServices(ReserveKind kind, const QList<QJsonObject>& rows);

  // The content type of an invoice file, by its leading bytes (and ".xlsx" name); StateError for
  // an empty, too large or unknown file.
  static QString fileType(const QByteArray& bytes, const QString& name);
  static QString imageType(const QByteArray& bytes);

  // --- Requests ---------------------------------------------------------------------------
  // One request; `unwrap` of the reply. Transport and status failures become ApiFailure.
  QCoro::Task<QJsonValue> request(QString method, QString path, QJsonValue data = QJsonValue(QJsonValue::Undefined),
                                  QueryItems query = {});

  QCoro::Task<QJsonObject> loadReserve(ReserveKind kind, qint64 id);
  QCoro::Task<ReserveCompletionSnapshot> loadItems(ReserveKind kind, qint64 id);
  // The venue's choosable rows; `mode` is the reserve's delivery mode id, `petSizes` its pets'
  // size codes. Clinics, trainers and groomers are read page by page (100 a page).
  QCoro::Task<QList<ReserveCompletionPackage>> catalog(ReserveKind kind, qint64 venueId, std::optional<qint64> mode = std::nullopt,
                                                       QStringList petSizes = {});
  // Creates (no id) or updates one extra service of a boarding centre or school.
  QCoro::Task<void> saveCatalog(ReserveKind kind, qint64 venueId, bool active, QString name, std::optional<qint64> id, qint64 price);

  // Sends the completion by PUT to `path` (the operator desk passes its own), or to
  // completePath. Never sent twice: a lost or 5xx answer is settled by reading the reserve, and
  // a reserve whose last outcome is still unknown is read before anything is sent.
  QCoro::Task<void> complete(ReserveKind kind, qint64 id, ReserveCompleteInput input, std::optional<QString> path = std::nullopt);
  // Whether the outcome of an earlier completion of that reserve is still unknown.
  bool isUncertain(ReserveKind kind, qint64 id) const;

  // `newStartTime` as "HH:mm", for stays and school appointments only. Sent once: a lost answer
  // is settled by reading the reserve's date and start time, and a move still unsettled is
  // compared before it is sent again.
  QCoro::Task<void> reschedule(ReserveKind kind, qint64 id, QDateTime date, std::optional<QString> newStartTime = std::nullopt);

  // --- Invoice attachment -----------------------------------------------------------------
  // The stored file's bytes; transport failures become ApiFailure.
  QCoro::Task<QByteArray> invoiceImage(ReserveKind kind, qint64 id);
  // None when the reserve has no attachment. The rest fail with ReserveInvoiceFailure, or with the
  // client's own cancellation (an HttpError of type Cancel) for a cancelled analysis.
  QCoro::Task<std::optional<QJsonObject>> invoiceMetadata(ReserveKind kind, qint64 id);
  QCoro::Task<QJsonObject> uploadInvoice(ReserveKind kind, qint64 id, QByteArray bytes, QString fileName);
  QCoro::Task<QJsonObject> confirmInvoiceFinancials(ReserveKind kind, qint64 id, ReserveInvoiceReference reference,
                                                    ReserveInvoiceAnalysis analysis);
  QCoro::Task<ReserveInvoiceAnalysis> analyze(ReserveKind kind, qint64 id, QByteArray bytes, QString fileName, QString currency,
                                              std::shared_ptr<CancelToken> cancelToken);
  QCoro::Task<ReserveInvoiceAnalysis> analyzeStored(ReserveKind kind, qint64 id, ReserveInvoiceReference reference,
                                                    QString currency, std::shared_ptr<CancelToken> cancelToken);
  QCoro::Task<void> deleteInvoice(ReserveKind kind, qint64 id);

 private:
  QCoro::Task<bool> reconcile(ReserveKind kind, qint64 id, QString completionPath);
  QCoro::Task<QJsonValue> invoiceRequest(QString method, QString path, RequestBody body, std::shared_ptr<CancelToken> cancelToken,
                                         bool analysis);

  HttpClient& client_;
  const Clock& clock_;
  QSet<QString> uncertain_;
  WriteDoubts moveDoubts_;
};

}  // namespace brivel
