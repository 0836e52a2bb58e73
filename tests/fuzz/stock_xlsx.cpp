// The stock spreadsheet reader on any workbook. An input that starts like a ZIP archive ("PK") is
// the file itself; any other is the parts of a one-sheet workbook split at the byte 0x1E: the
// content of <sheetData>, then the shared strings and the styles, stored in an archive the target
// writes around them, so the sheet, string and style readers are reached without the fuzzer
// having to forge an archive's checksums.
#include <cstdlib>

#include "app/features/products/data/local_product_import_spreadsheet_parser.h"
#include "app/features/products/domain/product_import_exception.h"
#include "tests/features/products/xlsx_builder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stock_rows_check.h"

using namespace brivel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes = fuzz::bytesOf(data, size);
  if (!bytes.startsWith("PK")) {
    const QList<QByteArray> parts = fuzz::records(data, size);
    bytes = test::makeZip(test::workbookParts({{QStringLiteral("برگه"), parts.value(0)}}, parts.value(1), parts.value(2)),
                          /*stored=*/true);
  }
  // Small caps keep every input fast; the caps themselves are what is under test.
  const LocalProductImportSpreadsheetParser parser({.entryBytes = 4 << 20, .totalBytes = 16 << 20, .entries = 1000});
  try {
    fuzz::checkStockRows(parser.parse(QStringLiteral("f.xlsx"), bytes));
  } catch (const ProductImportException&) {
    // A refusal with its Persian message is the reader's answer.
  }
  return 0;
}
