// The Linux desktop notifier against a notification server that this test serves on the session
// bus from a connection of its own: what Notify receives, and how the server's signals become
// clicks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QVariantMap>

#include "app/core/notifications/brivel_notification_service.h"
#include "app/core/platform/desktop_notifier.h"
#include "tests/core/notifications/notification_fixture.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// Stands in for the desktop's notification server. The class info sets the interface name under
// which the slots are exported, and QDBusContext lets a slot answer its caller with a D-Bus error.
class RecordingNotificationServer : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    QString appName;
    uint replacesId;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
  };
  QList<Call> calls;
  // Holds the last id given out, not the next one, because Notify increments before returning: the
  // first new toast gets 41.
  uint nextId = 40;
  bool refuse = false;

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout) {
    // sendErrorReply makes the error the answer to the call, so the 0 returned after it never
    // reaches the caller. A refused toast is not recorded.
    if (refuse) {
      sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Refused"), QStringLiteral("refused by the test"));
      return 0;
    }
    calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
    // A replacement keeps its id, as the notification specification demands, and leaves nextId
    // unchanged.
    return replacesId != 0 ? replacesId : ++nextId;
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

// The recording server on a session-bus connection of its own, so every call crosses the bus as
// a real one does.
class NotificationServerOnBus {
 public:
  static constexpr char kConnection[] = "brivel-notification-test-server";

  // Why it cannot run here, or nothing when it runs.
  std::optional<QString> start() {
    // Each failed check returns a text that the fixtures use as the reason for skipping, so
    // machines without a usable session bus do not report failures.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return QStringLiteral("no D-Bus session bus (run under dbus-run-session)");
    if (!QDBusConnection::sessionBus().isConnected()) return QStringLiteral("the D-Bus session bus does not answer");
    // A named connection is separate from the shared sessionBus() that the notifier uses, which
    // makes server and client two peers on the bus.
    bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kConnection));
    // The process id keeps test programs running at the same time from claiming the same service
    // name.
    service_ = QStringLiteral("pet.brivel.test.Notifications%1").arg(QCoreApplication::applicationPid());
    if (!bus_.isConnected() || !bus_.registerService(service_) ||
        !bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder, QDBusConnection::ExportAllSlots))
      return QStringLiteral("cannot serve a notification server on the session bus");
    // Set only after every registration succeeded; the destructor undoes nothing without it.
    running_ = true;
    return std::nullopt;
  }
  ~NotificationServerOnBus() {
    if (!running_) return;
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    bus_.unregisterService(service_);
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnection));
  }

  const QString& service() const { return service_; }
  // ASSERT_TRUE needs a void function and leaves only this helper, so a caller continues after a
  // failed send.
  void emitSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"), name);
    signal.setArguments(arguments);
    ASSERT_TRUE(bus_.send(signal));
  }

  // The destructor body takes this object off the bus before the member itself is destroyed.
  RecordingNotificationServer recorder;

 private:
  // An unconnected placeholder until start() replaces it, as QDBusConnection has no default
  // constructor.
  QDBusConnection bus_{QString()};
  QString service_;
  bool running_ = false;
};

class FreedesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = server_.start()) GTEST_SKIP() << missing->toStdString();
    client_ = QDBusConnection::sessionBus();
    // The notifier is pointed at the test's own service name, so no toast reaches the real
    // desktop.
    notifier_ = std::make_unique<FreedesktopNotifier>(client_, server_.service());
    QObject::connect(notifier_.get(), &DesktopNotifier::activated, [this](const QString& payload) { clicks_.append(payload); });
    DesktopNotifierSettings settings;
    settings.appName = QStringLiteral("بریول");
    runTask(notifier_->initialize(settings));
  }

  void emitSignal(const QString& name, const QVariantList& arguments) { server_.emitSignal(name, arguments); }
  // Returns the server's id of the toast only when the toast is new. After a replacement nextId
  // still holds the id of the latest new toast.
  uint show(int id, const QString& title, std::optional<QString> payload) {
    DesktopToast toast(id, title, QStringLiteral("متن ") + title, std::move(payload));
    runTask(notifier_->show(toast));
    return recorder_.nextId;
  }

  NotificationServerOnBus server_;
  // Bound to a member of server_, so server_ has to be declared first.
  RecordingNotificationServer& recorder_ = server_.recorder;
  QDBusConnection client_{QString()};
  std::unique_ptr<FreedesktopNotifier> notifier_;
  QStringList clicks_;
};

TEST_F(FreedesktopNotifierTest, ToastIsSilentWithTitleBodyAndTheDefaultAction) {
  show(7, QStringLiteral("سفارش"), QStringLiteral("{}"));
  ASSERT_EQ(recorder_.calls.size(), 1);
  const auto& call = recorder_.calls[0];
  EXPECT_EQ(call.appName, QStringLiteral("بریول"));
  EXPECT_EQ(call.replacesId, 0u);
  EXPECT_EQ(call.summary, QStringLiteral("سفارش"));
  EXPECT_EQ(call.body, QStringLiteral("متن سفارش"));
  // Notify takes actions as pairs of key and label, so a single action fills two entries.
  ASSERT_GE(call.actions.size(), 2);
  EXPECT_EQ(call.actions[0], QStringLiteral("default"));
  EXPECT_EQ(call.hints.value(QStringLiteral("suppress-sound")), QVariant(true));
  EXPECT_FALSE(call.hints.contains(QStringLiteral("sound-file")));
  EXPECT_FALSE(call.hints.contains(QStringLiteral("sound-name")));
  // In the notification specification -1 leaves the display time to the server.
  EXPECT_EQ(call.timeout, -1);
}

// Toast 7 gets server id 41 and toast 8 gets 42; showing 7 again must send 41 as the id to
// replace, not the latest one.
TEST_F(FreedesktopNotifierTest, SameToastIdReplacesTheEarlierToast) {
  const uint first = show(7, QStringLiteral("یک"), std::nullopt);
  show(8, QStringLiteral("دو"), std::nullopt);
  show(7, QStringLiteral("یک دوباره"), std::nullopt);
  ASSERT_EQ(recorder_.calls.size(), 3);
  EXPECT_EQ(recorder_.calls[1].replacesId, 0u);
  EXPECT_EQ(recorder_.calls[2].replacesId, first);
}

TEST_F(FreedesktopNotifierTest, ClickOnOneOfOurToastsReportsItsPayload) {
  const uint ours = show(7, QStringLiteral("یک"), QStringLiteral(R"({"route":"/order/5"})"));
  const uint bare = show(9, QStringLiteral("دو"), std::nullopt);

  // Sent ahead of our own click on the same connection, so it arrives first: had it been reported,
  // clicks_[0] would not be our payload.
  emitSignal(QStringLiteral("ActionInvoked"), {ours + 100, QStringLiteral("default")});  // another application's toast
  emitSignal(QStringLiteral("ActionInvoked"), {ours, QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return clicks_.size() == 1; }));
  EXPECT_EQ(clicks_[0], QStringLiteral(R"({"route":"/order/5"})"));

  emitSignal(QStringLiteral("ActionInvoked"), {bare, QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return clicks_.size() == 2; }));
  // A toast without a payload still reports its click, as an empty string.
  EXPECT_EQ(clicks_[1], QString());

  // A closed toast is forgotten: a late click on its id is not ours any more.
  emitSignal(QStringLiteral("NotificationClosed"), {ours, 2u});
  emitSignal(QStringLiteral("ActionInvoked"), {ours, QStringLiteral("default")});
  // This click marks the end of the sequence: once it arrives, the one on the closed toast has
  // been handled. Had that been reported, clicks_[2] would hold its route instead of an empty
  // string.
  emitSignal(QStringLiteral("ActionInvoked"), {bare, QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return clicks_.size() == 3; }));
  EXPECT_EQ(clicks_[2], QString());
  EXPECT_EQ(notifier_->launchPayload(), std::nullopt);
}

TEST_F(FreedesktopNotifierTest, RefusedToastOrMissingServiceFailsTheShow) {
  recorder_.refuse = true;
  DesktopToast toast(1, QStringLiteral("x"), {}, std::nullopt);
  EXPECT_THROW(runTask(notifier_->show(toast)), DesktopNotifierError);

  // Setting up succeeds although nobody owns the service name; the error appears only when a toast
  // is shown.
  FreedesktopNotifier nobody(client_, QStringLiteral("pet.brivel.test.NoSuchService"));
  runTask(nobody.initialize({}));
  EXPECT_THROW(runTask(nobody.show(toast)), DesktopNotifierError);
}

// The whole way: a notification added on the back end becomes a toast on the desktop's
// notification server, and its click there marks it read and publishes its route.
class DesktopToastThroughTheBusTest : public test::NotificationFixture {
 protected:
  // The base fixture comes first because the service is built from its HTTP client, tokens,
  // storage, channel and clock.
  void SetUp() override {
    NotificationFixture::SetUp();
    if (const auto missing = server_.start()) GTEST_SKIP() << missing->toStdString();
    notifier_ = std::make_unique<FreedesktopNotifier>(QDBusConnection::sessionBus(), server_.service());
    service_ = std::make_unique<BrivelNotificationService>(*notifier_, http(), *tokens_, *secure_, preferences_, *channel_, clock_);
    QObject::connect(service_.get(), &BrivelNotificationService::routes, [this](const QString& route) { routes_.append(route); });
  }
  // Destruction runs against the order of construction: the service refers to the notifier and to
  // parts of the base fixture, so it goes first. This also runs after a skip, when both pointers
  // are empty and reset does nothing.
  void TearDown() override {
    settle();
    service_.reset();
    notifier_.reset();
    NotificationFixture::TearDown();
  }

  NotificationServerOnBus server_;
  std::unique_ptr<FreedesktopNotifier> notifier_;
  std::unique_ptr<BrivelNotificationService> service_;
  QStringList routes_;
};

TEST_F(DesktopToastThroughTheBusTest, NotificationFromTheBackEndIsShownAndItsClickOpensIt) {
  signInAs(QStringLiteral("seller"));
  runTask(service_->bootstrapInstance());
  ASSERT_TRUE(runTask(service_->initialize()));
  const qint64 id = arrive(QStringLiteral("seller"), QStringLiteral("سفارش تازه"), QStringLiteral("/order/9100"));

  runTask(service_->pollNow());
  ASSERT_EQ(server_.recorder.calls.size(), 1);
  EXPECT_EQ(server_.recorder.calls[0].appName, QStringLiteral("بریول"));
  EXPECT_EQ(server_.recorder.calls[0].summary, QStringLiteral("سفارش تازه"));
  // The toast itself asks the desktop for silence, so the sound is requested once through the
  // application's host.
  EXPECT_EQ(host_.soundRequests(), 1);

  // Exactly one toast has been shown, so nextId is its id.
  server_.emitSignal(QStringLiteral("ActionInvoked"), {server_.recorder.nextId, QStringLiteral("default")});
  ASSERT_TRUE(waitUntil([&] { return !routes_.isEmpty(); }));
  EXPECT_EQ(routes_, QStringList{QStringLiteral("/order/9100")});
  // The read request is waited for separately, since the route may be published before the back
  // end has received it.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", test::kInbox + QStringLiteral("/%1/read").arg(id)) == 1; }));
}

// A name that was never connected gives a disconnected QDBusConnection. Unlike a missing service,
// this already fails in initialize.
TEST(FreedesktopNotifierWithoutBus, SetUpFailsWithoutABus) {
  FreedesktopNotifier notifier(QDBusConnection(QStringLiteral("brivel-no-such-connection")));
  EXPECT_THROW(runTask(notifier.initialize({})), DesktopNotifierError);
}

}  // namespace
}  // namespace brivel

#include "freedesktop_notifier_test.moc"
