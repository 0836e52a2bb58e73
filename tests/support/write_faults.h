// The network faults every write is tried under: no answer, the connection dropped after the
// server stored the write, a 502, a 401 that the client renews, and a 403 while acting.
#pragma once

#include <QJsonObject>
#include <QString>

#include "backend/dev_backend.h"

namespace brivel::test {

enum class WriteFault { NoAnswer, StoredThenLost, BadGateway, Renewal, ActingForbidden };

inline constexpr WriteFault kWriteFaults[] = {WriteFault::NoAnswer, WriteFault::StoredThenLost, WriteFault::BadGateway, WriteFault::Renewal,
                                              WriteFault::ActingForbidden};

inline const char* writeFaultName(WriteFault fault) {
  switch (fault) {
    case WriteFault::NoAnswer: return "no answer";
    case WriteFault::StoredThenLost: return "dropped after it was stored";
    case WriteFault::BadGateway: return "502";
    case WriteFault::Renewal: return "401 with renewal";
    case WriteFault::ActingForbidden: return "403";
  }
  return "";
}

// Whether the server holds a write sent once under `fault`: only one it stored before the answer
// was lost, or one the client sent again after renewing its session.
inline bool writeFaultStores(WriteFault fault) { return fault == WriteFault::StoredThenLost || fault == WriteFault::Renewal; }
// How often such a write reaches the server: twice only around a renewal.
inline int writeFaultArrivals(WriteFault fault) { return fault == WriteFault::Renewal ? 2 : 1; }

// The next `method` request to `path` meets `fault`.
inline void addWriteFault(backend::DevBackend& server, WriteFault fault, const QString& method, const QString& path) {
  namespace be = brivel::backend;
  switch (fault) {
    case WriteFault::NoAnswer: server.addFault(be::FaultRule{.method = method, .path = path, .drop = true}); break;
    case WriteFault::StoredThenLost: server.addFault(be::FaultRule{.method = method, .path = path, .drop = true, .afterServe = true}); break;
    case WriteFault::BadGateway: server.addFault(be::FaultRule::jsonBody(method, path, 502, QJsonObject{{"isSuccess", false}})); break;
    case WriteFault::Renewal: server.addFault(be::FaultRule::jsonBody(method, path, 401, QJsonObject{{"isSuccess", false}})); break;
    case WriteFault::ActingForbidden:
      server.addFault(be::FaultRule::jsonBody(method, path, 403, QJsonObject{{"isSuccess", false}, {"message", "دسترسی شما به این پنل قطع شده است."}}));
      break;
  }
}

}  // namespace brivel::test
