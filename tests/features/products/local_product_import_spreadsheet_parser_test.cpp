// The stock spreadsheet reader over CSV text, hand-made workbooks and the LibreOffice fixtures:
// what rows the seller's file gives, and the Persian refusals.
#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <thread>
#include <vector>

#include "app/features/products/data/local_product_import_spreadsheet_parser.h"
#include "app/features/products/domain/product_import_exception.h"
#include "tests/features/products/xlsx_builder.h"

namespace brivel {
namespace {

const std::string kXls = "فایل XLS قدیمی قابل خواندن نیست؛ آن را در Excel با فرمت XLSX یا CSV ذخیره کنید.";
const std::string kEmpty = "فایل انتخاب\u200cشده خالی است.";
const std::string kUnsupported = "فرمت فایل پشتیبانی نمی\u200cشود. فایل XLSX یا CSV انتخاب کنید.";
const std::string kCsvEncoding =
    "رمزگذاری فایل CSV پشتیبانی نمی\u200cشود. در Excel با گزینه\u200cی «CSV UTF-8» ذخیره کنید یا فایل XLSX بدهید.";
// One message stands for every way a workbook can fail to open: a CSV renamed to .xlsx, a
// truncated archive, a DOCTYPE, a bad cell reference or an exceeded size cap all give this same
// text.
const std::string kXlsxRead = "خواندن فایل XLSX ممکن نشد. از سالم بودن فایل و وجود سطر عنوان مطمئن شوید.";
const std::string kNoNameColumn = "ستون نام کالا پیدا نشد. عنوان یکی از ستون\u200cها را «نام کالا» یا «نام محصول» قرار دهید.";
const std::string kNoRows = "هیچ ردیف دارای نام کالا در فایل پیدا نشد.";

using Lines = std::vector<std::string>;

// The rows as their JSON lines, or "refused: <message>".
Lines read(const QString& name, const QByteArray& bytes, const XlsxLimits& limits = {}) {
  // Only ProductImportException becomes a line. Any other exception leaves the helper and fails
  // the test, so an unexpected error cannot pass for a refusal.
  try {
    Lines out;
    for (const ProductImportSourceRow& row : LocalProductImportSpreadsheetParser(limits).parse(name, bytes)) {
      // Comparing the JSON text checks all fields at once, and also tells a null number from a
      // zero and a left-out text from one that is present.
      out.push_back(row.toJson().toStdString());
    }
    return out;
  } catch (const ProductImportException& failure) {
    // This has to be EXPECT: an ASSERT returns without a value, which does not compile in a
    // function that returns Lines.
    EXPECT_FALSE(failure.code().has_value()) << "a check on the device carries no code";
    // JSON rows begin with a brace, so the prefix keeps a refusal from being mistaken for a row.
    // An empty result therefore means the file was accepted and gave nothing.
    return {"refused: " + failure.message().toStdString()};
  }
}

// The fixed name is why the expected ids in the CSV tables begin with "s.csv:". QByteArray(text)
// stops at the first NUL, so text holding one must go through read() with a sized array.
Lines csv(const char* text) { return read(QStringLiteral("s.csv"), QByteArray(text)); }
Lines refused(const std::string& message) { return {"refused: " + message}; }

TEST(ProductImportSourceRow, JsonKeepsItsKeyOrderAndLeavesOutBlankTexts) {
  // The initialiser is positional: rowId, name, externalCode, price, quantity, unit. The spaces
  // around " A-1 " survive, so toJson() does not trim; the parser has to do that when it reads the
  // cells. A missing quantity is still written, as null.
  EXPECT_EQ(ProductImportSourceRow({"f.csv:2", "غذا", " A-1 ", 850000, std::nullopt, "بسته"}).toJson().toStdString(),
            R"({"rowId":"f.csv:2","name":"غذا","externalCode":" A-1 ","price":850000,"quantity":null,"unit":"بسته"})");
  // Blank and empty texts lose their key altogether, while numbers always keep theirs: the price
  // is null and the quantity 0 stays 0, since "none in stock" differs from "not known".
  EXPECT_EQ(ProductImportSourceRow({"f.csv:3", "قلاده", "  ", std::nullopt, 0, ""}).toJson().toStdString(),
            R"({"rowId":"f.csv:3","name":"قلاده","price":null,"quantity":0})");
  // Whole numbers beyond a double's 53 bits stay exact.
  EXPECT_EQ(productImportRowsJson({{"a:1", "x", std::nullopt, 9007199254740993LL, 1, std::nullopt},
                                   {"a:2", "y\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt}})
                .toStdString(),
            R"([{"rowId":"a:1","name":"x","price":9007199254740993,"quantity":1},)"
            R"({"rowId":"a:2","name":"y\"","price":null,"quantity":null}])");
  EXPECT_EQ(productImportRowsJson({}).toStdString(), "[]");
}

TEST(LocalProductImportSpreadsheetParser, TheExtensionChoosesTheReaderAndAnOldXlsIsRefusedUnread) {
  // The same bytes go under several names, so a difference in the result can come only from the
  // name.
  const QByteArray csvBytes = "نام کالا,قیمت\nغذا,10\n";
  // With inlineStr the text sits in the cell itself, so this workbook needs no shared strings.
  const QByteArray xlsxBytes = test::makeWorkbook(
      {{QStringLiteral("برگه"), "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>نام کالا</t></is></c></row>"
                                "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>غذا</t></is></c></row>"}});
  // Only the last suffix counts, in any letter case: archive.2024.csv is a CSV, stock.csv.bak is
  // not. Row ids keep the file name as given, "Stock.XLSX" included, and a workbook's ids carry
  // the sheet name between the file name and the row number.
  const struct {
    QString name;
    QByteArray bytes;
    Lines expected;
  } cases[] = {
      {QStringLiteral("Stock.XLSX"), xlsxBytes, {R"({"rowId":"Stock.XLSX:برگه:2","name":"غذا","price":null,"quantity":null})"}},
      {QStringLiteral("list.CSV"), csvBytes, {R"({"rowId":"list.CSV:2","name":"غذا","price":10,"quantity":null})"}},
      {QStringLiteral("archive.2024.csv"), csvBytes, {R"({"rowId":"archive.2024.csv:2","name":"غذا","price":10,"quantity":null})"}},
      {QStringLiteral("stock"), csvBytes, refused(kUnsupported)},
      {QStringLiteral("stock.txt"), csvBytes, refused(kUnsupported)},
      {QStringLiteral("stock.csv.bak"), csvBytes, refused(kUnsupported)},
      {QStringLiteral("stock.ods"), xlsxBytes, refused(kUnsupported)},
      // The bytes are read before the type is judged.
      {QStringLiteral("empty.txt"), QByteArray(), refused(kEmpty)},
      {QStringLiteral("empty.csv"), QByteArray(), refused(kEmpty)},
      {QStringLiteral("empty.xlsx"), QByteArray(), refused(kEmpty)},
      {QStringLiteral("Old.XLS"), xlsxBytes, refused(kXls)},
      // A CSV named as a workbook is a broken workbook.
      {QStringLiteral("stock.xlsx"), csvBytes, refused(kXlsxRead)},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.name, c.bytes), c.expected) << c.name.toStdString();

  // The flag shows whether the parser asked for the bytes. An .xls must be refused from its name
  // alone, unlike empty.txt above, where the empty content is reported ahead of the unsupported
  // type.
  bool readCalled = false;
  const LocalProductImportSpreadsheetParser parser;
  // This overload takes a function that supplies the bytes instead of the bytes themselves, which
  // lets the parser decide whether to read at all.
  EXPECT_THROW(parser.parse(QStringLiteral("old.xls"),
                            [&readCalled] {
                              readCalled = true;
                              return QByteArray("x");
                            }),
               ProductImportException);
  EXPECT_FALSE(readCalled);
  // A failed read is the caller's own error and passes through.
  EXPECT_THROW(parser.parse(QStringLiteral("a.csv"), []() -> QByteArray { throw std::runtime_error("disk"); }),
               std::runtime_error);
}

// The choice matters because a wrong delimiter does not raise an error; it moves cells into other
// columns or glues them together, so the cases tell the delimiters apart by the values that come
// out.
TEST(LocalProductImportSpreadsheetParser, CsvDelimiterIsTheFirstLinesMostFrequentCandidateEarlierOnTies) {
  // In the first case the heading line has two semicolons and one comma, so the row splits into
  // "غذا", "1,5" and "A"; the comma left inside the price is a thousands mark and gives 15. In the
  // tie, "2;3" stays one cell and its first number, 2, is the price. In the quoted heading the two
  // semicolons outvote the comma; a split on commas would have given the name "غذا;2".
  const struct {
    const char* name;
    const char* text;
    Lines expected;
  } cases[] = {
      {"two semicolons beat one comma", "نام کالا;قیمت;کد,x\nغذا;1,5;A\n",
       {R"({"rowId":"s.csv:2","name":"غذا","externalCode":"A","price":15,"quantity":null})"}},
      {"a comma ties a semicolon and wins", "نام کالا,قیمت;x\nغذا,2;3\n",
       {R"({"rowId":"s.csv:2","name":"غذا","price":2,"quantity":null})"}},
      {"a comma ties a tab and wins", "نام کالا,قیمت\tx\nغذا,2\t3\n",
       {R"({"rowId":"s.csv:2","name":"غذا","price":2,"quantity":null})"}},
      {"tabs", "نام کالا\tقیمت\tموجودی\nغذا, خشک\t1,000\t4\n",
       {R"({"rowId":"s.csv:2","name":"غذا, خشک","price":1000,"quantity":4})"}},
      {"a first line without any is split on commas", "نام کالا\nغذا;1,2\n", {R"({"rowId":"s.csv:2","name":"غذا;1","price":null,"quantity":null})"}},
      {"only the first line counts", "نام کالا,قیمت\nغذا;;;;,7\n", {R"({"rowId":"s.csv:2","name":"غذا;;;;","price":7,"quantity":null})"}},
      {"delimiters inside quotes of the first line count too", "\"نام;کالا;\",x\nغذا;2\n",
       {R"({"rowId":"s.csv:2","name":"غذا","price":null,"quantity":null})"}},
      {"the first line ends at CR LF", "نام کالا,قیمت\r\nغذا,3\r\n", {R"({"rowId":"s.csv:2","name":"غذا","price":3,"quantity":null})"}},
  };
  for (const auto& c : cases) EXPECT_EQ(csv(c.text), c.expected) << c.name;
}

// A quoted field may hold delimiters and line breaks, so rows cannot be found by cutting the text
// into lines first. Row numbers therefore count parsed rows, not lines of the file.
TEST(LocalProductImportSpreadsheetParser, CsvQuotesLineBreaksAndBlankLinesFollowTheQuoteMachine) {
  // In the blank-lines case the product stands on the sixth line, yet its id ends in 2, because
  // only the heading row and the product row remain. In the short-rows case the row holding just
  // "7" has no name and gives no product, but it still takes number 2, so the next one is 3. A
  // text of blank lines alone returns an empty list, whereas a heading without named rows is
  // refused.
  const struct {
    const char* name;
    const char* text;
    Lines expected;
  } cases[] = {
      {"two double quotes in quotes are one", "نام کالا,کد\n\"اسباب‌بازی \"\"موش\"\"\",\"A\"\"1\"\n",
       {R"({"rowId":"s.csv:2","name":"اسباب‌بازی \"موش\"","externalCode":"A\"1","price":null,"quantity":null})"}},
      {"delimiters and line breaks inside quotes", "نام کالا,قیمت\n\"قفس, بزرگ\nسفید\",\"1,200\"\n",
       {R"({"rowId":"s.csv:2","name":"قفس, بزرگ\nسفید","price":1200,"quantity":null})"}},
      {"CR LF, LF and a lone CR end rows", "نام کالا,قیمت\r\nالف,1\nب,2\rج,3",
       {R"({"rowId":"s.csv:2","name":"الف","price":1,"quantity":null})", R"({"rowId":"s.csv:3","name":"ب","price":2,"quantity":null})",
        R"({"rowId":"s.csv:4","name":"ج","price":3,"quantity":null})"}},
      {"lines of delimiters and blanks are dropped before counting", "\n , ,\t\nنام کالا,قیمت\n,,\n  \nالف,1\n\r\n",
       {R"({"rowId":"s.csv:2","name":"الف","price":1,"quantity":null})"}},
      {"a quote in the middle of a field starts quoting there", "نام کالا,قیمت\nab\"c,d\"e,5\n",
       {R"({"rowId":"s.csv:2","name":"abc,de","price":5,"quantity":null})"}},
      {"an unclosed quote takes the rest of the text", "نام کالا,قیمت\n\"الف,1\nب,2\n",
       {R"({"rowId":"s.csv:2","name":"الف,1\nب,2","price":null,"quantity":null})"}},
      {"cells are trimmed only when read", "نام کالا,کد,واحد\n  غذا\u00A0 , A1 ,\t عدد \n",
       {R"({"rowId":"s.csv:2","name":"غذا","externalCode":"A1","price":null,"quantity":null,"unit":"عدد"})"}},
      {"short rows give empty cells", "کد,قیمت,نام کالا\n7\n8,9,غذا\n",
       {R"({"rowId":"s.csv:3","name":"غذا","externalCode":"8","price":9,"quantity":null})"}},
      {"only blank lines give no rows and no refusal", "\n\n , \r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(csv(c.text), c.expected) << c.name;
}

TEST(LocalProductImportSpreadsheetParser, CsvBytesMustBeStrictUtf8) {
  // Each case breaks a different UTF-8 rule. C0 AF spells the slash in two bytes where one is
  // enough, ED A0 80 is U+D800, F4 90 80 80 is U+110000, and E2 82 announces three bytes but has
  // two. One bad sequence refuses the entire file, even when the heading before it is valid, so no
  // row with replacement characters reaches the seller's list.
  const struct {
    const char* name;
    QByteArray bytes;
  } refusedCases[] = {
      {"a byte that never starts a character", QByteArray("نام کالا\nغذا\xFF\n")},
      {"an overlong slash", QByteArray("نام کالا\n\xC0\xAF\n")},
      {"an encoded surrogate", QByteArray("نام کالا\n\xED\xA0\x80\n")},
      {"beyond U+10FFFF", QByteArray("نام کالا\n\xF4\x90\x80\x80\n")},
      {"a sequence cut at the end", QByteArray("نام کالا\nغذا\xE2\x82")},
      {"a lone continuation byte", QByteArray("نام کالا\n\x80\n")},
      {"Windows-1256 from Calc", test::readFixture(QStringLiteral("stock_windows1256.csv"))},
  };
  for (const auto& c : refusedCases) EXPECT_EQ(read(QStringLiteral("s.csv"), c.bytes), refused(kCsvEncoding)) << c.name;

  // A byte-order mark does not stay in the first heading; four-byte characters are fine.
  EXPECT_EQ(read(QStringLiteral("s.csv"), QByteArray("\xEF\xBB\xBFنام کالا,قیمت\nغذا 🐈,5\n")),
            Lines{R"({"rowId":"s.csv:2","name":"غذا 🐈","price":5,"quantity":null})"});
}

// A row is taken as the header when it has an exact name heading, or a name column together with
// another recognised column. Failing that, the first row with a name column is used. Changing the
// order of these two rules brings back titles being read as headers.
TEST(LocalProductImportSpreadsheetParser, TheHeaderIsSearchedInTheFirstTwentyRowsAndTitlesAboveItArePassedOver) {
  // Each title is a single cell without a product word. Nineteen of them put the header in row 20,
  // the last one searched; the next case adds one more title and pushes it to row 21.
  QByteArray nineteenTitles;
  for (int i = 1; i <= 19; ++i) nineteenTitles += "گزارش " + QByteArray::number(i) + "\n";
  // "کد فروشگاه: ۱۲" and "فهرست کالا" match a code and a name column, so that row wins and the
  // real heading below it becomes a product named "قیمت" with the code "نام کالا". In "واحد قیمت"
  // both a unit and a price word occur; the price claims the column, since otherwise the row would
  // carry the unit "عدد". In the last case one row has no name and the other is a total, so
  // nothing remains and the file is refused.
  const struct {
    const char* name;
    QByteArray text;
    Lines expected;
  } cases[] = {
      {"nineteen title rows above the header", nineteenTitles + "نام کالا,قیمت\nغذا,5\n",
       {R"({"rowId":"s.csv:21","name":"غذا","price":5,"quantity":null})"}},
      {"a header in the 21st row is not found", nineteenTitles + "گزارش ۲۰\nنام کالا,قیمت\nغذا,5\n", refused(kNoNameColumn)},
      // Regression: a title containing a product word was taken as the header and every price lost.
      {"a title with a product word above the real header", "لیست کالاهای فروشگاه\nتاریخ: ۱۴۰۳/۰۵/۰۱\nکد,نام کالا,قیمت,موجودی\nA1,غذا,850000,12\n",
       {R"({"rowId":"s.csv:4","name":"غذا","externalCode":"A1","price":850000,"quantity":12})"}},
      {"a title beside another heading word is a header", "کد فروشگاه: ۱۲,فهرست کالا\nنام کالا,قیمت\nغذا,5\n",
       {R"({"rowId":"s.csv:2","name":"قیمت","externalCode":"نام کالا","price":null,"quantity":null})",
        R"({"rowId":"s.csv:3","name":"5","externalCode":"غذا","price":null,"quantity":null})"}},
      // When no row has an exact name heading or a second column, the first row with a name
      // column at all is the header.
      {"a lone heading that only contains a name word", "فهرست کالاهای انبار\nغذا\nقلاده\n",
       {R"({"rowId":"s.csv:2","name":"غذا","price":null,"quantity":null})", R"({"rowId":"s.csv:3","name":"قلاده","price":null,"quantity":null})"}},
      {"قیمت واحد is the price, so واحد is the unit", "نام کالا,قیمت واحد,واحد\nغذا,5,بسته\n",
       {R"({"rowId":"s.csv:2","name":"غذا","price":5,"quantity":null,"unit":"بسته"})"}},
      {"شرح کالا alone is the name", "شرح کالا\nغذا\n", {R"({"rowId":"s.csv:2","name":"غذا","price":null,"quantity":null})"}},
      {"of two کد headings the first is the code", "کد,نام کالا,کد \nA,غذا,B\n",
       {R"({"rowId":"s.csv:2","name":"غذا","externalCode":"A","price":null,"quantity":null})"}},
      {"a heading taken by one column is not free to a later one", "واحد قیمت,نام\nعدد,غذا\n",
       {R"({"rowId":"s.csv:2","name":"غذا","price":null,"quantity":null})"}},
      {"contains pass: the first free heading", "Product Code,Sale Price (IRT),In Stock Qty,Sales Unit,Product Title\nA,1,2,عدد,غذا\n",
       {R"({"rowId":"s.csv:2","name":"غذا","externalCode":"A","price":1,"quantity":2,"unit":"عدد"})"}},
      {"headings lose spaces, underscores, hyphens, the byte-order mark and letter case",
       "نام_کالا,\uFEFFUnit-Price,QTY,بار کد\nغذا,5,6,626\n",
       {R"({"rowId":"s.csv:2","name":"غذا","externalCode":"626","price":5,"quantity":6})"}},
      {"Arabic yeh and kaf are the Persian letters", "نام كالا,موجودي\nغذا,3\n", {R"({"rowId":"s.csv:2","name":"غذا","price":null,"quantity":3})"}},
      {"a heading with a zero-width non-joiner keeps it", "نام\u200Cکالا,تعداد\nغذا,3\n",
       {R"({"rowId":"s.csv:2","name":"غذا","price":null,"quantity":3})"}},
      {"no name column", "کد,قیمت\nA,5\n", refused(kNoNameColumn)},
      {"a header and no named row", "نام کالا,قیمت\n,5\nجمع کل,5\n", refused(kNoRows)},
  };
  for (const auto& c : cases) EXPECT_EQ(read(QStringLiteral("s.csv"), c.text), c.expected) << c.name;
}

// Text around the number is ignored, and a cell without a usable number gives null, not an error,
// so one odd price does not cost the seller the row.
TEST(LocalProductImportSpreadsheetParser, PricesAndQuantitiesTakeTheFirstNumberRoundedAndNeverNegative) {
  // The number is rounded before its sign is judged: -0.4 becomes 0 and is kept, -5 is null.
  // Halves go up, so 12.5 gives 13 and 1,200.5 gives 1201. A minus directly before the first
  // number belongs to it, which makes "x-7" null, while "2-3" stops at 2. The Persian decimal mark
  // ends the number, so "۱۲٫۵" is 12, and twenty nines do not fit in 64 bits and give null.
  const struct {
    const char* cell;
    // The same text is expected for the quantity too, as both columns receive the same cell.
    const char* json;  // the price
  } cases[] = {
      {"850,000 تومان", "850000"}, {"۱۲", "12"},           {"١٢٣", "123"},       {"12.6", "13"},
      {"12.5", "13"},              {"12.49", "12"},        {"0.4", "0"},         {"-0.4", "0"},
      {"-5", "null"},              {"abc", "null"},        {"", "null"},         {"   ", "null"},
      {"۱۲٬۵۰۰", "12500"},         {"قیمت: 1,200.5 ریال", "1201"}, {"2-3", "2"},  {"x-7", "null"},
      {"۱۲٫۵", "12"},              {"1e5", "1"},           {"99999999999999999999", "null"},
  };
  for (const auto& c : cases) {
    // Tabs separate the columns so that a cell such as "850,000 تومان" keeps its comma without
    // quotes; with commas as delimiter it would be cut in two.
    const QByteArray text = QByteArray("نام کالا\tقیمت\tموجودی\nغذا\t") + c.cell + "\t" + c.cell + "\n";
    // A std::string is needed here because the raw literals below are joined with +, which two
    // plain character pointers do not allow.
    const std::string number = c.json;
    EXPECT_EQ(read(QStringLiteral("s.csv"), text),
              Lines{R"({"rowId":"s.csv:2","name":"غذا","price":)" + number + R"(,"quantity":)" + number + "}"})
        << c.cell;
  }
}

// The number in a row id is its place among the non-blank rows, the heading being 1. A dropped
// total leaves a gap, so ids go from 2 to 4, while a blank line leaves none.
TEST(LocalProductImportSpreadsheetParser, TotalsAreDroppedAndRowNumbersCountThemButNotBlankLines) {
  EXPECT_EQ(csv("نام کالا,قیمت\nغذا,1\nجمع کل,1\nقلاده,2\n"),
            (Lines{R"({"rowId":"s.csv:2","name":"غذا","price":1,"quantity":null})",
                   R"({"rowId":"s.csv:4","name":"قلاده","price":2,"quantity":null})"}));
  // The same products on lines 3 and 5 below a blank line keep the numbers 2 and 4.
  EXPECT_EQ(csv("نام کالا,قیمت\n\nغذا,1\nجمع کل,1\nقلاده,2\n"),
            (Lines{R"({"rowId":"s.csv:2","name":"غذا","price":1,"quantity":null})",
                   R"({"rowId":"s.csv:4","name":"قلاده","price":2,"quantity":null})"}));

  // "جمع" and "Total" must be the entire name, in any letter case and after trimming, so "جمعه"
  // and "Totals" remain products. "جمع کل" may have more words after it, with an underscore or the
  // Arabic kaf accepted. A zero-width non-joiner is not removed, so the name holding one is kept.
  const struct {
    const char* name;
    bool dropped;
  } names[] = {
      {"جمع", true},      {"جمع کل", true},  {"جمع_کل فروش", true}, {"Total", true},       {"TOTAL", true},
      {" جمع ", true},    {"جمع\u200Cکل", false}, {"جمعه", false},  {"Totals", false},    {"جمع كل", true},
  };
  // The product غذا follows each tested name so that the count can tell the outcomes apart: 1 when
  // the name is dropped, 2 when it is kept. Alone in the file, a dropped name would give one
  // refusal line and a kept one a single row, both of size 1.
  for (const auto& n : names) {
    // The joined array is a temporary that lives until the end of this statement, so the pointer
    // from constData() is valid only for the duration of the csv() call.
    const Lines rows = csv((QByteArray("نام کالا\n") + n.name + "\nغذا\n").constData());
    EXPECT_EQ(rows.size(), n.dropped ? 1u : 2u) << n.name;
  }
}

TEST(LocalProductImportSpreadsheetParser, CalcFixturesReadAsTheirSheetsShow) {
  // These are the constant parts of the row ids, file name then sheet name. The raw literals below
  // continue straight after the last colon with the row number.
  const std::string cover = "stock_cover_sheet.xlsx:فهرست:";
  const std::string title = "stock_title_rows.xlsx:موجودی انبار:";
  // One list serves the workbook and the three CSV files, with "F" standing in for the source. The
  // names hold a semicolon, a tab and a line break, so a reader that ignores quoting fails on
  // them. The row after the name with the line break is still number 5.
  const Lines csvList{
      R"({"rowId":"F:2","name":"غذای گربه، طعم ماهی","externalCode":"6260000000017","price":850000,"quantity":12,"unit":"بسته"})",
      R"({"rowId":"F:3","name":"اسباب‌بازی \"موش\" پارچه‌ای","externalCode":"T-5","price":95000,"quantity":40,"unit":"عدد"})",
      R"({"rowId":"F:4","name":"قفس پرنده\nبزرگ","externalCode":"6260000000048","price":1250000,"quantity":3,"unit":"عدد"})",
      R"({"rowId":"F:5","name":"ویتامین; قطره\tخوراکی","price":45000,"quantity":null})",
  };
  // rowId is the first key, so the first "F:" found is the placeholder, and later text is not
  // touched. A line without it would make replace() throw std::out_of_range, because find() then
  // returns npos. The loop takes copies since the shared list must stay unchanged for the next
  // source.
  const auto named = [](const Lines& lines, const std::string& source) {
    Lines out;
    for (std::string line : lines) out.push_back(line.replace(line.find("F:"), 2, source + ":"));
    return out;
  };
  // In the cell-kinds workbook the long code comes out as plain digits, 12345678901234600000,
  // without an exponent, and the time and the date arrive as the texts "10:30:00" and
  // "2024-02-29".
  const struct {
    const char* file;
    Lines expected;
  } cases[] = {
      // The title holds a product word, the date row and a blank row follow; the table's
      // formula price is empty, a negative stock none, the totals row gone.
      {"stock_title_rows.xlsx",
       {R"({"rowId":")" + title + R"(5","name":"غذای خشک گربه بالغ ۲ کیلویی","externalCode":"6260000000017","price":850000,"quantity":12,"unit":"بسته"})",
        R"({"rowId":")" + title + R"(6","name":"تشویقی سگ با طعم مرغ","externalCode":"6260000000024","price":125000,"quantity":7,"unit":"عدد"})",
        R"({"rowId":")" + title + R"(7","name":"قلاده چرمی سایز M","externalCode":"A-17","price":null,"quantity":3,"unit":"عدد"})",
        R"({"rowId":")" + title + R"(8","name":"ماسه بستر گربه","externalCode":"6260000000031","price":99501,"quantity":null,"unit":"کیسه"})"}},
      // The cover sheet fails (no name column), the notes sheet too; the list's rows come back.
      {"stock_cover_sheet.xlsx",
       {R"({"rowId":")" + cover + R"(2","name":"Cat Food Adult 2kg","externalCode":"0012345678901","price":450000,"quantity":8,"unit":"pack"})",
        R"({"rowId":")" + cover + R"(3","name":"Dog Leash","externalCode":"1234567890123","price":189000,"quantity":15,"unit":"piece"})",
        R"({"rowId":")" + cover + R"(4","name":"Bird Seed Mix","price":null,"quantity":null})"}},
      // Every sheet fails: the first sheet's refusal is the one reported.
      {"stock_no_products.xlsx", refused(kNoRows)},
      {"stock_list.xlsx", named(csvList, "stock_list.xlsx:کالاها")},
      {"stock_comma.csv", named(csvList, "stock_comma.csv")},
      {"stock_semicolon.csv", named(csvList, "stock_semicolon.csv")},
      {"stock_tab.csv", named(csvList, "stock_tab.csv")},
      {"stock_windows1256.csv", refused(kCsvEncoding)},
      {"stock_cell_kinds.xlsx",
       {R"({"rowId":"stock_cell_kinds.xlsx:انواع:2","name":"شامپو سگ","externalCode":"12","price":1,"quantity":1,"unit":"10:30:00"})",
        R"({"rowId":"stock_cell_kinds.xlsx:انواع:3","name":"برس پرز گیر","externalCode":"12345678901234600000","price":null,"quantity":3,"unit":"عدد"})",
        R"({"rowId":"stock_cell_kinds.xlsx:انواع:4","name":"ظرف آب","externalCode":"0","price":null,"quantity":null,"unit":"2024-02-29"})"}},
  };
  // The fixture's file name is also the name handed to the parser, so renaming a fixture changes
  // the expected row ids as well.
  for (const auto& c : cases) {
    EXPECT_EQ(read(QString::fromUtf8(c.file), test::readFixture(QString::fromUtf8(c.file))), c.expected) << c.file;
  }

  // The long list as XLSX and as CSV gives the same rows, each with its 13-digit code whole.
  const QList<ProductImportSourceRow> fromXlsx =
      LocalProductImportSpreadsheetParser().parse(QStringLiteral("l.xlsx"), test::readFixture(QStringLiteral("stock_10000.xlsx")));
  QList<ProductImportSourceRow> fromCsv =
      LocalProductImportSpreadsheetParser().parse(QStringLiteral("l.csv"), test::readFixture(QStringLiteral("stock_10000.csv")));
  // ASSERT stops the test here, because the lines below index up to 9999 and a shorter list would
  // be read past its end.
  ASSERT_EQ(fromXlsx.size(), 10000);
  ASSERT_EQ(fromCsv.size(), 10000);
  // Index 9999 is the last product, and its number is 10001 because the heading takes row 1.
  EXPECT_EQ(fromXlsx[9999].toJson().toStdString(),
            R"({"rowId":"l.xlsx:موجودی:10001","name":"ماسه بستر مدل 10000","externalCode":"6260000010000","price":380000,"quantity":0,"unit":"بسته"})");
  // Ids differ by design, "l.xlsx:موجودی:10001" against "l.csv:10001", so they are copied over and
  // the comparison rests on the product fields. The CSV's own row numbers are thus not checked
  // here.
  for (qsizetype i = 0; i < fromCsv.size(); ++i) fromCsv[i].rowId = fromXlsx[i].rowId;
  // A failure reports just a false value, not which of the ten thousand rows differs.
  EXPECT_TRUE(fromCsv == fromXlsx);
}

// Two kinds of failure are kept apart. A sheet without products is skipped as long as another
// sheet has some, but a structural fault in any sheet refuses the workbook and discards the rows
// already found.
TEST(LocalProductImportSpreadsheetParser, OneSheetsRefusalDoesNotStopTheOthersButABrokenWorkbookStopsAll) {
  // The fragments carry their own row numbers: header and title are both row 1, so a sheet uses
  // one or the other, and product follows as row 2.
  const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>نام کالا</t></is></c></row>";
  const QByteArray product = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>غذا</t></is></c></row>";
  const QByteArray title = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>گزارش</t></is></c></row>";
  // The declared parameter type is what lets the nested braces below turn into SheetPart values.
  const auto book = [](std::vector<test::SheetPart> sheets) { return test::makeWorkbook(sheets); };
  // A title alone gives the missing-column refusal and a header alone the no-rows refusal, so
  // swapping the two sheets shows that the first one's message is reported. XFE is the column
  // right after XFD, the last one a sheet can have. A cell with a formula counts as empty even
  // when a stored value stands beside it, hence the missing name column in the last case.
  const struct {
    const char* name;
    QByteArray bytes;
    Lines expected;
  } cases[] = {
      {"a cover sheet, then the list", book({{"جلد", title}, {"کالا", header + product}}),
       {R"({"rowId":"w.xlsx:کالا:2","name":"غذا","price":null,"quantity":null})"}},
      {"rows of every sheet, in sheet order", book({{"ب", header + product}, {"الف", header + product}}),
       {R"({"rowId":"w.xlsx:ب:2","name":"غذا","price":null,"quantity":null})",
        R"({"rowId":"w.xlsx:الف:2","name":"غذا","price":null,"quantity":null})"}},
      {"every sheet fails: the first sheet's refusal", book({{"۱", title}, {"۲", header}}), refused(kNoNameColumn)},
      {"every sheet fails the other way round", book({{"۱", header}, {"۲", title}}), refused(kNoRows)},
      {"empty sheets only", book({{"۱", {}}, {"۲", "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t> </t></is></c></row>"}}),
       refused(kNoRows)},
      {"no sheets at all", book({}), refused(kNoRows)},
      {"a broken later sheet breaks the workbook", book({{"کالا", header + product}, {"بد", "<row r=\"0\"/>"}}), refused(kXlsxRead)},
      {"a DOCTYPE", test::makeWorkbook({{"کالا", header + product}}, "<!DOCTYPE sst><sst/>"), refused(kXlsxRead)},
      {"a shared string out of range", book({{"کالا", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}}), refused(kXlsxRead)},
      {"a reference beyond XFD1048576", book({{"کالا", header + "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>"}}), refused(kXlsxRead)},
      {"a truncated archive", book({{"کالا", header + product}}).left(100), refused(kXlsxRead)},
      {"a workbook header made with a formula", book({{"کالا", "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"نام کالا\"</f><v>نام کالا</v></c></row>" + product}}),
       refused(kNoNameColumn)},
  };
  for (const auto& c : cases) EXPECT_EQ(read(QStringLiteral("w.xlsx"), c.bytes), c.expected) << c.name;

  // A zip bomb is a workbook that cannot be read.
  const QByteArray bomb = book({{"کالا", header + product + QByteArray("<row/>").repeated(200000)}});
  // The 200,000 empty rows take 6 bytes each, 1,200,000 in all, which exceeds the entry cap of
  // 1,048,576. The total cap of 8 MiB is not reached, so it is the limit on a single entry that
  // refuses the file.
  EXPECT_EQ(read(QStringLiteral("w.xlsx"), bomb, {.entryBytes = 1 << 20, .totalBytes = 8 << 20, .entries = 100}), refused(kXlsxRead));
  EXPECT_EQ(read(QStringLiteral("w.xlsx"), bomb).size(), 1u);  // the same file is fine under the default caps
}

TEST(LocalProductImportSpreadsheetParser, AHugeCsvIsReadWholeInOnePass) {
  QByteArray text = "نام کالا,کد,قیمت,موجودی\n";
  constexpr int kRows = 200000;
  for (int i = 1; i <= kRows; ++i) {
    // The price is quoted because it contains the delimiter: for the last row it is "201000,000",
    // which reads as 201000000. The code is 6260000000000 plus the row's index, and the quantity,
    // 200000 % 100, is 0, so the final row also shows that zero is kept in a long file.
    text += "کالای " + QByteArray::number(i) + "," + QByteArray::number(6260000000000LL + i) + ",\"" +
            QByteArray::number(1000 + i) + ",000\"," + QByteArray::number(i % 100) + "\n";
  }
  const QList<ProductImportSourceRow> rows = LocalProductImportSpreadsheetParser().parse(QStringLiteral("big.csv"), text);
  // The count is asserted first because last() must not be called on an empty list.
  ASSERT_EQ(rows.size(), kRows);
  EXPECT_EQ(rows.last().toJson().toStdString(),
            R"({"rowId":"big.csv:200001","name":"کالای 200000","externalCode":"6260000200000","price":201000000,"quantity":0})");
}

TEST(LocalProductImportSpreadsheetParser, ParsesOnSeveralThreadsAtOnceWithTheSameResults) {
  const QStringList files{QStringLiteral("stock_title_rows.xlsx"), QStringLiteral("stock_cover_sheet.xlsx"),
                          QStringLiteral("stock_comma.csv"), QStringLiteral("stock_list.xlsx")};
  std::vector<QByteArray> bytes;
  std::vector<QList<ProductImportSourceRow>> expected;
  // All threads share this one const parser, so parse() must not keep state between calls.
  // Anything stored in the object during a parse would show up as mismatches or a data race.
  const LocalProductImportSpreadsheetParser parser;
  for (const QString& file : files) {
    bytes.push_back(test::readFixture(file));
    // The expected rows come from the same parser on a single thread, so this test proves
    // agreement between runs; the correctness of the rows is covered by the fixture test.
    expected.push_back(parser.parse(file, bytes.back()));
  }
  std::vector<std::thread> threads;
  // Four files give eight slots, one per thread. Each thread writes only its own slot and the
  // vector keeps its size while they run, so no lock is needed.
  std::vector<int> mismatches(files.size() * 2, 0);
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs; the rest
    // is shared by reference and must outlive the join. An exception leaving this lambda would end
    // the whole test program, not just fail the test.
    threads.emplace_back([&, t] {
      // Threads t and t + 4 take the same file, so the same bytes are parsed concurrently as well
      // as different ones, workbooks next to a CSV.
      const std::size_t f = t % files.size();
      for (int round = 0; round < 5; ++round) {
        if (!(parser.parse(files[qsizetype(f)], bytes[f]) == expected[f])) ++mismatches[t];
      }
    });
  }
  // Joining has to come before the check below: it makes the counts visible to this thread, and
  // destroying a thread that is still joinable calls std::terminate.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

}  // namespace
}  // namespace brivel
