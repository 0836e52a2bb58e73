// The driver panel's readers on any answers: the trip reader, the trip list's rows, the live
// state and a code on each JSON value; then the repository over scripted answers: offers,
// upcoming and current trips, the detail, history, the live state, the codes, the online status
// and the profile (with its history).
//
// Every record answers the requests in turn (see fuzz_support.h); the first record's body is
// also read by the pure readers (JSON elements as a list), and the trip reader over its bytes
// reads every object and list row as over Qt's values.
#include <QJsonArray>

#include <cmath>
#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/driver/data/driver_repository.h"
#include "tests/fuzz/fuzz_client.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/driver_trip_print.h"

using namespace brivel;

namespace {

// A point the reader gives is a real one or none: never half of one.
void checkTrip(const DriverTrip& trip) {
  if (std::isnan(trip.originLat) != std::isnan(trip.originLng)) std::abort();
  if (trip.pets.isEmpty()) std::abort();
}

void readPure(const QJsonValue& value) {
  const QJsonObject map = value.toObject();
  const DriverTripDraft draft = readDriverTrip(map);
  checkTrip(draft.trip);
  if (draft.petPictureIds.size() != draft.trip.pets.size()) std::abort();
  (void)draft.trip.kind();
  (void)draft.trip.isActive();
  (void)readDriverLiveState(map);
  (void)CodeItem::fromJson(map);
  try {
    for (const QJsonObject& row : driverTripListRows(value)) checkTrip(readDriverTrip(row).trip);
  } catch (const StateError&) {
  }
}

void readBytesAlike(const QJsonArray& values, const QByteArray& body) {
  fuzz::forEachValuePair(values, body, [](const QJsonValue& value, const JsonBytesValue& mine) {
    if (test::printed(readDriverTrip(value.toObject())) != test::printed(readDriverTrip(mine.toObject()))) std::abort();
    QList<QJsonObject> theirRows;
    QList<JsonBytesObject> myRows;
    bool theyFailed = false, iFailed = false;
    try {
      theirRows = driverTripListRows(value);
    } catch (const StateError&) {
      theyFailed = true;
    }
    try {
      myRows = driverTripListRows(mine);
    } catch (const StateError&) {
      iFailed = true;
    }
    if (theyFailed != iFailed || theirRows.size() != myRows.size()) std::abort();
    const QList<DriverTripDraft> drafts = readDriverTrips(myRows);
    for (qsizetype i = 0; i < drafts.size(); ++i)
      if (test::printed(drafts[i]) != test::printed(readDriverTrip(theirRows[i]))) std::abort();
  });
}

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readRepository(HttpClient& client) {
  DriverRepository repository(client, DriverRepositoryDeps{.fileHost = QUrl(QStringLiteral("https://files.brivel.test"))});
  for (const DriverTrip& trip : co_await repository.loadAvailableTrips()) checkTrip(trip);
  (void)co_await repository.loadUpcomingTrips();
  if (const auto current = co_await repository.loadCurrentTrip(); current && current->isFinished()) std::abort();
  (void)co_await repository.loadTripDetail(7001);
  (void)co_await repository.loadCodes(QStringLiteral("Driver_Status"));
  try {
    (void)co_await repository.loadTripHistory(100);
  } catch (const ApiFailure&) {
  }
  try {
    (void)co_await repository.loadTripLive(7007);
  } catch (const DriverTripLiveUnavailable&) {
  } catch (const std::exception&) {
  }
  try {
    (void)co_await repository.loadOnlineStatus();
  } catch (const ApiFailure&) {
  }
  try {
    (void)co_await repository.loadDriverProfileStrict();
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> answers = fuzz::records(data, size);
  const QByteArray first = fuzz::answerFrom(answers.value(0)).body;
  if (const std::optional<QJsonArray> values = fuzz::jsonValuesOf(first)) {
    for (const QJsonValue& value : *values) readPure(value);
    readBytesAlike(*values, first);
  }
  fuzz::finish(readRepository(*fuzz::scriptedClient(answers)));
  return 0;
}
