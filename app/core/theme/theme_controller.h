// The theme mode (system, light or dark) and the one process-wide light/dark flag that every
// AdaptiveColor resolves against. The mode is kept in the secure store; "system" follows the
// desktop's brightness.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace brivel {

class AppSecureStorage;
class PlatformAppearance;

enum class ThemeMode { System, Light, Dark };

// "system", "light" or "dark".
QString themeModeName(ThemeMode mode);
// The mode whose name equals `name` exactly; nothing for any other text.
std::optional<ThemeMode> themeModeFromName(const QString& name);

class ThemeController : public QObject {
  Q_OBJECT
 public:
  static constexpr char kStorageKey[] = "brivel_theme_mode_v2";

  // The process's controller over AppSecureStorage::instance() and the desktop's appearance.
  static ThemeController& instance();

  // `storage` may be null: the mode is then kept for this run only. Both must outlive this.
  ThemeController(AppSecureStorage* storage, PlatformAppearance& platform, QObject* parent = nullptr);

  // True while the light appearance is shown; false (dark) until a controller applies a mode.
  static bool isLight();

  ThemeMode value() const { return value_; }

  // Applies the stored mode; dark when nothing usable is stored or the store fails.
  QCoro::Task<void> load();
  // Applies `mode` at once, then stores it; a failing store is ignored.
  QCoro::Task<void> setMode(ThemeMode mode);
  // Explicit dark while light is shown, else explicit light.
  QCoro::Task<void> toggle();
  // The desktop's brightness changed: re-applied (and announced) only in "system".
  void platformBrightnessChanged();

 Q_SIGNALS:
  // The mode or the flag changed, or the desktop's brightness changed in "system".
  void changed();

 private:
  void apply(ThemeMode mode, bool force = false);

  AppSecureStorage* storage_;
  PlatformAppearance& platform_;
  ThemeMode value_ = ThemeMode::Dark;
  // Counts explicit choices, so a load that finishes after one does not undo it.
  int choices_ = 0;
};

}  // namespace brivel
