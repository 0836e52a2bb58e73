/*
 * Reads and writes the chat of a reserve over HTTP, with one repository serving several kinds of
 * reserve through the paths and JSON keys in ReserveChatPaths. Reads, attachments, deletes and
 * read marks go through call(), which unwraps the reply and turns failures into the chat's errors.
 * New messages go through postMessage instead, which can find out whether a post with a lost
 * answer arrived. An image takes several requests in a fixed order: upload, look up its URL, post
 * an empty picture message, attach the picture, and delete the message again if attaching fails.
 */
#include "app/core/reserves/data/reserve_chat_repository.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

// A value that is no whole number becomes 0, which the send methods treat as no id.
qint64 chatInteger(const QJsonValue& value) { return jsonInteger(value).value_or(0); }

// A transport failure as the chat's sentence; anything else as raised. A plain function: g++ 12
// corrupts a coroutine that throws inside a catch handler.
[[noreturn]] void chatRaise(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    throw ApiFailure::fromDio(error, ReserveChatRepository::kFallback);
  }
}

// Always asks for page 1: the position in the chat moves by message id, not by page number. With
// `after` the page size and the sort value both change; `after` and `before` are sent
// independently of each other.
QueryItems chatPageQuery(const ReserveChatPaths& paths, qint64 reserveId, std::optional<qint64> after, std::optional<qint64> before) {
  QueryItems query{{paths.reserveKey, QString::number(reserveId)},
                   {QStringLiteral("pageIndex"), QStringLiteral("1")},
                   {QStringLiteral("pageSize"), QString::number(after ? ReserveChatRepository::kNewerPageSize : ReserveChatRepository::kPageSize)},
                   {QStringLiteral("sortBy"), after ? QStringLiteral("2") : QStringLiteral("1")}};
  if (after) query.append({QStringLiteral("afterMessageId"), QString::number(*after)});
  if (before) query.append({QStringLiteral("beforeMessageId"), QString::number(*before)});
  return query;
}

// The reserve and type keys vary with the kind of reserve, the other two are fixed. A picture
// message passes null as its content.
QJsonObject chatMessageBody(const ReserveChatPaths& paths, qint64 reserveId, qint64 sender, int type, const QJsonValue& content) {
  return QJsonObject{{paths.reserveKey, reserveId}, {QStringLiteral("senderUserId"), sender}, {paths.typeKey, type}, {QStringLiteral("content"), content}};
}

// Describes the file as WebP whatever name it came with, so the extension is changed to agree with
// the content type.
QJsonObject chatAttachmentBody(const ReserveChatPaths& paths, qint64 messageId, const QString& url, const QString& fileName, qint64 size) {
  return QJsonObject{{paths.attachmentMessageKey, messageId},
                     {QStringLiteral("url"), url},
                     {QStringLiteral("thumbnailUrl"), QJsonValue::Null},
                     {QStringLiteral("fileName"), ReserveChatRepository::webpName(fileName)},
                     {QStringLiteral("contentType"), QStringLiteral("image/webp")},
                     {QStringLiteral("fileSize"), size},
                     {QStringLiteral("order"), 0}};
}

}  // namespace

// Derives names from a capitalized noun: "Clinic" gives "/api/ClinicReserveMessage" for the
// messages and "clinicReserveId" as the reserve key. Only the first letter is lowered, the rest
// keeps its case. `picture` is not set here, though sendImage uses it.
ReserveChatPaths ReserveChatPaths::ofNoun(const QString& noun) {
  const QString key = noun.left(1).toLower() + noun.mid(1);
  ReserveChatPaths paths;
  paths.messages = QStringLiteral("/api/") + noun + QStringLiteral("ReserveMessage");
  paths.attachments = paths.messages + QStringLiteral("Attachment");
  paths.read = paths.messages + QStringLiteral("Read");
  paths.reserveKey = key + QStringLiteral("ReserveId");
  paths.typeKey = key + QStringLiteral("ReserveMessageTypeId");
  paths.typeObjectKey = key + QStringLiteral("ReserveMessageType");
  paths.attachmentMessageKey = key + QStringLiteral("ReserveMessageId");
  return paths;
}

// Tolerates missing or mistyped fields: ids fall back to 0 and texts to empty, so one odd message
// does not make the whole list fail.
ReserveChatMessage ReserveChatMessage::fromJson(const QJsonObject& o, const ReserveChatPaths& paths) {
  ReserveChatMessage m;
  m.id = chatInteger(o.value(QLatin1String("id")));
  m.senderUserId = chatInteger(o.value(QLatin1String("senderUserId")));
  QJsonValue type = o.value(paths.typeKey);
  // The type comes either as a plain id or as an object holding one; the object is read only when
  // the plain id is absent or null.
  if (type.isNull() || type.isUndefined()) type = o.value(paths.typeObjectKey).toObject().value(QLatin1String("id"));
  // Out-of-range numbers are no type the chat knows: a system line.
  const qint64 typeId = chatInteger(type);
  m.typeId = typeId >= 0 && typeId <= 100000 ? int(typeId) : 0;
  const QJsonValue content = o.value(QLatin1String("content"));
  // A number or boolean is turned into its text; null, arrays and objects leave the content empty.
  m.content = content.isString() ? content.toString() : (content.isDouble() || content.isBool() ? jsonText(content) : QString());
  // An unreadable date leaves createDate at its default instead of storing an invalid one.
  if (const QDateTime at = parseTehranWallClock(o.value(QLatin1String("createDate"))); at.isValid()) m.createDate = at;
  const QJsonValue reply = o.value(QLatin1String("replyToMessage")).toObject().value(QLatin1String("content"));
  m.replyContent = reply.isString() ? reply.toString() : QString();
  for (const QJsonArray jsonList = o.value(QLatin1String("attachments")).toArray(); const QJsonValue& element : jsonList) {
    if (!element.isObject()) continue;
    const QJsonObject a = element.toObject();
    QString path = jsonText(a.value(QLatin1String("url")));
    // The thumbnail stands in only when the full picture has no URL. An attachment for which
    // fileUrl gives nothing is skipped.
    if (path.isEmpty()) path = jsonText(a.value(QLatin1String("thumbnailUrl")));
    if (const std::optional<QString> url = DioClient::fileUrl(path)) m.attachments.append(*url);
  }
  return m;
}

ReserveChatRepository::ReserveChatRepository(HttpClient& client, ReserveChatPaths paths, ReserveChatServices services)
    : client_(client), paths_(std::move(paths)), services_(std::move(services)) {}

// Replaces the extension: "scan.jpg" becomes "scan.webp". A dot counts only after the last slash
// and not as the first character of the name, so "a.b/photo" becomes "a.b/photo.webp" and ".jpg"
// becomes ".jpg.webp".
QString ReserveChatRepository::webpName(const QString& fileName) {
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  const int slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
  const QString stem = dot > slash + 1 ? fileName.left(dot) : fileName;
  return stem + QStringLiteral(".webp");
}

// Accepts a bare array or an object with "list"; any other shape gives no messages. The result is
// in ascending id order whatever order the server used, and messages with equal ids keep their
// received order.
QList<ReserveChatMessage> ReserveChatRepository::messagesOf(const QJsonValue& data, const ReserveChatPaths& paths) {
  const QJsonArray list = data.isArray() ? data.toArray() : data.toObject().value(QLatin1String("list")).toArray();
  QList<ReserveChatMessage> messages;
  messages.reserve(list.size());
  for (const QJsonValue& element : list)
    if (element.isObject()) messages.append(ReserveChatMessage::fromJson(element.toObject(), paths));
  std::stable_sort(messages.begin(), messages.end(), [](const ReserveChatMessage& a, const ReserveChatMessage& b) { return a.id < b.id; });
  return messages;
}

// Sends one request and returns the reply's "data", or the whole body when "data" is missing or
// null. Any method other than GET, POST and PUT is sent as a DELETE, and a body given with GET or
// DELETE is not used.
QCoro::Task<QJsonValue> ReserveChatRepository::call(QByteArray method, QString path, QJsonValue body, QueryItems items) {
  HttpResponse response;
  std::exception_ptr failure;
  try {
    if (method == "GET")
      response = co_await client_.get(path, items);
    else if (method == "POST")
      response = co_await client_.post(path, body, items);
    else if (method == "PUT")
      response = co_await client_.put(path, body, items);
    else
      response = co_await client_.del(path, {}, items);
  } catch (...) {
    // Only stored here and raised after the handler has ended, as chatRaise's comment requires.
    failure = std::current_exception();
  }
  if (failure) chatRaise(failure);
  const QJsonObject object = response.data.toObject();
  // A request can succeed at the HTTP level and still be refused in its body; only an explicit
  // false counts, so a reply without "isSuccess" passes.
  if (response.data.isObject() && object.value(QLatin1String("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(response);
  if (response.data.isObject()) {
    const QJsonValue data = object.value(QLatin1String("data"));
    if (!data.isNull() && !data.isUndefined()) co_return data;
  }
  co_return response.data;
}

QCoro::Task<QList<ReserveChatMessage>> ReserveChatRepository::load(qint64 reserveId, std::optional<qint64> afterMessageId,
                                                                   std::optional<qint64> beforeMessageId) {
  const QueryItems query = chatPageQuery(paths_, reserveId, afterMessageId, beforeMessageId);
  const QJsonValue data = co_await call("GET", paths_.messages, QJsonValue(), query);
  co_return messagesOf(data, paths_);
}

// Posts a message and returns its id, or 0 when the reply holds none. `key` identifies the write
// across tries, and `mine` recognizes the message in the chat, so that a retry can find the
// earlier post instead of adding a second one. Transport failures and refusals are thrown.
QCoro::Task<qint64> ReserveChatRepository::postMessage(qint64 reserveId, QJsonValue body, QString key, std::optional<qint64> lastKnownId,
                                                       std::function<bool(const ReserveChatMessage&)> mine) {
  // A retry looks after the same id as the try whose answer was lost.
  if (doubts_.contains(key)) {
    const QVariant first = doubts_.memo(key);
    // An invalid memo means the first try knew no message id; the retry then searches without a
    // lower bound too, even if its caller knows an id by now.
    lastKnownId = first.isValid() ? std::optional<qint64>(first.toLongLong()) : std::nullopt;
  }
  HttpClient& client = client_;
  const QString path = paths_.messages;
  qint64 found = 0;
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<QCoro::Task<bool>()> holds = [this, reserveId, lastKnownId, &mine, &found]() -> QCoro::Task<bool> {
    const QList<ReserveChatMessage> after = co_await load(reserveId, lastKnownId);
    for (const ReserveChatMessage& m : after)
      if ((!lastKnownId || m.id > *lastKnownId) && mine(m)) {
        found = m.id;
        co_return true;
      }
    co_return false;
  };
  std::function<QCoro::Task<HttpResponse>()> send = [&client, path, body]() { return client.post(path, body); };
  // Stores the starting id with the key, as the memo that a later try reads at the top.
  SettledWriteDoubt doubt{&doubts_, key, lastKnownId ? QVariant(*lastKnownId) : QVariant()};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settledWrite(std::move(send), std::move(holds), std::move(doubt));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) chatRaise(failure);
  // Without a response the id is the one `holds` noted.
  if (!response) co_return found;
  const QJsonObject object = response->data.toObject();
  if (response->data.isObject() && object.value(QLatin1String("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(*response);
  const QJsonValue data = object.value(QLatin1String("data"));
  // The id is read from "data" when that is an object, otherwise from the top level of the body.
  co_return data.isObject() ? chatInteger(data.toObject().value(QLatin1String("id"))) : chatInteger(object.value(QLatin1String("id")));
}

// Sends a text and returns the new message's id. A retry must repeat the same reserve and content,
// since together they form the key under which a doubtful send is remembered.
QCoro::Task<qint64> ReserveChatRepository::sendText(qint64 reserveId, QString content, qint64 senderUserId, std::optional<qint64> lastKnownId) {
  // The server takes the sender from the session; an unknown sender is never sent as 0.
  if (senderUserId < 1) throw StateError(kNoSender);
  const QJsonValue body(chatMessageBody(paths_, reserveId, senderUserId, kReserveChatText, content));
  // Named: g++ 12 destroys a closure made inside a co_await expression twice.
  std::function<bool(const ReserveChatMessage&)> mine = [senderUserId, content](const ReserveChatMessage& m) {
    return m.senderUserId == senderUserId && m.typeId == kReserveChatText && m.content == content;
  };
  const QString key = QString::number(reserveId) + QStringLiteral("/text/") + content;
  co_return co_await postMessage(reserveId, body, key, lastKnownId, std::move(mine));
}

QCoro::Task<void> ReserveChatRepository::sendImage(qint64 reserveId, QByteArray bytes, QString fileName, qint64 senderUserId,
                                                   std::optional<qint64> lastKnownId) {
  if (senderUserId < 1) throw StateError(kNoSender);
  // Upload and URL lookup come before the message is posted, so a failure in either leaves nothing
  // in the chat.
  const int pictureId = co_await services_.upload(bytes, fileName);
  const QJsonValue picture = co_await call("GET", paths_.picture + QLatin1Char('/') + QString::number(pictureId));
  const QString url = picture.isObject() ? picture.toObject().value(QLatin1String("url")).toString().trimmed() : QString();
  // The text "null" counts as a missing URL too; attaching it would give a message with a broken
  // picture.
  if (url.isEmpty() || url == QLatin1String("null")) throw ApiFailure(kNoPictureUrl, QStringLiteral("GET"), paths_.picture);
  const QJsonValue messageBody(chatMessageBody(paths_, reserveId, senderUserId, kReserveChatPicture, QJsonValue::Null));
  // An own picture message with no picture yet is the one whose answer was lost.
  std::function<bool(const ReserveChatMessage&)> mine = [senderUserId](const ReserveChatMessage& m) {
    return m.senderUserId == senderUserId && m.typeId == kReserveChatPicture && m.attachments.isEmpty();
  };
  // The posted body holds nothing that tells one picture from another, so the key names only the
  // reserve.
  const QString key = QString::number(reserveId) + QStringLiteral("/picture");
  const qint64 messageId = co_await postMessage(reserveId, messageBody, key, lastKnownId, std::move(mine));
  // Attached to message 0 the picture would go nowhere and leave an empty picture message.
  if (messageId < 1) throw StateError(kPictureNotSent);
  const QJsonValue attachment(chatAttachmentBody(paths_, messageId, url, fileName, bytes.size()));
  std::exception_ptr failed;
  try {
    co_await call("POST", paths_.attachments, attachment);
  } catch (...) {
    // The failure is kept because C++ allows no co_await inside a catch handler, and the cleanup
    // below has to await a request.
    failed = std::current_exception();
  }
  if (!failed) co_return;
  // No picture message without its picture stays behind.
  if (messageId > 0) {
    const QueryItems query{{QStringLiteral("id"), QString::number(messageId)}};
    // A failed delete is swallowed, so the caller gets the attachment's failure, the reason the
    // image was not sent, and not the cleanup's.
    try {
      co_await call("DELETE", paths_.messages, QJsonValue(), query);
    } catch (...) {
    }
  }
  std::rethrow_exception(failed);
}

// Reports one message id as the last one read; the reply is ignored, but a refusal or transport
// failure is thrown by call().
QCoro::Task<void> ReserveChatRepository::markRead(qint64 reserveId, qint64 lastMessageId) {
  const QJsonValue body(QJsonObject{{paths_.reserveKey, reserveId}, {QStringLiteral("lastMessageId"), lastMessageId}});
  co_await call("PUT", paths_.read, body);
}

// Gives 0 when no user lookup was supplied; sendText and sendImage refuse that value with a
// StateError.
QCoro::Task<qint64> ReserveChatRepository::currentUserId() {
  if (!services_.currentUserId) co_return 0;
  co_return co_await services_.currentUserId();
}

}  // namespace brivel
