// The releases the file host offers to the application's update check: a manifest, its detached
// signature made with the build tree's test key pair, and a fake installer. What is served can be
// switched to a faulty release (tests in-process, the demo through BRIVEL_DEV_RELEASE or
// POST "/__control/release" on the file host); a reset goes back to the current release.
#pragma once

#include "backend/backend_state.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace brivel::backend {

enum class DevRelease {
  Current,       // the version this tree builds: nothing newer on offer
  Newer,         // one patch version above, optional
  Forced,        // one patch version above, with the minimum version at it
  BadSignature,  // Newer, with a signature that does not match the manifest
  WrongDigest,   // Newer, naming a digest that the installer does not have
  Truncated,     // Newer, serving only the first 600 KiB of the installer
};

// "current", "newer", "forced", "bad-signature", "wrong-digest", "truncated".
QString devReleaseName(DevRelease release);
std::optional<DevRelease> devReleaseFromName(const QString& name);

// Paths under "/StaticFile/".
inline constexpr char kDevManifestPath[] = "releases/provider/app-version.json";
inline constexpr char kDevSignaturePath[] = "releases/provider/app-version.json.sig";
inline constexpr char kDevInstallerPath[] = "releases/provider/BrivelProviderSetup.exe";

// The version the tree builds and the one the newer releases name.
QString devInstalledVersion();
int devInstalledBuild();
QString devNewerVersion();

// The public half of the test key pair, as the application's key override takes it (Base64).
QString devUpdatePublicKey();
// The detached signature of exactly `bytes` with the test key, as Base64 text.
QByteArray signWithDevUpdateKey(const QByteArray& bytes);

// The fake installer: 1.5 MiB beginning with "MZ", and its SHA-256 in lower-case hexadecimal.
const QByteArray& devInstaller();
QString devInstallerSha256();

// What the file host serves until the next reset. Files put under the paths above take precedence
// (a manifest put without a signature is signed when asked for).
void setDevRelease(BackendState& state, DevRelease release);
DevRelease devRelease(const BackendState& state);
// The manifest of `release`, its installer address on `fileOrigin` ("http://127.0.0.1:41002").
QByteArray devReleaseManifest(DevRelease release, const QString& fileOrigin);

}  // namespace brivel::backend
