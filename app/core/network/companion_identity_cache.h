// The last known centre id of the signed-in companion, kept in the preferences store.
#pragma once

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

 private:
  Preferences& preferences_;
};

}  // namespace brivel
