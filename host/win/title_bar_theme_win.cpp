/*
 * Reads the user's app theme value from the registry and hands it to DWM as a window's dark title
 * bar attribute. Nothing is cached, so applying it again picks up a changed setting. A value that
 * is absent or not a DWORD gives nothing, and the window is left as it is.
 */
#include "host/win/title_bar_theme_win.h"

#include <dwmapi.h>

#include "host/title_bar_theme.h"

namespace brivel {
namespace {

constexpr DWORD kUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

class WinTitleBarTheme : public TitleBarTheme {
 public:
  std::optional<bool> prefersDark() override {
    const auto light = ReadAppsUseLightTheme();
    if (!light) return std::nullopt;
    // The value tells whether light is wanted, so 0 means dark and any other number light.
    return *light == 0;
  }
  void apply(std::uintptr_t nativeWindow) override { ApplyTitleBarTheme(reinterpret_cast<HWND>(nativeWindow)); }
};

}  // namespace

std::optional<DWORD> ReadAppsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

void ApplyTitleBarTheme(HWND window) {
  const auto light = ReadAppsUseLightTheme();
  if (!light) return;
  const BOOL dark = *light == 0 ? TRUE : FALSE;
  // The result is ignored: where DWM does not know the attribute, the title bar keeps its look.
  DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof dark);
}

std::unique_ptr<TitleBarTheme> makeTitleBarTheme() { return std::make_unique<WinTitleBarTheme>(); }

}  // namespace brivel
