// What the panel selection hub reads and writes besides the account endpoints: the staff
// invitations of clinics, trainers and groomers (answering one makes the account staff of that
// venue), invitations to become an admin of another provider, the staff member's workplaces, the account's memberships in other providers' teams,
// and one user's public record.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

namespace brivel::backend {
namespace {

const QString kInvites = QStringLiteral("staff_invites");
const QString kAccounts = QStringLiteral("accounts");
const QString kInviteNotFound = QStringLiteral("دعوت همکاری پیدا نشد.");
const QString kAccepted = QStringLiteral("دعوت پذیرفته شد.");
const QString kDeclined = QStringLiteral("دعوت رد شد.");

struct VenueKind {
  const char* kind;        // as in "staffOf" and the invitation rows
  const char* collection;  // where the venue's row lives
};
constexpr VenueKind kVenueKinds[] = {{"Clinic", "clinics"}, {"Coach", "coaches"}, {"Groomer", "groomers"}};

qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

QString collectionOf(const QString& kind) {
  for (const VenueKind& k : kVenueKinds)
    if (kind.compare(QLatin1String(k.kind), Qt::CaseInsensitive) == 0) return QLatin1String(k.collection);
  return {};
}

// The invitation rows of one kind, without their owner and venue bookkeeping.
HttpResponse listInvites(RouteContext& ctx, const QString& kind) {
  QJsonArray rows;
  for (const QJsonObject& row : ctx.store().where(kInvites, [&](const QJsonObject& r) {
         return r.value(QStringLiteral("account")).toString() == ctx.accountName() &&
                r.value(QStringLiteral("kind")).toString() == kind;
       })) {
    QJsonObject out = row;
    out.remove(QStringLiteral("account"));
    out.remove(QStringLiteral("kind"));
    out.remove(QStringLiteral("staffRow"));
    rows.append(out);
  }
  return ok(rows);
}

// Accepting adds the venue to the account's "staffOf" and marks it staff; both answers remove
// the invitation.
HttpResponse answerInvite(RouteContext& ctx, const QString& kind) {
  const qint64 id = ctx.query(QStringLiteral("id")).trimmed().toLongLong();
  const std::optional<QJsonObject> invite = ctx.store().byId(kInvites, id);
  if (!invite || invite->value(QStringLiteral("account")).toString() != ctx.accountName() ||
      invite->value(QStringLiteral("kind")).toString() != kind)
    return failure(404, kInviteNotFound);
  const bool accept = ctx.query(QStringLiteral("accept")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  ctx.store().remove(kInvites, id);
  // An invitation a role team page sent: its member row shows the answer.
  if (const qint64 row = asId(invite->value(QStringLiteral("staffRow"))); row > 0)
    ctx.store().update(kind.toLower() + QStringLiteral("_users"), row, QJsonObject{{QStringLiteral("userAccept"), accept}, {QStringLiteral("active"), accept}});
  if (!accept) return ok(QJsonValue::Null, kDeclined);

  QJsonObject account = ctx.account();
  QJsonArray staffOf = account.value(QStringLiteral("staffOf")).toArray();
  staffOf.append(QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("id"), invite->value(QStringLiteral("venueId"))}});
  QJsonObject access = account.value(QStringLiteral("panelAccess")).toObject();
  access.insert(QStringLiteral("isStaff"), true);
  ctx.store().update(kAccounts, Store::idOf(account),
                     QJsonObject{{QStringLiteral("staffOf"), staffOf}, {QStringLiteral("panelAccess"), access}});
  return ok(QJsonValue::Null, kAccepted);
}

QJsonObject workplaceRow(RouteContext& ctx, const QString& kind, qint64 venueId, bool isOwner) {
  const std::optional<QJsonObject> venue = ctx.store().byId(collectionOf(kind), venueId);
  return QJsonObject{{QStringLiteral("kind"), kind},
                     {QStringLiteral("venueId"), venueId},
                     {QStringLiteral("name"), venue ? venue->value(QStringLiteral("name")) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("isOwner"), isOwner},
                     {QStringLiteral("openAssignedCount"), venue ? int(venueId % 3) : 0}};
}

// The venues the account works in as staff, then the ones it owns (which the hub leaves out).
HttpResponse workplaces(RouteContext& ctx) {
  QJsonArray rows;
  for (const QJsonValue& entry : ctx.account().value(QStringLiteral("staffOf")).toArray()) {
    const QJsonObject place = entry.toObject();
    rows.append(workplaceRow(ctx, place.value(QStringLiteral("kind")).toString(), asId(place.value(QStringLiteral("id"))), false));
  }
  const qint64 provider = asId(ctx.account().value(QStringLiteral("providerId")));
  if (provider > 0) {
    for (const VenueKind& k : kVenueKinds)
      for (const QJsonObject& venue : ctx.store().where(QLatin1String(k.collection), [&](const QJsonObject& row) {
             return asId(row.value(QStringLiteral("providerId"))) == provider;
           }))
        rows.append(workplaceRow(ctx, QLatin1String(k.kind), Store::idOf(venue), true));
  }
  return ok(QJsonObject{{QStringLiteral("list"), rows}, {QStringLiteral("totalCount"), int(rows.size())}});
}

const QString kProviderInvites = QStringLiteral("provider_invites");

HttpResponse listProviderInvites(RouteContext& ctx) {
  QJsonArray rows;
  for (QJsonObject row : ctx.store().where(kProviderInvites, [&](const QJsonObject& r) {
         return r.value(QStringLiteral("account")).toString() == ctx.accountName();
       })) {
    row.remove(QStringLiteral("account"));
    row.remove(QStringLiteral("membership"));
    rows.append(row);
  }
  return ok(rows);
}

// Accepting makes the account a member of that provider's team.
HttpResponse answerProviderInvite(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).trimmed().toLongLong();
  const std::optional<QJsonObject> invite = ctx.store().byId(kProviderInvites, id);
  if (!invite || invite->value(QStringLiteral("account")).toString() != ctx.accountName()) return failure(404, kInviteNotFound);
  const bool accept = ctx.query(QStringLiteral("accept")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  ctx.store().remove(kProviderInvites, id);
  // The owner's list shows the answer.
  const qint64 row = asId(invite->value(QStringLiteral("membership")).toObject().value(QStringLiteral("providerUserId")));
  ctx.store().update(QStringLiteral("provider_users"), row, QJsonObject{{QStringLiteral("userAccept"), accept}});
  if (!accept) return ok(QJsonValue::Null, kDeclined);
  QJsonObject account = ctx.account();
  QJsonArray memberships = account.value(QStringLiteral("memberships")).toArray();
  memberships.append(invite->value(QStringLiteral("membership")));
  QJsonObject access = account.value(QStringLiteral("panelAccess")).toObject();
  access.insert(QStringLiteral("isProviderUser"), true);
  ctx.store().update(kAccounts, Store::idOf(account),
                     QJsonObject{{QStringLiteral("memberships"), memberships}, {QStringLiteral("panelAccess"), access}});
  return ok(QJsonValue::Null, kAccepted);
}

HttpResponse memberships(RouteContext& ctx) {
  return ok(ctx.account().value(QStringLiteral("memberships")).toArray());
}

}  // namespace

void registerHubRoutes(const Routes& routes) {
  for (const VenueKind& k : kVenueKinds) {
    const QString kind = QLatin1String(k.kind);
    const QString path = QStringLiteral("/api/EndUser/") + kind + QStringLiteral("StaffInvite");
    routes.api.get(path, [kind](RouteContext& ctx) { return listInvites(ctx, kind); });
    routes.api.put(path, [kind](RouteContext& ctx) { return answerInvite(ctx, kind); });
  }
  routes.api.get(QStringLiteral("/api/Operator/Workplace"), workplaces);
  routes.api.get(QStringLiteral("/api/EndUser/ProviderMembership"), memberships);
  routes.api.get(QStringLiteral("/api/EndUser/ProviderUserInvite"), listProviderInvites);
  routes.api.put(QStringLiteral("/api/EndUser/ProviderUserInvite"), answerProviderInvite);
}

}  // namespace brivel::backend
