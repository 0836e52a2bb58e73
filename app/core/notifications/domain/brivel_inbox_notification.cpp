/*
 * Builds inbox pages from the server's JSON and tolerates incomplete data. Small readers give each
 * field a fallback, BrivelInboxNotification::fromJson() assembles an item from them, and
 * BrivelInboxPage::fromJson() keeps the items that have a usable id.
 */
#include "app/core/notifications/domain/brivel_inbox_notification.h"

#include <QJsonArray>

#include "app/core/notifications/domain/brivel_push_message.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

qint64 integerAt(const QJsonObject& map, const char* key) {
  // A missing or unreadable number becomes 0, which the page later treats as no id.
  return jsonInteger(map.value(QLatin1StringView(key))).value_or(0);
}

// A flag is true only as the boolean true or as a text that reads "true"; the number 1 is not.
bool booleanAt(const QJsonObject& map, const char* key) {
  // " TRUE " as text counts as true; a missing value, null or the text "1" gives false.
  const QJsonValue value = map.value(QLatin1StringView(key));
  if (value.isBool()) return value.toBool();
  return value.isString() && value.toString().trimmed().toLower() == QLatin1String("true");
}

std::optional<QString> textAt(const QJsonObject& map, const char* key) {
  return notification_json::text(map.value(QLatin1StringView(key)));
}

std::optional<QDateTime> dateAt(const QJsonObject& map, const char* key) {
  const std::optional<QString> text = textAt(map, key);
  if (!text) return std::nullopt;
  // An unreadable date becomes nullopt, so callers never meet an engaged optional with an invalid
  // QDateTime.
  const QDateTime parsed = parseTehranWallClock(*text);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

}  // namespace

BrivelInboxNotification::BrivelInboxNotification(qint64 id, QString title, QString body, bool isRead,
                                                 std::optional<QString> route, std::optional<QString> tag,
                                                 std::optional<QString> type, std::optional<QDateTime> createDate,
                                                 std::optional<QDateTime> sentDate)
    : id_(id),
      title_(std::move(title)),
      body_(std::move(body)),
      isRead_(isRead),
      route_(std::move(route)),
      tag_(std::move(tag)),
      type_(std::move(type)),
      createDate_(std::move(createDate)),
      sentDate_(std::move(sentDate)) {}

BrivelInboxNotification BrivelInboxNotification::fromJson(const QJsonObject& map) {
  // Title, body and route are read by the push message's own parser, so an inbox item and a
  // clicked toast follow the same rules for them.
  const BrivelPushMessage message = BrivelPushMessage::fromMap(map);
  return BrivelInboxNotification(integerAt(map, "id"), message.title(), message.body(), booleanAt(map, "isRead"),
                                 message.route(), textAt(map, "tag"), textAt(map, "type"), dateAt(map, "createDate"),
                                 dateAt(map, "sentDate"));
}

BrivelInboxPage BrivelInboxPage::fromJson(const QJsonObject& map) {
  QList<BrivelInboxNotification> items;
  const QJsonValue list = map.value(QLatin1String("list"));
  if (list.isArray()) {
    // The array is held as a named const, so the loop reads it without detaching a copy.
    for (const QJsonArray jsonList = list.toArray(); const QJsonValue& element : jsonList) {
      if (!element.isObject()) continue;
      BrivelInboxNotification item = BrivelInboxNotification::fromJson(element.toObject());
      // An item without a positive id is dropped. The seen store skips such ids, so the item would
      // count as fresh at every poll, and markRead() would send nothing for it.
      if (item.id() > 0) items.append(std::move(item));
    }
  }
  // Both counts are the server's own and can differ from the number of items kept; a missing count
  // becomes 0.
  return BrivelInboxPage(int(integerAt(map, "totalCount")), int(integerAt(map, "unreadCount")), std::move(items));
}

}  // namespace brivel
