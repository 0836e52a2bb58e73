// The stand-in's request reader on whatever a client sends: every input ends in requests, a
// wait for more bytes or one refusal, and a refusal is final. The input arrives in two pieces
// (split where its first byte says) so that requests cut across reads are read too.
#include <cstdlib>

#include "backend/http/http_request_reader.h"
#include "tests/fuzz/fuzz_support.h"

using brivel::backend::HttpRequestReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes = brivel::fuzz::bytesOf(data + 1, size - 1);
  const qsizetype cut = qMin<qsizetype>(data[0], bytes.size());
  HttpRequestReader reader;
  for (const QByteArray& piece : {bytes.left(cut), bytes.mid(cut)}) {
    reader.append(piece);
    for (int steps = 0;; ++steps) {
      // Each step takes bytes or ends the loop; more steps than bytes is a reader that spins.
      if (steps > bytes.size() + 2) std::abort();
      const HttpRequestReader::Step step = reader.next();
      if (step == HttpRequestReader::Step::NeedMore) break;
      if (step == HttpRequestReader::Step::Refused) {
        const int status = reader.refusal();
        if (status != 400 && status != 413 && status != 431) std::abort();
        if (reader.next() != HttpRequestReader::Step::Refused) std::abort();
        return 0;
      }
      if (step == HttpRequestReader::Step::Request) {
        const auto request = reader.takeRequest();
        if (request.method.isEmpty() || request.target.isEmpty()) std::abort();
        (void)request.query.queryItems();
      }
    }
  }
  return 0;
}
