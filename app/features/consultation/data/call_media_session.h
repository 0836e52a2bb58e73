// What a call needs of the media stack, blind to the back end: local capture with enable flags,
// one peer connection at a time (offer, answer, candidates, connection state), frames for the
// two renderers and the loudspeaker request. GstCallMediaSession is the real one; every start
// of a call makes a new session.
#pragma once

#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

namespace brivel {

enum class CallPeerState { New, Connecting, Connected, Disconnected, Failed, Closed };

// The latest frame of one side, painted by the call screen.
class CallVideoRenderer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  const QImage& frame() const { return frame_; }
  bool hasFrame() const { return !frame_.isNull(); }
  void setFrame(const QImage& frame) {
    frame_ = frame;
    Q_EMIT frameChanged();
  }
  void clear() {
    if (frame_.isNull()) return;
    frame_ = QImage();
    Q_EMIT frameChanged();
  }

 Q_SIGNALS:
  void frameChanged();

 private:
  QImage frame_;
};

class CallMediaSession : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Captures the microphone, and the front camera for video; throws when it cannot.
  virtual QCoro::Task<void> openMedia(bool video) = 0;
  virtual bool hasVideoTrack() const = 0;
  virtual void setAudioEnabled(bool enabled) = 0;
  virtual void setVideoEnabled(bool enabled) = 0;
  virtual QCoro::Task<void> switchCamera() = 0;
  // Asks for the loudspeaker route; a no-op where there is one output.
  virtual void setSpeaker(bool on) = 0;
  // Stops the local tracks and releases the devices.
  virtual void stopMedia() = 0;

  virtual bool hasPeer() const = 0;
  // A new peer connection with the local tracks, configured with {"iceServers": [...]}.
  virtual void createPeer(const QJsonObject& iceConfiguration) = 0;
  virtual void closePeer() = 0;
  // Each sets the created description as the local one and returns its SDP.
  virtual QCoro::Task<QString> createOffer() = 0;
  virtual QCoro::Task<QString> createAnswer() = 0;
  virtual QCoro::Task<void> setRemoteDescription(const QString& type, const QString& sdp) = 0;
  virtual QCoro::Task<void> addIceCandidate(const QString& candidate, std::optional<QString> sdpMid,
                                            std::optional<int> sdpMLineIndex) = 0;
  // What came from the other side since the peer was created: packets of any media (negative
  // when not known), decoded audio buffers, video frames, and the level of the latest audio
  // buffer (RMS in thousandths of full scale).
  virtual qint64 packetsReceived() const { return -1; }
  virtual qint64 audioBuffersReceived() const { return 0; }
  virtual qint64 videoFramesReceived() const { return 0; }
  virtual int audioLevel() const { return 0; }

 Q_SIGNALS:
  // `sdpMid` is null when none.
  void localCandidate(const QString& candidate, const QString& sdpMid, int sdpMLineIndex);
  void remoteStream();
  void peerStateChanged(brivel::CallPeerState state);
  void localFrame(const QImage& frame);
  void remoteFrame(const QImage& frame);
};

}  // namespace brivel
