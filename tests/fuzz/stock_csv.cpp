// The stock spreadsheet reader on any CSV bytes: strict UTF-8, the delimiter rule, the quote
// machine, the header search and the number rule.
#include "app/features/products/data/local_product_import_spreadsheet_parser.h"
#include "app/features/products/domain/product_import_exception.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stock_rows_check.h"

using namespace brivel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    fuzz::checkStockRows(LocalProductImportSpreadsheetParser().parse(QStringLiteral("f.csv"), fuzz::bytesOf(data, size)));
  } catch (const ProductImportException&) {
    // A refusal with its Persian message is the reader's answer.
  }
  return 0;
}
