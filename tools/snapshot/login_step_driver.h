// Brings the sign-in page of a snapshot to one of its steps by driving it as a user would.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace brivel::backend {
class DevBackend;
}

namespace brivel::snapshot {

// The steps that --login-step takes.
QStringList loginStepNames();

// Drives the LoginPage inside `root` to `step`; `settle` spins the event loop until the page is
// idle. False (with `error`) when the page is not there or the step is unknown.
bool driveLoginStep(QWidget* root, backend::DevBackend& backend, const QString& step, const std::function<void()>& settle, QString* error);

}  // namespace brivel::snapshot
