// The state of one reserve chat: the shown messages (oldest first, one per id), the signed-in
// user, the first load and its error, older pages, a 5 s poll for newer messages, one send at a
// time (text or picture) and the read mark up to the customer's last message.
//
// Nothing polls and nothing is marked read before a first load succeeded (until then the user id
// is unknown, so every message would count as the customer's). A send that reached the server
// reports success even when the reload after it fails; the next poll shows the message. The
// reload after a send merges the newest page by id (fresh copies win), so older pages already
// read stay shown and reachable.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/core/reserves/data/reserve_chat_repository.h"

namespace brivel {

class Timer;
class TimerSource;

// How the list changed, so the view keeps its place: the whole list, new messages at the end,
// older ones above, or copies refreshed and new ones merged in.
enum class ReserveChatChange { replaced, appended, prepended, merged };

class ReserveChatModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPollSeconds = 5;
  static inline const QString kLoadFailed = QStringLiteral("دریافت گفتگو انجام نشد.");
  static inline const QString kSendFailed = QStringLiteral("ارسال پیام انجام نشد.");
  static inline const QString kPictureFailed = QStringLiteral("ارسال تصویر انجام نشد.");
  static inline const QString kOlderFailed = QStringLiteral("دریافت پیام\u200cهای قدیمیتر انجام نشد.");

  // The poll timer comes from `timers` (Qt's when null); start() begins the first load and it.
  ReserveChatModel(std::shared_ptr<ReserveChatRepository> repository, qint64 reserveId, TimerSource* timers = nullptr, QObject* parent = nullptr);
  ~ReserveChatModel() override;

  qint64 reserveId() const { return reserveId_; }
  const QList<ReserveChatMessage>& messages() const { return messages_; }
  qint64 myUserId() const { return myUserId_; }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  bool sending() const { return sending_; }
  bool hasMore() const { return hasMore_; }
  bool loadingOlder() const { return loadingOlder_; }
  const std::optional<QString>& error() const { return error_; }
  bool polling() const;
  bool isMine(const ReserveChatMessage& message) const { return myUserId_ > 0 && message.senderUserId == myUserId_; }
  // The id of the last read mark sent; 0 before any.
  qint64 lastMarked() const { return lastMarked_; }

  void start();
  void stop();

  QCoro::Task<void> load();
  QCoro::Task<void> refresh();
  // None when it went out; else the error toast's text. Nothing is sent while sending or with an
  // empty text (none then too).
  QCoro::Task<std::optional<QString>> send(QString text);
  QCoro::Task<std::optional<QString>> sendImage(QByteArray bytes, QString fileName);
  QCoro::Task<std::optional<QString>> loadOlder();

 Q_SIGNALS:
  void changed();
  void messagesChanged(ReserveChatChange change, int count);
  // A text reached the server (the composer may be cleared).
  void sent();

 private:
  // One write at a time (the text, or without one the picture), then the newest page again; the
  // error text when it failed.
  QCoro::Task<std::optional<QString>> deliver(QString text, QByteArray bytes, QString fileName);
  QCoro::Task<void> afterSend();
  void markRead();
  void merge(const QList<ReserveChatMessage>& fresh);

  std::shared_ptr<ReserveChatRepository> repository_;
  qint64 reserveId_;
  QPointer<Timer> poll_;
  QList<ReserveChatMessage> messages_;
  qint64 myUserId_ = 0;
  bool loading_ = true;
  bool loaded_ = false;
  bool sending_ = false;
  bool hasMore_ = false;
  bool loadingOlder_ = false;
  bool refreshing_ = false;
  std::optional<QString> error_;
  qint64 lastMarked_ = 0;
  int loadGeneration_ = 0;
};

}  // namespace brivel
