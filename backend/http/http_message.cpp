/*
 * Looks up header values and builds answers to send. The JSON factory serialises its value and
 * passes it to the bytes factory, which sets the content type; the byte range answer starts from
 * the bytes or the empty factory and adds its range headers. Nothing is kept between calls: each
 * function works from its arguments or its own object.
 */
#include "backend/http/http_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace brivel::backend {

QByteArray headerValue(const HttpHeaders& headers, QByteArrayView name) {
  for (const auto& [key, value] : headers) {
    // An empty result does not tell an absent header from one sent with an empty value.
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

QUrl HttpRequest::origin() const {
  const QByteArray host = header("Host");
  return QUrl((secure ? QStringLiteral("https://") : QStringLiteral("http://")) + QString::fromLatin1(host.isEmpty() ? QByteArray("127.0.0.1") : host));
}

void HttpResponse::setHeader(const QByteArray& name, const QByteArray& value) {
  // Old entries go first, whatever their letter case, so one entry of that name remains, at the
  // end of the list.
  headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
  headers.append({name, value});
}

HttpResponse HttpResponse::json(int status, const QJsonValue& value) {
  QByteArray body;
  if (value.isObject()) {
    body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  } else if (value.isArray()) {
    body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  } else {
    // QJsonDocument holds only objects and arrays; wrap and strip to write a bare value.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The compact text of the array has one bracket on each side: 42 becomes "[42]", four
    // characters, and the middle two are kept.
    body = wrapped.mid(1, wrapped.size() - 2);
  }
  return bytes(status, body, "application/json; charset=utf-8");
}

HttpResponse HttpResponse::bytes(int status, QByteArray body, const QByteArray& contentType) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  // An empty content type leaves the header out instead of sending it blank.
  if (!contentType.isEmpty()) r.setHeader("Content-Type", contentType);
  return r;
}

HttpResponse HttpResponse::empty(int status) {
  HttpResponse r;
  r.status = status;
  return r;
}

HttpResponse byteRangeResponse(const QByteArray& rangeHeader, const QByteArray& body, const QByteArray& contentType) {
  const auto whole = [&] {
    HttpResponse r = HttpResponse::bytes(200, body, contentType);
    r.setHeader("Accept-Ranges", "bytes");
    return r;
  };
  const QByteArray spec = rangeHeader.trimmed();
  if (!spec.startsWith("bytes=") || spec.contains(',')) return whole();
  const QByteArray range = spec.mid(6).trimmed();
  const qsizetype dash = range.indexOf('-');
  if (dash < 0) return whole();
  const QByteArray firstText = range.left(dash).trimmed();
  const QByteArray lastText = range.mid(dash + 1).trimmed();
  const qint64 size = body.size();
  bool okFirst = true;
  bool okLast = true;
  // From here on, -1 marks an end of the range that was not given.
  qint64 first = firstText.isEmpty() ? -1 : firstText.toLongLong(&okFirst);
  qint64 last = lastText.isEmpty() ? -1 : lastText.toLongLong(&okLast);
  // "bytes=-" and a reversed range such as "bytes=9-3" also get the whole body, not 416.
  if (!okFirst || !okLast || (first < 0 && last < 0) || (first >= 0 && last >= 0 && last < first)) return whole();
  // With a body of 200 bytes, "bytes=-50" gives first 150 and last 199; a suffix longer than the
  // body starts at 0. "bytes=-0" puts first at the size, which leads to the 416 below.
  if (first < 0) {
    // A suffix: the last `last` bytes.
    if (last == 0) first = size;
    else first = qMax<qint64>(0, size - last);
    last = size - 1;
  } else if (last < 0 || last >= size) {
    last = size - 1;
  }
  // An empty body always ends here, since even first 0 reaches its size.
  if (first >= size) {
    HttpResponse r = HttpResponse::empty(416);
    r.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
    r.setHeader("Accept-Ranges", "bytes");
    return r;
  }
  // Both ends are inclusive, hence the + 1: "bytes=0-99" takes 100 bytes.
  HttpResponse r = HttpResponse::bytes(206, body.mid(first, last - first + 1), contentType);
  r.setHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size));
  r.setHeader("Accept-Ranges", "bytes");
  return r;
}

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // A status not listed still gets a phrase: 299 reads "OK", 418 reads "Error".
    default: return status < 400 ? "OK" : "Error";
  }
}

}  // namespace brivel::backend
