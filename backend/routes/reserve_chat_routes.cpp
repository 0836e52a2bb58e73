// The chat of a centre, clinic or trainer reserve, one route set per noun: pages of messages
// (newest first, or newer than an id oldest first), a new message, its picture attachment,
// taking a message back and the read mark. The provider reads the chats of its own reserves (an
// operator those it operates); the sender is the signed-in account, a body naming anyone else
// gets 403. A reserve seeded with "chatAnswerWithoutId" stores a message but answers without
// its id.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace brivel::backend {
namespace {

// Serves the chat of three reserve kinds with one shared set of handlers, steered by a table whose
// entries give the path word, the key prefix and the access rule. Listing, posting and marking as
// read first go through chatReserve, which yields the reserve or the refusal to send back.
// Attaching and removing go through ownMessage instead, which looks at authorship and not at the
// reserve. Messages and read marks sit in two store collections per kind, and the handlers keep no
// state of their own.
struct ChatNoun;
using ChatAccess = std::optional<QJsonObject> (*)(RouteContext& ctx, const ChatNoun& n, qint64 id, HttpResponse* refusal);

struct ChatNoun {
  const char* noun;  // "Clinic"
  // Prefix of collection names and JSON keys, so a change here cuts the code off from rows already
  // stored.
  const char* kind;  // "clinic"
  ChatAccess access;
};

const QString kNotSender = QStringLiteral("فرستنده‌ی پیام با حساب واردشده یکی نیست.");
const QString kNoMessage = QStringLiteral("پیام پیدا نشد.");
const QString kNoReserve = QStringLiteral("رزرو پیدا نشد.");

// Ids arrive as numbers or strings: 42 and " 42 " both give 42, while null, a missing key or "abc"
// gives 0.
qint64 asId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }
qint64 userOf(RouteContext& ctx) { return asId(ctx.account().value(QStringLiteral("userId"))); }
// For the clinic, the suffix "ReserveId" gives "clinicReserveId".
QString key(const ChatNoun& n, const char* suffix) { return QLatin1String(n.kind) + QLatin1String(suffix); }
QString messagesOf(const ChatNoun& n) { return key(n, "_reserve_messages"); }

// A clinic's or trainer's reserve when the account may read its chat, else the refusal.
std::optional<QJsonObject> roleChatReserve(RouteContext& ctx, const ChatNoun& n, qint64 id, HttpResponse* refusal) {
  // The provider's refusal is the one the client sees. The operator attempt below writes its own
  // into `second`, which is dropped.
  if (auto reserve = roleReserve(ctx, QLatin1String(n.kind), id, false, refusal)) return reserve;
  HttpResponse second;
  if (!ctx.account().value(QStringLiteral("operatorOf")).toObject().isEmpty())
    if (auto reserve = roleReserve(ctx, QLatin1String(n.kind), id, true, &second)) return reserve;
  return std::nullopt;
}

// A centre's reserve (in either collection) of the account's centre, or one it operates.
std::optional<QJsonObject> companionChatReserve(RouteContext& ctx, const ChatNoun&, qint64 id, HttpResponse* refusal) {
  *refusal = failure(404, kNoReserve);
  // The 404 is set before any check, so each nullopt below already carries its answer.
  if (id < 1) return std::nullopt;
  // An account without a companionId gives 0. The centre > 0 test below then stops it from
  // matching rows that lack the field too.
  const qint64 centre = asId(ctx.account().value(QStringLiteral("companionId")));
  for (const char* collection : {"companion_reserves", "companion_reservations"})
    if (auto row = ctx.store().byId(QLatin1String(collection), id); row && centre > 0 && asId(row->value(QStringLiteral("companionId"))) == centre)
      return row;
  // The operator's result holds nothing but the id, so post finds no chatAnswerWithoutId flag on
  // it.
  if (!ctx.account().value(QStringLiteral("operatorOf")).toObject().isEmpty())
    if (ctx.store().byId(QStringLiteral("operator_reserves"), id)) return QJsonObject{{QStringLiteral("id"), id}};
  return std::nullopt;
}

constexpr ChatNoun kChatNouns[] = {
    {"Companion", "companion", companionChatReserve}, {"Clinic", "clinic", roleChatReserve}, {"Coach", "coach", roleChatReserve}};

std::optional<QJsonObject> chatReserve(RouteContext& ctx, const ChatNoun& n, qint64 id, HttpResponse* refusal) { return n.access(ctx, n, id, refusal); }

// Missing or non-numeric text gives the fallback; a number out of range passes through, so callers
// clamp it.
int queryInt(RouteContext& ctx, const QString& name, int fallback) {
  bool read = false;
  const int value = ctx.query(name).toInt(&read);
  return read ? value : fallback;
}

HttpResponse list(RouteContext& ctx, const ChatNoun& n) {
  const qint64 reserve = ctx.query(key(n, "ReserveId")).toLongLong();
  HttpResponse refusal;
  if (!chatReserve(ctx, n, reserve, &refusal)) return refusal;
  // Presence is tested apart from the value, because an absent bound must not act as 0: "id < 0"
  // would empty the list. Both bounds are exclusive, so after 10 and before 20 leaves 11 to 19.
  const bool newer = ctx.hasQuery(QStringLiteral("afterMessageId"));
  const qint64 after = ctx.query(QStringLiteral("afterMessageId")).toLongLong();
  const bool older = ctx.hasQuery(QStringLiteral("beforeMessageId"));
  const qint64 before = ctx.query(QStringLiteral("beforeMessageId")).toLongLong();
  QList<QJsonObject> rows = ctx.store().where(messagesOf(n), [&](const QJsonObject& m) {
    const qint64 id = Store::idOf(m);
    return asId(m.value(key(n, "ReserveId"))) == reserve && (!newer || id > after) && (!older || id < before);
  });
  // The order depends on sortBy alone. A client asking for newer messages must send 2 itself to
  // get them oldest first.
  const bool ascending = queryInt(ctx, QStringLiteral("sortBy"), 1) == 2;
  std::stable_sort(rows.begin(), rows.end(), [ascending](const QJsonObject& a, const QJsonObject& b) {
    return ascending ? Store::idOf(a) < Store::idOf(b) : Store::idOf(a) > Store::idOf(b);
  });
  const int pageIndex = std::max(1, queryInt(ctx, QStringLiteral("pageIndex"), 1));
  const int pageSize = std::clamp(queryInt(ctx, QStringLiteral("pageSize"), 30), 1, 500);
  QJsonArray page;
  // Widened to 64 bits before multiplying, as a huge pageIndex times 500 would overflow an int.
  // Page 3 of size 30 starts at row 60; with 70 rows it holds ten, and a start past the end gives
  // an empty page.
  const qint64 start = qint64(pageIndex - 1) * pageSize;
  for (qint64 i = start; i < std::min<qint64>(rows.size(), start + pageSize); ++i) page.append(rows[i]);
  // totalCount is the number of rows within the id bounds, not the size of this page.
  return ok(QJsonObject{{QStringLiteral("list"), page}, {QStringLiteral("totalCount"), int(rows.size())}});
}

HttpResponse post(RouteContext& ctx, const ChatNoun& n) {
  const QJsonObject body = ctx.body();
  const qint64 reserveId = asId(body.value(key(n, "ReserveId")));
  HttpResponse refusal;
  const std::optional<QJsonObject> reserve = chatReserve(ctx, n, reserveId, &refusal);
  if (!reserve) return refusal;
  // A missing senderUserId reads as 0, so it is refused for an account with a nonzero id.
  if (asId(body.value(QStringLiteral("senderUserId"))) != userOf(ctx)) return failure(403, kNotSender);
  // The stored sender comes from the account. Content and type are kept as sent, createDate is the
  // server's local time without a zone, and the empty attachments array is what attach later
  // extends.
  const QJsonObject stored = ctx.store().insert(
      messagesOf(n), QJsonObject{{key(n, "ReserveId"), reserveId},
                                 {QStringLiteral("senderUserId"), userOf(ctx)},
                                 {key(n, "ReserveMessageTypeId"), body.value(key(n, "ReserveMessageTypeId"))},
                                 {QStringLiteral("content"), body.value(QStringLiteral("content"))},
                                 {QStringLiteral("createDate"), QDateTime::fromMSecsSinceEpoch(ctx.nowMs()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
                                 {QStringLiteral("attachments"), QJsonArray()}});
  if (reserve->value(QStringLiteral("chatAnswerWithoutId")).toBool()) return ok(QJsonObject{}, QStringLiteral("پیام ثبت شد."));
  return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, QStringLiteral("پیام ثبت شد."));
}

// A missing message and another sender's message both give nullopt, so callers answer the same 404
// for either.
std::optional<QJsonObject> ownMessage(RouteContext& ctx, const ChatNoun& n, qint64 id) {
  const auto row = ctx.store().byId(messagesOf(n), id);
  if (!row || asId(row->value(QStringLiteral("senderUserId"))) != userOf(ctx)) return std::nullopt;
  return row;
}

HttpResponse attach(RouteContext& ctx, const ChatNoun& n) {
  const QJsonObject body = ctx.body();
  const qint64 id = asId(body.value(key(n, "ReserveMessageId")));
  const auto message = ownMessage(ctx, n, id);
  if (!message) return failure(404, kNoMessage);
  // toArray gives a copy, so the extended list has to be written back whole.
  QJsonArray attachments = message->value(QStringLiteral("attachments")).toArray();
  attachments.append(QJsonObject{{QStringLiteral("url"), body.value(QStringLiteral("url"))},
                                 {QStringLiteral("thumbnailUrl"), body.value(QStringLiteral("thumbnailUrl"))},
                                 {QStringLiteral("fileName"), body.value(QStringLiteral("fileName"))},
                                 {QStringLiteral("contentType"), body.value(QStringLiteral("contentType"))},
                                 {QStringLiteral("fileSize"), body.value(QStringLiteral("fileSize"))}});
  ctx.store().update(messagesOf(n), id, QJsonObject{{QStringLiteral("attachments"), attachments}});
  return ok(QJsonValue::Null, QStringLiteral("پیوست ثبت شد."));
}

HttpResponse remove(RouteContext& ctx, const ChatNoun& n) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  if (!ownMessage(ctx, n, id)) return failure(404, kNoMessage);
  // Read marks are left alone; one naming the removed id still works as a bound, since list
  // compares ids by order.
  ctx.store().remove(messagesOf(n), id);
  return ok(QJsonValue::Null, QStringLiteral("پیام حذف شد."));
}

HttpResponse read(RouteContext& ctx, const ChatNoun& n) {
  const QJsonObject body = ctx.body();
  const qint64 reserve = asId(body.value(key(n, "ReserveId")));
  HttpResponse refusal;
  if (!chatReserve(ctx, n, reserve, &refusal)) return refusal;
  const qint64 last = asId(body.value(QStringLiteral("lastMessageId")));
  const QString reads = key(n, "_reserve_message_reads");
  // One row per reserve and user, looked up first so that repeated marks update it and do not pile
  // up.
  const auto existing = ctx.store().first(reads, [&](const QJsonObject& r) {
    return asId(r.value(key(n, "ReserveId"))) == reserve && asId(r.value(QStringLiteral("userId"))) == userOf(ctx);
  });
  // The larger id wins, so a late request cannot move the mark back: stored 40 and sent 35 stays
  // 40, sent 52 becomes 52.
  if (existing)
    ctx.store().update(reads, Store::idOf(*existing), QJsonObject{{QStringLiteral("lastMessageId"), std::max(last, asId(existing->value(QStringLiteral("lastMessageId"))))}});
  else
    ctx.store().insert(reads, QJsonObject{{key(n, "ReserveId"), reserve}, {QStringLiteral("userId"), userOf(ctx)}, {QStringLiteral("lastMessageId"), last}});
  return ok();
}

}  // namespace

void registerReserveChatRoutes(const Routes& routes) {
  Router& api = routes.api;
  for (const ChatNoun& noun : kChatNouns) {
    // The handlers outlive this loop; the pointer stays valid because the table has static
    // storage.
    const ChatNoun* n = &noun;
    const QString base = QStringLiteral("/api/") + QLatin1String(n->noun) + QStringLiteral("ReserveMessage");
    api.get(base, [n](RouteContext& ctx) { return list(ctx, *n); });
    api.post(base, [n](RouteContext& ctx) { return post(ctx, *n); });
    api.del(base, [n](RouteContext& ctx) { return remove(ctx, *n); });
    api.post(base + QStringLiteral("Attachment"), [n](RouteContext& ctx) { return attach(ctx, *n); });
    api.put(base + QStringLiteral("Read"), [n](RouteContext& ctx) { return read(ctx, *n); });
  }
}

}  // namespace brivel::backend
