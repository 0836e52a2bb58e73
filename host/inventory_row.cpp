/*
 * Turns a row of positioned cells into a named record. BuildInventoryRow first has BuildColumns
 * fold the cells into a table keyed by header text, then picks each field out of that table by
 * keyword. RowDedupKey works on the finished row, and nothing is kept between calls.
 */
#include "host/inventory_row.h"

#include <cstdlib>
#include <string>

namespace brivel {
namespace {

std::int64_t Centre(const ScreenRect& rect) {
  // Widened before adding, since the sum of two large 32-bit edges could overflow.
  return (static_cast<std::int64_t>(rect.left) + rect.right) / 2;
}

Text Decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return Text(digits.begin(), digits.end());
}

ColumnTable BuildColumns(const GridRow& headers, const GridRow& cells) {
  ColumnTable table;
  if (headers.empty()) return table;
  for (const GridCell& cell : cells) {
    const GridCell* nearest = nullptr;
    std::int64_t best = 0;
    for (const GridCell& header : headers) {
      const std::int64_t distance = std::llabs(Centre(header.rect) - Centre(cell.rect));
      // The strict comparison leaves a tie with the earlier header. A cell centred at 110 between
      // headers centred at 50 and 200 is 60 and 90 away, so it goes to the first.
      if (nearest == nullptr || distance < best) {
        nearest = &header;
        best = distance;
      }
    }
    Text& value = table[nearest->text];
    if (value.empty()) {
      value = cell.text;
    } else if (IsNameHeader(nearest->text)) {
      // Right-to-left names are split into cells from the right.
      value = cell.text + u' ' + value;
    } else {
      value = value + u' ' + cell.text;
    }
  }
  return table;
}

std::optional<std::int64_t> NumberFor(const ColumnTable& table, Keywords keywords) {
  const auto value = ValueForKeywords(table, keywords);
  return value ? ParseStockNumber(*value) : std::nullopt;
}

}  // namespace

std::optional<Text> ValueForKeywords(const ColumnTable& table, Keywords keywords) {
  for (const auto& [header, value] : table) {
    if (!value.empty() && MatchesKeyword(header, keywords)) return value;
  }
  return std::nullopt;
}

std::optional<InventoryRow> BuildInventoryRow(const GridRow& headers, const GridRow& cells, std::int32_t page,
                                              std::int32_t row) {
  if (cells.empty()) return std::nullopt;
  const ColumnTable table = BuildColumns(headers, cells);

  auto name = ValueForKeywords(table, kNameKeywords);
  if (!name) name = ValueForKeywords(table, kSecondNameKeywords);
  if (!name) {
    for (const GridCell& cell : cells) {
      // With no name column, the first text that is not a whole number serves as the name.
      if (!cell.text.empty() && !ParseWholeNumber(cell.text)) {
        name = cell.text;
        break;
      }
    }
  }
  InventoryRow result;
  result.name = CollapseSpaces(name.value_or(Text()));
  if (result.name.empty()) return std::nullopt;

  result.externalCode = ValueForKeywords(table, kCodeKeywords);
  result.price = NumberFor(table, kSalePriceKeywords);
  // Falls back only when no sale column holds text: a sale text that does not parse leaves the
  // price empty.
  if (!ValueForKeywords(table, kSalePriceKeywords)) result.price = NumberFor(table, kPriceKeywords);
  result.quantity = NumberFor(table, kQuantityKeywords);
  result.unit = ValueForKeywords(table, kUnitKeywords);
  result.rowId = u"desktop-" + Decimal(page) + u'-' + Decimal(row);
  return result;
}

Text RowDedupKey(const InventoryRow& row) {
  // Missing numbers count as -1: "Tea" with price 500 and neither code nor quantity gives
  // "tea||500|-1".
  return LowerText(row.name) + u'|' + row.externalCode.value_or(Text()) + u'|' + Decimal(row.price.value_or(-1)) +
         u'|' + Decimal(row.quantity.value_or(-1));
}

}  // namespace brivel
