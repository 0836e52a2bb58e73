// Workbooks made in the test: a ZIP archive written by QuaZip from named parts, and the parts
// of a minimal workbook around given sheet XML, so a test shows the one part it is about.
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace brivel::test {

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// Entries in the given order; `stored` keeps them uncompressed.
QByteArray makeZip(const ZipEntries& entries, bool stored = false);

struct SheetPart {
  QString name;
  QByteArray sheetData;  // the content of <sheetData>
};

// [Content_Types].xml, the package and workbook relationships, workbook.xml, the sheets, and
// the shared strings and styles when given (each the whole part).
ZipEntries workbookParts(const std::vector<SheetPart>& sheets, const QByteArray& sharedStrings = {},
                         const QByteArray& styles = {}, const QByteArray& workbookPr = {});
QByteArray makeWorkbook(const std::vector<SheetPart>& sheets, const QByteArray& sharedStrings = {},
                        const QByteArray& styles = {});

// A shared-strings part of the given plain texts.
QByteArray sharedStringsPart(const QStringList& texts);

// Rewrites the uncompressed size that the local and the central headers declare for `entry`.
QByteArray withDeclaredSize(QByteArray zip, const QString& entry, quint32 size);

QByteArray readFixture(const QString& name);

}  // namespace brivel::test
