/*
 * Unzips an XLSX package held in memory and turns its worksheets into typed cells, handed to a
 * callback one sheet at a time. Relationship parts lead from the package to the workbook and from
 * there to the shared strings, the styles and the sheets. Strings and styles are loaded before any
 * sheet, because cells refer to both by index. A part is inflated whole by ZipParts and then
 * walked forward once by XmlTokens, so an attribute must be read before the reader moves on.
 * Whatever breaks a rule ends in fail(), which throws through all the layers.
 */
#include "app/features/products/data/xlsx_workbook.h"

#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QStringView>
#include <QTime>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <cmath>
#include <optional>

namespace brivel {
namespace {

// Both limits only bound the numbers a reference may name; nothing is allocated by them.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;  // A to XFD

[[noreturn]] void fail(const char* what) { throw XlsxFormatError(what); }

// --- the archive ---------------------------------------------------------------------------

// The archive's bytes. A broken archive makes the unzipper seek past the end; that is refused
// here without QBuffer's warning on the console for every such seek.
class ArchiveBuffer final : public QBuffer {
 public:
  bool seek(qint64 pos) override { return pos >= 0 && pos <= size() && QBuffer::seek(pos); }
};

// The entries of the ZIP archive by their names without regard to letter case (part names of a
// package are case-insensitive), each inflated under the caps.
class ZipParts {
 public:
  // The unzipper works through the address of buffer_, so buffer_ has to stay declared before
  // zip_: built first, destroyed last. limits_ is a reference and must outlive this object.
  ZipParts(const QByteArray& bytes, const XlsxLimits& limits) : limits_(limits), zip_(&buffer_) {
    buffer_.setData(bytes);
    if (!buffer_.open(QIODevice::ReadOnly) || !zip_.open(QuaZip::mdUnzip)) fail("not a ZIP archive");
    int count = 0;
    for (bool more = zip_.goToFirstFile(); more; more = zip_.goToNextFile()) {
      // Counted during the walk, so a huge directory is given up at the first entry past the cap.
      if (++count > limits_.entries) fail("too many archive entries");
      const QString name = zip_.getCurrentFileName();
      // Of two names that differ only in letter case, the later one replaces the earlier.
      names_.insert(name.toLower(), name);
    }
    // The walk ends with false both after the last entry and on an error; the error code tells the
    // two apart.
    if (zip_.getZipError() != UNZ_OK) fail("broken archive directory");
  }

  // Gives nothing for a part the archive lacks, so the caller decides whether it was required;
  // other trouble throws. A part read twice counts twice towards the total cap.
  std::optional<QByteArray> read(const QString& part) {
    const auto found = names_.constFind(part.toLower());
    if (found == names_.constEnd()) return std::nullopt;
    if (!zip_.setCurrentFile(*found, QuaZip::csSensitive)) fail("archive entry not found again");
    QuaZipFileInfo64 info;
    if (!zip_.getCurrentFileInfo(&info)) fail("unreadable archive entry");
    // The size stated in the directory allows an early refusal, but it is only a claim; the loop
    // below counts the bytes that are really inflated.
    if (info.uncompressedSize > quint64(limits_.entryBytes)) fail("archive entry over the cap");
    QuaZipFile file(&zip_);
    if (!file.open(QIODevice::ReadOnly)) fail("archive entry does not open");
    QByteArray out;
    char chunk[64 * 1024];
    for (;;) {
      const qint64 n = file.read(chunk, sizeof chunk);
      if (n < 0) fail("archive entry does not inflate");
      if (n == 0) break;
      // Checked before the append, so `out` never grows past the cap.
      if (out.size() + n > limits_.entryBytes) fail("archive entry over the cap");
      inflated_ += n;
      if (inflated_ > limits_.totalBytes) fail("archive over the total cap");
      out.append(chunk, n);
    }
    file.close();
    // The checksum is compared as the entry is closed, so the error has to be asked for after
    // close().
    if (file.getZipError() != UNZ_OK) fail("archive entry fails its check");
    return out;
  }

 private:
  const XlsxLimits& limits_;
  ArchiveBuffer buffer_;
  QuaZip zip_;
  QHash<QString, QString> names_;
  qint64 inflated_ = 0;
};

// Part names are kept without the leading "/". A target climbs out of its folder with "..";
// one above the package root is broken.
QString resolvePart(const QString& sourcePart, const QString& target) {
  // For the source "xl/workbook.xml", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
  // "../docProps/app.xml" gives "docProps/app.xml" and "/xl/styles.xml" gives "xl/styles.xml".
  QString path;
  if (target.startsWith(u'/')) {
    path = target.mid(1);
  } else {
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    path = (slash < 0 ? QString() : sourcePart.left(slash + 1)) + target;
  }
  QStringList out;
  for (const QString& segment : path.split(u'/')) {
    if (segment.isEmpty() || segment == u".") continue;
    if (segment == u"..") {
      if (out.isEmpty()) fail("relationship target above the package root");
      out.removeLast();
    } else {
      out.append(segment);
    }
  }
  return out.join(u'/');
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The package itself is the empty part name:
// the slash index is then -1, both cuts are empty and "_rels/.rels" results.
QString relationshipsPartOf(const QString& part) {
  const qsizetype slash = part.lastIndexOf(u'/');
  return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// --- XML -----------------------------------------------------------------------------------

// One token after the other; a DOCTYPE (and so any entity declaration) or malformed XML throws.
class XmlTokens {
 public:
  explicit XmlTokens(const QByteArray& bytes) : xml_(bytes) {}

  // False only at the end of the document. A part that breaks off early is Invalid and throws, so
  // a loop waiting for an end tag cannot run out unnoticed.
  bool next() {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::DTD) fail("DOCTYPE in a part");
    if (token == QXmlStreamReader::Invalid) fail("malformed XML");
    return token != QXmlStreamReader::EndDocument;
  }
  bool isStart(QLatin1StringView name) const { return xml_.isStartElement() && xml_.name() == name; }
  bool isEnd(QLatin1StringView name) const { return xml_.isEndElement() && xml_.name() == name; }
  // Copies of the text (they share the reader's data): a view would outlive the attribute list.
  QString attribute(QLatin1StringView name) const { return xml_.attributes().value(name).toString(); }
  // An attribute in any namespace (r:id of the relationships namespace, strict or transitional).
  QString namespacedAttribute(QLatin1StringView name) const {
    const QXmlStreamAttributes attributes = xml_.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
      if (attribute.name() == name && !attribute.namespaceUri().isEmpty()) return attribute.value().toString();
    }
    return {};
  }
  // Must be called on a start tag and leaves the reader on the matching end tag, as skip() does;
  // the following next() is already past the element.
  QString text() {
    const QString value = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
    if (xml_.hasError()) fail("malformed XML");
    return value;
  }
  // Leaves the current element with everything inside it.
  void skip() {
    xml_.skipCurrentElement();
    if (xml_.hasError()) fail("malformed XML");
  }

 private:
  QXmlStreamReader xml_;
};

struct Relationship {
  QString type;
  QString target;  // resolved part name
};

// Keyed by relationship id. A source without a relationships part gives an empty hash, not an
// error, so the optional parts found through it count as absent.
QHash<QString, Relationship> readRelationships(ZipParts& zip, const QString& sourcePart) {
  QHash<QString, Relationship> out;
  const std::optional<QByteArray> bytes = zip.read(relationshipsPartOf(sourcePart));
  if (!bytes) return out;
  XmlTokens xml(*bytes);
  while (xml.next()) {
    if (!xml.isStart(QLatin1StringView("Relationship"))) continue;
    // An external target is no part name. It is passed over before resolvePart, where a ".." in it
    // could throw.
    if (xml.attribute(QLatin1StringView("TargetMode")) == u"External") continue;
    out.insert(xml.attribute(QLatin1StringView("Id")),
               {xml.attribute(QLatin1StringView("Type")), resolvePart(sourcePart, xml.attribute(QLatin1StringView("Target")))});
  }
  return out;
}

// Relationship types end the same in the transitional and the strict namespaces.
bool hasType(const Relationship& relationship, QLatin1StringView suffix) {
  return relationship.type.endsWith(suffix);
}

// The suffixes begin with "/" so that they match the whole last segment of the type. A hash has no
// fixed order, so the answer is definite only while a single relationship has the type.
std::optional<QString> targetOfType(const QHash<QString, Relationship>& relationships, QLatin1StringView suffix) {
  for (const Relationship& relationship : relationships) {
    if (hasType(relationship, suffix)) return relationship.target;
  }
  return std::nullopt;
}

// --- styles and dates ----------------------------------------------------------------------

enum class DateStyle { none, date, time, dateTime };

// Built-in formats are known by id alone and need no format code in the file, so their style comes
// from this table: 14 is a date, 22 a date with a time. An id not listed leaves the cell a plain
// number.
DateStyle builtInDateStyle(int id) {
  switch (id) {
    case 14: case 15: case 16: case 17: case 27: case 28: case 29: case 30: case 31: case 34: case 35: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58:
      return DateStyle::date;
    case 18: case 19: case 20: case 21: case 32: case 33: case 45: case 46: case 47: case 55: case 56:
      return DateStyle::time;
    case 22:
      return DateStyle::dateTime;
    default:
      return DateStyle::none;
  }
}

// The first section of a number format, without its quoted texts, escapes, fills and bracketed
// parts (a colour, a locale), read for date and time letters. "m" is minutes next to an hour or
// a second, otherwise a month; elapsed time ("[h]", "[mm]") is time.
DateStyle customDateStyle(const QString& code) {
  if (code.compare(u"General", Qt::CaseInsensitive) == 0) return DateStyle::none;
  QString letters;  // the date and time letters in order
  bool time = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    // Later sections, for negative numbers, zero and text, do not change the style.
    if (c == u';') break;
    if (c == u'"' || c == u'[') {
      const qsizetype end = code.indexOf(c == u'"' ? u'"' : u']', i + 1);
      if (end < 0) break;
      const QString inside = code.mid(i + 1, end - i - 1).toLower();
      const bool elapsed = c == u'[' && !inside.isEmpty() &&
                           (inside.count(u'h') == inside.size() || inside.count(u'm') == inside.size() ||
                            inside.count(u's') == inside.size());
      // Stored as an hour so that in "[h]:mm" the "mm" behind it is read as minutes.
      if (elapsed) letters += u'h';
      i = end;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      // The character after a backslash, "_" or "*" is literal, padding or fill; skipping it keeps
      // the "d" of "\d" from making a date.
      ++i;
    } else if (code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
      // Taken as one token, since its "M" would otherwise be read as a month. The loop's own step
      // covers the fifth character.
      time = true;
      i += 4;
    } else if (code.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
      time = true;
      i += 2;
    } else {
      const QChar lower = c.toLower();
      if (lower == u'y' || lower == u'd' || lower == u'h' || lower == u's' || lower == u'm') letters += lower;
    }
  }
  bool date = false;
  for (qsizetype i = 0; i < letters.size(); ++i) {
    const QChar c = letters[i];
    if (c == u'y' || c == u'd') {
      date = true;
    } else if (c == u'h' || c == u's') {
      time = true;
    } else {
      // A run of "m" is judged as a whole by its neighbours: an hour directly before it or a
      // second directly after it. In "yyyy-mm-dd hh:mm" the letters are "yyyymmddhhmm"; the first
      // run stands between "y" and "d" and is a month, the second follows "h" and is minutes, so
      // the format is a dateTime.
      qsizetype before = i - 1;
      qsizetype after = i + 1;
      while (after < letters.size() && letters[after] == u'm') ++after;
      const bool minutes = (before >= 0 && letters[before] == u'h') || (after < letters.size() && letters[after] == u's');
      (minutes ? time : date) = true;
      // Jumps to the end of the run, so `before` never points at another "m".
      i = after - 1;
    }
  }
  if (date && time) return DateStyle::dateTime;
  if (date) return DateStyle::date;
  return time ? DateStyle::time : DateStyle::none;
}

// The date style of each cell format (the "s" of a cell), in order.
std::vector<DateStyle> readStyles(ZipParts& zip, const std::optional<QString>& part) {
  std::vector<DateStyle> out;
  if (!part) return out;
  const std::optional<QByteArray> bytes = zip.read(*part);
  if (!bytes) return out;
  // Filled before it is needed, because a styles part lists its number formats ahead of the cell
  // formats.
  QHash<int, DateStyle> custom;
  // "xf" elements also stand in other lists, such as cellStyleXfs; counting those would shift the
  // index that cells use.
  bool inCellFormats = false;
  XmlTokens xml(*bytes);
  while (xml.next()) {
    if (xml.isStart(QLatin1StringView("numFmt"))) {
      bool ok = false;
      const int id = xml.attribute(QLatin1StringView("numFmtId")).toInt(&ok);
      if (ok) custom.insert(id, customDateStyle(xml.attribute(QLatin1StringView("formatCode"))));
    } else if (xml.isStart(QLatin1StringView("cellXfs"))) {
      inCellFormats = true;
    } else if (xml.isEnd(QLatin1StringView("cellXfs"))) {
      inCellFormats = false;
    } else if (inCellFormats && xml.isStart(QLatin1StringView("xf"))) {
      bool ok = false;
      const int id = xml.attribute(QLatin1StringView("numFmtId")).toInt(&ok);
      // An xf without a readable id still takes its place, because cells name formats by position.
      // A format defined in the file wins over the built-in one of the same id.
      out.push_back(!ok ? DateStyle::none : custom.contains(id) ? custom.value(id) : builtInDateStyle(id));
      xml.skip();
    }
  }
  return out;
}

// Serial day numbers: from 1899-12-30 (serial 1 is 1900-01-01; the 1900 system counts a
// 29 February 1900 that never was, so serials below 61 are one day later), or from 1904-01-01.
std::optional<XlsxCell> dateCell(double serial, DateStyle style, bool date1904) {
  // Written as a negated range so that NaN is refused too. On nothing, the caller keeps the cell
  // as a number.
  if (!(serial >= 0 && serial < 2958466)) return std::nullopt;  // 9999-12-31 is the last day
  double whole = std::floor(serial);
  // Rounded, as a fraction of a day is seldom exact in a double: 45356.604166667 has 0.604166667 ×
  // 86400 ≈ 52200 seconds, which is 2024-03-05T14:30:00.
  qint64 seconds = std::llround((serial - whole) * 86400.0);
  // Rounding can reach a full day, which QTime cannot hold: a fraction of 0.999999 gives 86400
  // seconds and becomes midnight of the next day.
  if (seconds >= 86400) {
    whole += 1;
    seconds -= 86400;
  }
  // In the 1900 system serial 59 is 1900-02-28, and both 60, the day that never was, and 61 give
  // 1900-03-01.
  const QDate base = date1904 ? QDate(1904, 1, 1) : serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
  const QDate day = base.addDays(qint64(whole));
  const QTime clock = QTime(0, 0).addSecs(int(seconds));
  XlsxCell cell;
  switch (style) {
    case DateStyle::date:
      cell.kind = XlsxCell::Kind::date;
      cell.text = day.toString(Qt::ISODate);
      break;
    case DateStyle::time:
      cell.kind = XlsxCell::Kind::time;
      cell.text = clock.toString(Qt::ISODate);
      break;
    default:
      cell.kind = XlsxCell::Kind::dateTime;
      cell.text = day.toString(Qt::ISODate) + u'T' + clock.toString(Qt::ISODate);
      break;
  }
  // The raw serial stays available beside the text. The column is not set here; the caller has to
  // carry it over.
  cell.number = serial;
  return cell;
}

// --- shared strings ------------------------------------------------------------------------

// The visible text of a string item: its "t" elements, those of phonetic runs left out.
QString stringItemText(XmlTokens& xml, QLatin1StringView item) {
  // Entered on the item's start tag and left on its end tag. Rich text is split into runs with a
  // "t" each, so the pieces are joined without a separator.
  QString text;
  while (xml.next()) {
    if (xml.isEnd(item)) break;
    if (xml.isStart(QLatin1StringView("rPh"))) {
      xml.skip();
    } else if (xml.isStart(QLatin1StringView("t"))) {
      text += xml.text();
    }
  }
  return text;
}

// The position in the list is the index that "s" cells hold. Without the part the list is empty,
// and a cell that refers to it throws.
QStringList readSharedStrings(ZipParts& zip, const std::optional<QString>& part) {
  QStringList out;
  if (!part) return out;
  const std::optional<QByteArray> bytes = zip.read(*part);
  if (!bytes) return out;
  XmlTokens xml(*bytes);
  while (xml.next()) {
    // An item without text is appended as an empty string; dropping it would shift the strings
    // after it.
    if (xml.isStart(QLatin1StringView("si"))) out.append(stringItemText(xml, QLatin1StringView("si")));
  }
  return out;
}

// --- sheets --------------------------------------------------------------------------------

struct CellReference {
  int column = -1;  // 0-based
  int row = 0;      // 1-based, 0 when the reference has no digits
};

// "B12" → column 1, row 12. Letters and digits only, inside XFD1048576.
CellReference parseReference(QStringView text) {
  CellReference out;
  qsizetype i = 0;
  int column = 0;
  for (; i < text.size() && text[i].isLetter(); ++i) {
    const char16_t c = text[i].toUpper().unicode();
    if (c < u'A' || c > u'Z') fail("bad cell reference");
    // Base 26 without a zero digit: "AB" is 1 × 26 + 2 = 28, so column 27 counted from 0, and
    // "XFD" is 24 × 676 + 6 × 26 + 4 = 16384.
    column = column * 26 + (c - u'A' + 1);
    // Tested after every letter, so a long run of letters cannot overflow the int.
    if (column > kMaxColumns) fail("cell reference beyond column XFD");
  }
  if (i == 0) fail("bad cell reference");
  qint64 row = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') fail("bad cell reference");
    row = row * 10 + (c - u'0');
    if (row > kMaxRows) fail("cell reference beyond row 1048576");
  }
  out.column = column - 1;
  out.row = int(row);
  return out;
}

// Unlike the row in a cell reference, this number must be present and at least 1.
int parseRowNumber(QStringView text) {
  qint64 row = 0;
  if (text.isEmpty()) fail("bad row number");
  for (const QChar c : text) {
    if (c.unicode() < u'0' || c.unicode() > u'9') fail("bad row number");
    row = row * 10 + (c.unicode() - u'0');
    if (row > kMaxRows) fail("row beyond 1048576");
  }
  if (row < 1) fail("bad row number");
  return int(row);
}

// A number as stored: "12", "-3", "007" and "+5" are whole numbers kept digit for digit (a
// 20-digit code is not rounded through a double); anything else must be a finite decimal.
bool wholeDigits(QStringView text, QString& digits) {
  qsizetype i = 0;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    i = 1;
  }
  // Empty text or a lone sign is not a number; `digits` stays untouched whenever the result is
  // false.
  if (i == text.size()) return false;
  for (qsizetype k = i; k < text.size(); ++k) {
    if (text[k].unicode() < u'0' || text[k].unicode() > u'9') return false;
  }
  while (i + 1 < text.size() && text[i] == u'0') ++i;
  // Leading zeros are gone by now except for a last digit: "-007" gives "-7", "000" gives "0", and
  // "-0" loses its sign.
  digits = text.mid(i).toString();
  if (negative && digits != u"0") digits.prepend(u'-');
  return true;
}

// Holds references only, so the strings and styles must outlive it.
struct SheetContext {
  const QStringList& sharedStrings;
  const std::vector<DateStyle>& styles;
  bool date1904 = false;
};

// Fills in kind and content from the cell's type attribute; an absent type means a number. The
// column is already set and must survive.
void finishValueCell(XlsxCell& cell, QStringView type, QStringView value, int style, const SheetContext& context) {
  if (type == u"s") {
    bool ok = false;
    const qlonglong index = value.trimmed().toLongLong(&ok);
    if (!ok || index < 0 || index >= context.sharedStrings.size()) fail("shared string index out of range");
    cell.kind = XlsxCell::Kind::text;
    cell.text = context.sharedStrings[qsizetype(index)];
  } else if (type == u"b") {
    const QStringView v = value.trimmed();
    cell.kind = XlsxCell::Kind::boolean;
    if (v == u"1" || v == u"true") {
      cell.number = 1;
    } else if (v == u"0" || v == u"false") {
      cell.number = 0;
    } else {
      fail("bad boolean cell");
    }
  } else if (type == u"e") {
    cell.kind = XlsxCell::Kind::error;
    cell.text = value.toString();
  } else if (type == u"str" || type == u"inlineStr") {
    cell.kind = XlsxCell::Kind::text;
    cell.text = value.toString();
  } else if (type == u"d") {
    cell.kind = XlsxCell::Kind::dateTime;
    // This type carries its date as text, which is passed on unparsed.
    cell.text = value.trimmed().toString();
  } else if (type.isEmpty() || type == u"n") {
    const QStringView v = value.trimmed();
    const DateStyle dateStyle = style >= 0 && std::size_t(style) < context.styles.size() ? context.styles[std::size_t(style)]
                                                                                           : DateStyle::none;
    QString digits;
    // Tried before any conversion to double, which would round long codes. With a date style the
    // digits are a serial and must go on to dateCell.
    if (dateStyle == DateStyle::none && wholeDigits(v, digits)) {
      cell.kind = XlsxCell::Kind::wholeNumber;
      cell.text = digits;
      return;
    }
    bool ok = false;
    const double number = v.toDouble(&ok);
    // An empty value fails here as well, since it does not convert.
    if (!ok || !std::isfinite(number)) fail("bad number cell");
    if (dateStyle != DateStyle::none) {
      if (std::optional<XlsxCell> date = dateCell(number, dateStyle, context.date1904)) {
        // dateCell builds a fresh cell at column 0, so the column is copied before the whole cell
        // is replaced.
        date->column = cell.column;
        cell = *date;
        return;
      }
    }
    // Reached with whole digits only when a date style did not fit its serial: "-1" formatted as a
    // date stays the whole number -1.
    if (wholeDigits(v, digits)) {
      cell.kind = XlsxCell::Kind::wholeNumber;
      cell.text = digits;
    } else {
      cell.kind = XlsxCell::Kind::decimal;
      cell.number = number;
    }
  } else {
    fail("unknown cell type");
  }
}

// Three nested loops for rows, cells and cell contents share one forward reader; each inner loop
// stops on its own end tag, so the outer one continues behind it.
XlsxSheet readSheet(const QByteArray& bytes, const QString& name, const SheetContext& context) {
  XlsxSheet sheet;
  sheet.name = name;
  XmlTokens xml(bytes);
  bool inSheetData = false;
  int lastRow = 0;
  while (xml.next()) {
    if (xml.isStart(QLatin1StringView("sheetData"))) {
      inSheetData = true;
      continue;
    }
    if (xml.isEnd(QLatin1StringView("sheetData"))) {
      inSheetData = false;
      continue;
    }
    if (!inSheetData || !xml.isStart(QLatin1StringView("row"))) continue;

    const QString rowAttribute = xml.attribute(QLatin1StringView("r"));
    // The row number is optional; a row without one follows the last, even if that one held
    // nothing and was left out.
    const int rowNumber = rowAttribute.isEmpty() ? lastRow + 1 : parseRowNumber(rowAttribute);
    if (rowNumber > kMaxRows) fail("row beyond 1048576");
    // Strictly ascending, so a repeated row is refused too and XlsxSheet keeps its promised order.
    if (rowNumber <= lastRow) fail("rows out of order");
    lastRow = rowNumber;
    XlsxRow row;
    row.number = rowNumber;
    int lastColumn = -1;
    while (xml.next() && !xml.isEnd(QLatin1StringView("row"))) {
      if (!xml.isStart(QLatin1StringView("c"))) continue;
      const QString reference = xml.attribute(QLatin1StringView("r"));
      XlsxCell cell;
      if (reference.isEmpty()) {
        cell.column = lastColumn + 1;
        if (cell.column >= kMaxColumns) fail("cell beyond column XFD");
      } else {
        const CellReference at = parseReference(reference);
        // A reference of letters only has row 0 and is accepted in whichever row it stands.
        if (at.row != 0 && at.row != rowNumber) fail("cell reference outside its row");
        cell.column = at.column;
      }
      if (cell.column <= lastColumn) fail("cells out of order");
      // Set before the cell's content is known, so an empty cell still counts for the order and
      // for the next cell without a reference.
      lastColumn = cell.column;
      const QString type = xml.attribute(QLatin1StringView("t"));
      bool styleOk = false;
      const int style = xml.attribute(QLatin1StringView("s")).toInt(&styleOk);
      bool formula = false;
      std::optional<QString> value;
      while (xml.next() && !xml.isEnd(QLatin1StringView("c"))) {
        if (xml.isStart(QLatin1StringView("f"))) {
          formula = true;
          xml.skip();
        } else if (xml.isStart(QLatin1StringView("v"))) {
          value = xml.text();
        } else if (xml.isStart(QLatin1StringView("is"))) {
          value = stringItemText(xml, QLatin1StringView("is"));
        } else if (xml.isStart(QLatin1StringView("extLst"))) {
          // Extensions may hold elements with the same local names, which must not be taken for
          // the cell's own formula or value.
          xml.skip();
        }
      }
      // A formula wins over the result stored beside it: the cell keeps its place and kind, but
      // the value is dropped.
      if (formula) {
        cell.kind = XlsxCell::Kind::formula;
      } else if (!value) {
        continue;  // a formatted empty cell
      } else {
        // -1 stands for no usable style, so the value is read as a plain number.
        finishValueCell(cell, type, *value, styleOk ? style : -1, context);
      }
      row.cells.push_back(std::move(cell));
    }
    if (!row.cells.empty()) sheet.rows.push_back(std::move(row));
  }
  return sheet;
}

// XML booleans have both spellings; an absent attribute arrives empty and counts as false.
bool isTrue(QStringView value) { return value == u"1" || value == u"true"; }

}  // namespace

// Sheets are read and handed over in turn, so a broken later sheet throws after earlier ones have
// already reached the callback. A caller that needs all or nothing must collect them first.
void readXlsxWorkbook(const QByteArray& bytes, const std::function<void(XlsxSheet&&)>& sheet, const XlsxLimits& limits) {
  ZipParts zip(bytes, limits);

  const QHash<QString, Relationship> packageRelationships = readRelationships(zip, QString());
  const QString workbookPart =
      targetOfType(packageRelationships, QLatin1StringView("/officeDocument")).value_or(QStringLiteral("xl/workbook.xml"));
  const std::optional<QByteArray> workbook = zip.read(workbookPart);
  if (!workbook) fail("no workbook part");

  struct SheetEntry {
    QString name;
    QString relationshipId;
  };
  std::vector<SheetEntry> entries;
  bool date1904 = false;
  {
    XmlTokens xml(*workbook);
    while (xml.next()) {
      if (xml.isStart(QLatin1StringView("workbookPr"))) {
        date1904 = isTrue(xml.attribute(QLatin1StringView("date1904")));
      } else if (xml.isStart(QLatin1StringView("sheet"))) {
        // Only the namespaced id links to the relationships.
        entries.push_back({xml.attribute(QLatin1StringView("name")), xml.namespacedAttribute(QLatin1StringView("id"))});
      }
    }
  }

  const QHash<QString, Relationship> relationships = readRelationships(zip, workbookPart);
  // Both parts are optional: without styles, numbers stay numbers.
  const QStringList sharedStrings =
      readSharedStrings(zip, targetOfType(relationships, QLatin1StringView("/sharedStrings")));
  const std::vector<DateStyle> styles = readStyles(zip, targetOfType(relationships, QLatin1StringView("/styles")));
  const SheetContext context{sharedStrings, styles, date1904};

  for (const SheetEntry& entry : entries) {
    const auto relationship = relationships.constFind(entry.relationshipId);
    // A sheet entry that leads nowhere fails the whole workbook rather than being left out.
    if (relationship == relationships.constEnd()) fail("sheet without its relationship");
    // Chart, dialog and macro sheets hold no cells.
    if (!hasType(*relationship, QLatin1StringView("/worksheet"))) continue;
    const std::optional<QByteArray> part = zip.read(relationship->target);
    if (!part) fail("missing worksheet part");
    sheet(readSheet(*part, entry.name, context));
  }
}

}  // namespace brivel
