// The SDP the GStreamer media session writes, read as a standard WebRTC peer reads it: every codec
// line of an offer and of an answer in the form of the codec's RTP payload format (opus: RFC 7587,
// "opus/48000/2"; VP8: RFC 7741, "VP8/90000"), on a line the peer did not reject.
#include "app/features/consultation/data/gst_call_media_session.h"
#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace brivel::test {
namespace {

struct Section {
  QString kind;
  int port = -1;
  QStringList formats;
  QStringList rtpmaps;  // the values, "<pt> <encoding>"
  QStringList fmtps;
  bool bundleOnly = false;  // port 0 on a bundled line of an offer is not a rejection (RFC 8843)
};

QList<Section> sectionsOf(const QString& sdp) {
  QList<Section> out;
  for (const QString& raw : sdp.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1String("m="))) {
      const QStringList parts = line.mid(2).split(QLatin1Char(' '));
      Section s;
      s.kind = parts.value(0);
      s.port = parts.value(1).toInt();
      s.formats = parts.mid(3);
      out << s;
    } else if (!out.isEmpty() && line.startsWith(QLatin1String("a=rtpmap:"))) {
      out.last().rtpmaps << line.mid(9);
    } else if (!out.isEmpty() && line.startsWith(QLatin1String("a=fmtp:"))) {
      out.last().fmtps << line.mid(7);
    } else if (!out.isEmpty() && line == QLatin1String("a=bundle-only")) {
      out.last().bundleOnly = true;
    }
  }
  return out;
}

// Every codec line of the description in its RFC form, one accepted line per kind of media.
void expectStandardCodecLines(const QString& sdp, bool video) {
  SCOPED_TRACE(sdp.toStdString());
  const QList<Section> sections = sectionsOf(sdp);
  ASSERT_EQ(sections.size(), video ? 2 : 1);
  static const QRegularExpression opus(QStringLiteral("^(\\d+) opus/48000/2$"));
  static const QRegularExpression vp8(QStringLiteral("^(\\d+) VP8/90000$"));
  static const QRegularExpression fmtp(QStringLiteral("^(\\d+) [a-z-]+=[^;\\s]+(;\\s?[a-z-]+=[^;\\s]+)*$"));
  for (const Section& s : sections) {
    SCOPED_TRACE(s.kind.toStdString());
    ASSERT_TRUE(s.kind == QLatin1String("audio") || (video && s.kind == QLatin1String("video")));
    EXPECT_TRUE(s.port > 0 || s.bundleOnly) << "a rejected line";
    ASSERT_FALSE(s.rtpmaps.isEmpty());
    for (const QString& map : s.rtpmaps) {
      const QRegularExpressionMatch m = (s.kind == QLatin1String("audio") ? opus : vp8).match(map);
      ASSERT_TRUE(m.hasMatch()) << map.toStdString();
      EXPECT_TRUE(s.formats.contains(m.captured(1))) << map.toStdString();
    }
    for (const QString& f : s.fmtps) EXPECT_TRUE(fmtp.match(f).hasMatch()) << f.toStdString();
  }
}

// An offer as a current browser writes it: more codecs than the panel speaks, other payload
// numbers, opus parameters and retransmission.
QString browserOffer(bool video) {
  QString sdp = QStringLiteral(
      "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
      "a=group:BUNDLE %1\r\na=extmap-allow-mixed\r\na=msid-semantic: WMS s1\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 109 63 9 0 8 13 110\r\nc=IN IP4 0.0.0.0\r\na=rtcp:9 IN IP4 0.0.0.0\r\n"
      "a=ice-ufrag:8hhY\r\na=ice-pwd:asd88fgpdd777uzjYhagZg1234\r\na=ice-options:trickle\r\n"
      "a=fingerprint:sha-256 6B:8B:F0:65:5F:78:E2:51:3B:AC:6F:F3:3F:46:1B:35:DC:B8:5F:64:1A:24:C2:43:F0:A1:58:D0:A1:2C:19:08\r\n"
      "a=setup:actpass\r\na=mid:0\r\na=sendrecv\r\na=msid:s1 a1\r\na=rtcp-mux\r\n"
      "a=rtpmap:109 opus/48000/2\r\na=rtcp-fb:109 transport-cc\r\na=fmtp:109 minptime=10;useinbandfec=1\r\n"
      "a=rtpmap:63 red/48000/2\r\na=fmtp:63 109/109\r\na=rtpmap:9 G722/8000\r\na=rtpmap:0 PCMU/8000\r\n"
      "a=rtpmap:8 PCMA/8000\r\na=rtpmap:13 CN/8000\r\na=rtpmap:110 telephone-event/48000\r\n"
      "a=ssrc:1001 cname:peer\r\n")
                    .arg(video ? QStringLiteral("0 1") : QStringLiteral("0"));
  if (video) {
    sdp += QStringLiteral(
        "m=video 9 UDP/TLS/RTP/SAVPF 120 124\r\nc=IN IP4 0.0.0.0\r\na=rtcp:9 IN IP4 0.0.0.0\r\n"
        "a=ice-ufrag:8hhY\r\na=ice-pwd:asd88fgpdd777uzjYhagZg1234\r\na=ice-options:trickle\r\n"
        "a=fingerprint:sha-256 6B:8B:F0:65:5F:78:E2:51:3B:AC:6F:F3:3F:46:1B:35:DC:B8:5F:64:1A:24:C2:43:F0:A1:58:D0:A1:2C:19:08\r\n"
        "a=setup:actpass\r\na=mid:1\r\na=sendrecv\r\na=msid:s1 v1\r\na=rtcp-mux\r\na=rtcp-rsize\r\n"
        "a=rtpmap:120 VP8/90000\r\na=rtcp-fb:120 goog-remb\r\na=rtcp-fb:120 transport-cc\r\na=rtcp-fb:120 ccm fir\r\n"
        "a=rtcp-fb:120 nack\r\na=rtcp-fb:120 nack pli\r\na=rtpmap:124 rtx/90000\r\na=fmtp:124 apt=120\r\n"
        "a=ssrc-group:FID 2001 2002\r\na=ssrc:2001 cname:peer\r\na=ssrc:2002 cname:peer\r\n");
  }
  return sdp;
}

// A session with live test sources and a peer, its ICE on loopback only.
std::unique_ptr<GstCallMediaSession> sessionWithPeer(bool video) {
  GstCallMediaOptions options;
  options.localAddresses = {QStringLiteral("127.0.0.1")};
  options.testSources = true;
  auto session = std::make_unique<GstCallMediaSession>(options);
  runTask(session->openMedia(video));
  session->createPeer(QJsonObject{{QStringLiteral("iceServers"), QJsonArray{QJsonObject{{QStringLiteral("urls"), QStringLiteral("stun:127.0.0.1:3478")}}}}});
  return session;
}

TEST(CallSdp, OffersAndAnswersOfAudioAndVideoCallsWriteTheCodecsInTheirRfcForms) {
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video" : "audio");
    auto offerer = sessionWithPeer(video);
    const QString offer = runTask(offerer->createOffer());
    expectStandardCodecLines(offer, video);

    auto answerer = sessionWithPeer(video);
    runTask(answerer->setRemoteDescription(QStringLiteral("offer"), offer));
    const QString answer = runTask(answerer->createAnswer());
    expectStandardCodecLines(answer, video);
    runTask(offerer->setRemoteDescription(QStringLiteral("answer"), answer));

    auto browserFacing = sessionWithPeer(video);
    runTask(browserFacing->setRemoteDescription(QStringLiteral("offer"), browserOffer(video)));
    const QString toBrowser = runTask(browserFacing->createAnswer());
    expectStandardCodecLines(toBrowser, video);
    // The answer keeps the browser's payload numbers.
    EXPECT_TRUE(toBrowser.contains(QLatin1String("a=rtpmap:109 opus/48000/2")));
    if (video) {
      EXPECT_TRUE(toBrowser.contains(QLatin1String("a=rtpmap:120 VP8/90000")));
    }
  }
}

QCoro::Task<void> offerInto(GstCallMediaSession* session, bool* finished, std::string* error) {
  try {
    co_await session->createOffer();
  } catch (const std::exception& e) {
    *error = e.what();
  }
  *finished = true;
}

// Deleting the session while webrtcbin still owes an offer ends the waiting coroutine at once
// (with an error) instead of leaving its frame suspended forever.
TEST(CallSdp, ASessionDeletedWhileAnOfferIsOwedEndsItsWaiter) {
  auto session = sessionWithPeer(false);
  bool finished = false;
  std::string error;
  auto waiting = offerInto(session.get(), &finished, &error);
  ASSERT_FALSE(finished) << "the offer is answered on a later turn";
  session.reset();
  EXPECT_TRUE(finished);
  EXPECT_EQ(error, "webrtcbin gave no description");
  // The reply that webrtcbin still posts finds nobody.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(CallSdp, ARefusedRemoteDescriptionThrowsWithWebrtcbinsReason) {
  auto session = sessionWithPeer(false);
  // An answer with no offer of ours to answer.
  try {
    runTask(session->setRemoteDescription(QStringLiteral("answer"), browserOffer(false)));
    FAIL() << "the answer was taken";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String("the remote description was refused: "))) << e.what();
  }
}

}  // namespace
}  // namespace brivel::test
