// The chat of one reserve between the provider and the customer, on the back end: pages of
// messages (newest first, or newer than one id), a text, a picture (upload, its address, the
// message, then the attachment; the message is taken back when the attachment fails), the read
// mark, and the signed-in user's id. Paths and JSON keys come from ReserveChatPaths, so every
// panel whose reserves have a chat (the centre's, the clinic's) uses this one implementation.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/network/http/http_types.h"

namespace brivel {

class HttpClient;

// Message types of a reserve chat; any other type is a system line.
inline constexpr int kReserveChatText = 140;
inline constexpr int kReserveChatPicture = 141;
inline constexpr int kReserveChatVoice = 142;

struct ReserveChatPaths {
  QString messages;      // GET (pages), POST (one message), DELETE ("id")
  QString attachments;   // POST
  QString read;          // PUT
  QString picture = QStringLiteral("/api/Common/Picture");
  QString reserveKey;          // the reserve's id in queries and bodies
  QString typeKey;             // the message type's id
  QString typeObjectKey;       // the message type as an object with an "id"
  QString attachmentMessageKey;  // the message's id in an attachment body

  // "/api/<Noun>ReserveMessage", "…Attachment", "…Read" and the keys "<noun>ReserveId",
  // "<noun>ReserveMessageTypeId" … of the role the API calls `noun` ("Companion", "Clinic", "Coach").
  static ReserveChatPaths ofNoun(const QString& noun);
  static ReserveChatPaths companion() { return ofNoun(QStringLiteral("Companion")); }
};

struct ReserveChatMessage {
  qint64 id = 0;
  qint64 senderUserId = 0;
  int typeId = 0;
  QString content;
  std::optional<QDateTime> createDate;  // parseTehranWallClock of the text sent
  QString replyContent;
  QStringList attachments;  // absolute addresses

  bool isBubble() const { return typeId == kReserveChatText || typeId == kReserveChatPicture || typeId == kReserveChatVoice; }
  bool operator==(const ReserveChatMessage&) const = default;

  static ReserveChatMessage fromJson(const QJsonObject& object, const ReserveChatPaths& paths);
};

// What the chat takes from its panel: the picture upload (giving the picture's id; the boarding
// repository's for the centre) and the signed-in user's id (AuthApi's current user).
struct ReserveChatServices {
  std::function<QCoro::Task<int>(QByteArray bytes, QString fileName)> upload;
  std::function<QCoro::Task<qint64>()> currentUserId;
};

class ReserveChatRepository {
 public:
  static constexpr int kPageSize = 30;
  static constexpr int kNewerPageSize = 100;
  // When a request gets no answer; a refusal without a readable text is ApiFailure::fromResponse's own.
  static inline const QString kFallback = QStringLiteral("عملیات چت انجام نشد.");
  static inline const QString kNoPictureUrl = QStringLiteral("آدرس تصویر آپلودشده دریافت نشد.");
  static inline const QString kNoSender = QStringLiteral("کاربر واردشده شناخته نشد.");
  // A picture message the server answered without an id cannot take its picture.
  static inline const QString kPictureNotSent = QStringLiteral("ارسال تصویر انجام نشد.");

  // `client` (normally DioClient's) must outlive the repository and every request it started.
  ReserveChatRepository(HttpClient& client, ReserveChatPaths paths, ReserveChatServices services);

  const ReserveChatPaths& paths() const { return paths_; }

  // Sorted by id ascending whatever order the server used. With `afterMessageId` 100 newer
  // messages oldest first, else 30 newest first (older than `beforeMessageId` when given).
  QCoro::Task<QList<ReserveChatMessage>> load(qint64 reserveId, std::optional<qint64> afterMessageId = std::nullopt,
                                              std::optional<qint64> beforeMessageId = std::nullopt);
  // The new message's id (0 when the reply names none). Refuses a sender id below 1 unsent.
  // Sent once: a lost answer is settled by reading the messages after `lastKnownId` for the
  // sender's own message with this text; a text still unsettled is looked for before it goes again.
  QCoro::Task<qint64> sendText(qint64 reserveId, QString content, qint64 senderUserId, std::optional<qint64> lastKnownId = std::nullopt);
  // A lost answer to the picture message is settled the same way: the sender's own picture
  // message without a picture, found after `lastKnownId`, gets the attachment.
  QCoro::Task<void> sendImage(qint64 reserveId, QByteArray bytes, QString fileName, qint64 senderUserId,
                              std::optional<qint64> lastKnownId = std::nullopt);
  QCoro::Task<void> markRead(qint64 reserveId, qint64 lastMessageId);
  // The signed-in user's id, through the panel's service.
  QCoro::Task<qint64> currentUserId();

  // The page's messages of an unwrapped reply: its "list", or the reply itself as a list.
  static QList<ReserveChatMessage> messagesOf(const QJsonValue& data, const ReserveChatPaths& paths);
  // "photo.final.jpg" → "photo.final.webp"; a name without extension gains ".webp".
  static QString webpName(const QString& fileName);

 private:
  QCoro::Task<QJsonValue> call(QByteArray method, QString path, QJsonValue body = {}, QueryItems query = {});
  // POSTs one message through settledWrite: its id, from the answer or the read-back.
  QCoro::Task<qint64> postMessage(qint64 reserveId, QJsonValue body, QString key, std::optional<qint64> lastKnownId,
                                  std::function<bool(const ReserveChatMessage&)> mine);

  HttpClient& client_;
  // Unsettled messages, each with the last id known when it first went out.
  WriteDoubts doubts_;
  ReserveChatPaths paths_;
  ReserveChatServices services_;
};

}  // namespace brivel
