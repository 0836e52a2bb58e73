// Opens the Secret Service's session (its key exchange, the costliest step of the first keyring
// operation) in this process, so the keyring's first read later pays only its own round trip.
// Plain C++ over libsecret loaded at run time, the same library QtKeychain loads, so the session
// it leaves in the library is the one every later lookup and store uses. Shared by the host,
// which starts it before anything else, and the application library, which starts it when no
// host did. Linux only.
#pragma once

#include <string>
#include <vector>

namespace brivel {

// Blocks until the session is open or its opening failed (the first keyring operation meets the
// failure again and reports it). Runs the opening in a main context of the calling thread's own,
// so call it on a thread of its own.
void openSecretServiceSession();

// What QtKeychain's read of a key in a service finds in the Secret Service, asked the way it asks
// (its schema, attributes and order: the item kept as text, then as base64; newer versions then
// look for a map). Only meaningful where QtKeychain keeps its items with libsecret. `Unknown`
// covers every case its read might answer otherwise than with a text or "not found": an error, a
// map, no libsecret.
struct KeychainLookup {
  enum class Outcome { Found, Absent, Unknown };
  Outcome outcome = Outcome::Unknown;
  std::string stored;  // as kept, up to its first zero byte
  bool base64 = false;   // `stored` is the base64 form of the text's bytes
};
// One answer for each of `keys`, in their order; the keys are looked up at once, and the call
// blocks until all are answered. Runs in a main context of the calling thread's own, so call it on
// a thread of its own, after the session is open (openSecretServiceSession).
std::vector<KeychainLookup> lookUpKeychainItems(const std::string& service, const std::vector<std::string>& keys);

// Whether libsecret keeps its items in the Secret Service here, so that asking the service itself
// answers what its look-ups would: libsecret loads, and would not pick its own file store (which
// it does in a sandbox, or when SECRET_BACKEND names another).
bool libsecretUsesTheSecretService();

// What the Secret Service holds for QtKeychain's read of a key, asked without a session: its
// search (Service.SearchItems) with the attributes libsecret's look-up sends (QtKeychain's schema
// does not match the schema's name), for the item kept as text, the read's first form, and for the
// key's items in any form, all keys at once:
// - `Absent`: no item in any form, the read answers "not found";
// - `Unlocked`: kept as text, the read takes the secret of `path`, the item libsecret's look-up
//   would take;
// - `Locked`: kept as text in a locked collection: the read would ask to unlock it, which only
//   QtKeychain may do;
// - `Unknown`: the search failed, or the item is kept in another form (base64, a map).
struct KeychainSearch {
  enum class Outcome { Absent, Unlocked, Locked, Unknown };
  Outcome outcome = Outcome::Unknown;
  std::string path;
};
// One answer for each of `keys`, in their order; blocks until all are answered. Runs in a main
// context of the calling thread's own, so call it on a thread of its own; needs no session.
std::vector<KeychainSearch> searchKeychainItems(const std::string& service, const std::vector<std::string>& keys);

// The secret of each `Unlocked` item of `items` over libsecret's session, as its password look-up
// gives it (`Found`), or `Unknown` where that look-up would not answer with it (not a password
// text, an error) and for every other outcome. Blocks like lookUpKeychainItems, and like it comes
// after the session is open.
std::vector<KeychainLookup> readKeychainItems(const std::vector<KeychainSearch>& items);

}  // namespace brivel
