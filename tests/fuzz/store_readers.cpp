// The seller's store readers on any answers: the store record, its envelope check, the shell's
// identity of a store record, the express week, the closed dates and the comments; then the
// repositories over scripted answers (the store read with its picture look-ups and an update
// over it, the shell's identity, the hours, the closed days and every page of comments with
// their pictures and an answer).
//
// Every record answers the requests in turn (see fuzz_support.h); the first record's body is
// also read by the pure readers (JSON elements as a list).
#include <QJsonArray>

#include <cmath>
#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/dashboard/data/seller_shell_repository.h"
#include "app/features/store/data/store_comment_repository.h"
#include "app/features/store/data/store_repository.h"
#include "app/features/store/data/store_schedule_repositories.h"
#include "app/features/store/domain/store_closed_dates.h"
#include "tests/fuzz/fuzz_client.h"
#include "app/core/utils/json_bytes.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

void checkStore(const StoreModel& store) {
  // A point is a real one or none: never half of one, never a made-up coordinate.
  if (store.latitude.has_value() != store.longitude.has_value()) std::abort();
  if (store.latitude && (!std::isfinite(*store.latitude) || !std::isfinite(*store.longitude))) std::abort();
  if (store.toString().isEmpty()) std::abort();
  // What is written reads back the same.
  if (StoreModel::parseJson(store.toJson()) != store) std::abort();
}

void readPure(const QJsonValue& value) {
  const QJsonObject map = value.toObject();
  checkStore(StoreModel::parseJson(map));
  try {
    StoreRepository::throwIfFailed(value);
    if (map.value(QLatin1StringView("isSuccess")) == QJsonValue(false)) std::abort();
  } catch (const ApiException& e) {
    if (e.message().isEmpty()) std::abort();
  }
  (void)SellerShellRepository::identityOf(map);
  (void)SellerShellRepository::storeIdOf(map, QStringLiteral("12"));
  for (const StoreWorkingDay& day : readStoreWeek(value)) {
    if (day.dayOfWeek < 0 || day.dayOfWeek > 6 || day.openMinutes < 0 || day.closeMinutes > 1439) std::abort();
    if (parseHhmm(formatHhmm(day.openMinutes)) != day.openMinutes) std::abort();
  }
  for (const QString& date : readClosedDates(value))
    if (date.size() > 10) std::abort();
  const StoreComment comment = StoreComment::parseJson(map);
  if (comment.userPictureId && *comment.userPictureId < 1) std::abort();
  if (comment.displayName().isEmpty() || comment.toString().isEmpty()) std::abort();
  for (const QJsonObject& row : storeCommentRows(value)) (void)StoreComment::parseJson(row);
  (void)storeCommentPicturePath(value);
}

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readRepository(HttpClient& client) {
  StoreRepository repository(client, QUrl(QStringLiteral("https://files.brivel.test")));
  try {
    const StoreModel store = co_await repository.getStore();
    checkStore(store);
    const QJsonObject body = repository.updatePayload(store, 30, true);
    if (body.contains(QLatin1StringView("location")) && !store.hasLocation()) std::abort();
    co_await repository.updateStore(store, 30, true);
  } catch (const ApiException&) {
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  } catch (const std::exception&) {
  }
  SellerShellRepository shell(client, [] { return std::optional<QString>(QStringLiteral("501")); });
  try {
    (void)co_await shell.loadIdentity();
  } catch (const std::exception&) {
  }
  StoreWorkingHoursRepository hours(client);
  try {
    const QList<StoreWorkingDay> week = co_await hours.load();
    if (!validateStoreWeek(week)) co_await hours.save(week);
  } catch (const std::exception&) {
  }
  StoreClosedDatesRepository closed(client);
  try {
    (void)co_await closed.load(QDate(2026, 3, 21), QDate(2026, 6, 19));
    QStringList dates;
    for (int i = 0; i < 33; ++i) dates.append(closedDateKey(QDate(2026, 3, 21).addDays(i)));
    co_await closed.setClosed(dates, true);
  } catch (const std::exception&) {
  }
  StoreCommentRepository comments(client, QUrl(QStringLiteral("https://files.brivel.test")));
  try {
    const QList<StoreComment> read = co_await comments.getComments();
    if (read.size() > StoreCommentRepository::kPageSize * StoreCommentRepository::kMaxPages) std::abort();
    for (qsizetype i = 1; i < read.size(); ++i)
      if (read[i - 1].id < read[i].id) std::abort();
    co_await comments.updateComment(read.isEmpty() ? 1 : read.first().id, 2, QStringLiteral("ممنون"));
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

// The comment reader over the bytes reads every row as over Qt's objects.
void readBytesAlike(const QJsonArray& values, const QByteArray& body) {
  fuzz::forEachValuePair(values, body, [](const QJsonValue& value, const JsonBytesValue& mine) {
    if (value.isObject() && !(StoreComment::parseJson(value.toObject()) == StoreComment::parseJson(mine.toObject()))) std::abort();
    const QList<QJsonObject> theirRows = storeCommentRows(value);
    const QList<JsonBytesObject> myRows = storeCommentRows(mine);
    if (myRows.size() != theirRows.size()) std::abort();
    for (qsizetype i = 0; i < myRows.size(); ++i)
      if (!(StoreComment::parseJson(myRows[i]) == StoreComment::parseJson(theirRows[i]))) std::abort();
  });
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> answers = fuzz::records(data, size);
  const QByteArray body = fuzz::answerFrom(answers.value(0)).body;
  if (const std::optional<QJsonArray> values = fuzz::jsonValuesOf(body)) {
    for (const QJsonValue& value : *values) readPure(value);
    readBytesAlike(*values, body);
  }
  fuzz::finish(readRepository(*fuzz::scriptedClient(answers)));
  return 0;
}
