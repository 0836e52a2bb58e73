#include "app/features/auth/presentation/cubit/auth_cubit.h"

#include <QPointer>

#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_types.h"
#include "app/core/network/token_storage.h"
#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/utils/digits.h"

namespace brivel {
namespace {

const QString kWrongCredentials = QStringLiteral("شماره یا رمز عبور اشتباه است.");
const QString kWrongCode = QStringLiteral("شماره یا کد تأیید اشتباه است.");
const QString kMobileCheckFailed = QStringLiteral("بررسی شماره موبایل ناموفق بود. دوباره تلاش کنید.");
const QString kOtpFailed = QStringLiteral("ارسال کد تایید ناموفق بود.");
const QString kResendFailed = QStringLiteral("ارسال مجدد کد ناموفق بود. دوباره تلاش کنید.");
const QString kNoCode = QStringLiteral("کد تایید را وارد کنید.");
const QString kOtpSignInFailed = QStringLiteral("ورود با کد ناموفق بود. دوباره تلاش کنید.");
const QString kNoConnection = QStringLiteral("ارتباط با سرور انجام نشد. اینترنت را بررسی کنید.");

// The message of an ApiException; none for any other failure.
std::optional<QString> refusalText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& refusal) {
    return refusal.message();
  } catch (...) {
    return std::nullopt;
  }
}

// The failed request of `error`, when it is one.
const HttpError* requestFailure(std::exception_ptr error, std::shared_ptr<HttpError>* holder) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpError& failure) {
    *holder = failure.clone();
    return holder->get();
  } catch (...) {
    return nullptr;
  }
}

// A password sign-in that failed. Only a refusal of the credentials (a refused envelope, or the
// sign-in's 401) reads as a wrong password; a time-out or a server failure says what it was.
QString passwordFailureText(std::exception_ptr error) {
  if (auto refusal = refusalText(error)) return *refusal;
  std::shared_ptr<HttpError> holder;
  if (const HttpError* failure = requestFailure(error, &holder); failure && failure->statusCode() == 401) return kWrongCredentials;
  return errorText(error);
}

// A code sign-in that failed: the refusal's text; for a refused request the server's readable
// message, else the wrong-code sentence for a 401 and the failure's own sentence otherwise.
QString codeFailureText(std::exception_ptr error) {
  if (auto refusal = refusalText(error)) return *refusal;
  std::shared_ptr<HttpError> holder;
  const HttpError* failure = requestFailure(error, &holder);
  if (!failure) return kOtpSignInFailed;
  if (failure->statusCode() == 401) {
    const std::optional<QString> server =
        failure->response() ? ApiFailure::readable(ApiFailure::messageFromBody(failure->response()->data)) : std::nullopt;
    return server.value_or(kWrongCode);
  }
  return errorText(error, kNoConnection);
}

QCoro::Task<void> startProcessNotifications() {
  TokenStorage& tokens = TokenStorage::instance();
  const qint64 account = tokens.accountGeneration();
  try {
    co_await BrivelNotificationService::instance().initialize();
    // A sign-out meanwhile ended this session: its inbox stays stopped.
    if (tokens.accountGeneration() == account) NotificationInboxViewModel::instance().start();  // not awaited
  } catch (...) {
    // Notifications stay off until the next start; the sign-in goes on.
  }
}

}  // namespace

AuthCubit::AuthCubit(std::shared_ptr<AuthApi> api, AuthCubitServices services, QObject* parent)
    : QObject(parent), api_(std::move(api)), services_(std::move(services)) {
  if (!services_.tokens) services_.tokens = &TokenStorage::instance();
  if (!services_.setStoreId) services_.setStoreId = [](std::optional<QString> id) { DioClient::instance().setStoreId(std::move(id)); };
  if (!services_.startNotifications) services_.startNotifications = &startProcessNotifications;
}

AuthCubit::~AuthCubit() { closed_ = true; }

void AuthCubit::publish(AuthState state) {
  if (closed_) return;
  if (published_ && state == state_) return;
  published_ = true;
  state_ = std::move(state);
  Q_EMIT stateChanged(state_);
}

void AuthCubit::close() { closed_ = true; }

void AuthCubit::reset() {
  mobile_.reset();
  publish(AuthState::initial());
}

QCoro::Task<void> AuthCubit::submitMobile(QString text) {
  const QString number = normalizeMobile(text);
  if (number.isEmpty()) co_return;
  QPointer<AuthCubit> self(this);
  publish(AuthState::loading());
  std::exception_ptr failure;
  QJsonObject detail;
  const std::shared_ptr<AuthApi> api = api_;
  try {
    detail = co_await api->userDetail(number);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || closed_) co_return;
  if (failure) {
    publish(AuthState::error(refusalText(failure).value_or(kMobileCheckFailed)));
    co_return;
  }
  QJsonValue code = detail.value(QLatin1String("code"));
  if (code.isNull() || code.isUndefined()) code = detail.value(QLatin1String("status"));
  // Only the number 4 means locked; the text "4" does not.
  if (code.isDouble() && code.toDouble() == 4) {
    publish(AuthState::locked());
    co_return;
  }
  mobile_ = number;
  publish(AuthState::needPassword(number));
}

QCoro::Task<void> AuthCubit::submitPassword(QString password) {
  if (!mobile_ || state_.is<auth_state::Loading>()) co_return;
  QPointer<AuthCubit> self(this);
  const QString number = *mobile_;
  publish(AuthState::loading());
  std::exception_ptr failure;
  // The API object lives as long as this step, even when the holder goes away meanwhile.
  const std::shared_ptr<AuthApi> api = api_;
  try {
    AuthTokens tokens = co_await api->signIn(number, password);
    if (self) co_await completeSignIn(std::move(tokens));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || closed_) co_return;
  if (failure) {
    publish(AuthState::error(passwordFailureText(failure)));
    co_return;
  }
  publish(AuthState::authenticated());
}

QCoro::Task<void> AuthCubit::sendOtp(QString failureText) {
  if (!mobile_) co_return;
  QPointer<AuthCubit> self(this);
  const QString number = *mobile_;
  publish(AuthState::loading());
  std::exception_ptr failure;
  int length = kDefaultCodeLength;
  const std::shared_ptr<AuthApi> api = api_;
  try {
    length = co_await api->requestOtp(number);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || closed_) co_return;
  if (failure) {
    publish(AuthState::error(refusalText(failure).value_or(failureText)));
    co_return;
  }
  codeLength_ = length;
  publish(AuthState::needOtp(number));
}

QCoro::Task<void> AuthCubit::requestOtp() { co_await sendOtp(kOtpFailed); }

QCoro::Task<void> AuthCubit::resendOtp() { co_await sendOtp(kResendFailed); }

QCoro::Task<void> AuthCubit::submitOtp(QString code) {
  if (!mobile_ || state_.is<auth_state::Loading>()) co_return;
  const QString digits = amountDigits(code);
  if (digits.isEmpty()) {
    publish(AuthState::error(kNoCode));
    co_return;
  }
  QPointer<AuthCubit> self(this);
  const QString number = *mobile_;
  publish(AuthState::loading());
  std::exception_ptr failure;
  const std::shared_ptr<AuthApi> api = api_;
  try {
    AuthTokens tokens = co_await api->checkOtp(digits, number);
    if (self) co_await completeSignIn(std::move(tokens));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || closed_) co_return;
  if (failure) {
    publish(AuthState::error(codeFailureText(failure)));
    co_return;
  }
  publish(AuthState::authenticated());
}

QCoro::Task<void> AuthCubit::loginWithTokens(AuthTokens tokens) {
  QPointer<AuthCubit> self(this);
  publish(AuthState::loading());
  co_await completeSignIn(std::move(tokens));
  if (!self) co_return;
  publish(AuthState::authenticated());
}

QCoro::Task<void> AuthCubit::completeSignIn(AuthTokens tokens) {
  // Runs on copies: a stored session is finished even when the page goes away meanwhile.
  TokenStorage& storage = *services_.tokens;
  const std::shared_ptr<AuthApi> api = api_;
  const auto setStoreId = services_.setStoreId;
  const auto startNotifications = services_.startNotifications;
  const std::optional<QString> refresh = tokens.refreshToken.isEmpty() ? std::nullopt : std::optional(tokens.refreshToken);
  co_await storage.save(tokens.accessToken, refresh);

  std::optional<qint64> storeId;
  bool storeKnown = false;
  try {
    storeId = co_await api->fetchStoreId();
    storeKnown = true;
  } catch (...) {
    // The client keeps the store id it had.
  }
  if (storeKnown && storeId) setStoreId(QString::number(*storeId));
  try {
    co_await startNotifications();
  } catch (...) {
    // Notifications are not worth failing a sign-in for.
  }
}

}  // namespace brivel
