// Dark or light title bar after the user's theme setting. Plain C++ interface; host/win and
// host/linux implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace brivel {

class TitleBarTheme {
 public:
  virtual ~TitleBarTheme() = default;

  // True for a dark title bar, false for a light one; nothing when the setting cannot be read.
  virtual std::optional<bool> prefersDark() = 0;

  // Applies the setting to a top-level native window (HWND, X11 window); nothing changes when
  // prefersDark() gives nothing. On Linux later changes of the desktop's setting are followed;
  // on Windows the window applies it again on WM_DWMCOLORIZATIONCOLORCHANGED.
  virtual void apply(std::uintptr_t nativeWindow) = 0;
};

std::unique_ptr<TitleBarTheme> makeTitleBarTheme();

}  // namespace brivel
