#include "app/core/reserves/data/operator_pet_records.h"

#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_strict.h"

namespace brivel {
namespace {

constexpr int kPageSize = 100;
constexpr int kPageLimit = 50;

QJsonObject asMap(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

}  // namespace

QCoro::Task<QList<QJsonObject>> loadOperatorPageRows(HttpClient& client, QString path, QueryItems query) {
  QList<QJsonObject> rows;
  for (int page = 1; page <= kPageLimit; ++page) {
    QueryItems pageQuery = query;
    pageQuery.append({QStringLiteral("PageIndex"), QString::number(page)});
    pageQuery.append({QStringLiteral("PageSize"), QString::number(kPageSize)});
    const HttpResponse response = co_await client.get(path, pageQuery);
    const QJsonObject reply = asMap(response.data);
    // A refusal is no empty list.
    if (reply.value(QStringLiteral("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(response);
    const QJsonObject data = asMap(reply.value(QStringLiteral("data")));
    QJsonValue list = data.value(QStringLiteral("list"));
    if (list.isUndefined() || list.isNull()) list = reply.value(QStringLiteral("list"));
    if (!list.isUndefined() && !list.isNull() && !list.isArray()) throw JsonTypeError(QStringLiteral("list"));
    int count = 0;
    for (const QJsonArray jsonList = list.toArray(); const QJsonValue& row : jsonList) {
      ++count;
      if (row.isObject()) rows.append(row.toObject());
    }
    QJsonValue total = data.value(QStringLiteral("totalCount"));
    if (total.isUndefined() || total.isNull()) total = reply.value(QStringLiteral("totalCount"));
    if (count < kPageSize || (total.isDouble() && rows.size() >= total.toDouble())) break;
  }
  co_return rows;
}

QCoro::Task<QList<OperatorPetRecord>> loadOperatorPetRecords(HttpClient& client, qint64 userPetId) {
  // Without "UserPetId" the list is every pet's: no pet, no request.
  if (userPetId < 1) co_return QList<OperatorPetRecord>();
  const QueryItems query{{QStringLiteral("UserPetId"), QString::number(userPetId)}};
  const QList<QJsonObject> rows = co_await loadOperatorPageRows(client, kOperatorPetRecordsPath, query);
  QList<OperatorPetRecord> records;
  records.reserve(rows.size());
  for (const QJsonObject& row : rows) records.append(OperatorPetRecord::fromJson(row));
  sortPetRecords(records);
  co_return records;
}

}  // namespace brivel
