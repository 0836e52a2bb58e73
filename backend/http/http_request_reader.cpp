/*
 * Turns buffered bytes into requests with a small state machine: each call of next() runs the step
 * for the current phase. The head step fills the pending request and picks the body phase, and the
 * body steps add to that same request before returning to the head phase. Bytes past the end of a
 * request stay buffered for the one after it. A finished request has to be taken before next()
 * reads another head, which resets it.
 */
#include "backend/http/http_request_reader.h"

#include <QUrl>

#include <optional>

namespace brivel::backend {
namespace {

struct ParsedHead {
  QByteArray method;
  QByteArray target;
  QByteArray version;
  HttpHeaders headers;
};

// Splits at line feeds and trims each line, which also removes the carriage return. One bad line
// rejects the whole head.
std::optional<ParsedHead> parseHead(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty()) return std::nullopt;
  const QList<QByteArray> start = lines.first().trimmed().split(' ');
  // Splitting at single spaces means a doubled space yields a fourth, empty piece, so such a start
  // line is rejected.
  if (start.size() != 3 || start[0].isEmpty() || start[1].isEmpty() || !start[2].startsWith("HTTP/1.")) {
    return std::nullopt;
  }
  ParsedHead parsed{start[0].toUpper(), start[1], start[2], {}};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return std::nullopt;
    parsed.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return parsed;
}

// Decodes a complete chunked body from the start of `raw`; nullopt while it is incomplete.
// `consumed` receives the bytes the body took, `malformed` is set on a broken chunk header.
std::optional<QByteArray> decodeChunked(const QByteArray& raw, qsizetype* consumed, bool* malformed) {
  QByteArray out;
  qsizetype pos = 0;
  for (;;) {
    // Each call starts again at the first chunk, as the caller removes nothing until the body is
    // complete. For "4\r\nWiki\r\n0\r\n\r\n" the data starts at 3, the next size line at 9, and 14
    // bytes are consumed.
    const qsizetype eol = raw.indexOf("\r\n", pos);
    if (eol < 0) return std::nullopt;
    QByteArray sizeText = raw.mid(pos, eol - pos);
    if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
    bool ok = false;
    const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
    // Compared as a difference: the sum of a huge size and the bytes so far overflows.
    if (!ok || size < 0 || size > HttpRequestReader::kMaxBodyBytes - out.size()) {
      *malformed = true;
      return std::nullopt;
    }
    pos = eol + 2;
    if (size == 0) {
      // Optional trailers, then an empty line.
      const qsizetype end = raw.indexOf("\r\n", pos) == pos ? pos : raw.indexOf("\r\n\r\n", pos);
      if (end < 0) return std::nullopt;
      *consumed = end + (end == pos ? 2 : 4);
      return out;
    }
    if (raw.size() < pos + size + 2) return std::nullopt;
    out.append(raw.constData() + pos, size);
    pos += size + 2;
  }
}

void setTarget(HttpRequest& request, const QByteArray& target) {
  request.target = target;
  QByteArray pathAndQuery = target;
  if (pathAndQuery.startsWith("http://") || pathAndQuery.startsWith("https://")) {
    const QUrl url = QUrl::fromEncoded(pathAndQuery);
    pathAndQuery = url.path(QUrl::FullyEncoded).toUtf8();
    if (url.hasQuery()) pathAndQuery += '?' + url.query(QUrl::FullyEncoded).toUtf8();
  }
  // The split comes before decoding, so an encoded question mark stays in the path: "/a%3Fb?x=1"
  // gives path "/a?b" and query "x=1".
  const qsizetype q = pathAndQuery.indexOf('?');
  request.path = QUrl::fromPercentEncoding(q < 0 ? pathAndQuery : pathAndQuery.left(q));
  request.query = QUrlQuery(q < 0 ? QString() : QString::fromUtf8(pathAndQuery.mid(q + 1)));
}

}  // namespace

HttpRequestReader::Step HttpRequestReader::next() {
  switch (phase_) {
    case Phase::Head: return readHead();
    case Phase::Body: return readBody();
    case Phase::Chunked: return readChunked();
    case Phase::Refused: return Step::Refused;
  }
  return Step::Refused;
}

// The phase is final: every later next() returns Refused, whatever is appended.
HttpRequestReader::Step HttpRequestReader::refuse(int status) {
  phase_ = Phase::Refused;
  refusal_ = status;
  keepAlive_ = false;
  return Step::Refused;
}

HttpRequestReader::Step HttpRequestReader::readHead() {
  // The window has room for a head of the full limit plus its four-byte terminator.
  const qsizetype end = buffer_.left(kMaxHeadBytes + 4).indexOf("\r\n\r\n");
  if (end < 0) return buffer_.size() >= kMaxHeadBytes ? refuse(431) : Step::NeedMore;
  const QByteArray head = buffer_.left(end);
  buffer_.remove(0, end + 4);
  const auto parsed = parseHead(head);
  if (!parsed) return refuse(400);
  request_ = HttpRequest{};
  request_.method = parsed->method;
  request_.headers = parsed->headers;
  setTarget(request_, parsed->target);
  const QByteArray connection = headerValue(parsed->headers, "Connection").toLower();
  // HTTP/1.1 stays open unless told to close; other versions close unless they ask for keep-alive.
  keepAlive_ = parsed->version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");

  const QByteArray encoding = headerValue(parsed->headers, "Transfer-Encoding").toLower();
  const QByteArray lengthText = headerValue(parsed->headers, "Content-Length");
  // Chunked encoding wins over a Content-Length sent beside it.
  if (encoding.contains("chunked")) {
    phase_ = Phase::Chunked;
  } else if (!lengthText.isEmpty()) {
    bool ok = false;
    remaining_ = lengthText.toLongLong(&ok);
    if (!ok || remaining_ < 0) return refuse(400);
    // Refused on the announced length, before any of the body is taken.
    if (remaining_ > kMaxBodyBytes) return refuse(413);
    phase_ = remaining_ > 0 ? Phase::Body : Phase::Head;
  } else {
    remaining_ = 0;
    phase_ = Phase::Head;
  }
  if (phase_ == Phase::Head) return Step::Request;
  // The phase is already set, so the following next() goes straight to the body.
  if (headerValue(parsed->headers, "Expect").toLower() == "100-continue") return Step::Continue;
  // Body bytes that came along with the head are used at once.
  return next();
}

HttpRequestReader::Step HttpRequestReader::readBody() {
  // Capped by what is still owed: with 10 bytes remaining and 14 buffered, 4 stay for the next
  // request.
  const qsizetype take = qsizetype(qMin<qint64>(remaining_, buffer_.size()));
  request_.body.append(buffer_.constData(), take);
  buffer_.remove(0, take);
  remaining_ -= take;
  if (remaining_ > 0) return Step::NeedMore;
  phase_ = Phase::Head;
  return Step::Request;
}

HttpRequestReader::Step HttpRequestReader::readChunked() {
  qsizetype consumed = 0;
  bool malformed = false;
  auto body = decodeChunked(buffer_, &consumed, &malformed);
  // Checked first, because a malformed body also comes back without a value and would look merely
  // incomplete.
  if (malformed) return refuse(400);
  if (!body) return Step::NeedMore;
  buffer_.remove(0, consumed);
  request_.body = std::move(*body);
  phase_ = Phase::Head;
  return Step::Request;
}

}  // namespace brivel::backend
