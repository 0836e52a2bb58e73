// Cells of one stock-grid row under their headers become an inventory row.
#include <gtest/gtest.h>

#include "host/inventory_row.h"
#include "tests/host/fake_bridge_platform.h"

namespace brivel {
namespace {

using test::Utf8;

// A cell 100 pixels wide from `left`.
GridCell At(Text text, std::int32_t left, std::int32_t width = 100) {
  // Only the horizontal place matters to these cases, so top and bottom are fixed. At(x, 200)
  // spans 200 to 300.
  return {std::move(text), {left, 0, left + width, 20}};
}

// A field left out of the braces stays nullopt, which means the row must not have that value, not
// that it goes unchecked.
struct Expected {
  Text name;
  std::optional<Text> code;
  std::optional<std::int64_t> price;
  std::optional<std::int64_t> quantity;
  std::optional<Text> unit;
};

TEST(InventoryRow, ColumnsAreChosenByKeywordsInHeaderOrderAndNumbersByTheImportRule) {
  struct Case {
    const char* name;
    GridRow headers;
    GridRow cells;
    std::optional<Expected> expected;
  };
  // In the first case "محصول" sorts before "نام", so its cell "b" becomes the name. In the
  // half-way case the cell at 100 to 200 is as far from the header at 0 to 100 as from the one at
  // 200 to 300. The left header wins, so "7" joins the name from the right as "7 Cat" and no
  // quantity is set. Without headers, numbers such as 12 and 5 are skipped and fill neither price
  // nor quantity.
  const Case cases[] = {
      {"the header text that sorts first wins, not the first keyword",
       {At(u"نام", 0), At(u"محصول", 200)}, {At(u"a", 0), At(u"b", 200)}, Expected{u"b"}},
      {"a sale price before a purchase price",
       {At(u"قیمت خرید", 0), At(u"قیمت فروش", 200), At(u"نام", 400)},
       {At(u"100", 0), At(u"150", 200), At(u"Cat", 400)}, Expected{u"Cat", {}, 150}},
      {"the purchase price when there is no other",
       {At(u"قیمت خرید", 0), At(u"نام", 400)}, {At(u"100", 0), At(u"Cat", 400)}, Expected{u"Cat", {}, 100}},
      {"a goods-code column gives name and code",
       {At(u"کد کالا", 0), At(u"تعداد", 200)}, {At(u"A-12", 0), At(u"5", 200)}, Expected{u"A-12", u"A-12", {}, 5}},
      {"English headers in any letter case",
       {At(u"NAME", 0), At(u"Price", 200), At(u"qty", 400), At(u"Unit", 600), At(u"SKU", 800)},
       {At(u"Cat  Food", 0), At(u"12,500", 200), At(u"3", 400), At(u"box", 600), At(u"X1", 800)},
       Expected{u"Cat Food", u"X1", 12500, 3, u"box"}},
      {"two cells under a name header join from the right, under a number header from the left",
       {At(u"نام کالا", 0, 200), At(u"تعداد", 300, 200)},
       {At(u"A", 0), At(u"B", 100), At(u"12", 300), At(u"5", 400)}, Expected{u"B A", {}, {}, 12}},
      {"without headers the first cell that is no number names the row",
       {}, {At(u"12", 0), At(u"Cat Food", 200), At(u"5", 400)}, Expected{u"Cat Food"}},
      {"without a name column a row of numbers is no row", {}, {At(u"12", 0), At(u"5", 200)}, std::nullopt},
      {"a negative price is absent", {At(u"نام", 0), At(u"قیمت", 200)}, {At(u"Cat", 0), At(u"-3", 200)},
       Expected{u"Cat"}},
      {"a decimal rounds half away from zero", {At(u"نام", 0), At(u"قیمت", 200)}, {At(u"Cat", 0), At(u"2.5", 200)},
       Expected{u"Cat", {}, 3}},
      {"Persian digits with a separator and a currency", {At(u"نام", 0), At(u"قیمت", 200)},
       {At(u"Cat", 0), At(u"۱۲٬۵۰۰ تومان", 200)}, Expected{u"Cat", {}, 12500}},
      {"a name of blanks and tabs only is no row", {At(u"نام", 0)}, {At(u" \t ", 0)}, std::nullopt},
      {"a cell half way between two headers goes to the left one",
       {At(u"نام", 0), At(u"تعداد", 200)}, {At(u"Cat", 0), At(u"7", 100)}, Expected{u"7 Cat"}},
      {"no cells is no row", {At(u"نام", 0)}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto row = BuildInventoryRow(c.headers, c.cells, 2, 7);
    // Both sides have to agree on whether there is a row. Past the next line, row and expected are
    // therefore both set and can be dereferenced.
    ASSERT_EQ(row.has_value(), c.expected.has_value()) << c.name;
    if (!row) continue;
    // The last two arguments of the call form the row id in the same order, 2 and then 7.
    EXPECT_EQ(Utf8(row->rowId), "desktop-2-7") << c.name;
    EXPECT_EQ(Utf8(row->name), Utf8(c.expected->name)) << c.name;
    EXPECT_EQ(row->externalCode, c.expected->code) << c.name;
    EXPECT_EQ(row->price, c.expected->price) << c.name;
    EXPECT_EQ(row->quantity, c.expected->quantity) << c.name;
    EXPECT_EQ(row->unit, c.expected->unit) << c.name;
  }
}

TEST(InventoryRow, DedupKeyIsLowerCasedNameCodePriceAndQuantity) {
  InventoryRow row{u"desktop-1-1", u"Cat Food", std::nullopt, 12500, std::nullopt, u"box"};
  // An absent code leaves nothing between its bars and an absent quantity is written as -1, so the
  // key always has four parts.
  EXPECT_EQ(Utf8(RowDedupKey(row)), "cat food||12500|-1");
  row.rowId = u"desktop-9-9";
  row.unit.reset();
  EXPECT_EQ(Utf8(RowDedupKey(row)), "cat food||12500|-1") << "row id and unit are not part of the key";
  row.externalCode = u"X1";
  // Zero must give a different key from an absent quantity, or two different rows would count as
  // duplicates.
  row.quantity = 0;
  // Only the name is lower-cased; the code keeps its capital X.
  EXPECT_EQ(Utf8(RowDedupKey(row)), "cat food|X1|12500|0");
}

}  // namespace
}  // namespace brivel
