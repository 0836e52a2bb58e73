// Access and refresh tokens of signed-in seed accounts. Times are milliseconds on the back
// end's own clock, so tests expire tokens by moving that clock.
#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace brivel::backend {

struct TokenPair {
  QString access;
  QString refresh;
  qint64 accessExpiresAtMs = 0;
};

class Sessions {
 public:
  enum class Check { Valid, Unknown, Expired };

  TokenPair issue(const QString& account, qint64 nowMs, int accessTtlSeconds);
  // The account an access token belongs to; `check` tells why there is none.
  std::optional<QString> accountOf(const QString& access, qint64 nowMs, Check* check = nullptr) const;
  // A new pair for an unused refresh token; the old refresh token is spent either way.
  std::optional<TokenPair> renew(const QString& refresh, qint64 nowMs, int accessTtlSeconds);
  // Sign-out of one device: the access token and the refresh token issued with it stop working.
  void revoke(const QString& access);
  // Every session of the account (after a password change).
  void revokeAccount(const QString& account);
  void clear();

 private:
  struct Access {
    QString account;
    qint64 expiresAtMs = 0;
    QString refresh;  // issued together with this access token
  };

  static QString newToken(const char* prefix);

  QHash<QString, Access> access_;
  QHash<QString, QString> refresh_;  // unused refresh token -> account
};

}  // namespace brivel::backend
