// The one engine of in-app audio and video calls: local media, one peer connection, and the
// offer, answer and candidate exchange through the call hub. Each start makes its own hub
// connection and media session, so events of an earlier start never reach a later one.
#pragma once

#include "app/core/hub/hub_connection.h"
#include "app/features/consultation/data/call_media_session.h"
#include "app/features/consultation/data/call_signal_readers.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brivel {

class HttpClient;
class Timer;
class TimerSource;
class Wake;
struct HubConnectionOptions;

enum class ConsultationCallState { idle, requestingMedia, joining, waiting, connecting, connected, ended, failed };

// Not idle, ended or failed.
bool isCallActive(ConsultationCallState state);

enum class ConsultationCallKind { session, centreReserve, coachReserve, clinicReserve };

struct ConsultationCallIds {
  std::optional<qint64> sessionId;
  std::optional<qint64> reserveId;
  std::optional<qint64> coachReserveId;
  std::optional<qint64> clinicReserveId;
};

// What a controller is built on; every unset member is the process's own.
struct ConsultationCallDeps {
  HttpClient* http = nullptr;                          // DioClient::instance()
  std::function<QCoro::Task<QString>()> accessToken;   // TokenStorage::instance(), "" signed out
  QUrl apiBase;                                        // AppConfig::apiBaseUrl()
  std::function<HubConnection*(const HubConnectionOptions&)> hubFactory;  // SignalRHubConnection
  std::function<CallMediaSession*()> mediaFactory;     // the media module's GstCallMediaSession
  TimerSource* timers = nullptr;                       // TimerSource::system()
  TimerSource* hubTimers = nullptr;                    // the hub client's own waits; `timers`
  QString fallbackStunUrl;                             // callFallbackStunUrl()
};

// Sessions of the machine's media stack (GStreamer, in the module of call_media_module.h).
std::function<CallMediaSession*()> defaultCallMediaFactory();

// The public STUN server used when the back end offers none: a build setting, overridden by
// the environment variable BRIVEL_CALL_FALLBACK_STUN_URL.
QString callFallbackStunUrl();

class ConsultationCallController : public QObject {
  Q_OBJECT

 public:
  static inline const QString kMediaRefusedVideo = QStringLiteral("دسترسی به میکروفون و دوربین داده نشد. از تنظیمات دستگاه فعال کنید.");
  static inline const QString kMediaRefusedAudio = QStringLiteral("دسترسی به میکروفون داده نشد. از تنظیمات دستگاه فعال کنید.");
  static inline const QString kHubFailed = QStringLiteral("اتصال به سرور تماس برقرار نشد.");
  static inline const QString kNoAnswer = QStringLiteral("مشتری پاسخی نداد. دوباره تماس بگیرید.");
  static inline const QString kNotJoinedYet = QStringLiteral("مشتری هنوز وارد تماس نشده؛ بعداً دوباره وارد شوید.");
  static inline const QString kPeerFailed = QStringLiteral("برقراری تماس انجام نشد.");
  static inline const QString kBadSignal = QStringLiteral("پیام تماس نامعتبر بود.");
  static inline const QString kSendFailed = QStringLiteral("ارسال پیام تماس انجام نشد.");
  static inline const QString kIceFailed = QStringLiteral("ارتباط تماس برقرار نشد. اینترنت را بررسی کنید.");
  static inline const QString kHubLost = QStringLiteral("اتصال تماس قطع شد.");
  static inline const QString kCallError = QStringLiteral("خطا در برقراری تماس.");

  // The hub client's reconnection waits and the start's own retry waits.
  static const QList<std::chrono::milliseconds>& reconnectSchedule();
  static const QList<std::chrono::milliseconds>& startRetryWaits();

  ConsultationCallController(bool video, ConsultationCallIds ids, ConsultationCallDeps deps = {}, QObject* parent = nullptr);
  ~ConsultationCallController() override;

  ConsultationCallKind kind() const { return kind_; }
  qint64 joinId() const { return joinId_; }
  qint64 signalKey() const { return kind_ == ConsultationCallKind::session ? -joinId_ : joinId_; }
  QString joinMethod() const;
  QString signalMethod() const;
  std::chrono::milliseconds waitingTimeout() const;
  // How long the peer connection may take to connect after "callConnected" before the call fails.
  static constexpr std::chrono::milliseconds kConnectingLimit{30000};
  // A connected call with nothing from the other side for this long has lost its peer.
  static constexpr std::chrono::milliseconds kSilenceLimit{5000};

  bool video() const { return video_; }
  ConsultationCallState state() const { return state_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  bool muted() const { return muted_; }
  bool cameraOff() const { return cameraOff_; }
  bool speakerOn() const { return speakerOn_; }
  CallVideoRenderer* localRenderer() const { return localRenderer_; }
  CallVideoRenderer* remoteRenderer() const { return remoteRenderer_; }

  QCoro::Task<void> start();
  QCoro::Task<void> hangUp();
  void toggleMute();
  void toggleCamera();
  QCoro::Task<void> switchCamera();
  QCoro::Task<void> toggleSpeaker();
  void dispose();
  bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  using Candidate = CallCandidate;

  QCoro::Task<QJsonObject> loadIceServers();
  QCoro::Task<void> startWithRetry(HubConnection* hub, quint64 generation);
  QCoro::Task<bool> sleep(std::chrono::milliseconds wait);
  void registerHandlers(HubConnection* hub);
  void onWaiting();
  QCoro::Task<void> onWaitingTimeout();
  QCoro::Task<void> onConnected(bool offerer);
  QCoro::Task<void> onSignal(QString type, QString payload);
  void ensurePeer();
  QCoro::Task<void> flushIce();
  QCoro::Task<void> send(QString type, QString payload);
  QCoro::Task<bool> waitConnected();
  QCoro::Task<void> endOnServer();
  QCoro::Task<void> finish();
  QCoro::Task<void> fail(QString text);
  QCoro::Task<void> cleanup();
  void speaker(bool on);
  void setState(ConsultationCallState state);
  void notify();
  void watchMedia();

  const bool video_;
  ConsultationCallKind kind_;
  qint64 joinId_ = 0;
  ConsultationCallDeps deps_;
  TimerSource& timers_;

  ConsultationCallState state_ = ConsultationCallState::idle;
  std::optional<QString> errorMessage_;
  bool muted_ = false;
  bool cameraOff_ = false;
  bool speakerOn_ = false;
  CallVideoRenderer* localRenderer_;
  CallVideoRenderer* remoteRenderer_;

  HubConnection* hub_ = nullptr;
  CallMediaSession* media_ = nullptr;
  std::optional<QJsonObject> ice_;
  QList<Candidate> pendingCandidates_;
  Timer* waitTimer_ = nullptr;
  Timer* connectTimer_ = nullptr;  // bounds the connecting state
  Timer* mediaWatch_ = nullptr;    // once a second while connected
  qint64 lastPackets_ = -1;
  std::chrono::milliseconds silentFor_{0};
  CallPeerState lastPeerState_ = CallPeerState::New;
  bool remoteDescriptionSet_ = false;
  bool closing_ = false;
  bool joined_ = false;
  bool renderersReady_ = false;
  bool disposed_ = false;
  bool dying_ = false;
  quint64 generation_ = 0;  // moves with every start and every clean-up
  QList<QPointer<Wake>> sleeps_;
};

// Lets a page go before its controller: a running call is hung up first (ended on the server),
// then the controller is disposed and deleted; an idle one goes at once. The controller must have
// no parent that dies with the page.
void releaseCallController(ConsultationCallController* controller);

}  // namespace brivel
