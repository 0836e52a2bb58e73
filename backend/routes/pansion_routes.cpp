// The boarding centres' own requests: one centre with its species rows and gallery, the reserves
// of the account's centres with the centre's decisions, and the customers' comments with the
// centre's answers. The finance report and settlements are the centre routes'; completing and
// rescheduling a reserve are the reserve completion routes'.
//
// Reserve rows carry "dayOffset" and "nights" (a stay), "hourFrom"/"hourTo" with "dayOffset" (a
// day-care visit) and "deadlineHours" in place of dates: the list writes them from the back
// end's clock, so the demo always has an answer due tomorrow and one overdue.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

namespace brivel::backend {
namespace {

// Each request first settles which provider it works for, from the acting header or the account,
// and its centres, reserves and comments are then matched against that provider. Stored reserves
// hold offsets instead of dates, and the list turns a copy of each into its sent form before it
// filters and pages. A centre's decisions load the reserve through one ownership check, test its
// state and then write the flags and the status in one update. Refused decisions mostly answer 200
// with a failure envelope, while a record that is missing or not owned answers 404.
const QString kCentres = QStringLiteral("pansions");
const QString kReserves = QStringLiteral("pansion_reserves");
const QString kComments = QStringLiteral("pansion_comments");
const QString kPets = QStringLiteral("pansion_pets");
const QString kPictures = QStringLiteral("pansion_pictures");
const QString kCentreMissing = QStringLiteral("پانسیون پیدا نشد.");
const QString kCentreRefused = QStringLiteral("دسترسی به این پانسیون مجاز نیست.");
const QString kReserveMissing = QStringLiteral("رزرو پیدا نشد.");
const QString kNotAwaiting = QStringLiteral("این رزرو منتظر تأیید مرکز نیست.");
const QString kNotCancellable = QStringLiteral("این رزرو قابل لغو نیست.");
const QString kReasonRequired = QStringLiteral("دلیل را وارد کنید.");
const QString kCommentMissing = QStringLiteral("نظر پیدا نشد.");
const QString kAnswerRequired = QStringLiteral("متن پاسخ خالی است.");
const QString kSaved = QStringLiteral("ثبت شد.");
// The status goes with flags on the row: 36 is written along with isCancel, and 47 along with
// isReserved. 48 is not stored by the decisions here; listView puts it into the sent copy of a
// completed reserve.
constexpr int kCancelledStatus = 36;
constexpr int kPaidStatus = 47;
constexpr int kCompleteStatus = 48;

// Ids may be stored or sent as numbers or as text, so they are compared only after this
// conversion; a value that is neither becomes 0.
qint64 pansionIdOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// The provider the request works for (the acting header's, when the account is in its team);
// 0 when the header names a provider the account may not act for.
qint64 pansionProvider(RouteContext& ctx) {
  // Without the header the account's own provider is used. With it, only the memberships count, so
  // even the account's own provider id is accepted only if it is listed there.
  const QByteArray acting = ctx.request().header("X-Provider-Id").trimmed();
  if (acting.isEmpty()) return pansionIdOf(ctx.account().value(QStringLiteral("providerId")));
  const qint64 id = acting.toLongLong();
  for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray())
    if (pansionIdOf(m.toObject().value(QStringLiteral("providerId"))) == id) return id;
  // 0 stands for no provider. It does not fall back to the account's own one, so a wrong header
  // can't quietly show or change another provider's data than the one asked for.
  return 0;
}

// The provider > 0 test keeps a request without a provider from matching centres whose providerId
// is missing, as both would read as 0.
QList<QJsonObject> ownCentres(RouteContext& ctx) {
  const qint64 provider = pansionProvider(ctx);
  return ctx.store().where(kCentres, [&](const QJsonObject& c) { return provider > 0 && pansionIdOf(c.value(QStringLiteral("providerId"))) == provider; });
}

// Collected once per request so that a handler can test many rows without searching the centres
// again for each.
QSet<qint64> ownCentreIds(RouteContext& ctx) {
  QSet<qint64> ids;
  for (const QJsonObject& centre : ownCentres(ctx)) ids.insert(Store::idOf(centre));
  return ids;
}

// Species rows and pictures both link to their centre by pansionId, so one lookup serves the two
// collections. It does not test ownership; callers do that first.
QList<QJsonObject> rowsOf(RouteContext& ctx, const QString& collection, qint64 pansionId) {
  return ctx.store().where(collection, [&](const QJsonObject& r) { return pansionIdOf(r.value(QStringLiteral("pansionId"))) == pansionId; });
}

// --- One centre ------------------------------------------------------------------------------

HttpResponse centreById(RouteContext& ctx) {
  const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
  const std::optional<QJsonObject> centre = ctx.store().byId(kCentres, id);
  // A centre of another provider gets the same 404 as one that does not exist, so the answer does
  // not reveal which ids are taken.
  if (!centre || !ownCentreIds(ctx).contains(id)) return failure(404, kCentreMissing);
  // A centre whose detail the real server refuses in a 200 envelope (the list still has it).
  if (centre->value(QStringLiteral("refuseDetail")).toBool()) return failure(200, kCentreRefused);
  // The gallery and species rows are added to a copy; the stored centre stays without them.
  QJsonObject out = *centre;
  QJsonArray pets;
  for (const QJsonObject& row : rowsOf(ctx, kPets, id)) pets.append(row);
  QJsonArray pictures;
  for (const QJsonObject& row : rowsOf(ctx, kPictures, id)) pictures.append(row);
  out.insert(QStringLiteral("pansionPets"), pets);
  out.insert(QStringLiteral("pansionPictures"), pictures);
  return ok(out);
}

// Makes the list handler for one collection. The name is captured by copy since the handler
// outlives this call, and ownership is tested on each request before any row is read.
RouteHandler centreRows(const QString& collection) {
  return [collection](RouteContext& ctx) {
    const qint64 id = ctx.query(QStringLiteral("PansionId")).toLongLong();
    if (!ownCentreIds(ctx).contains(id)) return failure(404, kCentreMissing);
    return ok(pageOf(rowsOf(ctx, collection, id), ctx, 20));
  };
}

// --- Reserves --------------------------------------------------------------------------------

QString pansionIso(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// Any one of three marks means completed: the flag, a doneDate or a completedAt. The status is not
// consulted, so a row whose statusId alone is 48 is not completed for cancelReserve.
bool pansionCompleted(const QJsonObject& row) {
  return row.value(QStringLiteral("isComplete")).toBool() || !row.value(QStringLiteral("doneDate")).toString().isEmpty() ||
         !row.value(QStringLiteral("completedAt")).toString().isEmpty();
}

// A reserve as the list sends it: dates from the back end's clock, a completion as status 48,
// the centre and the pet as objects, and none of the detail-only amounts.
QJsonObject listView(RouteContext& ctx, QJsonObject row) {
  // The row parameter is a copy, so nothing written below reaches the store, and the dates move on
  // with the clock at each request.
  const QDateTime now = ctx.tehranNow();
  if (row.contains(QStringLiteral("dayOffset"))) {
    const QDate day = now.date().addDays(row.value(QStringLiteral("dayOffset")).toInt());
    // The presence of hourFrom decides the kind: a day-care visit gets one date and two times, any
    // other row a stay with two dates.
    if (row.contains(QStringLiteral("hourFrom"))) {
      row.insert(QStringLiteral("schoolCreateDate"), day.toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
      row.insert(QStringLiteral("startTime"), row.value(QStringLiteral("hourFrom")));
      row.insert(QStringLiteral("endTime"), row.value(QStringLiteral("hourTo")));
    } else {
      row.insert(QStringLiteral("fromDate"), day.toString(Qt::ISODate) + QStringLiteral("T14:00:00"));
      // With today the 10th, dayOffset 2 and nights 3, the stay runs from the 12th at 14:00 to the
      // 15th at 12:00. Missing or zero nights count as one, so the stay never ends before it
      // starts.
      row.insert(QStringLiteral("toDate"), day.addDays(std::max(1, row.value(QStringLiteral("nights")).toInt())).toString(Qt::ISODate) + QStringLiteral("T12:00:00"));
    }
  }
  // Hours may be fractional or negative: 1.5 puts the deadline 5,400 seconds ahead, and -2 puts it
  // two hours in the past, which makes the answer overdue.
  if (row.contains(QStringLiteral("deadlineHours")))
    row.insert(QStringLiteral("ownerApprovalDeadline"), pansionIso(now.addSecs(qint64(row.value(QStringLiteral("deadlineHours")).toDouble() * 3600))));
  // Overrides whatever status is stored, so a completed reserve is listed as 48 even if its
  // statusId was never changed.
  if (pansionCompleted(row)) row.insert(QStringLiteral("statusId"), kCompleteStatus);
  // Must come before the centre lookup below and before listReserves filters by centre, as both
  // read pansionId only.
  if (!row.contains(QStringLiteral("pansionId"))) row.insert(QStringLiteral("pansionId"), row.value(QStringLiteral("venueId")));
  // A row that already carries a centre object keeps it. If the centre can't be found, the row
  // goes out without one.
  if (!row.value(QStringLiteral("pansion")).isObject())
    if (const std::optional<QJsonObject> centre = ctx.store().byId(kCentres, pansionIdOf(row.value(QStringLiteral("pansionId")))))
      row.insert(QStringLiteral("pansion"), QJsonObject{{QStringLiteral("id"), centre->value(QStringLiteral("id"))}, {QStringLiteral("name"), centre->value(QStringLiteral("name"))}});
  for (const char* key : {"items", "finalAmount", "commissionCalculated", "finalProviderShare", "finalSiteShare", "settlementBalance", "petVolanTrip",
                          "bookerDetail", "dayCount", "hourCount", "totalPrice"})
    row.remove(QLatin1String(key));
  return row;
}

// Matches any part of the reserve code, the booker's name or mobile, or the pet's name, ignoring
// case. An empty search matches every row, and a missing field reads as empty text and so matches
// nothing else.
bool pansionSearchHit(const QJsonObject& row, const QString& q) {
  if (q.isEmpty()) return true;
  const QJsonObject booker = row.value(QStringLiteral("booker")).toObject();
  for (const QString& field : {row.value(QStringLiteral("reserveCode")).toString(), booker.value(QStringLiteral("fullName")).toString(),
                               booker.value(QStringLiteral("mobile")).toString(), row.value(QStringLiteral("userPet")).toObject().value(QStringLiteral("name")).toString()})
    if (field.contains(q, Qt::CaseInsensitive)) return true;
  return false;
}

HttpResponse listReserves(RouteContext& ctx) {
  const qint64 provider = pansionProvider(ctx);
  if (provider < 1) return failure(403, text::forbidden);
  // Presence and value are kept apart: without the parameter all centres are listed, while an
  // unreadable value becomes 0 and still filters.
  const bool one = ctx.hasQuery(QStringLiteral("PansionId"));
  const qint64 chosen = ctx.query(QStringLiteral("PansionId")).toLongLong();
  const QString q = ctx.query(QStringLiteral("Q")).trimmed();
  QList<QJsonObject> rows;
  for (const QJsonObject& stored : ctx.store().all(kReserves)) {
    // The provider's rows, a leaked row of another provider's centre included (the panel drops
    // it by its own centre list).
    if (pansionIdOf(stored.value(QStringLiteral("providerId"))) != provider) continue;
    // The view is built before the two filters because it fills in pansionId for rows that only
    // have a venueId.
    const QJsonObject row = listView(ctx, stored);
    if (one && pansionIdOf(row.value(QStringLiteral("pansionId"))) != chosen) continue;
    if (!pansionSearchHit(row, q)) continue;
    rows.append(row);
  }
  // Paging comes last, so totalCount is the number of rows left after the filters and not the
  // number stored.
  return ok(pageOf(rows, ctx, 20));
}

// A decision the rules refuse is answered like the real server does: 200 with a refused envelope
// and the reason. The provider's reserve for a decision, or the refusal.
std::optional<QJsonObject> ownReserve(RouteContext& ctx, HttpResponse* refusal) {
  // The id is read from the body, in the same place for all four decisions. The refusal is filled
  // in only when no row is returned, so callers may return it only in that case.
  const qint64 id = pansionIdOf(ctx.body().value(QStringLiteral("id")));
  const std::optional<QJsonObject> row = ctx.store().byId(kReserves, id);
  if (!row || pansionIdOf(row->value(QStringLiteral("providerId"))) != pansionProvider(ctx)) {
    *refusal = failure(404, kReserveMissing);
    return std::nullopt;
  }
  return row;
}

// ownerDecision 1 is waiting for the centre, 2 is approved and 3 is rejected. A cancelled reserve
// no longer waits, even if its decision is still 1.
bool awaitingCentre(const QJsonObject& row) {
  return row.value(QStringLiteral("ownerDecision")).toInt() == 1 && !row.value(QStringLiteral("isCancel")).toBool();
}

HttpResponse approveReserve(RouteContext& ctx) {
  HttpResponse refusal;
  const std::optional<QJsonObject> row = ownReserve(ctx, &refusal);
  if (!row) return refusal;
  // Since approval moves the decision to 2, sending the same approval again is refused here and
  // not applied twice.
  if (!awaitingCentre(*row)) return failure(200, kNotAwaiting);
  // The decision, the flag and the status change in one update because later checks read different
  // ones: cancelReserve needs isReserved true and a decision of 2.
  ctx.store().update(kReserves, Store::idOf(*row),
                     QJsonObject{{QStringLiteral("ownerDecision"), 2}, {QStringLiteral("isReserved"), true}, {QStringLiteral("statusId"), kPaidStatus}});
  return ok(QJsonValue::Null, kSaved);
}

HttpResponse rejectReserve(RouteContext& ctx) {
  HttpResponse refusal;
  const std::optional<QJsonObject> row = ownReserve(ctx, &refusal);
  if (!row) return refusal;
  const QString reason = ctx.body().value(QStringLiteral("reason")).toString().trimmed();
  // The reason is tested before the state, so an empty one is reported first even for a reserve
  // that is no longer waiting. Text of spaces only counts as empty.
  if (reason.isEmpty()) return failure(200, kReasonRequired);
  if (!awaitingCentre(*row)) return failure(200, kNotAwaiting);
  // Rejecting also sets isCancel, which closes the reserve for approveReserve and cancelReserve
  // alike.
  ctx.store().update(kReserves, Store::idOf(*row),
                     QJsonObject{{QStringLiteral("ownerDecision"), 3},
                                 {QStringLiteral("ownerDecisionReason"), reason},
                                 {QStringLiteral("isCancel"), true},
                                 {QStringLiteral("statusId"), kCancelledStatus}});
  return ok(QJsonValue::Null, kSaved);
}

HttpResponse cancelReserve(RouteContext& ctx) {
  HttpResponse refusal;
  const std::optional<QJsonObject> row = ownReserve(ctx, &refusal);
  if (!row) return refusal;
  const QString reason = ctx.body().value(QStringLiteral("cancelDetail")).toString().trimmed();
  if (reason.isEmpty()) return failure(200, kReasonRequired);
  // A missing decision reads as 0 and may be cancelled, as may an approved reserve, 2. One still
  // waiting, 1, has to go through rejectReserve, and a rejected one, 3, is already closed.
  const int decision = row->value(QStringLiteral("ownerDecision")).toInt();
  if (!row->value(QStringLiteral("isReserved")).toBool() || row->value(QStringLiteral("isCancel")).toBool() || pansionCompleted(*row) ||
      (decision != 0 && decision != 2))
    return failure(200, kNotCancellable);
  // ownerDecision is left out of the update, so an approved reserve that is cancelled afterwards
  // still shows that it had been approved.
  ctx.store().update(kReserves, Store::idOf(*row),
                     QJsonObject{{QStringLiteral("isCancel"), true}, {QStringLiteral("cancelDetail"), reason}, {QStringLiteral("statusId"), kCancelledStatus}});
  return ok(QJsonValue::Null, kSaved);
}

// Writes the status alone and leaves the flags and the decision as they are. A completed reserve
// therefore keeps showing 48 in the list, because listView derives that from its completion marks.
HttpResponse changeReserveStatus(RouteContext& ctx) {
  HttpResponse refusal;
  const std::optional<QJsonObject> row = ownReserve(ctx, &refusal);
  if (!row) return refusal;
  // toInt gives 0 for a missing value and for text such as "47", so the status has to be a JSON
  // number; otherwise the answer is 400.
  const int status = ctx.body().value(QStringLiteral("statusId")).toInt();
  if (status < 1) return failure(400, text::badBody);
  ctx.store().update(kReserves, Store::idOf(*row), QJsonObject{{QStringLiteral("statusId"), status}});
  return ok(QJsonValue::Null, kSaved);
}

// --- Comments --------------------------------------------------------------------------------

HttpResponse listComments(RouteContext& ctx) {
  // Read once, outside the filter, so the centres are not searched again for each comment.
  const QSet<qint64> own = ownCentreIds(ctx);
  const bool one = ctx.hasQuery(QStringLiteral("PansionId"));
  const qint64 chosen = ctx.query(QStringLiteral("PansionId")).toLongLong();
  // The stored centre id is "centre": the real list names it only on some rows.
  const QList<QJsonObject> rows = ctx.store().where(kComments, [&](const QJsonObject& r) {
    const qint64 centre = pansionIdOf(r.value(QStringLiteral("centre")));
    // The ownership test applies even when one centre is chosen, so naming another provider's
    // centre gives an empty list and not an error.
    return own.contains(centre) && (!one || centre == chosen);
  });
  QList<QJsonObject> out;
  // Each row is taken by value so that dropping the key changes only what is sent; replyComment
  // needs it in the stored row.
  for (QJsonObject row : rows) {
    row.remove(QStringLiteral("centre"));
    out.append(row);
  }
  return ok(pageOf(out, ctx, 20));
}

HttpResponse replyComment(RouteContext& ctx) {
  const qint64 id = pansionIdOf(ctx.body().value(QStringLiteral("id")));
  const std::optional<QJsonObject> row = ctx.store().byId(kComments, id);
  // Ownership follows the centre in the stored comment, not anything the body claims.
  if (!row || !ownCentreIds(ctx).contains(pansionIdOf(row->value(QStringLiteral("centre"))))) return failure(404, kCommentMissing);
  const QString answer = ctx.body().value(QStringLiteral("answer")).toString().trimmed();
  if (answer.isEmpty()) return failure(200, kAnswerRequired);
  // An earlier answer does not block a new one; the centre can send its reply again to change it.
  ctx.store().update(kComments, id, QJsonObject{{QStringLiteral("answer"), answer}});
  return ok(QJsonValue::Null, kSaved);
}

}  // namespace

void registerPansionRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.get(QStringLiteral("/api/Provider/Pansion/{id}"), centreById);
  // centreRows runs once for each collection at registration, and the handlers it returns differ
  // only in the collection they read.
  api.get(QStringLiteral("/api/Provider/PansionPet"), centreRows(kPets));
  api.get(QStringLiteral("/api/Provider/PansionPicture"), centreRows(kPictures));
  api.get(QStringLiteral("/api/Provider/PansionReserve"), listReserves);
  api.put(QStringLiteral("/api/Provider/PansionReserveApprove"), approveReserve);
  api.put(QStringLiteral("/api/Provider/PansionReserveReject"), rejectReserve);
  api.put(QStringLiteral("/api/Provider/PansionReserveCancel"), cancelReserve);
  api.put(QStringLiteral("/api/Provider/PansionReserveChangeStatus"), changeReserveStatus);
  api.get(QStringLiteral("/api/Provider/PansionComment"), listComments);
  api.put(QStringLiteral("/api/Provider/PansionComment/Reply"), replyComment);
}

}  // namespace brivel::backend
