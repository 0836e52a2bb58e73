// The client of the store's customer comments: every page of them (20 at most), the commenters'
// pictures looked up once per picture id for the repository's life, and the seller's answer
// with its moderation status. The answer is sent once per outcome: after a lost answer or a 5xx
// the comments are read back, and one still in doubt is read again before the next send.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/store/domain/store_comment.h"

namespace brivel {

class HttpClient;

// One picture look-up that comments of the same user wait on together.
class StoreCommentPictureLookup : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  std::optional<QString> url;

 Q_SIGNALS:
  void finished();
};

class StoreCommentRepository {
 public:
  static inline const QString kPath = QStringLiteral("/api/Seller/StoreComment");
  static constexpr int kPageSize = 100;
  static constexpr int kMaxPages = 20;

  // `fileHost` empty: the application's file host.
  explicit StoreCommentRepository(HttpClient& client, QUrl fileHost = {});

  // Highest id first, with the pictures that were found.
  QCoro::Task<QList<StoreComment>> getComments();
  QCoro::Task<void> updateComment(qint64 id, int statusId, QString answer);
  // The picture requests this repository has started.
  int pictureRequests() const { return int(pictures_.size()); }

 private:
  QCoro::Task<bool> holds(qint64 id, int statusId, QString answer);

  HttpClient& client_;
  QUrl fileHost_;
  QHash<qint64, std::shared_ptr<StoreCommentPictureLookup>> pictures_;
  WriteDoubts doubts_;
};

}  // namespace brivel
