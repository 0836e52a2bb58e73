// A customer's comment on the seller's store, read tolerantly from one JSON object, and the three
// moderation statuses the seller chooses among.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

#include "app/core/utils/json_bytes.h"

namespace brivel {

struct StoreComment {
  qint64 id = 0;
  std::optional<QString> name;
  std::optional<QString> text;
  qint64 rate = 0;
  std::optional<qint64> statusId;
  std::optional<QString> createDate;
  std::optional<QString> answer;
  qint64 likeCount = 0;
  qint64 disLikeCount = 0;
  std::optional<qint64> storeId;
  std::optional<QString> userFullName;
  std::optional<QString> userMobile;
  std::optional<QString> userEmail;
  std::optional<qint64> userPictureId;
  std::optional<QString> userPictureUrl;
  std::optional<QString> statusLabel;

  static StoreComment parseJson(const QJsonObject& json);
  // The same comment from the reply's bytes (json_bytes.h).
  static StoreComment parseJson(const JsonBytesObject& json);
  // Status id and title, in the order the page shows them: pending, accepted, rejected.
  static const QList<QPair<int, QString>>& commentStatusLabels();

  // The name a card shows: the user's full name, else the comment's name, else "کاربر بریول".
  QString displayName() const;
  // An answer that is not blank once trimmed.
  bool hasAnswer() const { return answer && !answer->trimmed().isEmpty(); }
  QString toString() const;
  friend bool operator==(const StoreComment&, const StoreComment&) = default;
};

size_t qHash(const StoreComment& comment, size_t seed = 0);

// Newest first (by id, falling), ties kept in the order read. The records are moved once each:
// sorting the records themselves moves each many times, and a record is large.
void sortStoreCommentsNewestFirst(QList<StoreComment>& comments);

// Where a list reply keeps its comment objects: "data" as a list, or its "list" (else "items")
// when it is an object, else the body's own "list" (else "items"); elements that are not objects
// are left out.
QList<QJsonObject> storeCommentRows(const QJsonValue& body);
// The same rows from the reply's bytes.
QList<JsonBytesObject> storeCommentRows(const JsonBytesValue& body);

// The picture address of a picture reply: "url", else "path", else "filePath", inside a non-empty
// "data" object or at the top level; none when blank.
std::optional<QString> storeCommentPicturePath(const QJsonValue& body);

}  // namespace brivel
