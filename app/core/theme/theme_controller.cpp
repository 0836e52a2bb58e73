/*
 * Keeps the process's light/dark flag and moves the chosen mode between memory and the secure
 * store. Loading, explicit choices and desktop changes meet in apply, which turns a mode into the
 * flag and announces it. load and setMode can overlap: setMode raises choices_ before it writes,
 * and load compares that count after its read, so a late read gives way to the user's choice.
 */
#include "app/core/theme/theme_controller.h"

#include <QPointer>

#include <exception>

#include "app/core/platform/activity.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/platform_appearance.h"

namespace brivel {

namespace {
bool gIsLight = false;
}  // namespace

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::System:
      return QStringLiteral("system");
    case ThemeMode::Light:
      return QStringLiteral("light");
    case ThemeMode::Dark:
      return QStringLiteral("dark");
  }
  return QStringLiteral("dark");
}

std::optional<ThemeMode> themeModeFromName(const QString& name) {
  for (const ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
    if (name == themeModeName(mode)) return mode;
  }
  return std::nullopt;
}

ThemeController& ThemeController::instance() {
  static ThemeController controller(&AppSecureStorage::instance(), PlatformAppearance::instance());
  return controller;
}

ThemeController::ThemeController(AppSecureStorage* storage, PlatformAppearance& platform, QObject* parent)
    : QObject(parent), storage_(storage), platform_(platform) {
  connect(&platform_, &PlatformAppearance::brightnessChanged, this, &ThemeController::platformBrightnessChanged);
}

bool ThemeController::isLight() { return gIsLight; }

void ThemeController::apply(ThemeMode mode, bool force) {
  const bool light = mode == ThemeMode::Light || (mode == ThemeMode::System && platform_.isLight());
  // The mode counts as well as the flag: going from Dark to System on a dark desktop leaves the
  // flag false but still emits.
  const bool changedAnything = light != gIsLight || mode != value_;
  // Both are set before the signal, so a slot that reads isLight() or value() sees the new state.
  gIsLight = light;
  value_ = mode;
  if (changedAnything || force) Q_EMIT changed();
}

QCoro::Task<void> ThemeController::load() {
  // What the first frames show depends on it, so tools wait for it like for a request.
  const Activity::Scope busy;
  QPointer<ThemeController> self(this);
  const int choicesBefore = choices_;
  std::optional<QString> stored;
  bool failed = storage_ == nullptr;
  if (storage_ != nullptr) {
    try {
      stored = co_await storage_->read(QString::fromLatin1(kStorageKey));
    } catch (...) {
      failed = true;
    }
  }
  // self is tested first, because reading choices_ needs a controller that outlived the read.
  if (!self || choices_ != choicesBefore) co_return;
  if (failed) {
    apply(storage_ == nullptr ? value_ : ThemeMode::Dark);
    co_return;
  }
  apply(stored ? themeModeFromName(*stored).value_or(ThemeMode::Dark) : ThemeMode::Dark);
}

QCoro::Task<void> ThemeController::setMode(ThemeMode mode) {
  ++choices_;
  apply(mode);
  if (storage_ == nullptr) co_return;
  try {
    co_await storage_->write(QString::fromLatin1(kStorageKey), themeModeName(mode));
  } catch (...) {
    // The mode stays applied for this run.
  }
}

QCoro::Task<void> ThemeController::toggle() { return setMode(gIsLight ? ThemeMode::Dark : ThemeMode::Light); }

void ThemeController::platformBrightnessChanged() {
  // Forced, because the flag may come out the same and the change must still be announced.
  if (value_ == ThemeMode::System) apply(ThemeMode::System, true);
}

}  // namespace brivel
