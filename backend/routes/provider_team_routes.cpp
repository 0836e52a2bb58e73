// A provider's team: its admins ("provider_users", one row per invited mobile), its roles
// ("provider_roles", the platform's templates among them), the permission catalogue it may hand
// out ("provider_permissions"), a member leaving, the current store of an acting seller, and the
// gate that refuses a request made under a membership whose role lacks the endpoint's section.
// An owner's write rewrites the member's membership, so the member's next read shows it.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QRegularExpression>

namespace brivel::backend {
namespace {

// One row per invited admin. The row's id is what a membership calls `providerUserId`, and that
// link is how a change here finds its way to the member's account.
const QString kUsers = QStringLiteral("provider_users");
const QString kRoles = QStringLiteral("provider_roles");
const QString kCatalogue = QStringLiteral("provider_permissions");
const QString kAccounts = QStringLiteral("accounts");
const QString kStores = QStringLiteral("stores");
const QString kActingRefused = QStringLiteral("دسترسی شما به این پنل قطع شده است.");
const QString kNoProvider = QStringLiteral("این حساب ارائهدهنده نیست.");
const QString kAdminMissing = QStringLiteral("ادمین پیدا نشد.");
const QString kRoleMissing = QStringLiteral("نقش پیدا نشد.");
const QString kBadMobile = QStringLiteral("شماره موبایل معتبر نیست.");
const QString kAlreadyInvited = QStringLiteral("این شماره قبلاً دعوت شده است.");
const QString kTemplateLocked = QStringLiteral("نقش آماده را فقط بریول تغییر میدهد.");
const QString kRoleInUse = QStringLiteral("این نقش به ادمینی داده شده است.");
const QString kNameRequired = QStringLiteral("نام نقش را وارد کنید.");
const QString kMembershipMissing = QStringLiteral("عضویت پیدا نشد.");

// Accepts a number or numeric text; a missing or unreadable value becomes 0, so an account without
// `providerId` fails the `< 1` checks below.
qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

qint64 ownProvider(RouteContext& ctx) { return asId(ctx.account().value(QStringLiteral("providerId"))); }

// The ownership check for admins and roles. A row of another provider is treated like a missing
// one, so callers answer 404 for both. A template role passes only if its row carries this
// provider's id.
std::optional<QJsonObject> ownRow(RouteContext& ctx, const QString& collection, qint64 id) {
  const std::optional<QJsonObject> row = ctx.store().byId(collection, id);
  if (!row || asId(row->value(QStringLiteral("providerId"))) != ownProvider(ctx)) return std::nullopt;
  return row;
}

// Takes the part of each key before the first dot, once each and in order of first appearance:
// "Clinic.Reserve.View", "Clinic.Consultation.View" and "Coach.Reserve.View" give "Clinic" and
// "Coach".
QJsonArray scopesOf(const QJsonArray& keys) {
  QStringList scopes;
  for (const QJsonValue& key : keys) {
    const QString area = key.toString().section(QLatin1Char('.'), 0, 0);
    if (!area.isEmpty() && !scopes.contains(area)) scopes.append(area);
  }
  return QJsonArray::fromStringList(scopes);
}

// The member's membership after an owner's write: gone unless the admin accepted and is active;
// otherwise with its role's name and keys now.
void syncMembership(RouteContext& ctx, const QJsonObject& row, bool removed) {
  const QString accountName = row.value(QStringLiteral("account")).toString();
  // An admin invited by a mobile that had no account carries no account name, so there is no
  // membership to rewrite.
  if (accountName.isEmpty()) return;
  const std::optional<QJsonObject> account = ctx.state().account(accountName);
  if (!account) return;
  const qint64 rowId = Store::idOf(row);
  QJsonArray memberships;
  QJsonObject previous;
  // Splits the list into the membership that belongs to this admin row and all others, which are
  // kept unchanged.
  for (const QJsonValue& m : account->value(QStringLiteral("memberships")).toArray()) {
    if (asId(m.toObject().value(QStringLiteral("providerUserId"))) == rowId) previous = m.toObject();
    else memberships.append(m);
  }
  // `userAccept` has to be exactly true, so an unanswered invitation (null) gives no membership.
  // `active` excludes only when it is false; a row without the key counts as active.
  const bool member = !removed && row.value(QStringLiteral("userAccept")) == QJsonValue(true) && row.value(QStringLiteral("active")) != QJsonValue(false);
  if (member) {
    // Starting from the present membership keeps the fields not set below, such as its centres or
    // store. If there is none, as after a deactivation, the `membership` object stored on the
    // admin row is the starting point.
    QJsonObject fresh = previous.isEmpty() ? row.value(QStringLiteral("membership")).toObject() : previous;
    fresh.insert(QStringLiteral("providerUserId"), rowId);
    fresh.insert(QStringLiteral("providerId"), row.value(QStringLiteral("providerId")));
    // If the role is gone, the name, keys and scopes of the starting object stay as they are.
    if (const std::optional<QJsonObject> role = ctx.store().byId(kRoles, asId(row.value(QStringLiteral("providerUserRoleId"))))) {
      const QJsonArray keys = role->value(QStringLiteral("permissionKeys")).toArray();
      fresh.insert(QStringLiteral("roleName"), role->value(QStringLiteral("name")));
      fresh.insert(QStringLiteral("permissions"), keys);
      // Scopes are derived from the keys, so the two have to be written together or they would
      // disagree.
      fresh.insert(QStringLiteral("scopes"), scopesOf(keys));
    }
    // The rewritten membership moves to the end of the list, so its position is not stable across
    // writes.
    memberships.append(fresh);
  }
  // Also runs when the admin is no longer a member; the list without the old entry is what takes
  // the membership away.
  ctx.store().update(kAccounts, Store::idOf(*account), QJsonObject{{QStringLiteral("memberships"), memberships}});
}

// --- The owner's admins --------------------------------------------------------------------------

HttpResponse listStaff(RouteContext& ctx) {
  if (ownProvider(ctx) < 1) return failure(403, kNoProvider);
  QJsonArray rows;
  // `row` is a copy, so the role object added and the keys removed below affect only the answer.
  for (QJsonObject row : ctx.store().where(kUsers, [&](const QJsonObject& r) { return asId(r.value(QStringLiteral("providerId"))) == ownProvider(ctx); })) {
    const auto role = ctx.store().byId(kRoles, asId(row.value(QStringLiteral("providerUserRoleId"))));
    // The role is sent as id and name only, or as null when it cannot be found.
    row.insert(QStringLiteral("providerUserRole"),
               role ? QJsonObject{{QStringLiteral("id"), role->value(QStringLiteral("id"))}, {QStringLiteral("name"), role->value(QStringLiteral("name"))}}
                    : QJsonValue(QJsonValue::Null));
    // `account` and `membership` serve `syncMembership` and are kept out of the list.
    row.remove(QStringLiteral("account"));
    row.remove(QStringLiteral("membership"));
    rows.append(row);
  }
  return ok(QJsonObject{{QStringLiteral("items"), rows}, {QStringLiteral("totalCount"), int(rows.size())}});
}

// Checks the mobile, then the role, then a repeated invitation, and writes nothing until all three
// pass. Then it stores the admin row and, if the mobile belongs to an account, an invitation for
// it.
HttpResponse inviteStaff(RouteContext& ctx) {
  if (ownProvider(ctx) < 1) return failure(403, kNoProvider);
  const QString mobile = ctx.body().value(QStringLiteral("mobile")).toString().trimmed();
  // Eleven digits starting with 09; a number with a country prefix or with spaces inside is
  // refused. Being static, the pattern is built once.
  static const QRegularExpression valid(QStringLiteral("^09\\d{9}$"));
  if (!valid.match(mobile).hasMatch()) return failure(400, kBadMobile);
  const qint64 roleId = asId(ctx.body().value(QStringLiteral("providerUserRoleId")));
  // The role has to be the provider's own, otherwise a member could be given another provider's
  // role.
  if (!ownRow(ctx, kRoles, roleId)) return failure(404, kRoleMissing);
  // Repeats are looked for within this provider only, so the same mobile can be invited by several
  // providers.
  if (ctx.store().first(kUsers, [&](const QJsonObject& r) {
        return asId(r.value(QStringLiteral("providerId"))) == ownProvider(ctx) && r.value(QStringLiteral("mobile")).toString() == mobile;
      }))
    return failure(200, kAlreadyInvited);
  // `userAccept` starts as null, meaning unanswered. The row is active from the start, but
  // `syncMembership` grants nothing until the invitation is accepted.
  QJsonObject row{{QStringLiteral("providerId"), ownProvider(ctx)}, {QStringLiteral("mobile"), mobile},
                  {QStringLiteral("providerUserRoleId"), roleId}, {QStringLiteral("userAccept"), QJsonValue::Null},
                  {QStringLiteral("active"), true}};
  const auto invitee = ctx.store().first(kAccounts, [&](const QJsonObject& a) { return a.value(QStringLiteral("mobile")).toString() == mobile; });
  if (invitee) {
    // This name is the key by which `syncMembership` later finds the account.
    row.insert(QStringLiteral("account"), invitee->value(QStringLiteral("name")));
    // Trimming removes the joining space when the first or last name is missing.
    row.insert(QStringLiteral("fullName"), (invitee->value(QStringLiteral("firstName")).toString() + QLatin1Char(' ') +
                                            invitee->value(QStringLiteral("lastName")).toString()).trimmed());
  }
  // Stored before the invitation is built, because the membership inside it needs the new row's id
  // as `providerUserId`.
  const QJsonObject stored = ctx.store().insert(kUsers, row);
  // The invited account finds the invitation on its hub, as the membership it becomes: the role's
  // keys and scopes, and the owner's centres those scopes reach.
  if (invitee) {
    const QJsonObject owner = ctx.account();
    const QString ownerName = (owner.value(QStringLiteral("firstName")).toString() + QLatin1Char(' ') + owner.value(QStringLiteral("lastName")).toString()).trimmed();
    // The role was found by `ownRow` above and nothing has removed it since, so the result is used
    // without another check.
    const QJsonObject role = *ctx.store().byId(kRoles, roleId);
    const QJsonArray keys = role.value(QStringLiteral("permissionKeys")).toArray();
    const QJsonArray scopes = scopesOf(keys);
    QJsonArray centers;
    // Pairs a scope with the collection that holds its centres. A role with only Clinic and School
    // keys lists the provider's clinics and schools; a scope without a pair, such as Store, adds
    // no centres.
    for (const auto& [scope, table] : {std::pair{"Clinic", "clinics"}, std::pair{"Coach", "coaches"}, std::pair{"Groomer", "groomers"},
                                       std::pair{"Pansion", "pansions"}, std::pair{"School", "schools"}}) {
      if (!scopes.contains(QLatin1String(scope))) continue;
      for (const QJsonObject& venue : ctx.store().where(QLatin1String(table), [&](const QJsonObject& v) { return asId(v.value(QStringLiteral("providerId"))) == ownProvider(ctx); }))
        centers.append(QJsonObject{{QStringLiteral("scope"), QLatin1String(scope)}, {QStringLiteral("id"), venue.value(QStringLiteral("id"))},
                                   {QStringLiteral("name"), venue.value(QStringLiteral("name"))}});
    }
    const QJsonObject membership{{QStringLiteral("providerUserId"), stored.value(QStringLiteral("id"))}, {QStringLiteral("providerId"), ownProvider(ctx)},
                                 {QStringLiteral("providerName"), ownerName},  {QStringLiteral("roleName"), role.value(QStringLiteral("name"))},
                                 {QStringLiteral("permissions"), keys},         {QStringLiteral("scopes"), scopes},
                                 {QStringLiteral("centers"), centers}};
    // The membership waits inside the invitation. The account's own `memberships` are not changed
    // here.
    ctx.store().insert(QStringLiteral("provider_invites"), QJsonObject{{QStringLiteral("account"), invitee->value(QStringLiteral("name"))},
                                                                       {QStringLiteral("providerName"), ownerName},
                                                                       {QStringLiteral("roleName"), role.value(QStringLiteral("name"))},
                                                                       {QStringLiteral("membership"), membership}});
  }
  return ok(stored);
}

// The row read first is still needed after the removal: it names the account and the id by which
// the membership is found.
HttpResponse deleteStaff(RouteContext& ctx) {
  const auto row = ownRow(ctx, kUsers, ctx.query(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kAdminMissing);
  ctx.store().remove(kUsers, Store::idOf(*row));
  syncMembership(ctx, *row, true);
  return ok();
}

HttpResponse setStaffActive(RouteContext& ctx) {
  const auto row = ownRow(ctx, kUsers, ctx.query(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kAdminMissing);
  // Only "true", in any letter case, activates. Every other value, a missing one included,
  // deactivates.
  const bool active = ctx.query(QStringLiteral("active")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  ctx.store().update(kUsers, Store::idOf(*row), QJsonObject{{QStringLiteral("active"), active}});
  // The row is read again because the copy above still holds the old flag, and the sync decides by
  // the row it is given. Deactivating drops the membership; activating an accepted admin puts it
  // back.
  syncMembership(ctx, *ctx.store().byId(kUsers, Store::idOf(*row)), false);
  return ok();
}

HttpResponse changeStaffRole(RouteContext& ctx) {
  const auto row = ownRow(ctx, kUsers, asId(ctx.body().value(QStringLiteral("id"))));
  if (!row) return failure(404, kAdminMissing);
  const qint64 roleId = asId(ctx.body().value(QStringLiteral("providerUserRoleId")));
  // Both the admin and the new role have to belong to this provider before anything is written.
  if (!ownRow(ctx, kRoles, roleId)) return failure(404, kRoleMissing);
  ctx.store().update(kUsers, Store::idOf(*row), QJsonObject{{QStringLiteral("providerUserRoleId"), roleId}});
  // Read again so that the sync looks up the new role and not the one in the earlier copy.
  syncMembership(ctx, *ctx.store().byId(kUsers, Store::idOf(*row)), false);
  return ok();
}

// --- Roles and the catalogue ---------------------------------------------------------------------

int usersOf(RouteContext& ctx, qint64 roleId) {
  return int(ctx.store().where(kUsers, [&](const QJsonObject& r) { return asId(r.value(QStringLiteral("providerUserRoleId"))) == roleId; }).size());
}

HttpResponse listRoles(RouteContext& ctx) {
  if (ownProvider(ctx) < 1) return failure(403, kNoProvider);
  QJsonArray rows;
  for (QJsonObject row : ctx.store().where(kRoles, [&](const QJsonObject& r) { return asId(r.value(QStringLiteral("providerId"))) == ownProvider(ctx); })) {
    // Worked out on each read and put on the copy only, so no stored counter has to follow the
    // admins' changes.
    row.insert(QStringLiteral("userCount"), usersOf(ctx, Store::idOf(row)));
    rows.append(row);
  }
  return ok(rows);
}

// Creates or edits by the `create` flag, with the same reading of the body. A create ignores any
// id sent; an edit also passes the new name and keys on to the members.
HttpResponse saveRole(RouteContext& ctx, bool create) {
  if (ownProvider(ctx) < 1) return failure(403, kNoProvider);
  const QJsonObject body = ctx.body();
  const QString name = body.value(QStringLiteral("name")).toString().trimmed();
  if (name.isEmpty()) return failure(200, kNameRequired);
  // An edit replaces all three fields: a body without `description` or `permissionKeys` empties
  // them, so the client has to send the whole role.
  QJsonObject fields{{QStringLiteral("name"), name},
                     {QStringLiteral("description"), body.value(QStringLiteral("description")).toString().trimmed()},
                     {QStringLiteral("permissionKeys"), body.value(QStringLiteral("permissionKeys")).toArray()}};
  if (create) {
    // The owner and the template mark are set here and not read from the body, so a request cannot
    // create a role for another provider or a template.
    fields.insert(QStringLiteral("providerId"), ownProvider(ctx));
    fields.insert(QStringLiteral("isTemplate"), false);
    return ok(ctx.store().insert(kRoles, fields));
  }
  const auto role = ownRow(ctx, kRoles, asId(body.value(QStringLiteral("id"))));
  if (!role) return failure(404, kRoleMissing);
  if (role->value(QStringLiteral("isTemplate")).toBool()) return failure(403, kTemplateLocked);
  // The role has to be stored before the loop below, since `syncMembership` reads its name and
  // keys from the store.
  ctx.store().update(kRoles, Store::idOf(*role), fields);
  // Unanswered and deactivated admins pass through as well; the sync gives them no membership.
  for (const QJsonObject& row : ctx.store().where(kUsers, [&](const QJsonObject& r) { return asId(r.value(QStringLiteral("providerUserRoleId"))) == Store::idOf(*role); }))
    syncMembership(ctx, row, false);
  return ok();
}

HttpResponse deleteRole(RouteContext& ctx) {
  const auto role = ownRow(ctx, kRoles, ctx.query(QStringLiteral("id")).toLongLong());
  if (!role) return failure(404, kRoleMissing);
  if (role->value(QStringLiteral("isTemplate")).toBool()) return failure(403, kTemplateLocked);
  // Unanswered invitations count as use too, so a role cannot vanish between the invitation and
  // its acceptance.
  if (usersOf(ctx, Store::idOf(*role)) > 0) return failure(200, kRoleInUse);
  ctx.store().remove(kRoles, Store::idOf(*role));
  return ok();
}

HttpResponse catalogue(RouteContext& ctx) {
  if (ownProvider(ctx) < 1) return failure(403, kNoProvider);
  const auto row = ctx.store().first(kCatalogue, [&](const QJsonObject& r) { return asId(r.value(QStringLiteral("providerId"))) == ownProvider(ctx); });
  // A provider without a catalogue row gets an empty list, not an error.
  return ok(row ? row->value(QStringLiteral("groups")) : QJsonValue(QJsonArray()));
}

// --- The member's side ---------------------------------------------------------------------------

HttpResponse leave(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  QJsonArray kept;
  bool found = false;
  for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray()) {
    if (asId(m.toObject().value(QStringLiteral("providerUserId"))) == id) found = true;
    else kept.append(m);
  }
  // The id has to be among the caller's own memberships. This is the only check before the admin
  // row is removed, so it must stay ahead of both writes.
  if (!found) return failure(404, kMembershipMissing);
  ctx.store().update(kAccounts, Store::idOf(ctx.account()), QJsonObject{{QStringLiteral("memberships"), kept}});
  ctx.store().remove(kUsers, id);
  return ok();
}

// The store an acting seller works in: the membership's store.
HttpResponse currentStore(RouteContext& ctx) {
  qint64 storeId = asId(ctx.account().value(QStringLiteral("storeId")));
  if (const QByteArray acting = ctx.request().header("X-Provider-Id").trimmed(); !acting.isEmpty()) {
    // Resets the account's own store first. If no membership matches the header, the id stays 0
    // and the answer is not silently the account's own store.
    storeId = 0;
    for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray())
      if (asId(m.toObject().value(QStringLiteral("providerId"))) == acting.toLongLong()) storeId = asId(m.toObject().value(QStringLiteral("storeId")));
  }
  const auto store = ctx.store().byId(kStores, storeId);
  if (!store) return failure(404, QStringLiteral("فروشگاه پیدا نشد."));
  // Only the id and name go out, not the whole store row.
  return ok(QJsonObject{{QStringLiteral("id"), store->value(QStringLiteral("id"))}, {QStringLiteral("name"), store->value(QStringLiteral("name"))}});
}

// Endpoint prefixes (lower case) and the section of the client's table each belongs to.
struct GatedPrefix {
  // Must be lower case, since it is compared with the lower-cased request path.
  const char* prefix;
  // Joined with ".View" or ".Manage" to form the permission keys that open the endpoint.
  const char* section;
};
// The order of the rows does not matter: `at` lets no two of these prefixes match the same path.
// Several prefixes may share one section, as the three under Pansion.Profile do.
constexpr GatedPrefix kGated[] = {
    {"/api/provider/clinicreserve", "Clinic.Reserve"},       {"/api/provider/coachreserve", "Coach.Reserve"},
    {"/api/provider/groomerreserve", "Groomer.Reserve"},     {"/api/provider/clinicconsultation", "Clinic.Consultation"},
    {"/api/provider/coachconsultation", "Coach.Consultation"}, {"/api/provider/pansionreserve", "Pansion.Reserve"},
    {"/api/provider/pansionfinance", "Pansion.Finance"},     {"/api/provider/pansionsettlement", "Pansion.Finance"},
    {"/api/provider/pansioncomment", "Pansion.Review"},      {"/api/provider/pansionpet", "Pansion.Profile"},
    {"/api/provider/pansionpicture", "Pansion.Profile"},     {"/api/provider/pansionactive", "Pansion.Profile"},
    {"/api/provider/schoolreserve", "School.Reserve"},       {"/api/provider/schoolsettlement", "School.Finance"},
    {"/api/seller/productorder", "Store.Order"},             {"/api/seller/settlement", "Store.Finance"},
    {"/api/seller/financestore", "Store.Finance"},           {"/api/seller/product", "Store.Product"},
    {"/api/seller/discount", "Store.Discount"},
};

// Matches whole endpoint names: after the prefix the path has to end or go on with something other
// than a letter. "/api/seller/product/5" matches "/api/seller/product", but
// "/api/seller/productorder" does not and falls to its own row.
bool at(const QString& path, const QString& prefix) {
  return path.startsWith(prefix) && (path.size() == prefix.size() || !path.at(prefix.size()).isLetter());
}

}  // namespace

// Judges a request that carries the acting header. An empty result means this gate has no
// objection and the request goes on; a response is the refusal to send. Without the header nothing
// is checked.
std::optional<HttpResponse> actingRefusal(RouteContext& ctx) {
  const QByteArray header = ctx.request().header("X-Provider-Id").trimmed();
  if (header.isEmpty()) return std::nullopt;
  const QString path = ctx.request().path.toLower();
  // Paths outside these two areas pass, so a member can still leave a team through
  // "/api/EndUser/ProviderMembership" while the header is set.
  if (!path.startsWith(QLatin1String("/api/provider/")) && !path.startsWith(QLatin1String("/api/seller/"))) return std::nullopt;
  // The owner's own team is never managed under another provider's name.
  for (const char* team : {"/api/provider/provideruser", "/api/provider/providerpermission"})
    if (path.startsWith(QLatin1String(team))) return failure(403, kActingRefused);
  std::optional<QJsonObject> membership;
  for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray())
    if (asId(m.toObject().value(QStringLiteral("providerId"))) == header.toLongLong()) membership = m.toObject();
  // Other routes judge a provider the account is no member of on their own.
  if (!membership) return std::nullopt;
  const QJsonArray keys = membership->value(QStringLiteral("permissions")).toArray();
  for (const GatedPrefix& gated : kGated) {
    if (!at(path, QLatin1String(gated.prefix))) continue;
    const QString section = QLatin1String(gated.section);
    // Either key is enough, whatever the HTTP verb of the request.
    if (keys.contains(section + QStringLiteral(".View")) || keys.contains(section + QStringLiteral(".Manage"))) return std::nullopt;
    return failure(403, kActingRefused);
  }
  // An endpoint without a row in the table is not gated, so a new section needs a row there to be
  // refused to members without its keys.
  return std::nullopt;
}

// Changes one membership directly on the named account: removes it, or replaces its keys or role
// name. `error` is written only for an unknown account and must then point to a string. The admin
// and role rows are not touched, so a later `syncMembership` puts the role's own name and keys
// back.
std::optional<QJsonObject> setMembership(BackendState& state, const QJsonObject& request, QString* error) {
  const std::optional<QJsonObject> account = state.account(request.value(QStringLiteral("account")).toString());
  if (!account) {
    *error = QStringLiteral("unknown account");
    return std::nullopt;
  }
  const qint64 id = asId(request.value(QStringLiteral("providerUserId")));
  QJsonArray memberships;
  QJsonObject changed;
  for (const QJsonValue& m : account->value(QStringLiteral("memberships")).toArray()) {
    QJsonObject membership = m.toObject();
    // Other memberships are copied in their places, so the order of the list is kept.
    if (asId(membership.value(QStringLiteral("providerUserId"))) != id) {
      memberships.append(membership);
      continue;
    }
    // Skipping the entry removes it, and `changed` stays empty.
    if (request.value(QStringLiteral("remove")).toBool()) continue;
    // An empty array is a valid request and clears both keys and scopes; without an array the
    // present ones stay.
    if (request.value(QStringLiteral("permissions")).isArray()) {
      membership.insert(QStringLiteral("permissions"), request.value(QStringLiteral("permissions")));
      membership.insert(QStringLiteral("scopes"), scopesOf(request.value(QStringLiteral("permissions")).toArray()));
    }
    if (request.value(QStringLiteral("roleName")).isString()) membership.insert(QStringLiteral("roleName"), request.value(QStringLiteral("roleName")));
    changed = membership;
    memberships.append(membership);
  }
  state.store.update(kAccounts, Store::idOf(*account), QJsonObject{{QStringLiteral("memberships"), memberships}});
  // A null membership means that it was removed or that no membership had this id.
  return QJsonObject{{QStringLiteral("membership"), changed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(changed)}};
}

void registerProviderTeamRoutes(const Routes& routes) {
  const QString users = QStringLiteral("/api/Provider/ProviderUser");
  routes.api.get(users, listStaff);
  routes.api.post(users, inviteStaff);
  routes.api.del(users, deleteStaff);
  routes.api.put(users + QStringLiteral("/Active"), setStaffActive);
  routes.api.put(users + QStringLiteral("/Role"), changeStaffRole);
  const QString roles = QStringLiteral("/api/Provider/ProviderUserRole");
  routes.api.get(roles, listRoles);
  // Create and edit share `saveRole`; the lambda adds the flag, because a handler takes only the
  // context.
  routes.api.post(roles, [](RouteContext& ctx) { return saveRole(ctx, true); });
  routes.api.put(roles, [](RouteContext& ctx) { return saveRole(ctx, false); });
  routes.api.del(roles, deleteRole);
  routes.api.get(QStringLiteral("/api/Provider/ProviderPermission"), catalogue);
  routes.api.del(QStringLiteral("/api/EndUser/ProviderMembership"), leave);
  routes.api.get(QStringLiteral("/api/Seller/Store/Current"), currentStore);
}

}  // namespace brivel::backend
