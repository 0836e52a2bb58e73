// Online consultation of a service centre, a clinic and a trainer: the queue of paid sessions
// (seed/consultation_sessions: for the centre every channel and status, one of an unknown channel;
// for the clinic and the trainer waiting, running and ended ones of every channel), Start/Enter
// answering the session window, Complete, Assign, the pets' profiles
// (seed/consultation_pet_profiles plus the records added through "/api/Operator/UserPetRecord"),
// the online session check and its messages (seed/consultation_messages), and the centre's online
// switch and packages (seed/consultation_packages). Deadlines are seeded as minutes from the back
// end's clock and fixed on first read, so moving the clock moves every session towards its end.
// Times go out as the back end's wall clock with a "Z", as the real server writes them.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrl>

#include <algorithm>

namespace brivel::backend {
namespace {

const QString kSessions = QStringLiteral("consultation_sessions");
const QString kMessages = QStringLiteral("consultation_messages");
const QString kProfiles = QStringLiteral("consultation_pet_profiles");
const QString kRecords = QStringLiteral("user_pet_records");
const QString kPackages = QStringLiteral("consultation_packages");
const QString kOnline = QStringLiteral("consultation_online");
const QString kNotFound = QStringLiteral("جلسه مشاوره پیدا نشد.");
const QString kNotStartable = QStringLiteral("این جلسه قابل شروع نیست.");
const QString kNotEnterable = QStringLiteral("اجازه ورود به این جلسه را ندارید.");
const QString kExpired = QStringLiteral("زمان این مشاوره به پایان رسیده است.");
const QString kNoAgent = QStringLiteral("این نماینده برای تخصیص مجاز نیست.");
const QString kEmptyMessage = QStringLiteral("متن پیام خالی است.");
// A session moves from kPaid through Start to kActive and through Complete to kCompleted. The
// handlers below take no step back.
constexpr int kPaid = 2;
constexpr int kActive = 3;
constexpr int kCompleted = 4;

// Reads an id given as a number or as text. What cannot be read becomes 0, which the account
// checks below treat as "none".
qint64 consultationIdOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// "Z" names an instant: the text is the UTC time.
QString wallClock(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z'); }

// One reading of the clock per request, so a deadline and "serverNow" of one answer agree: every
// handler of this file runs through `once`, which reads the clock before it (the server answers
// one request at a time).
qint64 consultationRequestNow = 0;
// Returns the stored reading and ignores its argument. It is right just after the route's wrapper
// has set it, so a new route that reaches this must go through `once` or set the value itself, or
// it works with the time of an earlier request.
qint64 consultationNow(RouteContext&) { return consultationRequestNow; }
// Takes a plain function pointer, so handlers with extra arguments do not fit and are wrapped by
// hand in registerConsultationRoutes.
RouteHandler once(HttpResponse (*handler)(RouteContext&)) {
  return [handler](RouteContext& ctx) {
    consultationRequestNow = ctx.nowMs();
    return handler(ctx);
  };
}

// Gives 0 for an account without a centre, such as a clinic's or a trainer's.
qint64 centreOf(RouteContext& ctx) { return consultationIdOf(ctx.account().value(QStringLiteral("companionId"))); }

// Seeded offsets become instants the first time a row is read.
QJsonObject fixTimes(RouteContext& ctx, QJsonObject row) {
  // Collects just the instants that are new, so a row already fixed causes no write.
  QJsonObject patch;
  for (const auto& [offset, at] : {std::pair{"startDeadlineInMinutes", "startDeadlineMs"}, std::pair{"expireInMinutes", "expireMs"}}) {
    // The stored instant wins over the offset. This makes a second read harmless, and it keeps the
    // deadline that startSession writes from being replaced by the seeded one.
    if (!row.contains(QLatin1String(offset)) || row.contains(QLatin1String(at))) continue;
    // Example: an offset of 10 first read at 1,000,000 ms gives 1,600,000 ms. Fractions work too,
    // 0.5 being 30 seconds, and a negative offset gives a deadline already past.
    patch.insert(QLatin1String(at), double(consultationNow(ctx) + qint64(row.value(QLatin1String(offset)).toDouble() * 60000)));
  }
  if (!patch.isEmpty()) {
    // Has to be stored: computed anew on each read, the deadline would move ahead with the clock
    // and never come. The local copy gets the same values, so the caller need not read the row
    // again.
    ctx.store().update(kSessions, Store::idOf(row), patch);
    for (auto it = patch.begin(); it != patch.end(); ++it) row.insert(it.key(), it.value());
  }
  return row;
}

// The sessions of the account: a centre's by its centre id, a clinic's or a trainer's by the
// provider id the row names.
QList<QJsonObject> centreSessions(RouteContext& ctx) {
  // The centre id goes first. The provider id counts just for an account without a centre, and an
  // account with neither gets no sessions.
  const qint64 centre = centreOf(ctx);
  const qint64 provider = consultationIdOf(ctx.account().value(QStringLiteral("providerId")));
  QList<QJsonObject> rows;
  // The rows are filtered before their times are fixed, so reading one account's queue does not
  // start the deadlines of another's.
  for (const QJsonObject& r : ctx.store().where(kSessions, [centre, provider](const QJsonObject& r) {
         if (centre > 0 && consultationIdOf(r.value(QStringLiteral("companionId"))) == centre) return true;
         return centre <= 0 && provider > 0 && consultationIdOf(r.value(QStringLiteral("providerId"))) == provider;
       }))
    rows.append(fixTimes(ctx, r));
  return rows;
}

// Searches the account's own sessions and not the whole store, so another account's session looks
// missing and the handlers answer 404. As a side effect it fixes the times of all the account's
// sessions, not just the one asked for.
std::optional<QJsonObject> centreSession(RouteContext& ctx, qint64 id) {
  for (const QJsonObject& r : centreSessions(ctx))
    if (Store::idOf(r) == id) return r;
  return std::nullopt;
}

// The online session id is a field of the row and differs from the row's own id, which the Start,
// Enter, Complete, Assign and Pets routes use. The message routes come in through this one. It has
// the same account limit as centreSession.
std::optional<QJsonObject> sessionByOnlineId(RouteContext& ctx, qint64 onlineId) {
  for (const QJsonObject& r : centreSessions(ctx))
    if (consultationIdOf(r.value(QStringLiteral("onlineSessionId"))) == onlineId) return r;
  return std::nullopt;
}

// A row without a deadline does not expire. The deadline itself already counts as expired: at
// exactly "expireMs" the session is over.
bool expired(RouteContext& ctx, const QJsonObject& row) {
  return row.contains(QStringLiteral("expireMs")) && qint64(row.value(QStringLiteral("expireMs")).toDouble()) <= consultationNow(ctx);
}

// Turns a stored row into what the client sees. It works on a copy, so taking keys out does not
// touch the store.
QJsonObject rowOut(RouteContext& ctx, QJsonObject row) {
  for (const auto& [at, key] : {std::pair{"startDeadlineMs", "startDeadline"}, std::pair{"expireMs", "expireDate"}}) {
    // take() reads the internal instant and removes it in one step. The public key is there in
    // each case, null when the row has no such deadline.
    const QJsonValue v = row.take(QLatin1String(at));
    row.insert(QLatin1String(key), v.isDouble() ? QJsonValue(wallClock(qint64(v.toDouble()))) : QJsonValue(QJsonValue::Null));
  }
  row.remove(QStringLiteral("startDeadlineInMinutes"));
  row.remove(QStringLiteral("expireInMinutes"));
  // The client can count down from "expireDate" minus "serverNow" without trusting its own clock.
  row.insert(QStringLiteral("serverNow"), wallClock(consultationNow(ctx)));
  return row;
}

// The short answer of Start and Enter. Its times come from rowOut, so they have the same format as
// in the list.
QJsonObject windowOf(RouteContext& ctx, const QJsonObject& row) {
  QJsonObject out;
  // A key the row does not have is left out of the answer, because QJsonObject drops a key that is
  // given an undefined value.
  for (const char* key : {"onlineSessionId", "channelId", "customerName", "customerMobile", "userId", "purchaseId"})
    out.insert(QLatin1String(key), row.value(QLatin1String(key)));
  const QJsonObject full = rowOut(ctx, row);
  out.insert(QStringLiteral("expireDate"), full.value(QStringLiteral("expireDate")));
  out.insert(QStringLiteral("serverNow"), full.value(QStringLiteral("serverNow")));
  return out;
}

QString fullNameOf(const QJsonObject& account) {
  // Trimming takes away the joining space when one of the two names is empty.
  return (account.value(QStringLiteral("firstName")).toString() + QLatin1Char(' ') + account.value(QStringLiteral("lastName")).toString()).trimmed();
}

HttpResponse listSessions(RouteContext& ctx) {
  QJsonArray items;
  for (const QJsonObject& r : centreSessions(ctx)) items.append(rowOut(ctx, r));
  // There is no paging: "totalCount" is the number of items in this same answer.
  return ok(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), items.size()}});
}

// Opens a paid session and starts its clock. The refusal for a wrong state goes out with status
// 200 and a message, while an unknown session is a 404.
HttpResponse startSession(RouteContext& ctx) {
  const std::optional<QJsonObject> row = centreSession(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kNotFound);
  // Both the status and the row's own flag must allow it. A second Start fails here, as the first
  // one changed both.
  if (row->value(QStringLiteral("status")).toInt() != kPaid || !row->value(QStringLiteral("canStart")).toBool()) return failure(200, kNotStartable);
  // The running time counts from this moment, not from the purchase: 30 minutes give now plus
  // 1,800,000 ms. It replaces a seeded "expireMs".
  const qint64 expire = consultationNow(ctx) + qint64(row->value(QStringLiteral("durationMinutes")).toDouble() * 60000);
  // The flags change together with the status, so that the queue offers Enter and no longer Start
  // or Assign. The signed-in account becomes the agent, also when another had been assigned.
  const QJsonObject patch{{QStringLiteral("status"), kActive},
                          {QStringLiteral("canStart"), false},
                          {QStringLiteral("canEnter"), true},
                          {QStringLiteral("canAssign"), false},
                          {QStringLiteral("agentName"), fullNameOf(ctx.account())},
                          {QStringLiteral("expireMs"), double(expire)}};
  ctx.store().update(kSessions, Store::idOf(*row), patch);
  // Read again so that the answer carries the new deadline. The row is found for certain: the
  // patch changes none of the ids it is looked up by.
  return ok(windowOf(ctx, *centreSession(ctx, Store::idOf(*row))));
}

// Changes nothing in the session, so it can be called repeatedly: "expireDate" stays the same and
// just "serverNow" moves on.
HttpResponse enterSession(RouteContext& ctx) {
  const std::optional<QJsonObject> row = centreSession(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kNotFound);
  if (row->value(QStringLiteral("status")).toInt() != kActive || !row->value(QStringLiteral("canEnter")).toBool()) return failure(200, kNotEnterable);
  return ok(windowOf(ctx, *row));
}

HttpResponse completeSession(RouteContext& ctx) {
  const std::optional<QJsonObject> row = centreSession(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kNotFound);
  // A waiting session cannot be completed without Start, and a second Complete is refused because
  // the status is already kCompleted.
  if (row->value(QStringLiteral("status")).toInt() != kActive) return failure(200, QStringLiteral("این جلسه در جریان نیست."));
  // The deadline stays as it was. Messages are refused from now on by the status check in
  // sendMessage.
  ctx.store().update(kSessions, Store::idOf(*row), {{QStringLiteral("status"), kCompleted}, {QStringLiteral("canEnter"), false}});
  return ok(QJsonObject{{QStringLiteral("purchaseId"), Store::idOf(*row)}, {QStringLiteral("status"), kCompleted}});
}

HttpResponse assignSession(RouteContext& ctx) {
  const std::optional<QJsonObject> row = centreSession(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kNotFound);
  if (!row->value(QStringLiteral("canAssign")).toBool()) return failure(200, QStringLiteral("تخصیص این جلسه ممکن نیست."));
  // Stays empty when the request names no target, and the update below then clears the assigned
  // agent.
  QString agent;
  if (ctx.hasQuery(QStringLiteral("targetUserId"))) {
    const qint64 target = ctx.query(QStringLiteral("targetUserId")).toLongLong();
    // The name comes from the session's own list, not from the request, so just an agent listed
    // there can be assigned. A listed agent without a name is refused like an unknown one.
    for (const QJsonValue& a : row->value(QStringLiteral("assignableAgents")).toArray())
      if (consultationIdOf(a.toObject().value(QStringLiteral("userId"))) == target) agent = a.toObject().value(QStringLiteral("fullName")).toString();
    if (agent.isEmpty()) return failure(200, kNoAgent);
  }
  ctx.store().update(kSessions, Store::idOf(*row), {{QStringLiteral("agentName"), agent}});
  return ok(QJsonObject{{QStringLiteral("purchaseId"), Store::idOf(*row)}, {QStringLiteral("agentName"), agent}});
}

// Follows the customer from the session to the pets: the session's "userId" is matched with the
// profiles' "ownerUserId", then each profile's "userPetId" with the records of that pet.
HttpResponse sessionPets(RouteContext& ctx) {
  const std::optional<QJsonObject> row = centreSession(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kNotFound);
  const qint64 owner = consultationIdOf(row->value(QStringLiteral("userId")));
  QJsonArray list;
  // The loop variable is a copy on purpose: the records are added to the answer and not to the
  // stored profile.
  for (QJsonObject profile : ctx.store().where(kProfiles, [owner](const QJsonObject& p) {
         return consultationIdOf(p.value(QStringLiteral("ownerUserId"))) == owner;
       })) {
    const qint64 pet = consultationIdOf(profile.value(QStringLiteral("userPetId")));
    QJsonArray records;
    for (const QJsonObject& r : ctx.store().where(kRecords, [pet](const QJsonObject& r) { return consultationIdOf(r.value(QStringLiteral("userPetId"))) == pet; }))
      records.append(QJsonObject{{QStringLiteral("text"), r.value(QStringLiteral("name"))},
                                 {QStringLiteral("operatorName"), r.value(QStringLiteral("operator")).toObject().value(QStringLiteral("fullName"))},
                                 {QStringLiteral("createDate"), r.value(QStringLiteral("createDate"))}});
    // Replaces a "records" key the profile may already have. A pet without records gets an empty
    // array, not a missing key.
    profile.insert(QStringLiteral("records"), records);
    list.append(profile);
  }
  return ok(QJsonObject{{QStringLiteral("list"), list}});
}

// Answers for ended sessions as well and does not look at the status. The client learns that the
// time is up by comparing the two times.
HttpResponse onlineSession(RouteContext& ctx) {
  const std::optional<QJsonObject> row = sessionByOnlineId(ctx, ctx.param(QStringLiteral("id")).toLongLong());
  if (!row) return failure(404, kNotFound);
  // The ids are read from the stored row, the times from this converted copy, since the stored row
  // has them as milliseconds.
  const QJsonObject out = rowOut(ctx, *row);
  return ok(QJsonObject{{QStringLiteral("id"), row->value(QStringLiteral("onlineSessionId"))},
                        {QStringLiteral("channelId"), row->value(QStringLiteral("channelId"))},
                        {QStringLiteral("expireDate"), out.value(QStringLiteral("expireDate"))},
                        {QStringLiteral("serverNow"), out.value(QStringLiteral("serverNow"))}});
}

// The file host's origin for a picture's address; the file host listens on a port of its own, not
// always the one after the API's (free ports in tests and the snapshot tool).
QString consultationFileOrigin(RouteContext& ctx) {
  // The callback may be unset, so it is tested before the call.
  if (ctx.state().fileUrl) {
    const QUrl file = ctx.state().fileUrl();
    // QUrl::port() is -1 when the address names no port; such an address falls through to the
    // guess below.
    if (file.isValid() && file.port() > 0) return file.toString(QUrl::RemovePath);
  }
  // Without it: the port after the API host's, as a port base lays them out.
  QUrl api = ctx.request().origin();
  // Example: an API on port 8080 gives 8081. Without an explicit port the origin is used
  // unchanged.
  if (api.port() > 0) api.setPort(api.port() + 1);
  return api.toString(QUrl::RemovePath);
}

// Gives a stored message the client's shape; used for the list and for the answer to a message
// just sent.
QJsonObject messageOut(RouteContext& ctx, const QJsonObject& m) {
  // A message written while running has a fixed "atMs". A seeded one has "minutesAgo", counted
  // back from the present request and not fixed on first read as the session deadlines are: with 5
  // it is five minutes old at each reading.
  const qint64 at = m.contains(QStringLiteral("atMs")) ? qint64(m.value(QStringLiteral("atMs")).toDouble())
                                                       : consultationNow(ctx) - qint64(m.value(QStringLiteral("minutesAgo")).toDouble() * 60000);
  QJsonObject out{{QStringLiteral("id"), Store::idOf(m)},
                  {QStringLiteral("onlineSessionId"), m.value(QStringLiteral("onlineSessionId"))},
                  {QStringLiteral("content"), m.value(QStringLiteral("content"))},
                  {QStringLiteral("isMine"), m.value(QStringLiteral("fromProvider")).toBool()},
                  {QStringLiteral("createDate"), wallClock(at)}};
  // Without a picture the two image keys are left out altogether. A path such as "/a.png" gets the
  // file host's origin in front, another text goes out unchanged, and the thumbnail is the same
  // address as the picture.
  const QString picture = m.value(QStringLiteral("picture")).toString();
  if (!picture.isEmpty()) {
    const QString url = picture.startsWith(QLatin1Char('/')) ? consultationFileOrigin(ctx) + picture : picture;
    out.insert(QStringLiteral("imageUrl"), url);
    out.insert(QStringLiteral("imageThumbnailUrl"), url);
  }
  return out;
}

// Pages forward by message id. With ids 1 to 40 and a page of 30, the first call gives 1 to 30,
// and "afterMessageId" 30 then gives 31 to 40.
HttpResponse listMessages(RouteContext& ctx) {
  const qint64 session = ctx.query(QStringLiteral("onlineSessionId")).toLongLong();
  // Checked before the messages are read, because the message rows name just the session and not
  // the account it belongs to.
  if (!sessionByOnlineId(ctx, session)) return failure(404, kNotFound);
  const qint64 after = ctx.hasQuery(QStringLiteral("afterMessageId")) ? ctx.query(QStringLiteral("afterMessageId")).toLongLong() : 0;
  // A size of 0 or below becomes 1, so a page cannot be empty while messages are left.
  const int size = std::max(1, ctx.queryInt(QStringLiteral("PageSize"), 30));
  QList<QJsonObject> rows = ctx.store().where(kMessages, [&](const QJsonObject& m) {
    return consultationIdOf(m.value(QStringLiteral("onlineSessionId"))) == session && Store::idOf(m) > after;
  });
  // The cut below takes the first rows, so they must be in ascending id order. Otherwise the
  // client would take a high id as its next cursor and miss the lower ones.
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) < Store::idOf(b); });
  QJsonArray list;
  for (const QJsonObject& m : rows) {
    if (list.size() >= size) break;
    list.append(messageOut(ctx, m));
  }
  return ok(QJsonObject{{QStringLiteral("list"), list}});
}

// The checks run from the session to the text: with a closed session and an empty text, the closed
// session is what the client hears about.
HttpResponse sendMessage(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 session = consultationIdOf(body.value(QStringLiteral("onlineSessionId")));
  const std::optional<QJsonObject> row = sessionByOnlineId(ctx, session);
  if (!row) return failure(404, kNotFound);
  // The status alone is not enough: nothing in these handlers changes it when the time runs out,
  // so a session past its deadline still has kActive.
  if (row->value(QStringLiteral("status")).toInt() != kActive || expired(ctx, *row)) return failure(200, kExpired);
  const QString content = body.value(QStringLiteral("content")).toString().trimmed();
  if (content.isEmpty()) return failure(400, kEmptyMessage);
  // The answer is built from the row that insert returns, as it needs the id the message has in
  // the store.
  const QJsonObject stored = ctx.store().insert(kMessages, QJsonObject{{QStringLiteral("onlineSessionId"), session},
                                                                       {QStringLiteral("content"), content},
                                                                       {QStringLiteral("fromProvider"), true},
                                                                       {QStringLiteral("atMs"), double(consultationNow(ctx))}});
  return ok(messageOut(ctx, stored));
}

// Keeps the last read id on the session row. It takes the id as sent, without comparing it with
// the earlier one, and works for ended sessions too. A missing id is kept as 0.
HttpResponse markRead(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 session = consultationIdOf(body.value(QStringLiteral("onlineSessionId")));
  const std::optional<QJsonObject> row = sessionByOnlineId(ctx, session);
  if (!row) return failure(404, kNotFound);
  const qint64 last = consultationIdOf(body.value(QStringLiteral("lastMessageId")));
  ctx.store().update(kSessions, Store::idOf(*row), {{QStringLiteral("lastReadMessageId"), double(last)}});
  return ok(QJsonObject{{QStringLiteral("onlineSessionId"), session}, {QStringLiteral("lastMessageId"), last}});
}

// The online switch of the account's own centre; another centre's id is refused in English, as
// the real server does for a missing membership.
HttpResponse onlineOf(RouteContext& ctx, qint64 asked, std::optional<bool> set) {
  const qint64 centre = centreOf(ctx);
  // The account's centre must exist and be the one asked for. Testing for 0 first keeps an account
  // without a centre from matching a request without an id.
  if (centre <= 0 || asked != centre) return failure(200, QStringLiteral("Access denied: no active membership"));
  std::optional<QJsonObject> row = ctx.store().first(kOnline, [centre](const QJsonObject& r) { return consultationIdOf(r.value(QStringLiteral("companionId"))) == centre; });
  if (set) {
    // Switching on sets the end to 3 h from now, 10,800,000 ms, and starts a new window if one is
    // running. Switching off writes 0 instead of null.
    const QJsonObject patch{{QStringLiteral("companionId"), centre},
                            {QStringLiteral("online"), *set},
                            {QStringLiteral("expiresMs"), *set ? double(consultationNow(ctx) + 3 * 3600 * 1000) : 0.0}};
    if (row) ctx.store().update(kOnline, Store::idOf(*row), patch);
    else ctx.store().insert(kOnline, patch);
    // The patch can stand in for the stored row because the answer reads just "online" and
    // "expiresMs", and it holds both.
    row = patch;
  }
  // A missing expiry reads as 0 and thus as offline, unlike the clinic and trainer switch, where a
  // null expiry stays online.
  const bool online = row && row->value(QStringLiteral("online")).toBool() && qint64(row->value(QStringLiteral("expiresMs")).toDouble()) > consultationNow(ctx);
  return ok(QJsonObject{{QStringLiteral("online"), online},
                        {QStringLiteral("expiresAt"), online ? QJsonValue(wallClock(qint64(row->value(QStringLiteral("expiresMs")).toDouble()))) : QJsonValue()}});
}

HttpResponse listPackages(RouteContext& ctx) {
  const qint64 centre = centreOf(ctx);
  QJsonArray list;
  // The rows go out as stored, so "approved" reaches the client as true, false or null.
  for (const QJsonObject& p : ctx.store().where(kPackages, [centre](const QJsonObject& p) { return consultationIdOf(p.value(QStringLiteral("companionId"))) == centre; }))
    list.append(p);
  return ok(QJsonObject{{QStringLiteral("list"), list}});
}

// Creates or edits a package of the account's own centre. The centre comes from the account, so
// the request needs no owner id.
HttpResponse savePackage(RouteContext& ctx, bool create) {
  const qint64 centre = centreOf(ctx);
  if (centre <= 0) return failure(403, text::forbidden);
  QJsonObject body = ctx.body();
  if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return failure(400, QStringLiteral("نام پکیج خالی است."));
  // Replaces a centre id sent in the body, so the package stays with the account's centre.
  body.insert(QStringLiteral("companionId"), centre);
  if (create) {
    body.remove(QStringLiteral("id"));
    // A new package starts with null, not with false as the clinic and trainer packages do, so
    // here one still waiting can be told from one with "approved" false.
    body.insert(QStringLiteral("approved"), QJsonValue::Null);
    return ok(ctx.store().insert(kPackages, body));
  }
  const qint64 id = consultationIdOf(body.value(QStringLiteral("id")));
  const std::optional<QJsonObject> old = ctx.store().byId(kPackages, id);
  // A package of another centre is answered like a missing one.
  if (!old || consultationIdOf(old->value(QStringLiteral("companionId"))) != centre) return failure(404, QStringLiteral("پکیج پیدا نشد."));
  ctx.store().update(kPackages, id, body);
  // Read back so that the client gets the whole row and not just the keys it sent; the check above
  // has shown that the row exists.
  return ok(*ctx.store().byId(kPackages, id));
}

HttpResponse deletePackage(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  const std::optional<QJsonObject> old = ctx.store().byId(kPackages, id);
  // The owner check stands before the removal, since the id comes from the query and the
  // collection holds the packages of all centres.
  if (!old || consultationIdOf(old->value(QStringLiteral("companionId"))) != centreOf(ctx)) return failure(404, QStringLiteral("پکیج پیدا نشد."));
  ctx.store().remove(kPackages, id);
  return ok();
}

}  // namespace

// Adds a message from the customer's side, to which the provider's client can then page through
// listMessages. It does not look up the session or its state, so a message can also be put into an
// ended one. On bad input it fills `error` and stores nothing.
std::optional<QJsonObject> addCustomerConsultationMessage(BackendState& state, const QJsonObject& request, QString* error) {
  const qint64 session = consultationIdOf(request.value(QStringLiteral("onlineSessionId")));
  const QString content = request.value(QStringLiteral("content")).toString().trimmed();
  const QString picture = request.value(QStringLiteral("picture")).toString().trimmed();
  // A picture alone is enough here, whereas sendMessage insists on text. Both are trimmed before,
  // so blanks count as empty.
  if (session <= 0 || (content.isEmpty() && picture.isEmpty())) {
    *error = QStringLiteral("\"onlineSessionId\" and \"content\" or \"picture\" are required");
    return std::nullopt;
  }
  // The time is taken from the state and not from consultationNow, because this call does not pass
  // through a route that sets the request's reading.
  QJsonObject row{{QStringLiteral("onlineSessionId"), session},
                  {QStringLiteral("content"), content},
                  {QStringLiteral("fromProvider"), false},
                  {QStringLiteral("atMs"), double(state.nowMs())}};
  if (!picture.isEmpty()) row.insert(QStringLiteral("picture"), picture);
  return state.store.insert(kMessages, row);
}

// Ties the paths to the handlers. The wrapper matters for those that compute or show a time.
void registerConsultationRoutes(const Routes& routes) {
  // onlineOf has two more arguments than `once` accepts, so this lambda and the next set the
  // request's clock reading themselves before calling it.
  routes.api.get(QStringLiteral("/api/Provider/ConsultationOnline"), [](RouteContext& ctx) {
    consultationRequestNow = ctx.nowMs();
    return onlineOf(ctx, ctx.query(QStringLiteral("companionId")).toLongLong(), std::nullopt);
  });
  routes.api.put(QStringLiteral("/api/Provider/ConsultationOnline"), [](RouteContext& ctx) {
    consultationRequestNow = ctx.nowMs();
    // A body without "online" reads as false and switches the centre off.
    return onlineOf(ctx, consultationIdOf(ctx.body().value(QStringLiteral("companionId"))), ctx.body().value(QStringLiteral("online")).toBool());
  });
  routes.api.get(QStringLiteral("/api/Provider/ConsultationPackage"), once(listPackages));
  // savePackage does not read the clock, so these two lambdas get by without setting it. If it
  // ever comes to use a time, they must set it like the two at the top.
  routes.api.post(QStringLiteral("/api/Provider/ConsultationPackage"), [](RouteContext& ctx) { return savePackage(ctx, true); });
  routes.api.put(QStringLiteral("/api/Provider/ConsultationPackage"), [](RouteContext& ctx) { return savePackage(ctx, false); });
  routes.api.del(QStringLiteral("/api/Provider/ConsultationPackage"), once(deletePackage));
  routes.api.get(QStringLiteral("/api/Provider/ConsultationSession"), once(listSessions));
  routes.api.post(QStringLiteral("/api/Provider/ConsultationSession/{id}/Start"), once(startSession));
  routes.api.post(QStringLiteral("/api/Provider/ConsultationSession/{id}/Enter"), once(enterSession));
  routes.api.post(QStringLiteral("/api/Provider/ConsultationSession/{id}/Complete"), once(completeSession));
  routes.api.post(QStringLiteral("/api/Provider/ConsultationSession/{id}/Assign"), once(assignSession));
  routes.api.get(QStringLiteral("/api/Provider/ConsultationSession/{id}/Pets"), once(sessionPets));
  routes.api.get(QStringLiteral("/api/OnlineSession/{id}"), once(onlineSession));
  routes.api.get(QStringLiteral("/api/OnlineSessionMessage"), once(listMessages));
  routes.api.post(QStringLiteral("/api/OnlineSessionMessage"), once(sendMessage));
  routes.api.put(QStringLiteral("/api/OnlineSessionMessage/Read"), once(markRead));
}

}  // namespace brivel::backend
