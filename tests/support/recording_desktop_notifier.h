// A desktop notifier for tests: it records the set-up and every toast in order, answers one turn
// of the event loop later like a real desktop, fails on request, and lets the test click a toast
// or pretend that a toast started the application.
#pragma once

#include "app/core/platform/desktop_notifier.h"

#include <QList>

#include <functional>

#include <optional>

namespace brivel::test {

class RecordingDesktopNotifier final : public DesktopNotifier {
  Q_OBJECT
 public:
  QCoro::Task<void> initialize(DesktopNotifierSettings settings) override;
  QCoro::Task<void> show(DesktopToast toast) override;
  std::optional<QString> launchPayload() override { return std::exchange(launch, std::nullopt); }

  // Clicks the toast shown `index`-th (0 = first), with the payload it was shown with.
  void click(int index);
  QStringList titles() const;

  QList<DesktopNotifierSettings> initializations;
  QList<DesktopToast> shown;
  std::optional<QString> launch;
  // Runs right after a toast was recorded, before the caller resumes.
  std::function<void(const DesktopToast&)> onShown;
  bool failInitialize = false;
  int failShows = 0;
};

}  // namespace brivel::test
