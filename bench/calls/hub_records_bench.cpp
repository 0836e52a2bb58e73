// Reading the call hub's traffic: 10,000 "signal" invocations (candidates and an SDP-sized
// offer among them) arriving in frames of 4 KiB, split into records and read.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/hub/signalr_protocol.h"

namespace {

QByteArray signalTraffic(int records) {
  QByteArray out;
  const QString sdp = QString(QStringLiteral("a=candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host\r\n")).repeated(60);
  for (int i = 0; i < records; ++i) {
    // Record 0 and every hundredth after it is an offer, 100 of 10,000; its SDP is 60 lines of 57
    // characters, 3,420 before escaping.
    const bool offer = i % 100 == 0;
    const QJsonObject payload = offer ? QJsonObject{{"sdp", sdp}, {"type", "offer"}}
                                      : QJsonObject{{"candidate", QStringLiteral("candidate:%1 1 UDP 2015363327 127.0.0.1 %2 typ host").arg(i).arg(40000 + i % 1000)},
                                                    {"sdpMid", "0"},
                                                    {"sdpMLineIndex", 0}};
    // The payload travels as a string argument, so its JSON is escaped once more inside the
    // record.
    const QString text = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    out += brivel::signalr::writeHubMessage(
        brivel::signalr::HubMessage::invocation(QStringLiteral("signal"), QJsonArray{offer ? "offer" : "ice", text}));
  }
  return out;
}

void BM_ReadTenThousandSignalRecords(benchmark::State& state) {
  const QByteArray traffic = signalTraffic(10000);
  for (auto _ : state) {
    // A fresh splitter each round, so that no unfinished record carries over from the round
    // before.
    brivel::signalr::RecordSplitter splitter;
    qsizetype read = 0;
    // Frames are cut without regard to record ends, so the splitter has to join a record spread
    // over several feeds. The last frame is shorter, and qMin keeps the slice inside the traffic.
    for (qsizetype at = 0; at < traffic.size(); at += 4096) {
      for (const QByteArray& record : splitter.feed(QByteArrayView(traffic).sliced(at, qMin<qsizetype>(4096, traffic.size() - at)))) {
        read += brivel::signalr::readHubMessage(record).has_value();
      }
    }
    // A lost or unreadable record would make the run look faster than it is.
    if (read != 10000) state.SkipWithError("not every record was read");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * traffic.size());
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ReadTenThousandSignalRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
