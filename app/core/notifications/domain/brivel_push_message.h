// The content of one desktop toast and of its payload: title, body, an in-app route, a tag and
// the inbox item's id.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivel {

class BrivelPushMessage {
 public:
  static inline const QString kDefaultTitle = QStringLiteral("بریول");

  BrivelPushMessage(QString title, QString body, std::optional<QString> route = std::nullopt,
                    std::optional<QString> tag = std::nullopt, std::optional<QString> serverId = std::nullopt);

  // Keys in any letter case: "title", "body", the route under "url", "route", "link" or
  // "deepLink" (external links give none), "type", "tag", "notificationId".
  static BrivelPushMessage fromMap(const QJsonObject& map);

  // `route` with "ntype" set in its query when `type` is a push type code ("Push" + letters and
  // digits); otherwise `route` unchanged.
  static std::optional<QString> withType(const std::optional<QString>& route, const std::optional<QString>& type);
  // `raw` as an in-app path; none for blank text, external links and text that is no URI.
  static std::optional<QString> internalRoute(const std::optional<QString>& raw);

  const QString& title() const { return title_; }
  const QString& body() const { return body_; }
  const std::optional<QString>& route() const { return route_; }
  const std::optional<QString>& tag() const { return tag_; }
  const std::optional<QString>& serverId() const { return serverId_; }

  // The toast's identifier, 1 … 2,147,483,647: a hash of the tag, else of the server id, else of
  // title|body|route. The same tag always gives the same toast.
  int notificationId() const;

 private:
  QString title_;
  QString body_;
  std::optional<QString> route_;
  std::optional<QString> tag_;
  std::optional<QString> serverId_;
};

namespace notification_json {

// The value's text, trimmed; none when that is empty or "null".
std::optional<QString> text(const QJsonValue& value);
// The first entry of `map` whose key matches `key` without letter case and whose text is usable.
std::optional<QString> textAnyCase(const QJsonObject& map, const QString& key);

}  // namespace notification_json

}  // namespace brivel
