// A request whose caller reads a successful answer from its bytes (`HttpResponse::rawBody`): the
// client leaves `data` undefined for a 2xx answer instead of decoding it into Qt's JSON, which
// for a long list cost more than the caller's own read of the bytes. An answer of any other
// status is decoded as ever (its failure is read from `data`).
#pragma once

#include "app/core/network/http/http_types.h"

namespace brivel {

inline const QString kReadsBodyBytes = QStringLiteral("brivel_reads_body_bytes");

inline void readBodyBytesOnly(HttpRequestOptions& options) { options.extras.insert(kReadsBodyBytes, true); }

}  // namespace brivel
