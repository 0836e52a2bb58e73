// The map's routes. Web-app host: address search and reverse look-up over a small gazetteer of
// Tehran (seed "places"), and the vector-tile archive with byte ranges. API host: where an at-home
// reservation takes place and when its time slot runs (seeds "reserve_locations",
// "assistance_times").
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>
#include <limits>
#include <optional>

namespace brivel::backend {
namespace {

// Answers the map page's requests from two sources: the store's rows, and one tile archive kept in
// memory. Search and reverse scan the "places" rows afresh on each request and answer bare JSON,
// while the two look-ups on the API host fetch one row by the {id} of the path and answer through
// ok or failure. The tile handler asks tileArchive for the bytes, which are loaded on the first
// request and again when the file on disk changes. Its answers, the 404 and the preflight
// included, pass through allowCrossOrigin.
constexpr int kMaxSearchResults = 10;
// Farther than this from every known place, the look-up knows no address.
constexpr double kReverseRadiusMeters = 2500;

const QString kNotFound = QStringLiteral("رزرو پیدا نشد.");
const QString kSlotNotFound = QStringLiteral("بازه زمانی پیدا نشد.");

// Letters that Persian text is written with in two forms, and the joiner, compare as one.
QString normalized(QString text) {
  text.replace(QChar(0x064A), QChar(0x06CC));  // Arabic yeh
  text.replace(QChar(0x0649), QChar(0x06CC));  // alef maksura
  text.replace(QChar(0x0643), QChar(0x06A9));  // Arabic kaf
  // The zero-width non-joiner becomes a blank instead of vanishing, so a compound typed with a
  // joiner equals the same one typed with a space. It has to happen before simplified(), which
  // trims and folds runs of blanks into one.
  text.replace(QChar(0x200C), QLatin1Char(' '));
  return text.simplified().toLower();
}

// Great-circle distance by the haversine formula, degrees in and metres out. One degree of
// latitude gives 6371000 * pi / 180, about 111195 m.
double distanceMeters(double lat1, double lng1, double lat2, double lng2) {
  constexpr double kEarthRadius = 6371000;
  constexpr double kRad = M_PI / 180;
  const double dLat = (lat2 - lat1) * kRad;
  const double dLng = (lng2 - lng1) * kRad;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
  // Rounding can lift the root just above 1 for points on opposite sides of the globe, where asin
  // would return NaN.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

std::optional<double> coordinate(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

HttpResponse badRequest(const QString& what) {
  return HttpResponse::json(400, QJsonObject{{QStringLiteral("error"), what}});
}

// A place matches when each word of the query occurs in its title, address or neighbourhood, in
// whatever order and also inside longer words. Hits keep the order of the store and are not
// ranked.
HttpResponse search(RouteContext& ctx) {
  const QString q = normalized(ctx.query(QStringLiteral("q")));
  QJsonArray results;
  // A shorter query answers an empty list, not an error. This also keeps out the empty query,
  // whose empty word list would make all_of true for every place.
  if (q.size() >= 2) {
    const QStringList words = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QJsonObject& place : ctx.store().all(QStringLiteral("places"))) {
      const QString haystack = normalized(place.value(QStringLiteral("title")).toString() + QLatin1Char(' ') +
                                          place.value(QStringLiteral("address")).toString() + QLatin1Char(' ') +
                                          place.value(QStringLiteral("neighbourhood")).toString());
      const bool all = std::all_of(words.begin(), words.end(), [&](const QString& w) { return haystack.contains(w); });
      if (!all) continue;
      results.append(QJsonObject{{QStringLiteral("title"), place.value(QStringLiteral("title"))},
                                 {QStringLiteral("address"), place.value(QStringLiteral("address"))},
                                 {QStringLiteral("lat"), place.value(QStringLiteral("lat"))},
                                 {QStringLiteral("lng"), place.value(QStringLiteral("lng"))}});
      if (results.size() == kMaxSearchResults) break;
    }
  }
  return HttpResponse::json(200, QJsonObject{{QStringLiteral("results"), results}});
}

HttpResponse reverse(RouteContext& ctx) {
  const auto lat = coordinate(ctx.query(QStringLiteral("lat")));
  const auto lng = coordinate(ctx.query(QStringLiteral("lng")));
  // The empty optionals are tested first, since the range checks dereference them. The limits
  // themselves pass: latitude 90 and longitude 180 are accepted.
  if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180) return badRequest(QStringLiteral("lat and lng must be coordinates"));
  std::optional<QJsonObject> nearest;
  double best = std::numeric_limits<double>::max();
  for (const QJsonObject& place : ctx.store().all(QStringLiteral("places"))) {
    const double d = distanceMeters(*lat, *lng, place.value(QStringLiteral("lat")).toDouble(), place.value(QStringLiteral("lng")).toDouble());
    // The strict comparison keeps the first of several places at the same distance.
    if (d < best) {
      best = d;
      nearest = place;
    }
  }
  // Finding nothing is a 200 with an empty object, so the client has to look for "address", not at
  // the status. A point 0.02 degrees of latitude from the nearest place is about 2224 m away and
  // gets its address; at 0.03 degrees, about 3336 m, it does not.
  if (!nearest || best > kReverseRadiusMeters) return HttpResponse::json(200, QJsonObject{});
  return HttpResponse::json(200, QJsonObject{{QStringLiteral("address"), nearest->value(QStringLiteral("address"))},
                                             {QStringLiteral("neighbourhood"), nearest->value(QStringLiteral("neighbourhood"))},
                                             {QStringLiteral("city"), QStringLiteral("تهران")},
                                             {QStringLiteral("province"), QStringLiteral("تهران")}});
}

// The archive the build writes beside the programs (bin/data/map); BRIVEL_TILES_FILE overrides.
QString tilesPath() {
  const QString fromEnv = qEnvironmentVariable("BRIVEL_TILES_FILE");
  // A variable that is set but empty counts as unset.
  if (!fromEnv.isEmpty()) return fromEnv;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/map/iran.pmtiles"));
}

struct TileArchive {
  QString path;
  QDateTime modified;
  QByteArray bytes;
  QByteArray etag;
};

// Read once and again only when the file changes (a rebuild while the demo runs).
const TileArchive* tileArchive() {
  // One object serves all requests. The pointer handed out stays valid, but a later call may
  // replace what it points to, so callers should use it within their request.
  static TileArchive archive;
  const QFileInfo info(tilesPath());
  // A file that has gone gives nullptr even while an earlier copy is still in memory.
  if (!info.isFile()) return nullptr;
  // The first call gets here because the stored path is still empty. A file without bytes is read
  // again on each call.
  if (archive.path != info.filePath() || archive.modified != info.lastModified() || archive.bytes.isEmpty()) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    archive.path = info.filePath();
    archive.modified = info.lastModified();
    archive.bytes = file.readAll();
    // The tag is taken from the content, not from the date, so a rebuild with identical bytes
    // keeps it. HTTP wants the quotes as part of the value.
    archive.etag = '"' + QCryptographicHash::hash(archive.bytes, QCryptographicHash::Sha256).toHex().left(16) + '"';
  }
  return &archive;
}

// The map page is a local document, so the archive is read across origins.
void allowCrossOrigin(HttpResponse& r) {
  r.setHeader("Access-Control-Allow-Origin", "*");
  // Without this list a browser hides headers such as Content-Range and ETag from a script of
  // another origin.
  r.setHeader("Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges, ETag");
}

HttpResponse tiles(RouteContext& ctx) {
  const TileArchive* archive = tileArchive();
  if (!archive) {
    HttpResponse missing = failure(404, text::notFound);
    // The refusal needs the headers too, or the page's script would see a failed fetch instead of
    // the 404.
    allowCrossOrigin(missing);
    return missing;
  }
  HttpResponse r = byteRangeResponse(ctx.request().header("Range"), archive->bytes, "application/vnd.pmtiles");
  r.setHeader("ETag", archive->etag);
  allowCrossOrigin(r);
  return r;
}

// Browsers ask with OPTIONS before a cross-origin request that carries headers such as If-Match,
// and send it only when the answer lists them.
HttpResponse tilesPreflight(RouteContext&) {
  HttpResponse r = HttpResponse::empty(204);
  allowCrossOrigin(r);
  r.setHeader("Access-Control-Allow-Methods", "GET, HEAD, OPTIONS");
  r.setHeader("Access-Control-Allow-Headers", "Range, If-Match, If-None-Match");
  r.setHeader("Access-Control-Max-Age", "600");
  return r;
}

// An id that is not a number becomes 0 and is looked up like any other. Only the address leaves
// the row, whereas assistanceTime answers its whole row.
HttpResponse reserveLocation(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  const auto row = ctx.store().byId(QStringLiteral("reserve_locations"), id);
  if (!row) return failure(404, kNotFound);
  return ok(QJsonObject{{QStringLiteral("address"), row->value(QStringLiteral("address"))}});
}

HttpResponse assistanceTime(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  const auto row = ctx.store().byId(QStringLiteral("assistance_times"), id);
  if (!row) return failure(404, kSlotNotFound);
  return ok(*row);
}

}  // namespace

void registerMapRoutes(const Routes& routes) {
  routes.webapp.get(QStringLiteral("/api/location/search"), search, Access::Public);
  routes.webapp.get(QStringLiteral("/api/location/reverse"), reverse, Access::Public);
  routes.webapp.get(QStringLiteral("/tiles/iran.pmtiles"), tiles, Access::Public);
  routes.webapp.add("OPTIONS", QStringLiteral("/tiles/iran.pmtiles"), tilesPreflight, Access::Public);

  routes.api.get(QStringLiteral("/api/Companion/CompanionReserve/{id}/location"), reserveLocation);
  routes.api.get(QStringLiteral("/api/Operator/CompanionReserve/{id}/location"), reserveLocation);
  routes.api.get(QStringLiteral("/api/CompanionAssistanceTime/{id}"), assistanceTime);
}

}  // namespace brivel::backend
