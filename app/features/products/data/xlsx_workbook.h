// Reads an XLSX workbook from memory into its worksheets of typed cells, in the workbook's order.
// Reading is bounded: every archive entry is inflated under a cap and all of them under a total,
// a DOCTYPE is refused, and a cell or row reference only places what the file holds (a cell at
// XFD1048576 costs one cell, not a grid). Pure: no state between calls, safe on any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

namespace brivel {

struct XlsxLimits {
  qint64 entryBytes = 64LL << 20;   // one inflated entry (a sheet, the shared strings)
  qint64 totalBytes = 256LL << 20;  // every entry read from one file
  int entries = 10000;              // entries in the archive's directory
};

struct XlsxCell {
  enum class Kind { text, wholeNumber, decimal, boolean, date, time, dateTime, formula, error };

  int column = 0;  // 0 for column A
  Kind kind = Kind::text;
  // text: the string; wholeNumber: its digits exactly as stored ("-" first when negative);
  // date, time, dateTime: ISO 8601 ("2024-03-05", "14:30:00", "2024-03-05T14:30:00");
  // error: the error's code ("#N/A"). Empty for a formula.
  QString text;
  double number = 0;  // decimal: the value; boolean: 1 or 0
};

struct XlsxRow {
  int number = 0;                // 1-based, as in the sheet
  std::vector<XlsxCell> cells;   // ascending by column; only the cells the sheet holds
};

struct XlsxSheet {
  QString name;
  std::vector<XlsxRow> rows;  // ascending by number; only rows that hold cells
};

// A workbook that cannot be read: not a ZIP archive, a missing or malformed part, a reference
// out of range, a cap reached. The message is English, for the debug console only.
class XlsxFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Calls `sheet` once per worksheet in the workbook's order, each sheet read whole before its
// call and dropped after it. Throws XlsxFormatError; exceptions of `sheet` pass through.
void readXlsxWorkbook(const QByteArray& bytes, const std::function<void(XlsxSheet&&)>& sheet,
                      const XlsxLimits& limits = {});

}  // namespace brivel
