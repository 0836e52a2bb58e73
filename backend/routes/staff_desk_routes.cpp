// The staff desk's reserve lists: GET "/api/Operator/<Noun>Reserve" (pageIndex, pageSize from 1)
// lists the paid-or-not reserves of the account's "staffOf" venues of that role that the owner
// entrusted to it ("assigneeUserId"), newest first. The decisions, detail and completion are the
// operator routes of the role panels.
//
// The desk's seed rows ("staff_desk_<kind>_reserves") carry dates relative to the back end's
// clock ("@now+20m", "@now-3d+2h") and join the role's reserves, dates resolved, on the first list
// of any account, so the owner sees them too from then on.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace brivel::backend {
namespace {

struct DeskRole {
  const char* noun;
  const char* kind;
};
constexpr DeskRole kDeskRoles[] = {{"Clinic", "clinic"}, {"Coach", "coach"}, {"Groomer", "groomer"}};

constexpr qint64 kTehranOffsetSeconds = 3 * 3600 + 30 * 60;

qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// "@now" with signed offsets in minutes, hours or days, as Tehran wall clock without a zone.
QJsonValue resolved(const QJsonValue& value, qint64 nowMs) {
  const QString text = value.toString();
  if (!value.isString() || !text.startsWith(QLatin1String("@now"))) return value;
  qint64 seconds = 0;
  static const QRegularExpression part(QStringLiteral("([+-]\\d+)([mhd])"));
  for (auto it = part.globalMatch(text.mid(4)); it.hasNext();) {
    const auto m = it.next();
    const qint64 n = m.captured(1).toLongLong();
    const QChar unit = m.captured(2).at(0);
    seconds += n * (unit == QLatin1Char('m') ? 60 : unit == QLatin1Char('h') ? 3600 : 86400);
  }
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).addSecs(seconds + kTehranOffsetSeconds);
  return wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm:00"));
}

void adoptSeedRows(RouteContext& ctx, const DeskRole& r) {
  const QString seed = QStringLiteral("staff_desk_") + QLatin1String(r.kind) + QStringLiteral("_reserves");
  const QString table = QLatin1String(r.kind) + QStringLiteral("_reserves");
  const QList<QJsonObject> rows = ctx.store().all(seed);
  for (QJsonObject row : rows) {
    for (const char* key : {"doDate", "completedAt", "callEndDate", "ownerApprovalDeadline"})
      if (row.contains(QLatin1String(key))) row.insert(QLatin1String(key), resolved(row.value(QLatin1String(key)), ctx.nowMs()));
    ctx.store().remove(seed, Store::idOf(row));
    if (!ctx.store().byId(table, Store::idOf(row))) ctx.store().insert(table, row);
  }
}

HttpResponse listEntrusted(RouteContext& ctx, const DeskRole& r) {
  QList<qint64> venues;
  for (const QJsonValue& of : ctx.account().value(QStringLiteral("staffOf")).toArray())
    if (of.toObject().value(QStringLiteral("kind")).toString().compare(QLatin1String(r.noun), Qt::CaseInsensitive) == 0)
      venues.append(asId(of.toObject().value(QStringLiteral("id"))));
  if (venues.isEmpty()) return failure(403, text::forbidden);
  adoptSeedRows(ctx, r);
  const qint64 user = asId(ctx.account().value(QStringLiteral("userId")));
  const QString ownerKey = QLatin1String(r.kind) + QStringLiteral("Id");
  QList<QJsonObject> rows = ctx.store().where(QLatin1String(r.kind) + QStringLiteral("_reserves"), [&](const QJsonObject& row) {
    const QJsonValue venue = row.contains(QStringLiteral("venueId")) ? row.value(QStringLiteral("venueId")) : row.value(ownerKey);
    return venues.contains(asId(venue)) && asId(row.value(QStringLiteral("assigneeUserId"))) == user;
  });
  // The completion marks the row complete; the desk's list reads that as done.
  for (QJsonObject& row : rows)
    if (row.value(QStringLiteral("isComplete")).toBool()) row.insert(QStringLiteral("status"), 2);
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) > Store::idOf(b); });
  return ok(pageOf(rows, ctx, 20));
}

}  // namespace

void registerStaffDeskRoutes(const Routes& routes) {
  for (const DeskRole& role : kDeskRoles) {
    const DeskRole* r = &role;
    routes.api.get(QStringLiteral("/api/Operator/") + QLatin1String(r->noun) + QStringLiteral("Reserve"),
                   [r](RouteContext& ctx) { return listEntrusted(ctx, *r); });
  }
}

}  // namespace brivel::backend
