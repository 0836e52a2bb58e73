#include "app/features/products/data/missing_product_repository.h"

#include <QJsonArray>

#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"
#include "app/features/products/data/product_import_repository.h"

namespace brivel {

MissingProductStatus MissingProductRepository::parseStatus(const QJsonValue& value) {
  if (value.isDouble()) {
    switch (int(value.toDouble())) {
      case 1: return MissingProductStatus::submitted;
      case 2: return MissingProductStatus::approved;
      case 3: return MissingProductStatus::rejected;
      default: return MissingProductStatus::draft;
    }
  }
  const QString text = jsonText(value).toLower();
  if (text == QLatin1String("submitted") || text == QLatin1String("pending")) return MissingProductStatus::submitted;
  if (text == QLatin1String("approved")) return MissingProductStatus::approved;
  if (text == QLatin1String("rejected")) return MissingProductStatus::rejected;
  return MissingProductStatus::draft;
}

MissingProduct MissingProduct::fromJson(const QJsonObject& json) {
  MissingProduct p;
  p.id = jsonInteger(json, {"id", "Id"}).value_or(0);
  p.name = jsonText(json, {"name", "Name"});
  p.status = MissingProductRepository::parseStatus(jsonValue(json, {"status", "Status"}));
  return p;
}

QList<MissingProduct> MissingProductRepository::parseList(const QJsonObject& data) {
  QList<MissingProduct> list;
  for (const QJsonValue& v : data.value(QLatin1StringView("items")).toArray())
    if (v.isObject()) list << MissingProduct::fromJson(v.toObject());
  return list;
}

QCoro::Task<QList<MissingProduct>> MissingProductRepository::list() {
  HttpClient& client = client_;
  std::optional<HttpResponse> response;
  std::optional<ProductImportException> failure;
  const QueryItems query{{QStringLiteral("pageSize"), QString::number(kPageSize)}};
  try {
    response = co_await client.get(kPath, query);
  } catch (const HttpError& error) {
    failure = ProductImportRepository::mapHttpError(error);
  }
  if (failure) throw *failure;
  co_return parseList(ProductImportRepository::successfulData(response->data, kListFallback));
}

}  // namespace brivel
