// The boarding centres' writes: a centre created or changed (both put it back to the admins'
// review), switched on or off (only once approved) and deleted (not while a paid reserve is
// open); its species rate rows and gallery pictures added, changed and removed. Creating needs
// the boarding role, which seed/pansion_roles.json grants by provider.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

namespace brivel::backend {
namespace {

// These handlers share one ownership rule: the account's provider must be the centre's provider,
// and a species row or picture is reached through the centre it names. Each write checks that
// first and answers 404 for a missing record and for another provider's alike. Refusals by a
// business rule, such as an empty name or an open reserve, come back as status 200 with a failure
// envelope. Creating and changing a centre build their fields in the same helper, which clears
// approval and the active state, so switching on has to wait for a new approval.
const QString kWriteCentres = QStringLiteral("pansions");
const QString kWritePets = QStringLiteral("pansion_pets");
const QString kWritePictures = QStringLiteral("pansion_pictures");
const QString kWriteReserves = QStringLiteral("pansion_reserves");
const QString kWriteRoles = QStringLiteral("pansion_roles");
const QString kWriteMissing = QStringLiteral("پانسیون پیدا نشد.");
const QString kWriteRowMissing = QStringLiteral("ردیف پیدا نشد.");
const QString kNameRequired = QStringLiteral("نام پانسیون را وارد کنید.");
const QString kPaidReserveOpen = QStringLiteral("این پانسیون رزرو پرداخت\u200cشده\u200cی باز دارد و حذف نمی\u200cشود؛ اول رزروها را تمام یا لغو کنید.");
const QString kNotApproved = QStringLiteral("پانسیون هنوز تأیید نشده و فعال نمی\u200cشود.");
const QString kWriteSaved = QStringLiteral("ثبت شد.");

// Reads 7 and "7" as the same id; a missing or non-numeric value becomes 0, which callers treat as
// no id.
qint64 writeIdOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// Comes from the signed-in account and not from the body, so a request can't choose the provider
// it writes for.
qint64 writeProvider(RouteContext& ctx) { return writeIdOf(ctx.account().value(QStringLiteral("providerId"))); }

// Gives the centre only to its own provider. The provider < 1 test matters because a missing id
// reads as 0 on both sides: without it, an account with no provider would match a centre that has
// no providerId.
std::optional<QJsonObject> ownCentre(RouteContext& ctx, qint64 id) {
  const std::optional<QJsonObject> centre = ctx.store().byId(kWriteCentres, id);
  const qint64 provider = writeProvider(ctx);
  if (!centre || provider < 1 || writeIdOf(centre->value(QStringLiteral("providerId"))) != provider) return std::nullopt;
  return centre;
}

// The stored fields of a centre from the wizard's body, back in the admins' review queue.
QJsonObject centreFields(const QJsonObject& body) {
  // Only the keys listed here are copied, so a providerId, rating or approval sent in the body
  // never reaches the store through this function.
  QJsonObject out;
  // A key the body lacks yields an undefined value, and inserting that into a QJsonObject leaves
  // the key out instead of storing null.
  for (const char* key : {"name", "isDaycare", "isInfectious", "stateId", "cityId", "addressValue", "location", "discription", "pansionPrice", "schoolPrice",
                          "regulations", "openHour", "closeHour"})
    out.insert(QLatin1String(key), body.value(QLatin1String(key)));
  if (body.contains(QStringLiteral("pictureId"))) out.insert(QStringLiteral("pictureId"), body.value(QStringLiteral("pictureId")));
  // The address is kept under two names with the same value; change both together.
  out.insert(QStringLiteral("address"), body.value(QStringLiteral("addressValue")));
  // Approval and the active state each have two names. setCentreActive accepts either approval
  // flag, so leaving one of them true would let a changed centre be switched on without a new
  // review.
  for (const char* key : {"approve", "approved", "active", "isActive"}) out.insert(QLatin1String(key), false);
  out.insert(QStringLiteral("approvalValue"), QJsonValue::Null);
  return out;
}

HttpResponse createCentre(RouteContext& ctx) {
  const qint64 provider = writeProvider(ctx);
  if (provider < 1) return failure(403, text::forbidden);
  // The role belongs to the provider, not to a single account: one row with this providerId is
  // enough. The refusal sends a fixed key where the others send a sentence.
  if (!ctx.store().first(kWriteRoles, [&](const QJsonObject& r) { return writeIdOf(r.value(QStringLiteral("providerId"))) == provider; }))
    return failure(200, QStringLiteral("pansionneedsproviderrole"));
  const QJsonObject body = ctx.body();
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(200, kNameRequired);
  QJsonObject centre = centreFields(body);
  // Set after centreFields, from the account. These four fields are written at creation only;
  // updateCentre does not send them.
  centre.insert(QStringLiteral("providerId"), provider);
  centre.insert(QStringLiteral("showToSite"), false);
  centre.insert(QStringLiteral("rateAvg"), 0);
  centre.insert(QStringLiteral("reserveCount"), 0);
  const QJsonObject stored = ctx.store().insert(kWriteCentres, centre);
  // The id comes from the row that insert returns, since the new centre has none before that.
  return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, kWriteSaved);
}

HttpResponse updateCentre(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = writeIdOf(body.value(QStringLiteral("id")));
  // Ownership is tested before the name, so a foreign id gets 404 whatever else the body holds.
  if (!ownCentre(ctx, id)) return failure(404, kWriteMissing);
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(200, kNameRequired);
  ctx.store().update(kWriteCentres, id, centreFields(body));
  return ok(QJsonObject{{QStringLiteral("id"), id}}, kWriteSaved);
}

// A reserve blocks deletion when it is reserved and nothing marks it as ended. The flags and the
// status are both tested because they can differ: changeReserveStatus writes only statusId, so a
// reserve moved to 36 that way still has isCancel false, yet counts as closed here. 36 is
// cancelled and 48 is complete, the values pansion_routes.cpp names.
bool paidReserveOpen(const QJsonObject& r) {
  const int status = r.value(QStringLiteral("statusId")).toInt();
  return r.value(QStringLiteral("isReserved")).toBool() && !r.value(QStringLiteral("isCancel")).toBool() && !r.value(QStringLiteral("isComplete")).toBool() &&
         r.value(QStringLiteral("doneDate")).toString().isEmpty() && status != 36 && status != 48;
}

HttpResponse deleteCentre(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  if (!ownCentre(ctx, id)) return failure(404, kWriteMissing);
  const QList<QJsonObject> open = ctx.store().where(kWriteReserves, [&](const QJsonObject& r) {
    // Some reserves name their centre as venueId. That is read only when the pansionId key is
    // absent, so reserves of both forms are counted.
    const qint64 centre = writeIdOf(r.value(r.contains(QStringLiteral("pansionId")) ? QStringLiteral("pansionId") : QStringLiteral("venueId")));
    return centre == id && paidReserveOpen(r);
  });
  if (!open.isEmpty()) return failure(200, kPaidReserveOpen);
  ctx.store().remove(kWriteCentres, id);
  return ok(QJsonValue::Null, kWriteSaved);
}

HttpResponse setCentreActive(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = writeIdOf(body.value(QStringLiteral("id")));
  const std::optional<QJsonObject> centre = ownCentre(ctx, id);
  if (!centre) return failure(404, kWriteMissing);
  // Applies in both directions: a centre without approval is refused even when the request is to
  // switch it off.
  if (!centre->value(QStringLiteral("approve")).toBool() && !centre->value(QStringLiteral("approved")).toBool()) return failure(200, kNotApproved);
  // Anything but a JSON true, a missing value included, switches the centre off.
  const bool active = body.value(QStringLiteral("active")).toBool();
  // Both names are written together so that readers of either see the same state.
  ctx.store().update(kWriteCentres, id, QJsonObject{{QStringLiteral("active"), active}, {QStringLiteral("isActive"), active}});
  return ok(QJsonValue::Null, kWriteSaved);
}

// --- Species rows and gallery ----------------------------------------------------------------

QJsonObject petFields(const QJsonObject& body) {
  QJsonObject out;
  for (const char* key : {"pansionId", "petId", "petSize", "pansionPrice", "schoolPrice"}) out.insert(QLatin1String(key), body.value(QLatin1String(key)));
  return out;
}

HttpResponse addPet(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  // The centre is named by the body here, as there is no stored row yet to take it from.
  if (!ownCentre(ctx, writeIdOf(body.value(QStringLiteral("pansionId"))))) return failure(404, kWriteMissing);
  const QJsonObject stored = ctx.store().insert(kWritePets, petFields(body));
  return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, kWriteSaved);
}

// Resolves a row to its centre and applies the centre's ownership rule. It serves both species
// rows and pictures because each stores its centre as pansionId.
std::optional<QJsonObject> ownRow(RouteContext& ctx, const QString& collection, qint64 id) {
  const std::optional<QJsonObject> row = ctx.store().byId(collection, id);
  if (!row || !ownCentre(ctx, writeIdOf(row->value(QStringLiteral("pansionId"))))) return std::nullopt;
  return row;
}

HttpResponse updatePet(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = writeIdOf(body.value(QStringLiteral("id")));
  if (!ownRow(ctx, kWritePets, id)) return failure(404, kWriteRowMissing);
  ctx.store().update(kWritePets, id, petFields(body));
  return ok(QJsonValue::Null, kWriteSaved);
}

// Builds a delete handler for one collection. The name is captured by copy because the handler
// runs long after this call has returned.
RouteHandler removeRow(const QString& collection) {
  return [collection](RouteContext& ctx) {
    const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
    if (!ownRow(ctx, collection, id)) return failure(404, kWriteRowMissing);
    ctx.store().remove(collection, id);
    return ok(QJsonValue::Null, kWriteSaved);
  };
}

HttpResponse addPicture(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 centre = writeIdOf(body.value(QStringLiteral("pansionId")));
  const qint64 picture = writeIdOf(body.value(QStringLiteral("pictureId")));
  if (!ownCentre(ctx, centre)) return failure(404, kWriteMissing);
  // Only the form of the id is checked; the picture itself is not looked up, and the row keeps
  // just its id.
  if (picture < 1) return failure(200, text::badBody);
  const QJsonObject stored = ctx.store().insert(
      kWritePictures, QJsonObject{{QStringLiteral("pansionId"), centre}, {QStringLiteral("pictureId"), picture}, {QStringLiteral("picture"), QJsonObject{{QStringLiteral("id"), picture}}}});
  return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, kWriteSaved);
}

}  // namespace

void registerPansionCentreRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.post(QStringLiteral("/api/Provider/Pansion"), createCentre);
  api.put(QStringLiteral("/api/Provider/Pansion"), updateCentre);
  api.del(QStringLiteral("/api/Provider/Pansion"), deleteCentre);
  api.put(QStringLiteral("/api/Provider/PansionActive"), setCentreActive);
  api.post(QStringLiteral("/api/Provider/PansionPet"), addPet);
  api.put(QStringLiteral("/api/Provider/PansionPet"), updatePet);
  // removeRow runs once here, at registration; what is registered is the handler it returns.
  api.del(QStringLiteral("/api/Provider/PansionPet"), removeRow(kWritePets));
  api.post(QStringLiteral("/api/Provider/PansionPicture"), addPicture);
  api.del(QStringLiteral("/api/Provider/PansionPicture"), removeRow(kWritePictures));
}

}  // namespace brivel::backend
