// The smart import's client: the matching service's status, the analysis of stock rows or shelf
// photos ("/api/Seller/AiProductMatch/"), and the save of reviewed rows into the store, one
// request per catalogue product. Every failure is a ProductImportException with the sentence the
// seller reads; local checks fail before anything is sent.
//
// A product's save whose outcome is unknown (no answer, a 5xx) is settled by reading the
// product's store items back; a product still in doubt is read again before it is resent, and
// varieties the read shows stocked go as updates of those items, so nothing is created twice.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/products/data/models/product.h"
#include "app/features/products/domain/product_import_exception.h"
#include "app/features/products/domain/product_import_models.h"
#include "app/features/products/domain/product_import_source_row.h"

namespace brivel {

class HttpClient;
class HttpError;

// An image to analyse: its bytes when held in memory, else read from `path`.
struct ProductImportImage {
  QString path;
  std::optional<QByteArray> bytes;
};

class ProductImportRepository {
 public:
  static inline const QString kStatusPath = QStringLiteral("/api/Seller/AiProductMatch/status");
  static inline const QString kAnalyzePath = QStringLiteral("/api/Seller/AiProductMatch/analyze");
  static inline const QString kSavePath = QStringLiteral("/api/Seller/ProductItem");
  static inline const QString kStatusFallback = QStringLiteral("دریافت وضعیت ورود هوشمند محصولات ناموفق بود.");
  static inline const QString kAnalyzeFallback = QStringLiteral("تحلیل هوشمند محصولات ناموفق بود.");
  static inline const QString kSaveFallback = QStringLiteral("ثبت محصول در فروشگاه ناموفق بود.");
  static inline const QString kNetworkFallback = QStringLiteral("ارتباط با سرویس ورود هوشمند برقرار نشد.");
  static inline const QString kTooLarge =
      QStringLiteral("حجم تصاویر بیش از حد مجاز است. حداکثر ۸ تصویر و هر تصویر حداکثر ۸ مگابایت باشد.");
  static inline const QString kSessionExpired = QStringLiteral("نشست شما منقضی شده است. دوباره وارد حساب شوید.");
  static inline const QString kNoRows = QStringLiteral("فایل انتخاب\u200cشده هیچ ردیف کالای قابل خواندنی ندارد.");
  static inline const QString kNoShelfImage = QStringLiteral("حداقل یک تصویر از قفسه لازم است.");
  static inline const QString kTotalTooLarge = QStringLiteral("مجموع حجم تصاویر باید کمتر از ۱۲۸ مگابایت باشد.");
  static constexpr int kShelfImageLimit = 8;
  static constexpr int kOtherImageLimit = 40;
  static constexpr qint64 kImageBytesLimit = 8'388'608;
  // 128 MiB less 64 KiB for the form's own bytes.
  static constexpr qint64 kTotalBytesLimit = 134'152'192;
  static constexpr int kAnalyzeTimeoutSeconds = 90;

  explicit ProductImportRepository(HttpClient& client) : client_(client) {}

  QCoro::Task<ProductImportServiceStatus> getStatus();
  QCoro::Task<QList<ProductImportCandidate>> analyze(ProductImportSource source, QList<ProductImportImage> images,
                                                     QList<ProductImportSourceRow> rows);
  // One product after another, in the order each first occurs. `onSaved` hears each product the
  // server holds as soon as it does. `doubts` keeps the products whose outcome stayed unknown.
  QCoro::Task<ProductImportSaveSummary> save(QList<ProductImportReviewUpdate> updates, WriteDoubts* doubts = nullptr,
                                             std::function<void(qint64 productId)> onSaved = {});

  // The envelope: "isSuccess"/"IsSuccess" false or a "code"/"Code" other than 0 is a refusal;
  // otherwise "data"/"Data" (else the body) when an object, else an empty object.
  static QJsonObject successfulData(const QJsonValue& body, const QString& fallback);
  static ProductImportException mapHttpError(const HttpError& error);
  static QList<ProductImportCandidate> parseItems(const QJsonObject& data);
  // The part's file name: the path's last piece at either separator, so no folder goes out.
  static QString partFileName(const QString& path);
  static QByteArray saveBody(qint64 productId, const QList<ProductImportReviewUpdate>& group);
  // The store items the updates stand for, to compare with what the server holds.
  static QList<SellerProductItem> asStoreItems(const QList<ProductImportReviewUpdate>& group);
  // The group with every new variety that `stocked` already holds sent as an update of that item.
  static QList<ProductImportReviewUpdate> asUpdatesOf(QList<ProductImportReviewUpdate> group, const QList<SellerProductItem>& stocked);

 private:
  QCoro::Task<void> saveGroup(qint64 productId, QList<ProductImportReviewUpdate> group, WriteDoubts* doubts);

  HttpClient& client_;
};

}  // namespace brivel
