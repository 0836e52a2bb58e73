// The seller's express hours ("/api/Seller/StoreWorkingHour": the week, replaced as a whole by a
// bare list), closed days ("/api/Seller/StoreClosedDate": the closed dates between two days;
// close or reopen up to 31 at once, a day with orders refused) and the store's customer
// comments ("/api/Seller/StoreComment": pages, and the answer with its status). Each is the
// signed-in seller's own store.
//
// Seeded closed days and days with orders name their day as days after the back end's today in
// Tehran ("offsetDays"), so they stay in the changeable window whatever the date.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace brivel::backend {
namespace {

// These tables are shared by all stores: a row belongs to one only through its "storeId", so each
// handler below filters or checks with ofStore before it shows or changes anything.
const QString kHours = QStringLiteral("store_working_hours");
const QString kClosed = QStringLiteral("store_closed_dates");
const QString kComments = QStringLiteral("store_comments");

// Takes an id as a JSON number or as text, so 7 and " 7 " both give 7. Missing, null or
// non-numeric values give 0, which the writing handlers treat as no store.
qint64 scheduleId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }
qint64 ownStore(RouteContext& ctx) { return scheduleId(ctx.account().value(QStringLiteral("storeId"))); }
bool ofStore(const QJsonObject& row, qint64 store) { return scheduleId(row.value(QStringLiteral("storeId"))) == store; }

// A broken business rule is answered with HTTP 200 and a failed envelope, unlike failure(), which
// carries a 4xx status. A client has to read the envelope to notice it.
HttpResponse refused(const QString& message) { return HttpResponse::json(200, envelope(false, QJsonValue::Null, message)); }

// --- Working hours ------------------------------------------------------------------------------

std::optional<int> scheduleMinutes(const QJsonValue& value) {
  // Seconds are optional and then dropped, since the result counts whole minutes. The anchors
  // refuse trailing text, and the pattern is static so that it is compiled once.
  static const QRegularExpression kClock(QStringLiteral("^(\\d{1,2}):(\\d{2})(:\\d{2})?$"));
  const QRegularExpressionMatch m = kClock.match(value.toString().trimmed());
  // The pattern alone would let 24:00 or 10:75 through, so the ranges are checked here; the latest
  // time accepted is 23:59.
  if (!m.hasMatch() || m.captured(1).toInt() > 23 || m.captured(2).toInt() > 59) return std::nullopt;
  // "9:30" becomes 9 * 60 + 30 = 570, which lets opening and closing times be compared as plain
  // numbers.
  return m.captured(1).toInt() * 60 + m.captured(2).toInt();
}

// The reverse of scheduleMinutes, padded to two digits: 570 gives "09:30:00". Hours sent as "9:30"
// are therefore stored in one uniform form.
QString scheduleClock(int minutes) { return QStringLiteral("%1:%2:00").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0')); }

HttpResponse listHours(RouteContext& ctx) {
  const qint64 store = ownStore(ctx);
  QJsonArray list;
  for (const QJsonObject& row : ctx.store().where(kHours, [&](const QJsonObject& r) { return ofStore(r, store); })) {
    QJsonObject shown = row;
    shown.remove(QStringLiteral("storeId"));
    list.append(shown);
  }
  return ok(QJsonObject{{QStringLiteral("list"), list}});
}

// Works in two phases: the whole list is checked and collected in "week" first, and the stored
// rows are touched only afterwards. A refusal in the loop thus leaves the former hours as they
// were.
HttpResponse replaceHours(RouteContext& ctx) {
  const qint64 store = ownStore(ctx);
  if (store < 1) return failure(404, QStringLiteral("فروشگاهی برای این حساب نیست."));
  if (!ctx.json().isArray()) return failure(400, QStringLiteral("فهرست روزها خوانده نشد."));
  QSet<int> seen;
  QList<QJsonObject> week;
  for (const QJsonValue& element : ctx.json().toArray()) {
    const QJsonObject day = element.toObject();
    const int dayOfWeek = int(scheduleId(day.value(QStringLiteral("dayOfWeek"))));
    const std::optional<int> open = scheduleMinutes(day.value(QStringLiteral("openTime")));
    const std::optional<int> close = scheduleMinutes(day.value(QStringLiteral("closeTime")));
    if (dayOfWeek < 0 || dayOfWeek > 6 || seen.contains(dayOfWeek)) return refused(QStringLiteral("هر روز فقط یک بازه می‌تواند داشته باشد."));
    // An unreadable time gets the same answer as a wrong order. Equal times are refused, and so is
    // a span over midnight: 22:00 to 02:00 compares 1320 with 120.
    if (!open || !close || *open >= *close) return refused(QStringLiteral("ساعت پایان باید بعد از ساعت شروع باشد."));
    seen.insert(dayOfWeek);
    week.append(QJsonObject{{QStringLiteral("storeId"), store},
                            {QStringLiteral("dayOfWeek"), dayOfWeek},
                            {QStringLiteral("openTime"), scheduleClock(*open)},
                            {QStringLiteral("closeTime"), scheduleClock(*close)}});
  }
  // Old rows go before the new ones come, or the store would hold two sets. Days left out of the
  // request end up without hours, and an empty list clears the week.
  for (const QJsonObject& row : ctx.store().where(kHours, [&](const QJsonObject& r) { return ofStore(r, store); }))
    ctx.store().remove(kHours, Store::idOf(row));
  for (const QJsonObject& row : week) ctx.store().insert(kHours, row);
  return ok(QJsonValue::Null, QStringLiteral("ساعت کاری ذخیره شد."));
}

// --- Closed days --------------------------------------------------------------------------------

QDate tehranDay(RouteContext& ctx) { return ctx.tehranNow().date(); }

// The row's day: its "date", else today plus its "offsetDays".
QDate closedRowDate(RouteContext& ctx, const QJsonObject& row) {
  // An explicit date wins over "offsetDays". Unreadable text gives an invalid QDate, which sorts
  // before every valid one and equals none, so such a row is neither listed nor matched by a
  // requested day.
  if (row.contains(QStringLiteral("date"))) return QDate::fromString(row.value(QStringLiteral("date")).toString(), Qt::ISODate);
  // With an offset of 3, the row means the 13th when today is the 10th, and the 14th one day
  // later. It keeps moving until setClosed writes a date into it.
  return tehranDay(ctx).addDays(scheduleId(row.value(QStringLiteral("offsetDays"))));
}

HttpResponse listClosed(RouteContext& ctx) {
  const qint64 store = ownStore(ctx);
  const QDate from = QDate::fromString(ctx.query(QStringLiteral("from")), Qt::ISODate);
  const QDate to = QDate::fromString(ctx.query(QStringLiteral("to")), Qt::ISODate);
  // A missing bound also parses as invalid and ends here. A reversed range passes and simply
  // yields an empty list.
  if (!from.isValid() || !to.isValid()) return failure(400, QStringLiteral("بازهٔ تاریخ معتبر نیست."));
  QStringList dates;
  // Rows can exist for days that are open, for instance to carry "orders", so the flag has to be
  // tested as well as the store.
  for (const QJsonObject& row : ctx.store().where(kClosed, [&](const QJsonObject& r) { return ofStore(r, store) && r.value(QStringLiteral("closed")).toBool(); })) {
    const QDate day = closedRowDate(ctx, row);
    // Both bounds are included. The day goes out as a midnight timestamp without a zone.
    if (day >= from && day <= to) dates.append(day.toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
  }
  // ISO dates have fixed-width fields from year to day, so sorting them as text is sorting them by
  // time.
  dates.sort();
  return ok(QJsonArray::fromStringList(dates));
}

HttpResponse setClosed(RouteContext& ctx) {
  const qint64 store = ownStore(ctx);
  if (store < 1) return failure(404, QStringLiteral("فروشگاهی برای این حساب نیست."));
  const QJsonArray sent = ctx.body().value(QStringLiteral("dates")).toArray();
  // A missing flag or one that is not a boolean reads as false, which means reopen.
  const bool closed = ctx.body().value(QStringLiteral("closed")).toBool();
  // A "dates" value that is absent or not an array becomes an empty array and is refused here too.
  if (sent.isEmpty() || sent.size() > 31) return refused(QStringLiteral("در هر درخواست ۱ تا ۳۱ روز فرستاده می‌شود."));
  QList<QDate> days;
  for (const QJsonValue& v : sent) {
    const QDate day = QDate::fromString(v.toString(), Qt::ISODate);
    if (!day.isValid()) return refused(QStringLiteral("تاریخ معتبر نیست."));
    days.append(day);
  }
  // Read once before any write; rowOf searches this list for both the check and the storing loop.
  // Days must be compared through closedRowDate, because a row may hold only an offset.
  const QList<QJsonObject> rows = ctx.store().where(kClosed, [&](const QJsonObject& r) { return ofStore(r, store); });
  const auto rowOf = [&](QDate day) -> std::optional<QJsonObject> {
    for (const QJsonObject& row : rows)
      if (closedRowDate(ctx, row) == day) return row;
    return std::nullopt;
  };
  // A day with orders cannot be closed; nothing of this request is stored then.
  if (closed)
    for (const QDate day : days)
      if (const auto row = rowOf(day); row && scheduleId(row->value(QStringLiteral("orders"))) > 0)
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), false},
                                                   {QStringLiteral("data"), QJsonValue::Null},
                                                   {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("item1"), QStringLiteral("برای روز %1 سفارش ثبت شده است و نمی‌شود آن را تعطیل کرد.").arg(day.toString(Qt::ISODate))}}}}});
  // Reached only when every date has been parsed and, for a closing, no requested day has orders,
  // so no refusal can leave half the days changed.
  for (const QDate day : days) {
    if (const auto row = rowOf(day)) {
      // Writing the date pins a row that was known by its offset to this calendar day; otherwise
      // the seller's choice would move on with today.
      ctx.store().update(kClosed, Store::idOf(*row), QJsonObject{{QStringLiteral("closed"), closed}, {QStringLiteral("date"), day.toString(Qt::ISODate)}});
    } else if (closed) {
      // Only closing needs a new row. Reopening a day without one changes nothing, since a day
      // with no row already counts as open.
      ctx.store().insert(kClosed, QJsonObject{{QStringLiteral("storeId"), store}, {QStringLiteral("date"), day.toString(Qt::ISODate)}, {QStringLiteral("closed"), true}});
    }
  }
  return ok(QJsonValue::Null, closed ? QStringLiteral("روزها تعطیل شد.") : QStringLiteral("روزها باز شد."));
}

// --- Comments -----------------------------------------------------------------------------------

HttpResponse listComments(RouteContext& ctx) {
  const qint64 store = ownStore(ctx);
  QList<QJsonObject> rows = ctx.store().where(kComments, [&](const QJsonObject& r) { return ofStore(r, store); });
  // The order is fixed before paging, oldest id first, so that successive pages are cut from the
  // same sequence.
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) < Store::idOf(b); });
  const QJsonObject page = pageOf(rows, ctx, 100);
  // The real list puts its count beside the envelope, not inside "data".
  return HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), true},
                                             {QStringLiteral("data"), page.value(QStringLiteral("list"))},
                                             {QStringLiteral("totalCount"), page.value(QStringLiteral("totalCount"))}});
}

HttpResponse answerComment(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = scheduleId(body.value(QStringLiteral("id")));
  const auto row = ctx.store().byId(kComments, id);
  // A comment of another store gets the same 404 as an unknown id, so the answer does not reveal
  // that it exists.
  if (!row || !ofStore(*row, ownStore(ctx))) return failure(404, QStringLiteral("نظر پیدا نشد."));
  const qint64 status = scheduleId(body.value(QStringLiteral("statusId")));
  if (status < 1 || status > 3) return refused(QStringLiteral("وضعیت نظر معتبر نیست."));
  // "status" is blanked so that a value stored there earlier cannot disagree with the new
  // "statusId". A missing answer is stored as empty text and replaces the previous one.
  ctx.store().update(kComments, id, QJsonObject{{QStringLiteral("statusId"), status},
                                               {QStringLiteral("status"), QJsonValue::Null},
                                               {QStringLiteral("answer"), body.value(QStringLiteral("answer")).toString()}});
  return ok(QJsonValue::Null, QStringLiteral("نظر ثبت شد."));
}

}  // namespace

// No access level is passed, so the router's default applies; the handlers count on ctx.account()
// to tell whose store is meant.
void registerStoreScheduleRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/StoreWorkingHour"), listHours);
  routes.api.put(QStringLiteral("/api/Seller/StoreWorkingHour"), replaceHours);
  routes.api.get(QStringLiteral("/api/Seller/StoreClosedDate"), listClosed);
  routes.api.put(QStringLiteral("/api/Seller/StoreClosedDate"), setClosed);
  routes.api.get(QStringLiteral("/api/Seller/StoreComment"), listComments);
  routes.api.put(QStringLiteral("/api/Seller/StoreComment"), answerComment);
}

}  // namespace brivel::backend
