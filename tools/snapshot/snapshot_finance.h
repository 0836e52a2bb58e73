// brivel_snapshot --location finance-demo:<settling|plain|empty> [--scene NAME]: the finance
// dashboard alone over a sample data set, in a window with its own overlay host; the recorded
// callbacks go to standard output, one "callback: …" line each.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace brivel::snapshot {

// The scenes of the finance demo, in the order the help lists them.
QStringList financeSceneNames();

// Renders the demo to `out`; `settle` spins until the window is idle (false when it did not
// become idle in time). Returns the program's exit code.
int renderFinanceDemo(const QString& sample, const QString& scene, int width, int height, const QString& out,
                      const std::function<bool()>& settle);

}  // namespace brivel::snapshot
