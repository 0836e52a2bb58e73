// The driver's own account: the profile's save. What is sent is stored over the record as it
// stands (keys not sent stay); the id, the owner and the two flags are the server's. Every save
// sends the account back for review, which the request status tells.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

namespace brivel::backend {
namespace {

const QString kDrivers = QStringLiteral("drivers");

HttpResponse saveDriverProfile(RouteContext& ctx) {
  const QJsonValue driverId = ctx.account().value(QStringLiteral("driverId"));
  const qint64 id = driverId.isDouble() ? qint64(driverId.toDouble()) : driverId.toString().toLongLong();
  const std::optional<QJsonObject> driver = id > 0 ? ctx.store().byId(kDrivers, id) : std::nullopt;
  if (!driver) return failure(403, QStringLiteral("حساب راننده پیدا نشد."));
  QJsonObject patch = ctx.body();
  for (const char* key : {"id", "userId", "approved", "active", "adminDetail", "statusName", "status"}) patch.remove(QLatin1String(key));
  if (patch.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(400, QStringLiteral("نام راننده خالی است."));
  patch.insert(QStringLiteral("statusName"), QStringLiteral("در انتظار بازبینی"));
  ctx.store().update(kDrivers, id, patch);
  return ok(*ctx.store().byId(kDrivers, id));
}

}  // namespace

void registerDriverAccountRoutes(const Routes& routes) { routes.api.put(QStringLiteral("/api/Driver/Driver"), saveDriverProfile); }

}  // namespace brivel::backend
