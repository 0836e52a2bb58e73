// Start-up milestones on standard error for the start-up benchmark and the tests that start the
// real program, only with BRIVEL_TRACE_STARTUP=1: "brivel-startup: <event> <ms>", the time read
// from the monotonic clock (CLOCK_MONOTONIC on Linux), so a parent that noted the clock when it
// started the process can tell how far into the start each milestone came. Plain C++, shared by
// the host and the application library.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace brivel {

inline bool startupTraceEnabled() {
  static const bool enabled = [] {
    const char* value = std::getenv("BRIVEL_TRACE_STARTUP");
    return value != nullptr && std::atoi(value) == 1;
  }();
  return enabled;
}

inline void traceStartup(const char* event) {
  if (!startupTraceEnabled()) return;
  const auto now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch());
  std::fprintf(stderr, "brivel-startup: %s %.3f\n", event, now.count());
  std::fflush(stderr);
}

}  // namespace brivel
