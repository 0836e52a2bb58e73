// The title bar on Windows: "AppsUseLightTheme" of the current user and the DWM dark-mode
// attribute. A window calls ApplyTitleBarTheme again on WM_DWMCOLORIZATIONCOLORCHANGED.
#pragma once

#include <windows.h>

#include <optional>

namespace brivel {

// The DWORD "AppsUseLightTheme" under HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize.
std::optional<DWORD> ReadAppsUseLightTheme();

// Dark title bar exactly when the value is 0; without the value nothing changes.
void ApplyTitleBarTheme(HWND window);

}  // namespace brivel
