// Online consultation of a clinic and of a trainer: the online switch of one profile (a 3 h window
// for a clinic, 6 h for a trainer, on the back end's clock; seed/consultation_owner_online, where a
// row may refuse in Persian or in English) and its packages (seed/consultation_owner_packages:
// approved, pending, refused, inactive, active at price 0, a length outside the allowed five, a
// cover by id only and one whose URL is broken). A content change of a package sends it back to
// review (approved false); the control calls set an online expiry and approve a package.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>

namespace brivel::backend {
namespace {

// Clinic and trainer rows share this collection and the packages one below. Online rows are told
// apart by "kind" plus "ownerId", packages by whether they carry "clinicId" or "coachId".
const QString kOwnerOnline = QStringLiteral("consultation_owner_online");
const QString kOwnerPackages = QStringLiteral("consultation_owner_packages");
const QString kDeniedFa = QStringLiteral("این پروفایل هنوز برای مشاوره آنلاین فعال نشده است.");
const QString kDeniedEn = QStringLiteral("Consultation is not enabled for this profile");
const QString kPackageMissing = QStringLiteral("پکیج پیدا نشد.");

// One row per kind of profile. The handlers take such a row and so hold no clinic or trainer
// branches of their own: a further kind needs a table row, not new code.
struct OwnerKindRoute {
  const char* kind;        // "clinic" or "coach"
  const char* idKey;       // "clinicId" or "coachId"
  const char* profiles;    // the profiles' collection
  const char* onlinePath;
  const char* packagePath;
  qint64 windowMs;
};

// The product is 3,600,000 and fits an int before it widens, and the windows below multiply in 64
// bits: 3 h is 10,800,000 ms.
constexpr qint64 kHourMs = 3600 * 1000;
// The registered handlers keep pointers into this table, so it must live as long as the routes do
// and stay a namespace-scope array.
const OwnerKindRoute kOwnerKindRoutes[] = {
    {"clinic", "clinicId", "clinics", "/api/Provider/ClinicConsultationOnline", "/api/Provider/ClinicConsultationPackage", 3 * kHourMs},
    {"coach", "coachId", "coaches", "/api/Provider/CoachConsultationOnline", "/api/Provider/CoachConsultationPackage", 6 * kHourMs},
};

// Accepts an id as a JSON number or as text, so 42 and " 42 " both give 42. A missing key, null or
// unreadable text gives 0, and callers get no separate error for it.
qint64 ownerIdOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// "Z" names an instant: the text is the UTC time.
QString ownerWallClock(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z'); }

// The profile belongs to the signed-in provider.
bool ownsProfile(RouteContext& ctx, const OwnerKindRoute& kind, qint64 id) {
  // The profile is looked up in the kind's own collection, because the same number may name a
  // clinic and a trainer.
  const std::optional<QJsonObject> profile = ctx.store().byId(QLatin1String(kind.profiles), id);
  return profile && ownerIdOf(profile->value(QStringLiteral("providerId"))) == ownerIdOf(ctx.account().value(QStringLiteral("providerId")));
}

// Both parts of the key must match: clinic 5 and trainer 5 are two different rows of one
// collection.
std::optional<QJsonObject> onlineRow(RouteContext& ctx, const OwnerKindRoute& kind, qint64 id) {
  return ctx.store().first(kOwnerOnline, [&](const QJsonObject& r) {
    return r.value(QStringLiteral("kind")).toString() == QLatin1String(kind.kind) && ownerIdOf(r.value(QStringLiteral("ownerId"))) == id;
  });
}

// Serves reading and switching: with no value in `set` it just reports, with true or false it
// writes first and then reports by the same path. Ownership and the row's refusal are checked
// before the write, so a refused call changes nothing. Refusals go out with status 200, so the
// client has to look at the envelope and not at the HTTP status.
HttpResponse ownerOnline(RouteContext& ctx, const OwnerKindRoute& kind, qint64 id, std::optional<bool> set) {
  if (!ownsProfile(ctx, kind, id)) return failure(200, QStringLiteral("Access denied: not the profile's owner"));
  std::optional<QJsonObject> row = onlineRow(ctx, kind, id);
  // A profile that was never switched has no row. Its refusal text is then empty, both tests below
  // fail, and it goes on as a plain offline profile.
  const QString deny = row ? row->value(QStringLiteral("deny")).toString() : QString();
  if (deny == QLatin1String("fa")) return failure(200, kDeniedFa);
  if (deny == QLatin1String("en")) return failure(200, kDeniedEn);
  if (set) {
    // Writing "stale" as false ends the state a control call may have left, so after a real switch
    // the expiry counts again.
    QJsonObject patch{{QStringLiteral("kind"), QLatin1String(kind.kind)}, {QStringLiteral("ownerId"), id}, {QStringLiteral("online"), *set},
                      {QStringLiteral("stale"), false}};
    // Switching on starts a full window from now, also when one is already running: a clinic
    // switched on again after 2 h has 3 h left, not 1. Switching off clears the expiry to null.
    patch.insert(QStringLiteral("expiresMs"), *set ? QJsonValue(double(ctx.nowMs() + kind.windowMs)) : QJsonValue());
    if (row) ctx.store().update(kOwnerOnline, Store::idOf(*row), patch);
    else ctx.store().insert(kOwnerOnline, patch);
    // Read again, because an insert gave the row its first existence and the answer below is built
    // from the stored state.
    row = onlineRow(ctx, kind, id);
  }
  // Null stands both for a missing row and for a row without an expiry. The test below reaches
  // into the row only after isDouble() held, which cannot happen without a row.
  const QJsonValue expires = row ? row->value(QStringLiteral("expiresMs")) : QJsonValue();
  // A run-out window reads offline, unless a control call left it "stale": then the server still
  // says online past its expiry, as the real one does until its sweep comes by.
  const bool runOut = expires.isDouble() && qint64(expires.toDouble()) <= ctx.nowMs() && !row->value(QStringLiteral("stale")).toBool();
  // An online row whose expiry is null never counts as run out: it is reported online with
  // "expiresAt" null, which is what the "missing" control call sets up.
  const bool online = row && row->value(QStringLiteral("online")).toBool() && !runOut;
  QJsonObject data{{QStringLiteral("online"), online}};
  // The expiry is sent just while online. For a "stale" row this is a time already past, together
  // with "online" true.
  data.insert(QStringLiteral("expiresAt"), online && expires.isDouble() ? QJsonValue(ownerWallClock(qint64(expires.toDouble()))) : QJsonValue());
  return ok(data);
}

// Decides whether an edit needs a new review. Keys outside this list can change without costing
// the approval. The body is compared as sent, so leaving out a description that the stored row has
// counts as a change.
bool sameContent(const QJsonObject& a, const QJsonObject& b) {
  for (const char* key : {"name", "channelId", "durationMinutes", "price", "description"})
    if (a.value(QLatin1String(key)).toVariant() != b.value(QLatin1String(key)).toVariant()) return false;
  // The picture id goes through ownerIdOf, so 7 and "7" are the same cover, and a missing id
  // equals null or 0.
  return ownerIdOf(a.value(QStringLiteral("pictureId"))) == ownerIdOf(b.value(QStringLiteral("pictureId")));
}

HttpResponse listOwnerPackages(RouteContext& ctx, const OwnerKindRoute& kind) {
  // A missing or unreadable id becomes 0 here and is then put to the ownership check like another
  // id.
  const qint64 id = ctx.query(QLatin1String(kind.idKey)).toLongLong();
  if (!ownsProfile(ctx, kind, id)) return failure(403, text::forbidden);
  QJsonArray list;
  for (const QJsonObject& p : ctx.store().where(kOwnerPackages, [&](const QJsonObject& p) { return ownerIdOf(p.value(QLatin1String(kind.idKey))) == id; }))
    list.append(p);
  return ok(QJsonObject{{QStringLiteral("list"), list}});
}

// Creates or edits a package of the profile named in the query. The owner and the approval are set
// here and not taken from the body.
HttpResponse saveOwnerPackage(RouteContext& ctx, const OwnerKindRoute& kind, bool create) {
  const qint64 owner = ctx.query(QLatin1String(kind.idKey)).toLongLong();
  if (!ownsProfile(ctx, kind, owner)) return failure(403, text::forbidden);
  QJsonObject body = ctx.body();
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(400, QStringLiteral("نام پکیج خالی است."));
  // Overwrites an owner id sent in the body, so a package cannot be moved to another profile.
  body.insert(QLatin1String(kind.idKey), owner);
  // The client's "approved" is dropped first; both branches below put in the server's own value.
  body.remove(QStringLiteral("approved"));
  if (create) {
    // Without an id in the body, a create cannot name an existing package.
    body.remove(QStringLiteral("id"));
    body.insert(QStringLiteral("approved"), false);  // every new package waits for review
    return ok(ctx.store().insert(kOwnerPackages, body));
  }
  const qint64 id = ownerIdOf(body.value(QStringLiteral("id")));
  const std::optional<QJsonObject> old = ctx.store().byId(kOwnerPackages, id);
  // Another profile's package gets the same 404 as a missing one, so the answer does not tell that
  // it exists.
  if (!old || ownerIdOf(old->value(QLatin1String(kind.idKey))) != owner) return failure(404, kPackageMissing);
  // Example: an approved package whose price goes from 100 to 120 becomes unapproved, while the
  // same content saved again keeps the stored value.
  if (!sameContent(*old, body)) body.insert(QStringLiteral("approved"), false);
  else body.insert(QStringLiteral("approved"), old->value(QStringLiteral("approved")));
  // The body is laid over the old row, so keys it does not send keep their stored values.
  QJsonObject saved = *old;
  for (auto it = body.begin(); it != body.end(); ++it) saved.insert(it.key(), it.value());
  // A new cover drops the stored picture object with the old URL.
  if (ownerIdOf(saved.value(QStringLiteral("pictureId"))) != ownerIdOf(old->value(QStringLiteral("pictureId")))) saved.remove(QStringLiteral("picture"));
  // The whole row is put back instead of a patch, because a patch names keys to set and could not
  // take out the "picture" key removed above.
  QList<QJsonObject> all = ctx.store().all(kOwnerPackages);
  for (QJsonObject& p : all)
    if (Store::idOf(p) == id) p = saved;
  ctx.store().replace(kOwnerPackages, all);
  return ok(saved);
}

HttpResponse deleteOwnerPackage(RouteContext& ctx, const OwnerKindRoute& kind) {
  const qint64 owner = ctx.query(QLatin1String(kind.idKey)).toLongLong();
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  const std::optional<QJsonObject> old = ctx.store().byId(kOwnerPackages, id);
  // A foreign profile, an unknown package and a package of another profile all end in the same
  // 404, before anything is removed.
  if (!ownsProfile(ctx, kind, owner) || !old || ownerIdOf(old->value(QLatin1String(kind.idKey))) != owner) return failure(404, kPackageMissing);
  ctx.store().remove(kOwnerPackages, id);
  return ok();
}

// The match is exact, including case. The result points into the static table and is null for an
// unknown name, "companion" included.
const OwnerKindRoute* ownerKindNamed(const QString& name) {
  for (const OwnerKindRoute& k : kOwnerKindRoutes)
    if (name == QLatin1String(k.kind)) return &k;
  return nullptr;
}

}  // namespace

// Works on the store directly, with no account and no ownership check. On success it returns the
// patch it wrote, not the stored row; on failure it fills `error` and returns nothing.
std::optional<QJsonObject> setConsultationOwnerOnline(BackendState& state, const QJsonObject& request, QString* error) {
  const QString kindName = request.value(QStringLiteral("kind")).toString();
  const qint64 id = ownerIdOf(request.value(QStringLiteral("id")));
  const QString expiry = request.value(QStringLiteral("expiry")).toString();
  if (kindName == QLatin1String("companion")) {
    // The centre's own row (its routes read "expiresMs"; a missing expiry cannot be shown there).
    const std::optional<QJsonObject> row = state.store.first(QStringLiteral("consultation_online"), [&](const QJsonObject& r) {
      return ownerIdOf(r.value(QStringLiteral("companionId"))) == id;
    });
    // "beyond" is 3 h 6 min ahead, just past the centre's 3 h window. A word other than "past" and
    // "beyond" gives 2 h ahead. A "past" centre reads offline, as its route knows no "stale" flag.
    const qint64 at = expiry == QLatin1String("past") ? state.nowMs() - 60000
                      : expiry == QLatin1String("beyond") ? state.nowMs() + 3 * kHourMs + 6 * 60000
                                                           : state.nowMs() + 2 * kHourMs;
    const QJsonObject patch{{QStringLiteral("companionId"), id}, {QStringLiteral("online"), true}, {QStringLiteral("expiresMs"), double(at)}};
    if (row) state.store.update(QStringLiteral("consultation_online"), Store::idOf(*row), patch);
    else state.store.insert(QStringLiteral("consultation_online"), patch);
    return patch;
  }
  const OwnerKindRoute* kind = ownerKindNamed(kindName);
  // The null test on the kind comes first. An id that is missing or unreadable is 0 and fails here
  // too.
  if (!kind || id <= 0 || !QStringList{QStringLiteral("inside"), QStringLiteral("beyond"), QStringLiteral("missing"), QStringLiteral("past"), QStringLiteral("offline")}.contains(expiry)) {
    *error = QStringLiteral("\"kind\" (companion, clinic, coach), \"id\" and \"expiry\" (inside, beyond, missing, past, offline) are required");
    return std::nullopt;
  }
  // inside: 2 h ahead; beyond: the window plus 6 minutes; past: a minute ago, still reported.
  QJsonObject patch{{QStringLiteral("kind"), kindName}, {QStringLiteral("ownerId"), id}, {QStringLiteral("online"), expiry != QLatin1String("offline")},
                    {QStringLiteral("stale"), false}};
  // "beyond" depends on the kind: 186 minutes ahead for a clinic, 366 for a trainer.
  if (expiry == QLatin1String("inside")) patch.insert(QStringLiteral("expiresMs"), double(state.nowMs() + 2 * kHourMs));
  else if (expiry == QLatin1String("beyond")) patch.insert(QStringLiteral("expiresMs"), double(state.nowMs() + kind->windowMs + 6 * 60000));
  else if (expiry == QLatin1String("past")) {
    patch.insert(QStringLiteral("expiresMs"), double(state.nowMs() - 60000));
    // Without this flag the expiry a minute ago would read as offline in ownerOnline.
    patch.insert(QStringLiteral("stale"), true);
  }
  else patch.insert(QStringLiteral("expiresMs"), QJsonValue());
  // The patch does not name "deny", so a row that refuses is not released by this call.
  const std::optional<QJsonObject> row = state.store.first(kOwnerOnline, [&](const QJsonObject& r) {
    return r.value(QStringLiteral("kind")).toString() == kindName && ownerIdOf(r.value(QStringLiteral("ownerId"))) == id;
  });
  if (row) state.store.update(kOwnerOnline, Store::idOf(*row), patch);
  else state.store.insert(kOwnerOnline, patch);
  return patch;
}

// Leaving out "approved" means approval; sending false withdraws it.
std::optional<QJsonObject> approveConsultationPackage(BackendState& state, const QJsonObject& request, QString* error) {
  const qint64 id = ownerIdOf(request.value(QStringLiteral("id")));
  const bool approved = !request.contains(QStringLiteral("approved")) || request.value(QStringLiteral("approved")).toBool();
  // The clinic and trainer packages are searched first. If both collections hold the id, just that
  // one changes.
  for (const QString& collection : {kOwnerPackages, QStringLiteral("consultation_packages")}) {
    if (!state.store.byId(collection, id)) continue;
    state.store.update(collection, id, {{QStringLiteral("approved"), approved}});
    return state.store.byId(collection, id);
  }
  *error = QStringLiteral("no package with this \"id\"");
  return std::nullopt;
}

void registerConsultationOwnerRoutes(const Routes& routes) {
  for (const OwnerKindRoute& kind : kOwnerKindRoutes) {
    // The lambdas copy this pointer, not the loop's reference; it points into the static table and
    // stays valid after this function returns.
    const OwnerKindRoute* k = &kind;
    routes.api.get(QLatin1String(kind.onlinePath),
                   [k](RouteContext& ctx) { return ownerOnline(ctx, *k, ctx.query(QLatin1String(k->idKey)).toLongLong(), std::nullopt); });
    // The id comes from the body here and from the query in the GET. A body without "online" reads
    // as false and switches the profile off.
    routes.api.put(QLatin1String(kind.onlinePath), [k](RouteContext& ctx) {
      return ownerOnline(ctx, *k, ownerIdOf(ctx.body().value(QLatin1String(k->idKey))), ctx.body().value(QStringLiteral("online")).toBool());
    });
    routes.api.get(QLatin1String(kind.packagePath), [k](RouteContext& ctx) { return listOwnerPackages(ctx, *k); });
    routes.api.post(QLatin1String(kind.packagePath), [k](RouteContext& ctx) { return saveOwnerPackage(ctx, *k, true); });
    routes.api.put(QLatin1String(kind.packagePath), [k](RouteContext& ctx) { return saveOwnerPackage(ctx, *k, false); });
    routes.api.del(QLatin1String(kind.packagePath), [k](RouteContext& ctx) { return deleteOwnerPackage(ctx, *k); });
  }
}

}  // namespace brivel::backend
