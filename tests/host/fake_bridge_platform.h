// A desktop of the inventory bridge's interfaces in memory: windows whose pictures change when
// they are scrolled, an element tree whose list pages on scrolling, a recording sleeper and a
// job starter whose threads the test joins.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/inventory_platform.h"

namespace brivel::test {

struct FakeWindow {
  bool visible = true;
  bool minimized = false;
  bool owned = false;
  bool tool = false;
  Text title = u"Stock";
  std::optional<std::uint32_t> pid = 100;
  Text exe = u"C:\\Programs\\stock.exe";
  PixelSize client{200, 100};
  ScreenPoint origin{1000, 500};
  // The window's rectangle as the window system reports it, when it is not origin and client.
  std::optional<ScreenRect> rect;
  // One picture colour per scroll position; every wheel event moves one position on, up to the
  // last. Without colours every picture is the same grey.
  std::vector<std::uint32_t> pageColours;
  // The captures (1-based) that fail with the "capture refused" text.
  std::set<int> failingCaptures;
};

// Window system, capture and input in one, with a log of what the bridge did to the desktop.
class FakeDesktop : public WindowSystem, public WindowCapture, public UserInput {
 public:
  // Windows in enumeration order.
  void add(WindowHandle handle, FakeWindow window);
  void close(WindowHandle handle);
  FakeWindow& window(WindowHandle handle) { return windows_.at(handle); }

  std::uint32_t ownPid = 7;
  mutable WindowHandle foreground = 0;
  bool cursorMoves = true;
  // Whether bringBack makes its window the foreground one.
  bool bringBackWorks = true;
  // Called for every wheel event, after the window's own scrolling.
  std::function<void()> onWheel;

  // "cursor x,y", "foreground h", "wheel d", "bring-back h".
  std::vector<std::string> log() const;
  int captures() const;

  std::vector<WindowHandle> topLevelWindows() const override;
  bool isWindow(WindowHandle window) const override;
  bool isVisible(WindowHandle window) const override;
  bool isMinimized(WindowHandle window) const override;
  bool hasOwner(WindowHandle window) const override;
  bool isToolWindow(WindowHandle window) const override;
  Text title(WindowHandle window) const override;
  std::optional<std::uint32_t> processId(WindowHandle window) const override;
  std::uint32_t currentProcessId() const override { return ownPid; }
  Text processImagePath(std::uint32_t processId) const override;
  std::optional<PixelSize> clientSize(WindowHandle window) const override;
  std::optional<ScreenPoint> clientToScreen(WindowHandle window, ScreenPoint point) const override;
  std::optional<ScreenRect> windowRect(WindowHandle window) const override;
  WindowHandle foregroundWindow() const override;

  std::variant<CapturedBitmap, Text> captureClient(WindowHandle window, PixelSize size) const override;

  std::optional<ScreenPoint> cursorPosition() const override;
  bool setCursorPosition(ScreenPoint point) const override;
  void setForegroundWindow(WindowHandle window) const override;
  void sendWheel(std::int32_t delta) const override;
  void bringBack(WindowHandle window) const override;

 private:
  const FakeWindow* find(WindowHandle handle) const;

  mutable std::mutex mutex_;
  std::vector<WindowHandle> order_;
  std::map<WindowHandle, FakeWindow> windows_;
  mutable std::map<WindowHandle, std::size_t> position_;
  mutable std::vector<std::string> log_;
  mutable int captures_ = 0;
  mutable ScreenPoint cursor_{5, 5};
  mutable WindowHandle target_ = 0;
};

// One element of a fake UI Automation tree.
struct FakeNode {
  ControlType type = ControlType::Text;
  std::optional<Text> name;
  std::optional<ScreenRect> rect;
  std::optional<bool> offscreen = false;
  std::vector<std::shared_ptr<FakeNode>> children;
  // Children by scroll position of `pager`; `children` is ignored when set.
  std::vector<std::vector<std::shared_ptr<FakeNode>>> pages;
  bool searchFails = false;
  // Offers the scroll pattern.
  struct Pager* pager = nullptr;
};
using NodePtr = std::shared_ptr<FakeNode>;

// Scroll position shared by a paged list, its scroll pattern and the wheel.
struct Pager {
  std::size_t position = 0;
  std::size_t last = 0;
  bool offersPattern = true;
  bool scrollFails = false;
  int scrolls = 0;
  void next() {
    ++scrolls;
    if (position < last) ++position;
  }
};

NodePtr Node(ControlType type, std::optional<Text> name, std::optional<ScreenRect> rect,
             std::vector<NodePtr> children = {});

class FakeAutomation : public AutomationProvider {
 public:
  bool available = true;
  // Root elements by window; a window without one opens no element.
  std::map<WindowHandle, NodePtr> roots;

  std::unique_ptr<Automation> create() const override;
};

class RecordingSleeper : public Sleeper {
 public:
  void sleepMs(int milliseconds) const override;
  std::vector<int> waits() const;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<int> waits_;
};

// Keeps the jobs; run() runs each on a thread of its own and joins them all.
class HeldJobStarter : public JobStarter {
 public:
  void start(std::function<void()> job) const override;
  std::size_t pending() const { return jobs_.size(); }
  const std::function<void()>& job(std::size_t index) const { return jobs_.at(index); }
  void run();
  // Drops the jobs unrun; each holds the platform that holds this starter.
  void clear() { jobs_.clear(); }

 private:
  mutable std::vector<std::function<void()>> jobs_;
};

// An encoder that writes the pixel count and the first pixel, or fails for chosen pictures.
class FakePngEncoder : public PngEncoder {
 public:
  // Fails for pictures whose first pixel has this colour (the fourth byte ignored).
  std::optional<std::uint32_t> failingColour;

  std::optional<std::vector<std::uint8_t>> encodeOpaque(const CapturedBitmap& bitmap) const override;
};

struct FakeBridge {
  std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
  std::shared_ptr<FakeAutomation> automation = std::make_shared<FakeAutomation>();
  std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
  std::shared_ptr<HeldJobStarter> jobs = std::make_shared<HeldJobStarter>();
  std::shared_ptr<FakePngEncoder> png = std::make_shared<FakePngEncoder>();
  std::shared_ptr<BridgePlatform> platform;

  FakeBridge();
  ~FakeBridge() { jobs->clear(); }
  FakeBridge(const FakeBridge&) = delete;
  FakeBridge& operator=(const FakeBridge&) = delete;
};

// A job run on a desktop that `arrange` changed first, and the error it must answer.
struct JobErrorCase {
  const char* name;
  std::function<void(FakeBridge&)> arrange;
  WindowHandle window;
  const char16_t* error;
};

std::string Utf8(const Text& text);

}  // namespace brivel::test
