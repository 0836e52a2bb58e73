// General look-ups (provinces, cities, neighbourhoods, species, code groups) and the picture
// upload, which the file host and the API host both accept.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace brivel::backend {
namespace {

// The upload limit of the real file host; a larger picture is refused with 413.
constexpr qsizetype kMaxPictureBytes = 15 * 1024 * 1024;

const QString kNoPicture = QStringLiteral("فایل تصویر ارسال نشد.");
const QString kPictureTooLarge = QStringLiteral("حجم تصویر بیشتر از حد مجاز است.");
const QString kPictureSaved = QStringLiteral("تصویر ذخیره شد.");

qint64 asId(const QJsonValue& value) {
  if (value.isDouble()) return static_cast<qint64>(value.toDouble());
  return value.toString().trimmed().toLongLong();
}

QList<QJsonObject> sortedById(QList<QJsonObject> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) < Store::idOf(b); });
  return rows;
}

// Rows of `collection` whose `rowKey` equals the query value under `queryKey`; none without one.
HttpResponse childrenOf(RouteContext& ctx, const QString& collection, const QString& queryKey, const QString& rowKey,
                        int defaultPageSize) {
  const qint64 parent = ctx.query(queryKey).trimmed().toLongLong();
  const QList<QJsonObject> rows = ctx.store().where(collection, [&](const QJsonObject& row) {
    return parent > 0 && asId(row.value(rowKey)) == parent;
  });
  return ok(pageOf(sortedById(rows), ctx, defaultPageSize));
}

HttpResponse everyRow(RouteContext& ctx, const QString& collection, int defaultPageSize) {
  return ok(pageOf(sortedById(ctx.store().all(collection)), ctx, defaultPageSize));
}

// Code groups by their label ("Store_Type"), inactive rows included: the client filters them.
HttpResponse codes(RouteContext& ctx) {
  const QString group = ctx.query(QStringLiteral("codeGroupLabel")).trimmed();
  const QList<QJsonObject> rows = ctx.store().where(QStringLiteral("codes"), [&](const QJsonObject& row) {
    return row.value(QStringLiteral("codeGroupLabel")).toString().compare(group, Qt::CaseInsensitive) == 0;
  });
  return ok(pageOf(sortedById(rows), ctx, 20));
}

// The stored name never comes from the client's file name beyond a known picture ending, so an
// upload cannot choose where on the file host it lands.
QString pictureExtension(const QString& fileName) {
  static const QSet<QString> known = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp")};
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  return known.contains(suffix) ? suffix : QStringLiteral("bin");
}

HttpResponse uploadPicture(RouteContext& ctx) {
  const MultipartPart* part = ctx.formPart(QStringLiteral("PictureFile"));
  if (!part || part->data.isEmpty()) return failure(400, kNoPicture);
  if (part->data.size() > kMaxPictureBytes) return failure(413, kPictureTooLarge);
  QJsonObject picture = ctx.store().insert(QStringLiteral("pictures"), QJsonObject{{QStringLiteral("name"), part->fileName},
                                                                                   {QStringLiteral("size"), qint64(part->data.size())},
                                                                                   {QStringLiteral("account"), ctx.accountName()},
                                                                                   {QStringLiteral("origin"), originName(ctx.origin())}});
  const qint64 id = Store::idOf(picture);
  const QString path = QStringLiteral("pictures/%1.%2").arg(id).arg(pictureExtension(part->fileName));
  ctx.state().files.put(path, part->data);
  ctx.store().update(QStringLiteral("pictures"), id, QJsonObject{{QStringLiteral("url"), QStringLiteral("/StaticFile/") + path}});
  return ok(QJsonObject{{QStringLiteral("id"), id}}, kPictureSaved);
}

}  // namespace

void registerLookupRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Common/State"), [](RouteContext& ctx) { return everyRow(ctx, QStringLiteral("states"), 20); });
  routes.api.get(QStringLiteral("/api/Common/City"),
                 [](RouteContext& ctx) { return childrenOf(ctx, QStringLiteral("cities"), QStringLiteral("StateId"), QStringLiteral("stateId"), 20); });
  routes.api.get(QStringLiteral("/api/Neighborhood"),
                 [](RouteContext& ctx) { return childrenOf(ctx, QStringLiteral("neighborhoods"), QStringLiteral("CityId"), QStringLiteral("cityId"), 20); });
  routes.api.get(QStringLiteral("/api/Pet"), [](RouteContext& ctx) { return everyRow(ctx, QStringLiteral("pets"), 20); });
  routes.api.get(QStringLiteral("/api/EndUser/Code"), codes);
  routes.file.post(QStringLiteral("/api/PictureUpload"), uploadPicture);
  routes.api.post(QStringLiteral("/api/PictureUpload"), uploadPicture);
}

}  // namespace brivel::backend
