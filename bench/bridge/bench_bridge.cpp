// Cost of the inventory bridge's work per page, against the 550 ms (scan) and 450 ms (frames)
// that every page waits for the other program to scroll: grouping the loose texts of an
// old-style grid, building the rows of a page, and cropping and hashing a full-HD capture.
#include <benchmark/benchmark.h>

#include <string>

#include "host/inventory_row.h"
#include "host/stock_grid_scan.h"
#include "host/window_capture.h"

namespace {

using namespace brivel;

Text Number(int value) {
  const std::string digits = std::to_string(value);
  return Text(digits.begin(), digits.end());
}

GridCell Cell(Text text, std::int32_t left, std::int32_t top) { return {std::move(text), {left, top, left + 140, top + 18}}; }

// A header line of five columns and 239 data lines of five texts: 1,200 elements, by top.
std::vector<GridCell> OldStyleGrid() {
  const Text headers[] = {u"کد کالا", u"نام کالا", u"واحد", u"تعداد", u"قیمت فروش"};
  std::vector<GridCell> elements;
  for (int column = 0; column < 5; ++column) elements.push_back(Cell(headers[column], 900 - 200 * column, 100));
  for (int line = 0; line < 239; ++line) {
    const std::int32_t top = 130 + 22 * line;
    elements.push_back(Cell(u"K-" + Number(line), 900, top));
    elements.push_back(Cell(u"غذای خشک گربه " + Number(line), 700, top));
    elements.push_back(Cell(u"عدد", 500, top));
    elements.push_back(Cell(Number(line % 40), 300, top));
    elements.push_back(Cell(u"۱۲٬" + Number(100 + line) + u" تومان", 100, top));
  }
  return elements;
}

void GroupTextLinesOf1200Elements(benchmark::State& state) {
  const auto elements = OldStyleGrid();
  for (auto _ : state) benchmark::DoNotOptimize(GroupTextLines(elements));
  state.counters["rows"] = static_cast<double>(GroupTextLines(elements).rows.size());
}
BENCHMARK(GroupTextLinesOf1200Elements)->Unit(benchmark::kMicrosecond);

void BuildInventoryRowFor150Rows(benchmark::State& state) {
  const TextGrid grid = GroupTextLines(OldStyleGrid());
  for (auto _ : state) {
    for (std::int32_t row = 0; row < 150; ++row) {
      benchmark::DoNotOptimize(BuildInventoryRow(grid.headers, grid.rows[static_cast<std::size_t>(row)], 1, row + 1));
    }
  }
}
BENCHMARK(BuildInventoryRowFor150Rows)->Unit(benchmark::kMicrosecond);

void CropAndHashFullHdCapture(benchmark::State& state) {
  CapturedBitmap capture{1920, 1080, std::vector<std::uint32_t>(1920u * 1080u)};
  for (std::size_t i = 0; i < capture.pixels.size(); ++i) capture.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
  const FrameRegion region{0.1, 0.15, 0.8, 0.7};
  for (auto _ : state) {
    const CapturedBitmap cropped = CropBitmap(capture, CropRectangle(capture.width, capture.height, region));
    benchmark::DoNotOptimize(PageHash(cropped));
  }
}
BENCHMARK(CropAndHashFullHdCapture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
