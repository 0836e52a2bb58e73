/*
 * Checks a style in two readings of the same text and gathers the problems as a list. The parsed
 * document supplies the structure: version, source, layer ids and source layers. LayerTextScanner
 * walks the raw text for the strings inside each layer, and the two are matched by the layer's
 * index. The scanner handles no errors, so it may run only after QJsonDocument has accepted the
 * text and the root is known to be an object.
 */
#include "app/core/map/domain/brivel_map_style_validator.h"
#include "app/core/utils/exact_integer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QSet>

#include <optional>

namespace brivel {
namespace {

const QSet<QString>& supportedSourceLayers() {
  static const QSet<QString> layers{
      QStringLiteral("boundaries"), QStringLiteral("buildings"), QStringLiteral("earth"),
      QStringLiteral("landcover"),  QStringLiteral("landuse"),   QStringLiteral("places"),
      QStringLiteral("pois"),       QStringLiteral("roads"),     QStringLiteral("water")};
  return layers;
}

bool isLegacyProperty(const QString& text) {
  return text == QLatin1String("pmap:kind") || text == QLatin1String("pmap:min_zoom");
}

// A value as it reads in a message: texts as they are, other values as JSON.
QString written(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Null:
    // A missing layer id therefore reads "null" in the source-layer message, while the
    // legacy-property message calls such a layer "unknown".
    case QJsonValue::Undefined: return QStringLiteral("null");
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = value.toDouble();
      if (const auto whole = exactInteger(d)) return QString::number(*whole);
      return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  }
  return {};
}

// Qt's JSON objects keep their keys sorted, so the texts of a layer in the order they are written
// come from the source text itself: a scanner over well-formed JSON (checked before) that finds
// the elements of the root's "layers" list and lists every string inside each, keys included.
class LayerTextScanner {
 public:
  // Keeps a reference, not a copy, so the text must outlive the scanner.
  explicit LayerTextScanner(const QString& text) : s_(text) {}

  // One list of texts per element of the root's "layers" list.
  QList<QStringList> layers() {
    QList<QStringList> result;
    pos_ = 0;
    skipSpace();
    if (peek() != u'{') return result;
    ++pos_;
    for (;;) {
      skipSpace();
      if (peek() == u'}') break;
      const QString key = readString();
      skipSpace();
      ++pos_;  // ':'
      skipSpace();
      // Only the root's own key counts: a "layers" key deeper down is consumed by skipValue
      // together with the value around it.
      if (key == QLatin1String("layers") && peek() == u'[') {
        result = readLayerList();
      } else {
        skipValue(nullptr);
      }
      skipSpace();
      if (peek() == u',') ++pos_;
      else break;
    }
    return result;
  }

 private:
  // Past the end this gives a null QChar, which equals none of the JSON marks the callers test
  // for.
  QChar peek() const { return pos_ < s_.size() ? s_[pos_] : QChar(); }

  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\t' || s_[pos_] == u'\n' || s_[pos_] == u'\r')) ++pos_;
  }

  QList<QStringList> readLayerList() {
    QList<QStringList> layers;
    ++pos_;  // '['
    for (;;) {
      skipSpace();
      if (peek() == u']') {
        ++pos_;
        break;
      }
      QStringList texts;
      // An element that is not an object still adds its list, possibly empty, so index i here
      // stays index i of the parsed array.
      skipValue(&texts);
      layers.append(texts);
      skipSpace();
      if (peek() == u',') ++pos_;
    }
    return layers;
  }

  // Reads a string at pos_ (which holds '"') and decodes its escapes.
  QString readString() {
    QString out;
    ++pos_;
    while (pos_ < s_.size() && s_[pos_] != u'"') {
      if (s_[pos_] != u'\\') {
        out.append(s_[pos_++]);
        continue;
      }
      ++pos_;
      const QChar e = peek();
      ++pos_;
      switch (e.unicode()) {
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case 'b': out.append(u'\b'); break;
        case 'f': out.append(u'\f'); break;
        case 'u': {
          // Four hex digits make one UTF-16 unit. A character outside the basic plane is written
          // as two such escapes, and appending both units in turn forms its surrogate pair.
          out.append(QChar(char16_t(s_.mid(pos_, 4).toUShort(nullptr, 16))));
          pos_ += 4;
          break;
        }
        default: out.append(e);
      }
    }
    ++pos_;
    return out;
  }

  // Moves pos_ past one value of any kind, recursing into objects and lists. Strings met on the
  // way are appended to texts in written order; with null they are only passed over.
  void skipValue(QStringList* texts) {
    skipSpace();
    const QChar c = peek();
    if (c == u'"') {
      const QString text = readString();
      if (texts) texts->append(text);
    } else if (c == u'{' || c == u'[') {
      const QChar close = c == u'{' ? u'}' : u']';
      ++pos_;
      for (;;) {
        skipSpace();
        if (peek() == close) {
          ++pos_;
          break;
        }
        skipValue(texts);
        skipSpace();
        // A colon is skipped like a comma, so a key is read as just another value; this is how
        // keys reach the list. {"a": ["b", 1]} gives a, b.
        if (peek() == u':' || peek() == u',') ++pos_;
      }
    } else {
      while (pos_ < s_.size() && !QStringView(u",}] \t\r\n").contains(s_[pos_])) ++pos_;
    }
  }

  const QString& s_;
  qsizetype pos_ = 0;
};

}  // namespace

BrivelMapStyleValidation BrivelMapStyleValidator::validate(const QString& text) {
  BrivelMapStyleValidation result;
  QStringList& problems = result.problems;

  // Wrapped in a list, so a bare value at the root parses too (and is then not an object).
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
  // An empty text makes an empty list and "1, 2" a list of two, so the size test refuses both as
  // malformed.
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
    problems.append(QStringLiteral("Style JSON is malformed."));
    return result;
  }
  const QJsonValue rootValue = doc.array().at(0);
  if (!rootValue.isObject()) {
    problems.append(QStringLiteral("Style root must be an object."));
    return result;
  }
  const QJsonObject root = rootValue.toObject();

  const QJsonValue version = root.value(QLatin1String("version"));
  if (!version.isDouble() || version.toDouble() != 8) problems.append(QStringLiteral("Style version must be 8."));

  // toObject on a missing or mistyped value gives an empty object, so a gap anywhere on this path
  // ends as an undefined url and a single problem.
  const QJsonObject protomaps = root.value(QLatin1String("sources")).toObject().value(QLatin1String("protomaps")).toObject();
  const QJsonValue url = protomaps.value(QLatin1String("url"));
  if (!url.isString() || !url.toString().startsWith(QLatin1String("pmtiles://https://"))) {
    problems.append(QStringLiteral("The protomaps source must use a secure PMTiles URL."));
  }

  const QJsonValue layersValue = root.value(QLatin1String("layers"));
  if (!layersValue.isArray() || layersValue.toArray().isEmpty()) {
    problems.append(QStringLiteral("Style must contain at least one layer."));
    // With no layers to look at, the roads problem is not added on top of this one.
    return result;
  }
  const QJsonArray layers = layersValue.toArray();
  const QList<QStringList> layerTexts = LayerTextScanner(text).layers();

  QSet<QString> ids;
  bool rendersRoads = false;
  for (qsizetype i = 0; i < layers.size(); ++i) {
    if (!layers[i].isObject()) {
      problems.append(QStringLiteral("Every style layer must be an object."));
      continue;
    }
    const QJsonObject layer = layers[i].toObject();
    const QJsonValue id = layer.value(QLatin1String("id"));
    if (!id.isString() || id.toString().trimmed().isEmpty()) {
      problems.append(QStringLiteral("Every style layer must have a non-empty id."));
    } else if (ids.contains(id.toString())) {
      // Ids are compared untrimmed, so "a" and "a " count as two different ids.
      problems.append(QStringLiteral("Duplicate layer id: %1.").arg(id.toString()));
    } else {
      ids.insert(id.toString());
    }

    const QJsonValue sourceLayer = layer.value(QLatin1String("source-layer"));
    // An absent or null source-layer is allowed, as in a background layer, which draws no tile
    // data.
    if (!sourceLayer.isUndefined() && !sourceLayer.isNull()) {
      if (!sourceLayer.isString() || !supportedSourceLayers().contains(sourceLayer.toString())) {
        problems.append(QStringLiteral("Unsupported source-layer in %1: %2.").arg(written(id), written(sourceLayer)));
      }
      // toString on a value that is not a text gives an empty string, so a mistyped value cannot
      // count as roads.
      if (sourceLayer.toString() == QLatin1String("roads")) rendersRoads = true;
    }

    const QString name = id.isUndefined() || id.isNull() ? QStringLiteral("unknown") : written(id);
    for (const QString& t : layerTexts.value(i)) {
      // One problem per occurrence: a layer that uses the property twice is reported twice.
      if (isLegacyProperty(t)) problems.append(QStringLiteral("Legacy property %1 is used in layer %2.").arg(t, name));
    }
  }
  if (!rendersRoads) problems.append(QStringLiteral("Style does not render the roads source."));
  return result;
}

}  // namespace brivel
