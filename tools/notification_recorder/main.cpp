// brivel_notification_recorder: a desktop notification server for headless runs of the panel.
// It owns org.freedesktop.Notifications on the session bus, prints every notification it is
// asked to show as one JSON line on standard output, and plays the user's part from standard
// input: "click ID" sends ActionInvoked(ID, "default"), "close ID" NotificationClosed(ID, 2).
//
//   dbus-run-session -- sh -c 'brivel_notification_recorder < commands & brivel_provider_panel'
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

namespace {

// Used both as the bus name to own and as the interface of outgoing signals, so it must stay equal
// to the literal in Q_CLASSINFO below.
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

void printLine(const QJsonObject& line) {
  std::fprintf(stdout, "%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
  // Output to a pipe or file is buffered in blocks, so without the flush a reader would wait long
  // for a line.
  std::fflush(stdout);
}

// The public slots are the D-Bus methods: their names and parameter types form the signatures
// clients call, so renaming one or changing a type breaks the callers. The class info replaces the
// interface name Qt would otherwise derive from the class.
class Recorder : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  explicit Recorder(QDBusConnection bus) : bus_(std::move(bus)) {}

  void emitSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kService), name);
    signal.setArguments(arguments);
    bus_.send(signal);
  }

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout) {
    // A replacement keeps its id and leaves the counter alone: calls with 0, 1 and 0 return 1, 1
    // and 2. Counting up before use keeps 0 free, as it means "replace nothing".
    const uint id = replacesId != 0 ? replacesId : ++lastId_;
    QJsonObject hintsJson;
    for (auto it = hints.begin(); it != hints.end(); ++it) hintsJson.insert(it.key(), QJsonValue::fromVariant(it.value()));
    printLine({{QStringLiteral("event"), QStringLiteral("notify")},
               {QStringLiteral("id"), qint64(id)},
               {QStringLiteral("appName"), appName},
               {QStringLiteral("icon"), icon},
               {QStringLiteral("summary"), summary},
               {QStringLiteral("body"), body},
               {QStringLiteral("actions"), QJsonValue::fromVariant(actions)},
               {QStringLiteral("hints"), hintsJson},
               {QStringLiteral("timeout"), timeout}});
    return id;
  }
  // Reason 3 stands for a close requested by a call, unlike the user's 2. The u suffix matters,
  // because a plain int would go out as another D-Bus type.
  void CloseNotification(uint id) { emitSignal(QStringLiteral("NotificationClosed"), {id, 3u}); }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
  // The reference parameters become further output values of the D-Bus reply, after the returned
  // name.
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("Brivel");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("brivel_notification_recorder");
  }

 private:
  QDBusConnection bus_;
  uint lastId_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "brivel_notification_recorder: no D-Bus session bus\n");
    return 1;
  }
  Recorder recorder(bus);
  // The object is registered before the name, so a client that sees the name appear already finds
  // the object behind it.
  if (!bus.registerObject(QString::fromLatin1(kPath), &recorder, QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QString::fromLatin1(kService))) {
    std::fprintf(stderr, "brivel_notification_recorder: %s is taken on this bus\n", kService);
    return 1;
  }
  // Printed once the name is owned, so a script can wait for this line before sending
  // notifications.
  printLine({{QStringLiteral("event"), QStringLiteral("ready")}});

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  // Holds input that does not yet end in a newline. If "cli" arrives and then "ck 3\nclo", "click
  // 3" runs and "clo" waits for the rest.
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // At the end of input the descriptor stays readable, so an enabled notifier would keep firing.
    if (n <= 0) {
      input.setEnabled(false);  // the commands ended; keep serving
      return;
    }
    pending.append(buffer, n);
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QStringList words = QString::fromUtf8(pending.left(end)).simplified().split(QLatin1Char(' '));
      pending.remove(0, end + 1);
      bool ok = false;
      // value(1) gives an empty string when there is no second word, so toUInt() fails and the
      // line is skipped.
      const uint id = words.value(1).toUInt(&ok);
      if (!ok) continue;
      if (words[0] == QLatin1String("click")) recorder.emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
      else if (words[0] == QLatin1String("close")) recorder.emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
      else continue;
      // Reached only for commands that were sent. The id is widened because QJsonValue has no
      // constructor for unsigned integers.
      printLine({{QStringLiteral("event"), words[0]}, {QStringLiteral("id"), qint64(id)}});
    }
  });
  return app.exec();
}

#include "main.moc"
