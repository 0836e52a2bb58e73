// The clinic, trainer and groomer panels: one profile's detail and its whole-record save, the
// owner's reserve list and decisions, the operator's decisions, the team and its invitations,
// reviews, settlements and working hours. A provider reaches
// only its own venues (or the acting provider's); an operator reaches the reserves of the venues
// in its "operatorOf" and "staffOf", and has no cancel (the real server answers 405).
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace brivel::backend {
namespace {

// One row per role. The strings are pasted into route paths, collection names and JSON keys, so a
// changed value here changes URLs and stored data names together. With "clinic" as kind the
// reserves live in "clinic_reserves", while ownerKey is both the query parameter and the column
// that ties a row to its venue.
struct RoleRoute {
  const char* noun;        // "Clinic"
  const char* kind;        // "clinic"
  const char* venues;      // "clinics"
  const char* ownerKey;    // "clinicId"
};
// The registered handlers keep pointers into this array, so it must have static storage. Another
// row here gets the complete set of routes below.
constexpr RoleRoute kRoles[] = {{"Clinic", "clinic", "clinics", "clinicId"},
                                {"Coach", "coach", "coaches", "coachId"},
                                {"Groomer", "groomer", "groomers", "groomerId"}};

const QString kProfileNotFound = QStringLiteral("پروفایل پیدا نشد.");
const QString kNotWaiting = QStringLiteral("این رزرو در انتظار تأیید نیست.");
const QString kAlreadyCancelled = QStringLiteral("این رزرو قبلاً لغو شده است.");
const QString kApproved = QStringLiteral("رزرو تأیید شد.");
const QString kRejected = QStringLiteral("رزرو رد شد.");
const QString kCancelled = QStringLiteral("رزرو لغو شد.");
const QString kSaved = QStringLiteral("اطلاعات ذخیره شد.");
const QString kStaffNotFound = QStringLiteral("همکار پیدا نشد.");
const QString kBadMobile = QStringLiteral("شماره موبایل معتبر نیست.");
const QString kAlreadyInvited = QStringLiteral("این شماره قبلاً به تیم دعوت شده است.");
const QString kInvited = QStringLiteral("دعوت ارسال شد.");
const QString kReviewNotFound = QStringLiteral("نظر پیدا نشد.");
const QString kSettlementNotFound = QStringLiteral("تسویه پیدا نشد.");

// Accepts an id as a JSON number or as text, because both forms occur in bodies and rows: 12 and "
// 12 " both give 12. Null, a missing key and non-numeric text give 0.
qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// The venue the caller owns (or acts for), or the refusal to answer with.
std::optional<QJsonObject> ownedVenue(RouteContext& ctx, const RoleRoute& r, qint64 id, HttpResponse* refusal) {
  // The working provider is asked for before the venue is looked up, so a refused caller gets 403
  // whether or not the id exists.
  bool refused = false;
  const qint64 provider = roleWorkingProvider(ctx, &refused);
  if (refused) {
    *refusal = failure(403, text::forbidden);
    return std::nullopt;
  }
  const std::optional<QJsonObject> venue = ctx.store().byId(QLatin1String(r.venues), id);
  // A missing venue and another provider's venue get the same 404, so the answer does not tell
  // them apart. The test for a positive provider matters because asId turns a missing "providerId"
  // into 0, which would otherwise equal a caller with provider 0.
  if (!venue || provider <= 0 || asId(venue->value(QStringLiteral("providerId"))) != provider) {
    *refusal = failure(404, kProfileNotFound);
    return std::nullopt;
  }
  return venue;
}

// "clinic" gives "clinic_reserves".
QString reservesOf(const RoleRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_reserves"); }
// The team rows, invited members included: "coach" gives "coach_users".
QString staffOf(const RoleRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_users"); }

// The whole record replaces the stored one; its owner stays.
HttpResponse saveProfile(RouteContext& ctx, const RoleRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QStringLiteral("id")));
  HttpResponse refusal;
  // Ownership is settled before the fields are checked, so a foreign id answers 404 even when the
  // rest of the body is bad. The venue found here is also needed later for its owner.
  const std::optional<QJsonObject> venue = ownedVenue(ctx, r, id, &refusal);
  if (!venue) return refusal;
  // A name of blanks counts as empty, and a state id that is missing, zero or not a number comes
  // out of asId as 0 and is refused.
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty() || asId(body.value(QStringLiteral("stateId"))) <= 0)
    return failure(400, text::badBody);
  // Nothing of the old record is merged in except the owner, so a field the caller leaves out of
  // the body disappears from the profile.
  QJsonObject record = body;
  // Writes the id back as a number, even when the body sent it as text.
  record.insert(QStringLiteral("id"), id);
  // Taken from the stored venue and written over whatever the body holds, so a save cannot move a
  // venue to another provider.
  record.insert(QStringLiteral("providerId"), venue->value(QStringLiteral("providerId")));
  // The old row goes before the new one is inserted under the same id. Staff, reviews, reserves
  // and hours refer to the venue by that id, so it has to stay the same across a save.
  ctx.store().remove(QLatin1String(r.venues), id);
  ctx.store().insert(QLatin1String(r.venues), record);
  return ok(QJsonValue::Null, kSaved);
}

// The venue's reserves, newest id last; "onlyPaid" keeps those paid for (status 1 and on).
HttpResponse listReserves(RouteContext& ctx, const RoleRoute& r) {
  // A missing or non-numeric parameter becomes 0 and goes through the same ownership check as any
  // other id.
  const qint64 venueId = ctx.query(QLatin1String(r.ownerKey)).toLongLong();
  HttpResponse refusal;
  if (!ownedVenue(ctx, r, venueId, &refusal)) return refusal;
  // Only the word "true", in any letter case, turns the filter on; "1" or an absent parameter
  // leaves it off.
  const bool onlyPaid = ctx.query(QStringLiteral("onlyPaid")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  // Kept as text so that an absent filter differs from "0": an empty string lets every decision
  // through, while "0" keeps the rows whose decision is 0, including those without the key.
  const QString decision = ctx.query(QStringLiteral("ownerDecision"));
  QList<QJsonObject> rows = ctx.store().where(reservesOf(r), [&](const QJsonObject& row) {
    // Older rows name their venue by the role's key only.
    const QJsonValue venue = row.contains(QStringLiteral("venueId")) ? row.value(QStringLiteral("venueId")) : row.value(QLatin1String(r.ownerKey));
    if (asId(venue) != venueId) return false;
    if (onlyPaid && row.value(QStringLiteral("status")).toInt() < 1) return false;
    return decision.isEmpty() || row.value(QStringLiteral("ownerDecision")).toInt() == decision.toInt();
  });
  // Sorting comes before paging, so pages are cut from one fixed order. Rows with ids 7, 3 and 5
  // are listed as 3, 5, 7.
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) < Store::idOf(b); });
  return ok(pageOf(rows, ctx, 20));
}

HttpResponse listStaff(RouteContext& ctx, const RoleRoute& r) {
  const qint64 venueId = ctx.query(QLatin1String(r.ownerKey)).toLongLong();
  HttpResponse refusal;
  if (!ownedVenue(ctx, r, venueId, &refusal)) return refusal;
  // Both sides are compared as numbers through asId, so a row that stores its venue as text still
  // matches.
  const QList<QJsonObject> rows =
      ctx.store().where(staffOf(r), [&](const QJsonObject& row) { return asId(row.value(QLatin1String(r.ownerKey))) == venueId; });
  return ok(pageOf(rows, ctx, 100));
}

// A staff row of a venue the caller owns, or the refusal.
std::optional<QJsonObject> ownedStaff(RouteContext& ctx, const RoleRoute& r, qint64 id, HttpResponse* refusal) {
  // The row is read first because its venue comes from the stored row and not from the request; a
  // caller cannot name a venue of their own to reach a member of another team.
  const std::optional<QJsonObject> row = ctx.store().byId(staffOf(r), id);
  if (!row) {
    *refusal = failure(404, kStaffNotFound);
    return std::nullopt;
  }
  if (!ownedVenue(ctx, r, asId(row->value(QLatin1String(r.ownerKey))), refusal)) {
    // A venue that is not the caller's is reported as a missing staff member, the same as an
    // unknown id. A 403 for a refused caller passes through unchanged.
    if (refusal->status == 404) *refusal = failure(404, kStaffNotFound);
    return std::nullopt;
  }
  return row;
}

// Turns a list of ids into rows of the form {"id": n}, in the order given, and drops entries that
// are not positive ids: [3, "5", 0, null] gives rows for 3 and 5. Anything but an array gives an
// empty list.
QJsonArray expertiseRows(const QJsonValue& ids) {
  QJsonArray rows;
  for (const QJsonValue& id : ids.toArray())
    if (asId(id) > 0) rows.append(QJsonObject{{QStringLiteral("id"), asId(id)}});
  return rows;
}

// The member's roles and, as the real list does, the main (first) role's name.
QJsonObject rolesPatch(RouteContext& ctx, const QJsonValue& ids) {
  // Both keys are returned even when no valid id is left, so saving an empty role list also clears
  // the old role name. An id unknown to "expertises" stays in the list, but as the first one it
  // leaves the name empty.
  const QJsonArray rows = expertiseRows(ids);
  QString name;
  if (!rows.isEmpty())
    if (const std::optional<QJsonObject> first = ctx.store().byId(QStringLiteral("expertises"), asId(rows.first().toObject().value(QStringLiteral("id")))))
      name = first->value(QStringLiteral("name")).toString();
  return {{QStringLiteral("expertises"), rows}, {QStringLiteral("expertiseName"), name}};
}

// A new member waits for the invited user's answer; a user with an account sees the invitation
// in the hub.
HttpResponse inviteStaff(RouteContext& ctx, const RoleRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 venueId = asId(body.value(QLatin1String(r.ownerKey)));
  HttpResponse refusal;
  const std::optional<QJsonObject> venue = ownedVenue(ctx, r, venueId, &refusal);
  if (!venue) return refusal;
  const QString mobile = body.value(QStringLiteral("mobile")).toString().trimmed();
  // Built on the first call and reused afterwards. A number has exactly eleven digits and starts
  // with 09, such as 09121110000. Since \d matches ASCII digits only here, Persian digits or a +98
  // prefix are refused.
  static const QRegularExpression kMobile(QStringLiteral("^09\\d{9}$"));
  if (!kMobile.match(mobile).hasMatch()) return failure(400, kBadMobile);
  // The search covers this venue only, so the same number may be on the teams of several venues.
  const QList<QJsonObject> known = ctx.store().where(staffOf(r), [&](const QJsonObject& row) {
    return asId(row.value(QLatin1String(r.ownerKey))) == venueId && row.value(QStringLiteral("mobile")).toString() == mobile;
  });
  // A declined member may be asked again; anyone else is on the team or still to answer.
  const bool declined = !known.isEmpty() && known.first().value(QStringLiteral("userAccept")) == QJsonValue(false);
  // Only a stored false counts as declined. A pending invitation holds null and a member who
  // accepted holds true, and both are refused here.
  if (!known.isEmpty() && !declined) return failure(400, kAlreadyInvited);

  // The account is matched by mobile number; a number without an account is still invited, but
  // gets neither a user id nor a hub invitation below.
  const QList<QJsonObject> accounts =
      ctx.store().where(QStringLiteral("accounts"), [&](const QJsonObject& a) { return a.value(QStringLiteral("mobile")).toString() == mobile; });
  // Null in "userAccept" means no answer yet, which is different from the false of a declined
  // invitation. The member starts inactive.
  QJsonObject row{{QLatin1String(r.ownerKey), venueId},
                  {QStringLiteral("mobile"), mobile},
                  {QStringLiteral("active"), false},
                  {QStringLiteral("userAccept"), QJsonValue::Null},
                  {QStringLiteral("inviteDate"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
  const QJsonObject roles = rolesPatch(ctx, body.value(QStringLiteral("expertiseIds")));
  // Copies "expertises" and "expertiseName" into the new row, the same two keys the later role
  // change writes.
  for (auto it = roles.begin(); it != roles.end(); ++it) row.insert(it.key(), it.value());
  if (declined) {
    // The same member, waiting again.
    row.insert(QStringLiteral("id"), Store::idOf(known.first()));
    // The declined row is removed before the new one is inserted with its id, so the venue keeps
    // one row for this number. The earlier answer and date go with it, since the new row is built
    // from scratch.
    ctx.store().remove(staffOf(r), Store::idOf(known.first()));
  }
  // Points into the local list, which lives until the function returns; null stands for a number
  // without an account.
  const QJsonObject* account = accounts.isEmpty() ? nullptr : &accounts.first();
  if (account) {
    // Assigning a reserve finds members by "userId", so a row without it cannot be chosen there.
    // The names are copies taken at the time of the invitation.
    row.insert(QStringLiteral("userId"), account->value(QStringLiteral("userId")));
    row.insert(QStringLiteral("firstName"), account->value(QStringLiteral("firstName")));
    row.insert(QStringLiteral("lastName"), account->value(QStringLiteral("lastName")));
  }
  // The member is stored before the invitation because the invitation has to carry the id of this
  // row.
  const qint64 rowId = Store::idOf(ctx.store().insert(staffOf(r), row));
  if (account) {
    // The hub's answer marks this row accepted or declined.
    const QString noun = QLatin1String(r.kind);
    // The two role words are used crosswise: "kind" holds the capitalised noun, such as "Clinic",
    // while the lower-case kind prefixes the keys, giving "clinicName" and "clinicPhone". The
    // "staffRow" value links the invitation to the member.
    ctx.store().insert(QStringLiteral("staff_invites"),
                       QJsonObject{{QStringLiteral("account"), account->value(QStringLiteral("name"))},
                                   {QStringLiteral("kind"), QLatin1String(r.noun)},
                                   {QStringLiteral("venueId"), venueId},
                                   {QStringLiteral("staffRow"), rowId},
                                   {noun + QStringLiteral("Name"), venue->value(QStringLiteral("name"))},
                                   {noun + QStringLiteral("Phone"), venue->value(QStringLiteral("phone"))}});
  }
  return ok(QJsonValue::Null, kInvited);
}

// Shared by the active switch and the role change. The caller supplies only the keys to write, and
// nothing is written unless the member's venue belongs to the caller.
HttpResponse patchStaff(RouteContext& ctx, const RoleRoute& r, qint64 id, const QJsonObject& patch) {
  HttpResponse refusal;
  if (!ownedStaff(ctx, r, id, &refusal)) return refusal;
  ctx.store().update(staffOf(r), id, patch);
  return ok(QJsonValue::Null, kSaved);
}

HttpResponse deleteStaff(RouteContext& ctx, const RoleRoute& r) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  HttpResponse refusal;
  // The check runs before the removal, so an unknown id or another team's member answers 404 and
  // nothing is deleted.
  if (!ownedStaff(ctx, r, id, &refusal)) return refusal;
  ctx.store().remove(staffOf(r), id);
  return ok(QJsonValue::Null);
}

QString reviewsOf(const RoleRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_reviews"); }
QString settlementsOf(const RoleRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_settlements"); }
QString timesOf(const RoleRoute& r) { return QLatin1String(r.kind) + QStringLiteral("_times"); }

// The rows of `collection` that belong to the venue named by the role's query key.
HttpResponse listOfVenue(RouteContext& ctx, const RoleRoute& r, const QString& collection) {
  // The rows of the collection must carry the role's key, since that column alone decides which
  // venue they belong to.
  const qint64 venueId = ctx.query(QLatin1String(r.ownerKey)).toLongLong();
  HttpResponse refusal;
  if (!ownedVenue(ctx, r, venueId, &refusal)) return refusal;
  const QList<QJsonObject> rows =
      ctx.store().where(collection, [&](const QJsonObject& row) { return asId(row.value(QLatin1String(r.ownerKey))) == venueId; });
  return ok(pageOf(rows, ctx, 20));
}

HttpResponse answerReview(RouteContext& ctx, const RoleRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(QStringLiteral("id")));
  // The review is loaded first because the venue to check is the one stored in it.
  const std::optional<QJsonObject> review = ctx.store().byId(reviewsOf(r), id);
  HttpResponse refusal;
  if (!review) return failure(404, kReviewNotFound);
  // Every refusal becomes "review not found", the 403 included, unlike ownedStaff, which lets a
  // 403 through.
  if (!ownedVenue(ctx, r, asId(review->value(QLatin1String(r.ownerKey))), &refusal)) return failure(404, kReviewNotFound);
  const QString answer = body.value(QStringLiteral("answer")).toString().trimmed();
  // A blank answer is refused, so an answer can be replaced by a later one but not emptied.
  if (answer.isEmpty()) return failure(400, text::badBody);
  ctx.store().update(reviewsOf(r), id, QJsonObject{{QStringLiteral("answer"), answer}});
  return ok(QJsonValue::Null, kSaved);
}

// Settlements of every venue of the role the working provider owns.
bool ownsVenueOf(RouteContext& ctx, const RoleRoute& r, const QJsonObject& row) {
  bool refused = false;
  const qint64 provider = roleWorkingProvider(ctx, &refused);
  const std::optional<QJsonObject> venue = ctx.store().byId(QLatin1String(r.venues), asId(row.value(QLatin1String(r.ownerKey))));
  // The order matters: the venue is tested before it is dereferenced, and a provider of 0 must not
  // match a venue whose "providerId" is missing.
  return !refused && provider > 0 && venue && asId(venue->value(QStringLiteral("providerId"))) == provider;
}

HttpResponse listSettlements(RouteContext& ctx, const RoleRoute& r) {
  bool refused = false;
  // Called only for its refusal flag. Without this check a refused caller would get an empty page,
  // because ownsVenueOf would just turn down each row.
  roleWorkingProvider(ctx, &refused);
  if (refused) return failure(403, text::forbidden);
  // No venue is named in the request; each settlement is checked through its own venue, so the
  // list spans all the provider's venues of this role.
  const QList<QJsonObject> rows = ctx.store().where(settlementsOf(r), [&](const QJsonObject& row) { return ownsVenueOf(ctx, r, row); });
  return ok(pageOf(rows, ctx, 20));
}

HttpResponse settlementItems(RouteContext& ctx, const RoleRoute& r) {
  const std::optional<QJsonObject> row = ctx.store().byId(settlementsOf(r), ctx.param(QStringLiteral("id")).toLongLong());
  // An unknown settlement, a foreign one and a refused caller all get the same 404. The row is
  // tested first because ownsVenueOf needs its content.
  if (!row || !ownsVenueOf(ctx, r, *row)) return failure(404, kSettlementNotFound);
  return ok(row->value(QStringLiteral("items")).toArray());
}

// A venue's weekly hours are one row, keyed by the venue, replaced whole.
HttpResponse loadTimes(RouteContext& ctx, const RoleRoute& r) {
  const qint64 venueId = ctx.query(QLatin1String(r.ownerKey)).toLongLong();
  HttpResponse refusal;
  if (!ownedVenue(ctx, r, venueId, &refusal)) return refusal;
  // The venue id serves as the row's own id. A venue whose hours were never saved has no row and
  // gets an empty list, not an error.
  const std::optional<QJsonObject> row = ctx.store().byId(timesOf(r), venueId);
  return ok(row ? row->value(QStringLiteral("items")).toArray() : QJsonArray());
}

HttpResponse saveTimes(RouteContext& ctx, const RoleRoute& r) {
  const QJsonObject body = ctx.body();
  const qint64 venueId = asId(body.value(QLatin1String(r.ownerKey)));
  HttpResponse refusal;
  if (!ownedVenue(ctx, r, venueId, &refusal)) return refusal;
  // Checked before the old row is removed, so a bad request leaves the saved hours as they were.
  // An empty array is valid and clears the hours.
  if (!body.value(QStringLiteral("items")).isArray()) return failure(400, text::badBody);
  ctx.store().remove(timesOf(r), venueId);
  // The id is set explicitly because loadTimes looks the row up by venue id.
  ctx.store().insert(timesOf(r), QJsonObject{{QStringLiteral("id"), venueId}, {QStringLiteral("items"), body.value(QStringLiteral("items"))}});
  return ok(QJsonValue::Null, kSaved);
}

// Owners can take all three; the operator routes pass only approve and reject to decide.
enum class Decision { approve, reject, cancel };

// A decision is taken once: a reserve no longer waiting (or already cancelled) is refused, so a
// repeated request shows as a refusal rather than a second change.
HttpResponse decide(RouteContext& ctx, const RoleRoute& r, bool asOperator, Decision decision) {
  const QJsonObject body = ctx.body();
  // Approve carries the id in the query string, while reject and cancel carry it in the body
  // beside their reason.
  const qint64 id = decision == Decision::approve ? ctx.query(QStringLiteral("id")).toLongLong() : asId(body.value(QStringLiteral("id")));
  HttpResponse refusal;
  // Access is decided here, by ownership or by the operator's venues depending on asOperator; the
  // code below looks only at the state of the reserve.
  const std::optional<QJsonObject> reserve = roleReserve(ctx, QLatin1String(r.kind), id, asOperator, &refusal);
  if (!reserve) return refusal;
  // Runs before the choice of decision because it holds for all three. A rejected reserve is also
  // marked cancelled, so a second reject gets this message and not the "not waiting" one.
  if (reserve->value(QStringLiteral("isCancel")).toBool()) return failure(400, kAlreadyCancelled);
  // 1 means waiting for the owner. A missing key reads as 0, the same value approval writes, so
  // such a reserve cannot be approved or rejected.
  const int ownerDecision = reserve->value(QStringLiteral("ownerDecision")).toInt();
  QJsonObject patch;
  QString message;
  switch (decision) {
    case Decision::approve:
      if (ownerDecision != 1) return failure(400, kNotWaiting);
      patch = {{QStringLiteral("ownerDecision"), 0}};
      message = kApproved;
      break;
    case Decision::reject:
      if (ownerDecision != 1) return failure(400, kNotWaiting);
      // Rejecting also sets "isCancel", which closes the reserve to any further decision.
      patch = {{QStringLiteral("ownerDecision"), 3},
               {QStringLiteral("isCancel"), true},
               {QStringLiteral("ownerDecisionReason"), body.value(QStringLiteral("reason"))}};
      message = kRejected;
      break;
    // The owner's decision is not consulted, so both a waiting and an approved reserve can be
    // cancelled, and the "ownerDecision" value stays as it was.
    case Decision::cancel:
      // A reserve the server cannot cancel yet (one trainer reserve of the seeds).
      if (reserve->value(QStringLiteral("cancelUnsupported")).toBool()) return failure(405, text::methodNotAllowed);
      patch = {{QStringLiteral("isCancel"), true}, {QStringLiteral("cancelReason"), body.value(QStringLiteral("reason"))}};
      message = kCancelled;
      break;
  }
  // Counts the decisions that took effect. Refusals have returned by now and do not count: approve
  // followed by cancel gives 2, while approve sent twice gives 1.
  patch.insert(QStringLiteral("decisionCount"), reserve->value(QStringLiteral("decisionCount")).toInt() + 1);
  ctx.store().update(reservesOf(r), id, patch);
  return ok(QJsonValue::Null, message);
}

}  // namespace

void registerRolePanelRoutes(const Routes& routes) {
  Router& api = routes.api;
  for (const RoleRoute& role : kRoles) {
    // The handlers outlive this loop, so they capture this pointer by value; it stays valid
    // because it points into the static kRoles array.
    const RoleRoute* r = &role;
    const QString provider = QStringLiteral("/api/Provider/") + QLatin1String(r->noun);
    // "{id}" is read from the path, and a text that is no number becomes 0. The stored venue is
    // returned as it is.
    api.get(provider + QStringLiteral("/{id}"), [r](RouteContext& ctx) {
      HttpResponse refusal;
      const std::optional<QJsonObject> venue = ownedVenue(ctx, *r, ctx.param(QStringLiteral("id")).toLongLong(), &refusal);
      return venue ? ok(*venue) : refusal;
    });
    api.put(provider, [r](RouteContext& ctx) { return saveProfile(ctx, *r); });
    const QString staff = provider + QStringLiteral("User");
    api.get(staff, [r](RouteContext& ctx) { return listStaff(ctx, *r); });
    api.post(staff, [r](RouteContext& ctx) { return inviteStaff(ctx, *r); });
    api.del(staff, [r](RouteContext& ctx) { return deleteStaff(ctx, *r); });
    api.put(staff + QStringLiteral("/Active"), [r](RouteContext& ctx) {
      // Anything but "true", a missing parameter included, switches the member off.
      const bool active = ctx.query(QStringLiteral("active")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      return patchStaff(ctx, *r, ctx.query(QStringLiteral("id")).toLongLong(), QJsonObject{{QStringLiteral("active"), active}});
    });
    api.put(staff + QStringLiteral("/Expertise"), [r](RouteContext& ctx) {
      const QJsonObject body = ctx.body();
      // The role list is replaced whole. The patch is built before ownership is checked, which is
      // harmless to the data because rolesPatch only reads.
      return patchStaff(ctx, *r, asId(body.value(QStringLiteral("id"))), rolesPatch(ctx, body.value(QStringLiteral("expertiseIds"))));
    });

    api.get(provider + QStringLiteral("Review"), [r](RouteContext& ctx) { return listOfVenue(ctx, *r, reviewsOf(*r)); });
    api.put(provider + QStringLiteral("Review/Answer"), [r](RouteContext& ctx) { return answerReview(ctx, *r); });
    api.get(provider + QStringLiteral("Settlement"), [r](RouteContext& ctx) { return listSettlements(ctx, *r); });
    api.get(provider + QStringLiteral("Settlement/{id}/Items"), [r](RouteContext& ctx) { return settlementItems(ctx, *r); });
    api.get(provider + QStringLiteral("Schedule/Times"), [r](RouteContext& ctx) { return loadTimes(ctx, *r); });
    api.put(provider + QStringLiteral("Schedule/Times"), [r](RouteContext& ctx) { return saveTimes(ctx, *r); });

    const QString reserve = provider + QStringLiteral("Reserve");
    api.get(reserve, [r](RouteContext& ctx) { return listReserves(ctx, *r); });
    // The false marks the caller as an owner; the operator routes below share the same function
    // and pass true.
    api.put(reserve + QStringLiteral("/Approve"), [r](RouteContext& ctx) { return decide(ctx, *r, false, Decision::approve); });
    api.put(reserve + QStringLiteral("/Reject"), [r](RouteContext& ctx) { return decide(ctx, *r, false, Decision::reject); });
    api.put(reserve + QStringLiteral("/Cancel"), [r](RouteContext& ctx) { return decide(ctx, *r, false, Decision::cancel); });

    const QString operatorReserve = QStringLiteral("/api/Operator/") + QLatin1String(r->noun) + QStringLiteral("Reserve");
    api.put(operatorReserve + QStringLiteral("/Approve"), [r](RouteContext& ctx) { return decide(ctx, *r, true, Decision::approve); });
    api.put(operatorReserve + QStringLiteral("/Reject"), [r](RouteContext& ctx) { return decide(ctx, *r, true, Decision::reject); });
    // Answers before the body or the reserve is looked at, so the result is the same for any id.
    api.put(operatorReserve + QStringLiteral("/Cancel"), [](RouteContext&) { return failure(405, text::methodNotAllowed); });
  }
}

}  // namespace brivel::backend
