// Sign-in with a password or an SMS code, the code itself, and session renewal.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

namespace brivel::backend {
namespace {

// The code every number receives in this stand-in; /otp reports its length.
const QString kDevOtpCode = QStringLiteral("1234");

const QString kWrongPassword = QStringLiteral("شماره موبایل یا رمز عبور نادرست است.");
const QString kWrongCode = QStringLiteral("کد تأیید نادرست است.");
const QString kMissingCredentials = QStringLiteral("شماره موبایل و رمز عبور یا کد تأیید را وارد کنید.");
const QString kSignedIn = QStringLiteral("ورود با موفقیت انجام شد.");
const QString kCodeSent = QStringLiteral("کد تأیید ارسال شد.");
const QString kSessionRefused = QStringLiteral("نشست شما معتبر نیست؛ دوباره وارد شوید.");

QString textField(const QJsonObject& body, const QString& key) { return body.value(key).toString().trimmed(); }

std::optional<QJsonObject> accountByMobile(RouteContext& ctx, const QString& mobile) {
  if (mobile.isEmpty()) return std::nullopt;
  return ctx.store().first(QStringLiteral("accounts"), [&](const QJsonObject& a) {
    return a.value(QStringLiteral("mobile")).toString() == mobile;
  });
}

QJsonObject tokenData(const TokenPair& pair, RouteContext& ctx, const QJsonObject& account) {
  return QJsonObject{{QStringLiteral("token"), pair.access},
                     {QStringLiteral("refreshToken"), pair.refresh},
                     {QStringLiteral("expiresIn"), ctx.state().accessTtlSeconds},
                     {QStringLiteral("userId"), account.value(QStringLiteral("userId"))}};
}

HttpResponse signIn(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const QString mobile = textField(body, QStringLiteral("mobile"));
  const auto account = accountByMobile(ctx, mobile);
  if (body.value(QStringLiteral("password")).isString()) {
    // The password is compared exactly as typed.
    if (!account || account->value(QStringLiteral("password")).toString() != body.value(QStringLiteral("password")).toString()) {
      return failure(401, kWrongPassword);
    }
  } else if (body.contains(QStringLiteral("code"))) {
    if (!account || textField(body, QStringLiteral("code")) != kDevOtpCode) return failure(401, kWrongCode);
  } else {
    return failure(400, kMissingCredentials);
  }
  const QString name = account->value(QStringLiteral("name")).toString();
  const TokenPair pair = ctx.state().sessions.issue(name, ctx.nowMs(), ctx.state().accessTtlSeconds);
  return ok(tokenData(pair, ctx, *account), kSignedIn);
}

HttpResponse userDetail(RouteContext& ctx) {
  const auto account = accountByMobile(ctx, textField(ctx.body(), QStringLiteral("mobile")));
  return ok(QJsonObject{{QStringLiteral("hasAccount"), account.has_value()}});
}

HttpResponse requestOtp(RouteContext&) {
  return ok(QJsonObject{{QStringLiteral("codeLength"), int(kDevOtpCode.size())}}, kCodeSent);
}

HttpResponse checkOtp(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  if (textField(body, QStringLiteral("code")) != kDevOtpCode) return HttpResponse::json(200, envelope(false, QJsonValue::Null, kWrongCode));
  const auto account = accountByMobile(ctx, textField(body, QStringLiteral("mobile")));
  return ok(QJsonObject{{QStringLiteral("hasAccount"), account.has_value()}, {QStringLiteral("twoFactorEnabled"), false}});
}

// Refusals answer 401 with a refused envelope: the client treats either as a rejected session.
HttpResponse refreshToken(RouteContext& ctx) {
  const QString refresh = textField(ctx.body(), QStringLiteral("refreshToken"));
  if (refresh.isEmpty()) return failure(401, kSessionRefused);
  const auto pair = ctx.state().sessions.renew(refresh, ctx.nowMs(), ctx.state().accessTtlSeconds);
  if (!pair) return failure(401, kSessionRefused);
  const QString name = ctx.state().sessions.accountOf(pair->access, ctx.nowMs()).value_or(QString());
  return ok(tokenData(*pair, ctx, ctx.state().account(name).value_or(QJsonObject{})));
}

}  // namespace

void registerAccountRoutes(const Routes& routes) {
  routes.api.post(QStringLiteral("/api/Account/signin"), signIn, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/userdetail"), userDetail, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/otp"), requestOtp, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/CheckOtp"), checkOtp, Access::Public);
  routes.api.post(QStringLiteral("/api/Account/refreshtoken"), refreshToken, Access::Public);
}

}  // namespace brivel::backend
