// Completing a reserve of any kind: the reserve and its rows, the venue's catalogue (services
// with packages for clinics, trainers and groomers; extra services for boarding centres and
// schools), the completion, rescheduling, and the invoice attachment with its analysis. The
// operator desk's reading and completion of a clinic reserve live here too.
//
// Reserves are kept per kind in "<kind>_reserves"; a provider reaches those of its own venues,
// or of the provider named by "X-Provider-Id" when the account is a member of its team.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>

namespace brivel::backend {
namespace {

// Lets a provider or a venue operator read, complete and reschedule reserves of five kinds, and
// lets providers manage catalogues and invoices. A request's kind is resolved to a table entry,
// from which the collection names are built. A guard (providerReserve, operatorReserve or
// ownsVenue) then yields access or the refusal to answer with, and after it a step shared by the
// kinds, such as completeReserve or reschedule, validates the body and patches the store. Invoices
// of all kinds share one collection, keyed by kind and reserve id. roleReserve and
// roleWorkingProvider offer the same guards to other route sets, the reserve chat among them.
struct KindRoute {
  const char* name;    // "clinic"
  const char* prefix;  // "Clinic"
  // True sends the kind to the StaySchoolReserve paths, takes its catalogue from the extra
  // services and skips the opening-hours test in reschedule. Such kinds are also refused by
  // roleReserve.
  bool staySchool;
};
// The clinic must stay first, since the ClinicReservePackage route takes kKinds[0]. A new kind
// also needs an entry in venuesOf. Static storage lets route handlers keep pointers to the
// entries.
constexpr std::array<KindRoute, 5> kKinds{{{"clinic", "Clinic", false},
                                           {"coach", "Coach", false},
                                           {"groomer", "Groomer", false},
                                           {"pansion", "Pansion", true},
                                           {"school", "School", true}}};

// Reserve ids are kept per kind and may repeat between kinds, so rows here carry the kind beside
// the reserve id.
const QString kInvoices = QStringLiteral("reserve_invoices");
const QString kAlreadyCompleted = QStringLiteral("این رزرو قبلاً تکمیل شده است.");
const QString kCannotComplete = QStringLiteral("این رزرو هنوز قابل تکمیل نیست.");
const QString kReserveNotFound = QStringLiteral("رزرو پیدا نشد.");
const QString kCompleted = QStringLiteral("رزرو تکمیل شد.");
const QString kRescheduled = QStringLiteral("زمان رزرو تغییر کرد.");
const QString kOutsideHours = QStringLiteral("زمان جدید خارج از ساعت کاری است.");
const QString kNoInvoice = QStringLiteral("پیوستی برای این رزرو ثبت نشده است.");
const QString kBadInvoiceFile = QStringLiteral("فایل فاکتور معتبر نیست.");
const QString kInvoiceChanged = QStringLiteral("فایل فاکتور تغییر کرده است.");
const QString kExtraNotFound = QStringLiteral("خدمت اضافه پیدا نشد.");
const QString kVenueNotFound = QStringLiteral("مرکز پیدا نشد.");

// Case is ignored, so "Clinic" and "clinic" in a path find the same entry. An unknown name gives
// nullptr, which the callers turn into a 404.
const KindRoute* kindOf(const QString& name) {
  for (const KindRoute& k : kKinds)
    if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) return &k;
  return nullptr;
}

QString reservesOf(const KindRoute& k) { return QLatin1String(k.name) + QStringLiteral("_reserves"); }
QString servicesOf(const KindRoute& k) { return QLatin1String(k.name) + QStringLiteral("_services"); }
QString extrasOf(const KindRoute& k) { return QLatin1String(k.name) + QStringLiteral("_extra_services"); }

// Reads an id written as a number or as text. Anything unreadable becomes 0, which is why the
// guards below must not let two missing ids match as equal.
qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

QString nowIso(RouteContext& ctx) {
  // UTC, but written without a trailing Z, so a reader has to know the zone.
  return QDateTime::fromMSecsSinceEpoch(ctx.nowMs(), Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A date has to parse and lie after 1900, so a filler such as "0001-01-01T00:00:00" counts as no
// date.
bool hasDate(const QJsonValue& v) {
  const QDateTime at = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
  return at.isValid() && at.date().year() > 1900;
}

// One of the three marks is enough. completeReserve writes them all, but a stored reserve may
// carry a single one.
bool isCompleted(const QJsonObject& reserve) {
  return hasDate(reserve.value(QStringLiteral("doneDate"))) || hasDate(reserve.value(QStringLiteral("completedAt"))) ||
         reserve.value(QStringLiteral("isComplete")).toBool();
}

// The provider a request works for: the acting header's when the account is a member of that
// provider's team, else the account's own; 0 with `refused` set when the header names a
// provider the account may not act for.
qint64 workingProvider(RouteContext& ctx, bool* refused) {
  *refused = false;
  // A blank header counts as absent and falls back to the account's own provider.
  const QByteArray acting = ctx.request().header("X-Provider-Id").trimmed();
  // Gives 0 without setting `refused` when the account has no provider, so callers have to handle
  // a 0 themselves.
  if (acting.isEmpty()) return asId(ctx.account().value(QStringLiteral("providerId")));
  // The header has to match an entry in memberships. Even the account's own provider id is refused
  // here when it is not listed there.
  const qint64 id = acting.toLongLong();
  for (const QJsonValue& m : ctx.account().value(QStringLiteral("memberships")).toArray())
    if (asId(m.toObject().value(QStringLiteral("providerId"))) == id) return id;
  *refused = true;
  return 0;
}

// The reserve of that kind and id the caller may reach, or the refusal to answer with.
std::optional<QJsonObject> providerReserve(RouteContext& ctx, const KindRoute& k, qint64 id, HttpResponse* refusal) {
  // A header the account may not use gives 403. A missing reserve and one of another provider give
  // the same 404, so the answer does not tell them apart.
  bool refused = false;
  const qint64 provider = workingProvider(ctx, &refused);
  if (refused) {
    *refusal = failure(403, text::forbidden);
    return std::nullopt;
  }
  const std::optional<QJsonObject> reserve = ctx.store().byId(reservesOf(k), id);
  // An account without a provider and a reserve without a providerId both read as 0; the provider
  // <= 0 test keeps them from matching.
  if (!reserve || provider <= 0 || asId(reserve->value(QStringLiteral("providerId"))) != provider) {
    *refusal = failure(404, kReserveNotFound);
    return std::nullopt;
  }
  return reserve;
}

// The venues of that kind the account operates: its "operatorOf" and every "staffOf" entry.
QList<qint64> operatedVenues(const QJsonObject& account, const KindRoute& k) {
  QList<qint64> venues;
  const auto add = [&](const QJsonObject& of) {
    // The account writes the kind in its own case, so the comparison ignores case.
    if (of.value(QStringLiteral("kind")).toString().compare(QLatin1String(k.prefix), Qt::CaseInsensitive) == 0)
      venues.append(asId(of.value(QStringLiteral("id"))));
  };
  // Without an operatorOf the object is empty, its kind is "" and nothing is added.
  add(account.value(QStringLiteral("operatorOf")).toObject());
  for (const QJsonValue& of : account.value(QStringLiteral("staffOf")).toArray()) add(of.toObject());
  return venues;
}

// The reserve an operator of its venue may reach.
std::optional<QJsonObject> operatorReserve(RouteContext& ctx, const KindRoute& k, qint64 id, HttpResponse* refusal) {
  // Access follows the reserve's venueId here, not its providerId, and X-Provider-Id plays no
  // part. An account operating no venue of this kind gets 403, one operating others gets 404.
  const QList<qint64> venues = operatedVenues(ctx.account(), k);
  const std::optional<QJsonObject> reserve = ctx.store().byId(reservesOf(k), id);
  if (venues.isEmpty()) {
    *refusal = failure(403, text::forbidden);
    return std::nullopt;
  }
  if (!reserve || !venues.contains(asId(reserve->value(QStringLiteral("venueId"))))) {
    *refusal = failure(404, kReserveNotFound);
    return std::nullopt;
  }
  return reserve;
}

// The reserve as its detail endpoint answers: the record without its rows.
QJsonObject reserveView(QJsonObject reserve) {
  // The parameter is a copy, so the stored reserve keeps its rows.
  reserve.remove(QStringLiteral("items"));
  return reserve;
}

// The rows reply: the reserve's amounts and dates with its rows, removed ones included.
QJsonObject itemsView(const QJsonObject& reserve) {
  // A stored debtAmount wins over a computed one. Otherwise a final amount of 500000 with 200000
  // paid online and 100000 at the venue gives 200000, and an overpayment gives 0, never a negative
  // debt.
  QJsonObject out;
  // Keys the reserve lacks are left out of the answer, not sent as null.
  for (const char* key : {"id", "basePrice", "onlineAmount", "doneDate", "completedAt", "canComplete", "isDayCare", "finalAmount",
                          "receivedAtVenue", "debtAmount"})
    if (reserve.contains(QLatin1String(key))) out.insert(QLatin1String(key), reserve.value(QLatin1String(key)));
  // What a completion left the customer owing, when it recorded that the rest was not received.
  if (!out.contains(QStringLiteral("debtAmount")) && reserve.value(QStringLiteral("notReceived")).toBool())
    out.insert(QStringLiteral("debtAmount"), std::max(0.0, reserve.value(QStringLiteral("finalAmount")).toDouble() -
                                                               reserve.value(QStringLiteral("onlineAmount")).toDouble() -
                                                               reserve.value(QStringLiteral("receivedAtVenue")).toDouble()));
  // Present even for a reserve without rows, as an empty array.
  out.insert(QStringLiteral("items"), reserve.value(QStringLiteral("items")).toArray());
  return out;
}

// A package of the venue's catalogue as a reserve row.
std::optional<QJsonObject> catalogueRow(RouteContext& ctx, const KindRoute& k, qint64 venueId, qint64 packageId) {
  // For stays and schools the package id is the id of an extra service. The venue comparison keeps
  // out extras of another venue.
  if (k.staySchool) {
    const std::optional<QJsonObject> extra = ctx.store().byId(extrasOf(k), packageId);
    if (!extra || asId(extra->value(QStringLiteral("venueId"))) != venueId) return std::nullopt;
    // Name and price are copied from the catalogue, not from the request, so a later price change
    // leaves the completed reserve as it was. Nothing was paid online for a row added at
    // completion, hence the 0.
    return QJsonObject{{QStringLiteral("packageId"), packageId},
                       {QStringLiteral("packageName"), extra->value(QStringLiteral("name"))},
                       {QStringLiteral("price"), extra->value(QStringLiteral("price"))},
                       {QStringLiteral("onlineAmount"), 0}};
  }
  // Packages have no collection of their own; they are nested in the venue's services, so finding
  // one means walking these. The service's id and name are added to the row because the package
  // does not hold them.
  for (const QJsonObject& service : ctx.store().where(servicesOf(k), [&](const QJsonObject& s) {
         return asId(s.value(QStringLiteral("venueId"))) == venueId;
       }))
    for (const QJsonValue& p : service.value(QStringLiteral("packages")).toArray())
      if (asId(p.toObject().value(QStringLiteral("id"))) == packageId)
        return QJsonObject{{QStringLiteral("packageId"), packageId},
                           {QStringLiteral("packageName"), p.toObject().value(QStringLiteral("name"))},
                           {QStringLiteral("price"), p.toObject().value(QStringLiteral("price"))},
                           {QStringLiteral("onlineAmount"), 0},
                           {QStringLiteral("serviceId"), service.value(QStringLiteral("id"))},
                           {QStringLiteral("serviceName"), service.value(QStringLiteral("assistanceName"))}};
  return std::nullopt;
}

// Stores a completion: dates, amounts and package changes; a second one is refused.
HttpResponse completeReserve(RouteContext& ctx, const KindRoute& k, QJsonObject reserve) {
  // All checks run before the single update at the end, so a refused completion leaves the reserve
  // untouched.
  if (isCompleted(reserve)) return failure(400, kAlreadyCompleted);
  // Compared with an explicit false, because a reserve without canComplete may be completed;
  // toBool would read the missing key as false and refuse it.
  if (reserve.value(QStringLiteral("canComplete")) == QJsonValue(false)) return failure(400, kCannotComplete);
  const QJsonObject body = ctx.body();
  if (!body.value(QStringLiteral("finalAmount")).isDouble() || !body.value(QStringLiteral("receivedAtVenue")).isDouble() ||
      !body.value(QStringLiteral("notReceived")).isBool())
    return failure(400, text::badBody);
  // Optional: without it the object is empty and both loops below do nothing.
  const QJsonObject changes = body.value(QStringLiteral("packageChanges")).toObject();
  QJsonArray items = reserve.value(QStringLiteral("items")).toArray();
  // Removed rows stay in the list with a flag and a reason, so the rows reply can still show them.
  // A package that occurs twice is flagged in both rows, and an id that matches nothing is
  // ignored.
  for (const QJsonValue& removed : changes.value(QStringLiteral("removePackageIds")).toArray())
    for (int i = 0; i < items.size(); ++i) {
      QJsonObject row = items[i].toObject();
      if (asId(row.value(QStringLiteral("packageId"))) != asId(removed)) continue;
      row.insert(QStringLiteral("removed"), true);
      row.insert(QStringLiteral("removalReason"), changes.value(QStringLiteral("removalReason")));
      // `row` is a copy, so the flags are lost unless it is put back.
      items[i] = row;
    }
  const qint64 venueId = asId(reserve.value(QStringLiteral("venueId")));
  // Runs after the removals, so an id in both lists flags the old row and appends a fresh one. An
  // id given twice is appended twice.
  for (const QJsonValue& added : changes.value(QStringLiteral("addPackageIds")).toArray()) {
    const std::optional<QJsonObject> row = catalogueRow(ctx, k, venueId, asId(added));
    // One unknown package refuses the whole completion. The earlier changes are dropped with it,
    // as `items` is still a local copy.
    if (!row) return failure(400, QStringLiteral("پکیج انتخابی در این مرکز نیست."));
    items.append(*row);
  }
  const QString now = nowIso(ctx);
  // Both dates take the same instant, and with isComplete they make isCompleted refuse the next
  // attempt. A missing completionCount reads as 0 and becomes 1.
  QJsonObject patch{{QStringLiteral("doneDate"), now},
                    {QStringLiteral("completedAt"), now},
                    {QStringLiteral("isComplete"), true},
                    {QStringLiteral("finalAmount"), body.value(QStringLiteral("finalAmount"))},
                    {QStringLiteral("receivedAtVenue"), body.value(QStringLiteral("receivedAtVenue"))},
                    {QStringLiteral("notReceived"), body.value(QStringLiteral("notReceived"))},
                    {QStringLiteral("detail"), body.value(QStringLiteral("detail"))},
                    {QStringLiteral("items"), items},
                    {QStringLiteral("completionCount"), reserve.value(QStringLiteral("completionCount")).toInt() + 1}};
  // Other kinds keep the statusId they had.
  if (QLatin1String(k.name) == QLatin1String("school")) patch.insert(QStringLiteral("statusId"), 3);
  ctx.store().update(reservesOf(k), Store::idOf(reserve), patch);
  return ok(QJsonValue::Null, kCompleted);
}

HttpResponse reschedule(RouteContext& ctx, const KindRoute& k, const QJsonObject& reserve, const QJsonValue& date,
                        const QJsonValue& startTime) {
  // A missing or null date gives empty text, which does not parse and ends in the 400 below.
  const QDateTime at = QDateTime::fromString(date.toString(), Qt::ISODateWithMs);
  if (!at.isValid()) return failure(400, text::badBody);
  // A clinic, trainer or groomer takes appointments from 08:00 to 22:00 Tehran time; a time
  // without a zone is Tehran's as written.
  if (!k.staySchool) {
    // A time with a zone is taken to UTC and moved by 3:30. 05:00Z becomes 08:30 and is accepted,
    // 04:00Z becomes 07:30 and is refused. Only the time of day is compared, so crossing midnight
    // does no harm.
    const QTime wall = at.timeSpec() == Qt::LocalTime ? at.time() : at.toUTC().addSecs(3 * 3600 + 30 * 60).time();
    // 08:00 itself is allowed and 22:00 is not, so 18:30Z, which is 22:00 in Tehran, is refused.
    if (wall < QTime(8, 0) || wall >= QTime(22, 0)) return failure(400, kOutsideHours);
  }
  // The date is stored as it was sent, not as parsed, so its zone or lack of one is kept.
  QJsonObject patch{{QStringLiteral("doDate"), date},
                    {QStringLiteral("rescheduleCount"), reserve.value(QStringLiteral("rescheduleCount")).toInt() + 1}};
  // Undefined means the caller sent no start time and the stored one stays. An explicit null is
  // not undefined and overwrites it.
  if (!startTime.isUndefined()) patch.insert(QStringLiteral("startTime"), startTime);
  ctx.store().update(reservesOf(k), Store::idOf(reserve), patch);
  return ok(QJsonValue::Null, kRescheduled);
}

// --- Catalogue --------------------------------------------------------------------------------

bool ownsVenue(RouteContext& ctx, const QString& venues, qint64 venueId, HttpResponse* refusal) {
  // The counterpart of providerReserve for a venue: the same 403 for a header the account may not
  // use, and one 404 for a venue that is missing or belongs to another provider.
  bool refused = false;
  const qint64 provider = workingProvider(ctx, &refused);
  if (refused) {
    *refusal = failure(403, text::forbidden);
    return false;
  }
  const std::optional<QJsonObject> venue = ctx.store().byId(venues, venueId);
  if (!venue || asId(venue->value(QStringLiteral("providerId"))) != provider) {
    *refusal = failure(404, kVenueNotFound);
    return false;
  }
  return true;
}

// The plurals are irregular ("coach" gives "coaches"), so they are listed rather than built from
// the name. A kind missing here would give an empty collection name.
QString venuesOf(const KindRoute& k) {
  static const QHash<QString, QString> venues{{QStringLiteral("clinic"), QStringLiteral("clinics")},
                                              {QStringLiteral("coach"), QStringLiteral("coaches")},
                                              {QStringLiteral("groomer"), QStringLiteral("groomers")},
                                              {QStringLiteral("pansion"), QStringLiteral("pansions")},
                                              {QStringLiteral("school"), QStringLiteral("schools")}};
  return venues.value(QLatin1String(k.name));
}

HttpResponse listServices(RouteContext& ctx, const KindRoute& k) {
  // The parameter is named after the kind, such as "clinicId". A missing one reads as 0 and is
  // then looked up like any other id.
  const qint64 venueId = ctx.query(QLatin1String(k.name) + QStringLiteral("Id")).toLongLong();
  HttpResponse refusal;
  if (!ownsVenue(ctx, venuesOf(k), venueId, &refusal)) return refusal;
  const QList<QJsonObject> rows =
      ctx.store().where(servicesOf(k), [&](const QJsonObject& s) { return asId(s.value(QStringLiteral("venueId"))) == venueId; });
  return ok(pageOf(rows, ctx, 100));
}

// Answers a plain array without paging. Inactive extras are included, as the filter looks at the
// venue alone and the row carries its `active` flag.
HttpResponse listExtras(RouteContext& ctx, const KindRoute& k, qint64 venueId) {
  HttpResponse refusal;
  if (!ownsVenue(ctx, venuesOf(k), venueId, &refusal)) return refusal;
  QJsonArray rows;
  for (const QJsonObject& row :
       ctx.store().where(extrasOf(k), [&](const QJsonObject& s) { return asId(s.value(QStringLiteral("venueId"))) == venueId; }))
    rows.append(row);
  return ok(rows);
}

// Without an id this creates an extra, with one it replaces the fields of an existing extra. Both
// ways share the same ownership check and validation.
HttpResponse saveExtra(RouteContext& ctx, const KindRoute& k, qint64 venueId, std::optional<qint64> id) {
  HttpResponse refusal;
  if (!ownsVenue(ctx, venuesOf(k), venueId, &refusal)) return refusal;
  const QJsonObject body = ctx.body();
  const QString name = body.value(QStringLiteral("name")).toString().trimmed();
  // A name of blanks is empty after trimming and is refused. Price and active must be present with
  // the right type, so an update has to send all three fields.
  if (name.isEmpty() || !body.value(QStringLiteral("price")).isDouble() || !body.value(QStringLiteral("active")).isBool())
    return failure(400, text::badBody);
  // The venue comes from the path that was just checked, so a venueId in the body has no effect.
  const QJsonObject fields{{QStringLiteral("name"), name},
                           {QStringLiteral("price"), body.value(QStringLiteral("price"))},
                           {QStringLiteral("active"), body.value(QStringLiteral("active"))},
                           {QStringLiteral("venueId"), venueId}};
  if (!id) return ok(ctx.store().insert(extrasOf(k), fields));
  const std::optional<QJsonObject> existing = ctx.store().byId(extrasOf(k), *id);
  // Owning the venue in the path is not enough: the extra must belong to it. Without this test the
  // update would pull another venue's extra over, since `fields` carries the venueId.
  if (!existing || asId(existing->value(QStringLiteral("venueId"))) != venueId) return failure(404, kExtraNotFound);
  ctx.store().update(extrasOf(k), *id, fields);
  // Read again so that the answer holds the whole stored record and not just the fields sent.
  return ok(*ctx.store().byId(extrasOf(k), *id));
}

// --- Invoice ----------------------------------------------------------------------------------

QString sha256(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

// Both kind and reserve id are compared, because clinic reserve 7 and school reserve 7 are
// different reserves.
std::optional<QJsonObject> invoiceOf(RouteContext& ctx, const KindRoute& k, qint64 reserveId) {
  return ctx.store().first(kInvoices, [&](const QJsonObject& row) {
    return row.value(QStringLiteral("kind")).toString() == QLatin1String(k.name) && asId(row.value(QStringLiteral("reserveId"))) == reserveId;
  });
}

// The list fixes what leaves the server: contentBase64 is not in it, so the file itself is not
// sent along. A key the invoice lacks is answered as null, as the financials are before they are
// confirmed.
QJsonObject metadataOf(const QJsonObject& invoice) {
  QJsonObject out;
  for (const char* key : {"id", "contentSha256", "fileName", "contentType", "size", "financialsConfirmedAt", "financials"})
    out.insert(QLatin1String(key), invoice.contains(QLatin1String(key)) ? invoice.value(QLatin1String(key)) : QJsonValue(QJsonValue::Null));
  return out;
}

// The file is kept as Base64 text because a JSON value cannot hold raw bytes; this undoes the
// encoding done in uploadInvoice.
QByteArray invoiceBytes(const QJsonObject& invoice) {
  return QByteArray::fromBase64(invoice.value(QStringLiteral("contentBase64")).toString().toLatin1());
}

// The leading bytes of the accepted invoice files.
bool knownInvoiceFile(const QByteArray& b, const QString& name) {
  // Accepts from 1 byte to 8388608 bytes, the upper limit included.
  if (b.isEmpty() || b.size() > 8 * 1024 * 1024) return false;
  // A name ending in .xlsx settles the matter here: the content has to start like a ZIP archive,
  // so a picture under that name is refused. A ZIP under another name falls to the picture tests
  // and fails.
  if (name.toLower().endsWith(QLatin1String(".xlsx"))) return b.startsWith(QByteArray("PK\x03\x04", 4));
  // JPEG, PNG or WebP, judged by content without regard to the name. In WebP the bytes 4 to 7
  // between "RIFF" and "WEBP" hold a size that varies, so they are skipped.
  return b.startsWith(QByteArray("\xFF\xD8\xFF", 3)) || b.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) ||
         (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP");
}

// Takes the usual failure body apart to add an errorCode, by which a client can tell this 409
// without comparing the message text.
HttpResponse invoiceChanged() {
  HttpResponse r = failure(409, kInvoiceChanged);
  QJsonObject body = QJsonDocument::fromJson(r.body).object();
  body.insert(QStringLiteral("errorCode"), QStringLiteral("INVOICE_FILE_CHANGED"));
  return HttpResponse::json(409, body);
}

// An upload replaces the attachment under a new id; confirmed financials go with the old file.
HttpResponse uploadInvoice(RouteContext& ctx, const KindRoute& k, qint64 reserveId) {
  const MultipartPart* part = ctx.formPart(QStringLiteral("file"));
  // Checked before the old invoice is removed, so a bad upload leaves the existing one in place.
  if (!part || !knownInvoiceFile(part->data, part->fileName)) return failure(400, kBadInvoiceFile);
  // Keeps one invoice per reserve. With two rows, invoiceOf would return whichever the store finds
  // first, possibly the old file.
  if (const std::optional<QJsonObject> old = invoiceOf(ctx, k, reserveId)) ctx.store().remove(kInvoices, Store::idOf(*old));
  // Size and hash describe the raw bytes, not the longer Base64 text. The hash is lowercase hex,
  // so code comparing a client's hash lowers that one first.
  const QJsonObject stored = ctx.store().insert(kInvoices, QJsonObject{{QStringLiteral("kind"), QLatin1String(k.name)},
                                                                       {QStringLiteral("reserveId"), reserveId},
                                                                       {QStringLiteral("fileName"), part->fileName},
                                                                       {QStringLiteral("contentType"), QString::fromLatin1(part->contentType)},
                                                                       {QStringLiteral("size"), qint64(part->data.size())},
                                                                       {QStringLiteral("contentSha256"), sha256(part->data)},
                                                                       {QStringLiteral("contentBase64"), QString::fromLatin1(part->data.toBase64())}});
  return ok(metadataOf(stored));
}

HttpResponse confirmFinancials(RouteContext& ctx, const KindRoute& k, qint64 reserveId) {
  const std::optional<QJsonObject> invoice = invoiceOf(ctx, k, reserveId);
  if (!invoice) return failure(404, kNoInvoice);
  const QJsonObject body = ctx.body();
  // `confirmed` has to be the literal true; a missing key, 1 or "true" is refused.
  if (!body.value(QStringLiteral("financials")).isObject() || body.value(QStringLiteral("confirmed")) != QJsonValue(true))
    return failure(400, text::badBody);
  // The client names the file its figures were read from. If the invoice was replaced in the
  // meantime, id or hash no longer match, and the 409 keeps old figures off the new file.
  if (asId(body.value(QStringLiteral("invoiceId"))) != Store::idOf(*invoice) ||
      body.value(QStringLiteral("contentSha256")).toString().toLower() != invoice->value(QStringLiteral("contentSha256")).toString())
    return invoiceChanged();
  // The financials are stored as sent, and confirming again overwrites them while confirmCount
  // goes up by one.
  ctx.store().update(kInvoices, Store::idOf(*invoice),
                     QJsonObject{{QStringLiteral("financials"), body.value(QStringLiteral("financials"))},
                                 {QStringLiteral("financialsConfirmedAt"), nowIso(ctx)},
                                 {QStringLiteral("confirmCount"), invoice->value(QStringLiteral("confirmCount")).toInt() + 1}});
  return ok(metadataOf(*ctx.store().byId(kInvoices, Store::idOf(*invoice))));
}

// A fixed reading of any file: one row of every match kind, a warning and the file's hash.
QJsonObject analysisOf(const QString& hash, const QString& currency) {
  // The total is computed from the other two, so a quantity of 2 at 45000 gives 90000. The
  // catalogue price repeats the unit price, so no row shows a difference between them.
  const auto row = [](const char* name, QJsonValue packageId, const char* source, double quantity, double unitPrice, QJsonArray candidates = {}) {
    return QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)},
                       {QStringLiteral("packageId"), packageId},
                       {QStringLiteral("quantity"), quantity},
                       {QStringLiteral("unitPrice"), unitPrice},
                       {QStringLiteral("totalAmount"), quantity * unitPrice},
                       {QStringLiteral("suggestion"), QJsonObject{{QStringLiteral("matchSource"), QLatin1String(source)},
                                                                  {QStringLiteral("catalogUnitPrice"), unitPrice},
                                                                  {QStringLiteral("candidates"), candidates}}}};
  };
  const QJsonArray alternatives{QJsonObject{{QStringLiteral("id"), 1101}, {QStringLiteral("name"), QStringLiteral("ویزیت عمومی")},
                                            {QStringLiteral("service"), QStringLiteral("معاینه")}, {QStringLiteral("catalogUnitPrice"), 300000}},
                                QJsonObject{{QStringLiteral("id"), 1102}, {QStringLiteral("name"), QStringLiteral("واکسن سالانه")},
                                            {QStringLiteral("service"), QStringLiteral("واکسیناسیون")}, {QStringLiteral("catalogUnitPrice"), 150000}}};
  // A row the reader could not bind, with five packages it might be.
  const auto candidate = [](qint64 id, const char* name, const char* service, double price) {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), QString::fromUtf8(name)},
                       {QStringLiteral("service"), QString::fromUtf8(service)}, {QStringLiteral("catalogUnitPrice"), price}};
  };
  const QJsonArray five{candidate(1108, "آزمایش خون کامل", "آزمایش", 220000), candidate(1109, "آزمایش ادرار", "آزمایش", 120000),
                        candidate(1101, "ویزیت عمومی", "معاینه", 300000), candidate(1102, "واکسن سالانه", "واکسیناسیون", 150000),
                        candidate(1103, "داروی ضد انگل", "معاینه", 45000)};
  // The last two rows are both unbound, with a null packageId. The "review" row brings candidates
  // to choose from, the "none" row has an empty list.
  const QJsonArray items{row("ویزیت عمومی", 1101, "exact", 1, 300000), row("واکسن سالیانه", 1102, "similar", 1, 150000),
                         row("داروی ضد انگل", 1103, "model", 2, 45000, alternatives),
                         row("خدمات پانسمان", QJsonValue::Null, "review", 1, 80000, five),
                         row("هزینه پارکینگ", QJsonValue::Null, "none", 1, 20000)};
  // The subtotal is written out, not summed, and has to follow any change to the rows: 300000 +
  // 150000 + 90000 + 80000 + 20000 = 640000. With no tax or discount the final amount is the same.
  return QJsonObject{{QStringLiteral("items"), items},
                     {QStringLiteral("subtotal"), 640000},
                     {QStringLiteral("taxAmount"), 0},
                     {QStringLiteral("taxPercent"), 0},
                     {QStringLiteral("discountAmount"), 0},
                     {QStringLiteral("finalAmount"), 640000},
                     {QStringLiteral("invoiceCurrency"), currency},
                     {QStringLiteral("contentSha256"), hash},
                     {QStringLiteral("warnings"), QJsonArray{QStringLiteral("INVOICE_NUMBER_UNREADABLE")}}};
}

HttpResponse analyze(RouteContext& ctx, const KindRoute& k, qint64 reserveId) {
  const MultipartPart* currencyPart = ctx.formPart(QStringLiteral("currency"));
  // The currency is echoed into the answer as sent, and the amounts are not converted.
  const QString currency = currencyPart ? QString::fromUtf8(currencyPart->data) : QStringLiteral("IRT");
  // A file in the request takes precedence over the stored invoice. It is analysed without being
  // stored, so this also works for a reserve that has no invoice.
  if (const MultipartPart* file = ctx.formPart(QStringLiteral("file"))) {
    if (!knownInvoiceFile(file->data, file->fileName)) return failure(400, kBadInvoiceFile);
    return ok(analysisOf(sha256(file->data), currency));
  }
  const std::optional<QJsonObject> invoice = invoiceOf(ctx, k, reserveId);
  if (!invoice) return failure(404, kNoInvoice);
  const MultipartPart* id = ctx.formPart(QStringLiteral("invoiceId"));
  const MultipartPart* hash = ctx.formPart(QStringLiteral("contentSha256"));
  // Without a file the client must name the stored invoice by id and hash, as in
  // confirmFinancials. Leaving out either part counts as a changed file and gives the same 409.
  if (!id || !hash || QString::fromUtf8(id->data).toLongLong() != Store::idOf(*invoice) ||
      QString::fromUtf8(hash->data).toLower() != invoice->value(QStringLiteral("contentSha256")).toString())
    return invoiceChanged();
  return ok(analysisOf(invoice->value(QStringLiteral("contentSha256")).toString(), currency));
}

// Every invoice route checks that the reserve is the caller's first.
template <typename F>
RouteHandler invoiceRoute(F handle) {
  // Resolves the kind, then the reserve, and calls the handler last, so the wrapped handlers can
  // use both without checking again. The handler is copied into the closure, which outlives this
  // call.
  return [handle](RouteContext& ctx) {
    const KindRoute* k = kindOf(ctx.param(QStringLiteral("kind")));
    if (!k) return failure(404, text::notFound);
    const qint64 id = ctx.param(QStringLiteral("id")).toLongLong();
    HttpResponse refusal;
    if (!providerReserve(ctx, *k, id, &refusal)) return refusal;
    return handle(ctx, *k, id);
  };
}

}  // namespace

// Entry to the two guards for other route sets, which name the kind as text. An unknown kind and a
// stay or school kind both get 404, whichever side asks.
std::optional<QJsonObject> roleReserve(RouteContext& ctx, const QString& kind, qint64 id, bool asOperator, HttpResponse* refusal) {
  const KindRoute* k = kindOf(kind);
  if (!k || k->staySchool) {
    *refusal = failure(404, text::notFound);
    return std::nullopt;
  }
  return asOperator ? operatorReserve(ctx, *k, id, refusal) : providerReserve(ctx, *k, id, refusal);
}

// Gives other routes the same X-Provider-Id rule, including its two kinds of 0: with `refused` set
// for a header that is not allowed, without it for an account that has no provider.
qint64 roleWorkingProvider(RouteContext& ctx, bool* refused) { return workingProvider(ctx, refused); }

void registerReserveCompletionRoutes(const Routes& routes) {
  Router& api = routes.api;
  for (const KindRoute& kind : kKinds) {
    // The handlers capture this pointer into the static table, so it remains valid long after the
    // loop has ended.
    const KindRoute* k = &kind;
    const QString prefix = QLatin1String(k->prefix);
    const QString base = QStringLiteral("/api/Provider/") + prefix + QStringLiteral("Reserve");
    api.get(base + QStringLiteral("/{id}"), [k](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> reserve = providerReserve(ctx, *k, ctx.param(QStringLiteral("id")).toLongLong(), &refusal);
      return reserve ? ok(reserveView(*reserve)) : refusal;
    });
    // Stay and school kinds get just the detail route above; their completion and rescheduling are
    // registered further down under StaySchoolReserve.
    if (k->staySchool) continue;
    // The reserve id comes from the query here, but from the body in the reschedule route below.
    api.put(base + QStringLiteral("/Complete"), [k](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> reserve = providerReserve(ctx, *k, ctx.query(QStringLiteral("id")).toLongLong(), &refusal);
      return reserve ? completeReserve(ctx, *k, *reserve) : refusal;
    });
    // These kinds send date and time together in newDoDate, so an undefined start time is passed
    // and any stored startTime is left unchanged.
    api.put(base + QStringLiteral("/Reschedule"), [k](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> reserve = providerReserve(ctx, *k, asId(ctx.body().value(QStringLiteral("id"))), &refusal);
      return reserve ? reschedule(ctx, *k, *reserve, ctx.body().value(QStringLiteral("newDoDate")), QJsonValue(QJsonValue::Undefined))
                     : refusal;
    });
    api.get(QStringLiteral("/api/Provider/") + prefix + QStringLiteral("Service"), [k](RouteContext& ctx) { return listServices(ctx, *k); });
    // The operator desk of a clinic reads and completes its reserves on its own paths.
    const QString operatorBase = QStringLiteral("/api/Operator/") + prefix + QStringLiteral("Reserve");
    // Registered for coach and groomer as well as clinic. The operator routes differ from the
    // provider ones in the guard alone; view, completion and rescheduling are shared, so a change
    // to them affects both desks.
    api.get(operatorBase + QStringLiteral("/{id}"), [k](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> reserve = operatorReserve(ctx, *k, ctx.param(QStringLiteral("id")).toLongLong(), &refusal);
      return reserve ? ok(reserveView(*reserve)) : refusal;
    });
    api.put(operatorBase + QStringLiteral("/Complete"), [k](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> reserve = operatorReserve(ctx, *k, ctx.query(QStringLiteral("id")).toLongLong(), &refusal);
      return reserve ? completeReserve(ctx, *k, *reserve) : refusal;
    });
    api.put(operatorBase + QStringLiteral("/Reschedule"), [k](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> reserve = operatorReserve(ctx, *k, asId(ctx.body().value(QStringLiteral("id"))), &refusal);
      return reserve ? reschedule(ctx, *k, *reserve, ctx.body().value(QStringLiteral("newDoDate")), QJsonValue(QJsonValue::Undefined))
                     : refusal;
    });
  }

  // Accepts a null kind and answers 404 for it, so the routes below can pass on the result of
  // their own kind check.
  const auto reserveItems = [](RouteContext& ctx, const KindRoute* k) {
    if (!k) return failure(404, text::notFound);
    HttpResponse refusal;
    const std::optional<QJsonObject> reserve = providerReserve(ctx, *k, ctx.param(QStringLiteral("id")).toLongLong(), &refusal);
    return reserve ? ok(itemsView(*reserve)) : refusal;
  };
  api.get(QStringLiteral("/api/Provider/ClinicReservePackage/{id}"), [reserveItems](RouteContext& ctx) { return reserveItems(ctx, &kKinds[0]); });
  // Clinics have the route above and stay kinds have theirs below, so both are turned into null
  // here and get 404.
  api.get(QStringLiteral("/api/Provider/VenueReservePackage/{kind}/{id}"), [reserveItems](RouteContext& ctx) {
    const KindRoute* k = kindOf(ctx.param(QStringLiteral("kind")));
    return reserveItems(ctx, k && !k->staySchool && QLatin1String(k->name) != QLatin1String("clinic") ? k : nullptr);
  });

  // Stays and school appointments.
  const auto staySchool = [](RouteContext& ctx) -> const KindRoute* {
    const KindRoute* k = kindOf(ctx.param(QStringLiteral("kind")));
    return k && k->staySchool ? k : nullptr;
  };
  // The helper lambdas are captured by value because they are locals of this function and the
  // handlers run after it has returned.
  api.get(QStringLiteral("/api/Provider/StaySchoolReserve/{kind}/{id}"),
          [reserveItems, staySchool](RouteContext& ctx) { return reserveItems(ctx, staySchool(ctx)); });
  api.put(QStringLiteral("/api/Provider/StaySchoolReserve/{kind}/{id}/complete"), [staySchool](RouteContext& ctx) {
    const KindRoute* k = staySchool(ctx);
    if (!k) return failure(404, text::notFound);
    HttpResponse refusal;
    const std::optional<QJsonObject> reserve = providerReserve(ctx, *k, ctx.param(QStringLiteral("id")).toLongLong(), &refusal);
    return reserve ? completeReserve(ctx, *k, *reserve) : refusal;
  });
  // The body keys differ from the other kinds: newDate and newStartTime. Leaving out newStartTime
  // keeps the stored one.
  api.put(QStringLiteral("/api/Provider/StaySchoolReserve/{kind}/{id}/reschedule"), [staySchool](RouteContext& ctx) {
    const KindRoute* k = staySchool(ctx);
    if (!k) return failure(404, text::notFound);
    HttpResponse refusal;
    const std::optional<QJsonObject> reserve = providerReserve(ctx, *k, ctx.param(QStringLiteral("id")).toLongLong(), &refusal);
    return reserve ? reschedule(ctx, *k, *reserve, ctx.body().value(QStringLiteral("newDate")), ctx.body().value(QStringLiteral("newStartTime")))
                   : refusal;
  });
  api.get(QStringLiteral("/api/Provider/StaySchoolReserve/catalog/{kind}/{venueId}"), [staySchool](RouteContext& ctx) {
    const KindRoute* k = staySchool(ctx);
    return k ? listExtras(ctx, *k, ctx.param(QStringLiteral("venueId")).toLongLong()) : failure(404, text::notFound);
  });
  // Passing no id makes saveExtra insert; the PUT route below passes the id from the path and
  // updates.
  api.post(QStringLiteral("/api/Provider/StaySchoolReserve/catalog/{kind}/{venueId}"), [staySchool](RouteContext& ctx) {
    const KindRoute* k = staySchool(ctx);
    return k ? saveExtra(ctx, *k, ctx.param(QStringLiteral("venueId")).toLongLong(), std::nullopt) : failure(404, text::notFound);
  });
  api.put(QStringLiteral("/api/Provider/StaySchoolReserve/catalog/{kind}/{venueId}/{id}"), [staySchool](RouteContext& ctx) {
    const KindRoute* k = staySchool(ctx);
    return k ? saveExtra(ctx, *k, ctx.param(QStringLiteral("venueId")).toLongLong(), ctx.param(QStringLiteral("id")).toLongLong())
             : failure(404, text::notFound);
  });

  const QString invoice = QStringLiteral("/api/Provider/ReserveInvoice/{kind}/{id}");
  // Sends the raw file, not JSON, under the content type recorded at upload.
  api.get(invoice, invoiceRoute([](RouteContext& ctx, const KindRoute& k, qint64 id) {
            const std::optional<QJsonObject> stored = invoiceOf(ctx, k, id);
            if (!stored) return failure(404, kNoInvoice);
            return HttpResponse::bytes(200, invoiceBytes(*stored), stored->value(QStringLiteral("contentType")).toString().toLatin1());
          }));
  // A reserve without an invoice answers success with null here, whereas the file route gives 404,
  // so a client can ask whether one exists without handling an error.
  api.get(invoice + QStringLiteral("/metadata"), invoiceRoute([](RouteContext& ctx, const KindRoute& k, qint64 id) {
            const std::optional<QJsonObject> stored = invoiceOf(ctx, k, id);
            return ok(stored ? QJsonValue(metadataOf(*stored)) : QJsonValue(QJsonValue::Null));
          }));
  api.post(invoice, invoiceRoute(uploadInvoice));
  api.put(invoice + QStringLiteral("/financials"), invoiceRoute(confirmFinancials));
  // Succeeds when there is nothing to delete, so a repeated request gets the same answer. The
  // confirmed financials go too, as they are part of the removed row.
  api.del(invoice, invoiceRoute([](RouteContext& ctx, const KindRoute& k, qint64 id) {
            if (const std::optional<QJsonObject> stored = invoiceOf(ctx, k, id)) ctx.store().remove(kInvoices, Store::idOf(*stored));
            return ok();
          }));
  api.post(QStringLiteral("/api/Provider/ReserveInvoiceAnalyze/{kind}/{id}"), invoiceRoute(analyze));
}

}  // namespace brivel::backend
