// The consultation readers on any answer: a queue reply's rows, and one entry read as a room's
// window, a chat message, a package, a pet's file and the online status.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdlib>

#include "app/features/consultation/domain/companion_consultation_data.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  const QDateTime at(QDate(2026, 12, 17), QTime(12, 0));
  namespace cj = consultation_json;
  for (const QJsonValue& value : *values) {
    for (const ConsultationSessionRow& row : cj::sessionRows(value, at)) {
      for (const ConsultationAgent& agent : row.agents)
        if (agent.userId < 1) std::abort();
      if (const auto left = countdown(row.expireDate, row.serverNow, row.receivedAt, at.addSecs(90)); left && left->count() < 0)
        std::abort();
    }
    if (!value.isObject()) continue;
    const QJsonObject entry = value.toObject();
    (void)cj::window(entry, at);
    (void)cj::message(entry);
    const ConsultationPackage package = cj::package(entry);
    if (package.pictureId && *package.pictureId < 1) std::abort();
    (void)cj::petProfile(entry);
    (void)cj::onlineStatus(entry);
    for (const CompanionReservationPet& pet : cj::selectedPets(entry))
      if (pet.id < 1) std::abort();
  }
  return 0;
}
