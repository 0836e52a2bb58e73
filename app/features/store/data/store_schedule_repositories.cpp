/*
 * Loads and writes the seller's weekly hours and closed days over HTTP. A write builds its JSON
 * body, then hands settledWrite two closures, one that sends it and one that reads the server back
 * through load() and compares, plus a doubt entry in the repository's doubts_, which successive
 * writes on one instance share. Exceptions caught around an await are kept and raised again after
 * the handler, and a reply that arrives normally is still checked for a refusal in its body.
 */
#include "app/features/store/data/store_schedule_repositories.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/state_error.h"
#include "app/features/store/domain/store_closed_dates.h"

namespace brivel {

namespace {

// Compares two weeks regardless of the order of their days: days 2, 0 and days 0, 2 both become 0,
// 2. The lists are taken by value, so sorting leaves the callers' order alone.
bool sameWeek(QList<StoreWorkingDay> a, QList<StoreWorkingDay> b) {
  const auto byDay = [](const StoreWorkingDay& x, const StoreWorkingDay& y) { return x.dayOfWeek < y.dayOfWeek; };
  std::sort(a.begin(), a.end(), byDay);
  std::sort(b.begin(), b.end(), byDay);
  return a == b;
}

}  // namespace

// Rethrows the error to pick a sentence by its type. A null error, an unlisted type, or an
// ApiFailure with an empty message falls out of the try block to the default text.
QString storeWorkingHoursError(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const StoreWorkingHoursNotReady& e) {
    return e.message();
  } catch (const StateError& e) {
    return e.message();
  } catch (const ApiFailure& e) {
    if (!e.message().isEmpty()) return e.message();
  } catch (...) {
  }
  return kDefaultErrorFallback;
}

QJsonValue StoreWorkingHoursRepository::unwrap(const QJsonValue& body, const QString& fallback) {
  if (!body.isObject()) return body;
  const QJsonObject map = body.toObject();
  // Only a literal false refuses; a missing isSuccess reads as undefined and passes.
  if (map.value(QLatin1StringView("isSuccess")) == QJsonValue(false))
    throw StateError(ApiFailure::messageFromBody(body).value_or(fallback));
  // Tests for the key rather than its value, so a "data" that is null is returned as null, not
  // replaced by the whole body.
  return map.contains(QLatin1StringView("data")) ? map.value(QLatin1StringView("data")) : body;
}

// Translates HttpError alone; another type, such as a StateError, leaves the rethrow unchanged.
// `failure` must not be null, since rethrowing a null exception_ptr is undefined.
void StoreWorkingHoursRepository::raise(std::exception_ptr failure, const QString& fallback) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    const std::optional<int> status = error.statusCode();
    if (status == 404 || status == 405) throw StoreWorkingHoursNotReady();
    throw ApiFailure::fromDio(error, fallback);
  }
}

QCoro::Task<QList<StoreWorkingDay>> StoreWorkingHoursRepository::load() {
  HttpClient& client = client_;
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await client.get(kPath);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raise(failure, kLoadFallback);
  // The response is set here, because a get that threw has already left through raise().
  co_return readStoreWeek(unwrap(response->data, kLoadFallback));
}

QCoro::Task<bool> StoreWorkingHoursRepository::holds(QList<StoreWorkingDay> days) {
  // A failed read leaves as an exception, not as false, so "could not look" stays distinct from
  // "not stored".
  const QList<StoreWorkingDay> held = co_await load();
  co_return sameWeek(held, days);
}

QCoro::Task<void> StoreWorkingHoursRepository::save(QList<StoreWorkingDay> days) {
  if (const std::optional<QString> message = validateStoreWeek(days)) throw StateError(*message);
  QJsonArray body;
  for (const StoreWorkingDay& day : days) body.append(day.toJson());
  HttpClient& client = client_;
  // Both closures own copies of the data, so a send and a later comparison work on the same week.
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.put(kPath, QJsonValue(body)); };
  std::function<QCoro::Task<bool>()> held = [this, days]() { return holds(days); };
  // Built before the await: g++ 12 destroys a temporary of a co_await expression twice.
  SettledWriteDoubt doubt{&doubts_, QStringLiteral("week")};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settledWrite(std::move(send), std::move(held), doubt);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) raise(failure, kSaveFallback);
  // Without a response there is no body to judge and the save counts as done. Otherwise unwrap is
  // called just for its throw on a refusal.
  if (response) (void)unwrap(response->data, kSaveFallback);
}

QCoro::Task<QSet<QString>> StoreClosedDatesRepository::load(QDate from, QDate to) {
  HttpClient& client = client_;
  const QueryItems query{{QStringLiteral("from"), closedDateKey(from)}, {QStringLiteral("to"), closedDateKey(to)}};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await client.get(kPath, query);
  } catch (const HttpError& error) {
    failure = std::make_exception_ptr(ApiFailure::fromDio(error));
  }
  if (failure) std::rethrow_exception(failure);
  const QJsonObject map = response->data.toObject();
  // Either casing is accepted; the lower-case key wins when both are present.
  const QJsonValue success = map.contains(QLatin1StringView("isSuccess")) ? map.value(QLatin1StringView("isSuccess")) : map.value(QLatin1StringView("IsSuccess"));
  if (success == QJsonValue(false)) throw ApiFailure::fromResponse(*response, QStringLiteral("انجام نشد."));
  co_return readClosedDates(response->data);
}

QCoro::Task<bool> StoreClosedDatesRepository::holds(QStringList chunk, bool closed) {
  // Day keys in yyyy-MM-dd form sort as text in calendar order, so the smallest and largest bound
  // one read that covers the chunk. The chunk must not be empty, or the end iterator would be
  // dereferenced.
  const auto [first, last] = std::minmax_element(chunk.begin(), chunk.end());
  const QSet<QString> held = co_await load(QDate::fromString(*first, Qt::ISODate), QDate::fromString(*last, Qt::ISODate));
  // Other closed days inside the range are ignored. Closing needs the chunk's dates all present,
  // reopening needs them all absent.
  co_return std::all_of(chunk.begin(), chunk.end(), [&](const QString& date) { return held.contains(date) == closed; });
}

QCoro::Task<void> StoreClosedDatesRepository::sendChunk(QStringList chunk, bool closed) {
  HttpClient& client = client_;
  const QJsonObject body{{QStringLiteral("dates"), QJsonArray::fromStringList(chunk)}, {QStringLiteral("closed"), closed}};
  std::function<QCoro::Task<HttpResponse>()> send = [&client, body]() { return client.put(kPath, QJsonValue(body)); };
  std::function<QCoro::Task<bool>()> held = [this, chunk, closed]() { return holds(chunk, closed); };
  // The key names the direction and the dates, so a doubt about closing some days is not mistaken
  // for one about reopening them.
  SettledWriteDoubt doubt{&doubts_, (closed ? QStringLiteral("close:") : QStringLiteral("open:")) + chunk.join(QLatin1Char(','))};
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response = co_await settledWrite(std::move(send), std::move(held), doubt);
  } catch (const HttpError& error) {
    failure = std::make_exception_ptr(ApiFailure::fromDio(error, QStringLiteral("انجام نشد.")));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  if (!response) co_return;
  const QJsonObject map = response->data.toObject();
  const QJsonValue success = map.contains(QLatin1StringView("isSuccess")) ? map.value(QLatin1StringView("isSuccess")) : map.value(QLatin1StringView("IsSuccess"));
  if (success == QJsonValue(false)) throw ApiFailure::fromResponse(*response, QStringLiteral("انجام نشد."));
}

QCoro::Task<void> StoreClosedDatesRepository::setClosed(QStringList dates, bool closed) {
  int applied = 0;
  for (const QStringList& chunk : closedDateChunks(dates)) {
    std::exception_ptr failure;
    try {
      co_await sendChunk(chunk, closed);
    } catch (...) {
      failure = std::current_exception();
    }
    // `applied` grows after a chunk succeeds: if the third chunk of 70 dates fails, the error
    // reports 62.
    if (failure) throw StoreClosedDatesApplyError(failure, applied);
    applied += int(chunk.size());
  }
}

}  // namespace brivel
