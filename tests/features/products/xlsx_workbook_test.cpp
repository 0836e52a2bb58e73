// The workbook reader: typed cells as Calc and hand-written parts hold them, and the refusals of
// broken or hostile archives.
#include <gtest/gtest.h>

#include "app/features/products/data/xlsx_workbook.h"
#include "tests/features/products/xlsx_builder.h"

namespace brivel {
namespace {

using Kind = XlsxCell::Kind;
using test::SheetPart;

// Gathers the sheets in the order the reader hands them to the callback. Whatever the reader
// throws passes straight through, so the refusal tests can wrap this call in EXPECT_THROW.
std::vector<XlsxSheet> readAll(const QByteArray& bytes, const XlsxLimits& limits = {}) {
  std::vector<XlsxSheet> sheets;
  readXlsxWorkbook(bytes, [&](XlsxSheet&& sheet) { sheets.push_back(std::move(sheet)); }, limits);
  return sheets;
}

// "A1 text:نام" style lines, one per cell, for readable comparisons.
std::string describe(const XlsxSheet& sheet) {
  std::string out;
  for (const XlsxRow& row : sheet.rows) {
    for (const XlsxCell& cell : row.cells) {
      // The kind's integer value is the index here, so the names must stay in the order of the
      // enumerators. A new kind needs its name at the same position, or the lookup reads the wrong
      // name or runs past the array.
      static const char* const kinds[] = {"text", "whole", "decimal", "bool", "date", "time", "datetime", "formula", "error"};
      QString column;
      // Column letters are base 26 without a zero, hence the "- 1" before each step. The
      // zero-based column 16383 starts as c = 16384 and yields D, then c = 630 yields F, then c =
      // 24 yields X, which reads XFD once each letter is prepended.
      for (int c = cell.column + 1; c > 0; c = (c - 1) / 26) column.prepend(QChar(u'A' + (c - 1) % 26));
      out += column.toStdString() + std::to_string(row.number) + " " + kinds[int(cell.kind)] + ":";
      // Decimals and booleans are printed from the number, with QString::number's default of six
      // significant digits, so 12.0 appears as 12 and a twenty-digit decimal as 1.23457e+19. The
      // other kinds are printed from their text, which is how long whole numbers can be compared
      // digit by digit.
      out += cell.kind == Kind::decimal || cell.kind == Kind::boolean ? QString::number(cell.number).toStdString()
                                                                       : cell.text.toStdString();
      out += "\n";
    }
  }
  return out;
}

// A one-sheet workbook. An argument left empty means that the workbook has no such part, which
// some refusal cases depend on.
QByteArray oneSheet(const QByteArray& sheetData, const QByteArray& sharedStrings = {}, const QByteArray& styles = {}) {
  return test::makeWorkbook({{QStringLiteral("S"), sheetData}}, sharedStrings, styles);
}

TEST(XlsxWorkbook, CalcWritesEveryKindOfCellAndTheReaderTypesThem) {
  const std::vector<XlsxSheet> sheets = readAll(test::readFixture(QStringLiteral("stock_cell_kinds.xlsx")));
  // An ASSERT and not an EXPECT, because the lines below index into the vector and must not run
  // when it is empty.
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].name.toStdString(), "انواع");
  // A cell's text is printed raw, so the line break inside F4 splits that cell over two lines of
  // the expected string.
  EXPECT_EQ(describe(sheets[0]),
            "A1 text:نام محصول\nB1 text:کد\nC1 text:قیمت\nD1 text:تعداد\nE1 text:واحد شمارش\nF1 text:توضیح\n"
            // Calc stores booleans as the numbers 1 and 0 and a percentage as its fraction.
            "A2 text:شامپو سگ\nB2 whole:12\nC2 decimal:0.5\nD2 whole:1\nE2 time:10:30:00\nF2 datetime:2024-03-05T14:30:00\n"
            "A3 text:برس پرز گیر\nB3 decimal:1.23457e+19\nC3 text:توافقی\nD3 decimal:2.5\nE3 text:عدد\nF3 decimal:0.125\n"
            // The formula cells (an error result among them) keep no value; 2024 was a leap year.
            "A4 text:ظرف آب\nB4 whole:0\nC4 formula:\nD4 formula:\nE4 date:2024-02-29\nF4 text:متن\nدوخطی\n");
}

TEST(XlsxWorkbook, SheetsComeInTheWorkbooksOrderWithTheirNames) {
  const std::vector<XlsxSheet> sheets = readAll(test::readFixture(QStringLiteral("stock_cover_sheet.xlsx")));
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].name.toStdString(), "جلد");
  EXPECT_EQ(sheets[1].name.toStdString(), "فهرست");
  EXPECT_EQ(sheets[2].name.toStdString(), "یادداشت");

  // The workbook's list decides, not the order of the archive's entries, and a chart sheet holds
  // no cells.
  test::ZipEntries parts = test::workbookParts({{QStringLiteral("اول"), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>1</t></is></c></row>"},
                                                {QStringLiteral("دوم"), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>2</t></is></c></row>"}});
  // As built, the archive lists the sheets in the workbook's order, and a reader that followed the
  // archive would pass unnoticed. Reversed, the second sheet comes first and the two orders
  // disagree.
  std::reverse(parts.begin(), parts.end());
  // The entries are found by name because the reversal has moved their positions.
  for (auto& [name, data] : parts) {
    // The chart sheet needs both halves, the entry in the sheet list and the relationship that its
    // r:id names. Its target is not put in the archive, so the read succeeds only if the reader
    // passes over the chart sheet without needing that part.
    if (name == u"xl/workbook.xml") data.replace("</sheets>", "<sheet name=\"نمودار\" sheetId=\"9\" r:id=\"rChart\"/></sheets>");
    if (name == u"xl/_rels/workbook.xml.rels") {
      data.replace("</Relationships>",
                   "<Relationship Id=\"rChart\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                   "chartsheet\" Target=\"chartsheets/sheet1.xml\"/></Relationships>");
    }
  }
  const std::vector<XlsxSheet> ordered = readAll(test::makeZip(parts));
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(describe(ordered[0]), "A1 text:1\n");
  EXPECT_EQ(describe(ordered[1]), "A1 text:2\n");
}

TEST(XlsxWorkbook, StringsComeFromTheSharedTableOrInlineWithTheirRunsAndWithoutPhoneticReadings) {
  // Index 1 is made of two runs that join into one string, with the phonetic run left out. Index 2
  // is an empty string, which still occupies its place in the table: if it were dropped, index 3
  // would point past the end.
  const QByteArray sst =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>نام کالا</t></si>"
      "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">غذای </t></r><r><t>گربه</t></r><rPh><t>phonetic</t></rPh></si>"
      "<si><t/></si>"
      "<si><t xml:space=\"preserve\">  فاصله  </t></si>"
      "</sst>";
  // C1 points at the empty string and remains a text cell, and the spaces around D1's index are
  // ignored. In the second row, -007 and +12 are whole numbers that lose their leading zeros and
  // plus sign, while 12.0 is a decimal because of how it is written. The formula in I2 outweighs
  // both its string type and its cached value.
  const QByteArray sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
      "<c r=\"D1\" t=\"s\"><v> 3 </v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>قلاده </t></r><r><t>&amp; بند</t></r></is></c>"
      "<c r=\"B2\" t=\"str\"><v>بدون فرمول</v></c><c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"E2\" t=\"n\"><v>-007</v></c><c r=\"F2\"><v>+12</v></c><c r=\"G2\"><v>12.0</v></c>"
      "<c r=\"H2\"><v>12345678901234567890123</v></c><c r=\"I2\" t=\"str\"><f>A1</f><v>نام کالا</v></c></row>";
  const std::vector<XlsxSheet> sheets = readAll(oneSheet(sheet, sst));
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(describe(sheets[0]),
            "A1 text:نام کالا\nB1 text:غذای گربه\nC1 text:\nD1 text:  فاصله  \n"
            "A2 text:قلاده & بند\nB2 text:بدون فرمول\nC2 bool:1\nD2 error:#N/A\nE2 whole:-7\nF2 whole:12\nG2 decimal:12\n"
            // Whole numbers keep every digit, however long.
            "H2 whole:12345678901234567890123\nI2 formula:\n");
}

TEST(XlsxWorkbook, CellsArePlacedByTheirReferencesAndOnlyTheCellsHeldAreKept) {
  // Missing references continue from the previous position: the cell after C3 becomes D3, the row
  // after 3 becomes row 4, and its first cell becomes A4. XFD and 1048576 are the last column and
  // row of a sheet, so this also covers the highest positions accepted.
  const QByteArray sheet =
      "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>c</t></is></c><c t=\"inlineStr\"><is><t>d</t></is></c></row>"
      "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c r=\"XFD4\" t=\"inlineStr\"><is><t>last</t></is></c></row>"
      "<row r=\"1048576\"><c r=\"A1048576\" s=\"0\"/><c r=\"B1048576\"><v>1</v></c></row>";
  const std::vector<XlsxSheet> sheets = readAll(oneSheet(sheet));
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(describe(sheets[0]), "C3 text:c\nD3 text:d\nA4 text:a\nXFD4 text:last\nB1048576 whole:1\n");
  // Three rows are held although the last is number 1048576. The gaps between rows are not filled,
  // so a far row number costs no memory.
  ASSERT_EQ(sheets[0].rows.size(), 3u);
  EXPECT_EQ(sheets[0].rows[2].cells.size(), 1u);  // the formatted empty cell is not a cell
}

TEST(XlsxWorkbook, DateStylesTurnSerialsIntoIsoTextInBothDateSystems) {
  // A cell's s attribute counts within cellXfs alone. The cellStyleXfs entry before it is there to
  // catch a reader that counts both lists: index 1 would then land on format 0 and A1 would lose
  // its date. Several codes contain date letters that mean nothing: the d in the quoted "days" and
  // in [Red], and the E of the exponent. In [h]:mm, however, the bracketed h is a real time field.
  const QByteArray styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"[$-409]d\\-mmm\\-yy;@\"/><numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"#,##0 &quot;days&quot;\"/><numFmt numFmtId=\"167\" formatCode=\"0.00E+00\"/>"
      "<numFmt numFmtId=\"168\" formatCode=\"yyyy/mm/dd hh:mm:ss\"/><numFmt numFmtId=\"169\" formatCode=\"mm:ss\"/>"
      "<numFmt numFmtId=\"170\" formatCode=\"[Red]0.00\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
      "<xf numFmtId=\"167\"/><xf numFmtId=\"168\"/><xf numFmtId=\"22\"/><xf numFmtId=\"169\"/><xf numFmtId=\"170\"/></cellXfs>"
      "</styleSheet>";
  // C1 keeps only the fraction of 1.5, half a day. F1 is about a millisecond short of midnight and
  // rounds up into the next day, so the date has to carry too. H1 is 0.0006944444 of 86400
  // seconds, just under 60, and would read 00:00:59 if it were cut off. G1 is serial 59, which
  // counts from 1 = 1900-01-01 to 28 February.
  const QByteArray sheet =
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45356</v></c><c r=\"B1\" s=\"2\"><v>1</v></c><c r=\"C1\" s=\"3\"><v>1.5</v></c>"
      "<c r=\"D1\" s=\"4\"><v>45356</v></c><c r=\"E1\" s=\"5\"><v>45356</v></c><c r=\"F1\" s=\"6\"><v>45356.99999999</v></c>"
      "<c r=\"G1\" s=\"7\"><v>59</v></c><c r=\"H1\" s=\"8\"><v>0.0006944444</v></c><c r=\"I1\" s=\"9\"><v>45356</v></c>"
      "<c r=\"J1\" s=\"1\"><v>-1</v></c><c r=\"K1\" s=\"99\"><v>45356</v></c><c r=\"L1\" s=\"1\"><v>3000000</v></c></row>";
  const std::vector<XlsxSheet> sheets = readAll(oneSheet(sheet, {}, styles));
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(describe(sheets[0]),
            "A1 date:2024-03-05\nB1 date:1900-01-01\nC1 time:12:00:00\nD1 whole:45356\nE1 whole:45356\n"
            "F1 datetime:2024-03-06T00:00:00\nG1 datetime:1900-02-28T00:00:00\nH1 time:00:01:00\nI1 whole:45356\n"
            // Serials outside the calendar and unknown styles stay numbers.
            "J1 whole:-1\nK1 whole:45356\nL1 whole:3000000\n");

  // Built from parts because makeWorkbook takes no workbookPr. In the 1904 system day 0 is a real
  // date, 1904-01-01, so a zero serial must not be treated as out of range here.
  test::ZipEntries parts = test::workbookParts({{QStringLiteral("S"), "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c></row>"}}, {},
                                               styles, "<workbookPr date1904=\"1\"/>");
  const std::vector<XlsxSheet> in1904 = readAll(test::makeZip(parts));
  EXPECT_EQ(describe(in1904.at(0)), "A1 date:1904-01-01\n");
}

TEST(XlsxWorkbook, MalformedOrHostilePartsAreRefused) {
  struct Case {
    const char* name;
    QByteArray sheetData;
    // Left empty, the workbook gets no shared strings part at all, which is different from a table
    // without entries.
    QByteArray sharedStrings;
  };
  // One string, so 0 is the only valid index and 1 is the first one past the end.
  const QByteArray sst = test::sharedStringsPart({QStringLiteral("a")});
  // The limits are tested at the first value beyond them: XFE follows XFD, and 1048577 follows
  // 1048576. The row limit appears three ways, since a number can come from the cell's reference,
  // from the row's own attribute, or from counting on after the last row.
  const Case cases[] = {
      {"shared string index past the table", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>", sst},
      {"negative shared string index", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row>", sst},
      {"shared string index that is no number", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>x</v></c></row>", sst},
      {"shared string without a table", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", {}},
      {"column beyond XFD", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", {}},
      {"row beyond 1048576 in a cell", "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>", {}},
      {"row beyond 1048576", "<row r=\"1048577\"><c><v>1</v></c></row>", {}},
      {"huge row number", "<row r=\"99999999999999999999\"><c><v>1</v></c></row>", {}},
      {"row zero", "<row r=\"0\"><c><v>1</v></c></row>", {}},
      {"row after the last one", "<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>", {}},
      {"rows out of order", "<row r=\"2\"><c><v>1</v></c></row><row r=\"1\"><c><v>1</v></c></row>", {}},
      {"cells out of order", "<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"A1\"><v>1</v></c></row>", {}},
      {"cell in another row", "<row r=\"1\"><c r=\"A2\"><v>1</v></c></row>", {}},
      {"reference without letters", "<row r=\"1\"><c r=\"12\"><v>1</v></c></row>", {}},
      {"reference with other letters", "<row r=\"1\"><c r=\"Aب1\"><v>1</v></c></row>", {}},
      {"number that is no number", "<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>", {}},
      {"infinite number", "<row r=\"1\"><c r=\"A1\"><v>inf</v></c></row>", {}},
      {"boolean that is no boolean", "<row r=\"1\"><c r=\"A1\" t=\"b\"><v>2</v></c></row>", {}},
      {"unknown cell type", "<row r=\"1\"><c r=\"A1\" t=\"zz\"><v>2</v></c></row>", {}},
      {"unclosed element", "<row r=\"1\"><c r=\"A1\"><v>2</v></row>", {}},
      {"undeclared entity", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&bomb;</t></is></c></row>", {}},
  };
  for (const Case& c : cases) {
    // Only XlsxFormatError satisfies this; a different exception or a quiet success fails the
    // case, and its name is printed.
    EXPECT_THROW(readAll(oneSheet(c.sheetData, c.sharedStrings)), XlsxFormatError) << c.name;
  }

  // A DOCTYPE is refused in any part, so no entity is ever declared, let alone expanded.
  const QByteArray doctype =
      "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&b;</t></si></sst>";
  // The cell's index 0 exists in this table, so the DOCTYPE is the only thing wrong with the
  // workbook.
  EXPECT_THROW(readAll(oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", doctype)), XlsxFormatError);
  test::ZipEntries parts = test::workbookParts({{QStringLiteral("S"), {}}});
  for (auto& [name, data] : parts) {
    // A DOCTYPE has to stand before the root element to be well-formed. This one declares no
    // entity, so the refusal is for the declaration itself.
    if (name == u"xl/workbook.xml") data.insert(data.indexOf("<workbook"), "<!DOCTYPE workbook>");
  }
  EXPECT_THROW(readAll(test::makeZip(parts)), XlsxFormatError);
}

TEST(XlsxWorkbook, BrokenArchivesAreRefused) {
  const QByteArray good = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  // Both intact forms, compressed and stored, must be readable first. Otherwise the cases below
  // could throw because of the builder and not because of the damage they describe.
  ASSERT_NO_THROW(readAll(good));
  ASSERT_NO_THROW(readAll(test::makeZip(test::workbookParts({{QStringLiteral("S"), "<row><c><v>1</v></c></row>"}}), true)));

  // Stored, since the literal cell text can be found and replaced only in uncompressed data. The
  // replacement has the same length, so sizes and offsets still agree and the checksum alone is
  // wrong.
  QByteArray flipped = test::makeZip(test::workbookParts({{QStringLiteral("S"), "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}}), true);
  flipped.replace("<v>1</v>", "<v>2</v>");  // stored data that no longer matches its CRC

  // These edits depend on the order in which workbookParts lists its entries. With one sheet and
  // no strings or styles, the sheet is last, the workbook is at index 2 and its relationships are
  // at index 3. QByteArray::replace changes nothing when the text is absent, so after a change of
  // order a case would stop throwing.
  test::ZipEntries withoutSheet = test::workbookParts({{QStringLiteral("S"), {}}});
  withoutSheet.pop_back();
  test::ZipEntries withoutWorkbook = test::workbookParts({{QStringLiteral("S"), {}}});
  withoutWorkbook.erase(withoutWorkbook.begin() + 2);
  test::ZipEntries climbing = test::workbookParts({{QStringLiteral("S"), {}}});
  climbing[3].second.replace("worksheets/sheet1.xml", "../../../etc/passwd");
  test::ZipEntries unknownRelationship = test::workbookParts({{QStringLiteral("S"), {}}});
  unknownRelationship[2].second.replace("r:id=\"rId1\"", "r:id=\"rId7\"");

  // The end record of a ZIP directory takes at least 22 bytes, so cutting 10 from the end leaves
  // it incomplete while the entries before it stay whole.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"not an archive", QByteArray("نام کالا,قیمت\n")},
      {"an old binary workbook", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0')},
      {"truncated to its first half", good.left(good.size() / 2)},
      {"truncated by its directory's end", good.left(good.size() - 10)},
      {"stored data failing its CRC", flipped},
      {"a worksheet missing", test::makeZip(withoutSheet)},
      {"no workbook part", test::makeZip(withoutWorkbook)},
      {"a target above the package", test::makeZip(climbing)},
      {"a sheet without its relationship", test::makeZip(unknownRelationship)},
  };
  for (const auto& c : cases) EXPECT_THROW(readAll(c.bytes), XlsxFormatError) << c.name;
}

// Zip bombs: what an entry declares and what it inflates to are both held to the caps.
TEST(XlsxWorkbook, EntriesInflateUnderTheirCapsAndTheFileUnderItsTotal) {
  const QByteArray row = "<row><c><v>1</v></c></row>";
  // Rows and cells without references are numbered by position, so the repeated text is a valid
  // sheet of 40000 rows and only its size can be refused.
  const QByteArray big = row.repeated(40000);  // about 1 MiB, compressed to a few KiB
  // At 26 bytes a row, the big sheet is 1,040,000 bytes: over the entry cap of 524,288 but well
  // under the 4 MiB total, so the entry cap is what refuses it.
  const XlsxLimits small{.entryBytes = 512 * 1024, .totalBytes = 4 << 20, .entries = 100};
  ASSERT_NO_THROW(readAll(oneSheet(row.repeated(100)), small));

  const QByteArray bomb = oneSheet(big);
  EXPECT_THROW(readAll(bomb, small), XlsxFormatError);
  // An entry that declares less than it holds: the inflater stops at the declared size and the
  // CRC check fails; declared more than the cap, it is not inflated at all.
  EXPECT_THROW(readAll(test::withDeclaredSize(bomb, QStringLiteral("xl/worksheets/sheet1.xml"), 1000), small), XlsxFormatError);
  // The sheet really holds 26 bytes and would be accepted, so the refusal rests on the declared
  // size alone.
  EXPECT_THROW(readAll(test::withDeclaredSize(oneSheet(row), QStringLiteral("xl/worksheets/sheet1.xml"), 0x7FFFFFFFu)),
               XlsxFormatError);

  // Every entry under its cap, all of them over the total.
  const QByteArray part = row.repeated(15000);  // about 390 KiB
  // Each sheet is 390,000 bytes, under the entry cap. Together they are 1,170,000, which fits a
  // total of 2 MiB and exceeds one of 1 MiB.
  const QByteArray many = test::makeWorkbook({{QStringLiteral("1"), part}, {QStringLiteral("2"), part}, {QStringLiteral("3"), part}});
  EXPECT_NO_THROW(readAll(many, {.entryBytes = 512 * 1024, .totalBytes = 2 << 20, .entries = 100}));
  EXPECT_THROW(readAll(many, {.entryBytes = 512 * 1024, .totalBytes = 1 << 20, .entries = 100}), XlsxFormatError);

  test::ZipEntries crowded = test::workbookParts({{QStringLiteral("S"), row}});
  // One byte each, so the number of entries is what exceeds the cap of 100. No relationship points
  // at them, which shows that entries the workbook never uses are counted as well.
  for (int i = 0; i < 200; ++i) crowded.push_back({QStringLiteral("xl/media/%1.bin").arg(i), QByteArray("x")});
  EXPECT_NO_THROW(readAll(test::makeZip(crowded)));
  EXPECT_THROW(readAll(test::makeZip(crowded), small), XlsxFormatError);

  // The default caps against a real bomb: 65 MiB of one byte in a 64 KiB archive.
  const QByteArray zeros = test::makeZip(test::workbookParts({{QStringLiteral("S"), QByteArray(65 << 20, ' ')}}));
  // Makes sure that the archive itself is small, so the refusal cannot come from the size of the
  // file.
  ASSERT_LT(zeros.size(), 1 << 20);
  EXPECT_THROW(readAll(zeros), XlsxFormatError);
  // A small declared size must not get the same data past the caps.
  EXPECT_THROW(readAll(test::withDeclaredSize(zeros, QStringLiteral("xl/worksheets/sheet1.xml"), 100)), XlsxFormatError);
}

}  // namespace
}  // namespace brivel
