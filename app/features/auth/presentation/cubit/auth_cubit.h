// The sign-in of the sign-in page: takes the mobile number, decides between the password step,
// the SMS code step and the locked notice, signs in through AuthApi, stores the session and
// starts what a signed-in user needs. Publishes one AuthState at a time and never the same one
// twice in a row. Closed with its page: an operation still running then publishes nothing.
#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/auth/data/auth_api.h"
#include "app/features/auth/presentation/cubit/auth_state.h"

namespace brivel {

class TokenStorage;

// What the sign-in completion touches outside the holder; the defaults are the process's own.
struct AuthCubitServices {
  // null: TokenStorage::instance().
  TokenStorage* tokens = nullptr;
  // Sets the store id the shared client sends ("StoreId"); empty: DioClient::instance()'s.
  std::function<void(std::optional<QString>)> setStoreId;
  // Starts the notification service and the inbox; failures are the function's own. Empty: the
  // process's notification service, then its inbox without waiting.
  std::function<QCoro::Task<void>()> startNotifications;
};

class AuthCubit : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultCodeLength = 4;

  explicit AuthCubit(std::shared_ptr<AuthApi> api, AuthCubitServices services = {}, QObject* parent = nullptr);
  ~AuthCubit() override;

  const AuthState& state() const { return state_; }
  const std::optional<QString>& mobile() const { return mobile_; }
  int codeLength() const { return codeLength_; }
  bool isClosed() const { return closed_; }

  QCoro::Task<void> submitMobile(QString text);
  QCoro::Task<void> submitPassword(QString password);
  QCoro::Task<void> requestOtp();
  QCoro::Task<void> resendOtp();
  QCoro::Task<void> submitOtp(QString code);
  // Signs in with tokens got elsewhere (password recovery). Its failures reach the caller.
  QCoro::Task<void> loginWithTokens(AuthTokens tokens);
  void reset();
  // From now on nothing is published.
  void close();

 Q_SIGNALS:
  void stateChanged(const brivel::AuthState& state);

 private:
  void publish(AuthState state);
  QCoro::Task<void> sendOtp(QString failureText);
  // Stores the session, sets the store id and starts the notifications.
  QCoro::Task<void> completeSignIn(AuthTokens tokens);

  std::shared_ptr<AuthApi> api_;
  AuthCubitServices services_;
  std::optional<QString> mobile_;
  int codeLength_ = kDefaultCodeLength;
  AuthState state_;
  bool published_ = false;
  bool closed_ = false;
};

}  // namespace brivel
