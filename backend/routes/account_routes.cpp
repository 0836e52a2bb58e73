// The account: sign-in with a password or a one-time SMS code, the lock after repeated failures,
// password recovery and change, sign-out, session renewal, the signed-in user's record and panel
// access.
//
// One-time codes are random per request, valid for five minutes on the back end's clock, written
// to the back end's log and readable through the control call "/__control/otp"; no API answer
// ever carries one.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

namespace brivel::backend {

// Answers the account endpoints out of two store collections, the accounts and the one-time codes,
// and hands out token pairs from the shared session table. A sign-in passes through
// accountByMobile, the lock check and then the password or codeMatches. A refusal goes to
// countFailure, while success goes through clearFailures to issueSession. The code endpoints share
// issueCode, codeMatches and spendCode, which work on a single stored code per mobile number. Both
// password changes must revoke the account's sessions before they issue the new one. Times are
// milliseconds from ctx.nowMs(), so locks, expiry and cooldown follow the same clock.
Q_LOGGING_CATEGORY(lcCodes, "brivel.backend.codes")

namespace {

const QString kAccounts = QStringLiteral("accounts");
const QString kCodes = QStringLiteral("oneTimeCodes");

// requestOtp reports this length to the client and issueCode draws this many digits, so both
// follow from the one constant.
constexpr int kCodeLength = 4;
constexpr qint64 kCodeLifetimeMs = 5 * 60 * 1000;
// Shorter than the code's lifetime of 300 seconds, so between 120 and 300 seconds a recovery
// request replaces a code that is still valid.
constexpr qint64 kRecoveryCooldownMs = 120 * 1000;
constexpr int kFailuresBeforeLock = 5;
constexpr qint64 kLockMs = 30 * 60 * 1000;
// What "/api/Account/userdetail" answers as "code" for a locked account.
constexpr int kLockedCode = 4;

const QString kWrongPassword = QStringLiteral("شماره موبایل یا رمز عبور نادرست است.");
const QString kWrongCode = QStringLiteral("کد تأیید نادرست است.");
const QString kMissingCredentials = QStringLiteral("شماره موبایل و رمز عبور یا کد تأیید را وارد کنید.");
const QString kLocked = QStringLiteral("حساب کاربری شما به دلیل تلاشهای ناموفق پیاپی موقتاً مسدود شده است.");
const QString kSignedIn = QStringLiteral("ورود با موفقیت انجام شد.");
const QString kCodeSent = QStringLiteral("کد تأیید ارسال شد.");
const QString kRecoverySent = QStringLiteral("کد بازیابی ارسال شد.");
const QString kUnknownNumber = QStringLiteral("این شماره در بریول ثبت نشده است.");
const QString kTooSoon = QStringLiteral("کمی بعد دوباره تلاش کنید.");
const QString kWrongRecoveryCode = QStringLiteral("کد بازیابی نادرست است یا منقضی شده.");
const QString kEmptyPassword = QStringLiteral("رمز تازه را وارد کنید.");
const QString kWrongCurrentPassword = QStringLiteral("رمز فعلی نادرست است.");
const QString kPasswordChanged = QStringLiteral("رمز عبور تغییر کرد.");
const QString kSessionRefused = QStringLiteral("نشست شما معتبر نیست؛ دوباره وارد شوید.");

// Keys of a seed account that only the stand-in itself reads.
const QStringList kPrivateKeys = {QStringLiteral("password"), QStringLiteral("name"), QStringLiteral("panelAccess"),
                                  QStringLiteral("failedSignIns"), QStringLiteral("lockedUntilMs")};

// A missing field or one that is not a string comes back as an empty string, which the callers
// treat as not given. Passwords are not read through here, because trimming would change them.
QString textField(const QJsonObject& body, const QString& key) { return body.value(key).toString().trimmed(); }

std::optional<QJsonObject> accountByMobile(RouteContext& ctx, const QString& mobile) {
  // Without this test a request that names no number would match an account record that has no
  // "mobile".
  if (mobile.isEmpty()) return std::nullopt;
  return ctx.store().first(kAccounts, [&](const QJsonObject& a) { return a.value(QStringLiteral("mobile")).toString() == mobile; });
}

bool isLocked(RouteContext& ctx, const QJsonObject& account) {
  // An account that was never locked has no such field or a 0 there, and both read as 0, which is
  // never later than now. The comparison is strict, so the lock is over in the very millisecond it
  // names.
  return account.value(QStringLiteral("lockedUntilMs")).toDouble() > double(ctx.nowMs());
}

// A refused password or code; the fifth in a row locks the account.
void countFailure(RouteContext& ctx, const QJsonObject& account) {
  // Works from the record the caller has already read. With 3 failures stored the patch writes 4
  // and nothing else; with 4 stored it reaches 5 and takes the branch below.
  const int failures = account.value(QStringLiteral("failedSignIns")).toInt() + 1;
  QJsonObject patch{{QStringLiteral("failedSignIns"), failures}};
  if (failures >= kFailuresBeforeLock) {
    // JSON numbers are doubles, which hold millisecond timestamps exactly, so nothing is lost by
    // the conversion.
    patch.insert(QStringLiteral("lockedUntilMs"), double(ctx.nowMs() + kLockMs));
    // Replaces the count of 5 put in the patch above. Starting again from 0 gives the user five
    // new attempts once the 30 minutes have passed, instead of a new lock at the first mistake.
    patch.insert(QStringLiteral("failedSignIns"), 0);
  }
  ctx.store().update(kAccounts, Store::idOf(account), patch);
}

void clearFailures(RouteContext& ctx, const QJsonObject& account) {
  // Resets the lock time along with the count, so a password reset also ends a lock that is still
  // running.
  ctx.store().update(kAccounts, Store::idOf(account), {{QStringLiteral("failedSignIns"), 0}, {QStringLiteral("lockedUntilMs"), 0}});
}

// A refusal that travels as HTTP 200, with the failure told only by the envelope. Handlers use
// failure() instead where the HTTP status itself has to say it.
HttpResponse refusedEnvelope(const QString& message) { return HttpResponse::json(200, envelope(false, QJsonValue::Null, message)); }

// --- One-time codes --------------------------------------------------------------------------

std::optional<QJsonObject> currentCode(RouteContext& ctx, const QString& mobile) {
  // Finds the code whatever its age or purpose. Expiry is tested in codeMatches, and
  // forgetPassword looks at the purpose.
  return ctx.store().first(kCodes, [&](const QJsonObject& c) { return c.value(QStringLiteral("mobile")).toString() == mobile; });
}

QJsonObject issueCode(RouteContext& ctx, const QString& mobile, const QString& purpose) {
  // Removing the old code first keeps at most one per number. Otherwise currentCode could go on
  // finding the earlier one and refuse the code just sent.
  if (const auto old = currentCode(ctx, mobile)) ctx.store().remove(kCodes, Store::idOf(*old));
  QString code;
  // Each digit is drawn separately from 0 to 9, so a code may begin with zeros. It is kept as text
  // for that reason: "0427" as a number would lose its first digit.
  for (int i = 0; i < kCodeLength; ++i) code += QChar(u'0' + QRandomGenerator::global()->bounded(10));
  // The issue time is stored beside the expiry because forgetPassword measures its cooldown from
  // it.
  const QJsonObject stored = ctx.store().insert(kCodes, QJsonObject{{QStringLiteral("mobile"), mobile},
                                                                   {QStringLiteral("code"), code},
                                                                   {QStringLiteral("purpose"), purpose},
                                                                   {QStringLiteral("issuedAtMs"), double(ctx.nowMs())},
                                                                   {QStringLiteral("expiresAtMs"), double(ctx.nowMs() + kCodeLifetimeMs)}});
  qCInfo(lcCodes).noquote() << "one-time code for" << mobile << "(" + purpose + "):" << code;
  return stored;
}

bool codeMatches(RouteContext& ctx, const QString& mobile, const QString& code) {
  const auto stored = currentCode(ctx, mobile);
  // The code is compared as text and has to be unexpired: one issued at time t is accepted up to t
  // + 299,999 ms and refused from t + 300,000 ms. The stored code is left in place, so a caller
  // that wants single use calls spendCode afterwards.
  return stored && !code.isEmpty() && stored->value(QStringLiteral("code")).toString() == code &&
         stored->value(QStringLiteral("expiresAtMs")).toDouble() > double(ctx.nowMs());
}

void spendCode(RouteContext& ctx, const QString& mobile) {
  // Does nothing when the number has no code.
  if (const auto stored = currentCode(ctx, mobile)) ctx.store().remove(kCodes, Store::idOf(*stored));
}

// --- Handlers --------------------------------------------------------------------------------

QJsonObject tokenData(const TokenPair& pair, RouteContext& ctx, const QJsonObject& account) {
  // Shared by new sessions and renewals, so both answers have the same shape. If the account has
  // no "userId", the value is undefined and QJsonObject leaves the key out.
  return QJsonObject{{QStringLiteral("token"), pair.access},
                     {QStringLiteral("refreshToken"), pair.refresh},
                     {QStringLiteral("expiresIn"), ctx.state().accessTtlSeconds},
                     {QStringLiteral("userId"), account.value(QStringLiteral("userId"))}};
}

HttpResponse issueSession(RouteContext& ctx, const QJsonObject& account, const QString& message) {
  // The session is filed under the account's "name", not its mobile number. resetPassword and
  // changePassword revoke by that same name, so the two have to stay in step.
  const TokenPair pair = ctx.state().sessions.issue(account.value(QStringLiteral("name")).toString(), ctx.nowMs(), ctx.state().accessTtlSeconds);
  return ok(tokenData(pair, ctx, account), message);
}

HttpResponse signIn(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const QString mobile = textField(body, QStringLiteral("mobile"));
  const auto account = accountByMobile(ctx, mobile);
  // A password that is a string decides the method, even when a code is sent as well. A null
  // password counts as absent, so a client may send both fields and fill in one.
  const bool byPassword = body.value(QStringLiteral("password")).isString();
  if (!byPassword && !body.contains(QStringLiteral("code"))) return failure(400, kMissingCredentials);
  // Tested before the credentials, so even the right password is refused during a lock and
  // attempts made meanwhile do not add to the count.
  if (account && isLocked(ctx, *account)) return refusedEnvelope(kLocked);
  if (byPassword) {
    // The password is compared exactly as typed.
    if (!account || account->value(QStringLiteral("password")).toString() != body.value(QStringLiteral("password")).toString()) {
      // Only an existing account has a record to count on. An unknown number gets the same 401 and
      // message as a wrong password.
      if (account) countFailure(ctx, *account);
      return failure(401, kWrongPassword);
    }
  } else {
    if (!account || !codeMatches(ctx, mobile, textField(body, QStringLiteral("code")))) {
      if (account) countFailure(ctx, *account);
      return failure(401, kWrongCode);
    }
    // Spent only after it matched, so a mistyped code does not cost the user the one that was
    // sent.
    spendCode(ctx, mobile);
  }
  // Both branches above return when there is no account, so the dereference here always has a
  // value.
  clearFailures(ctx, *account);
  return issueSession(ctx, *account, kSignedIn);
}

HttpResponse userDetail(RouteContext& ctx) {
  const auto account = accountByMobile(ctx, textField(ctx.body(), QStringLiteral("mobile")));
  QJsonObject data{{QStringLiteral("hasAccount"), account.has_value()}};
  // The key "code" is present only for a locked account. For an unknown number the answer holds
  // just "hasAccount" as false.
  if (account && isLocked(ctx, *account)) data.insert(QStringLiteral("code"), kLockedCode);
  return ok(data);
}

// Any number receives a code, so the answer does not tell which numbers have an account.
HttpResponse requestOtp(RouteContext& ctx) {
  const QString mobile = textField(ctx.body(), QStringLiteral("mobile"));
  if (mobile.isEmpty()) return refusedEnvelope(kMissingCredentials);
  // Drops whatever code the number had before, so only the most recent message works.
  issueCode(ctx, mobile, QStringLiteral("signin"));
  return ok(QJsonObject{{QStringLiteral("codeLength"), kCodeLength}}, kCodeSent);
}

// Also the recovery step's check; the code stays valid for the sign-in or reset that follows.
HttpResponse checkOtp(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const QString mobile = textField(body, QStringLiteral("mobile"));
  const auto account = accountByMobile(ctx, mobile);
  if (account && isLocked(ctx, *account)) return refusedEnvelope(kLocked);
  if (!codeMatches(ctx, mobile, textField(body, QStringLiteral("code")))) {
    // Wrong or expired codes count towards the same lock as failed sign-ins. A right code does not
    // clear the count here; that is left to signIn or resetPassword.
    if (account) countFailure(ctx, *account);
    return refusedEnvelope(kWrongCode);
  }
  // A number without an account can pass the check too, and "hasAccount" tells the client which
  // case it is.
  return ok(QJsonObject{{QStringLiteral("hasAccount"), account.has_value()}, {QStringLiteral("twoFactorEnabled"), false}});
}

HttpResponse forgetPassword(RouteContext& ctx) {
  const QString mobile = textField(ctx.body(), QStringLiteral("mobile"));
  if (!accountByMobile(ctx, mobile)) return refusedEnvelope(kUnknownNumber);
  // Only an earlier recovery code holds the request back; a sign-in code does not. For a code
  // issued at t, a request at t + 119,999 ms gets 429 and one at t + 120,000 ms gets a new code.
  // Once the code has been spent there is nothing to wait for.
  if (const auto previous = currentCode(ctx, mobile);
      previous && previous->value(QStringLiteral("purpose")).toString() == QLatin1String("recovery") &&
      previous->value(QStringLiteral("issuedAtMs")).toDouble() + double(kRecoveryCooldownMs) > double(ctx.nowMs())) {
    return failure(429, kTooSoon);
  }
  issueCode(ctx, mobile, QStringLiteral("recovery"));
  return ok(QJsonValue::Null, kRecoverySent);
}

HttpResponse resetPassword(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const QString mobile = textField(body, QStringLiteral("mobile"));
  const auto account = accountByMobile(ctx, mobile);
  if (!account || !codeMatches(ctx, mobile, textField(body, QStringLiteral("code")))) return refusedEnvelope(kWrongRecoveryCode);
  const QString password = body.value(QStringLiteral("password")).toString();
  // Comes before spendCode, so an empty password leaves the code usable for another try.
  if (password.isEmpty()) return refusedEnvelope(kEmptyPassword);
  spendCode(ctx, mobile);
  ctx.store().update(kAccounts, Store::idOf(*account), {{QStringLiteral("password"), password}});
  clearFailures(ctx, *account);
  // Has to run before issueSession, or the pair handed back in this answer would be revoked with
  // the old ones.
  ctx.state().sessions.revokeAccount(account->value(QStringLiteral("name")).toString());
  return issueSession(ctx, *account, kPasswordChanged);
}

// Only for the signed-in account's own number; every other session of the account ends.
HttpResponse changePassword(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const QJsonObject& account = ctx.account();
  // The form's number has to be that of the signed-in account. This only confirms it; the record
  // that gets changed comes from the session, not from the body.
  if (textField(body, QStringLiteral("mobile")) != account.value(QStringLiteral("mobile")).toString()) return failure(403, text::forbidden);
  if (body.value(QStringLiteral("oldPassword")).toString() != account.value(QStringLiteral("password")).toString()) {
    return refusedEnvelope(kWrongCurrentPassword);
  }
  const QString password = body.value(QStringLiteral("newPassword")).toString();
  if (password.isEmpty()) return refusedEnvelope(kEmptyPassword);
  ctx.store().update(kAccounts, Store::idOf(account), {{QStringLiteral("password"), password}});
  // The caller's present token ends here as well, so the client must go on with the pair from this
  // answer.
  ctx.state().sessions.revokeAccount(ctx.accountName());
  return issueSession(ctx, account, kPasswordChanged);
}

HttpResponse signOut(RouteContext& ctx) {
  const QByteArray authorization = ctx.request().header("Authorization");
  // Takes what follows the first space: in "Bearer abc" the space is at 6, so the token starts at
  // 7. Without a space indexOf gives -1, and the whole header is taken as the token.
  ctx.state().sessions.revoke(QString::fromUtf8(authorization.mid(authorization.indexOf(' ') + 1)).trimmed());
  return ok();
}

// Refusals answer 401 with a refused envelope: the client treats either as a rejected session.
HttpResponse refreshToken(RouteContext& ctx) {
  const QString refresh = textField(ctx.body(), QStringLiteral("refreshToken"));
  if (refresh.isEmpty()) return failure(401, kSessionRefused);
  const auto pair = ctx.state().sessions.renew(refresh, ctx.nowMs(), ctx.state().accessTtlSeconds);
  if (!pair) return failure(401, kSessionRefused);
  // The body carries only the refresh token, so the account is found through the access token that
  // was just issued.
  const QString name = ctx.state().sessions.accountOf(pair->access, ctx.nowMs()).value_or(QString());
  return ok(tokenData(*pair, ctx, ctx.state().account(name).value_or(QJsonObject{})));
}

HttpResponse currentUser(RouteContext& ctx) {
  // A copy, so taking the private keys out below does not change the record held by the context.
  QJsonObject record = ctx.account();
  for (const QString& key : kPrivateKeys) record.remove(key);
  return ok(record);
}

// An account without the field answers an empty object, not null.
HttpResponse panelAccess(RouteContext& ctx) { return ok(ctx.account().value(QStringLiteral("panelAccess")).toObject()); }

}  // namespace

std::optional<QJsonObject> oneTimeCodeFor(BackendState& state, const QString& mobile) {
  // Does the same lookup as currentCode for callers that have the state but no RouteContext. An
  // expired code is returned too, so the caller has to look at "expiresAtMs" if that matters. The
  // number is trimmed as in the handlers that stored it.
  return state.store.first(kCodes, [&](const QJsonObject& c) { return c.value(QStringLiteral("mobile")).toString() == mobile.trimmed(); });
}

void registerAccountRoutes(const Routes& routes) {
  // Access::Public marks the calls that work without a session. Handlers that read ctx.account(),
  // such as changePassword and currentUser, must not be given it. The renewal is public because
  // the access token may already have expired when it is called.
  routes.api.post(QStringLiteral("/api/Account/signin"), signIn, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/userdetail"), userDetail, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/otp"), requestOtp, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/CheckOtp"), checkOtp, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/forgetpassword"), forgetPassword, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/resetpassword"), resetPassword, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/changepassword"), changePassword);
  routes.api.post(QStringLiteral("/api/Account/signout"), signOut);
  routes.api.post(QStringLiteral("/api/Account/refreshtoken"), refreshToken, Access::Public);
  routes.api.get(QStringLiteral("/api/EndUser/CurrentUser"), currentUser);
  routes.api.get(QStringLiteral("/api/EndUser/ProviderPanelAccess"), panelAccess);
}

}  // namespace brivel::backend
