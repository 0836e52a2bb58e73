// The media stack of calls lives in the module brivel_call_media (GStreamer and its libraries),
// loaded from the program's data folder with the first call rather than at every start.
#pragma once

#include <QString>

#include <functional>

namespace brivel {

class CallMediaSession;

// The module's one entry: a new GstCallMediaSession with the options of the environment.
inline constexpr char kCallMediaModuleEntry[] = "brivel_call_media_create";

// Where the module is looked for: "<program folder>/data/brivel_call_media".
QString callMediaModulePath();

// Makes sessions through the module at `modulePath`, loaded at the first call of the factory and
// kept loaded (its sessions and their GStreamer threads may outlive any one call). The factory
// returns null, and says why in the log once, when the module cannot be loaded.
std::function<CallMediaSession*()> callMediaModuleFactory(const QString& modulePath = callMediaModulePath());

}  // namespace brivel
