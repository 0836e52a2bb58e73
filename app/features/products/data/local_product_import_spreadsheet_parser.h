// Reads a seller's stock list (XLSX or UTF-8 CSV) on the device into the rows the analysis
// request sends: one per stock line with a product name. A function of the file's name and bytes:
// no network, no widgets and no state between calls, so it may run on a worker thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include "app/features/products/data/xlsx_workbook.h"
#include "app/features/products/domain/product_import_source_row.h"

namespace brivel {

class LocalProductImportSpreadsheetParser {
 public:
  explicit LocalProductImportSpreadsheetParser(XlsxLimits limits = {}) : limits_(limits) {}

  // `readBytes` is called only when the name's extension does not already refuse the file (an
  // old .xls is refused unread). Refusals are ProductImportException with a Persian message;
  // what `readBytes` throws passes through.
  QList<ProductImportSourceRow> parse(const QString& fileName, const std::function<QByteArray()>& readBytes) const;
  QList<ProductImportSourceRow> parse(const QString& fileName, const QByteArray& bytes) const;

 private:
  XlsxLimits limits_;
};

}  // namespace brivel
