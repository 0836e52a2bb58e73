// A boarding write sent once whose unknown outcome (the body went out and no answer came, or a
// server error) is settled by reading back what the server holds, never by sending it again.
#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include "app/core/network/http/http_types.h"

namespace brivel {

// Told when the read-back after a lost answer failed too: the next try reads before it sends.
inline const QString kPansionOutcomeUnknown =
    QStringLiteral("معلوم نیست درخواست در سرور ثبت شد یا نه. وضعیت را از سرور بررسی کنید؛ تلاش بعدی پیش از ارسال، آن را بررسی می‌کند.");

// No answer, or a server error: the server may have stored the write.
bool pansionOutcomeUnknown(std::exception_ptr failure);

// The answer of `send`; none when its answer was lost and `stored` read that the server holds
// the write. When `stored` reads that it does not, the send's own failure is thrown; when the
// read fails, StateError(kPansionOutcomeUnknown).
QCoro::Task<std::optional<HttpResponse>> sendSettled(QCoro::Task<HttpResponse> send, std::function<QCoro::Task<bool>()> stored);

}  // namespace brivel
