// The clients of the seller's express hours and closed days. Each page (or calendar section)
// builds its own instance. Every write is sent once per outcome: after a lost answer or a 5xx
// what the server holds is read back, and a write whose outcome stayed unknown is read again
// before the next send (settled_write.h).
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>

#include "app/core/network/settled_write.h"
#include "app/core/utils/message_error.h"
#include "app/features/store/domain/store_working_hours.h"

namespace brivel {

class HttpClient;

// The back end does not offer the seller's hours yet (404 or 405).
class StoreWorkingHoursNotReady : public MessageError {
 public:
  StoreWorkingHoursNotReady()
      : MessageError(QStringLiteral("ساعت کاری فروشگاه هنوز برای فروشنده روی سرور فعال نشده است؛ فعلاً از طریق پشتیبانی بریول تنظیم می‌شود.")) {}
};

// The sentence a page shows for a failed read or save of the hours.
QString storeWorkingHoursError(std::exception_ptr error);

class StoreWorkingHoursRepository {
 public:
  static inline const QString kPath = QStringLiteral("/api/Seller/StoreWorkingHour");
  static inline const QString kLoadFallback = QStringLiteral("دریافت ساعت کاری انجام نشد.");
  static inline const QString kSaveFallback = QStringLiteral("ذخیرهٔ ساعت کاری انجام نشد.");

  explicit StoreWorkingHoursRepository(HttpClient& client) : client_(client) {}

  // The week as the server holds it, Saturday first.
  QCoro::Task<QList<StoreWorkingDay>> load();
  // Sends the week as a bare list in the order given (empty: no limit). A week that fails
  // validateStoreWeek is refused with its message and nothing is sent.
  QCoro::Task<void> save(QList<StoreWorkingDay> days);
  static std::optional<QString> validate(const QList<StoreWorkingDay>& days) { return validateStoreWeek(days); }

  // The reply's "data" (a map without it as it is); a refusal, a 404/405 or a transport failure
  // as the hours' own failures.
  static QJsonValue unwrap(const QJsonValue& body, const QString& fallback);
  [[noreturn]] static void raise(std::exception_ptr failure, const QString& fallback);

 private:
  QCoro::Task<bool> holds(QList<StoreWorkingDay> days);

  HttpClient& client_;
  WriteDoubts doubts_;
};

// A close or reopen that stopped at a chunk: `applied` dates of the earlier chunks are stored.
class StoreClosedDatesApplyError : public std::exception {
 public:
  StoreClosedDatesApplyError(std::exception_ptr failure, int applied) : failure_(std::move(failure)), applied_(applied) {}
  std::exception_ptr failure() const { return failure_; }
  int applied() const { return applied_; }
  const char* what() const noexcept override { return "closed dates stopped at a chunk"; }

 private:
  std::exception_ptr failure_;
  int applied_;
};

class StoreClosedDatesRepository {
 public:
  static inline const QString kPath = QStringLiteral("/api/Seller/StoreClosedDate");

  explicit StoreClosedDatesRepository(HttpClient& client) : client_(client) {}

  // The closed dates from `from` to `to`, both included, as "yyyy-MM-dd".
  QCoro::Task<QSet<QString>> load(QDate from, QDate to);
  // One PUT per chunk of 31, in the order given, each awaited before the next. The first chunk
  // that fails ends it with StoreClosedDatesApplyError; the chunks before it stay applied.
  QCoro::Task<void> setClosed(QStringList dates, bool closed);

 private:
  QCoro::Task<void> sendChunk(QStringList chunk, bool closed);
  QCoro::Task<bool> holds(QStringList chunk, bool closed);

  HttpClient& client_;
  WriteDoubts doubts_;
};

}  // namespace brivel
