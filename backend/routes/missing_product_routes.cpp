// The store's reports of products the catalogue lacks ("/api/Seller/MissingProduct"): list,
// report by name (a name whose compact key the store already reported is "alreadyKnown"), update,
// delete, send for review (refused without a name or a picture) and up to five pictures each,
// kept on the file host. A store reaches only its own reports. The picture enhancement answers a
// PNG of the picture on a white square.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace brivel::backend {
namespace {

// Keeps each report as one row of a collection, with its list of pictures inside the row and the
// picture bytes in the file storage. Handlers that take a report's id pass through ownReport
// first, so an unknown id and another store's report get the same 404. A report begins as "draft",
// gains fields through update and pictures through addPicture, and becomes "submitted" through
// submit. These handlers answer with the row read again from the store, so the client sees what
// was kept. enhance stands apart: it converts an uploaded image and touches no report.
const QString kMissing = QStringLiteral("missing_products");
const QString kNotFound = QStringLiteral("محصول پیدا نشد.");
constexpr int kPictureLimit = 5;

// Ids come as JSON numbers or as text. A missing, null or unreadable one gives 0, which the
// callers treat as no id.
qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// Gives 0 for an account without a store, so callers check for a value of at least 1 before they
// compare it with a row.
qint64 storeOf(RouteContext& ctx) { return asId(ctx.account().value(QStringLiteral("storeId"))); }

// The name with yeh, kaf, joiners, digits and blanks unified: one product however it is typed.
QString compactKey(QString text) {
  text.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9)).replace(QChar(0x200C), QLatin1Char(' '));
  text = text.toLower();
  // Persian and Arabic-Indic digits become ASCII by their offset in the block: U+06F5 minus U+06F0
  // is 5, which gives '5'.
  for (QChar& c : text) {
    if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9) c = QChar('0' + (c.unicode() - 0x06F0));
    else if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) c = QChar('0' + (c.unicode() - 0x0660));
  }
  // Blanks go altogether, including those that replaced joiners above: "Dry Food 2 KG" and
  // "dryfood 2kg" both end as "dryfood2kg".
  text.remove(QRegularExpression(QStringLiteral("\\s+")));
  return text;
}

std::optional<QJsonObject> ownReport(RouteContext& ctx, qint64 id) {
  const std::optional<QJsonObject> row = ctx.store().byId(kMissing, id);
  // The test for a store below 1 is not redundant: an account without a store and a row without a
  // "storeId" both read as 0 and would otherwise match.
  if (!row || storeOf(ctx) < 1 || asId(row->value(QStringLiteral("storeId"))) != storeOf(ctx)) return std::nullopt;
  return row;
}

QList<QJsonObject> reportsOf(RouteContext& ctx) {
  const qint64 store = storeOf(ctx);
  return ctx.store().where(kMissing, [&](const QJsonObject& r) { return store > 0 && asId(r.value(QStringLiteral("storeId"))) == store; });
}

HttpResponse list(RouteContext& ctx) {
  QJsonArray items;
  const int size = ctx.queryInt(QStringLiteral("pageSize"), 20);
  for (const QJsonObject& row : reportsOf(ctx)) {
    // Tested before appending, so a size of 0 answers no rows.
    if (items.size() >= size) break;
    items.append(row);
  }
  return ok(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), items.size()}});
}

// Takes a batch of drafts and answers two counts. Entries without a name are skipped and appear in
// neither.
HttpResponse report(RouteContext& ctx) {
  if (storeOf(ctx) < 1) return failure(403, text::forbidden);
  const QJsonValue items = ctx.body().value(QStringLiteral("items"));
  if (!items.isArray()) return failure(400, text::badBody);
  int created = 0;
  int known = 0;
  for (const QJsonValue& v : items.toArray()) {
    const QJsonObject draft = v.toObject();
    const QString name = draft.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty()) continue;
    const QString key = compactKey(name);
    // Read again for each entry so that rows inserted earlier in the same batch count as well: two
    // spellings of one new name in a single request give created 1 and alreadyKnown 1.
    const QList<QJsonObject> same = reportsOf(ctx);
    if (std::any_of(same.begin(), same.end(), [&](const QJsonObject& r) { return compactKey(r.value(QStringLiteral("name")).toString()) == key; })) {
      ++known;
      continue;
    }
    // The store comes from the account and not from the draft, so a client cannot file a report
    // for another store. A draft without "source" yields an undefined value, which QJsonObject
    // does not keep.
    QJsonObject row{{QStringLiteral("storeId"), storeOf(ctx)}, {QStringLiteral("name"), name}, {QStringLiteral("status"), QStringLiteral("draft")},
                    {QStringLiteral("source"), draft.value(QStringLiteral("source"))}, {QStringLiteral("pictures"), QJsonArray()}};
    for (const char* k : {"brand", "packageSize"})
      if (draft.contains(QLatin1String(k))) row.insert(QLatin1String(k), draft.value(QLatin1String(k)));
    ctx.store().insert(kMissing, row);
    ++created;
  }
  return ok(QJsonObject{{QStringLiteral("created"), created}, {QStringLiteral("alreadyKnown"), known}});
}

HttpResponse update(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  // The id travels in the body here, not in the path as for the other handlers of a single report.
  const qint64 id = asId(body.value(QStringLiteral("id")));
  const std::optional<QJsonObject> row = ownReport(ctx, id);
  if (!row) return failure(404, kNotFound);
  // The name is required on every update, even one that changes only the price. A name sent as a
  // number reads as empty and is refused too.
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(400, QStringLiteral("نام محصول لازم است."));
  QJsonObject patch;
  // Inserting an undefined value stores no key, so fields the client left out do not enter the
  // patch. A field sent as null does enter it.
  for (const char* k : {"name", "brand", "packageSize", "description", "price", "quantity"}) patch.insert(QLatin1String(k), body.value(QLatin1String(k)));
  ctx.store().update(kMissing, id, patch);
  return ok(*ctx.store().byId(kMissing, id), QStringLiteral("ذخیره شد."));
}

HttpResponse remove(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  if (!ownReport(ctx, id)) return failure(404, kNotFound);
  ctx.store().remove(kMissing, id);
  return ok(QJsonValue::Null, QStringLiteral("حذف شد."));
}

// The current status is not consulted, so a report can be sent again whatever became of it before.
HttpResponse submit(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  const std::optional<QJsonObject> row = ownReport(ctx, id);
  if (!row) return failure(404, kNotFound);
  if (row->value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(400, QStringLiteral("نام محصول را وارد کنید."));
  // Either form of picture is enough: an entry in the list, or a "pictureUrl" on the row itself,
  // which the handlers here read but do not write.
  if (row->value(QStringLiteral("pictures")).toArray().isEmpty() && row->value(QStringLiteral("pictureUrl")).toString().isEmpty())
    return failure(400, QStringLiteral("یک تصویر برای محصول اضافه کنید."));
  // The reason of an earlier rejection is cleared together with the status change, so it does not
  // linger on a report that is waiting again.
  ctx.store().update(kMissing, id, QJsonObject{{QStringLiteral("status"), QStringLiteral("submitted")}, {QStringLiteral("rejectionReason"), QJsonValue::Null}});
  return ok(*ctx.store().byId(kMissing, id), QStringLiteral("برای بررسی ارسال شد."));
}

HttpResponse addPicture(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  const std::optional<QJsonObject> row = ownReport(ctx, id);
  if (!row) return failure(404, kNotFound);
  const MultipartPart* image = ctx.formPart(QStringLiteral("image"));
  if (!image || image->data.isEmpty()) return failure(400, QStringLiteral("تصویر لازم است."));
  QJsonArray pictures = row->value(QStringLiteral("pictures")).toArray();
  // Checked before the file is stored, so a refused sixth picture leaves no bytes behind.
  if (pictures.size() >= kPictureLimit) return failure(400, QStringLiteral("هر محصول حداکثر ۵ تصویر دارد."));
  // Ids come from a counter in the row, not from the length of the list, so a deleted picture's id
  // is not handed out again. Without a counter the first is id * 100 + 1: report 7 starts at 701
  // and then stores 702 as the next.
  qint64 next = asId(row->value(QStringLiteral("nextPictureId")));
  if (next < 1) next = id * 100 + 1;
  const QString path = QStringLiteral("missing/%1/%2.%3").arg(id).arg(next).arg(image->fileName.section(QLatin1Char('.'), -1));
  ctx.state().files.put(path, image->data, image->contentType);
  pictures.append(QJsonObject{{QStringLiteral("pictureId"), next}, {QStringLiteral("pictureUrl"), QStringLiteral("/files/") + path},
                              {QStringLiteral("fileName"), image->fileName}});
  // The list and the counter are written in one update; a counter left behind would give the next
  // picture the same id.
  ctx.store().update(kMissing, id, QJsonObject{{QStringLiteral("pictures"), pictures}, {QStringLiteral("nextPictureId"), next + 1}});
  return ok(*ctx.store().byId(kMissing, id), QStringLiteral("تصویر ذخیره شد."));
}

HttpResponse deletePicture(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  const qint64 pictureId = ctx.param(QStringLiteral("pictureId")).toLongLong();
  const std::optional<QJsonObject> row = ownReport(ctx, id);
  if (!row) return failure(404, kNotFound);
  QJsonArray kept;
  bool found = false;
  for (const QJsonValue& p : row->value(QStringLiteral("pictures")).toArray()) {
    if (asId(p.toObject().value(QStringLiteral("pictureId"))) == pictureId) {
      found = true;
      // Drops the 7 characters of "/files/" that addPicture put in front, which leaves the key of
      // the file storage: "/files/missing/7/701.jpg" becomes "missing/7/701.jpg".
      ctx.state().files.remove(p.toObject().value(QStringLiteral("pictureUrl")).toString().mid(7));
    } else {
      kept.append(p);
    }
  }
  // When nothing matched, no file was removed in the loop and the row stays untouched.
  if (!found) return failure(404, QStringLiteral("تصویر پیدا نشد."));
  ctx.store().update(kMissing, id, QJsonObject{{QStringLiteral("pictures"), kept}});
  return ok(*ctx.store().byId(kMissing, id), QStringLiteral("تصویر حذف شد."));
}

// The picture on a white 1024 square, the product filling 86 % of it, as PNG.
HttpResponse enhance(RouteContext& ctx) {
  const MultipartPart* image = ctx.formPart(QStringLiteral("image"));
  if (!image || image->data.isEmpty()) return failure(400, QStringLiteral("تصویر لازم است."));
  QBuffer buffer;
  buffer.setData(image->data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size is read before the pixels are decoded, so an oversized picture is refused before
  // memory for it is taken. A format that cannot tell its size beforehand is refused as well.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > 8000 || size.height() > 8000) return failure(400, QStringLiteral("تصویر خوانده نشد."));
  const QImage picture = reader.read();
  if (picture.isNull()) return failure(400, QStringLiteral("تصویر خوانده نشد."));
  // This format has no alpha channel, so transparent parts of the picture come out white.
  QImage square(1024, 1024, QImage::Format_RGB32);
  square.fill(Qt::white);
  {
    // The block ends the painter before the square is saved below.
    QPainter p(&square);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // 880.64 is 86 % of 1024. The smaller ratio keeps the proportions and fits both sides: 2000 x
    // 1000 gives 0.44032, so 880.64 x 440.32 drawn at (71.68, 291.84). Pictures smaller than that
    // are enlarged.
    const double scale = std::min(880.64 / picture.width(), 880.64 / picture.height());
    const double w = picture.width() * scale;
    const double h = picture.height() * scale;
    p.drawImage(QRectF((1024 - w) / 2, (1024 - h) / 2, w, h), picture);
  }
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  square.save(&out, "PNG");
  return HttpResponse::bytes(200, png, "image/png");
}

}  // namespace

void registerMissingProductRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/MissingProduct"), list);
  routes.api.post(QStringLiteral("/api/Seller/MissingProduct"), report);
  routes.api.put(QStringLiteral("/api/Seller/MissingProduct"), update);
  routes.api.del(QStringLiteral("/api/Seller/MissingProduct/{id}"), remove);
  routes.api.post(QStringLiteral("/api/Seller/MissingProduct/{id}/submit"), submit);
  routes.api.post(QStringLiteral("/api/Seller/MissingProduct/{id}/picture"), addPicture);
  routes.api.del(QStringLiteral("/api/Seller/MissingProduct/{id}/picture/{pictureId}"), deletePicture);
  routes.api.post(QStringLiteral("/api/Seller/ProductImage/Enhance"), enhance);
}

}  // namespace brivel::backend
