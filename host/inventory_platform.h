// What the inventory bridge needs of the desktop, as small interfaces: Win32, GDI, WIC and UI
// Automation on Windows (host/win), X11 stand-ins on Linux (host/linux), fakes in the tests.
// Plain C++. Every method may be called from any thread unless its comment says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/inventory_row.h"
#include "host/inventory_text.h"

namespace brivel {

// The jobs' answers to a handle of 0, and to one that is no window or not shown.
inline constexpr char16_t kInvalidWindowText[] = u"پنجرهٔ انتخابشده معتبر نیست.";
inline constexpr char16_t kWindowUnavailableText[] = u"پنجرهٔ انتخابشده بسته شده یا در دسترس نیست.";

// A top-level window: HWND on Windows, the X window id on Linux. 0 is no window.
using WindowHandle = std::uint64_t;

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Pixels row by row from the top, each in memory order blue, green, red and a fourth byte as the
// capture left it (GDI and X11 leave it undefined).
struct CapturedBitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Top-level windows in the system's order (EnumWindows; the client list on X11).
  virtual std::vector<WindowHandle> topLevelWindows() const = 0;
  virtual bool isWindow(WindowHandle window) const = 0;
  virtual bool isVisible(WindowHandle window) const = 0;
  virtual bool isMinimized(WindowHandle window) const = 0;
  virtual bool hasOwner(WindowHandle window) const = 0;
  virtual bool isToolWindow(WindowHandle window) const = 0;
  // The raw title; empty when there is none.
  virtual Text title(WindowHandle window) const = 0;
  virtual std::optional<std::uint32_t> processId(WindowHandle window) const = 0;
  virtual std::uint32_t currentProcessId() const = 0;
  // The full path of the process's program file; empty when it cannot be read.
  virtual Text processImagePath(std::uint32_t processId) const = 0;
  virtual std::optional<PixelSize> clientSize(WindowHandle window) const = 0;
  virtual std::optional<ScreenPoint> clientToScreen(WindowHandle window, ScreenPoint point) const = 0;
  virtual std::optional<ScreenRect> windowRect(WindowHandle window) const = 0;
  // 0 when no window has the focus.
  virtual WindowHandle foregroundWindow() const = 0;
};

class WindowCapture {
 public:
  virtual ~WindowCapture() = default;
  // The client area of the given size, or the Persian text of why it could not be taken.
  virtual std::variant<CapturedBitmap, Text> captureClient(WindowHandle window, PixelSize size) const = 0;
};

class PngEncoder {
 public:
  virtual ~PngEncoder() = default;
  // An opaque PNG: the fourth byte of each pixel is ignored. Nothing when encoding failed.
  virtual std::optional<std::vector<std::uint8_t>> encodeOpaque(const CapturedBitmap& bitmap) const = 0;
};

class UserInput {
 public:
  virtual ~UserInput() = default;
  virtual std::optional<ScreenPoint> cursorPosition() const = 0;
  virtual bool setCursorPosition(ScreenPoint point) const = 0;
  virtual void setForegroundWindow(WindowHandle window) const = 0;
  // One wheel event of `delta` (120 a notch; negative scrolls towards the end of a list).
  virtual void sendWheel(std::int32_t delta) const = 0;
  // Restores the window when minimised and brings it to the front by every means the system
  // has; whether it worked is read afterwards from foregroundWindow().
  virtual void bringBack(WindowHandle window) const = 0;
};

// UI Automation control types the scan looks for.
enum class ControlType : std::int32_t {
  List = 50008,
  ListItem = 50007,
  Text = 50020,
  Edit = 50004,
  DataGrid = 50028,
  DataItem = 50029,
  HeaderItem = 50035,
  Table = 50036,
};

enum class TreeScope { Subtree, Descendants };

// A search condition: any element, elements of one of some control types, or elements that offer
// the scroll pattern.
struct ElementCondition {
  enum class Kind { Any, ControlTypes, ScrollPatternAvailable };
  Kind kind = Kind::Any;
  std::vector<ControlType> controlTypes;
};

class ScrollPattern {
 public:
  virtual ~ScrollPattern() = default;
  virtual std::optional<double> verticalPercent() const = 0;
  // One large increment down, horizontal unchanged.
  virtual bool scrollPageDown() const = 0;
};

class UiElement {
 public:
  virtual ~UiElement() = default;
  // Nothing when the call failed or the element has no name.
  virtual std::optional<Text> name() const = 0;
  virtual std::optional<ScreenRect> boundingRectangle() const = 0;
  virtual std::optional<bool> isOffscreen() const = 0;
  // At most the first `limit` matches, in the order the tree gives; nothing when the search
  // failed.
  virtual std::optional<std::vector<std::unique_ptr<UiElement>>> findAll(TreeScope scope, const ElementCondition& condition,
                                                                         std::size_t limit) const = 0;
  virtual std::unique_ptr<UiElement> findFirst(TreeScope scope, const ElementCondition& condition) const = 0;
  virtual std::unique_ptr<ScrollPattern> scrollPattern() const = 0;
};

// One automation object; lives for one job on one thread.
class Automation {
 public:
  virtual ~Automation() = default;
  // The window's root element, or null.
  virtual std::unique_ptr<UiElement> elementFromWindow(WindowHandle window) const = 0;
};

class AutomationProvider {
 public:
  virtual ~AutomationProvider() = default;
  // Null when UI Automation is not available.
  virtual std::unique_ptr<Automation> create() const = 0;
};

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepMs(int milliseconds) const = 0;
};

class JobStarter {
 public:
  virtual ~JobStarter() = default;
  // Runs the job on a thread of its own; throws std::system_error when none can be started.
  virtual void start(std::function<void()> job) const = 0;
};

// Everything the bridge's jobs use. Jobs hold it shared, so it outlives the window that started
// them.
struct BridgePlatform {
  std::shared_ptr<const WindowSystem> windows;
  std::shared_ptr<const WindowCapture> capture;
  std::shared_ptr<const PngEncoder> png;
  std::shared_ptr<const AutomationProvider> automation;
  std::shared_ptr<const UserInput> input;
  std::shared_ptr<const Sleeper> sleeper;
  std::shared_ptr<const JobStarter> jobs;
};

// A detached std::thread per job.
class ThreadJobStarter : public JobStarter {
 public:
  void start(std::function<void()> job) const override;
};

class ThreadSleeper : public Sleeper {
 public:
  void sleepMs(int milliseconds) const override;
};

// The desktop's own platform: Win32 on Windows (host/win), X11 on Linux (host/linux).
std::shared_ptr<const BridgePlatform> makeBridgePlatform();

}  // namespace brivel
