// The module brivel_map_web: the map surface as a web view showing the map page (web/map) with
// maplibre-gl and the pmtiles protocol, linked to the application over a web channel. Only this
// module links the web engine.
#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTimer>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/core/map/presentation/brivel_map_surface.h"

namespace brivel {
namespace {

// The object the page sees as channel.objects.bridge.
class MapBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  Q_INVOKABLE void post(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (!message.isEmpty()) Q_EMIT received(message);
  }

 Q_SIGNALS:
  // To the page.
  void message(const QString& text);
  // From the page.
  void received(const QJsonObject& message);
};

// Every surface's page shares one private profile: nothing of the map is written to disk.
QWebEngineProfile* mapProfile() {
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  }
  return profile;
}

// The web view draws through a child that asks to be composed above every sibling widget, which
// would hide the zoom buttons, the pickers' pins and panels laid over the map. Without the flag
// the child punches a hole into the window's backing store instead, and widgets above it show.
class StackBelowOverlays : public QObject {
 public:
  using QObject::QObject;

  static void apply(QWidget* w) {
    if (!w->testAttribute(Qt::WA_AlwaysStackOnTop)) return;
    w->setAttribute(Qt::WA_AlwaysStackOnTop, false);
    // The hole is made when the window repaints that area, after the flag has changed.
    QTimer::singleShot(0, w, [w] { w->window()->update(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished) {
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) apply(child);
    }
    return QObject::eventFilter(watched, event);
  }
};

class WebMapSurface final : public BrivelMapSurface {
 public:
  explicit WebMapSurface(QWidget* parent) : view_(new QWebEngineView(parent)) {
    auto* page = new QWebEnginePage(mapProfile(), view_);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, true);
    settings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
    // The page is a local document that reads the tile archive from the web-app host.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    page->setBackgroundColor(Qt::transparent);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->installEventFilter(new StackBelowOverlays(view_));

    bridge_ = new MapBridge(view_);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("bridge"), bridge_);
    page->setWebChannel(channel);
    QObject::connect(bridge_, &MapBridge::received, view_, [this](const QJsonObject& m) { onPage(m); });
    // A page that does not load would never report; the view shows its failure instead.
    loaded_ = QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) {
      if (!ok && handler_) handler_(QJsonObject{{QStringLiteral("type"), QStringLiteral("failed")}, {QStringLiteral("message"), QStringLiteral("page")}});
    });
    view_->load(QUrl(QStringLiteral("qrc:/brivel_map/index.html")));
  }

  ~WebMapSurface() override {
    QObject::disconnect(loaded_);
    if (view_) bridge_->disconnect();
  }

  QWidget* widget() override { return view_; }

  void send(const QJsonObject& command) override {
    const QString text = QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
    if (!ready_) {
      queue_.append(text);
      return;
    }
    Q_EMIT bridge_->message(text);
  }

  void setMessageHandler(MessageHandler handler) override { handler_ = std::move(handler); }

 private:
  void onPage(const QJsonObject& message) {
    if (message.value(QLatin1String("type")).toString() == QLatin1String("ready") && !ready_) {
      ready_ = true;
      for (QWidget* child : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) StackBelowOverlays::apply(child);
      for (const QString& text : std::as_const(queue_)) Q_EMIT bridge_->message(text);
      queue_.clear();
    }
    if (handler_) handler_(message);
  }

  QPointer<QWebEngineView> view_;
  MapBridge* bridge_ = nullptr;
  bool ready_ = false;
  QMetaObject::Connection loaded_;
  QList<QString> queue_;
  MessageHandler handler_;
};

}  // namespace
}  // namespace brivel

extern "C" Q_DECL_EXPORT brivel::BrivelMapSurface* brivel_create_map_surface(QWidget* parent) {
  return new brivel::WebMapSurface(parent);
}

#include "web_map_surface.moc"
