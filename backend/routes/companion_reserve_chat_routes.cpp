// The chat of a centre reserve: pages of messages (newest first, or newer than an id oldest
// first), a new message, its picture attachment, taking a message back and the read mark. The
// sender is the signed-in account: a body naming anyone else is refused with 403. The centre
// reads the chats of its own reserves; an operator account those of the reserves it operates.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace brivel::backend {
namespace {

// Serves the chat of one reserve from two stored collections, the messages and the read marks.
// Listing, posting and marking as read first pass chatMayRead; attaching and deleting go through
// chatOwnMessage, which looks at the message's sender instead of the reserve. A picture takes two
// calls in order: posting answers the new message's id, and the attachment call then sends that
// id. The handlers hold no state between requests, since the account and the clock come from the
// context and the rest from the store.
const QString kChatMessages = QStringLiteral("companion_reserve_messages");
const QString kChatReads = QStringLiteral("companion_reserve_message_reads");
// A reserve may sit in either collection, so chatMayRead looks its id up in both.
const QStringList kChatReserves{QStringLiteral("companion_reserves"), QStringLiteral("companion_reservations")};
const QString kChatNoReserve = QStringLiteral("رزرو پیدا نشد.");
const QString kChatNotSender = QStringLiteral("فرستندهی پیام با حساب واردشده یکی نیست.");
const QString kChatNoMessage = QStringLiteral("پیام پیدا نشد.");

// Accepts an id as a JSON number or as text, so 12 and " 12 " both give 12. A missing, null or
// unreadable value gives 0, which callers treat as no id.
qint64 chatId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

qint64 chatUser(RouteContext& ctx) { return chatId(ctx.account().value(QStringLiteral("userId"))); }

// The centre > 0 test matters because a missing companionId reads as 0 on both sides: without it,
// an account with no centre would match a reserve row that names none.
bool chatMayRead(RouteContext& ctx, qint64 reserveId) {
  // Also catches a missing or unreadable reserve id, which arrives here as 0.
  if (reserveId < 1) return false;
  const qint64 centre = chatId(ctx.account().value(QStringLiteral("companionId")));
  for (const QString& collection : kChatReserves)
    if (const auto row = ctx.store().byId(collection, reserveId); row && centre > 0 && chatId(row->value(QStringLiteral("companionId"))) == centre) return true;
  if (!ctx.account().value(QStringLiteral("operatorOf")).toObject().isEmpty()) return ctx.store().byId(QStringLiteral("operator_reserves"), reserveId).has_value();
  return false;
}

// The fallback covers an absent key as well as text that is no int. A readable but unsuitable
// number such as 0 or -5 comes back as it is, so callers bound it themselves.
int chatQueryInt(RouteContext& ctx, const QString& key, int fallback) {
  bool read = false;
  const int value = ctx.query(key).toInt(&read);
  return read ? value : fallback;
}

HttpResponse chatList(RouteContext& ctx) {
  const qint64 reserve = ctx.query(QStringLiteral("companionReserveId")).toLongLong();
  // An unknown reserve and one the account may not read get the same 404, so the answer does not
  // tell them apart.
  if (!chatMayRead(ctx, reserve)) return failure(404, kChatNoReserve);
  const bool newer = ctx.hasQuery(QStringLiteral("afterMessageId"));
  const qint64 after = ctx.query(QStringLiteral("afterMessageId")).toLongLong();
  const bool older = ctx.hasQuery(QStringLiteral("beforeMessageId"));
  const qint64 before = ctx.query(QStringLiteral("beforeMessageId")).toLongLong();
  // Both bounds are exclusive and can be combined: afterMessageId=10 with beforeMessageId=20 keeps
  // ids 11 to 19.
  QList<QJsonObject> rows = ctx.store().where(kChatMessages, [&](const QJsonObject& m) {
    const qint64 id = Store::idOf(m);
    return chatId(m.value(QStringLiteral("companionReserveId"))) == reserve && (!newer || id > after) && (!older || id < before);
  });
  // The order depends on sortBy alone, not on afterMessageId. A client fetching newer messages
  // oldest first has to send sortBy=2 too; otherwise page 1 starts with the newest.
  const bool ascending = chatQueryInt(ctx, QStringLiteral("sortBy"), 1) == 2;
  std::stable_sort(rows.begin(), rows.end(), [ascending](const QJsonObject& a, const QJsonObject& b) {
    return ascending ? Store::idOf(a) < Store::idOf(b) : Store::idOf(a) > Store::idOf(b);
  });
  const int pageIndex = std::max(1, chatQueryInt(ctx, QStringLiteral("pageIndex"), 1));
  const int pageSize = std::clamp(chatQueryInt(ctx, QStringLiteral("pageSize"), 30), 1, 500);
  QJsonArray list;
  // Widened to 64 bits before multiplying, so a huge pageIndex cannot overflow int. Page 3 of size
  // 30 starts at index 60 and ends at 89; a start past the last row leaves the list empty.
  const qint64 start = qint64(pageIndex - 1) * pageSize;
  for (qint64 i = start; i < std::min<qint64>(rows.size(), start + pageSize); ++i) list.append(rows[i]);
  // totalCount is the number of rows left after the id bounds, before paging, so it is not the
  // length of the whole chat when a bound is given.
  return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("totalCount"), int(rows.size())}});
}

HttpResponse chatPost(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 reserve = chatId(body.value(QStringLiteral("companionReserveId")));
  if (!chatMayRead(ctx, reserve)) return failure(404, kChatNoReserve);
  // Runs after the reserve check, so a wrong sender on an unreadable reserve gets 404, not 403.
  if (chatId(body.value(QStringLiteral("senderUserId"))) != chatUser(ctx)) return failure(403, kChatNotSender);
  // The sender and the time come from the account and the server clock. createDate is local time
  // written without an offset, and attachments starts as an empty array for chatAttach to extend.
  const QJsonObject stored = ctx.store().insert(
      kChatMessages, QJsonObject{{QStringLiteral("companionReserveId"), reserve},
                                 {QStringLiteral("senderUserId"), chatUser(ctx)},
                                 {QStringLiteral("companionReserveMessageTypeId"), body.value(QStringLiteral("companionReserveMessageTypeId"))},
                                 {QStringLiteral("content"), body.value(QStringLiteral("content"))},
                                 {QStringLiteral("createDate"), QDateTime::fromMSecsSinceEpoch(ctx.nowMs()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
                                 {QStringLiteral("attachments"), QJsonArray()}});
  return ok(QJsonObject{{QStringLiteral("id"), stored.value(QStringLiteral("id"))}}, QStringLiteral("پیام ثبت شد."));
}

// The sender's own message, or none.
std::optional<QJsonObject> chatOwnMessage(RouteContext& ctx, qint64 id) {
  const auto row = ctx.store().byId(kChatMessages, id);
  // A missing message and another sender's both give none, which lets the callers answer one 404
  // for the two cases.
  if (!row || chatId(row->value(QStringLiteral("senderUserId"))) != chatUser(ctx)) return std::nullopt;
  return row;
}

HttpResponse chatAttach(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 id = chatId(body.value(QStringLiteral("companionReserveMessageId")));
  auto message = chatOwnMessage(ctx, id);
  if (!message) return failure(404, kChatNoMessage);
  // The array is written back whole, so the earlier attachments have to be read and carried along
  // with the new one.
  QJsonArray attachments = message->value(QStringLiteral("attachments")).toArray();
  attachments.append(QJsonObject{{QStringLiteral("url"), body.value(QStringLiteral("url"))},
                                 {QStringLiteral("thumbnailUrl"), body.value(QStringLiteral("thumbnailUrl"))},
                                 {QStringLiteral("fileName"), body.value(QStringLiteral("fileName"))},
                                 {QStringLiteral("contentType"), body.value(QStringLiteral("contentType"))},
                                 {QStringLiteral("fileSize"), body.value(QStringLiteral("fileSize"))}});
  ctx.store().update(kChatMessages, id, QJsonObject{{QStringLiteral("attachments"), attachments}});
  return ok(QJsonValue::Null, QStringLiteral("پیوست ثبت شد."));
}

HttpResponse chatDelete(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  // The ownership check has to come before the removal, which goes by id alone. Attachment entries
  // live inside the message row and go with it.
  if (!chatOwnMessage(ctx, id)) return failure(404, kChatNoMessage);
  ctx.store().remove(kChatMessages, id);
  return ok(QJsonValue::Null, QStringLiteral("پیام حذف شد."));
}

HttpResponse chatRead(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 reserve = chatId(body.value(QStringLiteral("companionReserveId")));
  if (!chatMayRead(ctx, reserve)) return failure(404, kChatNoReserve);
  const qint64 last = chatId(body.value(QStringLiteral("lastMessageId")));
  // The reserve and the user together identify a mark, so there is one row to move forward for
  // that pair.
  const auto existing = ctx.store().first(kChatReads, [&](const QJsonObject& r) {
    return chatId(r.value(QStringLiteral("companionReserveId"))) == reserve && chatId(r.value(QStringLiteral("userId"))) == chatUser(ctx);
  });
  // Taking the larger id keeps the mark from moving back: with 40 stored, a late request carrying
  // 35 leaves 40. A missing lastMessageId reads as 0 and changes nothing on an existing mark.
  if (existing)
    ctx.store().update(kChatReads, Store::idOf(*existing), QJsonObject{{QStringLiteral("lastMessageId"), std::max(last, chatId(existing->value(QStringLiteral("lastMessageId"))))}});
  else
    ctx.store().insert(kChatReads, QJsonObject{{QStringLiteral("companionReserveId"), reserve}, {QStringLiteral("userId"), chatUser(ctx)}, {QStringLiteral("lastMessageId"), last}});
  return ok();
}

}  // namespace

// Listing, posting and deleting share one path and differ by HTTP method; attachments and read
// marks have paths of their own.
void registerCompanionReserveChatRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.get(QStringLiteral("/api/CompanionReserveMessage"), chatList);
  api.post(QStringLiteral("/api/CompanionReserveMessage"), chatPost);
  api.del(QStringLiteral("/api/CompanionReserveMessage"), chatDelete);
  api.post(QStringLiteral("/api/CompanionReserveMessageAttachment"), chatAttach);
  api.put(QStringLiteral("/api/CompanionReserveMessageRead"), chatRead);
}

}  // namespace brivel::backend
