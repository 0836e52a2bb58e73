// The seller's reports of products the catalogue lacks ("/api/Seller/MissingProduct"): the
// records, and the client every report, edit, picture and submission goes through.
//
// A write whose answer is lost (or a 5xx) is settled by reading the reports back: a report
// already on the list, an edit already held, a new picture already shown, a report already sent
// or gone counts as done and is never sent again. An outcome the read could not settle stays a
// doubt, and the next try of that write reads before it sends.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/network/http/http_types.h"
#include "app/core/network/settled_write.h"
#include "app/features/products/domain/missing_product_match.h"
#include "app/features/products/domain/product_import_exception.h"

namespace brivel {

class HttpClient;

enum class MissingProductStatus { draft, submitted, approved, rejected };
QString missingProductStatusLabel(MissingProductStatus status);

struct MissingProductPicture {
  qint64 pictureId = 0;
  QString pictureUrl;

  static QList<MissingProductPicture> parseAll(const QJsonValue& value);
  bool operator==(const MissingProductPicture&) const = default;
};

struct MissingProduct {
  qint64 id = 0;
  QString name;
  std::optional<QString> brand;
  std::optional<QString> packageSize;
  std::optional<QString> description;
  std::optional<qint64> price;
  std::optional<qint64> quantity;
  std::optional<QString> pictureUrl;
  QList<MissingProductPicture> pictures;
  MissingProductStatus status = MissingProductStatus::draft;
  std::optional<QString> rejectionReason;
  std::optional<qint64> productId;

  static MissingProduct fromJson(const QJsonObject& json);
  static MissingProductStatus parseStatus(const QJsonValue& value);
  // A field given as none keeps its value.
  MissingProduct copyWith(const QString& newName, std::optional<QString> newBrand = {}, std::optional<QString> newDescription = {},
                          std::optional<QString> newPackageSize = {}, std::optional<qint64> newPrice = {},
                          std::optional<qint64> newQuantity = {}) const;
  // Why it cannot be sent for review yet; none when it can.
  std::optional<QString> submitIssue() const;
  QJsonObject toUpdateJson() const;
  // Still the seller's to complete: a draft, or one sent back.
  bool needsWork() const { return status == MissingProductStatus::draft || status == MissingProductStatus::rejected; }
  bool operator==(const MissingProduct&) const = default;
};

struct MissingProductDraft {
  QString name;
  std::optional<QString> brand;
  std::optional<QString> packageSize;
  QJsonObject toJson() const;
};

struct MissingProductReportResult {
  int created = 0;
  int alreadyKnown = 0;
  int autoSubmitted = 0;
};

// A picture to upload: its bytes when held in memory, else read from `path`.
struct MissingProductUpload {
  QString path;
  std::optional<QByteArray> bytes;
};

class MissingProductRepository {
 public:
  static inline const QString kPath = QStringLiteral("/api/Seller/MissingProduct");
  static inline const QString kListFallback = QStringLiteral("دریافت فهرست محصولات ثبت‌نشده ناموفق بود.");
  static inline const QString kReportFallback = QStringLiteral("ثبت محصولات ناموجود در کاتالوگ ناموفق بود.");
  static inline const QString kSubmitFallback = QStringLiteral("ارسال برای بررسی ناموفق بود.");
  static inline const QString kUploadFallback = QStringLiteral("آپلود تصویر ناموفق بود.");
  static inline const QString kUpdateFallback = QStringLiteral("ذخیرهٔ محصول ناموفق بود.");
  static inline const QString kDeleteFallback = QStringLiteral("حذف محصول ناموفق بود.");
  static inline const QString kDeletePictureFallback = QStringLiteral("حذف تصویر ناموفق بود.");
  static constexpr int kPageSize = 200;
  static constexpr int kUploadSendSeconds = 60;

  explicit MissingProductRepository(HttpClient& client) : client_(client), doubts_(std::make_shared<WriteDoubts>()) {}

  QCoro::Task<QList<MissingProduct>> list();
  QCoro::Task<MissingProductReportResult> report(QList<MissingProductDraft> drafts);
  QCoro::Task<MissingProduct> submit(qint64 id);
  // `before` is the report as the caller last saw it: a picture it does not hold, found by the
  // read-back after a lost answer, is this upload.
  QCoro::Task<MissingProduct> uploadPicture(MissingProduct before, MissingProductUpload file);
  QCoro::Task<MissingProduct> update(MissingProduct product);
  QCoro::Task<void> remove(qint64 id);
  QCoro::Task<MissingProduct> deletePicture(qint64 id, qint64 pictureId);

  static QList<MissingProduct> parseList(const QJsonObject& data);
  // The envelope: a false success flag or a code other than 0 is a refusal; else "data"/"Data"
  // when it is an object, else the body.
  static QJsonObject envelopeData(const QJsonValue& body, const QString& fallback);
  // Extension and content type from the leading bytes: PNG, WebP, else JPEG.
  static std::pair<QString, QString> imageType(const QByteArray& bytes);
  static QString baseName(const QString& path);

 private:
  HttpClient& client_;
  std::shared_ptr<WriteDoubts> doubts_;
};

}  // namespace brivel
