// Identities (name, picture, approval) of the signed-in user's own store, driver profile and
// service centre, and the seller's update of its store. A record of another account is answered like a missing one.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

namespace brivel::backend {
namespace {

const QString kNoProfile = QStringLiteral("مشخصات این پنل پیدا نشد.");

qint64 asId(const QJsonValue& v) { return v.isDouble() ? static_cast<qint64>(v.toDouble()) : v.toString().trimmed().toLongLong(); }

bool ownedBy(const QJsonObject& row, const QJsonObject& account) {
  return asId(row.value(QStringLiteral("userId"))) == asId(account.value(QStringLiteral("userId")));
}

RouteHandler ownRecord(const QString& collection) {
  return [collection](RouteContext& ctx) {
    const auto row = ctx.store().first(collection, [&](const QJsonObject& r) { return ownedBy(r, ctx.account()); });
    return row ? ok(*row) : failure(404, kNoProfile);
  };
}

RouteHandler recordById(const QString& collection) {
  return [collection](RouteContext& ctx) {
    const auto row = ctx.store().byId(collection, ctx.param(QStringLiteral("id")).toLongLong());
    return row && ownedBy(*row, ctx.account()) ? ok(*row) : failure(404, kNoProfile);
  };
}

// The seller's own store takes what is sent; its id and owner stay as they are.
HttpResponse updateOwnStore(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QStringLiteral("id")));
  const auto row = ctx.store().byId(QStringLiteral("stores"), id);
  if (!row || !ownedBy(*row, ctx.account())) return failure(404, kNoProfile);
  QJsonObject patch = body;
  patch.remove(QStringLiteral("id"));
  patch.remove(QStringLiteral("userId"));
  ctx.store().update(QStringLiteral("stores"), id, patch);
  return ok(*ctx.store().byId(QStringLiteral("stores"), id), QStringLiteral("فروشگاه ذخیره شد."));
}

// Centres the account works in as one of their users, as a page of rows.
HttpResponse centresOfUser(RouteContext& ctx) {
  if (ctx.hasQuery(QStringLiteral("CompanionId"))) return companionTeam(ctx);
  const qint64 userId = asId(ctx.account().value(QStringLiteral("userId")));
  QJsonArray list;
  for (const QJsonObject& row : ctx.store().all(QStringLiteral("companions"))) {
    for (const QJsonValue& member : row.value(QStringLiteral("users")).toArray()) {
      if (asId(member) == userId) list.append(row);
    }
  }
  return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("totalCount"), int(list.size())}});
}

}  // namespace

void registerProfileIdentityRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/Store"), ownRecord(QStringLiteral("stores")));
  routes.api.get(QStringLiteral("/api/Seller/Store/{id}"), recordById(QStringLiteral("stores")));
  routes.api.put(QStringLiteral("/api/Seller/Store"), updateOwnStore);
  routes.api.get(QStringLiteral("/api/Driver/Driver"), ownRecord(QStringLiteral("drivers")));
  routes.api.get(QStringLiteral("/api/Driver/Driver/{id}"), recordById(QStringLiteral("drivers")));
  routes.api.get(QStringLiteral("/api/Companion/Companion"), ownRecord(QStringLiteral("companions")));
  routes.api.get(QStringLiteral("/api/Companion/Companion/{id}"), recordById(QStringLiteral("companions")));
  routes.api.get(QStringLiteral("/api/Companion/CompanionUser"), centresOfUser);
}

}  // namespace brivel::backend
