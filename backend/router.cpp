#include "backend/router.h"

#include <algorithm>

namespace brivel::backend {

std::optional<QJsonObject> BackendState::account(const QString& name) const {
  return store.first(QStringLiteral("accounts"), [&](const QJsonObject& a) {
    return a.value(QStringLiteral("name")).toString().compare(name, Qt::CaseInsensitive) == 0;
  });
}

RouteContext::RouteContext(const HttpRequest& request, Origin origin, QHash<QString, QString> params, BackendState& state)
    : request_(request), origin_(origin), params_(std::move(params)), state_(state) {}

bool RouteContext::hasQuery(const QString& key) const {
  for (const auto& [k, v] : request_.query.queryItems(QUrl::FullyDecoded)) {
    if (k.compare(key, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString RouteContext::query(const QString& key) const {
  for (const auto& [k, v] : request_.query.queryItems(QUrl::FullyDecoded)) {
    if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
  }
  return {};
}

int RouteContext::queryInt(const QString& key, int fallback) const {
  bool ok = false;
  const int value = query(key).trimmed().toInt(&ok);
  return ok ? value : fallback;
}

const QList<MultipartPart>& RouteContext::form() const {
  if (!form_) form_ = parseMultipart(request_.header("Content-Type"), request_.body).value_or(QList<MultipartPart>{});
  return *form_;
}

const MultipartPart* RouteContext::formPart(const QString& name) const {
  for (const MultipartPart& part : form()) {
    if (part.name.compare(name, Qt::CaseInsensitive) == 0) return &part;
  }
  return nullptr;
}

void Router::add(const QByteArray& method, const QString& pattern, RouteHandler handler, Access access) {
  Route route{method.toUpper(), {}, {}, std::move(handler), access};
  for (const QString& part : pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part.startsWith(QLatin1String("{*")) && part.endsWith(QLatin1Char('}'))) {
      route.segments.append({Segment::Rest, part.mid(2, part.size() - 3)});
      route.rank += QLatin1Char('2');
      route.hasRest = true;
    } else if (part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}'))) {
      route.segments.append({Segment::Param, part.mid(1, part.size() - 2)});
      route.rank += QLatin1Char('1');
    } else {
      route.segments.append({Segment::Literal, part.toCaseFolded()});
      route.rank += QLatin1Char('0');
    }
  }
  routes_.append(std::move(route));
}

bool Router::matchSegments(const Route& route, const QStringList& folded) {
  qsizetype i = 0;
  for (const Segment& segment : route.segments) {
    if (i >= folded.size()) return false;
    if (segment.kind == Segment::Rest) return true;
    if (segment.kind == Segment::Literal && segment.text != folded[i]) return false;
    ++i;
  }
  return i == folded.size();
}

QHash<QString, QString> Router::paramsOf(const Route& route, const QStringList& parts) {
  QHash<QString, QString> params;
  qsizetype i = 0;
  for (const Segment& segment : route.segments) {
    if (segment.kind == Segment::Rest) {
      params.insert(segment.text, parts.mid(i).join(QLatin1Char('/')));
      break;
    }
    if (segment.kind == Segment::Param) params.insert(segment.text, parts[i]);
    ++i;
  }
  return params;
}

Router::Match Router::match(const QByteArray& method, const QString& path) const {
  // HEAD is answered by the GET route unless a route asks for HEAD itself.
  if (method == "HEAD") {
    Match head = matchMethod("HEAD", path);
    return head.handler ? head : matchMethod("GET", path);
  }
  return matchMethod(method, path);
}

Router::Match Router::matchMethod(const QByteArray& method, const QString& path) const {
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // Literals are kept folded, so each route is compared with plain equality (a size check first)
  // instead of a letter-case-blind comparison of every route's texts.
  QStringList folded = parts;
  for (QString& part : folded) part = part.toCaseFolded();
  Match best;
  const Route* bestRoute = nullptr;
  for (const Route& route : routes_) {
    // A route without a catch-all matches only a path of as many parts: most routes are passed
    // over without comparing a text.
    if (route.segments.size() != parts.size() && !route.hasRest) continue;
    if (!matchSegments(route, folded)) continue;
    if (route.method != method) {
      best.pathKnown = true;
      continue;
    }
    if (bestRoute && bestRoute->rank <= route.rank) continue;
    bestRoute = &route;
  }
  if (bestRoute) {
    best.params = paramsOf(*bestRoute, parts);
    best.handler = &bestRoute->handler;
    best.access = bestRoute->access;
  }
  return best;
}

}  // namespace brivel::backend
