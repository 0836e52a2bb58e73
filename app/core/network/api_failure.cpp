#include "app/core/network/api_failure.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

#include "app/core/network/friendly_dio_exception.h"
#include "app/core/network/http/http_types.h"
#include "app/core/utils/exact_integer.h"

namespace brivel {

namespace {

QString textOf(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = v.toDouble();
      if (const auto whole = exactInteger(d)) return QString::number(*whole);
      return QString::number(d);
    }
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default: return QString();
  }
}

// Keys whose values never appear in a report or a debug line, compared without letter case and
// with "_" and "-" left out. Besides places and phone numbers this hides every form of a token,
// password or secret, and one-time sign-in codes.
QString foldedKey(QString key) {
  key.remove(QLatin1Char('_'));
  key.remove(QLatin1Char('-'));
  return key.toLower();
}

bool isSensitiveKey(const QString& key) {
  static const QStringList words = {
      QStringLiteral("location"),  QStringLiteral("x"),     QStringLiteral("y"),
      QStringLiteral("lat"),       QStringLiteral("lng"),   QStringLiteral("latitude"),
      QStringLiteral("longitude"), QStringLiteral("phone"), QStringLiteral("mobile"),
      QStringLiteral("jwt"),       QStringLiteral("rtoken"), QStringLiteral("authorization"),
      QStringLiteral("code"),      QStringLiteral("otp"),   QStringLiteral("otpcode"),
      QStringLiteral("smscode"),   QStringLiteral("verificationcode"),
  };
  const QString k = foldedKey(key);
  return words.contains(k) || k.contains(QLatin1String("token")) || k.contains(QLatin1String("password")) ||
         k.contains(QLatin1String("secret"));
}

// A body that is no JSON: values after a sensitive name ("token=…", "password: …", "\"code\":
// \"…\""), bearer credentials and bare JSON web tokens are hidden.
QString redactText(QString text) {
  static const QRegularExpression named(
      QStringLiteral(R"((?i)([A-Za-z0-9_-]*(?:token|password|passwd|secret|otp|code|jwt|authorization)[A-Za-z0-9_-]*)("?'?\s*[:=]\s*"?'?)(?:bearer\s+)?([^\s"'&,;<>}\]]+))"));
  static const QRegularExpression bearer(QStringLiteral(R"((?i)\bbearer\s+[A-Za-z0-9._~+/=-]+)"));
  static const QRegularExpression webToken(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]*)?)"));
  text.replace(named, QStringLiteral("\\1\\2[redacted]"));
  text.replace(bearer, QStringLiteral("Bearer [redacted]"));
  text.replace(webToken, QStringLiteral("[redacted]"));
  return text;
}

// Digits of the Arabic block (Persian and Arabic-Indic) do not make a text Persian.
bool hasArabicLetter(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF && c.isLetter(); });
}

QString upper(const QString& s) { return s.toUpper(); }

}  // namespace

ApiFailure::ApiFailure(QString message, std::optional<QString> method, std::optional<QString> path,
                       std::optional<int> statusCode, std::optional<QString> body, std::optional<QString> kind)
    : message_(std::move(message)),
      method_(std::move(method)),
      path_(std::move(path)),
      statusCode_(statusCode),
      body_(std::move(body)),
      kind_(std::move(kind)),
      what_(message_.toUtf8()) {}

std::optional<QString> ApiFailure::messageFromBody(const QJsonValue& body) {
  if (body.isString()) {
    const QString t = body.toString().trimmed();
    if (!t.isEmpty()) return t;
    return std::nullopt;
  }
  if (!body.isObject()) return std::nullopt;
  const QJsonObject o = body.toObject();
  QJsonValue message = o.value(QStringLiteral("message"));
  if (message.isUndefined() || message.isNull()) message = o.value(QStringLiteral("Message"));
  if (!message.isUndefined() && !message.isNull()) {
    const QString t = textOf(message).trimmed();
    if (!t.isEmpty()) return t;
  }
  QJsonValue list = o.value(QStringLiteral("messages"));
  if (list.isUndefined() || list.isNull()) list = o.value(QStringLiteral("Messages"));
  if (list.isUndefined() || list.isNull()) list = o.value(QStringLiteral("errors"));
  if (!list.isArray() || list.toArray().isEmpty()) return std::nullopt;
  const QJsonValue first = list.toArray().first();
  if (first.isObject()) {
    const QJsonObject item = first.toObject();
    for (const char* key : {"item1", "Item1", "message", "Message", "value", "error"}) {
      const QJsonValue v = item.value(QLatin1String(key));
      if (v.isUndefined() || v.isNull()) continue;
      const QString t = textOf(v).trimmed();
      if (!t.isEmpty()) return t;
      break;
    }
    // None of the keys holds a text: the element's own text form.
  }
  const QString t = textOf(first).trimmed();
  if (!t.isEmpty()) return t;
  return std::nullopt;
}

std::optional<QString> ApiFailure::readable(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = faServerText(*text);
  if (t.isEmpty() || t.size() > 400 || t.contains(QLatin1Char('<')) || !hasArabicLetter(t)) return std::nullopt;
  return t;
}

QString ApiFailure::safePath(const QUrl& address) {
  const QString path = address.path();
  if (!address.hasQuery()) return path;
  QStringList keys;
  for (const auto& [key, value] : QUrlQuery(address).queryItems(QUrl::FullyDecoded)) keys.append(key);
  std::sort(keys.begin(), keys.end());
  for (QString& key : keys) key += QStringLiteral("=…");
  return path + QLatin1Char('?') + keys.join(QLatin1Char('&'));
}

QJsonValue ApiFailure::redactSensitive(const QJsonValue& value) {
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonArray jsonList = value.toArray(); const QJsonValue& v : jsonList) out.append(redactSensitive(v));
    return out;
  }
  if (value.isObject()) {
    QJsonObject out;
    const QJsonObject in = value.toObject();
    for (auto it = in.begin(); it != in.end(); ++it)
      out.insert(it.key(), isSensitiveKey(it.key()) ? QJsonValue(QStringLiteral("[redacted]")) : redactSensitive(it.value()));
    return out;
  }
  // A text may carry a credential of its own ("token=…").
  if (value.isString()) return redactText(value.toString());
  return value;
}

std::optional<QString> ApiFailure::safeBody(const QJsonValue& body) {
  if (body.isNull() || body.isUndefined()) return std::nullopt;
  QJsonValue value = body;
  QString result;
  if (body.isString()) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toString().toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && !doc.isNull())
      value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    else
      result = redactText(body.toString());
  }
  if (!value.isString()) {
    const QJsonValue redacted = redactSensitive(value);
    if (redacted.isObject())
      result = QString::fromUtf8(QJsonDocument(redacted.toObject()).toJson(QJsonDocument::Indented));
    else if (redacted.isArray())
      result = QString::fromUtf8(QJsonDocument(redacted.toArray()).toJson(QJsonDocument::Indented));
    else
      result = textOf(redacted);
    // Qt indents by four; the report uses two.
    static const QRegularExpression indent(QStringLiteral("(?m)^((?:    )+)"));
    QString twoSpaced;
    qsizetype last = 0;
    for (auto it = indent.globalMatch(result); it.hasNext();) {
      const auto m = it.next();
      twoSpaced += result.mid(last, m.capturedStart() - last) + QString(m.capturedLength() / 2, QLatin1Char(' '));
      last = m.capturedEnd();
    }
    result = (twoSpaced + result.mid(last)).trimmed();
  }
  if (result.size() > 4000) result = result.left(4000) + QStringLiteral("\n…");
  return result;
}

ApiFailure ApiFailure::fromDio(const HttpError& error, const QString& fallback) {
  const QJsonValue body = error.response() ? error.response()->data : QJsonValue();
  return ApiFailure(readable(messageFromBody(body)).value_or(fallback), upper(error.request().method),
                    safePath(error.request().url), error.statusCode(), safeBody(body), httpErrorTypeName(error.type()));
}

bool writeOutcomeUnknown(std::exception_ptr failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    const std::optional<int> status = error.statusCode();
    return !status || *status >= 500;
  } catch (const ApiFailure& api) {
    // Only a transport failure carries the transport's kind; a refused envelope or a local
    // check has its own.
    if (!api.kind() || *api.kind() == QLatin1String("server_response")) return false;
    return !api.statusCode() || *api.statusCode() >= 500;
  } catch (...) {
  }
  return false;
}

ApiFailure ApiFailure::fromResponse(const HttpResponse& response, const QString& fallback) {
  return ApiFailure(readable(messageFromBody(response.data)).value_or(fallback), upper(response.request.method),
                    safePath(response.request.url), response.statusCode, safeBody(response.data),
                    QStringLiteral("server_response"));
}

ApiFailure ApiFailure::local(std::exception_ptr error) {
  QString kind = QStringLiteral("Exception");
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiFailure&) {
    kind = QStringLiteral("ApiFailure");
  } catch (const ApiException&) {
    kind = QStringLiteral("ApiException");
  } catch (const StateError&) {
    kind = QStringLiteral("StateError");
  } catch (const TimeoutException&) {
    kind = QStringLiteral("TimeoutException");
  } catch (const HttpError&) {
    kind = QStringLiteral("HttpError");
  } catch (...) {
  }
  return ApiFailure(errorText(error), QStringLiteral("-"), QStringLiteral("-"), std::nullopt, std::nullopt, kind);
}

QString ApiFailure::report() const {
  QString out;
  out += QStringLiteral("پیام: ") + message_ + QLatin1Char('\n');
  out += QStringLiteral("درخواست: ") + method_.value_or(QString()) + QLatin1Char(' ') + path_.value_or(QString()) + QLatin1Char('\n');
  out += QStringLiteral("کد HTTP: ") + (statusCode_ ? QString::number(*statusCode_) : QStringLiteral("بدون پاسخ")) + QLatin1Char('\n');
  out += QStringLiteral("نوع خطا: ") + kind_.value_or(QStringLiteral("-")) + QLatin1Char('\n');
  if (body_ && !body_->isEmpty()) out += QStringLiteral("پاسخ سرور:\n") + *body_ + QLatin1Char('\n');
  // Trimmed at the end only.
  while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
  return out;
}

ApiException::ApiException(QString message)
    : message_(std::move(message)), what_((QStringLiteral("ApiException: ") + message_).toUtf8()) {}

ApiFailure pictureUploadFailure(const HttpError& error) {
  const ApiFailure base = ApiFailure::fromDio(error);
  const QJsonValue body = error.response() ? error.response()->data : QJsonValue();
  const std::optional<QString> server = ApiFailure::readable(ApiFailure::messageFromBody(body));
  const std::optional<int> status = error.statusCode();
  qDebug().noquote() << QStringLiteral("PictureUpload failed: HTTP %1 %2 %3 %4")
                            .arg(status ? QString::number(*status) : QStringLiteral("-"), httpErrorTypeName(error.type()),
                                 base.path().value_or(QString()), base.body().value_or(QString()));
  QString message;
  if (status == 413)
    message = QStringLiteral("حجم تصویر بیشتر از ۱۵ مگابایت است؛ تصویر کوچکتری انتخاب کنید.");
  else if (status == 429)
    message = QStringLiteral("تعداد آپلودها زیاد شده است؛ کمی بعد دوباره امتحان کنید.");
  else if (server)
    message = *server;
  else if (!error.response())
    message = QStringLiteral("ارتباط با سرور آپلود تصویر برقرار نشد؛ اینترنت را بررسی کنید.");
  else
    message = QStringLiteral("آپلود تصویر انجام نشد.");
  if (status) message += QStringLiteral(" (کد %1)").arg(*status);
  return ApiFailure(message, base.method(), base.path(), base.statusCode(), base.body(), base.kind());
}

QString faServerText(const QString& text) {
  const QString trimmed = text.trimmed();
  QString key = trimmed;
  while (!key.isEmpty() && (key.back() == QLatin1Char('.') || key.back() == QLatin1Char('!') || key.back().isSpace()))
    key.chop(1);
  key = key.toLower();
  static const QRegularExpression didNotRespond(QStringLiteral("^the [a-z ]+ did not respond in time$"));
  if (didNotRespond.match(key).hasMatch()) return QStringLiteral("مرکز در مهلت مقرر پاسخ نداد.");
  static const QHash<QString, QString> table = {
      {QStringLiteral("accessdenied"), QStringLiteral("اجازهی این کار را ندارید.")},
      {QStringLiteral("invaliddata"), QStringLiteral("اطلاعات واردشده معتبر نیست.")},
      {QStringLiteral("notfound"), QStringLiteral("موردی پیدا نشد.")},
      {QStringLiteral("pleasechangethestatus"), QStringLiteral("وضعیت فعلی اجازهی این کار را نمیدهد.")},
      {QStringLiteral("unauthorized"), QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید.")},
      {QStringLiteral("providerowneronlyaction"), QStringLiteral("این کار فقط از دست مالک پنل برمیآید.")},
      {QStringLiteral("provideractingaccessdenied"), QStringLiteral("دسترسی شما به این پنل قطع شده است.")},
      {QStringLiteral("youhavenotpermission"), QStringLiteral("نقش شما اجازهی این بخش را ندارد.")},
      {QStringLiteral("provideruserotherprovider"), QStringLiteral("این شماره ادمین ارائهدهندهی دیگری است یا دعوت او را دارد.")},
      {QStringLiteral("provideruserrolenamerequired"), QStringLiteral("نام نقش را وارد کنید.")},
      {QStringLiteral("provideruserrolenameduplicate"), QStringLiteral("نقشی با همین نام دارید.")},
      {QStringLiteral("provideruserrolepermissioninvalid"), QStringLiteral("یکی از دسترسیهای انتخابشده معتبر نیست.")},
      {QStringLiteral("provideruserroleinuse"), QStringLiteral("این نقش به ادمینی داده شده و حذف نمیشود.")},
      {QStringLiteral("provideruserrolenotfound"), QStringLiteral("نقش پیدا نشد.")},
      {QStringLiteral("provideruseralreadyexists"), QStringLiteral("این شماره قبلاً دعوت شده است.")},
      {QStringLiteral("providerusercannotinviteself"), QStringLiteral("نمیتوانید خودتان را دعوت کنید.")},
      {QStringLiteral("providerusernotfound"), QStringLiteral("ادمین پیدا نشد.")},
      {QStringLiteral("provideruserlimitreached"), QStringLiteral("به سقف تعداد نقشها یا ادمینها رسیدهاید.")},
      {QStringLiteral("pansionneedsproviderrole"),
       QStringLiteral("برای افزودن پانسیون، حساب ارائهدهندهی شما باید فعال و تأییدشده باشد و نقش «پانسیون» برایش تأیید شده باشد. با پشتیبانی بریول تماس بگیرید.")},
  };
  const auto it = table.constFind(key);
  return it != table.constEnd() ? *it : trimmed;
}

QString errorText(std::exception_ptr error, const QString& fallback) {
  std::optional<QString> candidate;
  try {
    if (!error) return fallback;
    std::rethrow_exception(error);
  } catch (const TimeoutException&) {
    return QStringLiteral("پاسخی از سرور نیامد. اینترنت را بررسی و دوباره تلاش کنید.");
  } catch (const ApiFailure& failure) {
    candidate = failure.message();
  } catch (const HttpError& httpError) {
    candidate = FriendlyDioException::of(httpError).friendlyMessage();
  } catch (const StateError& state) {
    candidate = state.message();
  } catch (const std::exception& other) {
    static const QRegularExpression prefix(QStringLiteral("^(Exception|Bad state|ApiException|Unsupported operation):\\s*"));
    candidate = QString::fromUtf8(other.what()).remove(prefix);
  } catch (...) {
    return fallback;
  }
  return ApiFailure::readable(candidate).value_or(fallback);
}

}  // namespace brivel
