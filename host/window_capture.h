// The window jobs of the inventory bridge: the list of other programs' windows, a picture of a
// window's client area, and pictures of a region of it page by page while it scrolls. Plain C++
// over the interfaces of inventory_platform.h.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "host/inventory_platform.h"

namespace brivel {

inline constexpr char16_t kSizeUnreadableText[] = u"اندازهٔ پنجرهٔ انتخابشده قابلخواندن نیست.";
inline constexpr char16_t kWindowTooSmallText[] = u"پنجرهٔ انتخابشده برای خواندن جدول بسیار کوچک است.";
inline constexpr char16_t kNoDeviceContextText[] = u"امکان ثبت تصویر صفحهٔ انبار وجود ندارد.";
inline constexpr char16_t kNoBitmapText[] = u"امکان آمادهسازی تصویر صفحهٔ انبار وجود ندارد.";
inline constexpr char16_t kCaptureRefusedText[] =
    u"ویندوز اجازهٔ ثبت تصویر این پنجره را نداد. پنجرهٔ دامپزشکیار را باز و قابلمشاهده نگه دارید.";
inline constexpr char16_t kNothingToEncodeText[] = u"تصویر صفحه برای رمزگذاری معتبر نیست.";
inline constexpr char16_t kEncodingFailedText[] = u"رمزگذاری تصویر این صفحه ناموفق بود؛ آن صفحه رد شد.";
inline constexpr char16_t kScrollingUnavailableText[] =
    u"اسکرول خودکار این پنجره در دسترس نبود؛ فقط صفحات قابلمشاهده گرفته شدند.";
inline constexpr char16_t kNotBroughtBackText[] = u"بریول خودکار به جلو برنگشت؛ از taskbar آن را انتخاب کنید.";
inline constexpr char16_t kNoPictureText[] =
    u"هیچ تصویری از جدول گرفته نشد. پنجرهٔ لیست را باز و قابلمشاهده نگه دارید.";

inline constexpr std::int32_t kSmallestCapturedSide = 80;
inline constexpr std::int32_t kFramesMaxPages = 400;
inline constexpr std::int32_t kFramesWheelNotches = -2;
inline constexpr int kFramesWaitAfterScrollMs = 450;
inline constexpr int kFramesWaitAfterBringBackMs = 50;
inline constexpr std::uint64_t kPageHashStart = 0x14650fb0739d0383ULL;
inline constexpr std::uint64_t kPageHashMultiplier = 0x100000001b3ULL;

struct WindowTarget {
  WindowHandle handle = 0;
  Text title;
  Text processName;
  bool accessible = false;

  friend bool operator==(const WindowTarget&, const WindowTarget&) = default;
};

struct PreviewResult {
  std::vector<std::uint8_t> png;
  std::int32_t width = 0;
  std::int32_t height = 0;
  Text error;
};

struct FramesResult {
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<Text> warnings;
  Text error;
  std::int32_t pagesScanned = 0;
};

// Fractions of the captured client area.
struct FrameRegion {
  double left = 0;
  double top = 0;
  double width = 1;
  double height = 1;
};

struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Sorted by title in code-unit order; empty when UI Automation is not available. Main thread.
std::vector<WindowTarget> ListWindowTargets(const BridgePlatform& platform);
// The windows a user could pick, in the system's order; without an automation object none is
// accessible.
std::vector<WindowTarget> CollectWindowTargets(const WindowSystem& windows, const Automation* automation);
void SortWindowTargets(std::vector<WindowTarget>& targets);
// The program file's name without its folder.
Text ProcessImageName(const WindowSystem& windows, std::uint32_t processId);

PreviewResult RunPreviewCapture(const BridgePlatform& platform, WindowHandle window);
FramesResult RunFramesCapture(const BridgePlatform& platform, WindowHandle window, std::int32_t limit,
                              const FrameRegion& region);

std::variant<CapturedBitmap, Text> CaptureClientBitmap(const BridgePlatform& platform, WindowHandle window);
// The region inside a width × height picture, at least one pixel.
PixelRect CropRectangle(std::int32_t width, std::int32_t height, const FrameRegion& region);
// `rect` must lie inside the bitmap.
CapturedBitmap CropBitmap(const CapturedBitmap& bitmap, const PixelRect& rect);
// Over all four bytes of every pixel, so pages that differ only there still differ.
std::uint64_t PageHash(const CapturedBitmap& bitmap);
std::variant<std::vector<std::uint8_t>, Text> EncodePng(const PngEncoder& encoder, const CapturedBitmap& bitmap);

}  // namespace brivel
