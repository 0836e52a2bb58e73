// The last known centre id of the signed-in companion, kept in the preferences store.
#pragma once

#include <QCoroTask>
#include <QJsonObject>

#include "app/core/platform/preferences.h"

namespace brivel {

class CompanionIdentityCache {
 public:
  static constexpr auto kKey = "brivel.companion.last_known_id.v1";
  // The user whose centre the stored id is, so another account never reads it.
  static constexpr auto kOwnerKey = "brivel.companion.last_known_id.v1.owner";

  explicit CompanionIdentityCache(Preferences& preferences = Preferences::instance());

  // 0 when nothing is stored or the store fails.
  qint64 read() const;
  // Stores `id` only when it is greater than 0.
  void save(qint64 id);
  // The stored id only when `userId` stored it; 0 otherwise.
  qint64 readFor(qint64 userId) const;
  void saveFor(qint64 id, qint64 userId);
  // Removes the id and its owner.
  void clear();

  // The centre of the account record `user` ("companionId", else "companion"."id"), stored for
  // that user; without one, the id this user stored before (0 when none).
  int centreOf(const QJsonObject& user);

 private:
  Preferences& preferences_;
};

class HttpClient;

// The signed-in companion's centre id: the account record read through `transport`, by
// CompanionIdentityCache::centreOf. Request failures pass through.
QCoro::Task<int> fetchCurrentCompanionId(HttpClient& transport, CompanionIdentityCache& cache);

}  // namespace brivel
