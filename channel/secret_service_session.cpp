#include "channel/secret_service_session.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace brivel {

#if defined(__linux__)
namespace {

struct BackendOpening {
  bool done = false;
  void* (*finish)(void* result, void** error) = nullptr;
  void (*freeError)(void* error) = nullptr;
};

void backendOpened(void* /*source*/, void* result, void* data) {
  auto* opening = static_cast<BackendOpening*>(data);
  void* error = nullptr;
  // Not released: like libsecret's own callers, the reference is the one the library caches.
  opening->finish(result, &error);
  if (error != nullptr) opening->freeError(error);
  opening->done = true;
}

}  // namespace

// Every lookup and store of libsecret goes through its shared backend, created once with its
// session and kept by the library for the rest of the process. Created here in a main context of
// this thread's own, its key exchange runs here, while the answers of later requests, made from
// the main thread, come back there.
void openSecretServiceSession() {
  void* library = dlopen("libsecret-1.so.0", RTLD_NOW);
  if (library == nullptr) return;
  const auto symbol = [library](const char* name) { return dlsym(library, name); };
  // secret_backend_get(SecretBackendFlags, GCancellable*, GAsyncReadyCallback, gpointer)
  const auto getBackend =
      reinterpret_cast<void (*)(int, void*, void (*)(void*, void*, void*), void*)>(symbol("secret_backend_get"));
  BackendOpening opening;
  opening.finish = reinterpret_cast<void* (*)(void*, void**)>(symbol("secret_backend_get_finish"));
  opening.freeError = reinterpret_cast<void (*)(void*)>(symbol("g_error_free"));
  const auto newContext = reinterpret_cast<void* (*)()>(symbol("g_main_context_new"));
  const auto pushContext = reinterpret_cast<void (*)(void*)>(symbol("g_main_context_push_thread_default"));
  const auto popContext = reinterpret_cast<void (*)(void*)>(symbol("g_main_context_pop_thread_default"));
  const auto iterate = reinterpret_cast<int (*)(void*, int)>(symbol("g_main_context_iteration"));
  const auto unrefContext = reinterpret_cast<void (*)(void*)>(symbol("g_main_context_unref"));
  if (getBackend == nullptr || opening.finish == nullptr || opening.freeError == nullptr || newContext == nullptr ||
      pushContext == nullptr || popContext == nullptr || iterate == nullptr || unrefContext == nullptr)
    return;
  constexpr int kOpenSession = 1 << 1;  // SECRET_BACKEND_OPEN_SESSION
  void* context = newContext();
  pushContext(context);
  getBackend(kOpenSession, nullptr, &backendOpened, &opening);
  // Ends: every D-Bus call of the opening has a time limit of its own.
  while (!opening.done) iterate(context, 1);
  popContext(context);
  unrefContext(context);
}
#else
void openSecretServiceSession() {}
#endif

}  // namespace brivel
