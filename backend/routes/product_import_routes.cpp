// The smart import's stand-in: the matching service's status ("/api/Seller/AiProductMatch/status")
// and the analysis ("/analyze").
//
// Stock rows are matched against the catalogue by their folded name (letters unified, marks and
// punctuation dropped, spaces collapsed): the same name is `matched`; names sharing at least half
// of the row's words give up to three suggestions (`ambiguous`); none gives nothing (`missing`); a
// name with "؟" is one the service could not finish ("catalogMatchFailed"). A row without a price
// carries an issue. A photo that decodes is answered by its mean colour's strongest channel: red
// shows a shelf of every kind (in the catalogue, near names, missing, not determined), green two
// products of the catalogue, blue two products it lacks, a grey one nothing; boxes come as objects
// and as "box_2d" (0..1000, top, left, bottom, right) in turn. Bytes that are no picture get one
// candidate picked by their mean byte, with both forms of its box. Every part's file name is
// logged in "ai_product_match_files".
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QJsonArray>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace brivel::backend {
namespace {

// Read by full scans here, never written; the files collection below gets one row per image part.
const QString kProducts = QStringLiteral("catalog_products");
const QString kFiles = QStringLiteral("ai_product_match_files");

// Both sides of a comparison must pass through this, or equal names stop matching. Marks turn into
// spaces before simplified() collapses the runs, so "Cat-Food (2)" becomes "cat food 2". The first
// line maps Arabic yeh and kaf to their Persian forms and the zero-width non-joiner to a space.
QString foldedName(QString text) {
  text.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9)).replace(QChar(0x200C), QLatin1Char(' '));
  static const QRegularExpression marks(QStringLiteral("[\"'«»،,;:؛()\\[\\]{}.\\-_/\\\\]"));
  text.replace(marks, QStringLiteral(" "));
  return text.simplified().toLower();
}

QJsonObject matchOption(const QJsonObject& product) {
  return QJsonObject{{QStringLiteral("productId"), product.value(QStringLiteral("id"))}, {QStringLiteral("name"), product.value(QStringLiteral("name"))}};
}

// Answers at the first product whose folded name equals the row's; near names collected until then
// are dropped. Without an equal name the best near ones become suggestions, and no productId is
// set.
QJsonObject analyseRow(RouteContext& ctx, const QJsonObject& row) {
  const QString name = row.value(QStringLiteral("name")).toString();
  // A key the row lacks gives an undefined value, which QJsonObject leaves out, so the answer
  // lacks that key too.
  QJsonObject item{{QStringLiteral("rowId"), row.value(QStringLiteral("rowId"))},
                   {QStringLiteral("detectedName"), name},
                   {QStringLiteral("externalCode"), row.value(QStringLiteral("externalCode"))},
                   {QStringLiteral("price"), row.value(QStringLiteral("price"))},
                   {QStringLiteral("quantity"), row.value(QStringLiteral("quantity"))}};
  QJsonArray issues;
  // An explicit null and an absent key both count as no price; a price of 0 raises no issue.
  if (row.value(QStringLiteral("price")).isNull() || row.value(QStringLiteral("price")).isUndefined())
    issues.append(QStringLiteral("قیمت این ردیف در فایل نیامده است."));
  item.insert(QStringLiteral("issues"), issues);
  // Returns before the catalogue is read, so such an item has no "matches" key at all, unlike a
  // missing product, whose list is empty.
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
    // Counts the row's words, not the product's, so extra words in a long product name cost
    // nothing. A row of four words sharing two passes (2 * 2 >= 4) with a score of 0.5.
    const qsizetype shared = std::count_if(words.begin(), words.end(), [&](const QString& w) { return theirs.contains(w); });
    // The empty check comes first: a name of nothing but marks has no words, would pass 0 >= 0 and
    // then divide by zero.
    if (!words.isEmpty() && shared * 2 >= words.size()) near.append({double(shared) / double(words.size()), product});
  }
  // Stable, so products with equal scores keep the store's order and the three suggestions stay
  // the same between runs.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QJsonArray matches;
  for (qsizetype i = 0; i < std::min<qsizetype>(3, near.size()); ++i) matches.append(matchOption(near[i].second));
  item.insert(QStringLiteral("matches"), matches);
  // Scores run from 0.5 to 1, so suggestions get 0.6 to 0.75, below the 0.93 of an equal name.
  // near.first() is read only when there are matches, and so when `near` has entries.
  item.insert(QStringLiteral("confidence"), matches.isEmpty() ? 0.0 : 0.45 + 0.3 * near.first().first);
  return item;
}

enum class ShelfKind { mixed, inCatalogue, lacking, empty, notAPicture };

// Shrinks the picture to 16 by 16 pixels and compares the channel sums, so the cost of the loop
// does not grow with the photo.
ShelfKind shelfKindOf(const QByteArray& bytes) {
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) return ShelfKind::notAPicture;
  const QImage small = image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  qint64 r = 0, g = 0, b = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      const QRgb px = small.pixel(x, y);
      r += qRed(px), g += qGreen(px), b += qBlue(px);
    }
  const qint64 top = std::max({r, g, b}), low = std::min({r, g, b});
  // The sums cover 256 pixels, so the limit of 40 per pixel is scaled up to 10240 rather than
  // dividing the sums. Means of 120, 100 and 90 differ by 30 and count as grey; 200, 100 and 90
  // differ by 110 and go on to the channel choice.
  if ((top - low) < 40 * qint64(small.width()) * small.height()) return ShelfKind::empty;
  // On a tie red wins over green, and green over blue.
  return top == r ? ShelfKind::mixed : top == g ? ShelfKind::inCatalogue : ShelfKind::lacking;
}

// Gives an empty object when no product has the id.
QJsonObject productById(RouteContext& ctx, qint64 id) {
  for (const QJsonObject& product : ctx.store().all(kProducts))
    if (product.value(QStringLiteral("id")).toInteger() == id) return product;
  return {};
}

// Builds the fixed items for a kind first, then numbers and places them in one loop, so a new kind
// needs no boxes of its own. Products 3001 and 3007 have to be in the catalogue for their items to
// carry a name and id.
QList<QJsonObject> shelfItems(RouteContext& ctx, ShelfKind kind, int index) {
  const auto matched = [&](qint64 id) {
    const QJsonObject product = productById(ctx, id);
    return QJsonObject{{QStringLiteral("detectedName"), product.value(QStringLiteral("name"))},
                       {QStringLiteral("productId"), product.value(QStringLiteral("id"))},
                       {QStringLiteral("productName"), product.value(QStringLiteral("name"))},
                       {QStringLiteral("confidence"), 0.9},
                       {QStringLiteral("matches"), QJsonArray{matchOption(product)}}};
  };
  const auto lacking = [](const QString& name, double confidence) {
    return QJsonObject{{QStringLiteral("detectedName"), name}, {QStringLiteral("confidence"), confidence}, {QStringLiteral("matches"), QJsonArray{}}};
  };
  QList<QJsonObject> items;
  switch (kind) {
    case ShelfKind::mixed:
      items = {matched(3001),
               QJsonObject{{QStringLiteral("detectedName"), QStringLiteral("غذای خشک بالغ")},
                           {QStringLiteral("confidence"), 0.55},
                           {QStringLiteral("matches"), QJsonArray{matchOption(productById(ctx, 3001)), matchOption(productById(ctx, 3007))}}},
               lacking(QStringLiteral("تشویقی کنجدی مرغ عشق"), 0.8),
               QJsonObject{{QStringLiteral("detectedName"), QStringLiteral("بسته بی‌برچسب")},
                           {QStringLiteral("confidence"), 0.2},
                           {QStringLiteral("catalogMatchFailed"), true}}};
      break;
    case ShelfKind::inCatalogue: items = {matched(3001), matched(3007)}; break;
    case ShelfKind::lacking: items = {lacking(QStringLiteral("تشویقی کنجدی مرغ عشق"), 0.7), lacking(QStringLiteral("ظرف آب همستر"), 0.75)}; break;
    case ShelfKind::empty:
    case ShelfKind::notAPicture: break;
  }
  // Side by side along the shelf, each a fifth of the width.
  for (int i = 0; i < items.size(); ++i) {
    QJsonObject& item = items[i];
    // `index` is the photo's place in the upload, which keeps ids apart between photos: the second
    // item of the first photo is "s0-2".
    item.insert(QStringLiteral("id"), QStringLiteral("s%1-%2").arg(index).arg(i + 1));
    // Lefts are 0.04, 0.28, 0.52 and 0.76, so four boxes end at 0.96. A fifth would start at 1.0,
    // outside the picture.
    const double left = 0.04 + 0.24 * i;
    if (i % 2 == 0)
      item.insert(QStringLiteral("boundingBox"), QJsonObject{{"x", left}, {"y", 0.3}, {"width", 0.2}, {"height", 0.4}});
    else
      item.insert(QStringLiteral("box_2d"), QJsonArray{300, qRound(left * 1000), 700, qRound((left + 0.2) * 1000)});
  }
  return items;
}

// The same bytes give the same product as long as the catalogue is unchanged. Bytes 10, 20 and 33
// have the mean 21, which picks index 5 of 8 products.
QJsonObject analysePhoto(RouteContext& ctx, const MultipartPart& part, int index) {
  qint64 sum = 0;
  // char may be signed; without the cast, bytes from 128 up would count as negative and could make
  // the index below negative.
  for (const char c : part.data) sum += quint8(c);
  const int mean = part.data.isEmpty() ? 0 : int(sum / part.data.size());
  const QList<QJsonObject> products = ctx.store().all(kProducts);
  // The empty check also keeps the remainder from dividing by zero.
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

// Images take precedence: "rowsJson" is read only when the form has no "images" part. "sourceType"
// must be present in both cases and is echoed back as "source".
HttpResponse analyse(RouteContext& ctx) {
  const MultipartPart* source = ctx.formPart(QStringLiteral("sourceType"));
  if (!source) return failure(400, QStringLiteral("نوع منبع لازم است."));
  QJsonArray items;
  int index = 0;
  for (const MultipartPart& part : ctx.form()) {
    if (part.name != QLatin1String("images")) continue;
    // Logged before decoding, so a part that is no picture is recorded as well.
    ctx.store().insert(kFiles, QJsonObject{{QStringLiteral("fileName"), part.fileName}, {QStringLiteral("bytes"), qint64(part.data.size())}});
    const ShelfKind kind = shelfKindOf(part.data);
    if (kind == ShelfKind::notAPicture)
      items.append(analysePhoto(ctx, part, index));
    else
      for (const QJsonObject& item : shelfItems(ctx, kind, index)) items.append(item);
    // Counts image parts alone, so other form fields leave no gaps in the item ids, and zero
    // afterwards means no image came.
    ++index;
  }
  if (index == 0) {
    const MultipartPart* rows = ctx.formPart(QStringLiteral("rowsJson"));
    if (!rows) return failure(400, QStringLiteral("ردیفی برای تحلیل نیامد."));
    // Text that is not a JSON array yields an empty array, so the answer is then a success with no
    // items. Entries that are not objects are skipped.
    for (const QJsonValue& v : QJsonDocument::fromJson(rows->data).array())
      if (v.isObject()) items.append(analyseRow(ctx, v.toObject()));
  }
  return ok(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("source"), QString::fromUtf8(source->data)}});
}

}  // namespace

void registerProductImportRoutes(const Routes& routes) {
  // A fixed answer that looks at neither the store nor the account.
  routes.api.get(QStringLiteral("/api/Seller/AiProductMatch/status"), [](RouteContext&) {
    return ok(QJsonObject{{QStringLiteral("available"), true}, {QStringLiteral("provider"), QStringLiteral("Brivel AI")}});
  });
  routes.api.post(QStringLiteral("/api/Seller/AiProductMatch/analyze"), analyse);
}

}  // namespace brivel::backend
