/*
 * Checks a cache that keeps one id in the preferences and treats a failing store as empty. Each
 * test shares its own FakePreferences with the cache, so it can look behind it.
 */
#include "app/core/network/companion_identity_cache.h"

#include <gtest/gtest.h>

#include "tests/support/fake_preferences.h"

namespace brivel {
namespace {

const QString kKey = QString::fromLatin1(CompanionIdentityCache::kKey);

TEST(CompanionIdentityCache, KeepsTheLastPositiveCentreIdUntilCleared) {
  test::FakePreferences preferences;
  CompanionIdentityCache cache(preferences);
  EXPECT_EQ(cache.read(), 0);

  cache.save(41);
  // Zero and negative ids are ignored, not stored, so 41 stays.
  cache.save(0);
  cache.save(-3);
  EXPECT_EQ(cache.read(), 41);
  EXPECT_EQ(preferences.intValue(kKey), 41) << "kept as an integer preference";

  cache.clear();
  EXPECT_EQ(cache.read(), 0);
  EXPECT_FALSE(preferences.values.contains(kKey));
}

TEST(CompanionIdentityCache, AFailingStoreReadsAsNothingAndDropsWrites) {
  test::FakePreferences preferences;
  preferences.setInt(kKey, 41);
  preferences.failing = true;
  CompanionIdentityCache cache(preferences);

  EXPECT_EQ(cache.read(), 0);
  EXPECT_NO_THROW(cache.save(52));
  EXPECT_NO_THROW(cache.clear());
  // With the store working again, 41 proves that neither the save nor the clear reached it.
  preferences.failing = false;
  EXPECT_EQ(cache.read(), 41);
}

}  // namespace
}  // namespace brivel
