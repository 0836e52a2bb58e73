// The reserve chat's reader on any answer, under the centre's, the clinic's and the trainer's
// keys: a page of messages (under "list" or as the list itself) and each message on its own.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdlib>

#include "app/core/reserves/data/reserve_chat_repository.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  static const ReserveChatPaths nouns[] = {ReserveChatPaths::companion(), ReserveChatPaths::ofNoun(QStringLiteral("Clinic")),
                                           ReserveChatPaths::ofNoun(QStringLiteral("Coach"))};
  for (const ReserveChatPaths& paths : nouns) {
    for (const QJsonValue& value : *values) {
      const QList<ReserveChatMessage> page = ReserveChatRepository::messagesOf(value, paths);
      // Oldest first, whatever the server's order.
      for (qsizetype i = 1; i < page.size(); ++i)
        if (page[i - 1].id > page[i].id) std::abort();
      if (value.isObject()) {
        const ReserveChatMessage one = ReserveChatMessage::fromJson(value.toObject(), paths);
        for (const QString& url : one.attachments)
          if (url.trimmed().isEmpty()) std::abort();
      }
    }
  }
  return 0;
}
