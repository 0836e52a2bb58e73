// Signing out from anywhere in the app: the sign-in feature installs how it is done (tell the
// server, end the session on this device, go to the sign-in page); the chrome's menu asks for it.
#pragma once

#include <QCoroTask>

#include <functional>

namespace brivel {

void installSignOut(std::function<QCoro::Task<void>()> signOut);
// Runs the installed sign-out; nothing when none is installed (a test without the sign-in feature).
QCoro::Task<void> signOutOfApp();

}  // namespace brivel
