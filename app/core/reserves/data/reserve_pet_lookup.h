// Completes a sparse reserve pet from the customer's pet record: GET "/api/UserPet/<id>" and the
// names of its one or two breeds from GET "/api/PetBreed", whose lists are cached per pet kind for
// the life of the process (they do not depend on the account, so a sign-out keeps them).
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

#include "app/core/reserves/domain/companion_reservation_pet.h"

namespace brivel {

class HttpClient;

// The process-wide breed names: pet kind id to breed id to name.
class ReserveBreedCache {
 public:
  static ReserveBreedCache& instance();

  std::optional<QString> name(qint64 kindId, qint64 breedId) const;
  bool holds(qint64 kindId) const { return kinds_.contains(kindId); }
  void store(qint64 kindId, QHash<qint64, QString> names) { kinds_.insert(kindId, std::move(names)); }
  // Only tests start over; the app keeps the cache for its whole life.
  void clear() { kinds_.clear(); }

 private:
  QHash<qint64, QHash<qint64, QString>> kinds_;
};

// The user pet with its breed names; none on any failure, including an "isSuccess" false reply.
// `client` (normally DioClient's) must outlive the task; nothing else is held across a wait, so
// the view that asked may go away meanwhile.
QCoro::Task<std::optional<CompanionReservationPet>> loadReserveUserPet(HttpClient& client, qint64 id);

// Empty when either id is below 1 or on any failure; a refused or failed list caches nothing.
QCoro::Task<QString> reserveBreedName(HttpClient& client, qint64 kindId, qint64 breedId);

}  // namespace brivel
