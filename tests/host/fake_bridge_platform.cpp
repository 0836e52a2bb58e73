/*
 * Keeps a whole desktop in memory for the bridge and records what is done to it. One FakeDesktop
 * is window system, capture and input at once, so a wheel event sent through the input side
 * changes the colour the next capture returns. Wheel events count for the window last passed to
 * setForegroundWindow. The element tree pages separately, by the position in a Pager that the
 * scroll pattern advances; a wheel event moves it only if the test's onWheel does so. The desktop
 * and the sleeper each guard their private state with a mutex, because held jobs run on threads of
 * their own.
 */
#include "tests/host/fake_bridge_platform.h"

#include <algorithm>

#include "host/window_capture.h"

namespace brivel::test {
namespace {

constexpr std::uint32_t kGrey = 0x00808080;

bool Matches(const FakeNode& node, const ElementCondition& condition) {
  switch (condition.kind) {
    case ElementCondition::Kind::Any:
      return true;
    case ElementCondition::Kind::ScrollPatternAvailable:
      return node.pager != nullptr && node.pager->offersPattern;
    case ElementCondition::Kind::ControlTypes:
      return std::find(condition.controlTypes.begin(), condition.controlTypes.end(), node.type) !=
             condition.controlTypes.end();
  }
  // The switch has no default, so this answers only a kind outside the three above: it matches
  // nothing.
  return false;
}

// A node with pages must also have a pager, which is read here unchecked. A position past the
// final page shows that page: with 3 pages and position 5 the index is min(5, 2) = 2.
const std::vector<NodePtr>& ChildrenNow(const FakeNode& node) {
  if (node.pages.empty()) return node.children;
  return node.pages.at(std::min(node.pager->position, node.pages.size() - 1));
}

// Collects in document order, a parent before its children, starting with the node itself. Only
// the children shown at the current scroll position are visited, so the same search can find other
// nodes after a scroll.
void Walk(const NodePtr& node, const ElementCondition& condition, std::vector<NodePtr>& out) {
  if (Matches(*node, condition)) out.push_back(node);
  for (const NodePtr& child : ChildrenNow(*node)) Walk(child, condition, out);
}

class FakeScrollPattern : public ScrollPattern {
 public:
  explicit FakeScrollPattern(Pager* pager) : pager_(pager) {}
  std::optional<double> verticalPercent() const override {
    // A list with nothing to scroll reports 100, which also avoids dividing by zero. Otherwise
    // position 1 with last 4 gives 25.
    return pager_->last == 0 ? 100.0 : 100.0 * static_cast<double>(pager_->position) / static_cast<double>(pager_->last);
  }
  bool scrollPageDown() const override {
    if (pager_->scrollFails) return false;
    // At the last position this still succeeds and still counts a scroll, though the position
    // stays; a caller sees the end from verticalPercent, not from the result.
    pager_->next();
    return true;
  }

 private:
  Pager* pager_;
};

class FakeElement : public UiElement {
 public:
  explicit FakeElement(NodePtr node) : node_(std::move(node)) {}

  std::optional<Text> name() const override { return node_->name; }
  std::optional<ScreenRect> boundingRectangle() const override { return node_->rect; }
  std::optional<bool> isOffscreen() const override { return node_->offscreen; }

  std::optional<std::vector<std::unique_ptr<UiElement>>> findAll(TreeScope scope, const ElementCondition& condition,
                                                                 std::size_t limit) const override {
    // A failed search is nullopt, a search without matches an empty vector. The flag counts only
    // on the element searched from, not on nodes below it.
    if (node_->searchFails) return std::nullopt;
    std::vector<NodePtr> found;
    if (scope == TreeScope::Subtree) {
      Walk(node_, condition, found);
    } else {
      // Any scope but Subtree leaves out the element itself, yet still descends through all levels
      // below it.
      for (const NodePtr& child : ChildrenNow(*node_)) Walk(child, condition, found);
    }
    std::vector<std::unique_ptr<UiElement>> elements;
    // The limit cuts the result after the full walk, so it keeps the first matches in document
    // order.
    for (std::size_t i = 0; i < found.size() && i < limit; ++i) elements.push_back(std::make_unique<FakeElement>(found[i]));
    return elements;
  }

  // A failed search and one without matches both come back as null here; only findAll tells them
  // apart.
  std::unique_ptr<UiElement> findFirst(TreeScope scope, const ElementCondition& condition) const override {
    auto all = findAll(scope, condition, 1);
    if (!all || all->empty()) return nullptr;
    return std::move(all->front());
  }

  std::unique_ptr<ScrollPattern> scrollPattern() const override {
    if (node_->pager == nullptr || !node_->pager->offersPattern) return nullptr;
    // Each call makes a new pattern object, but the position lives in the Pager, so all of them
    // agree. The Pager is not owned and must outlive them.
    return std::make_unique<FakeScrollPattern>(node_->pager);
  }

 private:
  NodePtr node_;
};

class FakeAutomationObject : public Automation {
 public:
  explicit FakeAutomationObject(const std::map<WindowHandle, NodePtr>& roots) : roots_(roots) {}
  std::unique_ptr<UiElement> elementFromWindow(WindowHandle window) const override {
    const auto found = roots_.find(window);
    return found == roots_.end() ? nullptr : std::make_unique<FakeElement>(found->second);
  }

 private:
  // A reference, not a copy: roots changed after create() are seen, and the FakeAutomation must
  // outlive this object.
  const std::map<WindowHandle, NodePtr>& roots_;
};

}  // namespace

NodePtr Node(ControlType type, std::optional<Text> name, std::optional<ScreenRect> rect, std::vector<NodePtr> children) {
  auto node = std::make_shared<FakeNode>();
  node->type = type;
  node->name = std::move(name);
  node->rect = rect;
  node->children = std::move(children);
  return node;
}

void FakeDesktop::add(WindowHandle handle, FakeWindow window) {
  const std::lock_guard lock(mutex_);
  order_.push_back(handle);
  windows_[handle] = std::move(window);
}

// The scroll position is kept, so a window added again under the same handle continues from it.
void FakeDesktop::close(WindowHandle handle) {
  const std::lock_guard lock(mutex_);
  windows_.erase(handle);
  order_.erase(std::remove(order_.begin(), order_.end(), handle), order_.end());
}

// Takes no lock: the caller must already hold mutex_, which is not recursive. The pointer is good
// only while that lock is held, since close() erases the entry.
const FakeWindow* FakeDesktop::find(WindowHandle handle) const {
  const auto found = windows_.find(handle);
  return found == windows_.end() ? nullptr : &found->second;
}

std::vector<std::string> FakeDesktop::log() const {
  const std::lock_guard lock(mutex_);
  return log_;
}

int FakeDesktop::captures() const {
  const std::lock_guard lock(mutex_);
  return captures_;
}

std::vector<WindowHandle> FakeDesktop::topLevelWindows() const {
  const std::lock_guard lock(mutex_);
  return order_;
}

bool FakeDesktop::isWindow(WindowHandle window) const {
  const std::lock_guard lock(mutex_);
  return find(window) != nullptr;
}

#define FAKE_WINDOW_FACT(Name, Type, Fallback, Expression) \
  Type FakeDesktop::Name(WindowHandle handle) const {      \
    const std::lock_guard lock(mutex_);                    \
    const FakeWindow* w = find(handle);                    \
    return w != nullptr ? (Expression) : (Fallback);       \
  }
// Each line defines one getter that answers its fallback for an unknown handle. clientSize wraps
// its value in an optional because a bare PixelSize and nullopt have no common type for the
// conditional.
FAKE_WINDOW_FACT(isVisible, bool, false, w->visible)
FAKE_WINDOW_FACT(isMinimized, bool, false, w->minimized)
FAKE_WINDOW_FACT(hasOwner, bool, false, w->owned)
FAKE_WINDOW_FACT(isToolWindow, bool, false, w->tool)
FAKE_WINDOW_FACT(title, Text, Text(), w->title)
FAKE_WINDOW_FACT(processId, std::optional<std::uint32_t>, std::nullopt, w->pid)
FAKE_WINDOW_FACT(clientSize, std::optional<PixelSize>, std::nullopt, std::optional<PixelSize>(w->client))
#undef FAKE_WINDOW_FACT

Text FakeDesktop::processImagePath(std::uint32_t processId) const {
  const std::lock_guard lock(mutex_);
  // Goes by ascending handle, not enumeration order, and the first window of the process decides.
  // A window without a pid never matches.
  for (const auto& [handle, window] : windows_) {
    if (window.pid == processId) return window.exe;
  }
  return {};
}

std::optional<ScreenPoint> FakeDesktop::clientToScreen(WindowHandle handle, ScreenPoint point) const {
  const std::lock_guard lock(mutex_);
  const FakeWindow* w = find(handle);
  if (w == nullptr) return std::nullopt;
  return ScreenPoint{w->origin.x + point.x, w->origin.y + point.y};
}

std::optional<ScreenRect> FakeDesktop::windowRect(WindowHandle handle) const {
  const std::lock_guard lock(mutex_);
  const FakeWindow* w = find(handle);
  if (w == nullptr) return std::nullopt;
  if (w->rect) return w->rect;
  // With the default origin 1000,500 and client 200 by 100 this is 1000,500 to 1200,600.
  return ScreenRect{w->origin.x, w->origin.y, w->origin.x + w->client.width, w->origin.y + w->client.height};
}

WindowHandle FakeDesktop::foregroundWindow() const {
  const std::lock_guard lock(mutex_);
  return foreground;
}

std::variant<CapturedBitmap, Text> FakeDesktop::captureClient(WindowHandle handle, PixelSize size) const {
  const std::lock_guard lock(mutex_);
  // Counted before any check, so refused captures count too. The number runs over all windows:
  // failingCaptures {2} refuses the desktop's second capture, and only if it is of that window.
  const int capture = ++captures_;
  const FakeWindow* w = find(handle);
  if (w == nullptr || w->failingCaptures.count(capture) != 0) {
    return Text(kCaptureRefusedText);
  }
  std::uint32_t colour = kGrey;
  // Wheel events raise the position without bound, so it is held to the last colour here: 3
  // colours at position 5 give index 2.
  if (!w->pageColours.empty()) colour = w->pageColours[std::min(position_[handle], w->pageColours.size() - 1)];
  return CapturedBitmap{size.width, size.height,
                        std::vector<std::uint32_t>(static_cast<std::size_t>(size.width) * size.height, colour)};
}

std::optional<ScreenPoint> FakeDesktop::cursorPosition() const {
  const std::lock_guard lock(mutex_);
  return cursor_;
}

bool FakeDesktop::setCursorPosition(ScreenPoint point) const {
  const std::lock_guard lock(mutex_);
  // A refused move leaves both the cursor and the log as they were.
  if (!cursorMoves) return false;
  cursor_ = point;
  log_.push_back("cursor " + std::to_string(point.x) + "," + std::to_string(point.y));
  return true;
}

void FakeDesktop::setForegroundWindow(WindowHandle window) const {
  const std::lock_guard lock(mutex_);
  // Later wheel events go to this window. bringBack changes the foreground but not this target.
  target_ = window;
  foreground = window;
  log_.push_back("foreground " + std::to_string(window));
}

void FakeDesktop::sendWheel(std::int32_t delta) const {
  std::function<void()> after;
  {
    const std::lock_guard lock(mutex_);
    log_.push_back("wheel " + std::to_string(delta));
    ++position_[target_];
    // The callback is copied under the lock and called after its release, because it may call
    // desktop methods that take the same mutex. The delta is only logged: either sign moves one
    // position on.
    after = onWheel;
  }
  if (after) after();
}

void FakeDesktop::bringBack(WindowHandle window) const {
  const std::lock_guard lock(mutex_);
  log_.push_back("bring-back " + std::to_string(window));
  if (bringBackWorks) foreground = window;
}

std::unique_ptr<Automation> FakeAutomation::create() const {
  if (!available) return nullptr;
  return std::make_unique<FakeAutomationObject>(roots);
}

void RecordingSleeper::sleepMs(int milliseconds) const {
  // Returns at once, so code that waits runs without delay and the test checks the recorded times.
  const std::lock_guard lock(mutex_);
  waits_.push_back(milliseconds);
}

std::vector<int> RecordingSleeper::waits() const {
  const std::lock_guard lock(mutex_);
  return waits_;
}

void HeldJobStarter::start(std::function<void()> job) const { jobs_.push_back(std::move(job)); }

void HeldJobStarter::run() {
  std::vector<std::thread> threads;
  // All threads start before the first join, so the jobs overlap. The list has no lock; a running
  // job must not start another.
  for (auto& job : jobs_) threads.emplace_back(std::move(job));
  jobs_.clear();
  for (auto& thread : threads) thread.join();
}

std::optional<std::vector<std::uint8_t>> FakePngEncoder::encodeOpaque(const CapturedBitmap& bitmap) const {
  // The picture must have at least one pixel. The fourth byte is masked off, so failingColour must
  // be given without it to match.
  const std::uint32_t first = bitmap.pixels.front() & 0x00FFFFFF;
  if (failingColour && *failingColour == first) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t value : {static_cast<std::uint32_t>(bitmap.pixels.size()), first}) {
    // Lowest byte first: 20000 grey pixels (0x4E20, 0x808080) become 20 4E 00 00 80 80 80 00.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return bytes;
}

FakeBridge::FakeBridge() : platform(std::make_shared<BridgePlatform>()) {
  // The same object fills three slots, which is what lets input show up in window facts and
  // captures.
  platform->windows = desktop;
  platform->capture = desktop;
  platform->input = desktop;
  platform->png = png;
  platform->automation = automation;
  platform->sleeper = sleeper;
  platform->jobs = jobs;
}

std::string Utf8(const Text& text) { return ToUtf8(text); }

}  // namespace brivel::test
