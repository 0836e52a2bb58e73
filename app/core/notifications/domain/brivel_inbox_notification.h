// One item of the signed-in user's notification inbox, and one page of them.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace brivel {

class BrivelInboxNotification {
 public:
  BrivelInboxNotification() = default;
  BrivelInboxNotification(qint64 id, QString title, QString body, bool isRead, std::optional<QString> route = std::nullopt,
                          std::optional<QString> tag = std::nullopt, std::optional<QString> type = std::nullopt,
                          std::optional<QDateTime> createDate = std::nullopt, std::optional<QDateTime> sentDate = std::nullopt);

  // Never fails: odd values fall back to defaults (id 0, title "بریول", unread, no route).
  static BrivelInboxNotification fromJson(const QJsonObject& map);

  qint64 id() const { return id_; }
  const QString& title() const { return title_; }
  const QString& body() const { return body_; }
  bool isRead() const { return isRead_; }
  // An in-app path, with "ntype" in its query for a push type code.
  const std::optional<QString>& route() const { return route_; }
  const std::optional<QString>& tag() const { return tag_; }
  const std::optional<QString>& type() const { return type_; }
  const std::optional<QDateTime>& createDate() const { return createDate_; }
  const std::optional<QDateTime>& sentDate() const { return sentDate_; }

  bool operator==(const BrivelInboxNotification&) const = default;

 private:
  qint64 id_ = 0;
  QString title_;
  QString body_;
  bool isRead_ = false;
  std::optional<QString> route_;
  std::optional<QString> tag_;
  std::optional<QString> type_;
  std::optional<QDateTime> createDate_;
  std::optional<QDateTime> sentDate_;
};

class BrivelInboxPage {
 public:
  BrivelInboxPage() = default;
  BrivelInboxPage(int totalCount, int unreadCount, QList<BrivelInboxNotification> items)
      : totalCount_(totalCount), unreadCount_(unreadCount), items_(std::move(items)) {}

  // Items from "list" only (elements that are objects with an id above 0), in the server's order.
  static BrivelInboxPage fromJson(const QJsonObject& map);

  int totalCount() const { return totalCount_; }
  // The server's count of unread items (of the whole inbox, not only this page).
  int unreadCount() const { return unreadCount_; }
  const QList<BrivelInboxNotification>& items() const { return items_; }

 private:
  int totalCount_ = 0;
  int unreadCount_ = 0;
  QList<BrivelInboxNotification> items_;
};

}  // namespace brivel
