// The smart import's stand-in: the matching service's status ("/api/Seller/AiProductMatch/status")
// and the analysis ("/analyze").
//
// Stock rows are matched against the catalogue by their folded name (letters unified, marks and
// punctuation dropped, spaces collapsed): the same name is `matched`; names sharing at least half
// of the row's words give up to three suggestions (`ambiguous`); none gives nothing (`missing`); a
// name with "؟" is one the service could not finish ("catalogMatchFailed"). A row without a price
// carries an issue. Photos are answered one candidate each, picked by the photo's mean byte, with
// its box as an object and as "box_2d" on the 0..1000 grid. Every part's file name is logged in
// "ai_product_match_files".
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace brivel::backend {
namespace {

const QString kProducts = QStringLiteral("catalog_products");
const QString kFiles = QStringLiteral("ai_product_match_files");

QString foldedName(QString text) {
  text.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9)).replace(QChar(0x200C), QLatin1Char(' '));
  static const QRegularExpression marks(QStringLiteral("[\"'«»،,;:؛()\\[\\]{}.\\-_/\\\\]"));
  text.replace(marks, QStringLiteral(" "));
  return text.simplified().toLower();
}

QJsonObject matchOption(const QJsonObject& product) {
  return QJsonObject{{QStringLiteral("productId"), product.value(QStringLiteral("id"))}, {QStringLiteral("name"), product.value(QStringLiteral("name"))}};
}

QJsonObject analyseRow(RouteContext& ctx, const QJsonObject& row) {
  const QString name = row.value(QStringLiteral("name")).toString();
  QJsonObject item{{QStringLiteral("rowId"), row.value(QStringLiteral("rowId"))},
                   {QStringLiteral("detectedName"), name},
                   {QStringLiteral("externalCode"), row.value(QStringLiteral("externalCode"))},
                   {QStringLiteral("price"), row.value(QStringLiteral("price"))},
                   {QStringLiteral("quantity"), row.value(QStringLiteral("quantity"))}};
  QJsonArray issues;
  if (row.value(QStringLiteral("price")).isNull() || row.value(QStringLiteral("price")).isUndefined())
    issues.append(QStringLiteral("قیمت این ردیف در فایل نیامده است."));
  item.insert(QStringLiteral("issues"), issues);
  if (name.contains(QChar(0x061F))) {
    item.insert(QStringLiteral("catalogMatchFailed"), true);
    item.insert(QStringLiteral("confidence"), 0.2);
    return item;
  }
  const QString folded = foldedName(name);
  const QStringList words = folded.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QList<QPair<double, QJsonObject>> near;
  for (const QJsonObject& product : ctx.store().all(kProducts)) {
    const QString other = foldedName(product.value(QStringLiteral("name")).toString());
    if (other == folded) {
      item.insert(QStringLiteral("productId"), product.value(QStringLiteral("id")));
      item.insert(QStringLiteral("productName"), product.value(QStringLiteral("name")));
      item.insert(QStringLiteral("confidence"), 0.93);
      item.insert(QStringLiteral("matches"), QJsonArray{matchOption(product)});
      return item;
    }
    const QStringList theirWords = other.split(QLatin1Char(' '));
    const QSet<QString> theirs(theirWords.begin(), theirWords.end());
    const qsizetype shared = std::count_if(words.begin(), words.end(), [&](const QString& w) { return theirs.contains(w); });
    if (!words.isEmpty() && shared * 2 >= words.size()) near.append({double(shared) / double(words.size()), product});
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QJsonArray matches;
  for (qsizetype i = 0; i < std::min<qsizetype>(3, near.size()); ++i) matches.append(matchOption(near[i].second));
  item.insert(QStringLiteral("matches"), matches);
  item.insert(QStringLiteral("confidence"), matches.isEmpty() ? 0.0 : 0.45 + 0.3 * near.first().first);
  return item;
}

QJsonObject analysePhoto(RouteContext& ctx, const MultipartPart& part, int index) {
  qint64 sum = 0;
  for (const char c : part.data) sum += quint8(c);
  const int mean = part.data.isEmpty() ? 0 : int(sum / part.data.size());
  const QList<QJsonObject> products = ctx.store().all(kProducts);
  const QJsonObject product = products.isEmpty() ? QJsonObject() : products.at(mean % products.size());
  return QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1-1").arg(index)},
                     {QStringLiteral("detectedName"), product.value(QStringLiteral("name"))},
                     {QStringLiteral("productId"), product.value(QStringLiteral("id"))},
                     {QStringLiteral("productName"), product.value(QStringLiteral("name"))},
                     {QStringLiteral("confidence"), 0.85},
                     {QStringLiteral("matches"), QJsonArray{matchOption(product)}},
                     {QStringLiteral("boundingBox"), QJsonObject{{"x", 0.1}, {"y", 0.2}, {"width", 0.3}, {"height", 0.4}}},
                     {QStringLiteral("box_2d"), QJsonArray{200, 100, 600, 400}}};
}

HttpResponse analyse(RouteContext& ctx) {
  const MultipartPart* source = ctx.formPart(QStringLiteral("sourceType"));
  if (!source) return failure(400, QStringLiteral("نوع منبع لازم است."));
  QJsonArray items;
  int index = 0;
  for (const MultipartPart& part : ctx.form()) {
    if (part.name != QLatin1String("images")) continue;
    ctx.store().insert(kFiles, QJsonObject{{QStringLiteral("fileName"), part.fileName}, {QStringLiteral("bytes"), qint64(part.data.size())}});
    items.append(analysePhoto(ctx, part, index++));
  }
  if (index == 0) {
    const MultipartPart* rows = ctx.formPart(QStringLiteral("rowsJson"));
    if (!rows) return failure(400, QStringLiteral("ردیفی برای تحلیل نیامد."));
    for (const QJsonValue& v : QJsonDocument::fromJson(rows->data).array())
      if (v.isObject()) items.append(analyseRow(ctx, v.toObject()));
  }
  return ok(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("source"), QString::fromUtf8(source->data)}});
}

}  // namespace

void registerProductImportRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/AiProductMatch/status"), [](RouteContext&) {
    return ok(QJsonObject{{QStringLiteral("available"), true}, {QStringLiteral("provider"), QStringLiteral("Brivel AI")}});
  });
  routes.api.post(QStringLiteral("/api/Seller/AiProductMatch/analyze"), analyse);
}

}  // namespace brivel::backend
