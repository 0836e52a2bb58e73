// Opens the Secret Service's session (its key exchange, the costliest step of the first keyring
// operation) in this process, so the keyring's first read later pays only its own round trip.
// Plain C++ over libsecret loaded at run time, the same library QtKeychain loads, so the session
// it leaves in the library is the one every later lookup and store uses. Shared by the host,
// which starts it before anything else, and the application library, which starts it when no
// host did. Linux only.
#pragma once

namespace brivel {

// Blocks until the session is open or its opening failed (the first keyring operation meets the
// failure again and reports it). Runs the opening in a main context of the calling thread's own,
// so call it on a thread of its own.
void openSecretServiceSession();

}  // namespace brivel
