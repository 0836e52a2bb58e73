// The last known centre id of the signed-in companion, kept in the preferences store.
#pragma once

#include "app/core/platform/preferences.h"

namespace brivel {

class CompanionIdentityCache {
 public:
  static constexpr auto kKey = "brivel.companion.last_known_id.v1";

  explicit CompanionIdentityCache(Preferences& preferences = Preferences::instance());

  // 0 when nothing is stored or the store fails.
  qint64 read() const;
  // Stores `id` only when it is greater than 0.
  void save(qint64 id);
  void clear();

 private:
  Preferences& preferences_;
};

}  // namespace brivel
