// The stand-in's multipart parser on any body and content type: the parts it finds lie inside
// the body. The first record is the Content-Type header, the rest the body.
#include <cstdlib>

#include "backend/http/multipart.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = brivel::fuzz::bytesOf(data, size);
  const qsizetype split = bytes.indexOf('\x1e');
  const QByteArray contentType = split < 0 ? QByteArray("multipart/form-data; boundary=b") : bytes.left(split);
  const QByteArray body = split < 0 ? bytes : bytes.mid(split + 1);
  const auto parts = brivel::backend::parseMultipart(contentType, body);
  if (!parts) return 0;
  qsizetype total = 0;
  for (const auto& part : *parts) total += part.data.size();
  if (total > body.size()) std::abort();
  return 0;
}
