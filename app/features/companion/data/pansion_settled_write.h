// A boarding write sent once whose unknown outcome (the body went out and no answer came, or a
// server error) is settled by reading back what the server holds, never by sending it again.
#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include "app/core/network/http/http_types.h"
#include "app/core/network/settled_write.h"

namespace brivel {

// Told when the read-back after a lost answer failed too: the next try reads before it sends.
inline const QString kPansionOutcomeUnknown = kWriteOutcomeUnknown;

// No answer, or a server error: the server may have stored the write.
bool pansionOutcomeUnknown(std::exception_ptr failure);

// settledWrite over an answer already asked for.
QCoro::Task<std::optional<HttpResponse>> sendSettled(QCoro::Task<HttpResponse> send, std::function<QCoro::Task<bool>()> stored);

}  // namespace brivel
