// Reads another program's stock grid through UI Automation, page by page, scrolling between
// pages, into inventory rows. Plain C++ over the interfaces of inventory_platform.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/inventory_platform.h"
#include "host/inventory_row.h"

namespace brivel {

inline constexpr char16_t kAutomationUnavailableText[] = u"Windows UI Automation در این دستگاه در دسترس نیست.";
inline constexpr char16_t kNoRootElementText[] = u"امکان خواندن پنجرهٔ انتخابشده وجود ندارد.";
inline constexpr char16_t kGridNotTextText[] =
    u"جدول این نرمافزار بهصورت متن در دسترس نیست. برای این پنجره از «خواندن با عکس و هوش مصنوعی» استفاده کنید.";
inline constexpr char16_t kGridScrollUnavailableText[] =
    u"اسکرول خودکار این جدول در دسترس نبود؛ فقط ردیفهای قابلمشاهده خوانده شد.";
inline constexpr char16_t kWheelUsedText[] =
    u"برای اسکرول از حرکت چرخ ماوس استفاده شد؛ در زمان اسکن با پنجرهٔ انبار کار نکنید.";
inline constexpr char16_t kOldStyleGridText[] =
    u"جدول قدیمی دامپزشکیار با خواندن متنهای روی صفحه تحلیل شد؛ قیمت و تعداد را پیش از ثبت بازبینی کنید.";
inline constexpr char16_t kPageLimitText[] =
    u"اسکن پس از سقف ایمن صفحات متوقف شد؛ اگر فهرست بسیار بلند است دوباره ادامهٔ آن را اسکن کنید.";
inline constexpr char16_t kDuplicatesDroppedText[] = u"ردیفهای تکراری ناشی از همپوشانی اسکرول حذف شدند.";

inline constexpr int kScanWaitAfterScrollMs = 550;
inline constexpr std::int32_t kScanWheelNotches = -6;
inline constexpr std::int32_t kScanMaxPages = 500;

struct ScanResult {
  std::vector<InventoryRow> rows;
  std::vector<Text> warnings;
  Text error;
  std::int32_t pagesScanned = 0;
  std::int32_t duplicateCount = 0;
};

// Loose texts of an old-style grid grouped into a header line and data lines.
struct TextGrid {
  GridRow headers;
  std::vector<GridRow> rows;
};

ScanResult RunInventoryScan(const BridgePlatform& platform, WindowHandle window, std::int32_t maxPages);

// Moves the cursor to `point`, brings the window to the front, sends one wheel event of
// `notches` and puts the cursor back. False when the cursor could not be moved.
bool ScrollByMouseWheel(const UserInput& input, WindowHandle window, ScreenPoint point, std::int32_t notches);

// The steps of the scan, for its tests and benchmarks.
std::unique_ptr<UiElement> FindGridElement(const UiElement& element);
GridRow ReadHeaderCells(const UiElement& element);
GridRow ReadRowCells(const UiElement& row, const ScreenRect& rowRect);
// Text and edit elements, by top then left, without repeats of the same text at the same place.
std::vector<GridCell> CollectTextElements(const UiElement& element);
// `elements` ordered by top, then left, as CollectTextElements gives them.
TextGrid GroupTextLines(const std::vector<GridCell>& elements);
// The element's name with white space collapsed; empty when there is none.
Text ElementText(const UiElement& element);

}  // namespace brivel
