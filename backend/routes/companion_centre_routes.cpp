// The service centre's own data: reserves, services, packages, team, comments, finance and
// settlements of the signed-in account's centre ("CompanionId" must name it), the centre's
// settings save, and the boarding centres' finance report. Seed rows carry "dayOffset" (days from
// the back end's today) and "time" instead of dates, so the demo always has reserves of today.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace brivel::backend {
namespace {

// Answers the centre's lists, reports and edits from store collections, limited to what the
// signed-in account owns. A list request goes through refuseOtherCentre, then ofCentre picks the
// rows, searched applies the text search and pageOf cuts the page. Rows with relative days pass
// through dated on the way out, so the store keeps the offsets. centreList, deleteOwn and
// settlementsOf build handlers for several collections, and the remaining handlers do their own
// ownership check. Ids are compared through centreIdOf, where 0 stands for no id.
const QString kNoCentre = QStringLiteral("این حساب به کلینیک/نمایندگی متصل نیست.");
const QString kCentreMissing = QStringLiteral("شناسه مرکز ارسال نشده است.");
const QString kRowMissing = QStringLiteral("مورد درخواستی پیدا نشد.");
const QString kSaved = QStringLiteral("تغییرات ثبت شد و برای بازبینی ارسال شد.");
// Rows beyond the seeded ones, so the centre's reserves fill more than one page.
constexpr int kFillerReserves = 100;

// Accepts an id as a number or as text, so 12 and " 12 " both give 12. A missing, null or
// unreadable value gives 0, which is why callers treat anything below 1 as no centre.
qint64 centreIdOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// Gives 0 for an account that is tied to no centre. A caller has to rule that out before
// comparing, because rows without an owner read as 0 too.
qint64 accountCentre(RouteContext& ctx) { return centreIdOf(ctx.account().value(QStringLiteral("companionId"))); }

qint64 accountProvider(RouteContext& ctx) { return centreIdOf(ctx.account().value(QStringLiteral("providerId"))); }

QDate backendToday(RouteContext& ctx) { return ctx.tehranNow().date(); }

// "dayOffset" and "time" become the dates the real server sends.
QJsonObject dated(QJsonObject row, const QDate& today, const QStringList& dateKeys) {
  if (row.contains(QStringLiteral("dayOffset"))) {
    // take() reads the offset and removes it, so the client never sees the seed's own key. An
    // offset of -1 with the time "09:30:00" gives yesterday's ISO date followed by "T09:30:00"
    // under each of the date keys.
    const QDate day = today.addDays(row.take(QStringLiteral("dayOffset")).toInt());
    const QString time = row.take(QStringLiteral("time")).toString(QStringLiteral("10:00:00"));
    for (const QString& key : dateKeys) row.insert(key, day.toString(Qt::ISODate) + QLatin1Char('T') + time);
  }
  // Also clears a "time" from rows that had no "dayOffset"; dates already in such rows stay as
  // they are. The row is a copy, so the stored one keeps both keys.
  row.remove(QStringLiteral("time"));
  return row;
}

// The rows of the centre the request names, which must be the account's own.
std::optional<HttpResponse> refuseOtherCentre(RouteContext& ctx) {
  const qint64 own = accountCentre(ctx);
  if (own < 1) return failure(403, kNoCentre);
  if (!ctx.hasQuery(QStringLiteral("CompanionId"))) return failure(400, kCentreMissing);
  // A value that is not a number reads as 0 and is refused here, since the account's own id is at
  // least 1 by now. An empty result tells the caller to go on.
  if (ctx.query(QStringLiteral("CompanionId")).toLongLong() != own) return failure(403, text::forbidden);
  return std::nullopt;
}

QList<QJsonObject> ofCentre(RouteContext& ctx, const QString& collection, qint64 centre) {
  return ctx.store().where(collection, [&](const QJsonObject& r) { return centreIdOf(r.value(QStringLiteral("companionId"))) == centre; });
}

// A "Q" search over the row's text.
QList<QJsonObject> searched(RouteContext& ctx, QList<QJsonObject> rows) {
  const QString q = ctx.query(QStringLiteral("Q")).trimmed();
  if (q.isEmpty()) return rows;
  QList<QJsonObject> hits;
  // Searches the compact JSON text of the row, so nested values such as a customer's name are
  // found without a list of fields. The text includes the key names as well. Callers that date
  // their rows do so first, which makes the resulting dates searchable.
  for (const QJsonObject& row : rows)
    if (QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)).contains(q, Qt::CaseInsensitive)) hits.append(row);
  return hits;
}

// Builds the handler for one collection. The name and the filter are captured by value, because
// the handler is called long after the registration that made it has returned. An empty filter
// keeps every row of the centre.
RouteHandler centreList(const QString& collection, std::function<bool(RouteContext&, const QJsonObject&)> keep = {}) {
  return [collection, keep](RouteContext& ctx) {
    if (auto refused = refuseOtherCentre(ctx)) return *refused;
    QList<QJsonObject> rows;
    for (const QJsonObject& row : ofCentre(ctx, collection, accountCentre(ctx)))
      if (!keep || keep(ctx, row)) rows.append(row);
    // The search runs before the paging, so it covers the whole list and not just the page asked
    // for.
    return ok(pageOf(searched(ctx, rows), ctx, 20));
  };
}

HttpResponse centreReserves(RouteContext& ctx) {
  // The reservations page asks without "CompanionId": the server scopes by the token.
  if (!ctx.hasQuery(QStringLiteral("CompanionId"))) return companionReservationList(ctx);
  if (auto refused = refuseOtherCentre(ctx)) return *refused;
  const QDate today = backendToday(ctx);
  // Both keys receive the same moment, because a seed row has only one offset.
  const QStringList keys{QStringLiteral("reserveDate"), QStringLiteral("doDate")};
  QList<QJsonObject> rows;
  for (const QJsonObject& row : ofCentre(ctx, QStringLiteral("companion_reserves"), accountCentre(ctx))) rows.append(dated(row, today, keys));
  // Made anew for each answer and never stored. Ids run from 3200 to 3299 and offsets from -40 to
  // -139 days, so these reserves all lie in the past. Every fifth one, 20 of the 100, has state 30
  // and nothing paid; the others have state 33 and the full price paid.
  for (int i = 0; i < kFillerReserves; ++i) {
    QJsonObject older{{QStringLiteral("id"), 3200 + i}, {QStringLiteral("companionId"), accountCentre(ctx)},
                      {QStringLiteral("dayOffset"), -40 - i}, {QStringLiteral("stateId"), i % 5 == 0 ? 30 : 33},
                      {QStringLiteral("companionAssistanceTypeId"), 38}, {QStringLiteral("price"), 300000},
                      {QStringLiteral("paymentPrice"), i % 5 == 0 ? 0 : 300000}, {QStringLiteral("walletPrice"), 0},
                      {QStringLiteral("userPets"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("مهمان")}}}},
                      {QStringLiteral("booker"), QJsonObject{{QStringLiteral("fullName"), QStringLiteral("مشتری حضوری")}}}};
    // Goes through dated like the seeded rows, so the client cannot tell the two kinds apart by
    // their shape.
    rows.append(dated(older, today, keys));
  }
  return ok(pageOf(searched(ctx, rows), ctx, 20));
}

// Packages of one of the centre's services.
HttpResponse servicePackages(RouteContext& ctx) {
  const qint64 own = accountCentre(ctx);
  if (own < 1) return failure(403, kNoCentre);
  const qint64 service = ctx.query(QStringLiteral("CompanionAssistanceId")).toLongLong();
  const auto owner = ctx.store().byId(QStringLiteral("companion_services"), service);
  // Packages name only their service, so ownership is decided by the service's centre. An unknown
  // service or one of another centre gives an empty page, not an error.
  if (!owner || centreIdOf(owner->value(QStringLiteral("companionId"))) != own) return ok(pageOf({}, ctx, 20));
  const auto rows = ctx.store().where(QStringLiteral("companion_packages"), [&](const QJsonObject& r) {
    return centreIdOf(r.value(QStringLiteral("companionAssistanceId"))) == service;
  });
  return ok(pageOf(searched(ctx, rows), ctx, 20));
}

HttpResponse reserveCommentRates(RouteContext& ctx) {
  const auto row = ctx.store().byId(QStringLiteral("companion_reserve_comments"), ctx.param(QStringLiteral("id")).toLongLong());
  // A missing row and a row of another centre get the same 404, so the answer does not tell
  // whether the id exists.
  if (!row || centreIdOf(row->value(QStringLiteral("companionId"))) != accountCentre(ctx)) return failure(404, kRowMissing);
  // A row listed without its rate lines gives them here ("detailRates").
  QJsonObject out = *row;
  // take() removes the seed key while its value is put under the name the client reads. The change
  // is made on the copy, so the next request finds the stored row as before.
  if (out.contains(QStringLiteral("detailRates"))) out.insert(QStringLiteral("companionReserveCommentRates"), out.take(QStringLiteral("detailRates")));
  return ok(out);
}

// Deletes one of the centre's rows; packages belong to it through their service.
RouteHandler deleteOwn(const QString& collection) {
  // The collection name is captured by value, since the handler outlives this call.
  return [collection](RouteContext& ctx) {
    const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
    auto row = ctx.store().byId(collection, id);
    qint64 centre = row ? centreIdOf(row->value(QStringLiteral("companionId"))) : 0;
    // A package's centre comes from its service and replaces the value read above. If that service
    // is gone the centre becomes 0, and the package can no longer be deleted through here.
    if (row && row->contains(QStringLiteral("companionAssistanceId"))) {
      const auto service = ctx.store().byId(QStringLiteral("companion_services"), centreIdOf(row->value(QStringLiteral("companionAssistanceId"))));
      centre = service ? centreIdOf(service->value(QStringLiteral("companionId"))) : 0;
    }
    // The last test matters for accounts without a centre: such an account and a row without an
    // owner both read as 0 and would otherwise match.
    if (!row || centre != accountCentre(ctx) || centre < 1) return failure(404, kRowMissing);
    ctx.store().remove(collection, id);
    return ok(QJsonValue::Null, QStringLiteral("حذف انجام شد."));
  };
}

HttpResponse answerComment(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = centreIdOf(body.value(QStringLiteral("id")));
  const auto row = ctx.store().byId(QStringLiteral("companion_comments"), id);
  // Checked against the stored row and not the body, so a request cannot claim a comment by
  // sending a centre id of its own.
  if (!row || centreIdOf(row->value(QStringLiteral("companionId"))) != accountCentre(ctx)) return failure(404, kRowMissing);
  const int status = body.value(QStringLiteral("statusId")).toInt();
  // The status is written twice, as "statusId" and inside "status", and both must change together.
  // The comment list filters on "statusId", so the value 2 set here makes the comment appear
  // without "AllStatus". A missing answer is stored as empty text.
  ctx.store().update(QStringLiteral("companion_comments"), id,
                     QJsonObject{{QStringLiteral("answer"), body.value(QStringLiteral("answer")).toString()},
                                 {QStringLiteral("statusId"), status},
                                 {QStringLiteral("status"), QJsonObject{{QStringLiteral("id"), status}}}});
  return ok(QJsonValue::Null, QStringLiteral("پاسخ ثبت شد."));
}

// The centre's finance report; "Permitted" picks settled (true) or unsettled (false) rows, with
// the centre's share of them as "totalCompanionShare".
HttpResponse centreFinance(RouteContext& ctx) {
  const qint64 own = accountCentre(ctx);
  if (own < 1) return failure(403, kNoCentre);
  const QDate today = backendToday(ctx);
  // Three cases: without the parameter all rows are reported, with "true" the settled ones, and
  // with any other value the unsettled ones. A row that lacks "permitted" counts as unsettled.
  const bool filtered = ctx.hasQuery(QStringLiteral("Permitted"));
  const bool permitted = ctx.query(QStringLiteral("Permitted")).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
  QJsonArray rows;
  double share = 0;
  for (const QJsonObject& row : ofCentre(ctx, QStringLiteral("companion_finance"), own)) {
    if (filtered && row.value(QStringLiteral("permitted")).toBool() != permitted) continue;
    const QJsonObject out = dated(row, today, {QStringLiteral("date")});
    // Added after the filter, so the total fits the rows in the same answer. With a settled share
    // of 200 and an unsettled one of 50, the total is 250 unfiltered, 200 for "true" and 50 for
    // "false".
    share += out.value(QStringLiteral("companionShare")).toDouble();
    rows.append(out);
  }
  return ok(QJsonObject{{QStringLiteral("totalCompanionShare"), share}, {QStringLiteral("financeCompanionReserves"), rows}});
}

// Serves the centres and the boarding providers alike. The key and the function belong together:
// ownerKey names the field of the row that holds the id which owner reads from the account.
RouteHandler settlementsOf(const QString& collection, const QString& ownerKey, std::function<qint64(RouteContext&)> owner) {
  // Copies the strings and the function into the handler; references to the parameters would
  // dangle once this returns.
  return [=](RouteContext& ctx) {
    const qint64 own = owner(ctx);
    // Also keeps an owner id of 0 from matching rows that have no owner.
    if (own < 1) return failure(403, kNoCentre);
    // "kind" 1 asks for the earlier settlements; rows without a kind are the new ones.
    const int kind = ctx.queryInt(QStringLiteral("kind"), 0);
    QList<QJsonObject> rows;
    for (const QJsonObject& row : ctx.store().all(collection))
      if (centreIdOf(row.value(ownerKey)) == own && row.value(QStringLiteral("kind")).toInt() == kind)
        rows.append(dated(row, backendToday(ctx), {QStringLiteral("date")}));
    return ok(pageOf(rows, ctx, 20));
  };
}

HttpResponse centreSettlement(RouteContext& ctx) {
  const auto row = ctx.store().byId(QStringLiteral("companion_settlements"), ctx.param(QStringLiteral("id")).toLongLong());
  // An id from another centre is answered like one that does not exist.
  if (!row || centreIdOf(row->value(QStringLiteral("companionId"))) != accountCentre(ctx)) return failure(404, kRowMissing);
  // Dated in the same way as in the list, so one settlement shows the same date in both places.
  return ok(dated(*row, backendToday(ctx), {QStringLiteral("date")}));
}

// The boarding centres' report: the rows of the account's centres (or of one), and the centres.
HttpResponse pansionFinance(RouteContext& ctx) {
  const qint64 provider = accountProvider(ctx);
  const QList<QJsonObject> centres =
      ctx.store().where(QStringLiteral("pansions"), [&](const QJsonObject& r) { return centreIdOf(r.value(QStringLiteral("providerId"))) == provider; });
  // With no provider the id is 0, and the lookup above may then have found centres without a
  // "providerId", so the id is tested as well. Only the "pansions" collection counts here: a
  // provider left with deleted centres alone is refused.
  if (provider < 1 || centres.isEmpty()) return failure(403, text::forbidden);
  // Presence is kept apart from the value, so an unreadable "pansionId" selects id 0 and does not
  // fall back to the rows of all centres.
  const bool one = ctx.hasQuery(QStringLiteral("pansionId"));
  const qint64 chosen = ctx.query(QStringLiteral("pansionId")).toLongLong();
  QJsonArray rows;
  for (const QJsonObject& row : ctx.store().all(QStringLiteral("pansion_finance"))) {
    if (centreIdOf(row.value(QStringLiteral("providerId"))) != provider) continue;
    // Narrows the finance rows only. The list of centres built below stays complete, whichever
    // centre was chosen.
    if (one && centreIdOf(row.value(QStringLiteral("pansionId"))) != chosen) continue;
    rows.append(dated(row, backendToday(ctx), {QStringLiteral("date")}));
  }
  QJsonArray listed;
  // Deleted centres stay in the report with their past income (seed/pansion_finance_centres.json).
  QList<QJsonObject> reported = centres;
  reported.append(ctx.store().where(QStringLiteral("pansion_finance_centres"),
                                    [&](const QJsonObject& r) { return centreIdOf(r.value(QStringLiteral("providerId"))) == provider; }));
  // Copies chosen fields instead of passing the record on, so other stored fields do not reach the
  // report. "deleted" is false for a record that does not carry it. The commission values are the
  // same for each centre and do not come from the store.
  for (const QJsonObject& centre : reported)
    listed.append(QJsonObject{{QStringLiteral("id"), centre.value(QStringLiteral("id"))},
                              {QStringLiteral("name"), centre.value(QStringLiteral("name"))},
                              {QStringLiteral("providerId"), provider},
                              {QStringLiteral("active"), centre.value(QStringLiteral("isActive"))},
                              {QStringLiteral("isDaycare"), centre.value(QStringLiteral("isDaycare"))},
                              {QStringLiteral("deleted"), centre.value(QStringLiteral("deleted")).toBool()},
                              {QStringLiteral("dailyCommissionPercent"), 10},
                              {QStringLiteral("hasCommission"), true}});
  return ok(QJsonObject{{QStringLiteral("financeCompanionReserves"), rows}, {QStringLiteral("pansions"), listed}});
}

// The settings save: scalars of the body over the stored record (objects and lists are the
// server's own), back to review.
HttpResponse saveCentre(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = centreIdOf(body.value(QStringLiteral("id")));
  const auto row = ctx.store().byId(QStringLiteral("companions"), id);
  // Ownership goes by the user id here, unlike the lists, which compare the account's
  // "companionId". An unknown centre and one of another user give the same 404.
  if (!row || centreIdOf(row->value(QStringLiteral("userId"))) != centreIdOf(ctx.account().value(QStringLiteral("userId"))))
    return failure(404, QStringLiteral("مشخصات این پنل پیدا نشد."));
  // Tested before any patch is built, so a refused save leaves the record untouched. A name of
  // spaces only counts as empty.
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(400, QStringLiteral("نام مرکز الزامی است."));
  QJsonObject patch;
  // Keeps texts, numbers, booleans and nulls. Nested values in the body are skipped, so a client
  // that sends back the whole record does not overwrite the stored lists and objects.
  for (auto it = body.begin(); it != body.end(); ++it)
    if (!it.value().isObject() && !it.value().isArray()) patch.insert(it.key(), it.value());
  // The one object a save may change. It is taken over whole and only when it is an object, so a
  // body without it does not touch the stored location through this line.
  if (body.value(QStringLiteral("location")).isObject()) patch.insert(QStringLiteral("location"), body.value(QStringLiteral("location")));
  // Support alone sets these; a save never changes them.
  patch.remove(QStringLiteral("active"));
  patch.remove(QStringLiteral("showToSite"));
  // Has to follow the loop above, so that it replaces an "approved" sent in the body.
  patch.insert(QStringLiteral("approved"), false);
  // A new picture id drops the stored picture object, whose address was the old one's.
  if (patch.value(QStringLiteral("pictureId")) != row->value(QStringLiteral("pictureId"))) patch.insert(QStringLiteral("picture"), QJsonValue::Null);
  ctx.store().update(QStringLiteral("companions"), id, patch);
  return ok(QJsonValue::Null, kSaved);
}

}  // namespace

// Lists the team of the account's own centre, optionally narrowed to one user, then searched and
// paged like the other lists. It stands outside the unnamed namespace and is not among the routes
// registered below, so other source files can use it as a handler.
HttpResponse companionTeam(RouteContext& ctx) {
  if (auto refused = refuseOtherCentre(ctx)) return *refused;
  QList<QJsonObject> rows = ofCentre(ctx, QStringLiteral("companion_team"), accountCentre(ctx));
  // "UserId": the rows of one user (the invitation's duplicate check).
  if (ctx.hasQuery(QStringLiteral("UserId"))) {
    const qint64 user = ctx.query(QStringLiteral("UserId")).toLongLong();
    // Some rows carry the user's id directly and others inside a "user" object; the direct one is
    // used when present. A row with neither reads as 0 and drops out for any real user id.
    rows.removeIf([&](const QJsonObject& r) {
      const qint64 own = r.contains(QStringLiteral("userId")) ? centreIdOf(r.value(QStringLiteral("userId")))
                                                              : centreIdOf(r.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")));
      return own != user;
    });
  }
  return ok(pageOf(searched(ctx, rows), ctx, 20));
}

// Binds paths to handlers; the same path may appear under GET, PUT and DELETE with a different
// handler for each. None of these routes is marked public, as the handlers work from
// ctx.account().
void registerCompanionCentreRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.get(QStringLiteral("/api/Companion/CompanionReserve"), centreReserves);
  api.get(QStringLiteral("/api/Companion/CompanionAssistance"), centreList(QStringLiteral("companion_services")));
  // Has its own handler and not centreList, because package rows are tied to a service and
  // searched for by "CompanionAssistanceId".
  api.get(QStringLiteral("/api/Companion/CompanionAssistancePackage"), servicePackages);
  // Without "AllStatus" only the accepted comments, as the public page shows them.
  api.get(QStringLiteral("/api/Companion/CompanionComment"), centreList(QStringLiteral("companion_comments"), [](RouteContext& ctx, const QJsonObject& row) {
            return ctx.query(QStringLiteral("AllStatus")).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
                   row.value(QStringLiteral("statusId")).toInt() == 2;
          }));
  api.put(QStringLiteral("/api/Companion/CompanionComment"), answerComment);
  api.get(QStringLiteral("/api/Companion/CompanionReserveComment"), centreList(QStringLiteral("companion_reserve_comments")));
  // "{id}" is the part the handler reads with ctx.param, while the delete routes below take their
  // id from the query.
  api.get(QStringLiteral("/api/Companion/CompanionReserveComment/{id}"), reserveCommentRates);
  api.del(QStringLiteral("/api/Companion/CompanionAssistance"), deleteOwn(QStringLiteral("companion_services")));
  // The collection whose rows lead deleteOwn to look up the service before it can tell the centre.
  api.del(QStringLiteral("/api/Companion/CompanionAssistancePackage"), deleteOwn(QStringLiteral("companion_packages")));
  api.del(QStringLiteral("/api/Companion/CompanionUser"), deleteOwn(QStringLiteral("companion_team")));
  api.del(QStringLiteral("/api/Companion/CompanionComment"), deleteOwn(QStringLiteral("companion_comments")));
  api.del(QStringLiteral("/api/Companion/CompanionReserve"), deleteOwn(QStringLiteral("companion_reserves")));
  api.get(QStringLiteral("/api/Companion/FinanceCompanion"), centreFinance);
  api.get(QStringLiteral("/api/Companion/Settlement"), settlementsOf(QStringLiteral("companion_settlements"), QStringLiteral("companionId"), accountCentre));
  api.get(QStringLiteral("/api/Companion/Settlement/{id}"), centreSettlement);
  api.get(QStringLiteral("/api/Provider/PansionFinance"), pansionFinance);
  // The same builder as for the centre's settlements, with the provider's key and id in place of
  // the centre's.
  api.get(QStringLiteral("/api/Provider/PansionSettlement"), settlementsOf(QStringLiteral("pansion_settlements"), QStringLiteral("providerId"), accountProvider));
  api.put(QStringLiteral("/api/Companion/Companion"), saveCentre);
}

}  // namespace brivel::backend
