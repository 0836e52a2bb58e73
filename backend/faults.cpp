/*
 * Holds rules that spoil chosen requests and picks the one that applies. A rule comes from JSON
 * through fromJson(), which checks it, or from jsonBody() in code, and gets its id in
 * FaultTable::add(). For each request take() returns a copy of the first matching rule and counts
 * it down, while peek() finds the same rule without using it up. The caller carries out the delay,
 * drop and pace; response() only builds the replacement answer.
 */
#include "backend/faults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace brivel::backend {
namespace {

bool globMatches(const QString& pattern, const QString& text) {
  if (!pattern.contains(QLatin1Char('*'))) return pattern.compare(text, Qt::CaseInsensitive) == 0;
  QStringList pieces = pattern.split(QLatin1Char('*'));
  // Escaping each piece keeps dots and other special characters in a path literal; only the stars
  // become patterns.
  for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
  const QString expression = pieces.join(QStringLiteral(".*"));
  const QRegularExpression re(QRegularExpression::anchoredPattern(expression), QRegularExpression::CaseInsensitiveOption);
  return re.match(text).hasMatch();
}

// Borrows the encoding of ordinary JSON answers, so a replaced body is written the same way as a
// real one; the 200 is thrown away.
QByteArray encodeJson(const QJsonValue& value) { return HttpResponse::json(200, value).body; }

}  // namespace

// A rule without an origin fits all hosts, and the method "*" fits every method.
bool FaultRule::matches(Origin requestOrigin, const QByteArray& requestMethod, const QString& requestPath) const {
  if (origin && *origin != requestOrigin) return false;
  if (method != QLatin1String("*") && method.compare(QString::fromLatin1(requestMethod), Qt::CaseInsensitive) != 0) return false;
  return globMatches(path, requestPath);
}

HttpResponse FaultRule::response() const {
  HttpResponse r;
  // A rule with a body but no status answers 200.
  r.status = status.value_or(200);
  if (body) {
    r.body = *body;
    r.setHeader("Content-Type", contentType.isEmpty() ? QByteArray("application/json; charset=utf-8") : contentType);
  }
  for (const auto& [name, value] : headers) r.setHeader(name, value);
  return r;
}

// Stops at the first bad field and returns none, with the reason in `error` if the caller gave
// one. Fields that are left out keep the defaults of FaultRule.
std::optional<FaultRule> FaultRule::fromJson(const QJsonObject& json, QString* error) {
  auto fail = [error](const QString& why) -> std::optional<FaultRule> {
    if (error) *error = why;
    return std::nullopt;
  };
  FaultRule rule;
  rule.path = json.value(QStringLiteral("path")).toString().trimmed();
  if (rule.path.isEmpty()) return fail(QStringLiteral("\"path\" is required"));
  if (json.contains(QStringLiteral("method"))) {
    rule.method = json.value(QStringLiteral("method")).toString().trimmed().toUpper();
    if (rule.method.isEmpty()) return fail(QStringLiteral("\"method\" must be a method name or \"*\""));
  }
  if (const QJsonValue o = json.value(QStringLiteral("origin")); !o.isUndefined() && !o.isNull()) {
    rule.origin = originFromName(o.toString());
    if (!rule.origin) return fail(QStringLiteral("\"origin\" is api, file or webapp"));
  }
  if (const QJsonValue t = json.value(QStringLiteral("times")); !t.isUndefined()) {
    // toInt() falls back to 0 for a number that is not whole, so 2.5 is refused just like 0. A
    // null is refused as well, whereas "status" and "origin" treat null as left out.
    rule.times = t.toInt(0);
    if (!t.isDouble() || rule.times < 1) return fail(QStringLiteral("\"times\" must be a whole number of at least 1"));
  }
  if (const QJsonValue s = json.value(QStringLiteral("status")); !s.isUndefined() && !s.isNull()) {
    const int status = s.toInt(0);
    if (!s.isDouble() || status < 100 || status > 599) return fail(QStringLiteral("\"status\" must be 100 to 599"));
    rule.status = status;
  }
  if (const QJsonValue b = json.value(QStringLiteral("body")); !b.isUndefined()) {
    // A string is sent as it stands, as plain text, which lets a test return broken JSON. Any
    // other value, null included, is encoded as JSON.
    if (b.isString()) {
      rule.body = b.toString().toUtf8();
      rule.contentType = "text/plain; charset=utf-8";
    } else {
      rule.body = encodeJson(b);
    }
  }
  // Read after the body so that it replaces the text/plain set for string bodies.
  if (const QJsonValue c = json.value(QStringLiteral("contentType")); c.isString()) rule.contentType = c.toString().toUtf8();
  const QJsonObject headers = json.value(QStringLiteral("headers")).toObject();
  for (auto it = headers.begin(); it != headers.end(); ++it) rule.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
  if (const QJsonValue d = json.value(QStringLiteral("delayMs")); !d.isUndefined()) {
    // The fallback is -1 because 0 is a valid delay here.
    rule.delayMs = d.toInt(-1);
    if (!d.isDouble() || rule.delayMs < 0) return fail(QStringLiteral("\"delayMs\" must be 0 or more"));
  }
  rule.drop = json.value(QStringLiteral("drop")).toBool(false);
  rule.afterServe = json.value(QStringLiteral("afterServe")).toBool(false);
  if (const QJsonValue r = json.value(QStringLiteral("readKiBps")); !r.isUndefined()) {
    rule.readKiBps = r.toInt(0);
    if (!r.isDouble() || rule.readKiBps < 1) return fail(QStringLiteral("\"readKiBps\" must be a whole number of at least 1"));
  }
  // A rule without an effect would use up its matches unnoticed. A "delayMs" of 0 is accepted as a
  // value but does not count as an effect.
  if (!rule.drop && !rule.replacesAnswer() && rule.delayMs == 0 && rule.readKiBps == 0) {
    return fail(QStringLiteral("a rule needs \"status\", \"body\", \"delayMs\", \"drop\" or \"readKiBps\""));
  }
  // Running the route first makes sense only if its answer is then lost or replaced; a delay alone
  // is not enough.
  if (rule.afterServe && !rule.drop && !rule.replacesAnswer()) {
    return fail(QStringLiteral("\"afterServe\" needs \"drop\", \"status\" or \"body\""));
  }
  return rule;
}

QJsonObject FaultRule::toJson() const {
  QJsonObject o{{QStringLiteral("id"), id},
                {QStringLiteral("method"), method},
                {QStringLiteral("path"), path},
                {QStringLiteral("origin"), origin ? QJsonValue(originName(*origin)) : QJsonValue()},
                {QStringLiteral("times"), times},
                {QStringLiteral("delayMs"), delayMs},
                {QStringLiteral("drop"), drop},
                {QStringLiteral("afterServe"), afterServe},
                {QStringLiteral("readKiBps"), readKiBps}};
  o.insert(QStringLiteral("status"), status ? QJsonValue(*status) : QJsonValue());
  if (body) {
    // Only bytes are stored, so the body is parsed again for display. Text that is not a JSON
    // array or object appears as a string, but a string body that happens to hold an object is
    // listed as an object.
    const QJsonDocument doc = QJsonDocument::fromJson(*body);
    o.insert(QStringLiteral("body"), doc.isNull() ? QJsonValue(QString::fromUtf8(*body))
                                                  : (doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object())));
  }
  return o;
}

// Skips the checks of fromJson(), so the caller answers for sensible values.
FaultRule FaultRule::jsonBody(QString method, QString path, int status, const QJsonValue& body, int times) {
  FaultRule rule;
  rule.method = std::move(method);
  rule.path = std::move(path);
  rule.status = status;
  rule.body = encodeJson(body);
  rule.times = times;
  return rule;
}

int FaultTable::add(FaultRule rule) {
  // Overwrites any id the rule came with, so ids follow the order of adding.
  rule.id = nextId_++;
  rules_.append(std::move(rule));
  return rules_.last().id;
}

std::optional<FaultRule> FaultTable::take(Origin origin, const QByteArray& method, const QString& path) {
  for (qsizetype i = 0; i < rules_.size(); ++i) {
    FaultRule& rule = rules_[i];
    if (!rule.matches(origin, method, path)) continue;
    // Copied before the countdown, because removeAt() destroys the stored rule. With times 2, the
    // first call leaves 1 and the second removes the rule; a later rule for the same path gets its
    // turn only after that.
    FaultRule taken = rule;
    if (--rule.times <= 0) rules_.removeAt(i);
    return taken;
  }
  return std::nullopt;
}

// Searches in the same order as take(), so both agree as long as the table has not changed in
// between. The pointer leads into the table and must not be kept across a change to it.
const FaultRule* FaultTable::peek(Origin origin, const QByteArray& method, const QString& path) const {
  for (const FaultRule& rule : rules_)
    if (rule.matches(origin, method, path)) return &rule;
  return nullptr;
}

}  // namespace brivel::backend
