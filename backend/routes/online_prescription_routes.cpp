// The online prescription of a clinic reserve: read it (an empty one when none is stored) and
// replace it. Only the clinic's own reserve, and a write only for a paid, not cancelled one, of
// at most 4,000 characters and 10 pictures.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

namespace brivel::backend {
namespace {

// Both handlers work on one collection whose rows are found by the reserve they belong to, not by
// their own id. Each asks roleReserve for the reserve first and returns the refusal it filled in
// when there is none. The write checks the entire body before it touches the store, so a refused
// request changes nothing, then updates the reserve's row or inserts the first one. The read sends
// the row as the write left it.
const QString kPrescriptions = QStringLiteral("online_prescriptions");
const QString kLocked = QStringLiteral("نسخه فقط برای رزرو پرداخت‌شده و لغونشده نوشته می‌شود.");
const QString kTooLong = QStringLiteral("متن نسخه حداکثر ۴۰۰۰ نویسه است.");
const QString kTooMany = QStringLiteral("نسخه حداکثر ۱۰ تصویر دارد.");

// Takes an id sent as a number or as text, so 12 and " 12 " both give 12; anything else gives 0.
qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

std::optional<QJsonObject> stored(RouteContext& ctx, qint64 reserve) {
  return ctx.store().first(kPrescriptions, [&](const QJsonObject& row) { return asId(row.value(QStringLiteral("clinicReserveId"))) == reserve; });
}

HttpResponse read(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("clinicReserveId")).toLongLong();
  HttpResponse refusal;
  if (!roleReserve(ctx, QStringLiteral("clinic"), id, false, &refusal)) return refusal;
  const std::optional<QJsonObject> row = stored(ctx, id);
  // Carries the same three keys as a stored row, so a caller reads both cases alike.
  if (!row) return ok(QJsonObject{{QStringLiteral("clinicReserveId"), id}, {QStringLiteral("text"), QString()}, {QStringLiteral("pictures"), QJsonArray()}});
  return ok(*row);
}

HttpResponse write(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QStringLiteral("clinicReserveId")));
  HttpResponse refusal;
  const std::optional<QJsonObject> reserve = roleReserve(ctx, QStringLiteral("clinic"), id, false, &refusal);
  if (!reserve) return refusal;
  // A missing status reads as 0 and is refused like an unpaid one.
  if (reserve->value(QStringLiteral("status")).toInt() < 1 || reserve->value(QStringLiteral("isCancel")).toBool()) return failure(400, kLocked);
  const QString text = body.value(QStringLiteral("text")).toString();
  // QString counts UTF-16 units, so a character outside the basic plane, such as most emoji,
  // counts as two.
  if (text.size() > 4000) return failure(400, kTooLong);
  const QJsonArray ids = body.value(QStringLiteral("pictureIds")).toArray();
  // Counts the ids as sent, before the loop drops unusable ones: eleven entries are refused even
  // if one of them is 0.
  if (ids.size() > 10) return failure(400, kTooMany);
  QJsonArray pictures;
  for (const QJsonValue& v : ids) {
    const qint64 pictureId = asId(v);
    if (pictureId < 1) continue;
    QJsonObject picture{{QStringLiteral("pictureId"), pictureId}};
    // The first collection that has the id wins. An id found in neither is still kept, with its
    // pictureId and no url.
    for (const char* collection : {"pictures", "reserve_pictures"})
      if (const auto row = ctx.store().byId(QLatin1String(collection), pictureId)) {
        picture.insert(QStringLiteral("url"), row->value(QStringLiteral("url")));
        break;
      }
    pictures.append(picture);
  }
  const QJsonObject fields{{QStringLiteral("clinicReserveId"), id}, {QStringLiteral("text"), text}, {QStringLiteral("pictures"), pictures}};
  if (const std::optional<QJsonObject> row = stored(ctx, id))
    ctx.store().update(kPrescriptions, Store::idOf(*row), fields);
  else
    ctx.store().insert(kPrescriptions, fields);
  return ok(QJsonValue::Null, QStringLiteral("نسخه ذخیره شد."));
}

}  // namespace

void registerOnlinePrescriptionRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Provider/OnlinePrescription"), read);
  routes.api.put(QStringLiteral("/api/Provider/OnlinePrescription"), write);
}

}  // namespace brivel::backend
