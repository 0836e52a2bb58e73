// One HTTP/1.1 request as the stand-in back end received it, and one answer to send.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

class QJsonValue;

namespace brivel::backend {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// First value of a header, names compared without letter case; empty when absent.
QByteArray headerValue(const HttpHeaders& headers, QByteArrayView name);

struct HttpRequest {
  QByteArray method;  // upper case
  QByteArray target;  // the request target as sent (path and query, percent-encoded)
  QString path;       // decoded path, without the query
  QUrlQuery query;
  HttpHeaders headers;
  QByteArray body;
  QHostAddress peer;
  // Came over TLS.
  bool secure = false;

  QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
  // The origin the client addressed: this connection's scheme and the Host header (127.0.0.1 when
  // it names none), for the addresses an answer hands out.
  QUrl origin() const;
};

struct HttpResponse {
  int status = 200;
  HttpHeaders headers;
  QByteArray body;

  // Replaces every header of that name.
  void setHeader(const QByteArray& name, const QByteArray& value);
  QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }

  static HttpResponse json(int status, const QJsonValue& value);
  static HttpResponse bytes(int status, QByteArray body, const QByteArray& contentType);
  static HttpResponse empty(int status);
};

// What the server does with a request: answer (possibly late), or close the connection unanswered.
struct HttpOutcome {
  HttpResponse response;
  int delayMs = 0;
  bool drop = false;
};

QByteArray reasonPhrase(int status);

// The answer to a GET of `body` that honours one byte range ("bytes=0-99", "bytes=100-",
// "bytes=-50"): 206 with Content-Range, or 416 when the range lies outside the body. Without a
// Range header, or with several ranges or an unreadable one, the whole body (200), as HTTP allows.
HttpResponse byteRangeResponse(const QByteArray& rangeHeader, const QByteArray& body, const QByteArray& contentType);

}  // namespace brivel::backend
