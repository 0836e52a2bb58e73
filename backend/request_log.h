// Every request the three hosts received (control calls excepted), for tests to read.
#pragma once

#include "backend/http/http_message.h"
#include "backend/origin.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace brivel::backend {

struct LoggedRequest {
  qint64 seq = 0;
  Origin origin = Origin::Api;
  QByteArray method;
  QString path;
  QList<QPair<QString, QString>> query;  // decoded, in the order sent
  HttpHeaders headers;
  QByteArray body;
  qint64 atMs = 0;     // back-end clock when it arrived
  int status = 0;      // answered status; 0 when the connection was closed unanswered
  bool dropped = false;
  int faultId = 0;     // the fault rule that took the request, 0 for none

  QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
  // First value of a query key, compared without letter case.
  QString queryValue(const QString& key) const;
  // The body parsed as JSON (undefined when it is not JSON).
  QJsonValue json() const;
  QJsonObject toJson() const;
};

}  // namespace brivel::backend
