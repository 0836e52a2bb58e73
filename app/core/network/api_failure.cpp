/*
 * Turns transport errors, server responses and local exceptions into ApiFailure objects that hold
 * a message for the user and redacted details for a report. fromDio() and fromResponse() send the
 * body down two paths: messageFromBody() and readable() pick the message or leave the fallback,
 * while safeBody() makes the text that is stored. safeBody() handles JSON by key through
 * redactSensitive() and plain text by word through redactText(), which also treats the strings
 * inside JSON. readable() relies on faServerText() to translate known server texts before it
 * judges them.
 */
#include "app/core/network/api_failure.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <tuple>
#include <utility>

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
      // Whole numbers are printed in full, since QString::number(double) keeps six digits: 1234567
      // would become 1.23457e+06.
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

// Persian names of a secret: a code (with the Arabic kaf too), a password, a token.
bool isPersianSecretName(const QString& word) {
  static const QStringList names = {
      QStringLiteral("کد"),       QStringLiteral("كد"),       QStringLiteral("کدها"),  QStringLiteral("رمز"),
      QStringLiteral("رمزعبور"), QStringLiteral("گذرواژه"), QStringLiteral("توکن"),
  };
  QString folded = word;
  // Drops the zero-width non-joiner, so a name written with or without it matches the same entry.
  folded.remove(QChar(0x200C));
  return names.contains(folded);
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
  // Short words must match the whole key, as a search for "y" inside keys would hide almost
  // everything. The longer stems match anywhere: "Access_Token" folds to "accesstoken" and is
  // hidden.
  return words.contains(k) || k.contains(QLatin1String("token")) || k.contains(QLatin1String("password")) ||
         k.contains(QLatin1String("secret")) || isPersianSecretName(k);
}

// How a word of a plain-text body names a secret. `withSeparator`: its value follows a ":" or
// "=" ("refresh_token=…", "encodedKey: …"). `code` and `credential`: a whole name whose value may
// also follow a blank ("code is 123456", "کد ۱۲۳۴", "token eyJ…"); "barcode" or "decoded" are no
// such names.
enum class SecretName { none, withSeparator, code, credential };

// Sorts a word by how much proof of a value it needs. The credential stems are tested before the
// code words, so a name holding both, such as "token_code", counts as a credential, for which
// bareValue() hides the next word even when it has no digit.
SecretName secretName(const QString& word) {
  if (isPersianSecretName(word)) return SecretName::code;
  QString k = word.toLower();
  k.remove(QChar(0x200C));
  for (const char* part : {"token", "password", "passwd", "secret", "jwt", "authorization"})
    if (k.contains(QLatin1String(part))) return SecretName::credential;
  if (k.contains(QStringLiteral("گذرواژه")) || k.contains(QStringLiteral("توکن"))) return SecretName::credential;
  const bool named = k.contains(QLatin1String("otp")) || k.contains(QLatin1String("code")) || k.contains(QStringLiteral("رمز")) ||
                     k.contains(QStringLiteral("کد")) || k.contains(QStringLiteral("كد"));
  if (!named) return SecretName::none;
  // "code", "codes", "otp", and the code of something ("sms_code", "otpCode", "verificationcode").
  static const QRegularExpression whole(QStringLiteral(
      R"(^(?:(?:[a-z0-9]+[_-])?(?:otp|sms|verification|verify|confirm|confirmation|auth|login|activation|security|reset)?[_-]?codes?|otp|رمز.*)$)"));
  // "sms_code" matches as a whole and may have its value after a blank. "barcode" only contains
  // "code", so it needs a ":" or "=" before anything is hidden.
  return whole.match(k).hasMatch() ? SecretName::code : SecretName::withSeparator;
}

bool isWordChar(QChar c) {
  // Counting "_", "-", the zero-width non-joiner and combining marks as letters keeps
  // "refresh_token" or a Persian compound in one piece for secretName().
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c.unicode() == 0x200C || c.isMark();
}
bool isBlankChar(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.unicode() == 0xA0; }
bool isLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }
bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }
bool isSeparator(QChar c) { return c == QLatin1Char(':') || c == QLatin1Char('='); }

qsizetype skipBlanks(const QString& text, qsizetype k) {
  while (k < text.size() && isBlankChar(text.at(k))) ++k;
  return k;
}
// The end of the blank-free run at `k` on its line.
qsizetype runEnd(const QString& text, qsizetype k) {
  while (k < text.size() && !isBlankChar(text.at(k)) && !isLineEnd(text.at(k))) ++k;
  return k;
}
bool holdsDigit(QStringView s) { return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); }); }
// QChar::isDigit() accepts decimal digits of any script, so Persian numbers count. The empty check
// is needed because all_of is true for an empty run.
bool isDigits(QStringView s) { return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); }); }

// A value after ":" or "=" runs to the end of its line, or to where the next "name=" or "name:"
// of a list begins ("a=1, b=2", "a=1&b=2"): a password may hold blanks.
qsizetype separatedValueEnd(const QString& text, qsizetype from) {
  const qsizetype n = text.size();
  qsizetype end = from;
  for (; end < n && !isLineEnd(text.at(end)); ++end) {
    const QChar c = text.at(end);
    // A comma, semicolon or "&" (also the Arabic comma and semicolon) ends the value only if a
    // name and a separator follow. In "password=a,b" the comma belongs to the value; in
    // "password=a b, user=c" the value is "a b".
    if (c != QLatin1Char('&') && c != QLatin1Char(',') && c != QLatin1Char(';') && c.unicode() != 0x060C && c.unicode() != 0x061B)
      continue;
    qsizetype k = skipBlanks(text, end + 1);
    const qsizetype wordStart = k;
    while (k < n && isWordChar(text.at(k))) ++k;
    if (k == wordStart) continue;
    if (k < n && isQuote(text.at(k))) ++k;
    k = skipBlanks(text, k);
    if (k < n && isSeparator(text.at(k))) break;
  }
  while (end > from && isBlankChar(text.at(end - 1))) --end;
  return end;
}

// The closing quote of the quoted value opening at `from`, or the end of its line.
qsizetype quotedEnd(const QString& text, qsizetype from) {
  const QChar quote = text.at(from);
  qsizetype k = from + 1;
  while (k < text.size() && !isLineEnd(text.at(k))) {
    if (text.at(k) == QLatin1Char('\\')) {
      // Steps over the escaped character, so \" does not close the value. The step can pass the
      // end of the text, hence the min() below.
      k += 2;
      continue;
    }
    if (text.at(k) == quote) return k;
    ++k;
  }
  return std::min(k, text.size());
}

// A name followed by a blank: of the next three words on the line, the first that holds a digit
// (with the groups of digits after it: "۱۲۳ ۴۵۶"). Without one, a credential's next word (after
// "is"), and nothing for a code, so "Invalid code for this user" stays readable.
std::pair<qsizetype, qsizetype> bareValue(const QString& text, qsizetype from, SecretName name) {
  qsizetype k = from;
  // For "code is 123456." with `from` at "is", the first word has no digit and the second does;
  // the result covers 123456 without the full stop. Without the limit of three words, a number far
  // along the line would be taken for the value.
  for (int words = 0; words < 3 && k < text.size() && !isLineEnd(text.at(k)); ++words) {
    const qsizetype end = runEnd(text, k);
    if (holdsDigit(QStringView(text).mid(k, end - k))) {
      qsizetype last = end;
      for (qsizetype next = skipBlanks(text, last); next > last && next < text.size();) {
        const qsizetype group = runEnd(text, next);
        if (!isDigits(QStringView(text).mid(next, group - next))) break;
        last = group;
        next = skipBlanks(text, last);
      }
      // A sentence's punctuation after the number is no part of it.
      while (last > k && QStringLiteral(".,;:!?،؛").contains(text.at(last - 1))) --last;
      return {k, last};
    }
    k = skipBlanks(text, end);
  }
  // An empty range tells the caller that there is nothing to hide.
  if (name != SecretName::credential) return {from, from};
  qsizetype start = from;
  const qsizetype firstEnd = runEnd(text, start);
  const QString first = text.mid(start, firstEnd - start).toLower();
  // "token is abc" hides "abc" and leaves "is" readable.
  if (first == QLatin1String("is") || first == QLatin1String("was")) start = skipBlanks(text, firstEnd);
  return {start, runEnd(text, start)};
}

// Every value after a name of a secret, in any script: "password=two words", "code is 123456",
// "کد: ۱۲۳۴". An authorization's scheme and credentials are one value ("Bearer …").
QString redactNamedValues(const QString& text) {
  static const QString hidden = QStringLiteral("[redacted]");
  QString out;
  qsizetype copied = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  // Scans word by word. `copied` marks how much of the input is already in `out`; each hit appends
  // the text up to the value, then the placeholder, and moves both positions past the value.
  // "token=abc&x=1" becomes "token=[redacted]&x=1".
  while (i < n) {
    if (!isWordChar(text.at(i))) {
      ++i;
      continue;
    }
    const qsizetype wordStart = i;
    while (i < n && isWordChar(text.at(i))) ++i;
    const QString word = text.mid(wordStart, i - wordStart);
    const SecretName name = secretName(word);
    if (name == SecretName::none) continue;
    qsizetype k = i;
    // Passes the closing quote of a quoted name, so the separator in "token": "abc" is found.
    if (k < n && isQuote(text.at(k))) ++k;
    k = skipBlanks(text, k);
    qsizetype start = k;
    qsizetype end = k;
    if (k < n && isSeparator(text.at(k))) {
      start = skipBlanks(text, k + 1);
      if (start < n && isQuote(text.at(start))) {
        end = quotedEnd(text, start);
        // The opening quote stays in the output, and so does the closing one, as quotedEnd() stops
        // on it.
        ++start;
      } else if (word.contains(QLatin1String("authorization"), Qt::CaseInsensitive)) {
        end = runEnd(text, start);
        const QString scheme = text.mid(start, end - start);
        const qsizetype next = skipBlanks(text, end);
        // A first run made of letters alone is taken for a scheme, so the run after it is hidden
        // too: both words of "Authorization: Bearer abc". A first run with a digit or sign in it
        // is the whole value.
        if (next > end && next < n && !isLineEnd(text.at(next)) &&
            std::all_of(scheme.begin(), scheme.end(), [](QChar c) { return c.isLetter(); }))
          end = runEnd(text, next);
      } else {
        end = separatedValueEnd(text, start);
      }
    } else if ((name == SecretName::code || name == SecretName::credential) && k > i && k < n) {
      std::tie(start, end) = bareValue(text, k, name);
    }
    // For an empty value the scan goes on right after the name, so the text that follows is still
    // examined.
    if (end <= start) continue;
    out += QStringView(text).mid(copied, start - copied);
    out += hidden;
    copied = end;
    i = end;
  }
  out += QStringView(text).mid(copied);
  return out;
}

// A body that is no JSON: values after a sensitive name, bearer credentials and bare JSON web
// tokens are hidden.
QString redactText(const QString& text) {
  static const QRegularExpression bearer(QStringLiteral(R"((?i)\bbearer\s+[A-Za-z0-9._~+/=-]+)"));
  static const QRegularExpression webToken(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]*)?)"));
  // Named values go first, as they can span several words. The two patterns then catch credentials
  // with no name before them; "bearer" itself is no name that secretName() knows.
  QString out = redactNamedValues(text);
  out.replace(bearer, QStringLiteral("Bearer [redacted]"));
  out.replace(webToken, QStringLiteral("[redacted]"));
  return out;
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

// Takes a text body as it is. In an object it tries "message" or "Message", then the first element
// of "messages", "Messages" or "errors". The capitalised key is read only when the other is absent
// or null. A blank message does not end the search but goes on to the lists. The result is raw
// server text; callers pass it through readable().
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
  // Anything but a filled array gives no message, also when "errors" is an object keyed by field.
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
  // Translation must come before the letter check: "NotFound" has no Persian letter, but its
  // translation passes. Texts over 400 characters, or with a "<" as in an HTML error page, are
  // dropped, so the caller uses its fallback.
  const QString t = faServerText(*text);
  if (t.isEmpty() || t.size() > 400 || t.contains(QLatin1Char('<')) || !hasArabicLetter(t)) return std::nullopt;
  return t;
}

QString ApiFailure::safePath(const QUrl& address) {
  const QString path = address.path();
  if (!address.hasQuery()) return path;
  QStringList keys;
  // Query values are dropped and only the names are kept, sorted so that the order of parameters
  // does not matter: "/a?y=2&x=1" becomes "/a?x=…&y=…".
  for (const auto& [key, value] : QUrlQuery(address).queryItems(QUrl::FullyDecoded)) keys.append(key);
  std::sort(keys.begin(), keys.end());
  for (QString& key : keys) key += QStringLiteral("=…");
  return path + QLatin1Char('?') + keys.join(QLatin1Char('&'));
}

// Returns a redacted copy, walking arrays and objects to any depth. A sensitive key replaces its
// whole value, even an object or array, without looking inside. Under other keys, strings go
// through redactText(), and numbers, booleans and null stay as they are.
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
    // A string may itself hold JSON. If it parses, it is redacted by key like any other JSON body;
    // if not, it is treated as plain text, `value` stays a string, and the block below is skipped.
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
      // Halves each run of leading spaces, so eight become four. Only whole groups of four at the
      // start of a line match, which leaves spaces inside values alone.
      twoSpaced += result.mid(last, m.capturedStart() - last) + QString(m.capturedLength() / 2, QLatin1Char(' '));
      last = m.capturedEnd();
    }
    result = (twoSpaced + result.mid(last)).trimmed();
  }
  // The cut comes after redaction; done earlier, it could break the JSON and keep it from being
  // read by key.
  if (result.size() > 4000) result = result.left(4000) + QStringLiteral("\n…");
  return result;
}

ApiFailure ApiFailure::fromDio(const HttpError& error, const QString& fallback) {
  // Without a response the body is null, so the message becomes the fallback and no body is
  // stored.
  const QJsonValue body = error.response() ? error.response()->data : QJsonValue();
  return ApiFailure(readable(messageFromBody(body)).value_or(fallback), upper(error.request().method),
                    safePath(error.request().url), error.statusCode(), safeBody(body), httpErrorTypeName(error.type()));
}

// Tells whether a failed write may still have been stored. Rethrowing is how the type inside an
// exception_ptr is found. For an HttpError with a status, the status alone decides: 409 gives
// false, 503 gives true. Without one, a failure to connect gives false and other kinds, such as a
// lost answer, give true. A null pointer gives false.
bool writeOutcomeUnknown(std::exception_ptr failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    const std::optional<int> status = error.statusCode();
    if (status) return *status >= 500;
    // A request that never reached a server stored nothing.
    return error.type() != HttpErrorType::ConnectionError && error.type() != HttpErrorType::ConnectionTimeout;
  } catch (const ApiFailure& api) {
    // Only a transport failure carries the transport's kind; a refused envelope or a local
    // check has its own.
    if (!api.kind() || *api.kind() == QLatin1String("server_response")) return false;
    if (api.statusCode()) return *api.statusCode() >= 500;
    // fromDio() stores these same type names as the kind, so a wrapped transport error gets the
    // same answer as the HttpError it came from.
    return *api.kind() != httpErrorTypeName(HttpErrorType::ConnectionError) &&
           *api.kind() != httpErrorTypeName(HttpErrorType::ConnectionTimeout);
  } catch (...) {
  }
  return false;
}

ApiFailure ApiFailure::fromResponse(const HttpResponse& response, const QString& fallback) {
  return ApiFailure(readable(messageFromBody(response.data)).value_or(fallback), upper(response.request.method),
                    safePath(response.request.url), response.statusCode, safeBody(response.data),
                    QStringLiteral("server_response"));
}

// The rethrow only finds the kind; the message comes from errorText(). There was no request, so
// method and path are "-" and status and body stay empty. A null pointer keeps the kind
// "Exception".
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

// Builds on fromDio() but picks its own message. 413 and 429 come before the server's text, so
// their fixed advice wins over it. Without a response, an upload that may have arrived gets a
// different text from one that never connected.
ApiFailure pictureUploadFailure(const HttpError& error) {
  const ApiFailure base = ApiFailure::fromDio(error);
  const QJsonValue body = error.response() ? error.response()->data : QJsonValue();
  const std::optional<QString> server = ApiFailure::readable(ApiFailure::messageFromBody(body));
  const std::optional<int> status = error.statusCode();
  // One arg() call fills all four places in a single pass, so a "%2" inside the path or body is
  // not taken for a placeholder.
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
  else if (!error.response() && writeOutcomeUnknown(std::make_exception_ptr(error)))
    message = kPictureUploadUnknown;
  else if (!error.response())
    message = QStringLiteral("ارتباط با سرور آپلود تصویر برقرار نشد؛ اینترنت را بررسی کنید.");
  else
    message = QStringLiteral("آپلود تصویر انجام نشد.");
  // Without a response there is no status, and no code is added.
  if (status) message += QStringLiteral(" (کد %1)").arg(*status);
  return ApiFailure(message, base.method(), base.path(), base.statusCode(), base.body(), base.kind());
}

// Looks a server text up without regard to case or trailing dots, exclamation marks and blanks:
// "NotFound!" is found as "notfound". An unknown text comes back trimmed but otherwise unchanged,
// so the result may still be in the server's language; readable() filters that out.
QString faServerText(const QString& text) {
  const QString trimmed = text.trimmed();
  QString key = trimmed;
  while (!key.isEmpty() && (key.back() == QLatin1Char('.') || key.back() == QLatin1Char('!') || key.back().isSpace()))
    key.chop(1);
  key = key.toLower();
  static const QRegularExpression didNotRespond(QStringLiteral("^the [a-z ]+ did not respond in time$"));
  if (didNotRespond.match(key).hasMatch()) return QStringLiteral("مرکز در مهلت مقرر پاسخ نداد.");
  static const QHash<QString, QString> table = {
      {QStringLiteral("accessdenied"), QStringLiteral("اجازه\u200cی این کار را ندارید.")},
      {QStringLiteral("invaliddata"), QStringLiteral("اطلاعات واردشده معتبر نیست.")},
      {QStringLiteral("notfound"), QStringLiteral("موردی پیدا نشد.")},
      {QStringLiteral("pleasechangethestatus"), QStringLiteral("وضعیت فعلی اجازه\u200cی این کار را نمی\u200cدهد.")},
      {QStringLiteral("unauthorized"), QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید.")},
      {QStringLiteral("providerowneronlyaction"), QStringLiteral("این کار فقط از دست مالک پنل برمیآید.")},
      {QStringLiteral("provideractingaccessdenied"), QStringLiteral("دسترسی شما به این پنل قطع شده است.")},
      {QStringLiteral("youhavenotpermission"), QStringLiteral("نقش شما اجازه\u200cی این بخش را ندارد.")},
      {QStringLiteral("provideruserotherprovider"), QStringLiteral("این شماره ادمین ارائه\u200cدهنده\u200cی دیگری است یا دعوت او را دارد.")},
      {QStringLiteral("provideruserrolenamerequired"), QStringLiteral("نام نقش را وارد کنید.")},
      {QStringLiteral("provideruserrolenameduplicate"), QStringLiteral("نقشی با همین نام دارید.")},
      {QStringLiteral("provideruserrolepermissioninvalid"), QStringLiteral("یکی از دسترسی\u200cهای انتخاب\u200cشده معتبر نیست.")},
      {QStringLiteral("provideruserroleinuse"), QStringLiteral("این نقش به ادمینی داده شده و حذف نمی\u200cشود.")},
      {QStringLiteral("provideruserrolenotfound"), QStringLiteral("نقش پیدا نشد.")},
      {QStringLiteral("provideruseralreadyexists"), QStringLiteral("این شماره قبلاً دعوت شده است.")},
      {QStringLiteral("providerusercannotinviteself"), QStringLiteral("نمی\u200cتوانید خودتان را دعوت کنید.")},
      {QStringLiteral("providerusernotfound"), QStringLiteral("ادمین پیدا نشد.")},
      {QStringLiteral("provideruserlimitreached"), QStringLiteral("به سقف تعداد نقش\u200cها یا ادمین\u200cها رسیده\u200cاید.")},
      {QStringLiteral("pansionneedsproviderrole"),
       QStringLiteral("برای افزودن پانسیون، حساب ارائه\u200cدهنده\u200cی شما باید فعال و تأییدشده باشد و نقش «پانسیون» برایش تأیید شده باشد. با پشتیبانی بریول تماس بگیرید.")},
  };
  const auto it = table.constFind(key);
  return it != table.constEnd() ? *it : trimmed;
}

// Finds a text for the user by the type of the exception. A timeout returns its fixed text at
// once; the other branches only propose a candidate, which must pass readable(), so an English
// library message ends as the fallback. The specific handlers must stay above std::exception,
// which would otherwise catch every type derived from it.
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
