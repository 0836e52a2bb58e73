#include "app/core/network/companion_identity_cache.h"

#include <QLoggingCategory>

namespace brivel {

namespace {

Q_LOGGING_CATEGORY(lcCompanionCache, "brivel.companion_cache")

const QString kCacheKey = QString::fromLatin1(CompanionIdentityCache::kKey);

}  // namespace

CompanionIdentityCache::CompanionIdentityCache(Preferences& preferences) : preferences_(preferences) {}

qint64 CompanionIdentityCache::read() const {
  try {
    return preferences_.intValue(kCacheKey).value_or(0);
  } catch (const std::exception& error) {
    qCDebug(lcCompanionCache) << "reading" << kCacheKey << "failed:" << error.what();
    return 0;
  }
}

void CompanionIdentityCache::save(qint64 id) {
  if (id <= 0) return;
  try {
    preferences_.setInt(kCacheKey, id);
  } catch (const std::exception& error) {
    qCDebug(lcCompanionCache) << "writing" << kCacheKey << "failed:" << error.what();
  }
}

void CompanionIdentityCache::clear() {
  try {
    preferences_.remove(kCacheKey);
  } catch (const std::exception& error) {
    qCDebug(lcCompanionCache) << "removing" << kCacheKey << "failed:" << error.what();
  }
}

}  // namespace brivel
