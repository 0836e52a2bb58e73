/*
 * Turns a form description into the bytes of a multipart body. Fields and files sit in two lists,
 * so the body holds the fields first and the files after them, whatever order they were added in.
 * A send takes a boundary from newBoundary, then gives that same value to encodeChunks or encode
 * and to contentType; a header naming another boundary would leave the receiver unable to split
 * the parts.
 */
#include "app/core/network/http/multipart_form.h"

#include <QRandomGenerator>

namespace brivel {

namespace {
// Quotes inside a disposition parameter would end it early; the field names are ours, but file
// names may come from the user's disk.
QString dispositionSafe(QString text) {
  // A line break would end the header line and start another, so both characters are dropped,
  // while a quote becomes an apostrophe: my"cat.png is sent as my'cat.png.
  text.replace(QLatin1Char('"'), QLatin1Char('\''));
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  return text;
}
}  // namespace

MultipartForm& MultipartForm::addField(const QString& name, const QString& value) {
  fields_.append({name, value});
  return *this;
}

MultipartForm& MultipartForm::addFile(const QString& field, const QString& fileName, const QByteArray& bytes,
                                      const QString& contentType) {
  files_.append({field, fileName, contentType, bytes});
  return *this;
}

// Payload only: the UTF-8 length of the values plus the file bytes. Part headers and boundaries
// are left out, so the encoded body is longer than this.
qint64 MultipartForm::size() const {
  qint64 total = 0;
  for (const auto& f : fields_) total += f.value.toUtf8().size();
  for (const auto& f : files_) total += f.bytes.size();
  return total;
}

QList<QByteArray> MultipartForm::encodeChunks(const QByteArray& boundary) const {
  QList<QByteArray> chunks;
  QByteArray text;
  auto part = [&](const QByteArray& headers) { text += "--" + boundary + "\r\n" + headers + "\r\n"; };
  for (const auto& f : fields_) {
    part(QStringLiteral("Content-Disposition: form-data; name=\"%1\"\r\n").arg(dispositionSafe(f.name)).toUtf8());
    text += f.value.toUtf8() + "\r\n";
  }
  for (const auto& f : files_) {
    // File names are sent as UTF-8, which servers of this platform read.
    QByteArray headers = QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"\r\n")
                             .arg(dispositionSafe(f.field), dispositionSafe(f.fileName))
                             .toUtf8();
    // An empty content type leaves the part without one, for hosts that look at the bytes.
    if (!f.contentType.isEmpty()) headers += "Content-Type: " + dispositionSafe(f.contentType).toUtf8() + "\r\n";
    part(headers);
    chunks << text << f.bytes;
    // The line break that ends a file's bytes opens the next text piece. Two files give five
    // pieces: text, file, text, file, text.
    text = "\r\n";
  }
  text += "--" + boundary + "--\r\n";
  chunks << text;
  return chunks;
}

QByteArray MultipartForm::encode(const QByteArray& boundary) const {
  const QList<QByteArray> chunks = encodeChunks(boundary);
  qsizetype total = 0;
  for (const QByteArray& c : chunks) total += c.size();
  QByteArray out;
  out.reserve(total);
  for (const QByteArray& c : chunks) out += c;
  return out;
}

QString MultipartForm::contentType(const QByteArray& boundary) {
  return QStringLiteral("multipart/form-data; boundary=\"%1\"").arg(QString::fromLatin1(boundary));
}

QByteArray MultipartForm::newBoundary() const {
  for (;;) {
    const QByteArray boundary = "brivel-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray delimiter = "--" + boundary;
    bool clash = false;
    for (const auto& f : files_) clash = clash || f.bytes.contains(delimiter);
    // Values are searched in UTF-8, the form in which encodeChunks sends them.
    for (const auto& f : fields_) clash = clash || f.value.toUtf8().contains(delimiter);
    if (!clash) return boundary;
  }
}

}  // namespace brivel
