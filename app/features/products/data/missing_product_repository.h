// The seller's reports of products the catalogue lacks ("/api/Seller/MissingProduct"). The
// import page only counts the reports still to be completed; the reports page reads the rest.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace brivel {

class HttpClient;

enum class MissingProductStatus { draft, submitted, approved, rejected };

struct MissingProduct {
  qint64 id = 0;
  QString name;
  MissingProductStatus status = MissingProductStatus::draft;

  static MissingProduct fromJson(const QJsonObject& json);
  // Still the seller's to complete: a draft, or one sent back.
  bool needsWork() const { return status == MissingProductStatus::draft || status == MissingProductStatus::rejected; }
};

class MissingProductRepository {
 public:
  static inline const QString kPath = QStringLiteral("/api/Seller/MissingProduct");
  static inline const QString kListFallback = QStringLiteral("دریافت فهرست محصولات ثبت\u200cنشده ناموفق بود.");
  static constexpr int kPageSize = 200;

  explicit MissingProductRepository(HttpClient& client) : client_(client) {}

  QCoro::Task<QList<MissingProduct>> list();
  static QList<MissingProduct> parseList(const QJsonObject& data);
  static MissingProductStatus parseStatus(const QJsonValue& value);

 private:
  HttpClient& client_;
};

}  // namespace brivel
