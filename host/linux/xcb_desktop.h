// Stand-ins of the inventory bridge's Windows interfaces over X11 (xcb, XTest), so the real host
// serves the bridge on Linux: EWMH windows, capture by GetImage, input by XTest and the input
// focus. X11 has no UI Automation: every window opens no element.
#pragma once

#include <memory>

#include "host/inventory_platform.h"

namespace brivel {

class XcbDesktop;

// One connection to $DISPLAY shared by all of them (xcb is thread-safe). Without a display
// there are no windows.
std::shared_ptr<XcbDesktop> connectXcbDesktop();

std::shared_ptr<const WindowSystem> makeXcbWindowSystem(std::shared_ptr<XcbDesktop> desktop);
std::shared_ptr<const WindowCapture> makeXcbWindowCapture(std::shared_ptr<XcbDesktop> desktop);
std::shared_ptr<const UserInput> makeXcbUserInput(std::shared_ptr<XcbDesktop> desktop);

// Automation objects are created, but open no element for any window.
class ElementlessAutomationProvider : public AutomationProvider {
 public:
  std::unique_ptr<Automation> create() const override;
};

// QImage RGB32: opaque, the fourth byte ignored.
class QtPngEncoder : public PngEncoder {
 public:
  std::optional<std::vector<std::uint8_t>> encodeOpaque(const CapturedBitmap& bitmap) const override;
};

}  // namespace brivel
