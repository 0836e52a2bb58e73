// The service centre's reservations as its reservations page and day schedule use them: the
// token-scoped list with "Q" over booker, service and code, one reserve, the centre's decisions
// (result or cancel, reschedule slots and move, assignees and assign, debt received) and the plan
// of one day. Rows are the centre's seeded reserves (companion_reserves and
// companion_reservations); "dayOffset"/"time" and the texts "today"/"yesterday" in date fields
// become dates of the back end's clock, so the demo always has a today.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace brivel::backend {
namespace {

// Both collections are searched as one, in this order: reservationById returns the first readable
// hit and reservationsOfCentre lists the first collection's rows ahead of the second's. Decisions
// follow one path: find the stored row, test whether it may change, edit a copy, and write that
// back with reservationStore. Reads pass rows through reservationDated on the way out, so relative
// dates stay relative in the store.
const QStringList kReserveCollections{QStringLiteral("companion_reserves"), QStringLiteral("companion_reservations")};
const QString kNoCentre = QStringLiteral("این حساب به کلینیک/نمایندگی متصل نیست.");
const QString kNoReserve = QStringLiteral("رزرو پیدا نشد.");
const QString kNotMember = QStringLiteral("شما مالک یا عضو تیم این کلینیک نیستید.");
const QString kNoDebt = QStringLiteral("برای این رزرو بدهی بازی ثبت نشده است.");
const QString kSlotFull = QStringLiteral("این بازه ظرفیت خالی ندارد.");
const QString kNotManageable = QStringLiteral("این رزرو دیگر قابل مدیریت نیست.");
const QString kNotMovable = QStringLiteral("این رزرو قابل تغییر زمان نیست.");

// Numbers and trimmed text both work; null, missing or non-numeric values become 0, which the
// centre checks below reject as no centre.
qint64 reservationIdOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

qint64 reservationCentreOfAccount(RouteContext& ctx) { return reservationIdOf(ctx.account().value(QStringLiteral("companionId"))); }

qint64 reservationUserOf(RouteContext& ctx) { return reservationIdOf(ctx.account().value(QStringLiteral("userId"))); }

QDateTime reservationNow(RouteContext& ctx) { return ctx.tehranNow(); }

// The text carries no zone offset. Its fixed width keeps it readable by Qt::ISODate, which the day
// schedule uses to parse "doDate".
QString reservationStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// The seed's relative dates as the dates the real server sends.
QJsonObject reservationDated(QJsonObject row, const QDateTime& now) {
  const QDate today = now.date();
  if (row.contains(QStringLiteral("dayOffset"))) {
    // take() reads and removes the key together, so the seed's helper fields do not leak into
    // answers. With today the 10th, an offset of -1 and time "09:30:00", both dates become the 9th
    // at 09:30:00; without "time" they get 10:00:00.
    const QDate day = today.addDays(row.take(QStringLiteral("dayOffset")).toInt());
    const QString time = row.take(QStringLiteral("time")).toString(QStringLiteral("10:00:00"));
    for (const QString& key : {QStringLiteral("reserveDate"), QStringLiteral("doDate")}) row.insert(key, day.toString(Qt::ISODate) + QLatin1Char('T') + time);
  }
  // Needed for rows without an offset, whose "time" was not taken above.
  row.remove(QStringLiteral("time"));
  for (const QString& key : {QStringLiteral("doneDate"), QStringLiteral("operatorUnpaidDate"), QStringLiteral("operatorDebtPaidDate"),
                             QStringLiteral("callStartDate"), QStringLiteral("callEndDate")}) {
    const QString value = row.value(key).toString();
    // "today" becomes one hour before now, so at 14:00 it reads 13:00, and "yesterday" the same
    // clock time one day earlier. Any other text is left as it is.
    if (value == QLatin1String("today")) row.insert(key, reservationStamp(now.addSecs(-3600)));
    if (value == QLatin1String("yesterday")) row.insert(key, reservationStamp(now.addDays(-1)));
  }
  return row;
}

// The centres the account may read: its own and those whose team lists it.
bool reservationMayRead(RouteContext& ctx, qint64 centre) {
  // Must come before the own-centre comparison: an account without a centre reads as 0, and so
  // does a row without "companionId", so the two would count as equal.
  if (centre < 1) return false;
  if (centre == reservationCentreOfAccount(ctx)) return true;
  // The account's own centre has been accepted by now, so it needs no row here. For other centres
  // the row's "members" array holds user ids, compared with the account's "userId".
  const auto row = ctx.store().byId(QStringLiteral("companion_schedule_centres"), centre);
  if (!row) return false;
  for (const QJsonValue& member : row->value(QStringLiteral("members")).toArray())
    if (reservationIdOf(member) == reservationUserOf(ctx)) return true;
  return false;
}

// The collection travels with the row because a changed reserve has to go back where it was found.
struct StoredReservation {
  QString collection;
  QJsonObject row;
};

// A reserve the account may not read is passed over like one that does not exist, so callers
// answer both with the same 404. The row comes back as stored, with its relative dates still in
// it.
std::optional<StoredReservation> reservationById(RouteContext& ctx, qint64 id) {
  for (const QString& collection : kReserveCollections) {
    const auto row = ctx.store().byId(collection, id);
    if (row && reservationMayRead(ctx, reservationIdOf(row->value(QStringLiteral("companionId"))))) return StoredReservation{collection, *row};
  }
  return std::nullopt;
}

// There is no permission check here: the list passes the account's own centre, and daySchedule
// calls reservationMayRead first. A new caller has to do one or the other.
QList<QJsonObject> reservationsOfCentre(RouteContext& ctx, qint64 centre) {
  QList<QJsonObject> rows;
  // Read once, so every row of one answer is dated from the same moment.
  const QDateTime now = reservationNow(ctx);
  for (const QString& collection : kReserveCollections)
    for (const QJsonObject& row : ctx.store().where(collection, [&](const QJsonObject& r) { return reservationIdOf(r.value(QStringLiteral("companionId"))) == centre; }))
      rows.append(reservationDated(row, now));
  return rows;
}

// An empty q would match every row, since any text contains the empty one; the list therefore
// skips the filter for it. The id is compared as text, so "12" also finds reserve 312.
bool reservationMatches(const QJsonObject& row, const QString& q) {
  const QJsonObject booker = row.value(QStringLiteral("booker")).toObject();
  const QString service = row.value(QStringLiteral("companionAssistance")).toObject().value(QStringLiteral("assistance")).toObject().value(QStringLiteral("name")).toString();
  for (const QString& text : {booker.value(QStringLiteral("fullName")).toString(), booker.value(QStringLiteral("mobile")).toString(), service,
                              row.value(QStringLiteral("reserveCode")).toString(), QString::number(reservationIdOf(row.value(QStringLiteral("id"))))})
    if (text.contains(q, Qt::CaseInsensitive)) return true;
  return false;
}

HttpResponse reservationDetail(RouteContext& ctx) {
  const auto found = reservationById(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!found) return failure(404, kNoReserve);
  return ok(reservationDated(found->row, reservationNow(ctx)));
}

// Replaces a stored row (a move drops its relative date for the new absolute one).
void reservationStore(RouteContext& ctx, const StoredReservation& found, const QJsonObject& row) {
  // The row must be the complete record with its "id" kept, because the old one is removed before
  // this one goes in; a field left out here is lost. Callers start from a copy of the found row
  // for that reason.
  const qint64 id = reservationIdOf(row.value(QStringLiteral("id")));
  ctx.store().remove(found.collection, id);
  ctx.store().insert(found.collection, row);
}

// A state id stored as "<field>Id" or as the object's "id".
qint64 reservationStateOf(const QJsonObject& row, const QString& field) {
  const QJsonValue id = row.value(field + QStringLiteral("Id"));
  // The flat id wins when present and not null. For "operatorState" this reads "operatorStateId"
  // first, then operatorState.id; with neither, the result is 0, which equals none of the states
  // tested below.
  if (!id.isUndefined() && !id.isNull()) return reservationIdOf(id);
  return reservationIdOf(row.value(field).toObject().value(QStringLiteral("id")));
}

// What the centre may still change: a reserved reserve neither done nor cancelled (operator
// state 35 done, 36 cancelled; reserve state 33 done).
bool reservationManageable(const QJsonObject& row) {
  // Both state fields go through reservationStateOf, so a seeded row with just the nested object
  // is judged like one with the flat id.
  const qint64 op = reservationStateOf(row, QStringLiteral("operatorState"));
  return row.value(QStringLiteral("isReserved")).toBool() && !row.value(QStringLiteral("isCancel")).toBool() && op != 35 && op != 36 &&
         reservationStateOf(row, QStringLiteral("state")) != 33;
}

// A move also needs no done date and no instant online package.
bool reservationMovable(const QJsonObject& row) {
  const QString online = row.value(QStringLiteral("companionAssistancePackageOnlineSelection")).toObject()
                             .value(QStringLiteral("companionAssistancePackageOnline")).toObject().value(QStringLiteral("name")).toString();
  const QString done = row.value(QStringLiteral("doneDate")).toString();
  // A date in year 0001 counts as no date at all. Since reservationOperatorUpdate stamps
  // "doneDate" for every result other than 36, a reserve stops being movable once such a result is
  // saved.
  return reservationManageable(row) && (done.isEmpty() || done.startsWith(QStringLiteral("0001"))) && !online.contains(QStringLiteral("فوری"));
}

// Records the centre's outcome in one write: the state, the prices, then either a cancellation
// text or a final price with a done date, and lastly any debt. The body's state 36 selects the
// cancellation branch.
HttpResponse reservationOperatorUpdate(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  auto found = reservationById(ctx, reservationIdOf(body.value(QStringLiteral("id"))));
  if (!found) return failure(404, kNoReserve);
  if (!reservationManageable(found->row)) return failure(400, kNotManageable);
  // Starts from the stored row and not the dated one, so a "dayOffset" stays relative after the
  // save.
  QJsonObject row = found->row;
  const int state = body.value(QStringLiteral("operatorStateId")).toInt();
  const double stuff = body.value(QStringLiteral("operatorStuffPrice")).toDouble();
  const double wages = body.value(QStringLiteral("operatorWagesPrice")).toDouble();
  // The id is written in both shapes because readers differ: scheduleStatusOf looks at the flat
  // field alone, and a nested object left with the old state would contradict it.
  row.insert(QStringLiteral("operatorStateId"), state);
  row.insert(QStringLiteral("operatorState"), QJsonObject{{QStringLiteral("id"), state}});
  row.insert(QStringLiteral("operatorDetail"), body.value(QStringLiteral("operatorDetail")).toString());
  row.insert(QStringLiteral("operatorStuffPrice"), stuff);
  row.insert(QStringLiteral("operatorWagesPrice"), wages);
  if (state == 36) {
    row.insert(QStringLiteral("cancelDetail"), body.value(QStringLiteral("operatorDetail")).toString());
  } else {
    // Final price is materials plus wages: 300 and 200 give 500. A cancellation leaves both this
    // and "doneDate" untouched.
    row.insert(QStringLiteral("operatorFinalPrice"), stuff + wages);
    row.insert(QStringLiteral("doneDate"), reservationStamp(reservationNow(ctx)));
  }
  // The flag is written in either case, because reservationMarkPaid and the schedule test it
  // before they look at the paid date.
  const bool unpaid = body.value(QStringLiteral("operatorUnpaid")).toBool();
  row.insert(QStringLiteral("operatorUnpaid"), unpaid);
  if (unpaid) {
    // Prepayment and wallet money count as already paid, and a missing one as 0. With 300 + 200
    // due and 150 paid the debt is 350; with 600 paid the difference is -100 and std::max makes it
    // 0.
    const double paid = row.value(QStringLiteral("prePaymentPrice")).toDouble() + row.value(QStringLiteral("walletPrice")).toDouble();
    row.insert(QStringLiteral("operatorUnpaidAmount"), std::max(0.0, stuff + wages - paid));
    row.insert(QStringLiteral("operatorUnpaidDate"), reservationStamp(reservationNow(ctx)));
  }
  reservationStore(ctx, *found, row);
  return ok(QJsonValue::Null, QStringLiteral("وضعیت رزرو ثبت شد."));
}

// Lists each assistance time with its state for this reserve. The requested date is echoed in the
// answer and does not affect the slots.
HttpResponse reservationSlots(RouteContext& ctx) {
  const auto found = reservationById(ctx, ctx.query(QStringLiteral("reserveId")).toLongLong());
  if (!found) return failure(404, kNoReserve);
  // Taken from the embedded slot; a reserve without one gives 0.
  const qint64 current = reservationIdOf(found->row.value(QStringLiteral("companionTime")).toObject().value(QStringLiteral("id")));
  QJsonArray slots;
  for (const QJsonObject& time : ctx.store().all(QStringLiteral("assistance_times"))) {
    const qint64 id = reservationIdOf(time.value(QStringLiteral("id")));
    // A time without a start stands for a full slot: capacity 0, not selectable, and a reason
    // given. The reserve's current slot keeps capacity 2 but is not selectable either, as moving
    // there would change nothing.
    const bool empty = time.value(QStringLiteral("startTime")).toString().isEmpty();
    slots.append(QJsonObject{{QStringLiteral("companionTimeId"), id},
                             {QStringLiteral("startTime"), time.value(QStringLiteral("startTime"))},
                             {QStringLiteral("endTime"), time.value(QStringLiteral("endTime"))},
                             {QStringLiteral("remainingCapacity"), empty ? 0 : 2},
                             {QStringLiteral("selectable"), !empty && id != current},
                             {QStringLiteral("isCurrent"), id == current},
                             {QStringLiteral("reason"), empty ? kSlotFull : QString()}});
  }
  return ok(QJsonObject{{QStringLiteral("date"), ctx.query(QStringLiteral("date"))}, {QStringLiteral("slots"), slots}});
}

// Checks run from the reserve to the target slot, and nothing is written until all pass. The slot
// test is the same missing start time that reservationSlots reports as full.
HttpResponse reservationMove(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  auto found = reservationById(ctx, reservationIdOf(body.value(QStringLiteral("id"))));
  if (!found) return failure(404, kNoReserve);
  if (!reservationMovable(found->row)) return failure(400, kNotMovable);
  const auto time = ctx.store().byId(QStringLiteral("assistance_times"), reservationIdOf(body.value(QStringLiteral("newCompanionTimeId"))));
  // A full slot is a refused envelope under HTTP 200, unlike the 400 for a reserve that cannot
  // move, so a client has to look at the envelope as well as the status.
  if (!time || time->value(QStringLiteral("startTime")).toString().isEmpty()) return failure(200, kSlotFull);
  // Dating comes before the new date is set, because a "dayOffset" left in the row would make
  // reservationDated overwrite "doDate" at the next read. From here on the reserve has fixed
  // dates.
  QJsonObject row = reservationDated(found->row, reservationNow(ctx));
  // Stored as sent. daySchedule parses it as an ISO date, and a text it cannot parse matches no
  // day.
  row.insert(QStringLiteral("doDate"), body.value(QStringLiteral("newDoDate")).toString());
  // The id and the embedded copy must change together: the schedule reads times from the copy
  // first, and reservationSlots takes the current slot from the copy's id.
  row.insert(QStringLiteral("companionTimeId"), time->value(QStringLiteral("id")));
  row.insert(QStringLiteral("companionTime"), *time);
  reservationStore(ctx, *found, row);
  const bool trip = row.value(QStringLiteral("petVolanTrip")).isObject();
  QJsonObject data{{QStringLiteral("userNotified"), true}};
  // The trip's id is passed on only when the reserve carries a trip object; the trip itself is not
  // changed here.
  if (trip) data.insert(QStringLiteral("linkedTripId"), row.value(QStringLiteral("petVolanTrip")).toObject().value(QStringLiteral("id")));
  return ok(data, QStringLiteral("زمان رزرو تغییر کرد و به مشتری اطلاع داده شد."));
}

// Lists the team of the reserve's own centre, which can differ from the account's when access
// comes through a "members" list.
HttpResponse reservationAssignees(RouteContext& ctx) {
  const auto found = reservationById(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!found) return failure(404, kNoReserve);
  const qint64 centre = reservationIdOf(found->row.value(QStringLiteral("companionId")));
  // An unassigned reserve gives 0 here, so no member with a real id is marked as assigned.
  const qint64 assigned = reservationIdOf(found->row.value(QStringLiteral("companionAssistanceUserId")));
  QJsonArray list;
  // Each member is a copy, so the two added fields stay out of the store.
  for (QJsonObject member : ctx.store().where(QStringLiteral("companion_team"), [&](const QJsonObject& r) {
         return reservationIdOf(r.value(QStringLiteral("companionId"))) == centre;
       })) {
    // Repeats the team row's id under the name that reservationAssign expects back in its body.
    member.insert(QStringLiteral("companionAssistanceUserId"), member.value(QStringLiteral("id")));
    member.insert(QStringLiteral("isAssigned"), reservationIdOf(member.value(QStringLiteral("id"))) == assigned);
    list.append(member);
  }
  return ok(QJsonObject{{QStringLiteral("list"), list}});
}

HttpResponse reservationAssign(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  auto found = reservationById(ctx, reservationIdOf(body.value(QStringLiteral("id"))));
  if (!found) return failure(404, kNoReserve);
  if (!reservationManageable(found->row)) return failure(400, kNotManageable);
  const qint64 memberId = reservationIdOf(body.value(QStringLiteral("companionAssistanceUserId")));
  const auto member = ctx.store().byId(QStringLiteral("companion_team"), memberId);
  if (!member) return failure(400, QStringLiteral("این عضو در تیم مرکز نیست."));
  QJsonObject row = found->row;
  row.insert(QStringLiteral("companionAssistanceUserId"), memberId);
  // The member's "user" object is embedded in the reserve, and the schedule reads the assignee's
  // name and the "isMe" comparison from this copy without looking up the team again. The user's
  // "id" has to be in it for that.
  row.insert(QStringLiteral("companionAssistanceUser"), QJsonObject{{QStringLiteral("user"), member->value(QStringLiteral("user"))}});
  reservationStore(ctx, *found, row);
  return ok(QJsonValue::Null, QStringLiteral("مسئول رزرو ثبت شد."));
}

// reservationManageable is not asked here, since a reserve marked done fails that test but can
// still owe money.
HttpResponse reservationMarkPaid(RouteContext& ctx) {
  auto found = reservationById(ctx, reservationIdOf(ctx.body().value(QStringLiteral("reserveId"))));
  if (!found) return failure(404, kNoReserve);
  QJsonObject row = found->row;
  // An open debt means the unpaid flag is set and no paid date exists, so a second call for the
  // same reserve is refused instead of moving the date.
  if (!row.value(QStringLiteral("operatorUnpaid")).toBool() || !row.value(QStringLiteral("operatorDebtPaidDate")).toString().isEmpty())
    return failure(200, kNoDebt);
  // "operatorUnpaid" stays true as a record of the debt; the paid date is what closes it, here and
  // in the schedule's item.
  row.insert(QStringLiteral("operatorDebtPaidDate"), reservationStamp(reservationNow(ctx)));
  row.insert(QStringLiteral("operatorDebtPaidByWallet"), false);
  reservationStore(ctx, *found, row);
  return ok(QJsonValue::Null, QStringLiteral("دریافت هزینه ثبت شد."));
}

// --- The day schedule -------------------------------------------------------------------------

int scheduleStatusOf(const QJsonObject& row, const QString& start, const QString& end, const QDateTime& now, const QDate& day) {
  // Returns 1 upcoming, 2 now, 3 done, 4 missed or 5 cancelled, which daySchedule uses as
  // positions in its list of names. Recorded states are tested before the clock, so a cancelled or
  // finished item keeps its status at any hour, and cancelled wins over done.
  const int operatorState = row.value(QStringLiteral("operatorStateId")).toInt();
  if (row.value(QStringLiteral("isCancel")).toBool() || operatorState == 36) return 5;
  if (operatorState == 35 || row.value(QStringLiteral("stateId")).toInt() == 33 || row.value(QStringLiteral("consultationStatus")).toInt() == 4) return 3;
  // Consultation status 3 counts as running whatever the clock says.
  if (row.value(QStringLiteral("consultationStatus")).toInt() == 3) return 2;
  // On another day the hour is irrelevant: an unfinished item is missed if the day has passed and
  // upcoming if it lies ahead.
  if (day != now.date()) return day < now.date() ? 4 : 1;
  const QString clock = now.toString(QStringLiteral("HH:mm"));
  // Zero-padded "HH:mm" texts sort like times. For 09:00 to 10:00, a clock of 08:59 gives 1, 09:00
  // gives 2 and 10:00 gives 4. Without an end, the item stays at 2 for the rest of the day.
  if (clock < start) return 1;
  if (end.isEmpty() || clock < end) return 2;
  return 4;
}

// Types other than 37 and 39, including a missing one read as 0, are shown as at the centre.
QString scheduleModeName(int type) {
  switch (type) {
    case 37:
      return QStringLiteral("آنلاین");
    case 39:
      return QStringLiteral("در محل مشتری");
    default:
      return QStringLiteral("در مرکز");
  }
}

QJsonArray schedulePets(const QJsonArray& pets) {
  QJsonArray out;
  for (const QJsonValue& value : pets) {
    const QJsonObject p = value.toObject();
    // Pets come in two shapes: flat "userPetId" and "petName", or "id" with a nested "pet".
    // contains() makes the flat key win even when its value is null. The medicine is read from the
    // key spelled "specificMedicene" and sent under the corrected name, so the two spellings must
    // stay different.
    QJsonObject pet{{QStringLiteral("userPetId"), p.contains(QStringLiteral("userPetId")) ? p.value(QStringLiteral("userPetId")) : p.value(QStringLiteral("id"))},
                    {QStringLiteral("name"), p.value(QStringLiteral("name"))},
                    {QStringLiteral("petName"), p.contains(QStringLiteral("petName")) ? p.value(QStringLiteral("petName")) : p.value(QStringLiteral("pet")).toObject().value(QStringLiteral("name"))},
                    {QStringLiteral("breedName"), p.value(QStringLiteral("petBreed")).toObject().value(QStringLiteral("name"))},
                    {QStringLiteral("isMale"), p.value(QStringLiteral("isMale"))},
                    {QStringLiteral("ageMonths"), p.value(QStringLiteral("ageMonths"))},
                    {QStringLiteral("weight"), p.value(QStringLiteral("weight"))},
                    {QStringLiteral("specificDisease"), p.value(QStringLiteral("specificDisease"))},
                    {QStringLiteral("specificMedicine"), p.value(QStringLiteral("specificMedicene"))}};
    out.append(pet);
  }
  return out;
}

// Builds one plan entry from a dated row. The start time is sought in three places in turn: the
// slot embedded in the reserve, the slot its "companionTimeId" names, then the time part of
// "doDate".
QJsonObject scheduleReserveItem(RouteContext& ctx, const QJsonObject& row, const QDateTime& now, const QDate& day) {
  const QJsonObject time = row.value(QStringLiteral("companionTime")).toObject();
  QString start = time.value(QStringLiteral("startTime")).toString();
  QString end = time.value(QStringLiteral("endTime")).toString();
  if (start.isEmpty()) {
    if (const auto slot = ctx.store().byId(QStringLiteral("assistance_times"), reservationIdOf(row.value(QStringLiteral("companionTimeId"))))) {
      start = slot->value(QStringLiteral("startTime")).toString();
      end = slot->value(QStringLiteral("endTime")).toString();
    }
  }
  // A reserve without a slot starts at the time of its date.
  if (start.isEmpty()) {
    const QDateTime at = QDateTime::fromString(row.value(QStringLiteral("doDate")).toString(), Qt::ISODate);
    // Midnight is taken as a date without a time, so it gives no start. "T14:30:00" gives "14:30",
    // and the end stays empty, which scheduleStatusOf accepts.
    if (at.isValid() && at.time() != QTime(0, 0)) start = at.toString(QStringLiteral("HH:mm"));
  }
  const QJsonObject booker = row.value(QStringLiteral("booker")).toObject();
  const QJsonObject assigneeUser = row.value(QStringLiteral("companionAssistanceUser")).toObject().value(QStringLiteral("user")).toObject();
  QJsonArray packages;
  for (const QJsonValue& p : row.value(QStringLiteral("companionAssistancePackages")).toArray()) packages.append(QJsonObject{{QStringLiteral("name"), p.toObject().value(QStringLiteral("name"))}});
  QJsonObject address;
  // Locations are looked up by the reserve's own id. Without one, "address" is sent as an empty
  // object, whereas a missing assignee is sent as null.
  if (const auto location = ctx.store().byId(QStringLiteral("reserve_locations"), reservationIdOf(row.value(QStringLiteral("id"))))) {
    const QJsonObject a = location->value(QStringLiteral("address")).toObject();
    // In the stored point y is the latitude and x the longitude, so the order is easy to swap by
    // mistake.
    const QJsonObject point = a.value(QStringLiteral("location")).toObject();
    address = QJsonObject{{QStringLiteral("cityName"), a.value(QStringLiteral("city")).toObject().value(QStringLiteral("name"))},
                          {QStringLiteral("addressValue"), a.value(QStringLiteral("addressText"))},
                          {QStringLiteral("floor"), a.value(QStringLiteral("floor"))},
                          {QStringLiteral("unit"), a.value(QStringLiteral("unit"))},
                          {QStringLiteral("latitude"), point.value(QStringLiteral("y"))},
                          {QStringLiteral("longitude"), point.value(QStringLiteral("x"))}};
  }
  const int type = row.value(QStringLiteral("companionAssistanceTypeId")).toInt();
  const QString online = row.value(QStringLiteral("companionAssistancePackageOnlineSelection")).toObject()
                             .value(QStringLiteral("companionAssistancePackageOnline")).toObject().value(QStringLiteral("name")).toString();
  // Times are cut to five characters, "09:00:00" to "09:00", for the status as well as for
  // display: as text, "09:00" sorts before "09:00:00", so an uncut start would still look upcoming
  // at its own minute.
  return QJsonObject{
      {QStringLiteral("kind"), QStringLiteral("reserve")},
      {QStringLiteral("id"), row.value(QStringLiteral("id"))},
      {QStringLiteral("code"), row.value(QStringLiteral("reserveCode"))},
      {QStringLiteral("startTime"), start.left(5)},
      {QStringLiteral("endTime"), end.left(5)},
      {QStringLiteral("status"), scheduleStatusOf(row, start.left(5), end.left(5), now, day)},
      {QStringLiteral("title"), row.value(QStringLiteral("companionAssistance")).toObject().value(QStringLiteral("assistance")).toObject().value(QStringLiteral("name"))},
      {QStringLiteral("serviceModeName"), scheduleModeName(type)},
      {QStringLiteral("onlineMethodName"), online},
      {QStringLiteral("customer"), QJsonObject{{QStringLiteral("fullName"), booker.value(QStringLiteral("fullName"))}, {QStringLiteral("mobile"), booker.value(QStringLiteral("mobile"))}}},
      {QStringLiteral("pets"), schedulePets(row.value(QStringLiteral("userPets")).toArray())},
      {QStringLiteral("assignee"), assigneeUser.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                          : QJsonValue(QJsonObject{{QStringLiteral("fullName"), assigneeUser.value(QStringLiteral("fullName"))},
                                                                                   {QStringLiteral("isMe"), reservationIdOf(assigneeUser.value(QStringLiteral("id"))) == reservationUserOf(ctx)}})},
      {QStringLiteral("packages"), packages},
      {QStringLiteral("address"), address},
      {QStringLiteral("customerNote"), row.value(QStringLiteral("bookerDetail"))},
      {QStringLiteral("paymentPrice"), row.value(QStringLiteral("paymentPrice"))},
      {QStringLiteral("operatorUnpaid"), row.value(QStringLiteral("operatorUnpaid")).toBool() && row.value(QStringLiteral("operatorDebtPaidDate")).toString().isEmpty()},
      {QStringLiteral("operatorUnpaidAmount"), row.value(QStringLiteral("operatorUnpaidAmount"))},
  };
}

// Passes the stored row through and lays the schedule's common fields over it, so consultations
// and reserves can share one list and be told apart by "kind". Id 7 gets the code "C-7".
QJsonObject scheduleConsultationItem(const QJsonObject& row, const QDateTime& now, const QDate& day) {
  QJsonObject item = row;
  item.remove(QStringLiteral("companionId"));
  item.insert(QStringLiteral("kind"), QStringLiteral("consultation"));
  item.insert(QStringLiteral("code"), QStringLiteral("C-") + QString::number(reservationIdOf(row.value(QStringLiteral("id")))));
  item.insert(QStringLiteral("title"), QStringLiteral("مشاوره آنلاین"));
  item.insert(QStringLiteral("status"), scheduleStatusOf(row, row.value(QStringLiteral("startTime")).toString(), row.value(QStringLiteral("endTime")).toString(), now, day));
  return item;
}

// Settles centre and day first, then builds all items, counts and filters them, and adds the
// centre's frame: readable centres, working hours and the server's clock.
HttpResponse daySchedule(RouteContext& ctx) {
  const QDateTime now = reservationNow(ctx);
  // An explicit centre lets a team member open a plan other than that of the account's own centre;
  // reservationMayRead then decides.
  const qint64 centre = ctx.hasQuery(QStringLiteral("companionId")) ? ctx.query(QStringLiteral("companionId")).toLongLong() : reservationCentreOfAccount(ctx);
  // Applies when the centre came from the account. A "companionId" of 0 in the query gets the
  // not-a-member answer from the next check instead.
  if (centre < 1 && !ctx.hasQuery(QStringLiteral("companionId"))) return failure(403, kNoCentre);
  if (!reservationMayRead(ctx, centre)) return failure(403, kNotMember);
  QDate day = now.date();
  if (ctx.hasQuery(QStringLiteral("date"))) {
    day = QDate::fromString(ctx.query(QStringLiteral("date")), Qt::ISODate);
    if (!day.isValid()) return failure(400, QStringLiteral("تاریخ معتبر نیست."));
  }
  const bool includeCancelled = ctx.query(QStringLiteral("includeCancelled")).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
  const bool mineOnly = ctx.query(QStringLiteral("mineOnly")).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;

  QList<QJsonObject> items;
  for (const QJsonObject& row : reservationsOfCentre(ctx, centre)) {
    // The rows are already dated, so relative ones compare correctly. A missing or unreadable
    // "doDate" parses to an invalid date, which equals no valid day, and the row is skipped.
    if (QDateTime::fromString(row.value(QStringLiteral("doDate")).toString(), Qt::ISODate).date() != day) continue;
    // Only reserves that are booked stand in the plan.
    const int state = row.value(QStringLiteral("stateId")).toInt();
    // State 30 alone needs the "isReserved" flag; rows in other states are listed without it.
    if (state == 30 && !row.value(QStringLiteral("isReserved")).toBool()) continue;
    items.append(scheduleReserveItem(ctx, row, now, day));
  }
  // Consultation rows are not compared by date, so they are treated as today's and left out of
  // every other day.
  if (day == now.date())
    for (const QJsonObject& row : ctx.store().where(QStringLiteral("companion_day_consultations"), [&](const QJsonObject& r) {
           return reservationIdOf(r.value(QStringLiteral("companionId"))) == centre;
         }))
      items.append(scheduleConsultationItem(row, now, day));

  // The order is tied to scheduleStatusOf: status 1 takes index 0, status 5 index 4. A new status
  // needs a name at the matching place.
  static const QStringList names{QStringLiteral("upcoming"), QStringLiteral("now"), QStringLiteral("done"), QStringLiteral("missed"), QStringLiteral("cancelled")};
  QJsonObject summary;
  // Starting each count at 0 keeps all five keys in the answer on an empty day.
  for (const QString& name : names) summary.insert(name, 0);
  QJsonArray shown;
  // Text order is time order for "HH:mm", and an empty start comes first. Being stable, the sort
  // leaves reserves ahead of consultations that start at the same time.
  std::stable_sort(items.begin(), items.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value(QStringLiteral("startTime")).toString() < b.value(QStringLiteral("startTime")).toString();
  });
  for (const QJsonObject& item : items) {
    const int status = item.value(QStringLiteral("status")).toInt();
    const QString name = names.value(status - 1);
    // Counted before the two filters below, so the summary covers the whole day even when
    // cancelled items or other people's are hidden.
    summary.insert(name, summary.value(name).toInt() + 1);
    if (status == 5 && !includeCancelled) continue;
    // An item without an assignee has no "isMe", reads as false and is dropped from the personal
    // view.
    if (mineOnly && !item.value(QStringLiteral("assignee")).toObject().value(QStringLiteral("isMe")).toBool()) continue;
    shown.append(item);
  }

  QJsonArray clinics;
  QString centreName;
  qint64 owner = 0;
  for (const QJsonObject& c : ctx.store().all(QStringLiteral("companion_schedule_centres"))) {
    // Uses the same access rule as the plan itself, so a centre offered here is one this account
    // can open.
    if (!reservationMayRead(ctx, reservationIdOf(c.value(QStringLiteral("id"))))) continue;
    clinics.append(QJsonObject{{QStringLiteral("id"), c.value(QStringLiteral("id"))}, {QStringLiteral("name"), c.value(QStringLiteral("name"))}});
    // Name and owner come from the requested centre's row; if it has none in this collection, the
    // name stays empty and the owner 0.
    if (reservationIdOf(c.value(QStringLiteral("id"))) == centre) {
      centreName = c.value(QStringLiteral("name")).toString();
      owner = reservationIdOf(c.value(QStringLiteral("ownerUserId")));
    }
  }
  // Qt numbers the days from Monday as 1, so 5 is Friday. The hours are then an empty array, while
  // any items on that day are still listed.
  const bool weekend = day.dayOfWeek() == 5;
  QJsonArray hours;
  if (!weekend) {
    hours.append(QJsonObject{{QStringLiteral("start"), QStringLiteral("08:00")}, {QStringLiteral("end"), QStringLiteral("13:00")}, {QStringLiteral("capacity"), 4}});
    hours.append(QJsonObject{{QStringLiteral("start"), QStringLiteral("15:00")}, {QStringLiteral("end"), QStringLiteral("20:00")}, {QStringLiteral("capacity"), 3}});
  }
  // "serverNow" gets its offset appended by hand because reservationStamp writes none; +03:30
  // belongs to the Tehran clock that reservationNow returns.
  return ok(QJsonObject{{QStringLiteral("companionId"), centre},
                        {QStringLiteral("companionName"), centreName},
                        {QStringLiteral("date"), day.toString(Qt::ISODate) + QStringLiteral("T00:00:00")},
                        {QStringLiteral("isOwner"), owner == reservationUserOf(ctx)},
                        {QStringLiteral("availableClinics"), clinics},
                        {QStringLiteral("workingHours"), hours},
                        {QStringLiteral("summary"), summary},
                        {QStringLiteral("items"), shown},
                        {QStringLiteral("serverNow"), reservationStamp(now) + QStringLiteral("+03:30")}});
}

}  // namespace

// Covers the account's own centre alone; centres reached through a "members" list are left to the
// day schedule. It stands outside the anonymous namespace, and the registration below does not
// bind it to a path.
HttpResponse companionReservationList(RouteContext& ctx) {
  const qint64 centre = reservationCentreOfAccount(ctx);
  if (centre < 1) return failure(403, kNoCentre);
  QList<QJsonObject> rows = reservationsOfCentre(ctx, centre);
  const QString q = ctx.query(QStringLiteral("Q")).trimmed();
  // Filtering comes before paging, so the pages are cut from the matches and not from the full
  // list.
  if (!q.isEmpty()) rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const QJsonObject& r) { return !reservationMatches(r, q); }), rows.end());
  return ok(pageOf(rows, ctx, 20));
}

// Handlers that write through reservationStore are bound to PUT and those that just read to GET; a
// new decision should follow the same split.
void registerCompanionReservationRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.get(QStringLiteral("/api/Companion/CompanionReserve/{id}"), reservationDetail);
  api.put(QStringLiteral("/api/Companion/CompanionReserveOperatorUpdate"), reservationOperatorUpdate);
  api.get(QStringLiteral("/api/Companion/CompanionReserveReschedule/slots"), reservationSlots);
  api.put(QStringLiteral("/api/Companion/CompanionReserveReschedule"), reservationMove);
  api.get(QStringLiteral("/api/Companion/CompanionReserveAssignee/{id}"), reservationAssignees);
  api.put(QStringLiteral("/api/Companion/CompanionReserveAssign"), reservationAssign);
  api.put(QStringLiteral("/api/Companion/CompanionReserveDebt/MarkPaid"), reservationMarkPaid);
  api.get(QStringLiteral("/api/Companion/CompanionDaySchedule"), daySchedule);
}

}  // namespace brivel::backend
