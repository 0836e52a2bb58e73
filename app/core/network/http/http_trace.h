// Where a request of the client is, for a bench that draws one round's timeline. Nothing is
// called while no hook is set (the product sets none).
#pragma once

class QString;

namespace brivel {

enum class HttpTraceStage {
  // On the request's thread: the chain begins; its request steps (the session) are over.
  Begun,
  Steps,
  // On the reply's thread: handed to Qt; Qt says all of it went out; the reply finished.
  Handed,
  WentOut,
  Finished,
  // On the request's thread: the outcome is back.
  Resumed,
};

// Called on whichever thread the stage happens on, with the request's path as the caller gave it.
using HttpTraceHook = void (*)(HttpTraceStage stage, const QString& path);
void setHttpTraceHook(HttpTraceHook hook);

}  // namespace brivel
