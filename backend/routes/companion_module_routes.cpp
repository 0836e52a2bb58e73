// What the centre's module pages and entity editor read and write beyond the lists: one package
// and one team member by id, a user looked up by mobile, the team's invitation and member saves,
// and the expertise catalogue. Rows belong to the signed-in account's centre; another's is 404.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

namespace brivel::backend {
namespace {

// Handlers here first turn the account's "companionId" into a number, then fetch a row by id and
// compare the row's centre with it. ownMember and ownModulePackage hold that check for the reads
// and for the member edit, while saveMember also compares the centre sent in the body before it
// writes anything.
const QString kModuleMembers = QStringLiteral("companion_team");
const QString kModulePackages = QStringLiteral("companion_packages");
const QString kModuleUsers = QStringLiteral("companion_users");
const QString kModuleMissing = QStringLiteral("مورد درخواستی پیدا نشد.");
// The database-level refusal the real server gives one mobile's invitation.
const QString kModuleDatabaseMessage =
    QStringLiteral("An error occurred while saving the entity changes. See the inner exception for details.");

// Ids come as JSON numbers or as text. 12 and " 12 " both give 12, while null, a missing key or
// "12a" gives 0, which callers treat as no id.
qint64 moduleRouteId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

qint64 moduleRouteCentre(RouteContext& ctx) { return moduleRouteId(ctx.account().value(QStringLiteral("companionId"))); }

// The centre < 1 test matters because an account without a centre and a row without "companionId"
// both read as 0 and would otherwise match.
std::optional<QJsonObject> ownMember(RouteContext& ctx, qint64 id) {
  const auto row = ctx.store().byId(kModuleMembers, id);
  const qint64 centre = moduleRouteCentre(ctx);
  if (!row || centre < 1 || moduleRouteId(row->value(QStringLiteral("companionId"))) != centre) return std::nullopt;
  return row;
}

// A package row is not compared by a centre of its own. Its "companionAssistanceId" leads to the
// service, and the service's "companionId" decides, so a package whose service is gone is treated
// as missing too.
std::optional<QJsonObject> ownModulePackage(RouteContext& ctx, qint64 id) {
  const auto row = ctx.store().byId(kModulePackages, id);
  if (!row) return std::nullopt;
  const auto service = ctx.store().byId(QStringLiteral("companion_services"), moduleRouteId(row->value(QStringLiteral("companionAssistanceId"))));
  const qint64 centre = moduleRouteCentre(ctx);
  if (!service || centre < 1 || moduleRouteId(service->value(QStringLiteral("companionId"))) != centre) return std::nullopt;
  return row;
}

HttpResponse packageById(RouteContext& ctx) {
  const auto row = ownModulePackage(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kModuleMissing);
  return ok(*row);
}

HttpResponse memberById(RouteContext& ctx) {
  const auto row = ownMember(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kModuleMissing);
  return ok(*row);
}

// A known user, or an answer without data.
HttpResponse userByMobile(RouteContext& ctx) {
  const QString mobile = ctx.param(QStringLiteral("mobile")).trimmed();
  // The comparison is on exact text after trimming, so another spelling of the same number, such
  // as one with a country code, finds nobody.
  const auto user = ctx.store().first(kModuleUsers, [&](const QJsonObject& r) { return r.value(QStringLiteral("mobile")).toString() == mobile; });
  if (!user) return ok(QJsonValue::Null, QStringLiteral("کاربری با این شماره ثبت نشده است."));
  return ok(*user);
}

// Serves both verbs: POST invites a user, and any other method falls through to the edit of an
// existing member.
HttpResponse saveMember(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 centre = moduleRouteCentre(ctx);
  // Checked before the verb is looked at, so neither an invitation nor an edit can name a centre
  // other than the account's own.
  if (centre < 1 || moduleRouteId(body.value(QStringLiteral("companionId"))) != centre) return failure(403, text::forbidden);
  if (ctx.request().method == "POST") {
    const qint64 userId = moduleRouteId(body.value(QStringLiteral("userId")));
    const auto user = ctx.store().byId(kModuleUsers, userId);
    if (!user) return failure(400, QStringLiteral("کاربر پیدا نشد."));
    if (user->value(QStringLiteral("refuseInvitation")).toBool()) {
      // 200 with a refused envelope, as the real server answers a database failure.
      HttpResponse refused = failure(200, kModuleDatabaseMessage);
      return refused;
    }
    // "userAccept" starts as null, meaning no answer yet, and "active" as false. The name and
    // mobile are copied into "user", so later changes to the user's row do not reach this copy.
    QJsonObject row{{QStringLiteral("companionId"), centre},
                    {QStringLiteral("userId"), userId},
                    {QStringLiteral("userAccept"), QJsonValue::Null},
                    {QStringLiteral("active"), false},
                    {QStringLiteral("expertiseIds"), body.value(QStringLiteral("expertiseIds"))},
                    {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), userId},
                                                         {QStringLiteral("fullName"), user->value(QStringLiteral("fullName"))},
                                                         {QStringLiteral("mobile"), user->value(QStringLiteral("mobile"))}}}};
    // The returned row replaces the local one because the new id is read from it on the next line.
    row = ctx.store().insert(kModuleMembers, row);
    return ok(QJsonObject{{QStringLiteral("id"), Store::idOf(row)}}, QStringLiteral("دعوت ارسال شد."));
  }
  const qint64 id = moduleRouteId(body.value(QStringLiteral("id")));
  const auto stored = ownMember(ctx, id);
  if (!stored) return failure(404, kModuleMissing);
  // Null, false and a missing answer all read as not accepted. With "userAccept" null, "active":
  // true gets 400, but "active": false passes, so expertises can be edited while the invitation is
  // still open.
  if (stored->value(QStringLiteral("userAccept")).toBool() != true && body.value(QStringLiteral("active")).toBool())
    return failure(400, QStringLiteral("عضو هنوز دعوت را نپذیرفته است."));
  // Just these two fields are handed over; a changed "userId" or "userAccept" in the body is
  // ignored. A field absent from the body is undefined, and QJsonObject then leaves its key out.
  ctx.store().update(kModuleMembers, id,
                     QJsonObject{{QStringLiteral("active"), body.value(QStringLiteral("active"))},
                                 {QStringLiteral("expertiseIds"), body.value(QStringLiteral("expertiseIds"))}});
  return ok(QJsonObject{{QStringLiteral("id"), id}}, QStringLiteral("ذخیره شد."));
}

}  // namespace

void registerCompanionModuleRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.get(QStringLiteral("/api/Companion/CompanionAssistancePackage/{id}"), packageById);
  api.get(QStringLiteral("/api/Companion/CompanionUser/{id}"), memberById);
  api.get(QStringLiteral("/api/Companion/CompanionUserGetMobile/{mobile}"), userByMobile);
  // POST and PUT share the handler, which tells them apart by the request method.
  api.post(QStringLiteral("/api/Companion/CompanionUser"), saveMember);
  api.put(QStringLiteral("/api/Companion/CompanionUser"), saveMember);
  // With "ProviderRole" ("Clinic", "Coach", "Groomer") only that role's expertises; without it the
  // rows of no role.
  api.get(QStringLiteral("/api/Expertise"), [](RouteContext& ctx) {
    const QString role = ctx.query(QStringLiteral("ProviderRole")).trimmed();
    const QList<QJsonObject> rows = ctx.store().where(QStringLiteral("expertises"), [&](const QJsonObject& row) {
      // A row with a missing or null "providerRole" reads as empty text, which equals the empty
      // role of a request without the parameter. "coach" matches "Coach", but "Coa" does not.
      return row.value(QStringLiteral("providerRole")).toString().compare(role, Qt::CaseInsensitive) == 0;
    });
    return ok(pageOf(rows, ctx, 20));
  });
}

}  // namespace brivel::backend
