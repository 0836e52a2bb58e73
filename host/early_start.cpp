#include "host/early_start.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <fontconfig/fontconfig.h>
#endif

#include "channel/secret_service_session.h"
#include "channel/startup_trace.h"

namespace brivel {
namespace {

struct SessionOpening {
  std::mutex mutex;
  bool opened = false;
  std::vector<std::pair<void (*)(void*), void*>> waiting;
};

// Never freed: the opening's thread is detached (a keyring that never answers must not hold up
// the end of the process) and may still use it while the process ends.
SessionOpening* sessionOpening = nullptr;

}  // namespace

bool startSecureStoreSessionOpening() {
#if defined(__linux__)
  if (sessionOpening != nullptr) return true;
  sessionOpening = new SessionOpening;
  std::thread([opening = sessionOpening] {
    openSecretServiceSession();
    traceStartup("secure-store-session-opened");
    std::vector<std::pair<void (*)(void*), void*>> waiting;
    {
      const std::lock_guard lock(opening->mutex);
      opening->opened = true;
      waiting.swap(opening->waiting);
    }
    for (const auto& [opened, context] : waiting) opened(context);
  }).detach();
  return true;
#else
  return false;
#endif
}

void whenSecureStoreSessionOpened(void (*opened)(void* context), void* context) {
  if (sessionOpening != nullptr) {
    const std::lock_guard lock(sessionOpening->mutex);
    if (!sessionOpening->opened) {
      sessionOpening->waiting.emplace_back(opened, context);
      return;
    }
  }
  opened(context);
}

FontConfigurationReading::FontConfigurationReading() {
#if defined(__linux__)
  // The default configuration is made once per process; Qt's own FcInit() then finds it made.
  reading_ = std::thread([] { FcInit(); });
#endif
}

void FontConfigurationReading::finish() {
  if (reading_.joinable()) reading_.join();
}

}  // namespace brivel
