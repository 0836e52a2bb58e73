// How every role-panel request travels: one request through the shared HTTP client, the server's
// envelope taken off, paged lists read to the end, and the operator's refusal made readable.
// The role repository and the add-on repositories of the role panels (prescription, portfolio)
// send through one of these.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "app/core/network/http/http_types.h"
#include "app/core/utils/json_bytes.h"

namespace brivel {

class HttpClient;

class RoleTransport {
 public:
  static inline const QString kOperatorUnsupported =
      QStringLiteral("این قابلیت هنوز برای اپراتور روی سرور فعال نشده است؛ فعلاً مالک مرکز آن را انجام دهد.");
  static constexpr int kPageSize = 100;
  static constexpr int kMaxPages = 50;

  // `client` must outlive the transport.
  RoleTransport(HttpClient& client, bool asOperator) : client_(client), asOperator_(asOperator) {}

  bool asOperator() const { return asOperator_; }
  HttpClient& client() const { return client_; }

  // One request with `method` and an optional JSON body; the unwrapped answer. The client's own
  // failures pass unchanged, but for an operator a 404 or 405 says the back end does not offer
  // the action to operators yet.
  QCoro::Task<QJsonValue> send(QString method, QString path, QJsonValue data = QJsonValue(QJsonValue::Undefined));
  // A GET; failures pass unchanged in both modes.
  QCoro::Task<QJsonValue> get(QString path, QueryItems query = {});
  // Every row of a paged list: 100 a page, until a short page, "totalCount" reached or page 50.
  QCoro::Task<QList<QJsonObject>> all(QString path, QueryItems query = {});
  // The same pages for the byte reader: each reply's body (rows(page) finds them), the envelope
  // and the paging read as all() reads them. A page whose body is no JSON object or list has none.
  QCoro::Task<std::vector<JsonBytesDocument>> allPages(QString path, QueryItems query = {});

  // The envelope's "data" when it is present and not null, else the body; throws ApiFailure for
  // a body whose "isSuccess" is false.
  static QJsonValue unwrap(const HttpResponse& response);
  // The value when it is a list, else the first non-null of its "list", "items" and "data"; only
  // the objects of it.
  static QList<QJsonObject> list(const QJsonValue& value);
  // The rows list(unwrap(page)) reads, from the page's bytes: the caller takes only its objects.
  static JsonBytesArray rows(const JsonBytesDocument& page);
  // The value as an object, or an empty one.
  static QJsonObject object(const QJsonValue& value);
  // `query` with "pageIndex" and "pageSize" set (replacing the caller's keys of those names).
  static QueryItems pageQuery(const QueryItems& query, int pageIndex);
  // Whether paging stops after a page of `pageRows` rows, with `collected` rows so far.
  static bool lastPage(const QJsonValue& page, qsizetype pageRows, qsizetype collected);

 private:
  // Each page in turn, given with its unwrapped answer, until the last.
  QCoro::Task<void> eachPage(QString path, QueryItems query, std::function<qsizetype(const HttpResponse&, const QJsonValue&)> take);

  HttpClient& client_;
  bool asOperator_ = false;
};

// The query value of a flag as the back end reads it.
inline QString queryFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace brivel
