// The key release manifests are verified with: the public half of the publisher's Ed25519 key
// pair, as Base64 text, fixed when the application is built (BRIVEL_UPDATE_PUBLIC_KEY).
#pragma once

#include <QString>
#include <QStringList>

namespace brivel {

// The built-in key. Builds made for the tests and the demo (BRIVEL_ALLOW_TEST_UPDATE_KEY) take
// the environment's BRIVEL_UPDATE_PUBLIC_KEY in its place when it is set; no other build does.
QString builtInUpdatePublicKey();

// Whether this build lets tests and the demo replace the key and fetch installers over http on
// this machine.
bool testUpdateKeyAllowed();

// The certificate thumbprints an installer must be signed by (BRIVEL_UPDATE_SIGNER_THUMBPRINTS):
// trimmed, upper-cased, empty entries dropped. Empty: the signer check never runs.
QStringList updateSignerThumbprints();
QStringList parseSignerThumbprints(const QString& commaSeparated);

}  // namespace brivel
