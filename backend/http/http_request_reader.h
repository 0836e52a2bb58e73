// Reads HTTP/1.1 requests out of the bytes one client sent, one request at a time, with no socket
// of its own: the server feeds it what arrives, and anything can be fed to it (a stray client,
// a fuzzer).
#pragma once

#include "backend/http/http_message.h"

#include <QByteArray>

namespace brivel::backend {

class HttpRequestReader {
 public:
  enum class Step {
    NeedMore,  // the buffered bytes end inside a request
    Continue,  // a head announced a body and asked for "100 Continue"; call next() again
    Request,   // a whole request is ready: takeRequest()
    Refused,   // the client broke the protocol: answer refusal() and close
  };

  static constexpr qint64 kMaxBodyBytes = 256ll * 1024 * 1024;
  static constexpr qint64 kMaxHeadBytes = 64 * 1024;

  void append(const QByteArray& bytes) { buffer_.append(bytes); }
  Step next();

  // The request of the last Request step (without its peer address).
  HttpRequest takeRequest() { return std::move(request_); }
  // Whether the connection stays open after the answer to that request.
  bool keepAlive() const { return keepAlive_; }
  // 400, 413 or 431 after a Refused step.
  int refusal() const { return refusal_; }

  // For a server that feeds the reader only what it needs (a paced body, a head it may hand to
  // another server unread): whether the next bytes start a head, whether a body of known length
  // is being read and how many of its bytes are still to come, the head of that request, and the
  // bytes fed but not yet taken.
  bool readingHead() const { return phase_ == Phase::Head; }
  bool readingLengthBody() const { return phase_ == Phase::Body; }
  qint64 bodyBytesWanted() const { return phase_ == Phase::Body ? remaining_ - buffer_.size() : 0; }
  const HttpRequest& pendingRequest() const { return request_; }
  qsizetype buffered() const { return buffer_.size(); }

 private:
  enum class Phase { Head, Body, Chunked, Refused };

  Step readHead();
  Step readBody();
  Step readChunked();
  Step refuse(int status);

  QByteArray buffer_;
  Phase phase_ = Phase::Head;
  HttpRequest request_;
  qint64 remaining_ = 0;
  bool keepAlive_ = true;
  int refusal_ = 0;
};

}  // namespace brivel::backend
