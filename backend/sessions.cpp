/*
 * Issues random access and refresh tokens in pairs and keeps them in two in-memory hashes. Access
 * tokens are checked against the time the caller passes in, while renewing spends a refresh token
 * and issues a new pair. Each access entry remembers its refresh token, so signing out can drop
 * both.
 */
#include "backend/sessions.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace brivel::backend {

QString Sessions::newToken(const char* prefix) {
  QByteArray raw(24, Qt::Uninitialized);
  // Fills whole 32-bit words: 24 bytes are six of them. A length that is not a multiple of 4 would
  // leave uninitialized bytes at the end.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
  return QString::fromLatin1(prefix) + QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TokenPair Sessions::issue(const QString& account, qint64 nowMs, int accessTtlSeconds) {
  TokenPair pair{newToken("dev-access."), newToken("dev-refresh."), nowMs + qint64(accessTtlSeconds) * 1000};
  access_.insert(pair.access, {account, pair.accessExpiresAtMs, pair.refresh});
  refresh_.insert(pair.refresh, account);
  return pair;
}

std::optional<QString> Sessions::accountOf(const QString& access, qint64 nowMs, Check* check) const {
  const auto it = access_.constFind(access);
  Check result = Check::Valid;
  if (it == access_.constEnd()) {
    result = Check::Unknown;
  } else if (nowMs >= it->expiresAtMs) {
    result = Check::Expired;
  }
  if (check) *check = result;
  if (result != Check::Valid) return std::nullopt;
  return it->account;
}

std::optional<TokenPair> Sessions::renew(const QString& refresh, qint64 nowMs, int accessTtlSeconds) {
  const auto it = refresh_.find(refresh);
  if (it == refresh_.end()) return std::nullopt;
  // Copied first, because the erase invalidates the iterator.
  const QString account = *it;
  refresh_.erase(it);
  return issue(account, nowMs, accessTtlSeconds);
}

void Sessions::revoke(const QString& access) {
  const auto it = access_.find(access);
  if (it == access_.end()) return;
  // Comes before the erase, since the refresh token is read from that entry.
  refresh_.remove(it->refresh);
  access_.erase(it);
}

void Sessions::revokeAccount(const QString& account) {
  access_.removeIf([&](const auto& entry) { return entry.value().account == account; });
  refresh_.removeIf([&](const auto& entry) { return entry.value() == account; });
}

void Sessions::clear() {
  access_.clear();
  refresh_.clear();
}

}  // namespace brivel::backend
