// The clinic, trainer and groomer reserves page beyond the list and decisions: the owner hands a
// paid reserve to an active team member who accepted the invitation (or to nobody), and a control
// call adds a paid reserve waiting for the owner with its inbox notification.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>

namespace brivel::backend {
namespace {

// One role's names for paths, collections and keys, plus the account that receives the
// notification of an added reserve.
struct RoleKind {
  const char* noun;
  const char* kind;
  const char* ownerKey;
  const char* account;  // the seed account that owns venue 1
  const char* venues;
};
constexpr RoleKind kKinds[] = {{"Clinic", "clinic", "clinicId", "clinic", "clinics"},
                               {"Coach", "coach", "coachId", "coach", "coaches"},
                               {"Groomer", "groomer", "groomerId", "groomer", "groomers"}};

const QString kNotAssignable = QStringLiteral("این رزرو را نمی‌شود به پرسنل سپرد.");
const QString kNoMember = QStringLiteral("این کاربر عضو فعال تیم شما نیست.");
const QString kAssigned = QStringLiteral("رزرو به پرسنل سپرده شد.");
const QString kUnassigned = QStringLiteral("پرسنل از رزرو برداشته شد.");

qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

HttpResponse assign(RouteContext& ctx, const RoleKind& k) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QStringLiteral("id")));
  HttpResponse refusal;
  // The false asks for owner access, so an operator's rights do not count for assigning.
  const std::optional<QJsonObject> reserve = roleReserve(ctx, QLatin1String(k.kind), id, false, &refusal);
  if (!reserve) return refusal;
  // The reserve must be paid (status exactly 1), not cancelled and not completed. A missing
  // "completedAt" reads as empty and passes. The owner's decision is not checked.
  if (reserve->value(QStringLiteral("isCancel")).toBool() || reserve->value(QStringLiteral("status")).toInt() != 1 ||
      !reserve->value(QStringLiteral("completedAt")).toString().isEmpty())
    return failure(400, kNotAssignable);
  const QString table = QLatin1String(k.kind) + QStringLiteral("_reserves");
  const QJsonValue wanted = body.value(QStringLiteral("assigneeUserId"));
  // Null, a missing key, zero, a negative number and unreadable text all mean "nobody" and take
  // the current assignee off.
  if (wanted.isNull() || wanted.isUndefined() || asId(wanted) <= 0) {
    ctx.store().update(table, id, {{QStringLiteral("assigneeUserId"), 0}, {QStringLiteral("assigneeName"), QString()}});
    return ok(QJsonValue::Null, kUnassigned);
  }
  // Some rows carry the venue only under the role's own key, so that is the fallback.
  const qint64 venue = asId(reserve->contains(QStringLiteral("venueId")) ? reserve->value(QStringLiteral("venueId")) : reserve->value(QLatin1String(k.ownerKey)));
  // All four conditions must hold on one row. A pending invitation has null in "userAccept", which
  // reads as false, and a member without an account has no "userId", which reads as 0 and cannot
  // equal the positive id wanted.
  const QList<QJsonObject> members = ctx.store().where(QLatin1String(k.kind) + QStringLiteral("_users"), [&](const QJsonObject& row) {
    return asId(row.value(QLatin1String(k.ownerKey))) == venue && asId(row.value(QStringLiteral("userId"))) == asId(wanted) &&
           row.value(QStringLiteral("active")).toBool() && row.value(QStringLiteral("userAccept")).toBool();
  });
  if (members.isEmpty()) return failure(400, kNoMember);
  const QJsonObject& member = members.first();
  QStringList parts;
  for (const char* key : {"firstName", "lastName"}) {
    const QString part = member.value(QLatin1String(key)).toString().trimmed();
    // The literal text "null" is skipped as well as blanks: "Ali" with "null" gives "Ali" and not
    // "Ali null".
    if (!part.isEmpty() && part != QLatin1String("null")) parts.append(part);
  }
  // Falls back from first and last name to the full name, and in the update below to the mobile
  // number.
  const QString name = parts.isEmpty() ? member.value(QStringLiteral("fullName")).toString().trimmed() : parts.join(QLatin1Char(' '));
  // The name is copied into the reserve, so a later change to the member's row does not reach it.
  ctx.store().update(table, id,
                     {{QStringLiteral("assigneeUserId"), asId(wanted)}, {QStringLiteral("assigneeName"), name.isEmpty() ? member.value(QStringLiteral("mobile")) : QJsonValue(name)}});
  return ok(QJsonValue::Null, kAssigned);
}

}  // namespace

std::optional<QJsonObject> addWaitingRoleReserve(BackendState& state, const QJsonObject& request, QString* error) {
  // A missing kind means clinic. An unknown one leaves the pointer below null and ends with an
  // error text, which is written only if the caller passed somewhere to put it.
  const QString kind = request.value(QStringLiteral("kind")).toString(QStringLiteral("clinic"));
  const RoleKind* k = nullptr;
  for (const RoleKind& candidate : kKinds)
    if (kind == QLatin1String(candidate.kind)) k = &candidate;
  if (!k) {
    if (error) *error = QStringLiteral("\"kind\" must be clinic, coach or groomer");
    return std::nullopt;
  }
  // Only a JSON integer is taken; a missing value or a number sent as text falls back to venue 1.
  const qint64 venue = request.value(QStringLiteral("venueId")).toInteger(1);
  // The venue must exist, because the new reserve takes its "providerId" from it.
  const std::optional<QJsonObject> owner = state.store.byId(QLatin1String(k->venues), venue);
  if (!owner) {
    if (error) *error = QStringLiteral("\"venueId\" must name a seeded venue of the kind");
    return std::nullopt;
  }
  // Uses the state's clock, not the system's, so the dates follow whatever time the state reports.
  // 12600 seconds is an offset of three and a half hours, and the texts are written as local wall
  // time without it.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(state.nowMs(), Qt::UTC).toOffsetFromUtc(12600);
  const QString wall = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
  // Status 1 with decision 1 is what decide accepts for approval. At 10:00 local time the deadline
  // becomes 12:00 and the visit 13:00. The venue is written under both keys, so code reading
  // either one finds it.
  QJsonObject row{{QLatin1String(k->ownerKey), venue},
                  {QStringLiteral("providerId"), owner->value(QStringLiteral("providerId"))},
                  {QStringLiteral("venueId"), venue},
                  {QStringLiteral("reserveCode"), request.value(QStringLiteral("reserveCode")).toString(QStringLiteral("NEW-1"))},
                  {QStringLiteral("doDate"), now.addSecs(3 * 3600).toString(wall)},
                  {QStringLiteral("ownerApprovalDeadline"), now.addSecs(2 * 3600).toString(wall)},
                  {QStringLiteral("status"), 1},
                  {QStringLiteral("ownerDecision"), 1},
                  {QStringLiteral("isCancel"), false},
                  {QStringLiteral("mode"), 38},
                  {QStringLiteral("price"), 450000},
                  {QStringLiteral("onlineAmount"), 450000},
                  {QStringLiteral("payAtVenue"), 0},
                  {QStringLiteral("bookerName"), QStringLiteral("مشتری تازه")},
                  {QStringLiteral("bookerMobile"), QStringLiteral("09121110000")},
                  {QStringLiteral("createDate"), now.toString(wall)},
                  {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("serviceName"), QStringLiteral("نوبت تازه")}, {QStringLiteral("durationMinutes"), 30}}}}};
  QJsonObject stored = state.store.insert(QLatin1String(k->kind) + QStringLiteral("_reserves"), row);
  // The notification is sent unless the request says false.
  if (request.value(QStringLiteral("notify")).toBool(true)) {
    // The reserve is already stored by now, so a failed notification is ignored and does not undo
    // it.
    QString ignored;
    addInboxNotification(state,
                         QJsonObject{{QStringLiteral("account"), QLatin1String(k->account)},
                                     {QStringLiteral("title"), QStringLiteral("رزرو تازه")},
                                     {QStringLiteral("body"), QStringLiteral("یک رزرو تازه پرداخت شد و منتظر تأیید شماست.")},
                                     {QStringLiteral("type"), QStringLiteral("reserve")}},
                         &ignored);
  }
  return stored;
}

// Turns the relative times of the seeds into real dates counted from nowMs. A row with
// "doDateInMinutes" of 90, dated at 10:00 local time, gets a "doDate" of 11:30.
void dateSeededRoleReserves(Store& store, qint64 nowMs) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toOffsetFromUtc(12600);
  for (const RoleKind& k : kKinds) {
    const QString table = QLatin1String(k.kind) + QStringLiteral("_reserves");
    QList<QJsonObject> rows = store.all(table);
    // Tables without any relative time are not written back.
    bool dated = false;
    for (QJsonObject& row : rows)
      for (const char* key : {"doDate", "ownerApprovalDeadline", "paidDate", "doneDate"}) {
        const QString relative = QLatin1String(key) + QStringLiteral("InMinutes");
        // Taking the key removes it from the row, so a second run finds nothing to convert and the
        // dates do not shift. A missing key gives an undefined value and is skipped.
        const QJsonValue minutes = row.take(relative);
        if (!minutes.isDouble()) continue;
        // Minutes become seconds; a negative value gives a date in the past, as a paid or done
        // date needs.
        row.insert(QLatin1String(key), now.addSecs(qint64(minutes.toDouble() * 60)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        dated = true;
      }
    // In place, so the rows keep their seed order.
    if (dated) store.replace(table, rows);
  }
}

void registerRoleReserveRoutes(const Routes& routes) {
  for (const RoleKind& kind : kKinds) {
    // The handler keeps this pointer, which stays valid because kKinds is static.
    const RoleKind* k = &kind;
    routes.api.put(QStringLiteral("/api/Provider/") + QLatin1String(k->noun) + QStringLiteral("Reserve/Assign"), [k](RouteContext& ctx) { return assign(ctx, *k); });
  }
}

}  // namespace brivel::backend
