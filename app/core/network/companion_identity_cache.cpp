/*
 * Finds the companion's centre id in an account record and keeps the last good one in the
 * preferences under two keys, the id and the user it belongs to. A usable id in the record is
 * stored and returned; otherwise the stored id is used, provided its owner matches the record's
 * user. Standard exceptions from the store are logged and swallowed, so a failing store costs only
 * the remembered value.
 */
#include "app/core/network/companion_identity_cache.h"

#include <QLoggingCategory>

#include <climits>

#include "app/core/network/current_user.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace {

Q_LOGGING_CATEGORY(lcCompanionCache, "brivel.companion_cache")

const QString kCacheKey = QString::fromLatin1(CompanionIdentityCache::kKey);
const QString kCacheOwnerKey = QString::fromLatin1(CompanionIdentityCache::kOwnerKey);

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

qint64 CompanionIdentityCache::readFor(qint64 userId) const {
  if (userId <= 0) return 0;
  try {
    // A missing owner counts as 0, which cannot match because userId is positive here.
    if (preferences_.intValue(kCacheOwnerKey).value_or(0) != userId) return 0;
  } catch (const std::exception& error) {
    qCDebug(lcCompanionCache) << "reading" << kCacheOwnerKey << "failed:" << error.what();
    return 0;
  }
  return read();
}

void CompanionIdentityCache::saveFor(qint64 id, qint64 userId) {
  if (id <= 0 || userId <= 0) return;
  try {
    // The old id goes first, so a write failing half-way never pairs it with this owner.
    preferences_.remove(kCacheKey);
    // If writing the id then fails, the owner stands without an id and readFor gives 0.
    preferences_.setInt(kCacheOwnerKey, userId);
    preferences_.setInt(kCacheKey, id);
  } catch (const std::exception& error) {
    qCDebug(lcCompanionCache) << "writing" << kCacheKey << "failed:" << error.what();
  }
}

void CompanionIdentityCache::clear() {
  try {
    // With the owner removed first, a failure on the second removal leaves an id that readFor
    // refuses.
    preferences_.remove(kCacheOwnerKey);
    preferences_.remove(kCacheKey);
  } catch (const std::exception& error) {
    qCDebug(lcCompanionCache) << "removing" << kCacheKey << "failed:" << error.what();
  }
}

int CompanionIdentityCache::centreOf(const QJsonObject& user) {
  qint64 id = jsonInteger(jsonValue(user, {"companionId", "CompanionId", "companion_id"})).value_or(0);
  if (id < 1) id = jsonInteger(user.value(QLatin1StringView("companion")).toObject().value(QLatin1StringView("id"))).value_or(0);
  const qint64 userId = jsonInteger(user, {"userId", "id"}).value_or(0);
  // An id beyond int is treated as missing, not cut down: 3000000000 exceeds INT_MAX (2147483647
  // for a 32-bit int), so the stored id is tried instead.
  if (id < 1 || id > INT_MAX) {
    // Another account's remembered centre is never this one's.
    const qint64 stored = readFor(userId);
    // The range is checked again because save and saveFor accept any positive qint64.
    return stored > 0 && stored <= INT_MAX ? int(stored) : 0;
  }
  // Without a positive userId nothing is stored, yet the id is still returned.
  saveFor(id, userId);
  return int(id);
}

// The cache is used after the wait, so it must outlive the task as well. A failed fetch throws
// before centreOf runs, so the remembered id does not stand in for it.
QCoro::Task<int> fetchCurrentCompanionId(HttpClient& transport, CompanionIdentityCache& cache) {
  const QJsonObject user = co_await fetchCurrentUserRecord(transport);
  co_return cache.centreOf(user);
}

}  // namespace brivel
