/*
 * Turns HTTP replies into plain JSON: each answer passes through unwrap, which throws for a
 * refused envelope and otherwise hands on the payload. Paged reads share one loop, eachPage, whose
 * callback stores a page in its own form and reports the row count that lastPage judges. The
 * callbacks write into locals of all() and allPages(), which stay alive because both await the
 * loop. If a page fails, the exception ends the read and the pages gathered so far are not
 * returned.
 */
#include "app/features/role_panel/data/role_transport.h"

#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"

namespace brivel {

QCoro::Task<QJsonValue> RoleTransport::send(QString method, QString path, QJsonValue data) {
  HttpRequestOptions options;
  options.method = method;
  options.path = path;
  // Undefined means no body at all; a JSON null is still set as one.
  if (!data.isUndefined()) options.body = data;
  HttpResponse response;
  std::exception_ptr failure;
  std::optional<int> status;
  try {
    response = co_await client_.fetch(std::move(options));
  } catch (const HttpError& error) {
    // Only HttpError is held here; other exceptions leave at once. Holding it lets the status be
    // judged first and the original still be rethrown with its own type.
    failure = std::current_exception();
    status = error.statusCode();
  }
  if (failure) {
    // A 404 becomes the operator's message in operator mode and stays the client's own error
    // otherwise. An error without a status matches neither number.
    if (asOperator_ && (status == 404 || status == 405)) throw ApiFailure(kOperatorUnsupported, method, path, status);
    std::rethrow_exception(failure);
  }
  co_return unwrap(response);
}

QCoro::Task<QJsonValue> RoleTransport::get(QString path, QueryItems query) {
  const HttpResponse response = co_await client_.get(path, std::move(query));
  co_return unwrap(response);
}

QCoro::Task<void> RoleTransport::eachPage(QString path, QueryItems query, std::function<qsizetype(const HttpResponse&, const QJsonValue&)> take) {
  qsizetype collected = 0;
  // Page numbers start at 1. At 100 rows a page the limit allows 5000 rows, and reaching it ends
  // the read without an error.
  for (int page = 1; page <= kMaxPages; ++page) {
    const HttpResponse response = co_await client_.get(path, pageQuery(query, page));
    const QJsonValue answer = unwrap(response);
    const qsizetype pageRows = take(response, answer);
    collected += pageRows;
    if (lastPage(answer, pageRows, collected)) break;
  }
}

QCoro::Task<QList<QJsonObject>> RoleTransport::all(QString path, QueryItems query) {
  QList<QJsonObject> rows;
  const std::function<qsizetype(const HttpResponse&, const QJsonValue&)> take = [&rows](const HttpResponse&, const QJsonValue& answer) {
    const QList<QJsonObject> pageRows = list(answer);
    rows.append(pageRows);
    return pageRows.size();
  };
  co_await eachPage(std::move(path), std::move(query), take);
  co_return rows;
}

QCoro::Task<std::vector<JsonBytesDocument>> RoleTransport::allPages(QString path, QueryItems query) {
  std::vector<JsonBytesDocument> pages;
  const std::function<qsizetype(const HttpResponse&, const QJsonValue&)> take = [&pages](const HttpResponse& response, const QJsonValue& answer) {
    // The client decoded the body already: only a body it read as an object or a list is read
    // again here (the same texts are refused by both readers).
    if (response.data.isObject() || response.data.isArray()) {
      // A body this reader cannot parse adds no document, yet its rows are still counted below, so
      // paging advances just as in all().
      if (std::optional<JsonBytesDocument> page = JsonBytesDocument::parse(response.rawBody)) pages.push_back(std::move(*page));
    }
    return list(answer).size();
  };
  co_await eachPage(std::move(path), std::move(query), take);
  co_return pages;
}

QJsonValue RoleTransport::unwrap(const HttpResponse& response) {
  if (response.data.isObject()) {
    const QJsonObject body = response.data.toObject();
    // Only a literal false is a refusal; a missing or non-boolean "isSuccess" passes.
    if (body.value(QLatin1String("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(response);
    const QJsonValue data = body.value(QLatin1String("data"));
    // With "data" null the whole body is returned, so list() then finds no rows in it unless
    // "list" or "items" holds some.
    if (!data.isUndefined() && !data.isNull()) return data;
  }
  return response.data;
}

QList<QJsonObject> RoleTransport::list(const QJsonValue& value) {
  QJsonValue rows = value;
  if (value.isObject()) {
    const QJsonObject map = value.toObject();
    // Cleared first, so an object with none of the three keys gives no rows. The first key that is
    // not null wins even if it holds no list.
    rows = QJsonValue();
    for (const char* key : {"list", "items", "data"}) {
      const QJsonValue v = map.value(QLatin1String(key));
      if (!v.isUndefined() && !v.isNull()) {
        rows = v;
        break;
      }
    }
  }
  QList<QJsonObject> out;
  if (rows.isArray())
    for (const QJsonArray array = rows.toArray(); const QJsonValue& row : array)
      if (row.isObject()) out.append(row.toObject());
  return out;
}

JsonBytesArray RoleTransport::rows(const JsonBytesDocument& page) {
  JsonBytesValue value = page.root();
  // Takes the envelope off itself, since unwrap works on the decoded value and not on the bytes.
  // The key order below must stay that of list(), or the two readers would find different rows.
  if (value.isObject()) {
    const JsonBytesValue data = value.toObject().value("data");
    if (!data.isUndefined() && !data.isNull()) value = data;
  }
  if (!value.isObject()) return value.toArray();
  const JsonBytesObject map = value.toObject();
  for (const char* key : {"list", "items", "data"}) {
    const JsonBytesValue v = map.value(key);
    if (!v.isUndefined() && !v.isNull()) return v.toArray();
  }
  return {};
}

QJsonObject RoleTransport::object(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

QueryItems RoleTransport::pageQuery(const QueryItems& query, int pageIndex) {
  QueryItems out;
  // Dropped before the new values are added, or a caller's own "pageIndex" would be sent twice.
  for (const auto& item : query)
    if (item.first != QLatin1String("pageIndex") && item.first != QLatin1String("pageSize")) out.append(item);
  out.append({QStringLiteral("pageIndex"), QString::number(pageIndex)});
  out.append({QStringLiteral("pageSize"), QString::number(kPageSize)});
  return out;
}

bool RoleTransport::lastPage(const QJsonValue& page, qsizetype pageRows, qsizetype collected) {
  if (pageRows < kPageSize) return true;
  // A total of 200 stops after the second full page and saves an empty third request; a total of
  // 250 goes on to a third page of 50, which is short. A bare list has no total, so only a short
  // page or the page limit ends it.
  const QJsonValue total = object(page).value(QLatin1String("totalCount"));
  return total.isDouble() && double(collected) >= total.toDouble();
}

}  // namespace brivel
