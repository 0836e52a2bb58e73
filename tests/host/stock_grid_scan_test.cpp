// The grid scan over a fake UI Automation tree: which element is the grid, what a row's cells
// are, old-style grids of loose texts, paging by pattern or wheel, and what ends a scan.
#include <gtest/gtest.h>

#include <limits>

#include "host/stock_grid_scan.h"
#include "tests/host/fake_bridge_platform.h"

namespace brivel {
namespace {

using test::FakeBridge;
using test::FakeWindow;
using test::Node;
using test::NodePtr;
using test::Pager;
using test::Utf8;

constexpr WindowHandle kWindow = 42;
constexpr auto kPane = static_cast<ControlType>(50033);

// Elements are 20 high and get their right edge from left + width, so a test only gives the corner
// that decides the column and the line.
NodePtr Label(ControlType type, Text text, std::int32_t left, std::int32_t top, std::int32_t width = 100) {
  return Node(type, std::move(text), ScreenRect{left, top, left + width, top + 20});
}

// Headers sit at top 0, above the rows, and `left` is what ties a column's cells to its heading.
NodePtr Header(Text text, std::int32_t left) { return Label(ControlType::HeaderItem, std::move(text), left, 0); }

// A data item across the grid with one text cell per (text, left).
NodePtr Item(std::int32_t top, std::vector<std::pair<Text, std::int32_t>> cells) {
  std::vector<NodePtr> children;
  for (auto& [text, left] : cells) children.push_back(Label(ControlType::Text, std::move(text), left, top));
  // The row itself has no name, so its texts can come only from its cells.
  return Node(ControlType::DataItem, std::nullopt, ScreenRect{0, top, 1000, top + 20}, std::move(children));
}

// Two rows per page, named after the page: "p<page>a" and "p<page>b".
std::vector<NodePtr> PageOfTwo(int page) {
  const std::string number = std::to_string(page);
  const Text prefix = u"p" + Text(number.begin(), number.end());
  // The names lie at left 400 and the prices at 200, under the two headers that `Grid` sets up.
  // Because the page number is part of each name, rows of different pages are never duplicates of
  // each other.
  return {Item(30, {{prefix + u"a", 400}, {u"10", 200}}), Item(60, {{prefix + u"b", 400}, {u"20", 200}})};
}

// Root pane → data grid → (header bar, body whose children page with `pager`).
NodePtr Grid(std::vector<std::vector<NodePtr>> pages, Pager& pager) {
  auto body = Node(kPane, std::nullopt, ScreenRect{0, 25, 1000, 600});
  // The page count must be read before the next line moves the pages away.
  pager.last = pages.size() - 1;
  body->pages = std::move(pages);
  // The tree keeps a plain pointer, so the pager must outlive every scan of this grid.
  body->pager = &pager;
  auto headers = Node(kPane, std::nullopt, ScreenRect{0, 0, 1000, 20}, {Header(u"نام", 400), Header(u"قیمت", 200)});
  auto grid = Node(ControlType::DataGrid, u"grid", ScreenRect{0, 0, 1000, 600}, {headers, body});
  return Node(kPane, u"window", ScreenRect{0, 0, 1000, 600}, {grid});
}

// Holds one shown window and one pager that both ways of paging share. A test sets up the pager,
// shows a tree and then scans; with `offersPattern` off, the wheel is the way left to page.
struct ScanFixture : ::testing::Test {
  FakeBridge bridge;
  Pager pager;

  void SetUp() override {
    bridge.desktop->add(kWindow, {});
    // A turn of the wheel moves the same pager that the scroll pattern moves, so the fake list
    // reacts alike to both.
    bridge.desktop->onWheel = [this] { pager.next(); };
  }
  void show(NodePtr root) { bridge.automation->roots[kWindow] = std::move(root); }
  ScanResult scan(std::int32_t maxPages = 200) { return RunInventoryScan(*bridge.platform, kWindow, maxPages); }
};

// Joins name and row id into one string, so a single comparison covers the rows, their order and
// their numbering.
std::vector<std::string> Names(const ScanResult& result) {
  std::vector<std::string> names;
  for (const auto& row : result.rows) names.push_back(Utf8(row.name) + "@" + Utf8(row.rowId));
  return names;
}

std::vector<std::string> Warnings(const std::vector<Text>& warnings) {
  std::vector<std::string> texts;
  for (const auto& warning : warnings) texts.push_back(Utf8(warning));
  return texts;
}

TEST_F(ScanFixture, ErrorsEndTheScanBeforeAnyPage) {
  // A readable grid, which each case copies to a bridge of its own; what `arrange` does is then
  // the only reason for the scan to fail.
  show(Grid({PageOfTwo(1)}, pager));
  const test::JobErrorCase cases[] = {
      {"handle 0", [](FakeBridge&) {}, 0, kInvalidWindowText},
      {"closed window", [](FakeBridge& b) { b.desktop->close(kWindow); }, kWindow, kWindowUnavailableText},
      {"hidden window", [](FakeBridge& b) { b.desktop->window(kWindow).visible = false; }, kWindow, kWindowUnavailableText},
      {"no UI Automation", [](FakeBridge& b) { b.automation->available = false; }, kWindow, kAutomationUnavailableText},
      {"no root element", [](FakeBridge& b) { b.automation->roots.clear(); }, kWindow, kNoRootElementText},
      {"no rows on page 1",
       [](FakeBridge& b) { b.automation->roots[kWindow] = Node(kPane, u"empty", ScreenRect{0, 0, 10, 10}); }, kWindow,
       kGridNotTextText},
  };
  for (const auto& c : cases) {
    FakeBridge fresh;
    fresh.desktop->add(kWindow, {});
    fresh.automation->roots = bridge.automation->roots;
    // Must come after the roots are copied, since two of the cases clear or replace them.
    c.arrange(fresh);
    const ScanResult result = RunInventoryScan(*fresh.platform, c.window, 200);
    EXPECT_EQ(Utf8(result.error), Utf8(c.error)) << c.name;
    EXPECT_TRUE(result.rows.empty() && result.warnings.empty()) << c.name;
    EXPECT_EQ(result.pagesScanned, 0) << c.name;
    EXPECT_EQ(result.duplicateCount, 0) << c.name;
    // No wait means that no scrolling was tried before the error.
    EXPECT_TRUE(fresh.sleeper->waits().empty()) << c.name;
  }
}

TEST_F(ScanFixture, ScrollPatternPagesDownUntilItReportsTheEnd) {
  show(Grid({PageOfTwo(1), PageOfTwo(2), PageOfTwo(3)}, pager));
  const ScanResult result = scan();
  // Row ids hold the page and the row's place on it, both counted from 1: the second row of page 3
  // is desktop-3-2.
  EXPECT_EQ(Names(result), (std::vector<std::string>{"p1a@desktop-1-1", "p1b@desktop-1-2", "p2a@desktop-2-1",
                                                     "p2b@desktop-2-2", "p3a@desktop-3-1", "p3b@desktop-3-2"}));
  EXPECT_EQ(result.rows[0].price, 10);
  EXPECT_EQ(result.pagesScanned, 3);
  // Three pages need two scrolls, because the pattern already reports the end on page 3 and the
  // scan believes it.
  EXPECT_EQ(pager.scrolls, 2) << "not scrolled at 100 %";
  // One pause of 550 follows each scroll, before the next page is read.
  EXPECT_EQ(bridge.sleeper->waits(), (std::vector<int>{550, 550}));
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_TRUE(result.error.empty());
  EXPECT_TRUE(bridge.desktop->log().empty()) << "the pattern moves neither cursor nor wheel";
}

TEST_F(ScanFixture, ListAtHundredPercentIsReadOnceWithoutScrolling) {
  show(Grid({PageOfTwo(1)}, pager));
  const ScanResult result = scan();
  EXPECT_EQ(result.pagesScanned, 1);
  EXPECT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(pager.scrolls, 0);
  EXPECT_TRUE(bridge.sleeper->waits().empty());
}

TEST_F(ScanFixture, ShortListScrolledByWheelIsReadTwiceAndItsRepeatsDropped) {
  // Without the pattern nothing tells the scan where the list ends. It notices only when a turn of
  // the wheel brings no new row, so a list of one page is read twice and its two rows come back as
  // two duplicates.
  pager.offersPattern = false;
  show(Grid({PageOfTwo(1)}, pager));
  const ScanResult result = scan();
  EXPECT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.pagesScanned, 2);
  EXPECT_EQ(result.duplicateCount, 2);
  EXPECT_EQ(Warnings(result.warnings), (std::vector<std::string>{Utf8(kWheelUsedText), Utf8(kDuplicatesDroppedText)}));
  // The window's centre (1000 + 200 / 2, 500 + 100 / 2), six notches down, the cursor put back.
  EXPECT_EQ(bridge.desktop->log(),
            (std::vector<std::string>{"cursor 1100,550", "foreground 42", "wheel -720", "cursor 5,5"}));
  EXPECT_EQ(bridge.sleeper->waits(), (std::vector<int>{550}));
}

TEST_F(ScanFixture, PageLimitIsClampedAndTheLastPageIsScrolledOnceMore) {
  struct Case {
    std::int32_t maxPages;
    std::int32_t pages;
  };
  // Limits below 1 become 1 and those above 500 become 500; 3 stays as it is.
  for (const Case& c : {Case{1, 1}, Case{0, 1}, Case{-5, 1}, Case{3, 3}, Case{1000, 500}}) {
    Pager endless;
    std::vector<std::vector<NodePtr>> pages;
    // 600 pages are more than the highest limit, so each of these scans ends at its limit and not
    // at the end of the list.
    for (int page = 1; page <= 600; ++page) pages.push_back(PageOfTwo(page));
    FakeBridge fresh;
    fresh.desktop->add(kWindow, {});
    fresh.automation->roots[kWindow] = Grid(std::move(pages), endless);
    const ScanResult result = RunInventoryScan(*fresh.platform, kWindow, c.maxPages);
    EXPECT_EQ(result.pagesScanned, c.pages) << c.maxPages;
    // The scan also scrolls after the last page it may read: a limit of 3 gives 3 scrolls and 3
    // waits, where a list that ends on page 3 needs only 2.
    EXPECT_EQ(endless.scrolls, c.pages) << c.maxPages;
    EXPECT_EQ(fresh.sleeper->waits().size(), static_cast<std::size_t>(c.pages)) << c.maxPages;
    EXPECT_EQ(Warnings(result.warnings), std::vector<std::string>{Utf8(kPageLimitText)}) << c.maxPages;
  }
  // A list that fits on one page still reaches a limit of 1.
  pager.offersPattern = false;
  show(Grid({PageOfTwo(1)}, pager));
  // The limit ends this scan before a second reading, so there is no warning about dropped
  // duplicates.
  EXPECT_EQ(Warnings(scan(1).warnings), (std::vector<std::string>{Utf8(kWheelUsedText), Utf8(kPageLimitText)}));
}

TEST_F(ScanFixture, WheelThatCannotMoveTheCursorEndsTheScanWithItsWarning) {
  pager.offersPattern = false;
  // When the cursor cannot be placed over the window, the scan does not wait for a new page. The
  // rows of page 1 are kept, page 2 stays unread, and the warning replaces the one about the wheel
  // being used.
  bridge.desktop->cursorMoves = false;
  show(Grid({PageOfTwo(1), PageOfTwo(2)}, pager));
  const ScanResult result = scan();
  EXPECT_EQ(result.pagesScanned, 1);
  EXPECT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(Warnings(result.warnings), std::vector<std::string>{Utf8(kGridScrollUnavailableText)});
  EXPECT_TRUE(bridge.sleeper->waits().empty());
}

TEST_F(ScanFixture, PageWhoseRowsHaveNoNameEndsAfterOnePageWithoutError) {
  // Both rows hold nothing but numbers, and a number is no product name. The rows were found, so
  // this is not the error for an unreadable grid; the page merely adds nothing, and the scan stops
  // before it scrolls.
  auto grid = Node(ControlType::List, u"grid", ScreenRect{0, 0, 1000, 600},
                   {Item(30, {{u"12", 400}, {u"5", 200}}), Item(60, {{u"13", 400}})});
  show(Node(kPane, u"window", ScreenRect{0, 0, 1000, 600}, {grid}));
  const ScanResult result = scan();
  EXPECT_EQ(result.pagesScanned, 1);
  EXPECT_TRUE(result.rows.empty());
  EXPECT_TRUE(result.error.empty());
  EXPECT_TRUE(bridge.sleeper->waits().empty());
}

TEST_F(ScanFixture, HeaderItemsOfTheSameTextMeetInOneColumn) {
  auto headers = Node(kPane, std::nullopt, ScreenRect{0, 0, 1000, 20}, {Header(u"نام", 0), Header(u"نام", 200)});
  auto grid = Node(ControlType::Table, u"grid", ScreenRect{0, 0, 1000, 600},
                   {headers, Item(30, {{u"a", 0}, {u"b", 200}})});
  show(Node(kPane, u"window", ScreenRect{0, 0, 1000, 600}, {grid}));
  // Reading the headers keeps both cells; they meet only when a row's texts are assigned to
  // columns.
  EXPECT_EQ(ReadHeaderCells(*bridge.automation->create()->elementFromWindow(kWindow)).size(), 2u);
  // The texts of the shared column are joined from right to left, so b at left 200 comes before a
  // at left 0.
  EXPECT_EQ(Names(scan()), std::vector<std::string>{"b a@desktop-1-1"});
}

TEST(StockGridScan, GridIsTheShownCandidateWithTheMostRowsThenTheLargestArea) {
  // Builds a list with the given number of rows, each 20 below the one before it.
  auto list = [](Text name, ScreenRect rect, int rows, bool offscreen = false) {
    std::vector<NodePtr> items;
    for (int i = 0; i < rows; ++i) items.push_back(Item(rect.top + 20 * i, {{u"x", rect.left}}));
    auto node = Node(ControlType::List, std::move(name), rect, std::move(items));
    node->offscreen = offscreen;
    return node;
  };
  // A row is worth 1,000,000 and the area is added to that, so the first list wins with 2,010,000
  // against 2,000,000. The off-screen list would reach 5,010,000 and the one without rows
  // 3,610,000, so both must be left out before scoring. On a tie the earlier list stays.
  const auto root = Node(kPane, u"root", ScreenRect{0, 0, 2000, 2000},
                         {list(u"small with two rows", {0, 0, 100, 100}, 2),       // 10,000 + 2,000,000
                          list(u"large with one row", {0, 0, 1000, 1000}, 1),      // 1,000,000 + 1,000,000
                          list(u"off screen", {0, 0, 100, 100}, 5, true),
                          list(u"no rows", {0, 0, 1900, 1900}, 0),
                          list(u"same score later", {0, 0, 100, 100}, 2)});
  FakeBridge bridge;
  bridge.automation->roots[kWindow] = root;
  const auto automation = bridge.automation->create();
  EXPECT_EQ(Utf8(ElementText(*FindGridElement(*automation->elementFromWindow(kWindow)))), "small with two rows");

  // Only the first 40 candidates are looked at.
  std::vector<NodePtr> many;
  // Each plain list scores 1,000,100. The last one would win easily with 9,010,000, so finding
  // "plain" proves that it was not looked at.
  for (int i = 0; i < 40; ++i) many.push_back(list(u"plain", {0, 0, 10, 10}, 1));
  many.push_back(list(u"best but 41st", {0, 0, 100, 100}, 9));
  bridge.automation->roots[kWindow] = Node(kPane, u"root", ScreenRect{0, 0, 10, 10}, std::move(many));
  EXPECT_EQ(Utf8(ElementText(*FindGridElement(*automation->elementFromWindow(kWindow)))), "plain");
  bridge.automation->roots[kWindow] = Node(kPane, u"root", ScreenRect{0, 0, 10, 10});
  // Without any candidate the result is a null pointer, which a caller has to check before using
  // it.
  EXPECT_EQ(FindGridElement(*automation->elementFromWindow(kWindow)), nullptr);
}

// Rectangles from another program may span the whole 32-bit range: the largest area still wins,
// and more rows still beat an equal area, without wrapping (UBSan would report any overflow).
TEST(StockGridScan, ExtremeRectanglesAreScoredWithoutOverflow) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  auto list = [](Text name, ScreenRect rect, int rows) {
    std::vector<NodePtr> items;
    // The rows of these rectangles stay in range themselves: the list near the top end has a
    // single row at kMax - 100, so adding 20 to its top does not overflow.
    for (int i = 0; i < rows; ++i) items.push_back(Item(rect.top + 20 * i, {{u"x", 0}}));
    return Node(ControlType::List, std::move(name), rect, std::move(items));
  };
  struct Case {
    const char* name;
    std::vector<NodePtr> lists;
    const char* grid;
  };
  // A side over the whole range is 4294967295 long, which a signed 32-bit difference cannot hold.
  // The area is about 1.8e19, beyond the signed 64-bit limit of about 9.2e18, and one row more
  // must still tip the balance between two such lists.
  Case cases[] = {
      {"the whole range against a small one with more rows",
       {list(u"small", {0, 0, 100, 100}, 2), list(u"whole", {kMin, kMin, kMax, kMax}, 1)}, "whole"},
      {"two of the whole range: the rows decide",
       {list(u"one row", {kMin, kMin, kMax, kMax}, 1), list(u"two rows", {kMin, kMin, kMax, kMax}, 2)}, "two rows"},
      {"near the top end", {list(u"edge", {kMax - 100, kMax - 100, kMax, kMax}, 1), list(u"tiny", {0, 0, 10, 10}, 1)}, "edge"},
      {"near the bottom end", {list(u"tiny", {0, 0, 10, 10}, 1), list(u"edge", {kMin, kMin, kMin + 100, kMin + 100}, 1)}, "edge"},
  };
  // Not const, because each case's lists are moved into its tree.
  for (Case& c : cases) {
    FakeBridge bridge;
    bridge.automation->roots[kWindow] = Node(kPane, u"root", ScreenRect{kMin, kMin, kMax, kMax}, std::move(c.lists));
    const auto grid = FindGridElement(*bridge.automation->create()->elementFromWindow(kWindow));
    // Ends the test here when no grid was found, since the next line dereferences it.
    ASSERT_NE(grid, nullptr) << c.name;
    EXPECT_EQ(Utf8(ElementText(*grid)), c.grid) << c.name;
  }
}

// The wheel goes to the window's centre, which stays a 32-bit point whatever the window's corners.
TEST(StockGridScan, WheelGoesToTheCentreOfAnExtremeWindow) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    ScreenRect rect;
    const char* cursor;
  };
  // The centre is the corner plus half the side, rounded down. For the whole range that is
  // -2147483648 + 2147483647 = -1. From -5 to 2147483647 the width is 2147483652, already too
  // large for 32 bits, and the centre is -5 + 1073741826 = 1073741821.
  const Case cases[] = {
      {{kMin, kMin, kMax, kMax}, "cursor -1,-1"},
      {{kMax - 10, kMax - 4, kMax, kMax}, "cursor 2147483642,2147483645"},
      {{kMin, kMin, kMin + 10, kMin + 4}, "cursor -2147483643,-2147483646"},
      {{-5, 0, kMax, 1}, "cursor 1073741821,0"},
  };
  for (const Case& c : cases) {
    FakeBridge bridge;
    Pager pager;
    pager.offersPattern = false;
    FakeWindow window;
    window.rect = c.rect;
    bridge.desktop->add(kWindow, window);
    bridge.desktop->onWheel = [&pager] { pager.next(); };
    bridge.automation->roots[kWindow] = Grid({PageOfTwo(1)}, pager);
    const ScanResult result = RunInventoryScan(*bridge.platform, kWindow, 200);
    // The single page is read, the wheel turned and the same page read again, so the wheel was
    // really used.
    EXPECT_EQ(result.pagesScanned, 2) << c.cursor;
    ASSERT_FALSE(bridge.desktop->log().empty()) << c.cursor;
    // The first entry is the move to the centre; the cursor's way back is logged later.
    EXPECT_EQ(bridge.desktop->log().front(), c.cursor);
  }
}

TEST_F(ScanFixture, AtMostTheFirst150DataItemsOfAPageAreRead) {
  std::vector<NodePtr> rows;
  for (int i = 0; i < 160; ++i) {
    const std::string number = std::to_string(i);
    // Every name is different, so the count of 150 comes from the limit and not from dropped
    // duplicates.
    rows.push_back(Item(30 + i, {{u"item " + Text(number.begin(), number.end()), 400}}));
  }
  show(Grid({rows}, pager));
  const ScanResult result = scan();
  ASSERT_EQ(result.rows.size(), 150u);
  EXPECT_EQ(Utf8(result.rows.back().name), "item 149");
}

TEST(StockGridScan, RowCellsAreTheShownNamedDescendantsInsideTheRow) {
  const ScreenRect rowRect{0, 100, 1000, 120};
  auto offscreen = Label(ControlType::Text, u"hidden", 10, 100);
  offscreen->offscreen = true;
  auto unreadable = Label(ControlType::Text, u"unknown", 20, 100);
  // An element that cannot say whether it is off screen is treated as not shown.
  unreadable->offscreen = std::nullopt;
  // A named pane two levels down is a cell as well, whatever its type, and its text is collapsed
  // to "Cat Food". The unnamed pane around it gives no cell.
  auto nested = Node(kPane, u"  Cat \t Food ", ScreenRect{500, 100, 600, 120});
  const auto row = Node(ControlType::DataItem, u"whole row", rowRect,
                        {offscreen, unreadable, Label(ControlType::Text, u"", 30, 100),
                         Node(ControlType::Text, u"flat", ScreenRect{40, 100, 40, 120}),
                         Label(ControlType::Text, u"below", 50, 130), Label(ControlType::Text, u"12", 300, 100),
                         Label(ControlType::Text, u"12", 300, 100), Label(ControlType::Text, u"12", 300, 105),
                         Node(kPane, std::nullopt, ScreenRect{0, 100, 1000, 120}, {nested})});
  FakeBridge bridge;
  bridge.automation->roots[kWindow] = row;
  const auto automation = bridge.automation->create();
  // Left out are the off-screen and the unreadable element, the empty text, "flat" with no width
  // and "below", which starts at 130 under a row that ends at 120. The third "12" starts at 105
  // and ends at 125, past the row's lower edge, and still counts.
  const GridRow cells = ReadRowCells(*automation->elementFromWindow(kWindow), rowRect);
  std::vector<std::string> texts;
  for (const auto& cell : cells) texts.push_back(Utf8(cell.text) + "@" + std::to_string(cell.rect.left));
  EXPECT_EQ(texts, (std::vector<std::string>{"12@300", "12@300", "Cat Food@500"}))
      << "the same text at the same left and top is one cell";

  // Without a readable descendant the row's own name is its one cell, with the row's rectangle.
  bridge.automation->roots[kWindow] = Node(ControlType::DataItem, u"Lonely row", rowRect, {offscreen});
  EXPECT_EQ(ReadRowCells(*automation->elementFromWindow(kWindow), rowRect), (GridRow{{u"Lonely row", rowRect}}));
  // A failed search gives no cells at all.
  bridge.automation->roots[kWindow]->searchFails = true;
  // The row still has a name, but after a failed search it is not used in place of the cells,
  // unlike in the case before.
  EXPECT_TRUE(ReadRowCells(*automation->elementFromWindow(kWindow), rowRect).empty());
}

// Texts are 60 wide here, which decides the gaps between header words: one at 400 ends at 460, so
// the next at 470 is 10 away.
GridCell Loose(Text text, std::int32_t left, std::int32_t top, std::int32_t width = 60) {
  return {std::move(text), {left, top, left + width, top + 20}};
}

// Writes each line as its texts with a bar after each one. The header line comes first even when
// there is none, so a result of one empty string means neither header nor rows.
std::vector<std::string> Lines(const TextGrid& grid) {
  std::vector<std::string> lines;
  std::string header;
  for (const auto& cell : grid.headers) header += Utf8(cell.text) + "|";
  lines.push_back(header);
  for (const auto& row : grid.rows) {
    std::string line;
    for (const auto& cell : row) line += Utf8(cell.text) + "|";
    lines.push_back(line);
  }
  return lines;
}

TEST(StockGridScan, LooseTextsGroupIntoAHeaderLineAndNumberedDataLines) {
  struct Case {
    const char* name;
    std::vector<GridCell> elements;  // by top, then left
    std::vector<std::string> lines;  // header line first
  };
  // In the first case a gap of 10 joins two header words, the right one first, while a gap of 140
  // keeps the price apart. Tops 40, 46 and 47 form one line. "lonely 5" is dropped for being a
  // single cell, and the line of a and b for having no digit. A cell at left 650 still falls into
  // the name column; those at -300, 700 and 800 belong to no column. The last two cases show that
  // a header needs two cells after joining, not just two words.
  const Case cases[] = {
      {"header words close together join from the right; lines group within 8 pixels",
       {Loose(u"قیمت", 200, 10), Loose(u"نام", 400, 10), Loose(u"کالا", 470, 12), Loose(u"12", 200, 40),
        Loose(u"Cat", 400, 46), Loose(u"far", -300, 47), Loose(u"lonely 5", 400, 70), Loose(u"a", 200, 100),
        Loose(u"b", 400, 100), Loose(u"3", 200, 130), Loose(u"Dog", 650, 131), Loose(u"outside", 700, 131),
        Loose(u"7", 800, 131)},
       {"قیمت|کالا نام|", "12|Cat|", "3|Dog|"}},
      {"the line with the most header words is the header",
       {Loose(u"کد", 0, 0), Loose(u"نام", 100, 50), Loose(u"قیمت", 200, 52), Loose(u"تعداد", 300, 55),
        Loose(u"7", 100, 90), Loose(u"Cat", 200, 90)},
       {"نام|قیمت|تعداد|", "7|Cat|"}},
      {"one header word is no header line",
       {Loose(u"x", 100, 10), Loose(u"نام", 400, 10), Loose(u"Cat", 200, 40), Loose(u"12", 400, 40)}, {""}},
      {"header words that merge into one cell are no header line",
       {Loose(u"نام", 400, 10), Loose(u"کالا", 470, 10), Loose(u"Cat", 200, 40), Loose(u"12", 400, 40)}, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(GroupTextLines(c.elements)), c.lines) << c.name;
}

TEST_F(ScanFixture, OldStyleGridIsReadFromLooseTextsAndWarnedAboutInOrder) {
  // The tree holds no list and no data items, only text and edit elements, so the rows must be put
  // together from their positions.
  pager.offersPattern = false;
  auto pane = Node(kPane, u"old grid", ScreenRect{0, 0, 1000, 600},
                   {Label(ControlType::Text, u"نام", 400, 10), Label(ControlType::Edit, u"قیمت", 200, 10),
                    Label(ControlType::Text, u"Cat", 400, 40), Label(ControlType::Edit, u"12", 200, 40),
                    Label(ControlType::Text, u"Cat", 400, 40)});
  show(Node(kPane, u"window", ScreenRect{0, 0, 1000, 600}, {pane}));
  // The tree has no pages, so turning the wheel shows the same texts and page 2 repeats the one
  // row.
  const ScanResult result = scan(2);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(Utf8(result.rows[0].name), "Cat");
  EXPECT_EQ(result.rows[0].price, 12);
  EXPECT_EQ(result.pagesScanned, 2);
  // Only the row repeated on page 2 counts. The second "Cat" at the same place on one page is the
  // same text read twice and adds nothing here.
  EXPECT_EQ(result.duplicateCount, 1);
  EXPECT_EQ(Warnings(result.warnings), (std::vector<std::string>{Utf8(kWheelUsedText), Utf8(kOldStyleGridText),
                                                                  Utf8(kPageLimitText), Utf8(kDuplicatesDroppedText)}));

  // Its header words merged into one cell: no rows, and on page 1 the grid is not readable.
  show(Node(kPane, u"window", ScreenRect{0, 0, 1000, 600},
            {Label(ControlType::Text, u"نام", 400, 10), Label(ControlType::Text, u"کالا", 510, 10),
             Label(ControlType::Text, u"Cat", 400, 40), Label(ControlType::Text, u"12", 200, 40)}));
  // The words end at 500 and start at 510, so they join into one header cell. That is no header
  // line, and without one the first page has no rows, which is an error and not an empty result.
  EXPECT_EQ(Utf8(scan().error), Utf8(kGridNotTextText));
}

}  // namespace
}  // namespace brivel
