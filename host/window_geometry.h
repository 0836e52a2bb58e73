// Where the main window opens on a monitor of a given DPI. Plain C++: the Windows backend
// shares it.
#pragma once

namespace brivel {

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The logical rectangle in physical pixels: each value × dpi ÷ 96, truncated toward zero.
WindowRect scaledWindowRect(WindowRect logical, int dpi);

// The main window's rectangle (10, 10, 1280 × 720 logical pixels) on a monitor of `dpi`.
WindowRect mainWindowRect(int dpi);

}  // namespace brivel
