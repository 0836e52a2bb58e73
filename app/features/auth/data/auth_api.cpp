/*
 * Turns calls to the account endpoints into tokens, code lengths, panel access and identity
 * records. The sign-in, code and password calls build a JSON body, await the transport, raise
 * ApiException for a refused envelope and then read what they need from the reply. Identity
 * look-ups go through fetchServiceIdentity instead, which swallows failures and may send a second
 * request to find a picture. The one member is the transport reference, so calls share no other
 * state here.
 */
#include "app/features/auth/data/auth_api.h"

#include <QJsonArray>

#include <cmath>
#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/network/current_user.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/utils/exact_integer.h"

namespace brivel {
namespace {

const QString kPathUserdetail = QStringLiteral("/api/Account/userdetail");
const QString kPathSignin = QStringLiteral("/api/Account/signin");
const QString kPathOtp = QStringLiteral("/api/Account/otp");
const QString kPathCheckOtp = QStringLiteral("/api/Account/CheckOtp");
const QString kPathForgetpassword = QStringLiteral("/api/Account/forgetpassword");
const QString kPathResetpassword = QStringLiteral("/api/Account/resetpassword");
const QString kPathChangepassword = QStringLiteral("/api/Account/changepassword");
const QString kPathSignout = QStringLiteral("/api/Account/signout");
const QString kPathProviderPanelAccess = QStringLiteral("/api/EndUser/ProviderPanelAccess");

const QString kTooManyRequests = QStringLiteral("کمی بعد دوباره تلاش کنید.");
const QString kPasswordNotChanged = QStringLiteral("تغییر رمز عبور ناموفق بود.");
const QString kNoSessionToken = QStringLiteral("ورود انجام نشد؛ دوباره تلاش کنید.");

QJsonObject asMap(const QJsonValue& body) { return body.isObject() ? body.toObject() : QJsonObject(); }

// A reply counts as refused on an exact false; one without "isSuccess", or with the text "false",
// passes.
bool refused(const QJsonValue& body) { return asMap(body).value(QLatin1String("isSuccess")) == QJsonValue(false); }

QString textForm(const QJsonValue& value) { return accountTextForm(value); }

// A JSON number with no fractional part.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
  // The number 6 can pass, the text "6" cannot; fetchStoreId therefore tries parseInteger
  // afterwards.
  if (!value.isDouble()) return std::nullopt;
  return exactInteger(value.toDouble());
}

std::optional<qint64> parseInteger(const QString& text) {
  bool ok = false;
  // The whole text must be an integer that fits 64 bits: " 12 " gives 12, while "12a", "12.0" and
  // an empty text give none.
  const qint64 n = text.trimmed().toLongLong(&ok);
  return ok ? std::optional(n) : std::nullopt;
}

std::optional<AuthTokens> findTokens(const QJsonObject& map) {
  const auto pair = parseSessionTokens(map);
  // A blank access token counts as no session. A missing refresh token is accepted and becomes an
  // empty string.
  if (!pair || !pair->access || pair->access->trimmed().isEmpty()) return std::nullopt;
  return AuthTokens(*pair->access, pair->refresh.value_or(QString()));
}

AuthTokens extractTokens(const QJsonObject& map) {
  // Reached after the refusal check, so an accepted reply without a usable access token still ends
  // in an ApiException instead of blank tokens.
  if (auto tokens = findTokens(map)) return *tokens;
  throw ApiException(kNoSessionToken);
}

// Rethrows a request failure; a reply with status 429 becomes the "try later" refusal.
[[noreturn]] void rethrowSlowingDown(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpError& httpError) {
    if (httpError.statusCode() == 429) throw ApiException(kTooManyRequests);
    // A bare throw passes on the same exception object with its full type. Exceptions that are not
    // an HttpError miss this handler and leave unchanged.
    throw;
  }
}

// A picture id: a number as it is (so 0 stops the search), a text only when above 0.
std::optional<qint64> asInt(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  // The fraction is cut off rather than refused, unlike in wholeNumber: 7.9 counts as 7 and 0.4 as
  // 0.
  if (value.isDouble()) return exactInteger(std::trunc(value.toDouble()));
  const auto parsed = parseInteger(textForm(value));
  if (parsed && *parsed > 0) return parsed;
  return std::nullopt;
}

std::optional<QString> usableText(const QJsonValue& value) {
  const QString text = textForm(value).trimmed();
  // The word "null" as text counts as no value, just like a blank one.
  if (text.isEmpty() || text == QLatin1String("null")) return std::nullopt;
  return text;
}

std::optional<QString> firstNonNullUsable(const QJsonObject& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined()) continue;
    // The first key with a non-null value decides. {"url": null, "path": "/a.png"} gives "/a.png",
    // but a "url" that usableText turns down ends the search without trying "path".
    return usableText(value);
  }
  return std::nullopt;
}

// A first row that is not an object becomes an empty object, which fetchServiceIdentity then
// reports as no identity.
QJsonObject copyFirstRow(const QJsonValue& rows) { return rows.toArray().first().toObject(); }

}  // namespace

AuthApi::AuthApi(HttpClient& transport) : transport_(transport) {}

AuthApi::AuthApi() : AuthApi(DioClient::instance().httpClient()) {}

std::optional<QString> AuthApi::firstMessage(const QJsonValue& messages) { return accountFirstMessage(messages); }

QJsonObject AuthApi::unwrap(const QJsonValue& body) { return accountPayload(body); }

QJsonObject AuthApi::throwIfFailed(const QJsonValue& body, const QString& fallback) { return accountPayloadOrThrow(body, fallback); }

// Tries a plain text, then the object's own keys, then its "file" object with a shorter key list:
// {"file": {"path": "/a.png"}} gives "/a.png". An unusable value gives none, so callers can try
// their next field.
std::optional<QString> AuthApi::pictureUrl(const QJsonValue& value) {
  if (value.isString()) return usableText(value);
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  if (auto url = firstNonNullUsable(object, {"url", "path", "filePath", "pictureUrl", "avatarUrl", "iconUrl"})) return url;
  const QJsonValue file = object.value(QLatin1String("file"));
  if (file.isObject()) return firstNonNullUsable(file.toObject(), {"url", "path", "filePath"});
  return std::nullopt;
}

// Used by the recovery and password change calls. It differs from throwIfFailed in two ways:
// status 429 gets its own message, and the whole reply object comes back rather than its payload,
// which is the form extractTokens is given elsewhere too.
QCoro::Task<QJsonObject> AuthApi::postChecked(QString path, QJsonObject body, QString fallback) {
  std::exception_ptr failure;
  HttpResponse response;
  try {
    response = co_await transport_.post(path, QJsonValue(body));
  } catch (...) {
    failure = std::current_exception();
  }
  // rethrowSlowingDown does not return, so the lines below see the reply of a completed post.
  if (failure) rethrowSlowingDown(failure);
  if (refused(response.data)) throw ApiException(firstMessage(asMap(response.data).value(QLatin1String("messages"))).value_or(fallback));
  co_return asMap(response.data);
}

QCoro::Task<QJsonObject> AuthApi::userDetail(QString mobile) {
  const QJsonValue body = QJsonObject{{QStringLiteral("mobile"), mobile}};
  const HttpResponse response = co_await transport_.post(kPathUserdetail, body);
  co_return unwrap(response.data);
}

QCoro::Task<AuthTokens> AuthApi::signIn(QString mobile, QString password) {
  const QJsonObject body{{QStringLiteral("mobile"), mobile}, {QStringLiteral("password"), password}, {QStringLiteral("rememberMe"), true}};
  const HttpResponse response = co_await transport_.post(kPathSignin, QJsonValue(body));
  // Checked before the tokens are looked for, so that a refusal shows the server's message and not
  // the general text about a missing session.
  throwIfFailed(response.data, QStringLiteral("رمز عبور یا شماره موبایل نادرست است."));
  co_return extractTokens(asMap(response.data));
}

QCoro::Task<int> AuthApi::requestOtp(QString mobile) {
  const QJsonValue body = QJsonObject{{QStringLiteral("mobile"), mobile}};
  const HttpResponse response = co_await transport_.post(kPathOtp, body);
  const QJsonObject payload = throwIfFailed(response.data, QStringLiteral("ارسال کد تایید ناموفق بود."));
  const auto length = wholeNumber(payload.value(QLatin1String("codeLength")));
  // A length of 6 is used as it is; 2, 9, the text "6" and a missing value all give 4.
  co_return (length && *length >= 3 && *length <= 8) ? int(*length) : 4;
}

QCoro::Task<AuthTokens> AuthApi::checkOtp(QString code, QString mobile) {
  // Nothing of this object is read after the first wait: the transport outlives it, it may not.
  HttpClient& transport = transport_;
  const QJsonObject check{{QStringLiteral("mobile"), mobile}, {QStringLiteral("code"), code}};
  const HttpResponse checked = co_await transport.post(kPathCheckOtp, QJsonValue(check));
  const QJsonObject payload = throwIfFailed(checked.data, QStringLiteral("بررسی کد ناموفق بود."));
  // Both flags are tested before the sign-in request goes out, and by exact value: a payload that
  // lacks them goes on to sign in.
  if (payload.value(QLatin1String("hasAccount")) == QJsonValue(false)) throw ApiException(QStringLiteral("شماره یا کد تأیید اشتباه است."));
  if (payload.value(QLatin1String("twoFactorEnabled")) == QJsonValue(true)) {
    throw ApiException(QStringLiteral("این حساب دومرحله\u200cای است؛ با رمز عبور وارد شوید."));
  }
  const QJsonObject body{{QStringLiteral("mobile"), mobile},
                         {QStringLiteral("code"), code},
                         {QStringLiteral("isAdmin"), false},
                         {QStringLiteral("isSiteAdmin"), false},
                         {QStringLiteral("rememberMe"), true}};
  // The code is sent a second time, and the session comes from this reply; tokens in the reply to
  // the check are not read.
  const HttpResponse response = co_await transport.post(kPathSignin, QJsonValue(body));
  throwIfFailed(response.data, QStringLiteral("ورود ناموفق بود."));
  co_return extractTokens(asMap(response.data));
}

QCoro::Task<void> AuthApi::forgetPassword(QString mobile) {
  const QJsonObject body{{QStringLiteral("mobile"), mobile}};
  const QString fallback = QStringLiteral("ارسال کد بازیابی ناموفق بود.");
  co_await postChecked(kPathForgetpassword, body, fallback);
}

QCoro::Task<void> AuthApi::verifyCode(QString code, QString mobile) {
  const QJsonObject body{{QStringLiteral("mobile"), mobile}, {QStringLiteral("code"), code}};
  const QString fallback = QStringLiteral("کد واردشده نادرست است.");
  // Same endpoint as the first step of checkOtp, but it stops there: the reply is dropped without
  // looking at "hasAccount" or "twoFactorEnabled", so a normal return means just that the code was
  // not refused.
  co_await postChecked(kPathCheckOtp, body, fallback);
}

QCoro::Task<AuthTokens> AuthApi::resetPassword(QString code, QString mobile, QString password) {
  const QJsonObject body{{QStringLiteral("mobile"), mobile}, {QStringLiteral("code"), code}, {QStringLiteral("password"), password}};
  const QJsonObject reply = co_await postChecked(kPathResetpassword, body, kPasswordNotChanged);
  // The reply must carry a session: a reset the server accepted still throws when no access token
  // is found. changePassword works the same way.
  co_return extractTokens(reply);
}

QCoro::Task<AuthTokens> AuthApi::changePassword(QString mobile, QString newPassword, QString oldPassword) {
  const QJsonObject body{{QStringLiteral("mobile"), mobile}, {QStringLiteral("oldPassword"), oldPassword}, {QStringLiteral("newPassword"), newPassword}};
  const QJsonObject reply = co_await postChecked(kPathChangepassword, body, kPasswordNotChanged);
  co_return extractTokens(reply);
}

// The reply is not examined, so a refused envelope counts as signed out; a failed request still
// throws.
QCoro::Task<void> AuthApi::signOut() { co_await transport_.post(kPathSignout); }

QCoro::Task<QJsonObject> AuthApi::fetchCurrentUser() { co_return co_await fetchCurrentUserRecord(transport_); }

QCoro::Task<std::optional<qint64>> AuthApi::fetchStoreId() {
  const QJsonObject record = co_await fetchCurrentUser();
  const QJsonValue storeId = record.value(QLatin1String("storeId"));
  // Both the number 12 and the text "12" give 12. The range is not checked: 0 or a negative id is
  // returned too, and fetchStoreIdentity answers those with the path without an id.
  if (const auto whole = wholeNumber(storeId)) co_return whole;
  co_return parseInteger(textForm(storeId));
}

QCoro::Task<ProviderPanelAccess> AuthApi::fetchProviderPanelAccess() {
  const HttpResponse response = co_await transport_.get(kPathProviderPanelAccess);
  co_return ProviderPanelAccess::fromJson(throwIfFailed(response.data, QStringLiteral("دریافت دسترسی پنل انجام نشد.")));
}

// Works in two steps: it picks one record from the reply, then looks for its picture, first among
// addresses already in the record and then by a picture id, which costs another request. The path
// is taken by value so that it lives as long as the coroutine; the transport is a reference and
// must outlive it.
QCoro::Task<std::optional<QJsonObject>> AuthApi::fetchServiceIdentity(HttpClient& transport, QString path) {
  QJsonObject payload;
  bool fetched = false;
  try {
    const HttpResponse response = co_await transport.get(path);
    payload = throwIfFailed(response.data, QStringLiteral("دریافت مشخصات پنل انجام نشد."));
    fetched = true;
  } catch (...) {
    // An identity only decorates a page; its failure is never shown.
  }
  if (!fetched || payload.isEmpty()) co_return std::nullopt;

  QJsonObject record = payload;
  const QJsonValue list = payload.value(QLatin1String("list"));
  const QJsonValue items = payload.value(QLatin1String("items"));
  // {"list": [{"name": "A"}]} gives that row. An empty "list" falls through to "items", and when
  // neither holds a row the payload itself is the record.
  if (list.isArray() && !list.toArray().isEmpty()) {
    record = copyFirstRow(list);
  } else if (items.isArray() && !items.toArray().isEmpty()) {
    record = copyFirstRow(items);
  }
  if (record.isEmpty()) co_return std::nullopt;

  for (const char* key : {"icon", "profilePicture", "picture", "avatar", "pictureUrl", "logoUrl", "iconUrl", "avatarUrl",
                          "driverPictureUrl", "companionLogo", "storeLogo", "file", "user"}) {
    // The key order sets the preference, but a field without an address does not end the search:
    // {"picture": {"id": 3}, "logoUrl": "/b.png"} resolves to "/b.png".
    if (const auto url = pictureUrl(record.value(QLatin1String(key)))) {
      record.insert(kResolvedImageUrl, *url);
      co_return record;
    }
  }

  std::optional<qint64> pictureId;
  for (const char* key : {"profilePictureId", "iconId", "pictureId", "avatarId", "backgroundPictureId", "logoId"}) {
    pictureId = asInt(record.value(QLatin1String(key)));
    // The number 0 ends the search here and leaves the record without a picture, while a text that
    // is not above 0 lets the next key be tried.
    if (pictureId) break;
  }
  // The record comes back without kResolvedImageUrl, so readers must expect that key to be absent.
  if (!pictureId || *pictureId < 1) co_return record;

  try {
    const QString picturePath = QStringLiteral("/api/Common/Picture/") + QString::number(*pictureId);
    const HttpResponse picture = co_await transport.get(picturePath);
    const QJsonObject unwrapped = unwrap(picture.data);
    auto url = pictureUrl(unwrapped);
    // The first try already looks into a "file" object by the short key list. This one adds a
    // "file" that is plain text, such as {"file": "/c.png"}, and the longer list with keys like
    // "iconUrl".
    if (!url) url = pictureUrl(unwrapped.value(QLatin1String("file")));
    if (url) record.insert(kResolvedImageUrl, *url);
  } catch (...) {
    // The record is still worth showing without its picture.
  }
  co_return record;
}

QCoro::Task<std::optional<QJsonObject>> AuthApi::fetchStoreIdentity(qint64 storeId) {
  // Store 5 asks for "/api/Seller/Store/5"; an id of 0 or below asks for the path without an id.
  const QString path = storeId >= 1 ? QStringLiteral("/api/Seller/Store/") + QString::number(storeId) : QStringLiteral("/api/Seller/Store");
  co_return co_await fetchServiceIdentity(transport_, path);
}

QCoro::Task<std::optional<QJsonObject>> AuthApi::fetchDriverIdentity(std::optional<qint64> driverId) {
  const QString path = driverId && *driverId >= 1 ? QStringLiteral("/api/Driver/Driver/") + QString::number(*driverId) : QStringLiteral("/api/Driver/Driver");
  co_return co_await fetchServiceIdentity(transport_, path);
}

QCoro::Task<std::optional<QJsonObject>> AuthApi::fetchCompanionIdentity(qint64 companionId) {
  // Taken before the first wait because a second look-up may follow it, when this object may be
  // gone.
  HttpClient& transport = transport_;
  const QString centre = QStringLiteral("/api/Companion/Companion");
  if (companionId > 0) {
    const QString byId = centre + QLatin1Char('/') + QString::number(companionId);
    // A given id is final: when it finds nothing, the two look-ups without an id are not tried.
    co_return co_await fetchServiceIdentity(transport, byId);
  }
  const auto own = co_await fetchServiceIdentity(transport, centre);
  // The centre's own record wins; the companion user's record is asked for when there is none,
  // which includes a failed first request.
  if (own && !own->isEmpty()) co_return own;
  const QString asUser = QStringLiteral("/api/Companion/CompanionUser");
  co_return co_await fetchServiceIdentity(transport, asUser);
}

}  // namespace brivel
