// The one C boundary between the host program and the application library.
// The host loads libapp from its data folder and calls brivel_app_main with this table; after
// that the two meet only through encoded method-channel messages (channel/method_codec.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define BRIVEL_HOST_API_VERSION 2u

// Called exactly once with the encoded answer; size 0 means "not implemented".
// May be called from any thread.
typedef void (*BrivelReplyFn)(void* replyContext, const uint8_t* data, size_t size);

struct BrivelHostApi {
  uint32_t abiVersion;  // BRIVEL_HOST_API_VERSION
  void* hostContext;    // passed back to every callback below
  // The content area of the main window (a QWidget*). The application builds its root view
  // inside it; host and application share one Qt in one process.
  void* contentWidget;
  // The program's arguments without the program path, UTF-8.
  int argc;
  const char* const* argv;
  // Sends one encoded method call to the host's channel `channel` (UTF-8, NUL-terminated).
  void (*sendMessage)(void* hostContext, const char* channel, const uint8_t* data, size_t size,
                      BrivelReplyFn reply, void* replyContext);
  // The root view is built and laid out: the host shows its (so far hidden) window now.
  void (*showWindow)(void* hostContext);
  // The host began opening the secure store's session first thing (the Secret Service's key
  // exchange): calls `opened(openedContext)` once, from any thread, when that opening ended, at
  // once when it already has. Null when the host opens none; the application opens its own.
  void (*whenSecureStoreSessionOpened)(void* hostContext, void (*opened)(void* openedContext), void* openedContext);
};

// Returns 0 when the root view was built; anything else makes the host exit with code 1.
typedef int (*BrivelAppMainFn)(const BrivelHostApi* api);
#define BRIVEL_APP_MAIN_SYMBOL "brivel_app_main"
}
