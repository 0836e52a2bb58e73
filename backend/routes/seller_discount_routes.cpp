// The store's percentage discounts ("/api/Seller/Discount": the first page, optionally only the
// available ones; create, switch, delete by a body id) and the platform's discount groups
// ("/api/Seller/DiscountGroup"). Each is the signed-in seller's own store, or the store of the
// provider a member acts for.
//
// Seeded ends name their day as days after the back end's today in Tehran ("endOffsetDays"), so
// the near, far and past ends stay so whatever the date.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace brivel::backend {
namespace {

// Lists and edits a store's percentage discounts and lists the groups they belong to. Each
// discount request first asks workingStore which store it acts for, and a refusal from there is
// returned as it stands. Listing filters by store, expands each row with discountView, may drop
// those not available, then sorts and pages. Creating validates the body field by field before one
// insert, while switching and deleting share writableDiscount to find the row and prove it belongs
// to the store.
const QString kDiscounts = QStringLiteral("seller_discounts");
const QString kGroups = QStringLiteral("discount_groups");

// Takes a number or text; a missing or unreadable value gives 0. It also reads endOffsetDays,
// where a negative number is meaningful, so the sign is kept and range checks are left to the
// callers.
qint64 discountId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// The store a request works for: the account's own, or under "X-Provider-Id" the store of that
// membership. A provider the account is no member of, or a write by a member who may only view
// discounts, is refused (the shared gate has already refused a membership without the section).
std::optional<qint64> workingStore(RouteContext& ctx, bool write, HttpResponse* refusal) {
  // An absent or blank header means the account's own store. That store id can be 0 when the
  // account has none, so the writing handlers check for it themselves.
  const QByteArray acting = ctx.request().header("X-Provider-Id").trimmed();
  if (acting.isEmpty()) return discountId(ctx.account().value(QStringLiteral("storeId")));
  for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray()) {
    const QJsonObject membership = m.toObject();
    if (discountId(membership.value(QStringLiteral("providerId"))) != acting.toLongLong()) continue;
    // The break leads to the 403 below. The first membership with this provider decides, and a
    // later one for the same provider isn't consulted.
    if (write && !membership.value(QStringLiteral("permissions")).toArray().contains(QStringLiteral("Store.Discount.Manage"))) break;
    return discountId(membership.value(QStringLiteral("storeId")));
  }
  *refusal = failure(403, text::forbidden);
  // Empty means "send *refusal", which is filled only on this path. A store id of 0 is still a
  // value and must not be taken for a refusal.
  return std::nullopt;
}

// Refuses by content and not by status: HTTP 200 with isSuccess false and the text in the first
// message's item1. Access refusals use failure with a 4xx status instead.
HttpResponse refused(const QString& message) {
  return HttpResponse::json(200, QJsonObject{{QStringLiteral("isSuccess"), false},
                                             {QStringLiteral("data"), QJsonValue::Null},
                                             {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("item1"), message}}}}});
}

QDate tehranDay(RouteContext& ctx) { return ctx.tehranNow().date(); }

// The row as listed: its end from "endOffsetDays" when seeded so, and its group by name.
QJsonObject discountView(RouteContext& ctx, QJsonObject row) {
  if (row.contains(QStringLiteral("endOffsetDays"))) {
    // If today is the 10th in Tehran, an offset of 5 gives the 15th at 00:00 and -2 gives the 8th.
    // An offset of 0 is midnight at the start of today, so such a discount has already ended.
    const QDate end = tehranDay(ctx).addDays(discountId(row.value(QStringLiteral("endOffsetDays"))));
    row.insert(QStringLiteral("endDate"), end.toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
    row.remove(QStringLiteral("endOffsetDays"));
  }
  // A group that no longer resolves leaves the row as it was and doesn't drop it from the list.
  if (const auto group = ctx.store().byId(kGroups, discountId(row.value(QStringLiteral("discountGroupId")))))
    row.insert(QStringLiteral("discountGroup"), *group);
  // The target by name, as the real list embeds it (a seeded row may carry its own).
  const auto named = [&](const char* key, const char* object, const QString& collection) {
    // An object the row already carries wins over the lookup, and a row without the id key is left
    // alone.
    if (row.contains(QString::fromLatin1(object)) || !row.contains(QString::fromLatin1(key))) return;
    if (const auto found = ctx.store().byId(collection, discountId(row.value(QString::fromLatin1(key)))))
      row.insert(QString::fromLatin1(object), QJsonObject{{QStringLiteral("id"), Store::idOf(*found)}, {QStringLiteral("name"), found->value(QStringLiteral("name"))}});
  };
  // Rows made by createDiscount hold at most one of the target ids, so at most one of these
  // lookups adds anything to them.
  named("categoryId", "category", QStringLiteral("catalog_categories"));
  named("brandId", "brand", QStringLiteral("catalog_brands"));
  named("productId", "product", QStringLiteral("catalog_products"));
  // A store item is named through its product, so this takes two lookups: the item, then the
  // product it points to. If either fails, no productItem is added.
  if (!row.contains(QStringLiteral("productItem")) && row.contains(QStringLiteral("productItemId")))
    if (const auto item = ctx.store().byId(QStringLiteral("seller_product_items"), discountId(row.value(QStringLiteral("productItemId")))))
      if (const auto product = ctx.store().byId(QStringLiteral("catalog_products"), discountId(item->value(QStringLiteral("productId")))))
        row.insert(QStringLiteral("productItem"), QJsonObject{{QStringLiteral("id"), Store::idOf(*item)},
                                                              {QStringLiteral("product"), QJsonObject{{QStringLiteral("name"), product->value(QStringLiteral("name"))}}}});
  // The store id is internal to the answer's making: listDiscounts has already filtered by it on
  // the stored row.
  row.remove(QStringLiteral("storeId"));
  return row;
}

// Expects a row that has been through discountView; a raw seeded row still has endOffsetDays and
// no endDate, and would look open-ended.
bool available(RouteContext& ctx, const QJsonObject& shown) {
  if (shown.value(QStringLiteral("active")) != QJsonValue(true)) return false;
  const QString end = shown.value(QStringLiteral("endDate")).toString();
  if (end.isEmpty()) return true;
  // 19 characters are the length of a date and time down to the seconds, so a fraction or zone
  // suffix is cut off before parsing.
  const QDateTime at = QDateTime::fromString(end.left(19), Qt::ISODate);
  // 12600 seconds are 3.5 hours, Tehran's offset from UTC. The shifted clock and the end are both
  // labelled UTC, so the comparison is between two Tehran wall-clock times and the machine's own
  // zone plays no part.
  const QDateTime nowTehran = QDateTime::fromMSecsSinceEpoch(ctx.nowMs() + 12600 * 1000LL, Qt::UTC);
  // An end that can't be parsed counts as no end. One equal to the present moment has passed.
  return !at.isValid() || QDateTime(at.date(), at.time(), Qt::UTC) > nowTehran;
}

// The second spelling is tried only when the first is absent or empty. Text that is no number,
// zero and negatives give the fallback, which keeps the page arithmetic in pageAnswer from going
// below index 0.
int queryNumber(RouteContext& ctx, const char* lower, const char* upper, int fallback) {
  QString text = ctx.query(QString::fromLatin1(lower));
  if (text.isEmpty()) text = ctx.query(QString::fromLatin1(upper));
  bool ok = false;
  const int n = text.toInt(&ok);
  return ok && n > 0 ? n : fallback;
}

HttpResponse pageAnswer(RouteContext& ctx, const QList<QJsonObject>& rows) {
  const int pageIndex = queryNumber(ctx, "pageIndex", "PageIndex", 1);
  const int pageSize = queryNumber(ctx, "pageSize", "PageSize", 100);
  QJsonArray list;
  // With 150 rows, page 2 of size 100 covers indexes 100 to 149. A page past the end gives an
  // empty list. The factors are widened before multiplying so that a huge page number doesn't
  // overflow int on a 64-bit build.
  for (qsizetype i = qsizetype(pageIndex - 1) * pageSize; i < std::min<qsizetype>(rows.size(), qsizetype(pageIndex) * pageSize); ++i) list.append(rows[i]);
  // totalCount is the number of rows left after filtering, before paging.
  return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("totalCount"), int(rows.size())}});
}

// Groups belong to the platform, so no store is worked out here.
HttpResponse listGroups(RouteContext& ctx) {
  QList<QJsonObject> rows = ctx.store().where(kGroups, [](const QJsonObject&) { return true; });
  // Drops only groups whose flag is an explicit false; one without the flag stays. createDiscount
  // accepts groups by the same rule, so the two should change together.
  if (ctx.query(QStringLiteral("available")) == QLatin1String("true"))
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const QJsonObject& r) { return r.value(QStringLiteral("active")) == QJsonValue(false); }), rows.end());
  return pageAnswer(ctx, rows);
}

HttpResponse listDiscounts(RouteContext& ctx) {
  HttpResponse refusal;
  const std::optional<qint64> working = workingStore(ctx, false, &refusal);
  if (!working) return refusal;
  const qint64 store = *working;
  const bool onlyAvailable = ctx.query(QStringLiteral("available")) == QLatin1String("true");
  QList<QJsonObject> rows;
  for (const QJsonObject& row : ctx.store().where(kDiscounts, [&](const QJsonObject& r) { return discountId(r.value(QStringLiteral("storeId"))) == store; })) {
    // The view comes first because available needs the endDate it works out from a seeded offset.
    const QJsonObject shown = discountView(ctx, row);
    if (!onlyAvailable || available(ctx, shown)) rows.append(shown);
  }
  // Newest first, as the real list.
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) > Store::idOf(b); });
  return pageAnswer(ctx, rows);
}

HttpResponse createDiscount(RouteContext& ctx) {
  HttpResponse refusal;
  const std::optional<qint64> working = workingStore(ctx, true, &refusal);
  if (!working) return refusal;
  const qint64 store = *working;
  if (store < 1) return failure(404, QStringLiteral("فروشگاهی برای این حساب نیست."));
  const QJsonObject body = ctx.body();
  const qint64 typeId = discountId(body.value(QStringLiteral("typeId")));
  // This range also guards the kKeys index further down, so a new type needs both places changed.
  if (typeId < 95 || typeId > 99) return refused(QStringLiteral("نوع تخفیف معتبر نیست."));
  const qint64 groupId = discountId(body.value(QStringLiteral("discountGroupId")));
  const auto group = ctx.store().byId(kGroups, groupId);
  if (!group || group->value(QStringLiteral("active")) == QJsonValue(false)) return refused(QStringLiteral("گروه تخفیف معتبر نیست."));
  const QJsonValue percentValue = body.value(QStringLiteral("percent"));
  const double percent = percentValue.toDouble(-1);
  // Only a whole JSON number from 1 to 99 passes: 12.5, 0, 100 and the text "20" are refused. The
  // floor test makes the later cast to int exact.
  if (!percentValue.isDouble() || percent != std::floor(percent) || percent < 1 || percent > 99) return refused(QStringLiteral("درصد تخفیف باید بین ۱ تا ۹۹ باشد."));
  static const char* const kKeys[] = {"categoryId", "brandId", "productId", "productItemId"};
  // The row is built from checked values, so other body keys aren't stored. A discount starts
  // active unless the body says false.
  QJsonObject row{{QStringLiteral("storeId"), store},
                  {QStringLiteral("typeId"), typeId},
                  {QStringLiteral("discountGroupId"), groupId},
                  {QStringLiteral("percent"), int(percent)},
                  {QStringLiteral("active"), body.value(QStringLiteral("active")).toBool(true)}};
  if (typeId > 95) {
    // Type 95 has no target. 96 maps to kKeys[0], categoryId, and 99 to kKeys[3], productItemId,
    // so the order of the array is part of the rule. Only the key for the chosen type is read;
    // other target ids in the body are ignored.
    const QString key = QString::fromLatin1(kKeys[typeId - 96]);
    const qint64 target = discountId(body.value(key));
    if (target < 1) return refused(QStringLiteral("هدف تخفیف مشخص نیست."));
    row.insert(key, target);
  }
  const QJsonValue end = body.value(QStringLiteral("endDate"));
  // Null or absent means no end. Anything else must be a day, so an empty text or a number is
  // refused below.
  if (!end.isNull() && !end.isUndefined()) {
    static const QRegularExpression kDay(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate day = QDate::fromString(end.toString(), Qt::ISODate);
    // The pattern fixes the shape and refuses a trailing time; isValid refuses days that don't
    // exist, such as 30 February.
    if (!kDay.match(end.toString()).hasMatch() || !day.isValid()) return refused(QStringLiteral("تاریخ پایان معتبر نیست."));
    // Stored as midnight at the start of the named day: a discount ending on the 15th stops being
    // available as the 15th begins in Tehran.
    row.insert(QStringLiteral("endDate"), day.toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
  }
  const QJsonObject stored = ctx.store().insert(kDiscounts, row);
  return ok(QJsonObject{{QStringLiteral("id"), Store::idOf(stored)}}, QStringLiteral("تخفیف ثبت شد."));
}

// The discount a write names when it is the working store's; the answer that refuses it else.
std::optional<qint64> writableDiscount(RouteContext& ctx, HttpResponse* refusal) {
  // Asks for write access, so a member with view rights is stopped here with the 403 that
  // workingStore puts in *refusal.
  const std::optional<qint64> store = workingStore(ctx, true, refusal);
  if (!store) return std::nullopt;
  const qint64 id = discountId(ctx.body().value(QStringLiteral("id")));
  const auto row = ctx.store().byId(kDiscounts, id);
  // Without the *store < 1 test, an account with no store would match a row lacking storeId, both
  // reading as 0. Another store's discount gets the same answer as an unknown id.
  if (!row || *store < 1 || discountId(row->value(QStringLiteral("storeId"))) != *store) {
    *refusal = refused(QStringLiteral("تخفیف پیدا نشد."));
    return std::nullopt;
  }
  return id;
}

HttpResponse switchDiscount(RouteContext& ctx) {
  HttpResponse refusal;
  const std::optional<qint64> found = writableDiscount(ctx, &refusal);
  if (!found) return refusal;
  const qint64 id = *found;
  const QJsonValue active = ctx.body().value(QStringLiteral("active"));
  // Stricter than createDiscount: a missing or non-boolean value is refused and not defaulted,
  // since a switch without a state has no meaning.
  if (!active.isBool()) return refused(QStringLiteral("وضعیت تخفیف معتبر نیست."));
  ctx.store().update(kDiscounts, id, QJsonObject{{QStringLiteral("active"), active.toBool()}});
  return ok(QJsonValue::Null, QStringLiteral("وضعیت تخفیف تغییر کرد."));
}

HttpResponse deleteDiscount(RouteContext& ctx) {
  HttpResponse refusal;
  // The id comes from the DELETE request's body, read inside writableDiscount, so a query id has
  // no effect.
  const std::optional<qint64> found = writableDiscount(ctx, &refusal);
  if (!found) return refusal;
  ctx.store().remove(kDiscounts, *found);
  return ok(QJsonValue::Null, QStringLiteral("تخفیف حذف شد."));
}

}  // namespace

// The three discount writes share one path and differ by verb. PUT changes only the active flag;
// there is no route here that edits the percentage or the target.
void registerSellerDiscountRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/Seller/DiscountGroup"), listGroups);
  routes.api.get(QStringLiteral("/api/Seller/Discount"), listDiscounts);
  routes.api.post(QStringLiteral("/api/Seller/Discount"), createDiscount);
  routes.api.put(QStringLiteral("/api/Seller/Discount"), switchDiscount);
  routes.api.del(QStringLiteral("/api/Seller/Discount"), deleteDiscount);
}

}  // namespace brivel::backend
