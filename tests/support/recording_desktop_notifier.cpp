/*
 * Callers suspend once before either outcome is known: settings are kept even when initialize then
 * throws, while a toast is kept only when show succeeds.
 */
#include "tests/support/recording_desktop_notifier.h"

#include <QCoroTimer>

#include <chrono>

namespace brivel::test {

QCoro::Task<void> RecordingDesktopNotifier::initialize(DesktopNotifierSettings settings) {
  initializations.append(settings);
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (failInitialize) throw DesktopNotifierError("refused by the test");
}

QCoro::Task<void> RecordingDesktopNotifier::show(DesktopToast toast) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  // Set to 2, this refuses the next two toasts and records the third; a refused toast leaves no
  // entry for click.
  if (failShows > 0) {
    --failShows;
    throw DesktopNotifierError("refused by the test");
  }
  shown.append(toast);
  if (onShown) onShown(toast);
}

void RecordingDesktopNotifier::click(int index) { Q_EMIT activated(shown.at(index).payload.value_or(QString())); }

QStringList RecordingDesktopNotifier::titles() const {
  QStringList out;
  for (const DesktopToast& toast : shown) out.append(toast.title);
  return out;
}

}  // namespace brivel::test
