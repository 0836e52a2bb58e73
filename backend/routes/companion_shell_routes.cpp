// What the centre's shell reads besides the centre itself: the centre's types (whether it is a
// trainer) and one training school by id.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QJsonArray>
#include <QSet>

namespace brivel::backend {
namespace {

qint64 companionShellId(const QJsonValue& v) {
  if (v.isDouble()) return static_cast<qint64>(v.toDouble());
  return v.toString().trimmed().toLongLong();
}

// The types of the centre "CompanionId". A row that names its centre only inside "companion" is
// answered too, as the platform does, so the client has to skip another centre's rows itself.
HttpResponse companionTypes(RouteContext& ctx) {
  const qint64 centre = ctx.query(QStringLiteral("CompanionId")).trimmed().toLongLong();
  const bool availableOnly = ctx.query(QStringLiteral("Available")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  QJsonArray list;
  for (const QJsonObject& row : ctx.store().all(QStringLiteral("companion_types"))) {
    const QJsonValue owner = row.value(QStringLiteral("companionId"));
    if (!owner.isUndefined() && !owner.isNull() && companionShellId(owner) != centre) continue;
    if (availableOnly && row.value(QStringLiteral("available")) == QJsonValue(false)) continue;
    list.append(row);
  }
  return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("totalCount"), int(list.size())}});
}

// A school of the account's own provider or of one it is a member of; another's is refused.
HttpResponse schoolById(RouteContext& ctx) {
  const auto school = ctx.store().byId(QStringLiteral("schools"), ctx.param(QStringLiteral("id")).toLongLong());
  if (!school) return failure(404, QStringLiteral("مدرسه پیدا نشد."));
  QSet<qint64> providers;
  if (const qint64 own = companionShellId(ctx.account().value(QStringLiteral("providerId"))); own > 0) providers.insert(own);
  for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray())
    providers.insert(companionShellId(m.toObject().value(QStringLiteral("providerId"))));
  if (!providers.contains(companionShellId(school->value(QStringLiteral("providerId")))))
    return failure(403, QStringLiteral("دسترسی به این مدرسه ممکن نیست."));
  return ok(*school);
}

}  // namespace

std::optional<QJsonObject> setCompanionTypeAvailable(BackendState& state, const QJsonObject& request, QString* error) {
  const QJsonValue id = request.value(QStringLiteral("id"));
  const QJsonValue available = request.value(QStringLiteral("available"));
  if (!id.isDouble() || !available.isBool()) {
    *error = QStringLiteral("\"id\" (a number) and \"available\" (true or false) are required");
    return std::nullopt;
  }
  if (!state.store.update(QStringLiteral("companion_types"), id.toInteger(), {{QStringLiteral("available"), available}})) {
    *error = QStringLiteral("no centre type with this \"id\"");
    return std::nullopt;
  }
  return state.store.byId(QStringLiteral("companion_types"), id.toInteger());
}

void registerCompanionShellRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Companion/CompanionType"), companionTypes);
  routes.api.get(QStringLiteral("/api/Provider/School/{id}"), schoolById);
}

}  // namespace brivel::backend
