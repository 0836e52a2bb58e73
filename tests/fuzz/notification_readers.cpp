// The inbox and push readers on any JSON, and the notification route of any text: the router's
// answer is none or an in-app location, never a crash.
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdlib>

#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/notifications/domain/brivel_push_message.h"
#include "app/core/router/app_router.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// No location passes, but an empty text aborts, since it does not start with a slash.
void checkLocation(const std::optional<QString>& location) {
  if (location && !location->startsWith(QLatin1Char('/'))) std::abort();
}

// Reads one object as a push message, an inbox item and an inbox page in turn, whatever its shape.
// The message id and the id of each item kept on the page must be at least 1, even when the object
// carries no usable id.
void readMessage(const QJsonObject& object) {
  const BrivelPushMessage message = BrivelPushMessage::fromMap(object);
  const int id = message.notificationId();
  if (id < 1) std::abort();
  if (message.route()) {
    // The same route is resolved with the last argument both false and true, as either outcome
    // must be an in-app location or none.
    checkLocation(AppRouter::notificationLocation(*message.route(), QStringLiteral("/home"), false));
    checkLocation(AppRouter::notificationLocation(*message.route(), QStringLiteral("/home"), true));
  }
  const BrivelInboxNotification item = BrivelInboxNotification::fromJson(object);
  (void)item.route();
  const BrivelInboxPage page = BrivelInboxPage::fromJson(object);
  for (const BrivelInboxNotification& each : page.items())
    if (each.id() < 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  // Text that fails to parse gives a null document, so this branch is skipped, as it is for a
  // top-level list.
  if (document.isObject()) {
    readMessage(document.object());
    // A payload nested under data is read as a message of its own, one level down only.
    const QJsonValue inner = document.object().value(QStringLiteral("data"));
    if (inner.isObject()) readMessage(inner.toObject());
  }
  // The whole input also serves as a route, whether or not it parsed as JSON; invalid UTF-8
  // becomes replacement characters.
  const QString route = QString::fromUtf8(bytes);
  checkLocation(AppRouter::notificationLocation(route, QStringLiteral("/home"), false));
  checkLocation(AppRouter::notificationLocation(route, QStringLiteral("/clinic/reserves"), true));
  (void)BrivelPushMessage::internalRoute(route);
  (void)AppRouter::firstNumber(route);
  return 0;
}
