/*
 * Walks a multipart body from delimiter to delimiter and cuts out the headers and bytes of each
 * part. parseMultipart takes the boundary from the content type, then loops with one cursor that
 * stands on a delimiter at the top of every round. A break in the structure gives up the whole
 * body, so a caller gets complete parts or nullopt.
 */
#include "backend/http/multipart.h"

namespace brivel::backend {
namespace {

// The lower-case copies serve comparison only; the boundary keeps its letter case, because the
// body is searched for its exact bytes.
QByteArray boundaryOf(const QByteArray& contentType) {
  if (!contentType.trimmed().toLower().startsWith("multipart/")) return {};
  for (const QByteArray& piece : contentType.split(';')) {
    const QByteArray p = piece.trimmed();
    if (!p.toLower().startsWith("boundary=")) continue;
    QByteArray value = p.mid(9).trimmed();
    // A lone quote both starts and ends with a quote; the size check leaves it as it is.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}

// A parameter of a Content-Disposition value (name="x"; filename="y").
QString dispositionParam(const QByteArray& disposition, const QByteArray& key) {
  for (const QByteArray& piece : disposition.split(';')) {
    const QByteArray p = piece.trimmed();
    const qsizetype eq = p.indexOf('=');
    // Skips the leading "form-data", which has no "=". Only the left side is lowered, so `key`
    // must be passed in lower case.
    if (eq <= 0 || p.left(eq).trimmed().toLower() != key) continue;
    QByteArray value = p.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
  }
  return {};
}

}  // namespace

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
  const QByteArray boundary = boundaryOf(contentType);
  if (boundary.isEmpty()) return std::nullopt;
  const QByteArray delimiter = "--" + boundary;

  qsizetype pos = body.indexOf(delimiter);
  if (pos < 0) return std::nullopt;
  QList<MultipartPart> parts;
  for (;;) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") return parts;  // closing delimiter
    if (body.mid(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    // This blank line may belong to a later part, so it counts as the end of this head only when
    // it lies before `next`.
    const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
    const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
    if (next < 0) return std::nullopt;
    MultipartPart part;
    qsizetype dataStart = pos;
    if (body.mid(pos, 2) == "\r\n") {
      dataStart = pos + 2;  // a part without headers
    } else if (headEnd >= 0 && headEnd < next) {
      // Splitting at "\n" leaves a "\r" on the line, which trimming the value takes off.
      for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
      }
      dataStart = headEnd + 4;
    } else {
      return std::nullopt;
    }
    // The closing delimiter is searched from where the data begins: the one found from `pos`
    // may lie before it ("--b\r\n\r\n--b"), which made the data run to the end of the body.
    const qsizetype end = body.indexOf("\r\n" + delimiter, dataStart);
    if (end < 0) return std::nullopt;
    const QByteArray disposition = headerValue(part.headers, "Content-Disposition");
    part.name = dispositionParam(disposition, "name");
    part.fileName = dispositionParam(disposition, "filename");
    part.contentType = headerValue(part.headers, "Content-Type");
    // The line break before a delimiter belongs to the delimiter, not to the data. With boundary
    // "b", "--b\r\n\r\nhi\r\n--b--" has dataStart 7 and end 9, so the data is "hi" and the cursor
    // moves to 11, the next "--b".
    part.data = body.mid(dataStart, end - dataStart);
    parts.append(std::move(part));
    pos = end + 2;
  }
}

}  // namespace brivel::backend
