// Failures that tests order on purpose: for a method and a path, the next N requests get another
// status, another body, a delay, no answer at all (the connection closes), or a body read slowly.
// By default the real route does not run; "afterServe" runs it first (its effects are kept) and
// then drops or replaces its answer.
#pragma once

#include "backend/http/http_message.h"
#include "backend/origin.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace brivel::backend {

struct FaultRule {
  QString method = QStringLiteral("*");  // a method, or "*" for any
  QString path;                          // exact, or with "*" standing for any run of characters
  std::optional<Origin> origin;          // any origin when unset
  int times = 1;                         // how many of the next matching requests it takes
  std::optional<int> status;             // with `body`: replaces the real answer
  std::optional<QByteArray> body;
  QByteArray contentType;
  HttpHeaders headers;                   // added to a replaced answer
  int delayMs = 0;                       // waits before answering (or before closing)
  bool drop = false;                     // closes the connection without an answer
  bool afterServe = false;               // the real route runs first; its answer is dropped or replaced
  int readKiBps = 0;                     // reads the request body at this pace (KiB per second); 0: at once
  int id = 0;                            // given by the table

  bool replacesAnswer() const { return status.has_value() || body.has_value(); }
  bool matches(Origin origin, const QByteArray& method, const QString& path) const;
  // The replacement answer (status 200 when only a body was given; empty body when only a status).
  HttpResponse response() const;

  static std::optional<FaultRule> fromJson(const QJsonObject& json, QString* error);
  QJsonObject toJson() const;

  static FaultRule jsonBody(QString method, QString path, int status, const QJsonValue& body, int times = 1);
};

// Rules in the order they were added; a request takes the first matching one.
class FaultTable {
 public:
  int add(FaultRule rule);
  std::optional<FaultRule> take(Origin origin, const QByteArray& method, const QString& path);
  // The rule the next matching request would take, left in place.
  const FaultRule* peek(Origin origin, const QByteArray& method, const QString& path) const;
  QList<FaultRule> rules() const { return rules_; }
  void clear() { rules_.clear(); }

 private:
  QList<FaultRule> rules_;
  int nextId_ = 1;
};

}  // namespace brivel::backend
