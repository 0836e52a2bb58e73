// The one client of the account endpoints: sign-in with a password or an SMS code, the code
// itself, password recovery and change, sign-out, the signed-in user's record, the panel access
// and the identities (name, picture) of the user's store, service centre and driver profile.
//
// Stateless over the transport it is given (normally DioClient's, so every request carries the
// bearer token, the store id and the acting header and joins the session renewal on a 401).
// Refused envelopes ("isSuccess" exactly false) raise ApiException with the server's first
// message or the operation's own Persian fallback; request failures pass through unchanged.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>

#include "app/features/auth/domain/provider_panel_access.h"

namespace brivel {

class HttpClient;

struct AuthTokens {
  AuthTokens() = default;
  AuthTokens(QString accessToken, QString refreshToken)
      : accessToken(std::move(accessToken)), refreshToken(std::move(refreshToken)) {}

  QString accessToken;   // never blank in a value the API gives
  QString refreshToken;  // empty when the answer had none

  bool operator==(const AuthTokens&) const = default;
};

class AuthApi {
 public:
  // `transport` must outlive the API object and every request it started.
  explicit AuthApi(HttpClient& transport);
  // Over DioClient::instance().
  AuthApi();

  // The key an identity record gains: the picture address found for it.
  static inline const QString kResolvedImageUrl = QStringLiteral("_resolvedImageUrl");

  // POST "/api/Account/userdetail"; the payload as it came ("isSuccess" is not checked).
  QCoro::Task<QJsonObject> userDetail(QString mobile);
  QCoro::Task<AuthTokens> signIn(QString mobile, QString password);
  // The length of the code that was sent: 3 to 8, else 4.
  QCoro::Task<int> requestOtp(QString mobile);
  // Checks the code, then signs in with it.
  QCoro::Task<AuthTokens> checkOtp(QString code, QString mobile);

  QCoro::Task<void> forgetPassword(QString mobile);
  QCoro::Task<void> verifyCode(QString code, QString mobile);
  QCoro::Task<AuthTokens> resetPassword(QString code, QString mobile, QString password);
  QCoro::Task<AuthTokens> changePassword(QString mobile, QString newPassword, QString oldPassword);
  QCoro::Task<void> signOut();

  // The record of "/api/EndUser/CurrentUser" as it came; StateError without a positive user id.
  QCoro::Task<QJsonObject> fetchCurrentUser();
  QCoro::Task<std::optional<qint64>> fetchStoreId();
  QCoro::Task<ProviderPanelAccess> fetchProviderPanelAccess();

  // Identity records, or none; these never fail.
  QCoro::Task<std::optional<QJsonObject>> fetchStoreIdentity(qint64 storeId);
  QCoro::Task<std::optional<QJsonObject>> fetchDriverIdentity(std::optional<qint64> driverId);
  QCoro::Task<std::optional<QJsonObject>> fetchCompanionIdentity(qint64 companionId);

  // Envelope readers, public for the other account-related repositories.
  static std::optional<QString> firstMessage(const QJsonValue& messages);
  static QJsonObject unwrap(const QJsonValue& body);
  // ApiException with the first message (or `fallback`) for a refused envelope; else the payload.
  static QJsonObject throwIfFailed(const QJsonValue& body, const QString& fallback);
  // The picture address of an identity field: a non-blank text, or an object's url-like key.
  static std::optional<QString> pictureUrl(const QJsonValue& value);

 private:
  QCoro::Task<QJsonObject> postChecked(QString path, QJsonObject body, QString fallback);
  // Static: it goes on after its first wait, when this object may be gone.
  static QCoro::Task<std::optional<QJsonObject>> fetchServiceIdentity(HttpClient& transport, QString path);

  HttpClient& transport_;
};

}  // namespace brivel
