/*
 * Lists the windows that can be captured and takes pictures of one, either a single preview or a
 * run of cropped pages with a wheel turn between them. Both runs get their picture from
 * CaptureClientBitmap, which checks its size, and turn it into PNG with EncodePng. These two
 * return either a value or an error text, and the run decides whether that text becomes its error
 * or a warning. The system is reached through BridgePlatform. The paged run remembers the
 * foreground window before it scrolls and brings it back at the end.
 */
#include "host/window_capture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/stock_grid_scan.h"

namespace brivel {
namespace {

// Truncated toward zero and kept inside 0 … total, so no product reaches the integer
// arithmetic undefined.
std::int32_t FractionOf(std::int32_t total, double fraction) {
  // 1280 x 0.333 is 426.24 and gives 426; a fraction of 1.5 gives 1920, which is cut to 1280. NaN
  // would pass through clamp, so it is caught first.
  const double product = static_cast<double>(total) * fraction;
  if (!std::isfinite(product)) return 0;
  return static_cast<std::int32_t>(std::clamp(product, 0.0, static_cast<double>(total)));
}

bool ShownWindow(const WindowSystem& windows, WindowHandle window) {
  return window != 0 && windows.isWindow(window) && windows.isVisible(window);
}

void BringBack(const BridgePlatform& platform, WindowHandle remembered, FramesResult& result) {
  // There may have been no foreground window at the start, or it may have closed during the run;
  // then a warning is all that is left.
  if (remembered == 0 || !platform.windows->isWindow(remembered)) {
    result.warnings.push_back(kNotBroughtBackText);
    return;
  }
  platform.input->bringBack(remembered);
  platform.sleeper->sleepMs(kFramesWaitAfterBringBackMs);
  // bringBack returns nothing, so success is judged by asking for the foreground window after a
  // pause.
  if (platform.windows->foregroundWindow() != remembered) result.warnings.push_back(kNotBroughtBackText);
}

}  // namespace

std::vector<WindowTarget> CollectWindowTargets(const WindowSystem& windows, const Automation* automation) {
  std::vector<WindowTarget> targets;
  const std::uint32_t ownProcess = windows.currentProcessId();
  for (const WindowHandle window : windows.topLevelWindows()) {
    if (!windows.isVisible(window) || windows.isMinimized(window)) continue;
    if (windows.hasOwner(window) || windows.isToolWindow(window)) continue;
    const Text raw = windows.title(window);
    if (raw.size() < 2) continue;
    Text title = CollapseSpaces(raw);
    if (title.empty()) continue;
    const auto process = windows.processId(window);
    // The host's own windows are left out. A window whose process cannot be read stays in, with an
    // empty image name.
    if (process && *process == ownProcess) continue;
    WindowTarget target{window, std::move(title), process ? ProcessImageName(windows, *process) : Text(), false};
    // Asked after the filters, so UI Automation is not called for windows that are dropped.
    // Without an automation object the target is listed as not accessible.
    target.accessible = automation != nullptr && automation->elementFromWindow(window) != nullptr;
    targets.push_back(std::move(target));
  }
  return targets;
}

void SortWindowTargets(std::vector<WindowTarget>& targets) {
  // Windows with equal titles keep the order in which the system listed them.
  std::stable_sort(targets.begin(), targets.end(),
                   [](const WindowTarget& a, const WindowTarget& b) { return a.title < b.title; });
}

std::vector<WindowTarget> ListWindowTargets(const BridgePlatform& platform) {
  const auto automation = platform.automation->create();
  if (!automation) return {};
  auto targets = CollectWindowTargets(*platform.windows, automation.get());
  SortWindowTargets(targets);
  return targets;
}

Text ProcessImageName(const WindowSystem& windows, std::uint32_t processId) {
  const Text path = windows.processImagePath(processId);
  // C:\\Apps\\a.exe gives a.exe; a path without a separator is returned whole.
  const auto slash = path.find_last_of(u"\\/");
  return slash == Text::npos ? path : path.substr(slash + 1);
}

std::variant<CapturedBitmap, Text> CaptureClientBitmap(const BridgePlatform& platform, WindowHandle window) {
  const auto size = platform.windows->clientSize(window);
  if (!size) return Text(kSizeUnreadableText);
  if (size->width < kSmallestCapturedSide || size->height < kSmallestCapturedSide) return Text(kWindowTooSmallText);
  auto captured = platform.capture->captureClient(window, *size);
  // A picture of another size than asked would send the crop outside its pixels.
  if (const auto* bitmap = std::get_if<CapturedBitmap>(&captured);
      bitmap != nullptr && (bitmap->width <= 0 || bitmap->height <= 0 ||
                            bitmap->pixels.size() != static_cast<std::size_t>(bitmap->width) * bitmap->height)) {
    return Text(kCaptureRefusedText);
  }
  return captured;
}

// Expects sides of at least 1. The start is kept at or below the last pixel and the size at or
// above one, so the result lies inside the picture and is never empty. With a width of 1000, left
// 0.9 and width 0.5, x is 900 and the 500 pixels asked for are cut to 100.
PixelRect CropRectangle(std::int32_t width, std::int32_t height, const FrameRegion& region) {
  PixelRect rect;
  rect.x = std::max(0, std::min(FractionOf(width, region.left), width - 1));
  rect.y = std::max(0, std::min(FractionOf(height, region.top), height - 1));
  rect.width = std::max(1, std::min(FractionOf(width, region.width), width - rect.x));
  rect.height = std::max(1, std::min(FractionOf(height, region.height), height - rect.y));
  return rect;
}

CapturedBitmap CropBitmap(const CapturedBitmap& bitmap, const PixelRect& rect) {
  CapturedBitmap out{rect.width, rect.height, {}};
  out.pixels.reserve(static_cast<std::size_t>(rect.width) * rect.height);
  for (std::int32_t row = 0; row < rect.height; ++row) {
    // In a picture 100 pixels wide, a rectangle at x 10, y 2 starts at pixel 210. The rectangle is
    // not checked here, so it must lie inside the picture.
    const auto start = bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(rect.y + row) * bitmap.width + rect.x;
    out.pixels.insert(out.pixels.end(), start, start + rect.width);
  }
  return out;
}

std::uint64_t PageHash(const CapturedBitmap& bitmap) {
  std::uint64_t hash = kPageHashStart;
  // The multiplication wraps around, which is defined for unsigned numbers. The order of the
  // pixels counts, the width and height do not enter.
  for (const std::uint32_t pixel : bitmap.pixels) hash = (hash ^ pixel) * kPageHashMultiplier;
  return hash;
}

std::variant<std::vector<std::uint8_t>, Text> EncodePng(const PngEncoder& encoder, const CapturedBitmap& bitmap) {
  // Computed in 64 bits, with negative sides taken as zero. The encoder works with 32-bit byte
  // counts, so 40,000 x 30,000 pixels, 4.8 billion bytes, are refused.
  const std::uint64_t bytes = 4ULL * static_cast<std::uint64_t>(std::max(bitmap.width, 0)) *
                              static_cast<std::uint64_t>(std::max(bitmap.height, 0));
  if (bytes == 0 || bytes > std::numeric_limits<std::uint32_t>::max() || bitmap.pixels.size() * 4 != bytes) {
    return Text(kNothingToEncodeText);
  }
  auto png = encoder.encodeOpaque(bitmap);
  if (!png) return Text(kEncodingFailedText);
  return std::move(*png);
}

PreviewResult RunPreviewCapture(const BridgePlatform& platform, WindowHandle window) {
  PreviewResult result;
  if (!ShownWindow(*platform.windows, window)) {
    result.error = kWindowUnavailableText;
    return result;
  }
  auto captured = CaptureClientBitmap(platform, window);
  if (auto* error = std::get_if<Text>(&captured)) {
    result.error = std::move(*error);
    return result;
  }
  const auto& bitmap = std::get<CapturedBitmap>(captured);
  auto png = EncodePng(*platform.png, bitmap);
  if (auto* error = std::get_if<Text>(&png)) {
    result.error = std::move(*error);
    return result;
  }
  result.png = std::move(std::get<std::vector<std::uint8_t>>(png));
  result.width = bitmap.width;
  result.height = bitmap.height;
  return result;
}

FramesResult RunFramesCapture(const BridgePlatform& platform, WindowHandle window, std::int32_t limit,
                              const FrameRegion& region) {
  FramesResult result;
  if (window == 0) {
    result.error = kInvalidWindowText;
    return result;
  }
  if (!ShownWindow(*platform.windows, window)) {
    result.error = kWindowUnavailableText;
    return result;
  }
  const WindowHandle remembered = platform.windows->foregroundWindow();
  // A limit of zero or less still takes one page.
  const std::int32_t pages = std::clamp(limit, 1, kFramesMaxPages);
  bool scrolled = false;
  std::uint64_t previousHash = 0;
  for (std::int32_t page = 1; page <= pages; ++page) {
    auto captured = CaptureClientBitmap(platform, window);
    if (auto* error = std::get_if<Text>(&captured)) {
      // A later page that cannot be taken only ends the run.
      if (page == 1) result.error = std::move(*error);
      break;
    }
    const auto& bitmap = std::get<CapturedBitmap>(captured);
    const PixelRect rect = CropRectangle(bitmap.width, bitmap.height, region);
    const CapturedBitmap cropped = CropBitmap(bitmap, rect);
    const std::uint64_t hash = PageHash(cropped);
    // Comparing the cropped part keeps changes elsewhere in the window from counting as movement.
    // The repeated page is neither encoded nor counted.
    if (scrolled && hash == previousHash) break;  // the list did not move any further

    auto png = EncodePng(*platform.png, cropped);
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&png)) {
      result.frames.push_back(std::move(*bytes));
    } else {
      // A page that cannot be encoded costs its frame but not the run, and it still counts as
      // scanned.
      result.warnings.push_back(std::get<Text>(png));
    }
    ++result.pagesScanned;

    // The middle of the cropped part, so that the wheel turns over the list. The rectangle is in
    // client coordinates, the cursor in screen coordinates.
    const auto point =
        platform.windows->clientToScreen(window, {rect.x + rect.width / 2, rect.y + rect.height / 2});
    if (!point || !ScrollByMouseWheel(*platform.input, window, *point, kFramesWheelNotches)) {
      result.warnings.push_back(kScrollingUnavailableText);
      break;
    }
    platform.sleeper->sleepMs(kFramesWaitAfterScrollMs);
    scrolled = true;
    // Kept for the next round, which stops if the wheel turn changed nothing.
    previousHash = hash;
  }
  if (scrolled) BringBack(platform, remembered, result);
  // Reached without an error when no page could be encoded; an error from the first page is kept.
  if (result.frames.empty() && result.error.empty()) result.error = kNoPictureText;
  return result;
}

}  // namespace brivel
