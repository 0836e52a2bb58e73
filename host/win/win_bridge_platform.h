// The inventory bridge's interfaces on Windows: Win32 windows and input, GDI capture, PNG by
// WIC, UI Automation, and worker threads in the multithreaded COM apartment.
#pragma once

#include "host/inventory_platform.h"

namespace brivel {

class WinWindowSystem : public WindowSystem {
 public:
  std::vector<WindowHandle> topLevelWindows() const override;
  bool isWindow(WindowHandle window) const override;
  bool isVisible(WindowHandle window) const override;
  bool isMinimized(WindowHandle window) const override;
  bool hasOwner(WindowHandle window) const override;
  bool isToolWindow(WindowHandle window) const override;
  Text title(WindowHandle window) const override;
  std::optional<std::uint32_t> processId(WindowHandle window) const override;
  std::uint32_t currentProcessId() const override;
  Text processImagePath(std::uint32_t processId) const override;
  std::optional<PixelSize> clientSize(WindowHandle window) const override;
  std::optional<ScreenPoint> clientToScreen(WindowHandle window, ScreenPoint point) const override;
  std::optional<ScreenRect> windowRect(WindowHandle window) const override;
  WindowHandle foregroundWindow() const override;
};

// PrintWindow of the client area into a 32-bit top-down DIB, BitBlt when that is refused.
class GdiWindowCapture : public WindowCapture {
 public:
  std::variant<CapturedBitmap, Text> captureClient(WindowHandle window, PixelSize size) const override;
};

// Opaque PNG through WIC (32bppBGR: the fourth byte is ignored). Needs COM on the calling thread.
class WicPngEncoder : public PngEncoder {
 public:
  std::optional<std::vector<std::uint8_t>> encodeOpaque(const CapturedBitmap& bitmap) const override;
};

class UiaAutomationProvider : public AutomationProvider {
 public:
  std::unique_ptr<Automation> create() const override;
};

class WinUserInput : public UserInput {
 public:
  std::optional<ScreenPoint> cursorPosition() const override;
  bool setCursorPosition(ScreenPoint point) const override;
  void setForegroundWindow(WindowHandle window) const override;
  void sendWheel(std::int32_t delta) const override;
  void bringBack(WindowHandle window) const override;
};

// A detached thread per job inside the multithreaded apartment: without COM on the thread UI
// Automation and WIC cannot be created.
class ComJobStarter : public JobStarter {
 public:
  void start(std::function<void()> job) const override;
};

std::wstring ToWide(TextView text);
Text FromWide(const wchar_t* text, std::size_t length);

}  // namespace brivel
