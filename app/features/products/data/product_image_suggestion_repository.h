// The seller's proposals of a better product photo: list, send (multipart) and withdraw under
// "/api/Seller/ProductImageSuggestion". Every failure is a ProductImportException with the text
// the seller reads.
//
// A send or withdrawal whose answer is lost is settled by listing the product's suggestions: a
// new pending one (or the withdrawn one gone) counts as done, so a retry never proposes twice.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "app/core/network/settled_write.h"

namespace brivel {

class HttpClient;

enum class ImageSuggestionStatus { pending, approved, rejected };

struct ProductImageSuggestion {
  qint64 id = 0;
  qint64 productId = 0;
  std::optional<QString> pictureUrl;
  ImageSuggestionStatus status = ImageSuggestionStatus::pending;
  QString rejectionReason;

  static ProductImageSuggestion fromJson(const QJsonObject& json);
  bool operator==(const ProductImageSuggestion&) const = default;
};

// What an upload is named and typed as, by its leading bytes.
struct ImageUploadType {
  QString extension;
  QString mediaType;
};
ImageUploadType imageUploadType(const QByteArray& bytes);

class ProductImageSuggestionRepository {
 public:
  static inline const QString kPath = QStringLiteral("/api/Seller/ProductImageSuggestion");
  static inline const QString kListFallback = QStringLiteral("دریافت عکس\u200cهای پیشنهادی ناموفق بود.");
  static inline const QString kSubmitFallback = QStringLiteral("ارسال عکس ناموفق بود؛ دوباره تلاش کنید.");
  static inline const QString kDeleteFallback = QStringLiteral("حذف عکس پیشنهادی ناموفق بود.");
  static inline const QString kTooMany = QStringLiteral("کمی صبر کنید و دوباره تلاش کنید.");
  static inline const QString kTooLarge = QStringLiteral("تصویر معتبر نیست؛ فقط jpg، png یا webp تا ۸ مگابایت.");

  explicit ProductImageSuggestionRepository(HttpClient& client) : client_(client) {}

  QCoro::Task<QList<ProductImageSuggestion>> list(std::optional<qint64> productId = std::nullopt);
  // With `doubts`, an earlier send for this product whose outcome stayed unknown is listed first:
  // a new pending suggestion is that send, and nothing more goes out.
  QCoro::Task<ProductImageSuggestion> submit(qint64 productId, QByteArray bytes, WriteDoubts* doubts = nullptr);
  QCoro::Task<void> remove(qint64 id, WriteDoubts* doubts = nullptr);

  // Product id to the first suggestion of that product in the list's order.
  static QHash<qint64, ProductImageSuggestion> latestByProduct(const QList<ProductImageSuggestion>& suggestions);
  // The unwrapped data of a reply, or the ProductImportException its envelope refuses with.
  static QJsonObject unwrap(const QJsonValue& body, const QString& fallback);
  // The ProductImportException of a failed request (429, 413, else the server's readable text or
  // `fallback`); failures that are no transport error pass unchanged.
  [[noreturn]] static void raiseFailure(std::exception_ptr failure, const QString& fallback);
  static QList<ProductImageSuggestion> parseList(const QJsonObject& data);

 private:
  QCoro::Task<QJsonObject> call(std::function<QCoro::Task<HttpResponse>()> request, QString fallback);

  HttpClient& client_;
};

}  // namespace brivel
