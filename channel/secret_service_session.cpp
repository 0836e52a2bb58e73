#include "channel/secret_service_session.h"

#if defined(__linux__)
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace brivel {

#if defined(__linux__)
namespace {

struct BackendOpening {
  bool done = false;
  void* backend = nullptr;
  void* (*finish)(void* result, void** error) = nullptr;
  void (*freeError)(void* error) = nullptr;
};

void backendOpened(void* /*source*/, void* result, void* data) {
  auto* opening = static_cast<BackendOpening*>(data);
  void* error = nullptr;
  // Not released: like libsecret's own callers, the reference is the one the library caches.
  opening->backend = opening->finish(result, &error);
  if (error != nullptr) opening->freeError(error);
  opening->done = true;
}

constexpr int kOpenSession = 1 << 1;  // SECRET_BACKEND_OPEN_SESSION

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
  bool searchLoaded = false;  // and everything the search and the item reads below take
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
  // The search without a session: GDBus on the bus connection libsecret shares.
  void* (*busGetSync)(int busType, void* cancellable, void** error) = nullptr;
  void (*call)(void* connection, const char* busName, const char* path, const char* interface, const char* method,
               void* parameters, const char* replyType, int flags, int timeoutMs, void* cancellable,
               void (*)(void*, void*, void*), void*) = nullptr;
  void* (*callFinish)(void* connection, void* result, void** error) = nullptr;
  void* (*newString)(const char*) = nullptr;
  void* (*newDictEntry)(void* key, void* value) = nullptr;
  void* (*newArray)(const char* childType, void* const* children, size_t count) = nullptr;
  void* (*newTuple)(void* const* children, size_t count) = nullptr;
  void* (*childValue)(void* value, size_t index) = nullptr;
  size_t (*childCount)(void* value) = nullptr;
  const char* (*getString)(void* value, size_t* length) = nullptr;
  void (*unrefVariant)(void* value) = nullptr;
  // A found item's secret over the library's session.
  void (*getBackend)(int flags, void* cancellable, void (*)(void*, void*, void*), void*) = nullptr;
  void* (*backendFinish)(void* result, void** error) = nullptr;
  unsigned long (*serviceType)() = nullptr;
  int (*isA)(void* instance, unsigned long type) = nullptr;
  void (*secretForPath)(void* service, const char* path, void* cancellable, void (*)(void*, void*, void*),
                        void*) = nullptr;
  void* (*secretForPathFinish)(void* service, void* result, void** error) = nullptr;
  const char* (*valueGet)(void* value, size_t* length) = nullptr;
  const char* (*valueContentType)(void* value) = nullptr;
  void (*unrefValue)(void* value) = nullptr;
  int (*validUtf8)(const char* text, long length, const char** end) = nullptr;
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
    f.busGetSync = reinterpret_cast<decltype(f.busGetSync)>(symbol("g_bus_get_sync"));
    f.call = reinterpret_cast<decltype(f.call)>(symbol("g_dbus_connection_call"));
    f.callFinish = reinterpret_cast<decltype(f.callFinish)>(symbol("g_dbus_connection_call_finish"));
    f.newString = reinterpret_cast<decltype(f.newString)>(symbol("g_variant_new_string"));
    f.newDictEntry = reinterpret_cast<decltype(f.newDictEntry)>(symbol("g_variant_new_dict_entry"));
    f.newArray = reinterpret_cast<decltype(f.newArray)>(symbol("g_variant_new_array"));
    f.newTuple = reinterpret_cast<decltype(f.newTuple)>(symbol("g_variant_new_tuple"));
    f.childValue = reinterpret_cast<decltype(f.childValue)>(symbol("g_variant_get_child_value"));
    f.childCount = reinterpret_cast<decltype(f.childCount)>(symbol("g_variant_n_children"));
    f.getString = reinterpret_cast<decltype(f.getString)>(symbol("g_variant_get_string"));
    f.unrefVariant = reinterpret_cast<decltype(f.unrefVariant)>(symbol("g_variant_unref"));
    f.getBackend = reinterpret_cast<decltype(f.getBackend)>(symbol("secret_backend_get"));
    f.backendFinish = reinterpret_cast<decltype(f.backendFinish)>(symbol("secret_backend_get_finish"));
    f.serviceType = reinterpret_cast<decltype(f.serviceType)>(symbol("secret_service_get_type"));
    f.isA = reinterpret_cast<decltype(f.isA)>(symbol("g_type_check_instance_is_a"));
    f.secretForPath = reinterpret_cast<decltype(f.secretForPath)>(symbol("secret_service_get_secret_for_dbus_path"));
    f.secretForPathFinish =
        reinterpret_cast<decltype(f.secretForPathFinish)>(symbol("secret_service_get_secret_for_dbus_path_finish"));
    f.valueGet = reinterpret_cast<decltype(f.valueGet)>(symbol("secret_value_get"));
    f.valueContentType = reinterpret_cast<decltype(f.valueContentType)>(symbol("secret_value_get_content_type"));
    f.unrefValue = reinterpret_cast<decltype(f.unrefValue)>(symbol("secret_value_unref"));
    f.validUtf8 = reinterpret_cast<decltype(f.validUtf8)>(symbol("g_utf8_validate"));
    f.loaded = f.lookup && f.finish && f.freePassword && f.freeError && f.newTable && f.insert && f.unrefTable &&
               f.stringHash && f.stringEqual && f.newContext && f.pushContext && f.popContext && f.iterate &&
               f.unrefContext;
    f.searchLoaded = f.loaded && f.busGetSync && f.call && f.callFinish && f.newString && f.newDictEntry &&
                     f.newArray && f.newTuple && f.childValue && f.childCount && f.getString && f.unrefVariant &&
                     f.getBackend && f.backendFinish && f.serviceType && f.isA && f.secretForPath &&
                     f.secretForPathFinish && f.valueGet && f.valueContentType && f.unrefValue && f.validUtf8;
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

bool libsecretUsesTheSecretService() {
  // libsecret takes its file store in Flatpak or Snap when the portal answers (newer versions let
  // SECRET_BACKEND choose first): left to libsecret itself.
  if (access("/.flatpak-info", F_OK) == 0 || std::getenv("SNAP_NAME") != nullptr) return false;
  const char* named = std::getenv("SECRET_BACKEND");
  if (named != nullptr && *named != '\0' && std::strcmp(named, "service") != 0) return false;
  return lookupFunctions().searchLoaded;
}

namespace {

// One search; the reply says which items match, unlocked and locked apart.
struct FormSearch {
  const LookupFunctions* f = nullptr;
  int* running = nullptr;
  bool answered = false;
  std::string firstUnlocked;
  bool anyLocked = false;

  static void replied(void* connection, void* asyncResult, void* data) {
    auto* self = static_cast<FormSearch*>(data);
    const LookupFunctions& f = *self->f;
    void* error = nullptr;
    void* reply = f.callFinish(connection, asyncResult, &error);
    if (error != nullptr) f.freeError(error);
    if (reply != nullptr) {
      void* unlocked = f.childValue(reply, 0);
      void* locked = f.childValue(reply, 1);
      if (f.childCount(unlocked) > 0) {
        void* first = f.childValue(unlocked, 0);
        self->firstUnlocked = f.getString(first, nullptr);
        f.unrefVariant(first);
      }
      self->anyLocked = f.childCount(locked) > 0;
      f.unrefVariant(locked);
      f.unrefVariant(unlocked);
      f.unrefVariant(reply);
      self->answered = true;
    }
    --*self->running;
  }
};

}  // namespace

std::vector<KeychainSearch> searchKeychainItems(const std::string& service, const std::vector<std::string>& keys) {
  std::vector<KeychainSearch> results(keys.size());
  const LookupFunctions& f = lookupFunctions();
  if (!f.searchLoaded) return results;
  void* error = nullptr;
  // The process's session bus connection, the one libsecret's own calls share; its reference is
  // kept, as libsecret's service keeps one, so the connection is not made twice.
  constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION
  void* connection = f.busGetSync(kSessionBus, nullptr, &error);
  if (error != nullptr) f.freeError(error);
  if (connection == nullptr) return results;
  const char* busName = std::getenv("SECRET_SERVICE_BUS_NAME");
  if (busName == nullptr) busName = "org.freedesktop.secrets";
  // Two searches a key, since the keyring answers one request at a time: the item kept as text
  // (QtKeychain's first form), and the key's items in any form (no "type").
  constexpr size_t kSearches = 2;
  int running = 0;
  std::vector<FormSearch> searches(keys.size() * kSearches);
  void* context = f.newContext();
  f.pushContext(context);
  for (size_t i = 0; i < searches.size(); ++i) {
    const bool anyForm = i % kSearches == 1;
    const std::pair<const char*, const char*> attributes[] = {
        {"user", keys[i / kSearches].c_str()}, {"server", service.c_str()}, {"type", kKeychainTypes[0]}};
    void* entries[std::size(attributes)];
    const size_t count = anyForm ? 2 : 3;
    for (size_t a = 0; a < count; ++a)
      entries[a] = f.newDictEntry(f.newString(attributes[a].first), f.newString(attributes[a].second));
    void* dictionary = f.newArray("{ss}", entries, count);
    searches[i].f = &f;
    searches[i].running = &running;
    ++running;
    f.call(connection, busName, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
           f.newTuple(&dictionary, 1), "(aoao)", 0 /* G_DBUS_CALL_FLAGS_NONE */, -1 /* the default limit */, nullptr,
           &FormSearch::replied, &searches[i]);
  }
  // Ends: every call has a time limit of its own.
  while (running > 0) f.iterate(context, 1);
  f.popContext(context);
  f.unrefContext(context);
  for (size_t k = 0; k < keys.size(); ++k) {
    const FormSearch& text = searches[k * kSearches];
    const FormSearch& any = searches[k * kSearches + 1];
    KeychainSearch& result = results[k];
    if (!text.answered || !any.answered) continue;  // Unknown
    if (!text.firstUnlocked.empty()) {
      result.outcome = KeychainSearch::Outcome::Unlocked;
      result.path = text.firstUnlocked;
    } else if (text.anyLocked) {
      result.outcome = KeychainSearch::Outcome::Locked;
    } else if (any.firstUnlocked.empty() && !any.anyLocked) {
      result.outcome = KeychainSearch::Outcome::Absent;
    }
    // Otherwise an item in another form (base64, a map): the read is QtKeychain's.
  }
  return results;
}

namespace {

struct ItemRead {
  const LookupFunctions* f = nullptr;
  int* running = nullptr;
  KeychainLookup result;

  // As libsecret's password look-up takes a secret: a text when said so, or bytes that are valid
  // UTF-8 (without a zero byte) when said nothing or only "bytes"; then up to its first zero byte.
  static void answered(void* service, void* asyncResult, void* data) {
    auto* self = static_cast<ItemRead*>(data);
    const LookupFunctions& f = *self->f;
    void* error = nullptr;
    void* value = f.secretForPathFinish(service, asyncResult, &error);
    if (error != nullptr) f.freeError(error);
    if (value != nullptr) {
      size_t length = 0;
      const char* secret = f.valueGet(value, &length);
      const char* type = f.valueContentType(value);
      const bool text = type != nullptr && std::strcmp(type, "text/plain") == 0;
      const bool bytes = type == nullptr || std::strcmp(type, "application/octet-stream") == 0;
      if (secret != nullptr &&
          (text || (bytes && f.validUtf8(secret, static_cast<long>(length), nullptr) != 0))) {
        self->result.stored.assign(secret, strnlen(secret, length));
        self->result.outcome = KeychainLookup::Outcome::Found;
      }
      f.unrefValue(value);
    }
    --*self->running;
  }
};

}  // namespace

std::vector<KeychainLookup> readKeychainItems(const std::vector<KeychainSearch>& items) {
  std::vector<KeychainLookup> results(items.size());
  const LookupFunctions& f = lookupFunctions();
  if (!f.searchLoaded) return results;
  void* context = f.newContext();
  f.pushContext(context);
  // The library's own backend with its session, opened before: this takes the one it keeps.
  BackendOpening opening;
  opening.finish = f.backendFinish;
  opening.freeError = f.freeError;
  f.getBackend(kOpenSession, nullptr, &backendOpened, &opening);
  while (!opening.done) f.iterate(context, 1);
  int running = 0;
  std::vector<ItemRead> reads(items.size());
  if (opening.backend != nullptr && f.isA(opening.backend, f.serviceType()) != 0) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].outcome != KeychainSearch::Outcome::Unlocked) continue;
      reads[i].f = &f;
      reads[i].running = &running;
      ++running;
      f.secretForPath(opening.backend, items[i].path.c_str(), nullptr, &ItemRead::answered, &reads[i]);
    }
  }
  while (running > 0) f.iterate(context, 1);
  f.popContext(context);
  f.unrefContext(context);
  for (size_t i = 0; i < items.size(); ++i) results[i] = std::move(reads[i].result);
  return results;
}
#else
void openSecretServiceSession() {}
std::vector<KeychainLookup> lookUpKeychainItems(const std::string&, const std::vector<std::string>& keys) {
  return std::vector<KeychainLookup>(keys.size());
}
bool libsecretUsesTheSecretService() { return false; }
std::vector<KeychainSearch> searchKeychainItems(const std::string&, const std::vector<std::string>& keys) {
  return std::vector<KeychainSearch>(keys.size());
}
std::vector<KeychainLookup> readKeychainItems(const std::vector<KeychainSearch>& items) {
  return std::vector<KeychainLookup>(items.size());
}
#endif

}  // namespace brivel
