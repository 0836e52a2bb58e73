#include "channel/secret_service_session.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <utility>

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

namespace {

// libsecret's SecretSchema, as its header lays it out.
struct SchemaAttribute {
  const char* name;
  int type;  // SECRET_SCHEMA_ATTRIBUTE_STRING = 0
};
struct Schema {
  const char* name;
  int flags;
  SchemaAttribute attributes[32];
  int reserved;
  void* reserved1[7];
};

// QtKeychain's own, field for field: the items it wrote are found by these names only.
const Schema kKeychainSchema = {"org.qt.keychain", 1 << 1 /* SECRET_SCHEMA_DONT_MATCH_NAME */,
                                {{"user", 0}, {"server", 0}, {"type", 0}}, 0, {}};

struct LookupFunctions {
  bool loaded = false;
  // secret_password_lookupv(schema, attributes, cancellable, callback, data) and its finish.
  void (*lookup)(const Schema*, void* attributes, void* cancellable, void (*)(void*, void*, void*), void*) = nullptr;
  char* (*finish)(void* result, void** error) = nullptr;
  void (*freePassword)(char*) = nullptr;
  void (*freeError)(void*) = nullptr;
  void* (*newTable)(unsigned (*)(const void*), int (*)(const void*, const void*)) = nullptr;
  void (*insert)(void* table, void* key, void* value) = nullptr;
  void (*unrefTable)(void* table) = nullptr;
  unsigned (*stringHash)(const void*) = nullptr;
  int (*stringEqual)(const void*, const void*) = nullptr;
  void* (*newContext)() = nullptr;
  void (*pushContext)(void*) = nullptr;
  void (*popContext)(void*) = nullptr;
  int (*iterate)(void*, int) = nullptr;
  void (*unrefContext)(void*) = nullptr;
};

const LookupFunctions& lookupFunctions() {
  static const LookupFunctions functions = [] {
    LookupFunctions f;
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW);
    if (library == nullptr) return f;
    const auto symbol = [library](const char* name) { return dlsym(library, name); };
    f.lookup = reinterpret_cast<decltype(f.lookup)>(symbol("secret_password_lookupv"));
    f.finish = reinterpret_cast<decltype(f.finish)>(symbol("secret_password_lookup_finish"));
    f.freePassword = reinterpret_cast<decltype(f.freePassword)>(symbol("secret_password_free"));
    f.freeError = reinterpret_cast<decltype(f.freeError)>(symbol("g_error_free"));
    f.newTable = reinterpret_cast<decltype(f.newTable)>(symbol("g_hash_table_new"));
    f.insert = reinterpret_cast<decltype(f.insert)>(symbol("g_hash_table_insert"));
    f.unrefTable = reinterpret_cast<decltype(f.unrefTable)>(symbol("g_hash_table_unref"));
    f.stringHash = reinterpret_cast<decltype(f.stringHash)>(symbol("g_str_hash"));
    f.stringEqual = reinterpret_cast<decltype(f.stringEqual)>(symbol("g_str_equal"));
    f.newContext = reinterpret_cast<decltype(f.newContext)>(symbol("g_main_context_new"));
    f.pushContext = reinterpret_cast<decltype(f.pushContext)>(symbol("g_main_context_push_thread_default"));
    f.popContext = reinterpret_cast<decltype(f.popContext)>(symbol("g_main_context_pop_thread_default"));
    f.iterate = reinterpret_cast<decltype(f.iterate)>(symbol("g_main_context_iteration"));
    f.unrefContext = reinterpret_cast<decltype(f.unrefContext)>(symbol("g_main_context_unref"));
    f.loaded = f.lookup && f.finish && f.freePassword && f.freeError && f.newTable && f.insert && f.unrefTable &&
               f.stringHash && f.stringEqual && f.newContext && f.pushContext && f.popContext && f.iterate &&
               f.unrefContext;
    return f;
  }();
  return functions;
}

// QtKeychain's order of look-ups for one key: the item kept as text, then as base64, then (newer
// versions) as a map.
constexpr const char* kKeychainTypes[] = {"plaintext", "base64", "map"};

struct KeyLookup {
  const LookupFunctions* f = nullptr;
  const std::string* service = nullptr;
  const std::string* key = nullptr;
  int* running = nullptr;
  int type = 0;  // index into kKeychainTypes of the look-up under way
  KeychainLookup result;

  void start() {
    void* attributes = f->newTable(f->stringHash, f->stringEqual);
    f->insert(attributes, const_cast<char*>("user"), const_cast<char*>(key->c_str()));
    f->insert(attributes, const_cast<char*>("server"), const_cast<char*>(service->c_str()));
    f->insert(attributes, const_cast<char*>("type"), const_cast<char*>(kKeychainTypes[type]));
    f->lookup(&kKeychainSchema, attributes, nullptr, &KeyLookup::answered, this);
    f->unrefTable(attributes);
  }

  static void answered(void* /*source*/, void* asyncResult, void* data) {
    auto* self = static_cast<KeyLookup*>(data);
    const LookupFunctions& f = *self->f;
    void* error = nullptr;
    char* password = f.finish(asyncResult, &error);
    if (error != nullptr) {
      f.freeError(error);
      if (password != nullptr) f.freePassword(password);
      self->end(KeychainLookup::Outcome::Unknown);
      return;
    }
    if (password != nullptr) {
      self->result.stored = password;
      f.freePassword(password);
      self->result.base64 = self->type == 1;
      // A map is not text: its read is left to QtKeychain.
      self->end(self->type == 2 ? KeychainLookup::Outcome::Unknown : KeychainLookup::Outcome::Found);
      return;
    }
    if (++self->type == 3) {
      self->end(KeychainLookup::Outcome::Absent);
      return;
    }
    self->start();
  }

  void end(KeychainLookup::Outcome outcome) {
    result.outcome = outcome;
    if (outcome != KeychainLookup::Outcome::Found) result.stored.clear();
    --*running;
  }
};

}  // namespace

// All keys at once, each with its look-ups in QtKeychain's order, in a main context of this
// thread's own: the answers come back here.
std::vector<KeychainLookup> lookUpKeychainItems(const std::string& service, const std::vector<std::string>& keys) {
  const LookupFunctions& f = lookupFunctions();
  if (!f.loaded) return std::vector<KeychainLookup>(keys.size());
  int running = static_cast<int>(keys.size());
  std::vector<KeyLookup> lookups(keys.size());
  void* context = f.newContext();
  f.pushContext(context);
  for (size_t i = 0; i < keys.size(); ++i) {
    lookups[i].f = &f;
    lookups[i].service = &service;
    lookups[i].key = &keys[i];
    lookups[i].running = &running;
    lookups[i].start();
  }
  // Ends: every D-Bus call of a look-up has a time limit of its own.
  while (running > 0) f.iterate(context, 1);
  f.popContext(context);
  f.unrefContext(context);
  std::vector<KeychainLookup> results;
  for (KeyLookup& lookup : lookups) results.push_back(std::move(lookup.result));
  return results;
}
#else
void openSecretServiceSession() {}
std::vector<KeychainLookup> lookUpKeychainItems(const std::string&, const std::vector<std::string>& keys) {
  return std::vector<KeychainLookup>(keys.size());
}
#endif

}  // namespace brivel
