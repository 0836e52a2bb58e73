// GET "/api/Companion/CompanionDaySchedule": one day of a centre. Each user (the day schedule
// view, the toggle's count) makes its own; it keeps nothing but its client and clock.
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QJsonValue>

#include <optional>

#include "app/features/companion/domain/companion_day_schedule_data.h"

namespace brivel {

class Clock;
class HttpClient;

class CompanionDayScheduleRepository {
 public:
  static inline const QString kPath = QStringLiteral("/api/Companion/CompanionDaySchedule");
  static inline const QString kLoadFailed = QStringLiteral("دریافت برنامه\u200cی روز انجام نشد.");
  static inline const QString kNotMember = QStringLiteral("شما مالک یا عضو تیم این کلینیک نیستید.");

  // `client` must outlive every load; `clock` stamps the answer's arrival (the system's when null).
  explicit CompanionDayScheduleRepository(HttpClient& client, const Clock* clock = nullptr);

  // Without a date or a centre the server chooses them. Fails with StateError (a refusal, 403)
  // or ApiFailure (any other failure of the client).
  QCoro::Task<DaySchedule> load(std::optional<qint64> companionId = std::nullopt, std::optional<QDate> date = std::nullopt,
                                bool includeCancelled = false, bool mineOnly = false);

  // The schedule of a reply's "data"; never fails.
  static DaySchedule parse(const QJsonValue& data, const QDateTime& receivedAt);

 private:
  HttpClient& client_;
  const Clock& clock_;
};

// The number of items of the server's default day, or none on any failure.
QCoro::Task<std::optional<int>> loadTodayScheduleCount(HttpClient* client = nullptr);

}  // namespace brivel
