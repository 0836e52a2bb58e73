// The signed-in user's account record, the one account read the core pieces need (the bank
// cards' owner), and the account endpoints' envelope rules it shares with the sign-in feature's
// account API (AuthApi reads through these).
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace brivel {

class HttpClient;

inline const QString kCurrentUserPath = QStringLiteral("/api/EndUser/CurrentUser");

// GET kCurrentUserPath: the record as it came. A refused envelope raises ApiException with the
// server's first message (else "دریافت اطلاعات حساب انجام نشد."), a record without a positive
// "userId" (else "id") a StateError; request failures pass through unchanged. `transport` must
// outlive the call.
QCoro::Task<QJsonObject> fetchCurrentUserRecord(HttpClient& transport);

// --- The account endpoints' envelope ------------------------------------------------------------

// A value's text as the server would print it: texts as they are, numbers without a trailing
// ".0", objects and lists as compact JSON; empty for null and undefined.
QString accountTextForm(const QJsonValue& value);
// The first entry of "messages": its "item1", else "item2", when that is a non-empty text; else
// the entry's text form; none for an empty list, a null entry or an empty text.
std::optional<QString> accountFirstMessage(const QJsonValue& messages);
// "data" when it is an object, else the body itself; empty when the body is no object.
QJsonObject accountPayload(const QJsonValue& body);
// ApiException with the first message (or `fallback`) when "isSuccess" is exactly false; else
// the payload.
QJsonObject accountPayloadOrThrow(const QJsonValue& body, const QString& fallback);

}  // namespace brivel
