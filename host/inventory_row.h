// One row of another program's stock grid, read as cells with screen rectangles, becomes an
// InventoryRow with the keys of the spreadsheet import's rows. Plain C++, pure functions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "host/inventory_text.h"

namespace brivel {

// Screen pixels as UI Automation reports a bounding rectangle.
struct ScreenRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  bool hasArea() const { return left < right && top < bottom; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A piece of on-screen text (white space collapsed, never empty) and its place.
struct GridCell {
  Text text;
  ScreenRect rect;

  friend bool operator==(const GridCell&, const GridCell&) = default;
};

using GridRow = std::vector<GridCell>;

struct InventoryRow {
  Text rowId;
  Text name;
  std::optional<Text> externalCode;
  std::optional<std::int64_t> price;
  std::optional<std::int64_t> quantity;
  std::optional<Text> unit;

  friend bool operator==(const InventoryRow&, const InventoryRow&) = default;
};

// Header text → the texts of the cells under it, walked in code-unit order of the header text.
using ColumnTable = std::map<Text, Text>;

// Cells go to the header whose centre is nearest. Price and quantity are read by
// ParseStockNumber. None for a row without cells or without a name.
std::optional<InventoryRow> BuildInventoryRow(const GridRow& headers, const GridRow& cells, std::int32_t page,
                                              std::int32_t row);

// Lower-cased name, code, price and quantity: the identity by which repeated rows are dropped.
Text RowDedupKey(const InventoryRow& row);

// The first non-empty value whose header matches the list, in the table's order.
std::optional<Text> ValueForKeywords(const ColumnTable& table, Keywords keywords);

}  // namespace brivel
