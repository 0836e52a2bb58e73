/*
 * Turns the bytes of a CSV or XLSX file into product import rows. parse() picks a reader by file
 * extension, and both readers deliver the same SheetRow form, so finding the header, matching
 * columns and building records is shared in parseRecords(). A CSV file is one table, while each
 * sheet of a workbook is parsed on its own and the results are joined. Problems found here are
 * thrown as ProductImportException with one of the messages below; a sheet's failure surfaces only
 * when no sheet gave a row.
 */
#include "app/features/products/data/local_product_import_spreadsheet_parser.h"

#include <QDebug>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "app/features/products/domain/product_import_exception.h"
#include "stock/stock_text.h"

namespace brivel {
namespace {

const QString kXlsMessage =
    QStringLiteral("فایل XLS قدیمی قابل خواندن نیست؛ آن را در Excel با فرمت XLSX یا CSV ذخیره کنید.");
const QString kEmptyMessage = QStringLiteral("فایل انتخاب\u200cشده خالی است.");
const QString kUnsupportedMessage = QStringLiteral("فرمت فایل پشتیبانی نمی\u200cشود. فایل XLSX یا CSV انتخاب کنید.");
const QString kCsvEncodingMessage = QStringLiteral(
    "رمزگذاری فایل CSV پشتیبانی نمی\u200cشود. در Excel با گزینه\u200cی «CSV UTF-8» ذخیره کنید یا فایل XLSX بدهید.");
const QString kXlsxReadMessage =
    QStringLiteral("خواندن فایل XLSX ممکن نشد. از سالم بودن فایل و وجود سطر عنوان مطمئن شوید.");
const QString kNoNameColumnMessage = QStringLiteral(
    "ستون نام کالا پیدا نشد. عنوان یکی از ستون\u200cها را «نام کالا» یا «نام محصول» قرار دهید.");
const QString kNoRowsMessage = QStringLiteral("هیچ ردیف دارای نام کالا در فایل پیدا نشد.");

constexpr int kHeaderSearchRows = 20;

// One row as both readers deliver it: its 1-based position in the list of rows and its cells
// by column, ascending. An XLSX row holds only the cells its sheet holds.
struct SheetCell {
  int column = 0;
  QString text;
};
// Cells have to stay in ascending column order, because cellAt() finds them by binary search.
struct SheetRow {
  int number = 0;
  std::vector<SheetCell> cells;
};

// Points into the buffer of the QString without copying, so the string has to outlive the view and
// stay unchanged meanwhile.
TextView view(const QString& text) { return TextView(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())); }

// Trimmed as the rest of the import trims: Unicode white space and the byte-order mark.
bool isTrimmed(QChar c) { return c.unicode() == 0xFEFF || IsSpaceUnit(c.unicode()); }

QString trimCell(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isTrimmed(text[begin])) ++begin;
  while (end > begin && isTrimmed(text[end - 1])) --end;
  return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// Empty text counts as blank too, since all_of is true for an empty range.
bool isBlank(const QString& text) {
  return std::all_of(text.begin(), text.end(), isTrimmed);
}

bool hasContent(const SheetRow& row) {
  return std::any_of(row.cells.begin(), row.cells.end(), [](const SheetCell& cell) { return !isBlank(cell.text); });
}

// A row shorter than the index gives "".
QString cellAt(const SheetRow& row, int column) {
  // Sparse rows have gaps: with cells in columns 0 and 3, a search for 1 lands on 3, fails the
  // equality test and gives an empty string.
  const auto found = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                                      [](const SheetCell& cell, int value) { return cell.column < value; });
  return found != row.cells.end() && found->column == column ? found->text : QString();
}

// Takes what follows the last dot, in lower case: "Stock.May.XLSX" gives "xlsx". A name with no
// dot, or with nothing after it, gives an empty string, which parse() turns down as unsupported.
QString extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// --- header keys and columns -----------------------------------------------------------------

// The first byte-order mark goes, Arabic yeh and kaf become the Persian letters, every white
// space (ECMAScript's \s), underscore and hyphen goes; lower case. The zero-width non-joiner
// stays, so "جمع‌کل" is not "جمعکل".
QString normalizeHeader(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool bomSeen = false;
  for (const QChar c : text) {
    char16_t unit = c.unicode();
    if (unit == 0xFEFF && !bomSeen) {
      bomSeen = true;
      continue;
    }
    // Keywords are written with the Persian letters only, so a heading typed on an Arabic keyboard
    // would otherwise match none of them.
    if (unit == u'ي') unit = u'ی';
    if (unit == u'ك') unit = u'ک';
    if (IsRegExpSpaceUnit(unit) || unit == u'_' || unit == u'-') continue;
    out += QChar(unit);
  }
  return trimCell(out).toLower();
}

// The values index the keyword table, so both have to keep the same order. It is also the order of
// claiming: name comes last because its loose keywords, such as "product" or "name", also occur in
// headings like "Product Code", which code takes first.
enum Column { code, price, quantity, unit, name, columnCount };

// Keywords have to be written as normalizeHeader() leaves a heading: lower case, with no spaces,
// underscores or hyphens. "Unit Price" arrives as "unitprice".
struct ColumnKeywords {
  std::vector<QStringView> exact;
  std::vector<QStringView> contains;
};

// Looked for in this order; a column taken by one is not free for the later ones.
const std::array<ColumnKeywords, columnCount>& columnKeywords() {
  static const std::array<ColumnKeywords, columnCount> table{{
      {{u"کدکالا", u"کد", u"کدداخلی", u"کدمحصول", u"بارکد", u"externalcode", u"code", u"sku", u"barcode"},
       {u"کد", u"code", u"sku"}},
      {{u"قیمتفروش", u"قیمت", u"قیمتپایه", u"قیمتواحد", u"بهایواحد", u"فی", u"بها", u"baseprice", u"price",
        u"unitprice"},
       {u"قیمت", u"بها", u"price"}},
      {{u"موجودی", u"تعداد", u"مانده", u"مقدار", u"تعدادموجود", u"quantity", u"qty", u"stock", u"count"},
       {u"موجودی", u"تعداد", u"مانده", u"quantity", u"qty", u"stock"}},
      {{u"واحد", u"واحدشمارش", u"unit"}, {u"واحد", u"unit"}},
      {{u"نامکالا", u"ناممحصول", u"نام", u"کالا", u"محصول", u"شرحکالا", u"شرح", u"عنوان", u"عنوانکالا",
        u"عنوانمحصول", u"نامجنس", u"جنس", u"نامقلم", u"productname", u"product", u"name", u"title", u"item",
        u"itemname"},
       {u"نامکالا", u"ناممحصول", u"شرحکالا", u"عنوان", u"نام", u"کالا", u"شرح", u"name", u"product", u"title"}},
  }};
  return table;
}

struct Columns {
  std::array<std::optional<int>, columnCount> index;
  bool nameExact = false;  // the name column came from the exact list

  bool hasName() const { return index[name].has_value(); }
  bool hasOtherThanName() const { return index[code] || index[price] || index[quantity] || index[unit]; }
};

// Headers are normalised; empty cells are left out (they match no keyword).
Columns detectColumns(const std::vector<SheetCell>& headers) {
  Columns columns;
  std::vector<int> taken;
  const auto isFree = [&taken](int column) { return std::find(taken.begin(), taken.end(), column) == taken.end(); };
  for (int c = 0; c < columnCount; ++c) {
    const ColumnKeywords& keywords = columnKeywords()[std::size_t(c)];
    std::optional<int> found;
    // The order of keywords outranks the order of columns: with "sku" in column 0 and "code" in
    // column 1, code is listed earlier and column 1 is chosen.
    for (const QStringView keyword : keywords.exact) {
      const auto equal = std::find_if(headers.begin(), headers.end(), [&](const SheetCell& h) { return h.text == keyword; });
      if (equal != headers.end() && isFree(equal->column)) {
        found = equal->column;
        if (c == name) columns.nameExact = true;
        break;
      }
    }
    // Substrings are tried only after the whole exact list has failed. "Stock Qty" becomes
    // "stockqty", equals no keyword, and is taken as the quantity through "qty".
    for (std::size_t k = 0; !found && k < keywords.contains.size(); ++k) {
      for (const SheetCell& header : headers) {
        if (isFree(header.column) && header.text.contains(keywords.contains[k])) {
          found = header.column;
          break;
        }
      }
    }
    if (found) {
      columns.index[std::size_t(c)] = found;
      // Keeps one heading from serving two fields: "unitprice" goes to price, so the substring
      // "unit" can no longer claim it for the unit column.
      taken.push_back(*found);
    }
  }
  return columns;
}

std::vector<SheetCell> normalizedHeaders(const SheetRow& row) {
  std::vector<SheetCell> out;
  out.reserve(row.cells.size());
  for (const SheetCell& cell : row.cells) {
    QString key = normalizeHeader(cell.text);
    // The column number travels with each key, so dropping empty headings does not shift the ones
    // after them.
    if (!key.isEmpty()) out.push_back({cell.column, std::move(key)});
  }
  return out;
}

// --- rows to records -------------------------------------------------------------------------

std::optional<QString> presentText(const SheetRow& row, const std::optional<int>& column) {
  // A missing column and a blank cell give the same result, no value, so a caller never receives
  // an empty string.
  if (!column) return std::nullopt;
  QString text = trimCell(cellAt(row, *column));
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<qint64> integerAt(const SheetRow& row, const std::optional<int>& column) {
  if (!column) return std::nullopt;
  // The temporary string from cellAt() lives until the end of this full expression, long enough
  // for the view passed to the parser. Text that does not parse gives no value instead of 0, so an
  // unreadable amount stays distinct from a real zero.
  const std::optional<std::int64_t> value = ParseStockNumber(view(cellAt(row, *column)));
  return value ? std::optional<qint64>(qint64(*value)) : std::nullopt;
}

// Recognises summary lines under a table. Only the Persian grand total is matched as a prefix;
// "total" has to be the whole name, so a product called "Total Care" is kept.
bool isTotal(const QString& name) {
  const QString key = normalizeHeader(name);
  return key == u"جمع" || key.startsWith(u"جمعکل") || key == u"total";
}

// The header is the first of the first 20 rows whose name column is a heading of the exact list
// or stands beside another column found, so a title above the table that merely contains a
// product word is passed over; when no row is such, the first row with a name column at all.
QList<ProductImportSourceRow> parseRecords(const std::vector<SheetRow>& rows, const QString& source) {
  // A table without content gives an empty list instead of an exception, so a blank sheet is not
  // recorded as a failure by parseXlsx().
  if (std::none_of(rows.begin(), rows.end(), hasContent)) return {};

  std::optional<std::size_t> headerAt;
  std::optional<Columns> fallback;
  std::optional<std::size_t> fallbackAt;
  Columns columns;
  for (std::size_t i = 0; i < rows.size() && rows[i].number <= kHeaderSearchRows; ++i) {
    const Columns found = detectColumns(normalizedHeaders(rows[i]));
    if (!found.hasName()) continue;
    // A title such as "Product list" becomes "productlist", which merely contains "product" and
    // stands alone, so it is kept only as the fallback. A later row with "Name" and "Price" within
    // the limit wins over it.
    if (found.nameExact || found.hasOtherThanName()) {
      headerAt = i;
      columns = found;
      break;
    }
    if (!fallback) {
      fallback = found;
      fallbackAt = i;
    }
  }
  if (!headerAt && fallback) {
    headerAt = fallbackAt;
    columns = *fallback;
  }
  if (!headerAt) throw ProductImportException(kNoNameColumnMessage);

  QList<ProductImportSourceRow> out;
  for (std::size_t i = *headerAt + 1; i < rows.size(); ++i) {
    const SheetRow& row = rows[i];
    // Both ways of choosing a header require a name column, so this dereference is valid.
    // Column::name is qualified because the local variable hides the enumerator even within its
    // own initialiser.
    const QString name = trimCell(cellAt(row, *columns.index[Column::name]));
    if (name.isEmpty() || isTotal(name)) continue;
    // The first field joins source and row number, such as "stock.csv:3" or, for a workbook,
    // "stock.xlsx:Sheet1:3".
    out.append({source + u':' + QString::number(row.number), name, presentText(row, columns.index[code]),
                integerAt(row, columns.index[price]), integerAt(row, columns.index[quantity]),
                presentText(row, columns.index[unit])});
  }
  if (out.isEmpty()) throw ProductImportException(kNoRowsMessage);
  return out;
}

// --- CSV -------------------------------------------------------------------------------------

int occurrences(QStringView line, QChar delimiter) { return int(line.count(delimiter)); }

// The candidate with the most occurrences in the first line, in the order ",", ";", TAB; ties
// keep the earlier one.
QChar detectDelimiter(const QString& text) {
  QStringView line(text);
  const qsizetype newline = text.indexOf(u'\n');
  // Drops the carriage return of a CRLF ending; the check for newline > 0 prevents reading before
  // the start when the text opens with a line break.
  if (newline >= 0) line = line.left(newline > 0 && text[newline - 1] == u'\r' ? newline - 1 : newline);
  QChar best = u',';
  int bestCount = occurrences(line, best);
  for (const QChar candidate : {QChar(u';'), QChar(u'\t')}) {
    const int count = occurrences(line, candidate);
    // The strict comparison is what lets the earlier candidate win a tie. A first line of
    // "a;b;c,d" has one comma and two semicolons, so the semicolon is chosen.
    if (count > bestCount) {
      best = candidate;
      bestCount = count;
    }
  }
  return best;
}

std::vector<SheetRow> decodeCsv(const QByteArray& bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  // decode() returns a lazy object, and the conversion runs when it is assigned to a QString.
  // Holding it in an auto variable would let hasError() be asked before anything was decoded.
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw ProductImportException(kCsvEncodingMessage);

  const QChar delimiter = detectDelimiter(text);
  std::vector<SheetRow> rows;
  SheetRow row;
  QString field;
  bool quoting = false;
  const auto endField = [&] {
    // The number of cells so far is the 0-based column. Empty fields are stored as well, which
    // keeps later fields under their headings.
    row.cells.push_back({int(row.cells.size()), field});
    field.clear();
  };
  const auto endRow = [&] {
    endField();
    // Blank lines are dropped before numbering, so a row's number counts the rows kept: after a
    // header, an empty line and a product, the product is row 2.
    if (hasContent(row)) {
      row.number = int(rows.size()) + 1;
      rows.push_back(std::move(row));
    }
    row = SheetRow();
  };
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    if (quoting) {
      if (c == u'"') {
        // Inside quotes a doubled quote stands for one literal quote and the second is skipped; a
        // single one ends the quoted part. Delimiters and line breaks in between are plain text.
        if (i + 1 < size && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          quoting = false;
        }
      } else {
        field += c;
      }
    } else if (c == u'"') {
      // A quote opens a quoted part anywhere in a field, not just at its start: ab"c,d"e is read
      // as the single field abc,de.
      quoting = true;
    } else if (c == delimiter) {
      endField();
    } else if (c == u'\n' || c == u'\r') {
      if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
      endRow();
    } else {
      field += c;
    }
  }
  // Closes the last row when the text does not end in a line break. When it does, the row is empty
  // and endRow() drops it.
  endRow();
  return rows;
}

// --- XLSX ------------------------------------------------------------------------------------

QString excelCellText(const XlsxCell& cell) {
  switch (cell.kind) {
    case XlsxCell::Kind::decimal:
      // A whole value is written out in full with its shortest digits: 1.23456789012346E+19 as
      // 12345678901234600000, as the sheet shows it, not the double's binary expansion.
      if (std::isfinite(cell.number) && cell.number == std::trunc(cell.number)) {
        // The finite check is needed because infinity equals its own truncation and would
        // otherwise be taken for a whole number.
        return QString::number(cell.number, 'f', QLocale::FloatingPointShortest);
      }
      return QString::number(cell.number, 'g', QLocale::FloatingPointShortest);
    case XlsxCell::Kind::boolean:
      return cell.number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case XlsxCell::Kind::formula:
      return QString();  // the stored result is not read
    default:
      return cell.text;
  }
}

QList<ProductImportSourceRow> parseXlsx(const QByteArray& bytes, const QString& fileName, const XlsxLimits& limits) {
  QList<ProductImportSourceRow> out;
  std::optional<ProductImportException> firstFailure;
  try {
    readXlsxWorkbook(
        bytes,
        [&](XlsxSheet&& sheet) {
          std::vector<SheetRow> rows;
          rows.reserve(sheet.rows.size());
          for (XlsxRow& source : sheet.rows) {
            SheetRow row{source.number, {}};
            row.cells.reserve(source.cells.size());
            for (const XlsxCell& cell : source.cells) row.cells.push_back({cell.column, excelCellText(cell)});
            rows.push_back(std::move(row));
          }
          // The cell texts have been converted by now, so the source rows are let go before the
          // records are built.
          sheet.rows.clear();
          try {
            out.append(parseRecords(rows, fileName + u':' + sheet.name));
          } catch (const ProductImportException& failure) {
            // Caught inside the callback so that one sheet without a usable table does not end the
            // reading of the others. The first failure is kept for when no sheet yields rows.
            if (!firstFailure) firstFailure = failure;
          }
        },
        limits);
  } catch (const ProductImportException&) {
    // Stands before the general handler so that an exception that already carries a message for
    // the user passes through unchanged.
    throw;
  } catch (const std::exception& failure) {
    qDebug().noquote() << "Stock spreadsheet not read:" << failure.what();
    throw ProductImportException(kXlsxReadMessage);
  }
  // Rows from one sheet outweigh failures in others. The final throw is reached when no sheet gave
  // rows and none failed, as in a workbook of blank sheets.
  if (!out.isEmpty()) return out;
  if (firstFailure) throw *firstFailure;
  throw ProductImportException(kNoRowsMessage);
}

}  // namespace

QList<ProductImportSourceRow> LocalProductImportSpreadsheetParser::parse(const QString& fileName,
                                                                         const std::function<QByteArray()>& readBytes) const {
  const QString extension = extensionOf(fileName);
  // Turned down before readBytes() is called, so an old-format file is refused without being
  // loaded.
  if (extension == u"xls") throw ProductImportException(kXlsMessage);
  const QByteArray bytes = readBytes();
  if (bytes.isEmpty()) throw ProductImportException(kEmptyMessage);
  if (extension == u"csv") return parseRecords(decodeCsv(bytes), fileName);
  if (extension == u"xlsx") return parseXlsx(bytes, fileName, limits_);
  throw ProductImportException(kUnsupportedMessage);
}

QList<ProductImportSourceRow> LocalProductImportSpreadsheetParser::parse(const QString& fileName, const QByteArray& bytes) const {
  // Capturing by reference is enough, because the other overload calls the function before it
  // returns.
  return parse(fileName, [&bytes] { return bytes; });
}

}  // namespace brivel
