#include "tools/gallery/gallery_calls.h"

#include "app/core/network/http/http_client.h"
#include "app/core/theme/app_colors.h"
#include "app/features/consultation/presentation/widgets/consultation_call_view.h"

#include <QCoroTask>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace brivel::gallery {
namespace {

using namespace std::chrono_literals;

// Nothing is sent anywhere: invoke() answers null at once, and what a server would push is
// injected through event(). Targets are lower-cased both when registered and when fired, so their
// case does not matter. Registering the same target twice keeps only the later handler.
class DemoHub final : public HubConnection {
 public:
  void on(const QString& target, Handler handler) override { handlers.insert(target.toLower(), std::move(handler)); }
  QCoro::Task<void> start() override {
    up = true;
    co_return;
  }
  QCoro::Task<void> stop() override {
    up = false;
    co_return;
  }
  QCoro::Task<QJsonValue> invoke(const QString&, QJsonArray) override { co_return QJsonValue(QJsonValue::Null); }
  HubConnectionState state() const override { return up ? HubConnectionState::Connected : HubConnectionState::Disconnected; }
  void event(const QString& target, const QJsonArray& args = {}) {
    // An event whose target has no handler is dropped silently.
    if (const auto h = handlers.constFind(target.toLower()); h != handlers.constEnd()) (*h)(args);
  }
  QHash<QString, Handler> handlers;
  bool up = false;
};

QImage picture(QColor a, QColor b) {
  QImage image(320, 240, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 320, 240);
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.fillRect(image.rect(), g);
  p.setBrush(QColor(255, 255, 255, 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(160, 110), 54, 54);
  // The shape reaches y = 260, 20 below the 240 high image, so its lower rounded corners are cut
  // off and it meets the bottom edge flat.
  p.drawRoundedRect(QRectF(80, 170, 160, 90), 40, 40);
  return image;
}

class DemoMedia final : public CallMediaSession {
 public:
  bool refuse = false;
  QCoro::Task<void> openMedia(bool video) override {
    video_ = video;
    // The exception is stored in the task and rethrown where the caller awaits it. It comes before
    // the local frame, so a refused session shows no picture of its own.
    if (refuse) throw std::runtime_error("refused");
    if (video) Q_EMIT localFrame(picture(QColor(0x3A, 0x6E, 0xA5), QColor(0x1E, 0x2B, 0x3C)));
    co_return;
  }
  bool hasVideoTrack() const override { return video_; }
  void setAudioEnabled(bool) override {}
  void setVideoEnabled(bool) override {}
  QCoro::Task<void> switchCamera() override { co_return; }
  void setSpeaker(bool) override {}
  void stopMedia() override {}
  bool hasPeer() const override { return peer_; }
  void createPeer(const QJsonObject&) override { peer_ = true; }
  void closePeer() override { peer_ = false; }
  QCoro::Task<QString> createOffer() override { co_return QStringLiteral("v=0"); }
  QCoro::Task<QString> createAnswer() override { co_return QStringLiteral("v=0"); }
  QCoro::Task<void> setRemoteDescription(const QString&, const QString&) override { co_return; }
  QCoro::Task<void> addIceCandidate(const QString&, std::optional<QString>, std::optional<int>) override { co_return; }
  // Plays the remote side joining: the state change goes out first, then one still frame if the
  // media was opened with video. It relies on openMedia() having run, since that sets video_.
  void connectPeer() {
    Q_EMIT peerStateChanged(CallPeerState::Connected);
    if (video_) Q_EMIT remoteFrame(picture(QColor(0xC8, 0x7B, 0x4F), QColor(0x5A, 0x2E, 0x1C)));
  }

 private:
  bool video_ = false;
  bool peer_ = false;
};

// Owns the demo's controller and drives it into the state once shown.
class CallDemo : public QWidget {
 public:
  CallDemo(const QString& state, bool video) {
    http_ = std::make_unique<HttpClient>(HttpClientConfig{QUrl(QStringLiteral("http://127.0.0.1:9")), {}, 300ms, 300ms, 300ms});
    ConsultationCallDeps deps;
    deps.http = http_.get();
    deps.accessToken = []() -> QCoro::Task<QString> { co_return QString(); };
    deps.apiBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
    // The factories keep a QPointer to what they create, so drive() can reach the same objects the
    // controller uses, and the pointer turns null if one is deleted.
    deps.hubFactory = [this](const HubConnectionOptions&) -> HubConnection* { return hub_ = new DemoHub; };
    deps.mediaFactory = [this, state]() -> CallMediaSession* {
      media_ = new DemoMedia;
      // Set before the controller receives the session, so the very first openMedia() already
      // fails in the "failed" state.
      media_->refuse = state == QLatin1String("failed");
      return media_;
    };
    deps.fallbackStunUrl = QStringLiteral("stun:demo.invalid:3478");
    controller_ = new ConsultationCallController(video, ConsultationCallIds{57, {}, {}, {}}, deps, this);
    auto* view = new ConsultationCallView(controller_, QStringLiteral("مریم احمدی"), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    if (state == QLatin1String("expired")) view->setExpired(true);
    // These two states show the screen before any call, so the controller is never started for
    // them.
    if (state == QLatin1String("idle") || state == QLatin1String("expired")) return;
    // The returned task is dropped on purpose: a QCoro task starts running at once and carries on
    // by itself after its handle is gone.
    drive(state);
  }

 private:
  // The state is taken by value because the coroutine can outlive the constructor's argument.
  // "joining" and "failed" match no branch below, so they stay wherever start() left the
  // controller.
  QCoro::Task<void> drive(QString state) {
    QPointer self(this);
    co_await controller_->start();
    // The widget may be destroyed while start() is suspended, so self is tested before the member
    // hub_ is read.
    if (!self || !hub_) co_return;
    if (state == QLatin1String("waiting")) hub_->event(QStringLiteral("waitingForPeer"));
    if (state == QLatin1String("connecting") || state == QLatin1String("connected") || state == QLatin1String("muted")) {
      hub_->event(QStringLiteral("callConnected"), {false});
    }
    if (state == QLatin1String("connected") || state == QLatin1String("muted")) media_->connectPeer();
    if (state == QLatin1String("muted")) {
      controller_->toggleMute();
      controller_->toggleCamera();
    }
    if (state == QLatin1String("ended")) hub_->event(QStringLiteral("callEnded"));
  }

  std::unique_ptr<HttpClient> http_;
  ConsultationCallController* controller_;
  QPointer<DemoHub> hub_;
  QPointer<DemoMedia> media_;
};

// The accepted names. CallDemo does not check its state itself, so a new one must be added here as
// well as in drive().
const QStringList kStates{QStringLiteral("idle"),       QStringLiteral("expired"),   QStringLiteral("joining"),
                          QStringLiteral("waiting"),    QStringLiteral("connecting"), QStringLiteral("connected"),
                          QStringLiteral("muted"),      QStringLiteral("ended"),     QStringLiteral("failed")};

}  // namespace

QWidget* callViewDemo(const QString& state, bool video) {
  if (!kStates.contains(state)) return nullptr;
  return new CallDemo(state, video);
}

QList<GallerySection> callSections() {
  QList<GallerySection> sections;
  for (const bool video : {false, true}) {
    // The lambda copies the loop's flag because it runs later, when the gallery builds the
    // section.
    sections.append({video ? QStringLiteral("تماس تصویری") : QStringLiteral("تماس صوتی"), [video] {
                       auto* box = new QWidget;
                       auto* layout = new QVBoxLayout(box);
                       // Each name here must be in kStates: callViewDemo() returns null for
                       // others, and the result is used unchecked.
                       for (const char* state : {"idle", "waiting", "connected", "failed"}) {
                         QWidget* demo = callViewDemo(QLatin1String(state), video);
                         demo->setFixedSize(360, 300);
                         layout->addWidget(demo);
                       }
                       return box;
                     }});
  }
  return sections;
}

}  // namespace brivel::gallery
