// The discount codes of a clinic, trainer, groomer, boarding centre or school: the list in pages,
// the scope options, create, delete and the active switch. A centre that is neither the account's
// nor its acting provider's is refused; while acting, the membership needs the kind's profile
// section.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

#include <cmath>

namespace brivel::backend {
namespace {

// One table holds the codes of all kinds and centres, and the scope options are kept likewise.
// Rows must therefore be matched with ofCentre, never by id alone.
const QString kCodes = QStringLiteral("venue_rebates");
const QString kScopes = QStringLiteral("venue_rebate_scopes");
const QString kNotFound = QStringLiteral("کد تخفیف پیدا نشد.");
const QString kDuplicate = QStringLiteral("این کد تخفیف قبلاً برای این مرکز ساخته شده است.");
const QString kPlatformCode = QStringLiteral("این کد را ادمین بریول ساخته و قابل تغییر نیست.");

// "segment" serves as path part, as prefix of the permission keys and as the "kind" stored in
// rows, so changing one would cut existing rows off from their routes. "venues" is the store table
// in which the centre is looked up.
struct RebateKind {
  const char* segment;
  const char* venues;
};
constexpr RebateKind kKinds[] = {{"Coach", "coaches"}, {"Clinic", "clinics"}, {"Groomer", "groomers"}, {"Pansion", "pansions"}, {"School", "schools"}};

// Reads numbers and numeric text alike; anything else, a missing value included, gives 0.
qint64 rebateId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// The centre of the path when the caller may manage its codes; the refusal otherwise.
std::optional<qint64> rebateCentre(RouteContext& ctx, const RebateKind& k, HttpResponse* refusal) {
  bool refused = false;
  const qint64 provider = roleWorkingProvider(ctx, &refused);
  const QByteArray acting = ctx.request().header("X-Provider-Id").trimmed();
  // Only a request that names a provider in the header is checked for permissions; without it,
  // owning the centre is what counts.
  if (!refused && !acting.isEmpty()) {
    // For a clinic the keys looked for are "Clinic.Profile.View" and "Clinic.Profile.Manage".
    const QString section = QLatin1String(k.segment) + QStringLiteral(".Profile");
    // Starts from refusal, so an account with no membership at this provider stays refused when
    // the loop finds nothing.
    refused = true;
    for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray()) {
      const QJsonObject membership = m.toObject();
      if (rebateId(membership.value(QStringLiteral("providerId"))) != provider) continue;
      const QJsonArray keys = membership.value(QStringLiteral("permissions")).toArray();
      refused = !keys.contains(section + QStringLiteral(".View")) && !keys.contains(section + QStringLiteral(".Manage"));
    }
  }
  const qint64 centre = ctx.param(QStringLiteral("centre")).toLongLong();
  const std::optional<QJsonObject> venue = ctx.store().byId(QLatin1String(k.venues), centre);
  // The test for a positive provider matters: a centre without "providerId" reads as 0 and would
  // otherwise match a caller whose provider is 0. Unknown and foreign centres get the same 403.
  if (refused || !venue || provider <= 0 || rebateId(venue->value(QStringLiteral("providerId"))) != provider) {
    *refusal = failure(403, text::forbidden);
    // An empty result means that *refusal has been filled and must be returned; on success it is
    // left untouched. The handlers below all rely on this.
    return std::nullopt;
  }
  return centre;
}

// Centre ids come from a separate table per kind, so clinic 3 and coach 3 can both exist.
// Comparing the id without the kind would mix their codes.
bool ofCentre(const QJsonObject& row, const RebateKind& k, qint64 centre) {
  return row.value(QStringLiteral("kind")).toString() == QLatin1String(k.segment) && rebateId(row.value(QStringLiteral("centreId"))) == centre;
}

// Takes the row by value, so the two internal keys disappear from the answer and not from the
// caller's row.
QJsonObject publicView(QJsonObject row) {
  row.remove(QStringLiteral("kind"));
  row.remove(QStringLiteral("centreId"));
  return row;
}

HttpResponse listCodes(RouteContext& ctx, const RebateKind& k) {
  HttpResponse refusal;
  const std::optional<qint64> centre = rebateCentre(ctx, k, &refusal);
  if (!centre) return refusal;
  QList<QJsonObject> rows;
  for (const QJsonObject& row : ctx.store().all(kCodes))
    if (ofCentre(row, k, *centre)) rows.append(publicView(row));
  // The page object itself becomes the body, with "isSuccess" added next to its own keys, instead
  // of being wrapped in "data" as ok() answers are elsewhere.
  QJsonObject page = pageOf(rows, ctx, 100);
  page.insert(QStringLiteral("isSuccess"), true);
  return HttpResponse::json(200, page);
}

HttpResponse scopeOptions(RouteContext& ctx, const RebateKind& k) {
  HttpResponse refusal;
  const std::optional<qint64> centre = rebateCentre(ctx, k, &refusal);
  if (!centre) return refusal;
  // The first row for the centre supplies the options; a centre without one gets an empty array,
  // not an error.
  for (const QJsonObject& row : ctx.store().all(kScopes))
    if (ofCentre(row, k, *centre)) return ok(row.value(QStringLiteral("data")));
  return ok(QJsonArray());
}

// Refuses text such as "5", missing values and fractions; 5.0 counts as whole.
bool wholeNumber(const QJsonValue& v) { return v.isDouble() && std::floor(v.toDouble()) == v.toDouble(); }

// The client's own rules again: a request that skipped them is refused with the same words.
std::optional<QString> invalidCode(const QJsonObject& b) {
  // The checks run in order and the first one that fails supplies the message, so moving a rule
  // changes what the user reads.
  if (b.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return QStringLiteral("عنوان کد را بنویسید.");
  if (b.value(QStringLiteral("codeValue")).toString().trimmed().isEmpty()) return QStringLiteral("کد تخفیف را بنویسید یا تولید کنید.");
  for (const char* key : {"priceValue", "minCartPrice", "useCount", "maxUsePerUser"})
    if (!wholeNumber(b.value(QLatin1String(key)))) return text::badBody;
  const double price = b.value(QStringLiteral("priceValue")).toDouble();
  const double minimum = b.value(QStringLiteral("minCartPrice")).toDouble();
  const double uses = b.value(QStringLiteral("useCount")).toDouble();
  const double perUser = b.value(QStringLiteral("maxUsePerUser")).toDouble();
  if (b.value(QStringLiteral("isPriceRebate")).toBool()) {
    if (price < 1) return QStringLiteral("مبلغ تخفیف باید بیشتر از صفر باشد.");
    // A fixed discount of 5000 needs a minimum of at least 6000; 5999 is refused.
    if (minimum < price + 1000) return QStringLiteral("حداقل رزرو برای تخفیف مبلغی باید دست‌کم مبلغ تخفیف + ۱٬۰۰۰ تومان باشد.");
  } else if (price < 1 || price > 99) {
    // Here the price is a percentage: 1 and 99 pass, 0 and 100 do not.
    return QStringLiteral("درصد تخفیف باید بین ۱ تا ۹۹ باشد.");
  }
  if (uses < 1) return QStringLiteral("سقف کل استفاده حداقل ۱ است.");
  // The total is known to be at least 1 by now, so the range is never empty. With a total of 10, a
  // customer limit of 10 passes and 11 does not.
  if (perUser < 1 || perUser > uses) return QStringLiteral("سقف استفاده‌ی هر مشتری از ۱ تا سقف کل است.");
  const QDateTime start = QDateTime::fromString(b.value(QStringLiteral("startDatetime")).toString(), Qt::ISODate);
  const QDateTime end = QDateTime::fromString(b.value(QStringLiteral("endDatetime")).toString(), Qt::ISODate);
  if (!start.isValid() || !end.isValid()) return text::badBody;
  // Equal start and end are accepted.
  if (end < start) return QStringLiteral("پایان اعتبار قبل از شروع است.");
  const QJsonValue type = b.value(QStringLiteral("scopeType"));
  // An explicit null and an absent key both count as no id, and the type is treated the same way.
  // Leaving out both is valid.
  const bool hasId = !b.value(QStringLiteral("scopeId")).isNull() && !b.value(QStringLiteral("scopeId")).isUndefined();
  const bool hasType = !type.isNull() && !type.isUndefined();
  if (!hasType && hasId) return QStringLiteral("هدف تخفیف نامعتبر است.");
  const int t = type.toInt();
  // Types 3 and 4 must come without an id, while 1, 2 and 5 require one.
  if (hasType && (t == 3 || t == 4) && hasId) return QStringLiteral("هدف مهد یا اقامت شناسه ندارد.");
  if (hasType && (t == 1 || t == 2 || t == 5) && !hasId) return QStringLiteral("هدف تخفیف را انتخاب کنید.");
  return std::nullopt;
}

HttpResponse createCode(RouteContext& ctx, const RebateKind& k) {
  HttpResponse refusal;
  const std::optional<qint64> centre = rebateCentre(ctx, k, &refusal);
  if (!centre) return refusal;
  const QJsonObject body = ctx.body();
  if (const std::optional<QString> invalid = invalidCode(body)) return failure(400, *invalid);
  const QString code = body.value(QStringLiteral("codeValue")).toString().trimmed();
  // Case is ignored and outer spaces are already gone, so " save10 " collides with "SAVE10". The
  // comparison stays within one centre; another may use the same code.
  for (const QJsonObject& row : ctx.store().all(kCodes))
    if (ofCentre(row, k, *centre) && row.value(QStringLiteral("codeValue")).toString().compare(code, Qt::CaseInsensitive) == 0)
      return failure(400, kDuplicate);
  QJsonObject row;
  // Only these keys are copied, so a client cannot set its own "usedCount" or "siteFundedPercent".
  // Inserting an undefined value removes the key, so absent optional fields are not stored.
  for (const char* key : {"name", "codeValue", "priceValue", "isPriceRebate", "minCartPrice", "useCount", "maxUsePerUser", "startDatetime",
                          "endDatetime", "active", "scopeType", "scopeId"})
    row.insert(QLatin1String(key), body.value(QLatin1String(key)));
  // Replaces the raw copy made by the loop with the trimmed text, as the next line does for the
  // code.
  row.insert(QStringLiteral("name"), body.value(QStringLiteral("name")).toString().trimmed());
  row.insert(QStringLiteral("codeValue"), code);
  row.insert(QStringLiteral("usedCount"), 0);
  // These two keys are what ofCentre matches; without them the code would not appear in any list.
  row.insert(QStringLiteral("kind"), QLatin1String(k.segment));
  row.insert(QStringLiteral("centreId"), *centre);
  const QJsonObject stored = ctx.store().insert(kCodes, row);
  return ok(stored.value(QStringLiteral("id")), QStringLiteral("کد تخفیف ثبت شد."));
}

// The common gate for deleting and switching. It checks the centre first, then that the code
// belongs to it, then that the code may be changed, and follows the same refusal contract as
// rebateCentre.
std::optional<QJsonObject> managedCode(RouteContext& ctx, const RebateKind& k, HttpResponse* refusal) {
  const std::optional<qint64> centre = rebateCentre(ctx, k, refusal);
  if (!centre) return std::nullopt;
  const std::optional<QJsonObject> row = ctx.store().byId(kCodes, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row || !ofCentre(*row, k, *centre)) {
    *refusal = failure(404, kNotFound);
    return std::nullopt;
  }
  // createCode never writes this field, so codes made here pass. A row with a non-zero number is
  // still listed but can be neither deleted nor switched.
  const QJsonValue site = row->value(QStringLiteral("siteFundedPercent"));
  if (site.isDouble() && site.toDouble() != 0) {
    *refusal = failure(403, kPlatformCode);
    return std::nullopt;
  }
  return row;
}

}  // namespace

void registerVenueRebateRoutes(const Routes& routes) {
  for (const RebateKind& kind : kKinds) {
    // The lambdas outlive this loop, so they capture a pointer to an element of the static kKinds
    // array, which stays valid for the whole run.
    const RebateKind* k = &kind;
    const QString base = QStringLiteral("/api/Provider/Rebate/") + QLatin1String(k->segment) + QStringLiteral("/{centre}");
    routes.api.get(base, [k](RouteContext& ctx) { return listCodes(ctx, *k); });
    routes.api.post(base, [k](RouteContext& ctx) { return createCode(ctx, *k); });
    routes.api.get(base + QStringLiteral("/ScopeOptions"), [k](RouteContext& ctx) { return scopeOptions(ctx, *k); });
    routes.api.del(base + QStringLiteral("/{id}"), [k](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> row = managedCode(ctx, *k, &refusal);
      if (!row) return refusal;
      ctx.store().remove(kCodes, Store::idOf(*row));
      return ok(QJsonValue::Null, QStringLiteral("کد تخفیف حذف شد."));
    });
    routes.api.put(base + QStringLiteral("/{id}/Active"), [k](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> row = managedCode(ctx, *k, &refusal);
      if (!row) return refusal;
      const QString active = ctx.query(QStringLiteral("active")).trimmed().toLower();
      // Only the two words are accepted, in any case. A missing value or "1" is an error, so it
      // cannot silently switch a code off.
      if (active != QLatin1String("true") && active != QLatin1String("false")) return failure(400, text::badBody);
      ctx.store().update(kCodes, Store::idOf(*row), QJsonObject{{QStringLiteral("active"), active == QLatin1String("true")}});
      return ok();
    });
  }
}

}  // namespace brivel::backend
