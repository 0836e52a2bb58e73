// The idle connections of every client's requests, for whoever must start on fresh ones (a test
// whose stand-in back end was just reset).
#pragma once

namespace brivel {

// Closes the idle connections of the clients' own manager (on its thread, waited for) and of the
// shared one.
void clearHttpConnectionCache();

}  // namespace brivel
