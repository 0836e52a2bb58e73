// The readers of the centre's consultation and boarding repositories and of the day schedule on
// any answers: online status, packages, the queue, opening a session, pets and messages; the
// general look-ups, pansions, their pets, pictures, reserves and comments, the picture upload's
// id; and one day's schedule.
//
// Every record answers the requests in turn (see fuzz_support.h); the first record's body is
// also read by the boarding repository's shared rules (JSON elements as a list).
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/companion/data/companion_day_schedule_repository.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "tests/fuzz/fuzz_client.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> readConsultation(HttpClient& client, ConsultationOwner owner) {
  CompanionConsultationRepository repository(client, owner);
  try {
    (void)co_await repository.onlineStatus();
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
  try {
    (void)co_await repository.loadPackages();
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
  try {
    for (const ConsultationSessionRow& row : co_await repository.loadSessions())
      for (const ConsultationAgent& agent : row.agents)
        if (agent.userId < 1) std::abort();
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
  try {
    (void)co_await repository.enter(801);
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
  try {
    (void)co_await repository.loadPetProfiles(801);
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
  try {
    (void)co_await repository.loadMessages(64, 9001);
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
}

QCoro::Task<> readPansion(HttpClient& client) {
  CompanionPansionRepository repository(client, QUrl(QStringLiteral("https://files.brivel.test")));
  // The look-ups never fail.
  (void)co_await repository.loadStates();
  (void)co_await repository.loadCities(1);
  (void)co_await repository.loadAvailablePetsLookup();
  try {
    (void)co_await repository.loadPansions();
    (void)co_await repository.loadPansionById(1);
    (void)co_await repository.loadPansionPets(1);
    (void)co_await repository.loadPansionPictures(1);
    (void)co_await repository.loadPansionReserves(QString(), 100, 1);
    (void)co_await repository.loadPansionReserveRaw(8201);
    (void)co_await repository.loadAllPansionComments();
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
  try {
    // An uploaded picture is named by an id above 0.
    if (co_await repository.uploadPansionPicture(QByteArray("\x89PNG\r\n\x1a\n", 8), QStringLiteral("p.png")) < 1) std::abort();
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
}

QCoro::Task<> readDay(HttpClient& client) {
  CompanionDayScheduleRepository repository(client);
  try {
    (void)co_await repository.load(301, QDate(2026, 12, 17));
  } catch (const ApiFailure&) {
  } catch (const StateError&) {
  }
  (void)co_await loadTodayScheduleCount(&client);
}

void readRules(const QJsonValue& body) {
  for (const QJsonObject& row : CompanionPansionRepository::collection(body)) {
    (void)CompanionPansionRepository::asInt(row.value(QStringLiteral("id")));
    (void)CompanionPansionRepository::text(row, {QStringLiteral("name"), QStringLiteral("title")});
  }
  (void)CompanionConsultationRepository::listOf(body);
  try {
    CompanionPansionRepository::ensureSuccess(body);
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
  if (const std::optional<QJsonArray> values = fuzz::jsonValuesOf(fuzz::answerFrom(answers.value(0)).body)) {
    for (const QJsonValue& value : *values) readRules(value);
  }
  for (const ConsultationOwner owner : {ConsultationOwner{ConsultationOwnerKind::companion, 0},
                                        ConsultationOwner{ConsultationOwnerKind::coach, 5}}) {
    fuzz::finish(readConsultation(*fuzz::scriptedClient(answers), owner));
  }
  fuzz::finish(readPansion(*fuzz::scriptedClient(answers)));
  fuzz::finish(readDay(*fuzz::scriptedClient(answers)));
  return 0;
}
