// The clinic, trainer and groomer panels: one profile's detail and its whole-record save, the
// owner's reserve list and decisions, the operator's decisions, and the team. A provider reaches
// only its own venues (or the acting provider's); an operator reaches the reserves of the venues
// in its "operatorOf" and "staffOf", and has no cancel (the real server answers 405).
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <algorithm>

namespace brivel::backend {
namespace {

struct RoleRoute {
  const char* noun;        // "Clinic"
  const char* kind;        // "clinic"
  const char* venues;      // "clinics"
  const char* ownerKey;    // "clinicId"
};
constexpr RoleRoute kRoles[] = {{"Clinic", "clinic", "clinics", "clinicId"},
                                {"Coach", "coach", "coaches", "coachId"},
                                {"Groomer", "groomer", "groomers", "groomerId"}};

const QString kProfileNotFound = QStringLiteral("پروفایل پیدا نشد.");
const QString kNotWaiting = QStringLiteral("این رزرو در انتظار تأیید نیست.");
const QString kAlreadyCancelled = QStringLiteral("این رزرو قبلاً لغو شده است.");
const QString kApproved = QStringLiteral("رزرو تأیید شد.");
const QString kRejected = QStringLiteral("رزرو رد شد.");
const QString kCancelled = QStringLiteral("رزرو لغو شد.");
const QString kSaved = QStringLiteral("اطلاعات ذخیره شد.");

qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// The venue the caller owns (or acts for), or the refusal to answer with.
std::optional<QJsonObject> ownedVenue(RouteContext& ctx, const RoleRoute& r, qint64 id, HttpResponse* refusal) {
  bool refused = false;
  const qint64 provider = roleWorkingProvider(ctx, &refused);
  if (refused) {
    *refusal = failure(403, text::forbidden);
    return std::nullopt;
  }
  const std::optional<QJsonObject> venue = ctx.store().byId(QLatin1String(r.venues), id);
  if (!venue || provider <= 0 || asId(venue->value(QStringLiteral("providerId"))) != provider) {
    *refusal = failure(404, kProfileNotFound);
    return std::nullopt;
  }
  return venue;
}

QString reservesOf(const RoleRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_reserves"); }
QString staffOf(const RoleRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_users"); }

// The whole record replaces the stored one; its owner stays.
HttpResponse saveProfile(RouteContext& ctx, const RoleRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QStringLiteral("id")));
  HttpResponse refusal;
  const std::optional<QJsonObject> venue = ownedVenue(ctx, r, id, &refusal);
  if (!venue) return refusal;
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty() || asId(body.value(QStringLiteral("stateId"))) <= 0)
    return failure(400, text::badBody);
  QJsonObject record = body;
  record.insert(QStringLiteral("id"), id);
  record.insert(QStringLiteral("providerId"), venue->value(QStringLiteral("providerId")));
  ctx.store().remove(QLatin1String(r.venues), id);
  ctx.store().insert(QLatin1String(r.venues), record);
  return ok(QJsonValue::Null, kSaved);
}

// The venue's reserves, newest id last; "onlyPaid" keeps those paid for (status 1 and on).
HttpResponse listReserves(RouteContext& ctx, const RoleRoute& r) {
  const qint64 venueId = ctx.query(QLatin1String(r.ownerKey)).toLongLong();
  HttpResponse refusal;
  if (!ownedVenue(ctx, r, venueId, &refusal)) return refusal;
  const bool onlyPaid = ctx.query(QStringLiteral("onlyPaid")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  const QString decision = ctx.query(QStringLiteral("ownerDecision"));
  QList<QJsonObject> rows = ctx.store().where(reservesOf(r), [&](const QJsonObject& row) {
    // Older rows name their venue by the role's key only.
    const QJsonValue venue = row.contains(QStringLiteral("venueId")) ? row.value(QStringLiteral("venueId")) : row.value(QLatin1String(r.ownerKey));
    if (asId(venue) != venueId) return false;
    if (onlyPaid && row.value(QStringLiteral("status")).toInt() < 1) return false;
    return decision.isEmpty() || row.value(QStringLiteral("ownerDecision")).toInt() == decision.toInt();
  });
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) < Store::idOf(b); });
  return ok(pageOf(rows, ctx, 20));
}

HttpResponse listStaff(RouteContext& ctx, const RoleRoute& r) {
  const qint64 venueId = ctx.query(QLatin1String(r.ownerKey)).toLongLong();
  HttpResponse refusal;
  if (!ownedVenue(ctx, r, venueId, &refusal)) return refusal;
  const QList<QJsonObject> rows =
      ctx.store().where(staffOf(r), [&](const QJsonObject& row) { return asId(row.value(QLatin1String(r.ownerKey))) == venueId; });
  return ok(pageOf(rows, ctx, 100));
}

enum class Decision { approve, reject, cancel };

// A decision is taken once: a reserve no longer waiting (or already cancelled) is refused, so a
// repeated request shows as a refusal rather than a second change.
HttpResponse decide(RouteContext& ctx, const RoleRoute& r, bool asOperator, Decision decision) {
  const QJsonObject body = ctx.body();
  const qint64 id = decision == Decision::approve ? ctx.query(QStringLiteral("id")).toLongLong() : asId(body.value(QStringLiteral("id")));
  HttpResponse refusal;
  const std::optional<QJsonObject> reserve = roleReserve(ctx, QLatin1String(r.kind), id, asOperator, &refusal);
  if (!reserve) return refusal;
  if (reserve->value(QStringLiteral("isCancel")).toBool()) return failure(400, kAlreadyCancelled);
  const int ownerDecision = reserve->value(QStringLiteral("ownerDecision")).toInt();
  QJsonObject patch;
  QString message;
  switch (decision) {
    case Decision::approve:
      if (ownerDecision != 1) return failure(400, kNotWaiting);
      patch = {{QStringLiteral("ownerDecision"), 0}};
      message = kApproved;
      break;
    case Decision::reject:
      if (ownerDecision != 1) return failure(400, kNotWaiting);
      patch = {{QStringLiteral("ownerDecision"), 3},
               {QStringLiteral("isCancel"), true},
               {QStringLiteral("ownerDecisionReason"), body.value(QStringLiteral("reason"))}};
      message = kRejected;
      break;
    case Decision::cancel:
      patch = {{QStringLiteral("isCancel"), true}, {QStringLiteral("cancelReason"), body.value(QStringLiteral("reason"))}};
      message = kCancelled;
      break;
  }
  patch.insert(QStringLiteral("decisionCount"), reserve->value(QStringLiteral("decisionCount")).toInt() + 1);
  ctx.store().update(reservesOf(r), id, patch);
  return ok(QJsonValue::Null, message);
}

}  // namespace

void registerRolePanelRoutes(const Routes& routes) {
  Router& api = routes.api;
  for (const RoleRoute& role : kRoles) {
    const RoleRoute* r = &role;
    const QString provider = QStringLiteral("/api/Provider/") + QLatin1String(r->noun);
    api.get(provider + QStringLiteral("/{id}"), [r](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> venue = ownedVenue(ctx, *r, ctx.param(QStringLiteral("id")).toLongLong(), &refusal);
      return venue ? ok(*venue) : refusal;
    });
    api.put(provider, [r](RouteContext& ctx) { return saveProfile(ctx, *r); });
    api.get(provider + QStringLiteral("User"), [r](RouteContext& ctx) { return listStaff(ctx, *r); });

    const QString reserve = provider + QStringLiteral("Reserve");
    api.get(reserve, [r](RouteContext& ctx) { return listReserves(ctx, *r); });
    api.put(reserve + QStringLiteral("/Approve"), [r](RouteContext& ctx) { return decide(ctx, *r, false, Decision::approve); });
    api.put(reserve + QStringLiteral("/Reject"), [r](RouteContext& ctx) { return decide(ctx, *r, false, Decision::reject); });
    api.put(reserve + QStringLiteral("/Cancel"), [r](RouteContext& ctx) { return decide(ctx, *r, false, Decision::cancel); });

    const QString operatorReserve = QStringLiteral("/api/Operator/") + QLatin1String(r->noun) + QStringLiteral("Reserve");
    api.put(operatorReserve + QStringLiteral("/Approve"), [r](RouteContext& ctx) { return decide(ctx, *r, true, Decision::approve); });
    api.put(operatorReserve + QStringLiteral("/Reject"), [r](RouteContext& ctx) { return decide(ctx, *r, true, Decision::reject); });
    api.put(operatorReserve + QStringLiteral("/Cancel"), [](RouteContext&) { return failure(405, text::methodNotAllowed); });
  }
}

}  // namespace brivel::backend
