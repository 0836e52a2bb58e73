// brivel_driver_probe --account NAME [--nmea FILE]: runs the stand-in back end in this process,
// signs in as NAME, and prints one JSON object per line: the state once signed in, then each
// change of the online holder, the reserve badge and the dashboard's state, and each position
// report the stand-in logs. One command per line on standard input: online, offline, offer,
// offer round, accept ID, reject ID, next, cash ID, as ACCOUNT, quit.
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNmeaPositionInfoSource>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/alert_feedback.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/geolocation.h"
#include "app/core/platform/memory_secure_store.h"
#include "app/core/platform/settings_preferences.h"
#include "app/features/driver/presentation/view_models/driver_dashboard_view_model.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"
#include "backend/dev_backend.h"
#include "backend/routes/routes.h"

namespace brivel {
namespace {

// The alert's steps are counted, not played.
class CountingAlerts final : public AlertFeedback {
 public:
  // Counting does not print by itself; the new number appears with the next line that report()
  // writes.
  void playAlertSound() override { ++sounds; }
  void heavyImpact() override {}
  void vibrate() override {}
  int sounds = 0;
};

// Ends with std::endl, which flushes, so a program reading through a pipe gets the line as soon as
// it is written.
void print(const QJsonObject& line) {
  std::cout << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

// Lets code that is not a coroutine wait for one: the wrapper sets `done` after the inner task has
// finished, and the loop processes events meanwhile. Other handlers can therefore run before this
// returns, and must cope with a half-changed state.
void runToEnd(QCoro::Task<void> task) {
  bool done = false;
  auto wrapped = [&](QCoro::Task<void> inner) -> QCoro::Task<void> {
    co_await std::move(inner);
    done = true;
  };
  // `wrapped` is a named variable because its coroutine reaches `done` through the closure, which
  // has to live until the task ends.
  auto running = wrapped(std::move(task));
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The order of the tests decides which word is printed. A completed trip reads as finished before
// hasActiveTrip is asked, and an offer hides whether the driver is online: an approved driver who
// is online with an offer reads "offer", not "waiting".
QString stateOf(const DriverDashboardViewModel& vm) {
  if (vm.isLoading()) return QStringLiteral("loading");
  if (!vm.isApproved()) return QStringLiteral("awaitingApproval");
  if (vm.currentTrip() && vm.currentTrip()->isCompleted()) return QStringLiteral("finished");
  if (vm.hasActiveTrip()) return QStringLiteral("running");
  if (vm.hasIncomingOffer()) return QStringLiteral("offer");
  return vm.isOnline() ? QStringLiteral("waiting") : QStringLiteral("offline");
}

// Ties the commands to the driver's view model and prints what comes of them. Changes of the
// online holder, the badge and the view model all lead to report(), which drops repeats. The view
// model is replaced at each sign-in and can be absent, so the signal handlers and report() check
// for it. The server and the alerts are held by reference and must outlive the probe.
class Probe : public QObject {
 public:
  Probe(backend::DevBackend& server, CountingAlerts& alerts) : server_(server), alerts_(alerts) {
    connect(&DriverOnlineState::instance(), &DriverOnlineState::changed, this, [this] {
      // Passes the holder's state on to the view model before reporting, so the printed line shows
      // both after the change.
      if (vm_) vm_->toggleOnline(DriverOnlineState::instance().isOnline());
      report();
    });
    connect(&DriverReserveBadge::instance(), &DriverReserveBadge::countChanged, this, [this] { report(); });
    connect(&server_, &backend::DevBackend::requestServed, this, [this](const backend::LoggedRequest& e) {
      // The server signals every request it serves; just the position posts are wanted here, and
      // the location is taken from the posted body.
      if (e.method != "POST" || !e.path.endsWith(QLatin1String("/UserCurrentLocation"))) return;
      print(QJsonObject{{"report", QJsonDocument::fromJson(e.body).object().value("location")}, {"atMs", double(e.atMs)}, {"status", e.status}});
    });
  }

  // Switches accounts in a fixed order: drop the old view model, save the new tokens, then build a
  // view model for the new account. An unknown name prints an error and leaves the present account
  // and its view model as they were.
  void signInAs(const QString& account) {
    const auto tokens = server_.issueTokens(account);
    if (tokens.access.isEmpty()) {
      print(QJsonObject{{"error", QStringLiteral("no seed account named ") + account}});
      return;
    }
    account_ = account;
    // Gone before the tokens change, so the old account's view model does not react to the new
    // session.
    vm_.reset();
    // Events run during this wait, so the holders' signals can arrive while there is no view
    // model.
    runToEnd(TokenStorage::instance().save(tokens.access, tokens.refresh));
    report();  // the holders already read offline for the new account
    vm_ = std::make_unique<DriverDashboardViewModel>();
    // Connected before init(), so the changes made while loading are reported as well.
    connect(vm_.get(), &DriverDashboardViewModel::changed, this, [this] { report(); });
    // A new view model is given the holder's present state by hand, because the handler in the
    // constructor passes on later changes alone.
    vm_->toggleOnline(DriverOnlineState::instance().isOnline());
    DriverOnlineState::instance().refresh();
    vm_->init();
  }

  // Runs one input line: the first word is the verb, the second its argument. Verbs that start a
  // coroutine return before it has finished, and its outcome shows up later as a report or a
  // failure line.
  void command(const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    const QString verb = words[0];
    // A missing or non-numeric second word gives 0, so a bare "accept" looks for trip 0.
    const qint64 id = words.value(1).toLongLong();
    if (verb == QLatin1String("online") || verb == QLatin1String("offline")) {
      // The lambda captures nothing and takes the flag as a parameter, which is copied into the
      // coroutine, so the temporary lambda may go while the request is pending. A returned text
      // means the request was refused; throwing it lets act() print it like other failures.
      act([](bool on) -> QCoro::Task<void> {
        const std::optional<QString> text = co_await DriverOnlineState::instance().request(on);
        if (text) throw ApiFailure(*text);
      }(verb == QLatin1String("online")));
    } else if (verb == QLatin1String("offer")) {
      QString error;
      // "offer round": a plain offer with a return leg.
      QJsonObject request{{"driverId", driverId()}};
      if (words.value(1) == QLatin1String("round"))
        request.insert("trip", QJsonObject{{"tripStatusId", 75}, {"roundTrip", true}, {"stopMinutes", 15}, {"price", 240000},
                                           {"origin", QJsonObject{{"x", 51.3890}, {"y", 35.7050}}},
                                           {"destination", QJsonObject{{"x", 51.4450}, {"y", 35.7800}}},
                                           {"fromAddress", QStringLiteral("تهران، خیابان آزادی")},
                                           {"toAddress", QStringLiteral("کلینیک دامپزشکی آرامش")},
                                           {"user", QJsonObject{{"fullName", QStringLiteral("نیلوفر کاظمی")}}}});
      // Adds the offer directly to the server's state, not through a request. The printed value is
      // the new trip's id, or the error text when none was added.
      const auto trip = backend::addDriverOffer(server_.state(), request, &error);
      print(QJsonObject{{"offerAdded", trip ? trip->value("id") : QJsonValue(error)}});
    } else if (verb == QLatin1String("accept") || verb == QLatin1String("reject")) {
      const std::optional<DriverTrip> trip = find(id);
      // The actions take a whole trip, not an id, so an id that none of the view model's lists
      // holds ends here.
      if (!trip) return print(QJsonObject{{"error", QStringLiteral("no trip ") + QString::number(id)}});
      act(verb == QLatin1String("accept") ? vm_->acceptTrip(*trip) : vm_->rejectTrip(*trip));
    } else if (verb == QLatin1String("next")) {
      act(vm_->nextStage());
    } else if (verb == QLatin1String("cash")) {
      act(vm_->confirmManualTripPayment(id));
    } else if (verb == QLatin1String("as")) {
      signInAs(words.value(1));
    } else if (verb == QLatin1String("quit")) {
      // Destroyed while the event loop, the server and the installed alert and position sources
      // still exist; main() takes those sources out after the loop has ended.
      vm_.reset();
      QCoreApplication::exit(0);
    } else {
      print(QJsonObject{{"error", QStringLiteral("unknown command ") + verb}});
    }
  }

 private:
  // Looks the id up in the server's accounts by the signed-in name, and gives 0 when no account
  // matches.
  qint64 driverId() const {
    for (const QJsonObject& a : server_.store().all(QStringLiteral("accounts")))
      if (a.value("name").toString() == account_) return a.value("driverId").toInteger();
    return 0;
  }

  // Searches the current trip first, then the offers, the available trips and the upcoming ones.
  // It returns a copy, which stays valid when a later refresh replaces the lists.
  std::optional<DriverTrip> find(qint64 id) const {
    if (!vm_) return std::nullopt;
    if (vm_->currentTrip() && vm_->currentTrip()->id == id) return vm_->currentTrip();
    for (const QList<DriverTrip>& list : {vm_->incomingOffers(), vm_->availableTrips(), vm_->upcomingTrips()})
      for (const DriverTrip& t : list)
        if (t.id == id) return t;
    return std::nullopt;
  }

  // Starts a task and lets it run on without waiting. The inner lambda owns the task as its own
  // parameter, so it lives in the coroutine's frame after act() has returned. Awaiting rethrows
  // what the task threw, and it is printed as a failure line, not lost with the dropped coroutine.
  void act(QCoro::Task<void> task) {
    [](QCoro::Task<void> inner) -> QCoro::Task<void> {
      std::optional<QString> failure;
      try {
        co_await std::move(inner);
      } catch (...) {
        failure = errorText(std::current_exception());
      }
      if (failure) print(QJsonObject{{"failure", *failure}});
    }(std::move(task));
  }

  // Builds one line from the whole present state instead of from what changed, so any signal may
  // call it. Without a view model the line ends with the account, online, badge, sound and expiry
  // fields.
  void report() {
    QJsonObject line{{"account", account_}, {"online", DriverOnlineState::instance().isOnline()},
                     {"badge", DriverReserveBadge::instance().count()}, {"alertSounds", alerts_.sounds}};
    const QDateTime expires = DriverOnlineState::instance().expiresAt();
    line.insert("expiresAt", expires.isValid() ? QJsonValue(expires.toString(Qt::ISODate)) : QJsonValue());
    if (vm_) {
      line.insert("state", stateOf(*vm_));
      line.insert("busy", vm_->isBusy());
      QJsonArray offers;
      for (const DriverTrip& t : vm_->incomingOffers()) offers.append(t.id);
      line.insert("offers", offers);
      if (const auto& trip = vm_->currentTrip()) {
        line.insert("focus", trip->id);
        line.insert("stage", trip->progressStageId);
        line.insert("returnLeg", trip->isReturnLeg);
        line.insert("paid", trip->isPaid);
      }
      const BrivelMapPoint at = vm_->driverPosition();
      // An error wins over a position, and null means neither is there. Five decimals also quiet
      // small moves: 35.705001 and 35.705004 both print as 35.70500, so such a step alone gives no
      // new line.
      line.insert("location", vm_->locationError() ? QJsonValue(*vm_->locationError())
                              : at.isValid()       ? QJsonValue(QString::asprintf("%.5f,%.5f", at.lat(), at.lng()))
                                                   : QJsonValue());
      line.insert("alerts", vm_->alertsStarted());
    }
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    // QJsonObject keeps its keys sorted, so an equal state gives equal bytes and comparing the
    // text is enough to drop repeats.
    if (text == last_) return;
    last_ = text;
    std::cout << text.toStdString() << std::endl;
  }

  backend::DevBackend& server_;
  CountingAlerts& alerts_;
  QString account_;
  std::unique_ptr<DriverDashboardViewModel> vm_;
  QByteArray last_;
};

}  // namespace
}  // namespace brivel

int main(int argc, char** argv) {
  using namespace brivel;
  // Has to come before the application object, which chooses its platform plugin when it is built.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("account"), QStringLiteral("Seed account to sign in as."), QStringLiteral("name"), QStringLiteral("driver")});
  parser.addOption({QStringLiteral("nmea"), QStringLiteral("NMEA log the positions are read from."), QStringLiteral("file")});
  parser.addHelpOption();
  parser.process(app);

  backend::DevBackend server;
  QString error;
  if (!server.start(&error)) {
    std::cerr << error.toStdString() << std::endl;
    return 1;
  }
  // The addresses are known once the server has started, and they must be in place before the
  // sign-in below sends its first requests.
  qputenv("BRIVEL_API_BASE_URL", server.apiUrl().toString().toUtf8());
  qputenv("BRIVEL_FILE_BASE_URL", server.fileUrl().toString().toUtf8());
  qputenv("BRIVEL_WEBAPP_BASE_URL", server.webappUrl().toString().toUtf8());
  static MemorySecureStore secureStore;
  // Secrets stay in memory and preferences go to a temporary folder, so a run neither reads nor
  // changes those of the desktop user.
  AppSecureStorage::useProcessBackend(&secureStore);
  QTemporaryDir scratch;
  static SettingsPreferences preferences(QDir(scratch.path()).filePath(QStringLiteral("preferences.ini")));
  Preferences::useProcessInstance(&preferences);

  std::unique_ptr<QtGeolocation> nmea;
  if (parser.isSet(QStringLiteral("nmea"))) {
    const QString path = parser.value(QStringLiteral("nmea"));
    // The factory ties lifetimes together: the file belongs to the source and the source to the
    // given parent, so one deletion frees both. Simulation mode replays the log at the pace it was
    // recorded. A file that does not open yields no source.
    nmea = std::make_unique<QtGeolocation>([path](QObject* parent) -> QGeoPositionInfoSource* {
      auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
      auto* file = new QFile(path, source);
      if (!file->open(QIODevice::ReadOnly)) return nullptr;
      source->setDevice(file);
      return source;
    });
    Geolocation::setInstance(nmea.get());
  }
  CountingAlerts alerts;
  // Installed before the probe signs in, because that step creates the view model that may sound
  // alerts.
  AlertFeedback::setInstance(&alerts);

  // No window shows, yet the probe stands for a panel in front.
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  Probe probe(server, alerts);
  // Runs before app.exec(); the wait inside it processes events itself.
  probe.signInAs(parser.value(QStringLiteral("account")));
  QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &probe, [&probe, &input] {
    // One read may have brought several lines into the stream's buffer.
    do {
      std::string line;
      if (!std::getline(std::cin, line)) {
        // A closed input stays readable, so the notifier would fire again and again if it were
        // left on. The end of input then counts as "quit".
        input.setEnabled(false);
        probe.command(QStringLiteral("quit"));
        return;
      }
      probe.command(QString::fromStdString(line).trimmed());
    } while (std::cin.rdbuf()->in_avail() > 0);
  });
  const int code = app.exec();
  // Both installed objects are locals of this function, so the global pointers are cleared before
  // they are destroyed.
  Geolocation::setInstance(nullptr);
  AlertFeedback::setInstance(nullptr);
  return code;
}
