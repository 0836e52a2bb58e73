/*
 * Reads an inventory table out of another program's window through its automation elements, page
 * by page. RunInventoryScan picks a grid element and reads its headers; a page then yields rows
 * from data items or, when there are none, from loose texts that GroupTextLines arranges by
 * position. RowCollector builds the rows, drops repeats and compares page signatures to tell when
 * scrolling brings nothing new. Between pages the scan uses the element's scroll pattern or else
 * the mouse wheel, then waits for the window to redraw. What prevents a scan goes to result.error;
 * lesser matters become warnings beside the rows.
 */
#include "host/stock_grid_scan.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <tuple>

namespace brivel {
namespace {

// This and the next four cap what one search may contribute; elements past the cap are dropped
// without a warning.
constexpr std::size_t kGridCandidateLimit = 40;
constexpr std::size_t kDataItemLimit = 150;
constexpr std::size_t kHeaderItemLimit = 80;
constexpr std::size_t kRowDescendantLimit = 200;
constexpr std::size_t kTextElementLimit = 1200;
// Makes one item weigh as much as a million square pixels. A 1000 by 800 grid with 3 items scores
// 3,800,000 and beats a 1900 by 1000 one with a single item at 2,900,000.
constexpr std::uint64_t kScorePerItem = 1000000;
// In pixels, inclusive: tops 100 and 108 share a line, 100 and 109 do not.
constexpr std::int32_t kLineTolerance = 8;
constexpr std::int32_t kHeaderJoinGap = 26;
constexpr std::int32_t kDataZoneMargin = 120;

ElementCondition OfTypes(std::vector<ControlType> types) {
  return {ElementCondition::Kind::ControlTypes, std::move(types)};
}

using Elements = std::vector<std::unique_ptr<UiElement>>;

// A failed search looks the same as one without matches. The limit is applied again here, so
// callers can rely on it even if the implementation returns more.
Elements FindAll(const UiElement& element, TreeScope scope, const ElementCondition& condition, std::size_t limit) {
  auto found = element.findAll(scope, condition, limit);
  if (!found) return {};
  if (found->size() > limit) found->resize(limit);
  return std::move(*found);
}

// The element's rectangle when it is on screen and has an area; a failed call counts as not.
std::optional<ScreenRect> ShownRect(const UiElement& element) {
  const auto offscreen = element.isOffscreen();
  if (!offscreen || *offscreen) return std::nullopt;
  const auto rect = element.boundingRectangle();
  if (!rect || !rect->hasArea()) return std::nullopt;
  return rect;
}

// The rectangles come from another program: any 32-bit coordinates, so the sizes are taken in
// 64 bits and the score saturates rather than wrap.
std::uint64_t GridScore(const ScreenRect& rect, std::size_t items) {
  // From the lowest to the highest 32-bit coordinate is 4294967295, too much for a 32-bit
  // subtraction.
  const auto width = static_cast<std::uint64_t>(static_cast<std::int64_t>(rect.right) - rect.left);
  const auto height = static_cast<std::uint64_t>(static_cast<std::int64_t>(rect.bottom) - rect.top);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t bonus = items > kMax / kScorePerItem ? kMax : kScorePerItem * items;
  const std::uint64_t area = width * height;  // both below 2^32: fits
  // Compares with the room left below the maximum before adding, since a sum that had wrapped
  // would look small.
  return area > kMax - bonus ? kMax : area + bonus;
}

// The middle of a window, inside the 32-bit range whatever its corners.
ScreenPoint RectCentre(const ScreenRect& rect) {
  const auto middle = [](std::int32_t a, std::int32_t b) {
    // Adds half the distance to the first corner, in 64 bits, so the sum of two large corners
    // cannot overflow: 100 and 301 give 200.
    const std::int64_t mid = a + (static_cast<std::int64_t>(b) - a) / 2;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(mid, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
  };
  return {middle(rect.left, rect.right), middle(rect.top, rect.bottom)};
}

// Strict comparisons: a rectangle that ends at 50 and one that starts at 50 merely touch and do
// not intersect.
bool Intersects(const ScreenRect& a, const ScreenRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Right and bottom are left out, so a cell and the text element nested in it count as one when
// they share text and top left corner.
bool SamePlace(const GridCell& a, const GridCell& b) {
  return a.text == b.text && a.rect.left == b.rect.left && a.rect.top == b.rect.top;
}

// Not transitive: 100 matches 108 and 108 matches 116, but 100 does not match 116. Callers
// therefore measure against one fixed top per line.
bool WithinLine(std::int32_t a, std::int32_t b) {
  return std::llabs(static_cast<std::int64_t>(a) - b) <= kLineTolerance;
}

void SortByLeft(GridRow& cells) {
  std::stable_sort(cells.begin(), cells.end(),
                   [](const GridCell& a, const GridCell& b) { return a.rect.left < b.rect.left; });
}

struct DataItem {
  std::unique_ptr<UiElement> element;
  ScreenRect rect;
};

// Sorted by top, so that row numbers follow the screen and not the order of the element tree; the
// stable sort keeps tree order among equal tops.
std::vector<DataItem> CollectDataItems(const UiElement& element) {
  std::vector<DataItem> items;
  for (auto& found : FindAll(element, TreeScope::Subtree, OfTypes({ControlType::DataItem, ControlType::ListItem}),
                             kDataItemLimit)) {
    if (const auto rect = ShownRect(*found)) items.push_back({std::move(found), *rect});
  }
  std::stable_sort(items.begin(), items.end(), [](const DataItem& a, const DataItem& b) { return a.rect.top < b.rect.top; });
  return items;
}

// The rows read so far, with the state that lives for one scan.
class RowCollector {
 public:
  // Keeps a reference, so the result must outlive the collector.
  explicit RowCollector(ScanResult& result) : result_(result) {}

  // keys_ and previous_ stay as they are: duplicates are recognised across pages, and the last
  // page is still needed for comparison.
  void startPage() {
    signature_.clear();
    rowNumber_ = 0;
  }

  void accept(const GridRow& headers, const GridRow& cells, std::int32_t page) {
    // Counted before the row is built, so a rejected row uses up its number: if the second of
    // three is rejected, the others are 1 and 3.
    ++rowNumber_;
    auto row = BuildInventoryRow(headers, cells, page, rowNumber_);
    if (!row) return;
    Text key = RowDedupKey(*row);
    // Rows already known join the signature too, as it describes what the page shows and not what
    // was new on it. This has to come before the key is moved away.
    signature_ += key + u'\n';
    if (keys_.insert(std::move(key)).second) {
      result_.rows.push_back(std::move(*row));
    } else {
      ++result_.duplicateCount;
    }
  }

  // False when the page built no row or repeated the previous page.
  bool pageMovedOn() {
    // At the end of a grid a further scroll shows the same rows, so the signatures match and the
    // scan ends. A page that overlaps the last one in part still differs and counts as progress.
    if (signature_.empty() || signature_ == previous_) return false;
    previous_ = signature_;
    return true;
  }

 private:
  ScanResult& result_;
  std::set<Text> keys_;
  Text signature_;
  Text previous_;
  std::int32_t rowNumber_ = 0;
};

}  // namespace

// A failed name call gives an empty text, which the readers below skip like a nameless element.
Text ElementText(const UiElement& element) {
  const auto name = element.name();
  return name ? CollapseSpaces(*name) : Text();
}

std::unique_ptr<UiElement> FindGridElement(const UiElement& element) {
  auto candidates = FindAll(element, TreeScope::Subtree,
                            OfTypes({ControlType::DataGrid, ControlType::Table, ControlType::List}), kGridCandidateLimit);
  // Points into candidates, so that vector must not change before the winner is moved out.
  std::unique_ptr<UiElement>* best = nullptr;
  std::uint64_t bestScore = 0;
  for (auto& candidate : candidates) {
    const auto rect = ShownRect(*candidate);
    if (!rect) continue;
    const auto items = CollectDataItems(*candidate);
    if (items.empty()) continue;
    const std::uint64_t score = GridScore(*rect, items.size());
    // The strict comparison keeps the earlier candidate on a tie.
    if (best == nullptr || score > bestScore) {
      best = &candidate;
      bestScore = score;
    }
  }
  return best != nullptr ? std::move(*best) : nullptr;
}

GridRow ReadHeaderCells(const UiElement& element) {
  GridRow cells;
  for (const auto& found : FindAll(element, TreeScope::Subtree, OfTypes({ControlType::HeaderItem}), kHeaderItemLimit)) {
    const auto rect = ShownRect(*found);
    if (!rect) continue;
    Text text = ElementText(*found);
    if (!text.empty()) cells.push_back({std::move(text), *rect});
  }
  SortByLeft(cells);
  return cells;
}

// Collects the named, visible descendants that overlap the row, one per text and corner. If none
// remain, the row's own name becomes a single cell as wide as the row; if that is empty too, so is
// the result.
GridRow ReadRowCells(const UiElement& row, const ScreenRect& rowRect) {
  const auto descendants = row.findAll(TreeScope::Descendants, {}, kRowDescendantLimit);
  if (!descendants) return {};
  GridRow cells;
  for (std::size_t i = 0; i < descendants->size() && i < kRowDescendantLimit; ++i) {
    const UiElement& element = *(*descendants)[i];
    const auto rect = ShownRect(element);
    if (!rect || !Intersects(*rect, rowRect)) continue;
    GridCell cell{ElementText(element), *rect};
    if (cell.text.empty()) continue;
    if (std::any_of(cells.begin(), cells.end(), [&](const GridCell& earlier) { return SamePlace(earlier, cell); })) {
      continue;
    }
    cells.push_back(std::move(cell));
  }
  if (cells.empty()) {
    Text own = ElementText(row);
    if (!own.empty()) cells.push_back({std::move(own), rowRect});
  }
  SortByLeft(cells);
  return cells;
}

std::vector<GridCell> CollectTextElements(const UiElement& element) {
  std::vector<GridCell> kept;
  std::set<std::tuple<Text, std::int32_t, std::int32_t>> seen;
  for (const auto& found :
       FindAll(element, TreeScope::Subtree, OfTypes({ControlType::Text, ControlType::Edit}), kTextElementLimit)) {
    const auto rect = ShownRect(*found);
    if (!rect) continue;
    Text text = ElementText(*found);
    // emplace copies the text into the set, which leaves the original free to be moved below.
    if (text.empty() || !seen.emplace(text, rect->left, rect->top).second) continue;
    kept.push_back({std::move(text), *rect});
  }
  // GroupTextLines depends on this order, top first, to gather a line from neighbouring elements.
  std::stable_sort(kept.begin(), kept.end(), [](const GridCell& a, const GridCell& b) {
    return std::tie(a.rect.top, a.rect.left) < std::tie(b.rect.top, b.rect.left);
  });
  return kept;
}

// Expects elements sorted by top, as CollectTextElements returns them. It finds the header line,
// joins header words into columns, then gathers the lines below. No rows means that no table was
// recognised.
TextGrid GroupTextLines(const std::vector<GridCell>& elements) {
  // Header line: the top shared by the most header words.
  std::vector<std::int32_t> keywordTops;
  for (const GridCell& element : elements) {
    if (IsHeaderKeyword(element.text)) keywordTops.push_back(element.rect.top);
  }
  std::size_t bestCount = 0;
  std::int32_t headerTop = 0;
  for (const std::int32_t top : keywordTops) {
    const auto count = static_cast<std::size_t>(
        std::count_if(keywordTops.begin(), keywordTops.end(), [top](std::int32_t other) { return WithinLine(other, top); }));
    // The strict comparison keeps the uppermost line on a tie. With keyword tops 40, 200, 203 and
    // 205, the first counts 1 and the second 3, so headerTop becomes 200.
    if (count > bestCount) {
      bestCount = count;
      headerTop = top;
    }
  }
  TextGrid grid;
  // A single keyword may be a label elsewhere in the window, so it does not make a header line.
  if (bestCount < 2) return grid;

  GridRow line;
  for (const GridCell& element : elements) {
    if (WithinLine(element.rect.top, headerTop)) line.push_back(element);
  }
  SortByLeft(line);
  for (const GridCell& element : line) {
    // A header word ending at 100 is joined by one starting at 120, a gap of 20; one starting at
    // 127 opens a new column.
    if (grid.headers.empty() ||
        static_cast<std::int64_t>(element.rect.left) - grid.headers.back().rect.right > kHeaderJoinGap) {
      grid.headers.push_back(element);
    } else {
      GridCell& joined = grid.headers.back();
      // The word further right goes in front, the reading order of right-to-left script: "A" on
      // the left and "B" on the right give "B A".
      joined.text = element.text + u' ' + joined.text;
      joined.rect = Union(joined.rect, element.rect);
    }
  }
  if (grid.headers.size() < 2) return {};

  // Headers reaching from 300 to 900 accept elements between 180 and 1020, leaving room for values
  // wider than their header. 64 bits keep the margin from overflowing at extreme coordinates.
  const std::int64_t zoneLeft = static_cast<std::int64_t>(grid.headers.front().rect.left) - kDataZoneMargin;
  const std::int64_t zoneRight = static_cast<std::int64_t>(grid.headers.back().rect.right) + kDataZoneMargin;
  std::vector<GridRow> lines;
  for (const GridCell& element : elements) {
    // Skips the header line and what lies above it: with headerTop 200, a top of 208 is skipped
    // and 209 is kept.
    if (static_cast<std::int64_t>(element.rect.top) - headerTop <= kLineTolerance) continue;
    if (element.rect.right < zoneLeft || element.rect.left > zoneRight) continue;
    // Measured against the first element of the current line, so a line cannot drift downwards:
    // tops 300 and 306 stay together, 309 starts the next one.
    if (lines.empty() || !WithinLine(element.rect.top, lines.back().front().rect.top)) lines.emplace_back();
    lines.back().push_back(element);
  }
  for (GridRow& candidate : lines) {
    // A line counts as data with two or more cells, one of them a whole number; this drops
    // captions and remarks below the header.
    if (candidate.size() < 2) continue;
    if (std::none_of(candidate.begin(), candidate.end(),
                     [](const GridCell& cell) { return ParseWholeNumber(cell.text).has_value(); })) {
      continue;
    }
    SortByLeft(candidate);
    grid.rows.push_back(std::move(candidate));
  }
  return grid;
}

// The pointer goes over the target first, because wheel input goes by pointer position, and
// returns once the wheel has been sent. False means that the pointer could not be moved and no
// wheel input was sent.
bool ScrollByMouseWheel(const UserInput& input, WindowHandle window, ScreenPoint point, std::int32_t notches) {
  const ScreenPoint before = input.cursorPosition().value_or(ScreenPoint{});
  if (!input.setCursorPosition(point)) return false;
  input.setForegroundWindow(window);
  // One notch is 120 wheel units, so -3 notches become -360, a scroll down.
  input.sendWheel(notches * 120);
  input.setCursorPosition(before);
  return true;
}

ScanResult RunInventoryScan(const BridgePlatform& platform, WindowHandle window, std::int32_t maxPages) {
  ScanResult result;
  if (window == 0) {
    result.error = kInvalidWindowText;
    return result;
  }
  if (!platform.windows->isWindow(window) || !platform.windows->isVisible(window)) {
    result.error = kWindowUnavailableText;
    return result;
  }
  const auto automation = platform.automation->create();
  if (!automation) {
    result.error = kAutomationUnavailableText;
    return result;
  }
  const auto root = automation->elementFromWindow(window);
  if (!root) {
    result.error = kNoRootElementText;
    return result;
  }
  auto found = FindGridElement(*root);
  // found owns the element behind this reference and must live as long as the loop. Without a
  // recognised grid the whole window is searched.
  const UiElement& grid = found ? *found : *root;
  GridRow headers = ReadHeaderCells(grid);
  std::unique_ptr<ScrollPattern> pattern;
  // Without a container that can scroll, pattern stays null and the loop turns to the mouse wheel.
  if (const auto container = grid.findFirst(TreeScope::Subtree, {ElementCondition::Kind::ScrollPatternAvailable, {}})) {
    pattern = container->scrollPattern();
  }
  // Zero or a negative request still reads one page.
  const std::int32_t limit = std::clamp(maxPages, 1, kScanMaxPages);

  RowCollector collector(result);
  bool wheelUsed = false;
  bool oldStyleUsed = false;
  for (std::int32_t page = 1;; ++page) {
    // Collected afresh per page, since scrolling may replace or move the elements.
    const auto items = CollectDataItems(grid);
    TextGrid textGrid;
    if (items.empty()) textGrid = GroupTextLines(CollectTextElements(grid));
    // An error on the first page alone; later on it just ends the scan and the rows read so far
    // stay.
    if (items.empty() && textGrid.rows.empty()) {
      if (page == 1) result.error = kGridNotTextText;
      break;
    }
    collector.startPage();
    if (items.empty()) {
      // Headers are taken from the same texts as the rows, page by page, in place of those read
      // before the loop.
      headers = std::move(textGrid.headers);
      oldStyleUsed = true;
      for (const GridRow& row : textGrid.rows) collector.accept(headers, row, page);
    } else {
      for (const DataItem& item : items) {
        const auto rect = item.element->boundingRectangle();
        if (!rect || !rect->hasArea()) continue;
        collector.accept(headers, ReadRowCells(*item.element, *rect), page);
      }
    }
    // Counted before the comparison, so the repeated page that ends a scan is included: two
    // different pages and a repeat make 3.
    ++result.pagesScanned;
    if (!collector.pageMovedOn()) break;

    if (pattern) {
      // An unreadable position counts as 0, so a scroll is still tried; if nothing moves, the
      // signature comparison ends the scan on the next round.
      if (pattern->verticalPercent().value_or(0) >= 100 || !pattern->scrollPageDown()) break;
    } else {
      // Asked again before each wheel scroll, as the window may have been moved meanwhile.
      const auto rect = platform.windows->windowRect(window);
      const ScreenPoint centre = rect ? RectCentre(*rect) : ScreenPoint{};
      if (!rect || !ScrollByMouseWheel(*platform.input, window, centre, kScanWheelNotches)) {
        result.warnings.push_back(kGridScrollUnavailableText);
        break;
      }
      wheelUsed = true;
    }
    // Without the pause the next round could read the old rows again and take them for the end of
    // the grid.
    platform.sleeper->sleepMs(kScanWaitAfterScrollMs);
    if (page + 1 > limit) break;
  }

  if (wheelUsed) result.warnings.push_back(kWheelUsedText);
  if (oldStyleUsed) result.warnings.push_back(kOldStyleGridText);
  if (result.pagesScanned >= limit) result.warnings.push_back(kPageLimitText);
  if (result.duplicateCount > 0) result.warnings.push_back(kDuplicatesDroppedText);
  return result;
}

}  // namespace brivel
