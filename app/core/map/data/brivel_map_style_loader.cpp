/*
 * Supplies the map style as JSON text. load starts read at most once and lets each caller wait on
 * that one SharedTask. read takes the asset through open, decode and validation, and any failure
 * on the way is logged and answered with fallbackStyle, so callers get a style instead of an
 * exception. fallbackStyle builds its text in code from the configured web-app host and does not
 * depend on the asset.
 */
#include "app/core/map/data/brivel_map_style_loader.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <exception>
#include <stdexcept>

#include "app/core/map/domain/brivel_map_style_validator.h"
#include "app/core/network/app_config.h"

namespace brivel {
namespace {

// The glyphs and sprite server of the fallback (the Protomaps project's public basemap assets).
constexpr char kBasemapAssetsServer[] = "https://protomaps.github.io";

// A null sourceLayer leaves out both source keys, as a background layer needs, because it draws no
// tile data. Other layers must name a layer of the "protomaps" source, the key under which
// fallbackStyle registers it.
QJsonObject layer(const char* id, const char* type, const char* sourceLayer, QJsonObject paint) {
  QJsonObject l{{QStringLiteral("id"), QLatin1String(id)}, {QStringLiteral("type"), QLatin1String(type)}, {QStringLiteral("paint"), paint}};
  if (sourceLayer) {
    l.insert(QStringLiteral("source"), QStringLiteral("protomaps"));
    l.insert(QStringLiteral("source-layer"), QLatin1String(sourceLayer));
  }
  return l;
}

}  // namespace

BrivelMapStyleLoader& BrivelMapStyleLoader::instance() {
  static BrivelMapStyleLoader loader;
  return loader;
}

BrivelMapStyleLoader::BrivelMapStyleLoader(QString assetPath) : assetPath_(std::move(assetPath)) {}

QCoro::Task<QString> BrivelMapStyleLoader::load() {
  // The task is stored before the first wait, so calls that arrive during the load find it.
  // Nothing resets it, so a fallback result also stays for the loader's life.
  if (!pending_) pending_ = SharedTask<QString>::start(read());
  auto pending = pending_;
  co_return co_await pending->wait();
}

QCoro::Task<QString> BrivelMapStyleLoader::read() {
  QString problem;
  try {
    // Counted before the open, so a failed attempt counts too.
    ++assetReads_;
    QFile file(assetPath_);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot open " + assetPath_ + ": " + file.errorString()).toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    const BrivelMapStyleValidation validation = BrivelMapStyleValidator::validate(text);
    if (validation.isValid()) co_return text;
    // problem stays empty on this path, which keeps the second log line below from reporting a
    // load error for a file that was read but rejected.
    qDebug().noquote() << QStringLiteral("[BrivelMap] Packaged style is invalid: ") + validation.problems.join(QStringLiteral(" | "));
  } catch (const std::exception& e) {
    problem = QString::fromUtf8(e.what());
  } catch (...) {
    problem = QStringLiteral("unknown error");
  }
  if (!problem.isEmpty()) qDebug().noquote() << QStringLiteral("[BrivelMap] Could not load packaged style: ") + problem;
  // The fallback does not pass through the validator here, so an edit to it has to keep to the
  // validator's rules by hand.
  co_return fallbackStyle();
}

QString BrivelMapStyleLoader::fallbackStyle() {
  // The validator asks for a secure archive address; a loopback stand-in is put in at hand-over.
  QUrl tiles = AppConfig::webappBaseUrl();
  // Only scheme and path are replaced; host and port stay those of the configured address.
  tiles.setScheme(QStringLiteral("https"));
  tiles.setPath(QStringLiteral("/tiles/iran.pmtiles"));
  const QString assets = QString::fromLatin1(kBasemapAssetsServer);
  const QJsonObject source{{QStringLiteral("type"), QStringLiteral("vector")},
                           {QStringLiteral("url"), QStringLiteral("pmtiles://") + tiles.toString()},
                           {QStringLiteral("attribution"), QStringLiteral("© OpenStreetMap contributors · Protomaps")}};
  // Line width grows linearly with zoom from 0.5 at zoom 5 to 7 at zoom 18, which is 0.5 per
  // level: zoom 11 gives 0.5 + 6 * 0.5 = 3.5. Outside that range the end values hold.
  const QJsonArray roadWidth{QStringLiteral("interpolate"), QJsonArray{QStringLiteral("linear")}, QJsonArray{QStringLiteral("zoom")}, 5, 0.5, 18, 7};
  QJsonObject buildings = layer("buildings", "fill", "buildings",
                                {{QStringLiteral("fill-color"), QStringLiteral("#202733")},
                                 {QStringLiteral("fill-outline-color"), QStringLiteral("#303A48")}});
  buildings.insert(QStringLiteral("minzoom"), 13);
  // Array order is drawing order, so the background must stay first and buildings end up above
  // roads.
  const QJsonArray layers{
      layer("background", "background", nullptr, {{QStringLiteral("background-color"), QStringLiteral("#0B0E14")}}),
      layer("earth", "fill", "earth", {{QStringLiteral("fill-color"), QStringLiteral("#10141C")}}),
      layer("water", "fill", "water", {{QStringLiteral("fill-color"), QStringLiteral("#0A3858")}}),
      layer("roads", "line", "roads", {{QStringLiteral("line-color"), QStringLiteral("#41566C")}, {QStringLiteral("line-width"), roadWidth}}),
      buildings,
  };
  const QJsonObject style{{QStringLiteral("version"), 8},
                          {QStringLiteral("name"), QStringLiteral("Brivel fallback dark")},
                          {QStringLiteral("glyphs"), assets + QStringLiteral("/basemaps-assets/fonts/{fontstack}/{range}.pbf")},
                          {QStringLiteral("sprite"), assets + QStringLiteral("/basemaps-assets/sprites/v4/dark")},
                          {QStringLiteral("sources"), QJsonObject{{QStringLiteral("protomaps"), source}}},
                          {QStringLiteral("layers"), layers}};
  return QString::fromUtf8(QJsonDocument(style).toJson(QJsonDocument::Compact));
}

}  // namespace brivel
