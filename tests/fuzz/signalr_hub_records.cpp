// The hub protocol's record splitter and message reader on arbitrary peer bytes: the input is
// cut into frames at its own bytes' say, split into records and each record read.
#include "app/core/hub/signalr_protocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel::signalr;
  RecordSplitter splitter(64 * 1024);
  const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
  qsizetype at = 0;
  while (at < input.size()) {
    // The first byte of each frame says how long the frame is.
    const qsizetype length = qMin<qsizetype>(input.size() - at, qsizetype(uint8_t(input[at])) + 1);
    for (const QByteArray& record : splitter.feed(input.sliced(at, length))) {
      QString why;
      if (const auto message = readHubMessage(record, &why)) {
        const QByteArray written = writeHubMessage(*message);
        // What the reader accepts, the writer writes back as one readable record.
        if (!written.endsWith(kRecordSeparator) || !readHubMessage(written.chopped(1))) __builtin_trap();
      }
      readHandshakeRequest(record, &why);
      readHandshakeResponse(record);
    }
    at += length;
  }
  return 0;
}
