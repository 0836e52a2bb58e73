// The media session on GStreamer: a fresh pipeline with webrtcbin for each peer connection, opus
// audio and VP8 video, candidates trickled both ways. GStreamer's callbacks come on its own
// threads and reach this object only as queued invocations (the bus through a sync handler: no
// GLib main loop is assumed).
#pragma once

#include "app/features/consultation/data/call_devices.h"
#include "app/features/consultation/data/call_media_session.h"

#include <QStringList>

#include <atomic>
#include <memory>

typedef struct _GstElement GstElement;

namespace brivel {

// gst_init once per process.
void ensureGStreamer();

struct GstCallMediaOptions {
  // ICE gathers only on these addresses when given (libnice leaves out loopback otherwise).
  QStringList localAddresses;
  // Relay candidates only (ICE transport policy "relay").
  bool forceRelay = false;
  // Live test sources instead of the microphone and the camera, or instead of the camera only.
  bool testSources = false;
  bool testVideo = false;

  // The options of the environment: BRIVEL_CALL_LOCAL_ADDRESSES (comma-separated),
  // BRIVEL_CALL_FORCE_RELAY=1, BRIVEL_CALL_TEST_SOURCES=1 (both) or =video (the camera only).
  static GstCallMediaOptions fromEnvironment();
};

// The webrtcbin properties of an ICE configuration {"iceServers": [...]}: the first STUN URL as
// "stun://host:port", TURN URLs as "turn://user:password@host:port" with the credentials
// percent-escaped (the first is the turn-server property, the rest go to add-turn-server).
struct GstIceServers {
  QString stunServer;
  QStringList turnServers;
};
GstIceServers gstIceServers(const QJsonObject& iceConfiguration);

class GstCallMediaSession final : public CallMediaSession {
  Q_OBJECT

 public:
  explicit GstCallMediaSession(GstCallMediaOptions options = GstCallMediaOptions::fromEnvironment(), QObject* parent = nullptr);
  ~GstCallMediaSession() override;

  QCoro::Task<void> openMedia(bool video) override;
  bool hasVideoTrack() const override { return video_; }
  void setAudioEnabled(bool enabled) override;
  void setVideoEnabled(bool enabled) override;
  QCoro::Task<void> switchCamera() override;
  // Routes the peer's audio to the loudspeaker's output or the default one (CallDevices::output);
  // a playing call moves its stream over.
  void setSpeaker(bool on) override;
  void stopMedia() override;

  bool hasPeer() const override { return pipeline_ != nullptr; }
  void createPeer(const QJsonObject& iceConfiguration) override;
  void closePeer() override;
  QCoro::Task<QString> createOffer() override;
  QCoro::Task<QString> createAnswer() override;
  QCoro::Task<void> setRemoteDescription(const QString& type, const QString& sdp) override;
  QCoro::Task<void> addIceCandidate(const QString& candidate, std::optional<QString> sdpMid, std::optional<int> sdpMLineIndex) override;

  // RTP packets count before any decoder, so a dead peer is told from a quiet one.
  qint64 packetsReceived() const override { return counters_->packets.load(); }
  qint64 audioBuffersReceived() const override { return counters_->audioBuffers.load(); }
  qint64 videoFramesReceived() const override { return counters_->videoFrames.load(); }
  int audioLevel() const override { return counters_->audioLevel.load(); }
  // The output element the peer's audio plays on ("autoaudiosink" when no device is known).
  QString audioOutput() const;
  // The type ("host", "srflx", "relay", …) of the local candidate of the selected pair; empty
  // before one is selected.
  QCoro::Task<QString> selectedCandidateType();

  struct Counters {
    std::atomic<qint64> audioBuffers{0};
    std::atomic<qint64> videoFrames{0};
    std::atomic<qint64> packets{0};
    std::atomic<int> audioLevel{0};
  };

 private:
  class Promise;
  void startPreview();
  QString cameraElement() const;
  void stopPreview();
  QCoro::Task<QString> describe(bool offer);
  void reportState(CallPeerState state);

  GstCallMediaOptions options_;
  bool video_ = false;
  bool gone_ = false;  // set first in the destructor, for the promises it settles
  bool audioEnabled_ = true;
  bool videoEnabled_ = true;
  bool speaker_ = false;
  int pattern_ = 0;
  CallDevices devices_;
  std::optional<CallDevices::Device> microphone_;
  std::optional<CallDevices::Device> camera_;
  GstElement* preview_ = nullptr;   // local video before a peer exists
  GstElement* pipeline_ = nullptr;  // capture, encoders, webrtcbin and the receive branches
  GstElement* webrtc_ = nullptr;
  std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
  // Cleared when the pipeline goes, so late callbacks of its threads find no receiver.
  std::shared_ptr<std::atomic<bool>> live_;
};

}  // namespace brivel
