// The pet readers of the reserve views on any answer: every pet of a reserve, one pet, a user pet
// with its breeds, pictures, names and ages, the detail rules (medical service, call status, a
// sparse pet and the merge of a fetched one, the breed list), and the look-up of a user pet and its
// breed names over answers taken from the input.
//
// The first record is the reserve (JSON elements as a list); the records after it answer the
// look-up's requests in turn (the user pet, then the breed lists).
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/reserves/data/reserve_pet_lookup.h"
#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/reserves/domain/reserve_pet_json.h"
#include "tests/fuzz/fuzz_client.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

const QDateTime kNow(QDate(2026, 12, 17), QTime(12, 0));

void readPets(const QJsonObject& reserve) {
  const QList<CompanionReservationPet> pets = reservePetsFromJson(reserve, kNow);
  for (const CompanionReservationPet& pet : pets) {
    // A merge keeps the pet's own facts when the fetched one says nothing.
    const std::optional<CompanionReservationPet> merged = mergeReservePet(pet, std::nullopt);
    if (!merged || merged->name != pet.name) std::abort();
    (void)mergeReservePet(pet, pets.front());
    (void)reservePetIsSparse(pet);
  }
  const qint64 id = reserveUserPetId(reserve);
  if (const auto one = reservePetFromJson(reserve, id, kNow); one && one->name.isEmpty() && one->id == 0) std::abort();
  (void)reservePetFromUserPet(reserve, QStringLiteral("پودل"), {}, id, kNow);
  (void)reserveImageUrl(reserve, {QStringLiteral("avatar"), QStringLiteral("image")});
  (void)reservePetName(reserve);
  const QString birthday = reserve.value(QStringLiteral("birthday")).toString();
  (void)reserveAgeText(birthday, kNow);
  (void)isMedicalService(reserve.value(QStringLiteral("typeId")).toInteger(), reserve.value(QStringLiteral("name")).toString(),
                         reserve.value(QStringLiteral("groupName")).toString());
  (void)reserveCallStatus(reserve.value(QStringLiteral("cancelled")).toBool(), reserve.value(QStringLiteral("callEnd")).toString(),
                          reserve.value(QStringLiteral("callStart")).toString());
  if (const auto breeds = breedNamesFromReply(reserve)) {
    for (auto it = breeds->begin(); it != breeds->end(); ++it) (void)it.value().size();
  }
}

// Named coroutines rather than lambdas: g++ 12 gives the coroutine lambdas of an extern "C"
// function clashing symbols.
QCoro::Task<> lookUp(HttpClient& client, qint64 id) {
  (void)co_await loadReserveUserPet(client, id);
  (void)co_await reserveBreedName(client, 1, 11);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ensureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> parts = fuzz::records(data, size);
  if (const std::optional<QJsonArray> values = fuzz::jsonValuesOf(parts.value(0))) {
    for (const QJsonValue& value : *values)
      if (value.isObject()) readPets(value.toObject());
  }
  if (parts.size() < 2) return 0;
  // The breed lists are cached for the process; each input starts without them.
  ReserveBreedCache::instance().clear();
  fuzz::finish(lookUp(*fuzz::scriptedClient(parts.mid(1)), 3001));
  return 0;
}
