/*
 * Finds the route for a method and path, and gives its handler lazy access to the request and the
 * shared state. Router::add compiles a pattern into segments, a rank string and a place in one of
 * two indexes; match gathers candidates from both and keeps the best-ranked one. Matching runs on
 * case-folded parts, while parameters are taken from the path as sent. The account lookup keeps
 * its own index by folded name, rebuilt when the store reports another change number.
 */
#include "backend/router.h"

#include <algorithm>

namespace brivel::backend {

std::optional<QJsonObject> BackendState::account(const QString& name) const {
  const QString collection = QStringLiteral("accounts");
  const quint64 change = store.changeOf(collection);
  // `built` covers the first call, when the stored change number does not yet stand for an index
  // that was made.
  if (!accounts_.built || accounts_.change != change) {
    accounts_.byName.clear();
    // The first of a name counts, as a scan would find it.
    for (const QJsonObject& a : store.all(collection)) {
      const QString folded = a.value(QStringLiteral("name")).toString().toCaseFolded();
      if (!accounts_.byName.contains(folded)) accounts_.byName.insert(folded, a);
    }
    accounts_.change = change;
    accounts_.built = true;
  }
  const auto found = accounts_.byName.constFind(name.toCaseFolded());
  if (found == accounts_.byName.cend()) return std::nullopt;
  return *found;
}

// The request and the state are held by reference, so both must outlive the context.
RouteContext::RouteContext(const HttpRequest& request, Origin origin, QHash<QString, QString> params, BackendState& state)
    : request_(request), origin_(origin), params_(std::move(params)), state_(state) {}

// Tells a key sent with an empty value from a missing one; query() returns an empty string for
// both.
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
  // A missing key gives an empty string, which fails to parse and so yields the fallback, as does
  // a value out of int range.
  const int value = query(key).trimmed().toInt(&ok);
  return ok ? value : fallback;
}

const QList<MultipartPart>& RouteContext::form() const {
  // The optional marks whether parsing has happened. A body that is no form is stored as an empty
  // list, so it is not parsed again on the next call.
  if (!form_) form_ = parseMultipart(request_.header("Content-Type"), request_.body).value_or(QList<MultipartPart>{});
  return *form_;
}

// The pointer leads into the cached list and stays valid only as long as this context.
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
      // Cuts "{*" and "}": "{*path}" has 7 characters, so 4 are taken from index 2, giving "path".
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
  // A pattern shorter than two parts can still be indexed: "/health" gets the shape "1/health/". A
  // catch-all cannot, as the number of parts it will meet is unknown.
  const qsizetype leading = std::min<qsizetype>(2, route.segments.size());
  bool literalLead = !route.hasRest;
  for (qsizetype i = 0; i < leading; ++i) literalLead = literalLead && route.segments[i].kind == Segment::Literal;
  if (literalLead)
    byShape_[shapeOf(route.segments.size(), leading > 0 ? route.segments[0].text : QString(), leading > 1 ? route.segments[1].text : QString())]
        .append(routes_.size());
  else
    loose_.append(routes_.size());
  // Comes last, because the indexes above store routes_.size() as the position this route is about
  // to take.
  routes_.append(std::move(route));
}

QString Router::shapeOf(qsizetype parts, const QString& first, const QString& second) {
  return QString::number(parts) + QLatin1Char('/') + first + QLatin1Char('/') + second;
}

bool Router::matchSegments(const Route& route, const QStringList& folded) {
  qsizetype i = 0;
  for (const Segment& segment : route.segments) {
    // The path ran out before the pattern, so a catch-all needs at least one part: "/StaticFile"
    // does not fit "/StaticFile/{*path}".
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
      // Joins the remaining parts with single slashes; empty parts were dropped when the path was
      // split.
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
  qsizetype bestAt = -1;
  const auto consider = [&](qsizetype at) {
    const Route& route = routes_[at];
    // A route without a catch-all matches only a path of as many parts.
    if (route.segments.size() != parts.size() && !route.hasRest) return;
    if (!matchSegments(route, folded)) return;
    if (route.method != method) {
      // Recorded even when another route wins, so it tells of a missing method only while
      // `handler` is null.
      best.pathKnown = true;
      return;
    }
    // The smaller rank wins; of equal ones, the route added first.
    if (bestRoute && (bestRoute->rank < route.rank || (bestRoute->rank == route.rank && bestAt < at))) return;
    bestRoute = &route;
    bestAt = at;
  };
  // The key must be built just as in add(), from folded parts with empty strings for absent ones,
  // or indexed routes would not be found.
  const auto shaped = byShape_.constFind(
      shapeOf(folded.size(), folded.size() > 0 ? folded[0] : QString(), folded.size() > 1 ? folded[1] : QString()));
  if (shaped != byShape_.cend())
    for (const qsizetype at : *shaped) consider(at);
  for (const qsizetype at : loose_) consider(at);
  if (bestRoute) {
    best.params = paramsOf(*bestRoute, parts);
    // Points into `routes_`, so a Match must not be used after another add(), which may move the
    // routes.
    best.handler = &bestRoute->handler;
    best.access = bestRoute->access;
  }
  return best;
}

}  // namespace brivel::backend
