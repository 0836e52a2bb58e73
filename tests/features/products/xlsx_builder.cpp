/*
 * Builds small .xlsx packages in memory for tests and loads ready-made ones from disk. XML parts
 * are assembled as plain strings, gathered as an ordered list of name and data pairs, then packed
 * into ZIP bytes; the list stage lets a caller alter or add parts before packing. A separate step
 * can patch finished ZIP bytes so that an entry declares a different size from its real one.
 * Failures to create the archive, write an entry or open a fixture surface as std::runtime_error.
 */
#include "tests/features/products/xlsx_builder.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <stdexcept>

namespace brivel::test {
namespace {

const QByteArray kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash because the relationship kind, such as "worksheet" or "styles", is appended
// directly.
const QByteArray kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Escapes <, >, & and double quotes, so the result fits both element text and double-quoted
// attributes.
QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

quint32 readLe32(const QByteArray& bytes, qsizetype at) {
  quint32 v = 0;
  // Starts at the highest byte and shifts down to the lowest: 50 4B 03 04 gives 0x04034b50. The
  // quint8 cast stops bytes of 0x80 and above from being sign-extended into the upper bits.
  for (int i = 3; i >= 0; --i) v = (v << 8) | quint8(bytes[at + i]);
  return v;
}

quint16 readLe16(const QByteArray& bytes, qsizetype at) { return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8)); }

void writeLe32(QByteArray& bytes, qsizetype at, quint32 v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Entries are written in list order. With stored set, method and level are both 0, so the data
// appears uncompressed in the output; otherwise it is deflated at level 6.
QByteArray makeZip(const ZipEntries& entries, bool stored) {
  QByteArray out;
  QBuffer buffer(&out);
  QuaZip zip(&buffer);
  if (!zip.open(QuaZip::mdCreate)) throw std::runtime_error("zip create");
  for (const auto& [name, data] : entries) {
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, stored ? 0 : Z_DEFLATED, stored ? 0 : 6)) {
      throw std::runtime_error("zip entry open");
    }
    if (file.write(data) != data.size()) throw std::runtime_error("zip entry write");
    file.close();
  }
  // Closing writes the central directory into out through the buffer, so it must come before the
  // return.
  zip.close();
  return out;
}

ZipEntries workbookParts(const std::vector<SheetPart>& sheets, const QByteArray& sharedStrings, const QByteArray& styles,
                         const QByteArray& workbookPr) {
  QByteArray sheetList;
  QByteArray rels;
  ZipEntries parts;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // One number ties a sheet together: index 0 gives sheetId 1, rId1 and sheet1.xml. The part
    // names built further down must use the same i + 1.
    const QByteArray n = QByteArray::number(qulonglong(i + 1));
    sheetList += "<sheet name=\"" + escaped(sheets[i].name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRelType + "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  // The same emptiness test guards the part itself below, so a relationship never points at an
  // absent part.
  if (!sharedStrings.isEmpty()) {
    rels += "<Relationship Id=\"rSst\" Type=\"" + kRelType + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  }
  if (!styles.isEmpty()) rels += "<Relationship Id=\"rSty\" Type=\"" + kRelType + "styles\" Target=\"styles.xml\"/>";
  parts.push_back({QStringLiteral("[Content_Types].xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
  parts.push_back({QStringLiteral("_rels/.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                   "Type=\"" + kRelType + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  parts.push_back({QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + kMainNs +
                                                          "\" xmlns:r=\"" + kRelNs + "\">" + workbookPr + "<sheets>" +
                                                          sheetList + "</sheets></workbook>"});
  parts.push_back({QStringLiteral("xl/_rels/workbook.xml.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels + "</Relationships>"});
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // sheetData goes in unescaped, so callers supply finished row XML.
    parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMainNs + "\"><sheetData>" +
                         sheets[i].sheetData + "</sheetData></worksheet>"});
  }
  if (!sharedStrings.isEmpty()) parts.push_back({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
  if (!styles.isEmpty()) parts.push_back({QStringLiteral("xl/styles.xml"), styles});
  return parts;
}

QByteArray makeWorkbook(const std::vector<SheetPart>& sheets, const QByteArray& sharedStrings, const QByteArray& styles) {
  return makeZip(workbookParts(sheets, sharedStrings, styles));
}

QByteArray sharedStringsPart(const QStringList& texts) {
  QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + kMainNs + "\">";
  // A text's position in the list is the zero-based index that cells use to refer to it. The
  // preserve attribute keeps leading and trailing spaces.
  for (const QString& text : texts) out += "<si><t xml:space=\"preserve\">" + escaped(text) + "</t></si>";
  return out + "</sst>";
}

// Overwrites the uncompressed size in both the local header and the central directory record,
// leaving data, checksum and compressed size alone. If no entry has that name, the bytes come back
// unchanged.
QByteArray withDeclaredSize(QByteArray zip, const QString& entry, quint32 size) {
  const QByteArray name = entry.toUtf8();
  // 46 is the fixed length of a central directory record, so the bound keeps all the fixed-offset
  // reads inside the array.
  for (qsizetype at = 0; at + 46 <= zip.size(); ++at) {
    const quint32 signature = readLe32(zip, at);
    // Local headers hold the name length at 26 and the name at 30; central records hold them at 28
    // and 46.
    if (signature == 0x04034b50 && zip.mid(at + 30, readLe16(zip, at + 26)) == name) {
      writeLe32(zip, at + 22, size);
    } else if (signature == 0x02014b50 && zip.mid(at + 46, readLe16(zip, at + 28)) == name) {
      writeLe32(zip, at + 24, size);
    }
  }
  return zip;
}

QByteArray readFixture(const QString& name) {
  // The macro must expand to a string literal, as it is joined to "/" at compile time.
  QFile file(QStringLiteral(BRIVEL_STOCK_FIXTURES "/") + name);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + name.toStdString());
  return file.readAll();
}

}  // namespace brivel::test
