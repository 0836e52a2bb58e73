/*
 * Loads paged lists of the operator desk and, on top of that, the records of one pet. One private
 * loop requests the pages, refuses bad replies and decides when to stop, while a `take` callback
 * stores what its caller wants: rows as JSON objects, or whole page bodies for the byte reader.
 * Since both loaders share the loop, they page and fail alike.
 */
#include "app/core/reserves/data/operator_pet_records.h"

#include <QJsonArray>

#include <algorithm>
#include <functional>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_strict.h"

namespace brivel {
namespace {

// Sent as "PageSize" and also used to spot the last page: a shorter page ends the loop, so a
// server that returned fewer rows than asked would cut the list short.
constexpr int kPageSize = 100;
// Bounds the loop at 50 × 100 = 5000 entries, even if the server keeps sending full pages; what
// lies beyond is left out without an error.
constexpr int kPageLimit = 50;

// Anything but an object reads as an empty one, so the lookups that follow find undefined.
QJsonObject asMap(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

}  // namespace

namespace {

// Each page in turn until the last: `take` is given the page and its list and tells how many rows
// (objects) it took.
QCoro::Task<void> eachOperatorPage(HttpClient& client, QString path, QueryItems query,
                                   std::function<qsizetype(const HttpResponse&, const QJsonArray&)> take) {
  qsizetype collected = 0;
  for (int page = 1; page <= kPageLimit; ++page) {
    // A fresh copy for each page, so that the page numbers do not pile up in the query.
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
    // A missing or null list passes as empty and ends the loop below as a short page; any other
    // type is an error.
    if (!list.isUndefined() && !list.isNull() && !list.isArray()) throw JsonTypeError(QStringLiteral("list"));
    const QJsonArray jsonList = list.toArray();
    collected += take(response, jsonList);
    QJsonValue total = data.value(QStringLiteral("totalCount"));
    if (total.isUndefined() || total.isNull()) total = reply.value(QStringLiteral("totalCount"));
    // With a total of 200 the loop stops after page 2, as 200 rows are collected, and saves an
    // empty third request. Without a numeric total only a short page or the page limit ends it.
    // The page length counts every entry, `collected` only the objects.
    if (jsonList.size() < kPageSize || (total.isDouble() && double(collected) >= total.toDouble())) break;
  }
}

qsizetype objectCount(const QJsonArray& list) {
  return std::count_if(list.begin(), list.end(), [](const QJsonValue& row) { return row.isObject(); });
}

}  // namespace

QCoro::Task<QList<QJsonObject>> loadOperatorPageRows(HttpClient& client, QString path, QueryItems query) {
  QList<QJsonObject> rows;
  // Captures `rows` by reference, which holds because this coroutine awaits the whole loop before
  // it returns.
  const std::function<qsizetype(const HttpResponse&, const QJsonArray&)> take = [&rows](const HttpResponse&, const QJsonArray& list) {
    const qsizetype before = rows.size();
    for (const QJsonValue& row : list)
      if (row.isObject()) rows.append(row.toObject());
    return rows.size() - before;
  };
  co_await eachOperatorPage(client, std::move(path), std::move(query), take);
  co_return rows;
}

QCoro::Task<std::vector<JsonBytesDocument>> loadOperatorPages(HttpClient& client, QString path, QueryItems query) {
  std::vector<JsonBytesDocument> pages;
  const std::function<qsizetype(const HttpResponse&, const QJsonArray&)> take = [&pages](const HttpResponse& response, const QJsonArray& list) {
    // Only a body the client read as an object holds rows (the same texts are refused by both readers).
    if (response.data.isObject()) {
      if (std::optional<JsonBytesDocument> page = JsonBytesDocument::parse(response.rawBody)) pages.push_back(std::move(*page));
    }
    // The count comes from the decoded list, so paging goes on correctly even when the body was
    // not kept.
    return objectCount(list);
  };
  co_await eachOperatorPage(client, std::move(path), std::move(query), take);
  co_return pages;
}

// Looks in the same two places, in the same order, as eachOperatorPage; the two must change
// together.
JsonBytesArray operatorPageRows(const JsonBytesDocument& page) {
  const JsonBytesObject reply = page.root().toObject();
  JsonBytesValue list = reply.value("data").toObject().value("list");
  if (list.isUndefined() || list.isNull()) list = reply.value("list");
  return list.toArray();
}

QCoro::Task<QList<OperatorPetRecord>> loadOperatorPetRecords(HttpClient& client, qint64 userPetId) {
  // Without "UserPetId" the list is every pet's: no pet, no request.
  if (userPetId < 1) co_return QList<OperatorPetRecord>();
  const QueryItems query{{QStringLiteral("UserPetId"), QString::number(userPetId)}};
  const QList<QJsonObject> rows = co_await loadOperatorPageRows(client, kOperatorPetRecordsPath, query);
  QList<OperatorPetRecord> records;
  records.reserve(rows.size());
  for (const QJsonObject& row : rows) records.append(OperatorPetRecord::fromJson(row));
  // Sorted only once all pages are in, so the order holds across page borders.
  sortPetRecords(records);
  co_return records;
}

}  // namespace brivel
