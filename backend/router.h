// Routes of one origin: method plus a path pattern ("/api/Provider/{kind}", "/StaticFile/{*path}"),
// matched without regard to letter case like the real server; literal segments win over
// parameters, parameters over a trailing catch-all.
#pragma once

#include "backend/backend_state.h"
#include "backend/http/http_message.h"
#include "backend/http/multipart.h"
#include "backend/origin.h"

#include <QHash>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brivel::backend {

// Public routes answer without a token; the others need a valid bearer token (else 401).
enum class Access { Public, SignedIn };

class RouteContext {
 public:
  RouteContext(const HttpRequest& request, Origin origin, QHash<QString, QString> params, BackendState& state);

  const HttpRequest& request() const { return request_; }
  Origin origin() const { return origin_; }

  QString param(const QString& name) const { return params_.value(name); }
  // Query values by key, compared without letter case ("PageIndex" finds "pageIndex").
  bool hasQuery(const QString& key) const;
  QString query(const QString& key) const;
  int queryInt(const QString& key, int fallback) const;

  // The body as JSON; undefined when it is empty or not JSON.
  const QJsonValue& json() const { return json_; }
  QJsonObject body() const { return json_.toObject(); }
  // Parts of a multipart form body (empty when the body is not one).
  const QList<MultipartPart>& form() const;
  const MultipartPart* formPart(const QString& name) const;

  bool signedIn() const { return !account_.isEmpty(); }
  // The seed account of the bearer token (empty on a public route without a valid token).
  const QJsonObject& account() const { return account_; }
  QString accountName() const { return account_.value(QStringLiteral("name")).toString(); }

  BackendState& state() { return state_; }
  Store& store() { return state_.store; }
  qint64 nowMs() const { return state_.nowMs(); }
  // The back end's clock on its own wall (Tehran, UTC+03:30 all year), whatever this machine's zone.
  QDateTime tehranNow() const { return QDateTime::fromMSecsSinceEpoch(state_.nowMs(), Qt::OffsetFromUTC, 12600); }

  void setJson(QJsonValue json) { json_ = std::move(json); }
  void setAccount(QJsonObject account) { account_ = std::move(account); }

 private:
  const HttpRequest& request_;
  Origin origin_;
  QHash<QString, QString> params_;
  BackendState& state_;
  QJsonValue json_ = QJsonValue(QJsonValue::Undefined);
  QJsonObject account_;
  mutable std::optional<QList<MultipartPart>> form_;
};

using RouteHandler = std::function<HttpResponse(RouteContext&)>;

class Router {
 public:
  void add(const QByteArray& method, const QString& pattern, RouteHandler handler, Access access = Access::SignedIn);
  void get(const QString& pattern, RouteHandler handler, Access access = Access::SignedIn) { add("GET", pattern, std::move(handler), access); }
  void post(const QString& pattern, RouteHandler handler, Access access = Access::SignedIn) { add("POST", pattern, std::move(handler), access); }
  void put(const QString& pattern, RouteHandler handler, Access access = Access::SignedIn) { add("PUT", pattern, std::move(handler), access); }
  void patch(const QString& pattern, RouteHandler handler, Access access = Access::SignedIn) { add("PATCH", pattern, std::move(handler), access); }
  void del(const QString& pattern, RouteHandler handler, Access access = Access::SignedIn) { add("DELETE", pattern, std::move(handler), access); }

  struct Match {
    const RouteHandler* handler = nullptr;  // null when nothing matched
    Access access = Access::SignedIn;
    QHash<QString, QString> params;
    bool pathKnown = false;  // some route has this path, under another method
  };
  Match match(const QByteArray& method, const QString& path) const;

 private:
  struct Segment {
    enum Kind { Literal, Param, Rest } kind;
    QString text;  // a literal case-folded
  };
  struct Route {
    QByteArray method;
    QList<Segment> segments;
    QString rank;  // per segment 0 literal, 1 parameter, 2 catch-all: the smaller one wins
    RouteHandler handler;
    Access access;
    bool hasRest = false;
  };
  Match matchMethod(const QByteArray& method, const QString& path) const;
  // Whether the path's parts (case-folded) fit the pattern; the parameters are read, as sent,
  // only for the route that wins.
  static bool matchSegments(const Route& route, const QStringList& folded);
  static QHash<QString, QString> paramsOf(const Route& route, const QStringList& parts);
  // A path's or a pattern's shape: its number of parts and its first two, folded.
  static QString shapeOf(qsizetype parts, const QString& first, const QString& second);

  QList<Route> routes_;
  // Positions in `routes_`, in the order added: the routes whose first two parts are literals by
  // their shape, so a path is compared only with the few of its own shape; every other route
  // (a parameter early on, a catch-all) is compared with each path.
  QHash<QString, QList<qsizetype>> byShape_;
  QList<qsizetype> loose_;
};

}  // namespace brivel::backend
