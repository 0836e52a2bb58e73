// Every reader of the back end's dates against the one table: whichever panel reads a date, a
// text without a zone is Tehran's wall clock as written and a text with one is that instant, held
// so that date() and time() read Tehran time (the tests run on a machine set to UTC).
#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>

#include "app/core/finance/bank_card_service.h"
#include "app/core/notifications/domain/brivel_inbox_notification.h"
#include "app/core/reserves/data/reserve_chat_repository.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/companion/domain/companion_json.h"
#include "app/features/companion/domain/companion_school_settlement.h"
#include "app/features/finance/data/finance_repository.h"
#include "tests/support/tehran_date_cases.h"

namespace brivel {
namespace {

QJsonObject with(const char* key, const QString& text) { return QJsonObject{{QLatin1String(key), text}}; }

QDateTime orNothing(const std::optional<QDateTime>& at) { return at.value_or(QDateTime()); }

struct Reader {
  const char* name;
  std::function<QDateTime(const QString&)> read;
};

TEST(DateReaders, EveryReaderFollowsTheTehranRule) {
  const QDateTime receivedAt(QDate(2030, 1, 1), QTime(9, 0), Qt::UTC);
  const Reader readers[] = {
      {"bank card", [](const QString& t) { return orNothing(BankCardService::toCard(with("createDate", t)).createDate); }},
      {"settlement", [](const QString& t) { return orNothing(BankCardService::toSettlement(with("createDate", t)).date); }},
      {"seller order", [](const QString& t) { return orNothing(FinanceRepository::toTransaction(with("orderDate", t)).date); }},
      {"reserve chat",
       [](const QString& t) { return orNothing(ReserveChatMessage::fromJson(with("createDate", t), ReserveChatPaths::companion()).createDate); }},
      {"day schedule's server now",
       [&](const QString& t) { return orNothing(CompanionDayScheduleRepository::parse(with("serverNow", t), receivedAt).serverNow); }},
      {"day schedule's day",
       [&](const QString& t) {
         const QDateTime day = CompanionDayScheduleRepository::parse(with("date", t), receivedAt).date;
         return day == receivedAt ? QDateTime() : day;  // no day: the day it was received
       }},
      {"inbox", [](const QString& t) {
         QJsonObject row = with("createDate", t);
         row.insert(QStringLiteral("id"), 1);
         return orNothing(BrivelInboxNotification::fromJson(row).createDate());
       }},
      {"school settlement", [](const QString& t) { return orNothing(SchoolSettlement::fromJson(with("createDate", t)).createDate); }},
      {"centre", [](const QString& t) { return companion_json::dateTime(t); }},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    for (const test::TehranDateCase& c : test::kTehranDateCases) {
      const QDateTime at = reader.read(QString::fromUtf8(c.text));
      EXPECT_EQ(at.isValid(), c.tehran != nullptr) << c.text;
      if (!at.isValid()) continue;
      EXPECT_EQ(at, test::tehranInstant(c)) << c.text;
      // Read directly, the value's own day and time are Tehran's.
      EXPECT_EQ(at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), test::expectedWallText(c)) << c.text;
    }
  }
  for (const test::TehranDateCase& c : test::kTehranDateCases)
    EXPECT_EQ(companion_json::writtenDay(QString::fromUtf8(c.text)), test::tehranInstant(c).toOffsetFromUtc(12600).date()) << c.text;
}

}  // namespace
}  // namespace brivel
