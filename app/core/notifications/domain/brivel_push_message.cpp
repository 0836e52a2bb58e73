#include "app/core/notifications/domain/brivel_push_message.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "app/core/utils/json_read.h"

namespace brivel {

namespace notification_json {

std::optional<QString> text(const QJsonValue& value) {
  const QString t = jsonText(value);  // trimmed; empty for null and the text "null"
  if (t.isEmpty()) return std::nullopt;
  return t;
}

std::optional<QString> textAnyCase(const QJsonObject& map, const QString& key) {
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    if (it.key().compare(key, Qt::CaseInsensitive) != 0) continue;
    if (auto value = text(it.value())) return value;
  }
  return std::nullopt;
}

}  // namespace notification_json

namespace {

using notification_json::textAnyCase;

bool hasBrokenEscape(const QString& text) {
  auto isHex = [](QChar c) { return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); };
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == QLatin1Char('%') && !(i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]))) return true;
  return false;
}

}  // namespace

BrivelPushMessage::BrivelPushMessage(QString title, QString body, std::optional<QString> route, std::optional<QString> tag,
                                     std::optional<QString> serverId)
    : title_(title.trimmed().isEmpty() ? kDefaultTitle : std::move(title)),
      body_(std::move(body)),
      route_(std::move(route)),
      tag_(std::move(tag)),
      serverId_(std::move(serverId)) {}

std::optional<QString> BrivelPushMessage::internalRoute(const std::optional<QString>& raw) {
  if (!raw || raw->isEmpty()) return std::nullopt;
  const QUrl url(*raw, QUrl::TolerantMode);
  if (!url.isValid() || hasBrokenEscape(*raw)) return std::nullopt;
  // External links are never opened from a notification.
  if (!url.scheme().isEmpty() || !url.authority().isEmpty() || raw->startsWith(QLatin1String("//"))) return std::nullopt;
  if (raw->startsWith(QLatin1Char('/'))) return raw;
  return QLatin1Char('/') + *raw;
}

std::optional<QString> BrivelPushMessage::withType(const std::optional<QString>& route, const std::optional<QString>& type) {
  static const QRegularExpression pushType(QStringLiteral("^Push[A-Za-z0-9]+$"));
  const QString code = type.value_or(QString()).trimmed();
  if (!pushType.match(code).hasMatch()) return route;
  QUrl url(route.value_or(QStringLiteral("/")), QUrl::TolerantMode);
  QUrlQuery query(url);
  query.removeAllQueryItems(QStringLiteral("ntype"));
  query.addQueryItem(QStringLiteral("ntype"), code);
  url.setQuery(query);
  return url.toString();
}

BrivelPushMessage BrivelPushMessage::fromMap(const QJsonObject& map) {
  std::optional<QString> raw;
  for (const char* key : {"url", "route", "link", "deepLink"}) {
    raw = textAnyCase(map, QString::fromLatin1(key));
    if (raw) break;
  }
  const std::optional<QString> route = withType(internalRoute(raw), textAnyCase(map, QStringLiteral("type")));
  return BrivelPushMessage(textAnyCase(map, QStringLiteral("title")).value_or(kDefaultTitle),
                           textAnyCase(map, QStringLiteral("body")).value_or(QString()), route,
                           textAnyCase(map, QStringLiteral("tag")), textAnyCase(map, QStringLiteral("notificationId")));
}

int BrivelPushMessage::notificationId() const {
  QString source;
  if (tag_)
    source = *tag_;
  else if (serverId_)
    source = *serverId_;
  else
    source = title_ + QLatin1Char('|') + body_ + QLatin1Char('|') + route_.value_or(QString());
  quint32 h = 0x811C9DC5u;
  for (const QChar c : source) h = ((h ^ quint32(c.unicode())) * 16777619u) & 0x7FFFFFFFu;
  return h == 0 ? 1 : int(h);
}

}  // namespace brivel
