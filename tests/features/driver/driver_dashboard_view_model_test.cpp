// The dashboard's state on the manual clock against the stand-in: start-up offline and online,
// the poll's 5/10/20/30 s and its pause, offers with their alert and focus, reads that fail
// keeping what was shown, a round trip with position reports from an NMEA feed, every trip write
// under the network's faults, the location texts and the alert's 3 s rule.
#include "app/features/driver/presentation/view_models/driver_dashboard_view_model.h"

#include <gtest/gtest.h>

#include <QNmeaPositionInfoSource>

#include "app/core/platform/alert_feedback.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"
#include "tests/core/utils/qt_print.h"
#include "tests/features/driver/driver_test_support.h"
#include "tests/support/manual_clock.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;
using test::FakeGeolocation;
using test::RecordingAlerts;
using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

// NMEA sentences handed to the source one at a time, as a receiver would send them.
class NmeaFeed final : public QIODevice {
 public:
  NmeaFeed() { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return true; }
  // The base class knows just its own buffer, so without pending_ a waiting sentence would go
  // unnoticed by a reader that asks for whole lines.
  bool canReadLine() const override { return pending_.contains('\n') || QIODevice::canReadLine(); }
  qint64 bytesAvailable() const override { return pending_.size() + QIODevice::bytesAvailable(); }
  // Builds one RMC sentence, stamped 08:30 plus the given second. NMEA writes degrees and minutes
  // run together: 35.7050 becomes 35 and 0.7050 * 60 = 42.3, so "3542.3000", and 51.3890 becomes
  // "05123.3400". The hemispheres are fixed to N and E, so both values must be positive, and
  // second must stay within 0 to 59.
  void send(double lat, double lng, int second) {
    const auto part = [](double degrees, int width) {
      const int whole = int(degrees);
      // The width of 7 keeps two digits ahead of the point: 5.5 minutes is written "05.5000".
      // Without the zero the degrees would be read wrongly.
      return QString::number(whole).rightJustified(width, QLatin1Char('0')) + QString::asprintf("%07.4f", (degrees - whole) * 60);
    };
    const QByteArray body = QStringLiteral("GPRMC,0830%1.00,A,%2,N,%3,E,0.0,0.0,181226,,,A")
                                .arg(second, 2, 10, QLatin1Char('0'))
                                .arg(part(lat, 2), part(lng, 3))
                                .toLatin1();
    // The checksum is the XOR of the characters between '$' and '*', in two upper-case hex digits.
    // The Qt source drops a sentence whose checksum does not match.
    quint8 sum = 0;
    for (char c : body) sum ^= quint8(c);
    pending_ += '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
    // Comes after the bytes are in place, since a connected reader may read at once inside the
    // signal.
    Q_EMIT readyRead();
  }

 protected:
  qint64 readData(char* data, qint64 max) override {
    // Never more than what is waiting; with nothing pending this returns 0, which here means no
    // data for now and not the end of the feed.
    const qint64 n = std::min<qint64>(max, pending_.size());
    memcpy(data, pending_.constData(), size_t(n));
    pending_.remove(0, n);
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray pending_;
};

// Single fixes from the fake, the stream from a real source over NMEA.
class NmeaStreamGeolocation final : public Geolocation {
 public:
  // Holds a reference, so the fixture declares nmeaDevice_ ahead of the wrapper and destroys it
  // after.
  explicit NmeaStreamGeolocation(QtGeolocation& stream) : stream_(stream) {}
  bool isServiceEnabled() override { return true; }
  GeolocationPermission permission() override { return GeolocationPermission::Granted; }
  QCoro::Task<GeolocationPermission> requestPermission() override { co_return GeolocationPermission::Granted; }
  // About 111 m south of the feed's first position (35.7040 against 35.7050), so a single fix
  // cannot be mistaken for a streamed one.
  QCoro::Task<GeoPosition> currentPosition(std::chrono::milliseconds) override { co_return GeoPosition{35.7040, 51.3890}; }
  PositionStream* startUpdates(QObject* owner, double distanceMeters) override { return stream_.startUpdates(owner, distanceMeters); }
  void stopUpdates(PositionStream* stream) override { stream_.stopUpdates(stream); }

 private:
  QtGeolocation& stream_;
};

class DriverDashboardViewModelTest : public test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    // Starts the panel's clock at the backend's time, so that both agree on what is due; pass()
    // moves them by the same amount from then on.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
    lifecycle_.setState(Qt::ApplicationActive);
    // A process-wide pointer to a member of this fixture; TearDown has to clear it before the
    // member goes.
    AlertFeedback::setInstance(&alerts_);
    // The 3 s limit is kept in static state, and an alert from an earlier test could silence the
    // first one here.
    DriverSoundHelper::resetForTest();
  }
  void TearDown() override {
    // The view model goes first because it was given raw pointers to the clock, the lifecycle, the
    // badge and the geolocation. After that no timer of its own is left to start another poll
    // during the wait.
    vm_.reset();
    AlertFeedback::setInstance(nullptr);
    ASSERT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
  }

  // Signs in and builds a started view model; a null geolocation means the fake. The same manual
  // clock serves as clock and as timers, so no poll falls due until a test moves it.
  DriverDashboardViewModel& open(const QString& account = QStringLiteral("driver"), bool online = true, Geolocation* geolocation = nullptr) {
    signInAs(account);
    badge_ = std::make_unique<DriverReserveBadge>(*tokens_);
    vm_ = std::make_unique<DriverDashboardViewModel>(DriverDashboardDeps{.repository = repository(&clock_),
                                                                         .geolocation = geolocation ? geolocation : &geolocation_,
                                                                         .clock = &clock_,
                                                                         .timers = &clock_,
                                                                         .lifecycle = &lifecycle_,
                                                                         .badge = badge_.get()});
    // Set ahead of init, so the first reads already follow the chosen mode: an offline start-up
    // leaves out the offers.
    vm_->toggleOnline(online);
    runTask(vm_->init());
    settle();
    return *vm_;
  }
  // Quiet for a few turns of the event loop: a step that starts its next request after an
  // answer is not taken for the end.
  void settle() {
    int quiet = 0;
    ASSERT_TRUE(waitUntil([&] {
      // Any request or running poll puts the count back to 0; four calm checks in a row end the
      // wait.
      quiet = HttpClient::requestsInFlight() == 0 && !(vm_ && vm_->isPolling()) ? quiet + 1 : 0;
      return quiet >= 4;
    })) << "a request never finished";
  }
  // Moves both clocks and lets what fell due finish.
  void pass(std::chrono::milliseconds by) {
    // The backend moves first: advancing the panel's clock may send a poll, and the answer has to
    // be worked out at the new time.
    backend().advanceClock(by);
    clock_.advance(by);
    settle();
  }
  std::optional<qint64> focus() const { return vm_->currentTrip() ? std::optional(vm_->currentTrip()->id) : std::nullopt; }
  // Due within the hour, so the server reports it as the current trip.
  void roundTripDue() { moveTrip({{"id", 7007}, {"tripStartDateTime", tehranWallClock(20)}}); }

  test::ManualClock clock_;
  AppLifecycle lifecycle_;
  RecordingAlerts alerts_;
  FakeGeolocation geolocation_;
  std::unique_ptr<DriverReserveBadge> badge_;
  std::unique_ptr<QtGeolocation> nmeaDevice_;
  std::unique_ptr<NmeaStreamGeolocation> nmeaGeolocation_;
  std::unique_ptr<DriverDashboardViewModel> vm_;
};

TEST_F(DriverDashboardViewModelTest, OfflineStartReadsOnceAndPollsOnlyOnceOnline) {
  geolocation_.failure = GeolocationError::Kind::Timeout;
  auto& vm = open(QStringLiteral("driver"), false);
  EXPECT_FALSE(vm.isOnline());
  EXPECT_FALSE(vm.isLoading());
  EXPECT_EQ(arrivals("GET", "/api/Driver/TripCurrent"), 1);
  EXPECT_EQ(arrivals("GET", "/api/Driver/TripAvailable"), 0);
  EXPECT_FALSE(vm.scheduledPoll());
  EXPECT_FALSE(vm.driverPosition().isValid());  // no fix, and none made up
  EXPECT_EQ(vm.locationError(), std::optional<QString>(QStringLiteral("دریافت موقعیت طول کشید. در فضای باز یا کنار پنجره دوباره تلاش کنید.")));
  geolocation_.failure.reset();
  // 30 s is the longest poll interval, so a scheduled poll would have shown up.
  pass(30s);
  EXPECT_EQ(arrivals("GET", "/api/Driver/TripCurrent"), 1);

  vm.toggleOnline(true);
  settle();
  EXPECT_EQ(vm.scheduledPoll(), std::optional(std::chrono::milliseconds(5s)));
  EXPECT_EQ(focus(), 7001);
  pass(5s);
  // The start-up read, one for switching on and one for the poll after 5 s.
  EXPECT_EQ(arrivals("GET", "/api/Driver/TripCurrent"), 3);

  // An unapproved driver is never switched on.
  auto& other = open(QStringLiteral("multi"), false);
  EXPECT_FALSE(other.isApproved());
  other.toggleOnline(true);
  EXPECT_FALSE(other.isOnline());
}

TEST_F(DriverDashboardViewModelTest, PollBacksOffNeverOverlapsAndPausesInTheBackground) {
  auto& vm = open();
  // The 3 is the number of answers spoiled. The waits go 5 s, 10 s, 20 s and then 30 s; the fourth
  // poll, after those 30 s, succeeds and sets the interval back to 5 s.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/TripAvailable", 502, QJsonObject{}, 3));
  const std::chrono::milliseconds expected[] = {10s, 20s, 30s};
  std::chrono::milliseconds wait = 5s;
  for (std::chrono::milliseconds next : expected) {
    pass(wait);
    EXPECT_EQ(vm.scheduledPoll(), std::optional(next));
    wait = next;
  }
  pass(wait);
  EXPECT_EQ(vm.pollFailures(), 0);
  EXPECT_EQ(vm.scheduledPoll(), std::optional(std::chrono::milliseconds(5s)));

  // A slow poll is not joined by the next tick.
  backend().addFault(be::FaultRule{.method = "GET", .path = "/api/Driver/TripCurrent", .delayMs = 300});
  backend().clearRequestLog();
  // The clock is moved directly because pass() would wait for the slow answer, and the poll could
  // not be seen running.
  clock_.advance(5s);
  EXPECT_TRUE(vm.isPolling());
  EXPECT_FALSE(vm.scheduledPoll());
  settle();
  EXPECT_EQ(arrivals("GET", "/api/Driver/TripCurrent"), 1);

  lifecycle_.setState(Qt::ApplicationInactive);
  EXPECT_FALSE(vm.scheduledPoll());
  backend().clearRequestLog();
  // Twice the longest interval, so a timer that survived the pause would have fired.
  pass(60s);
  EXPECT_EQ(arrivals("GET", "/api/Driver/TripCurrent"), 0);
  lifecycle_.setState(Qt::ApplicationActive);
  settle();
  EXPECT_EQ(arrivals("GET", "/api/Driver/TripCurrent"), 1);  // one poll at once
  EXPECT_EQ(vm.scheduledPoll(), std::optional(std::chrono::milliseconds(5s)));
}

TEST_F(DriverDashboardViewModelTest, OffersFocusAlertAndBadge) {
  auto& vm = open();
  EXPECT_EQ(focus(), 7001);
  EXPECT_EQ(vm.offerKey(), QStringLiteral("7001,7002,7003"));
  EXPECT_EQ(vm.alertsStarted(), 1);
  EXPECT_EQ(alerts_.steps, (QStringList{"sound", "impact"}));
  // The rest of the alert is timed on the clock; 600 ms covers the vibration and the second sound.
  pass(600ms);
  EXPECT_EQ(alerts_.steps, (QStringList{"sound", "impact", "vibrate", "sound"}));
  EXPECT_EQ(badge_->count(), 3);
  EXPECT_FALSE(vm.incomingOffers().value(2).origin().isValid());  // unknown, not a guess

  vm.selectOfferIndex(1);
  EXPECT_EQ(focus(), 7002);
  // An offer has no stage yet: pressing on sends nothing.
  backend().clearRequestLog();
  runTask(vm.nextStage());
  for (const auto& e : backend().requestLog()) EXPECT_EQ(e.method, QByteArray("GET")) << qPrintable(e.path);
  EXPECT_EQ(focus(), 7002);
  runTask(vm.rejectTrip(*vm.currentTrip()));
  // The focus moves on to the offer after the rejected one, not back to 7001.
  EXPECT_EQ(focus(), 7003);
  // Gone offers alert nobody; a new one does.
  pass(5s);
  EXPECT_EQ(vm.alertsStarted(), 1);
  const qint64 added = addOffer();
  pass(5s);
  // More than ten seconds on from the first alert, well past the 3 s limit, so a new offer can
  // sound.
  EXPECT_EQ(vm.alertsStarted(), 2);
  EXPECT_TRUE(vm.offerKey().endsWith(QString::number(added)));
  // Rejecting while the server keeps listing it: never offered again.
  backend().addFault(be::FaultRule::jsonBody("PUT", "/api/Driver/UpdateTripDriverStatus", 502, QJsonObject{}));
  runTask(vm.rejectTrip(*vm.currentTrip()));
  const qint64 rejected = 7003;
  pass(5s);
  for (const DriverTrip& offer : vm.incomingOffers()) EXPECT_NE(offer.id, rejected);
}

TEST_F(DriverDashboardViewModelTest, FailedReadsKeepTheOffersAndTheProfile) {
  auto& vm = open();
  const QString key = vm.offerKey();
  const int alerts = vm.alertsStarted();
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/TripAvailable", 503, QJsonObject{}));
  pass(5s);
  EXPECT_EQ(vm.offerKey(), key);
  EXPECT_EQ(focus(), 7001);
  EXPECT_EQ(vm.pollFailures(), 1);
  // After one failure the next poll is 10 s away, so 5 s would not reach it.
  pass(10s);
  EXPECT_EQ(vm.alertsStarted(), alerts);  // back again without an alert

  const DriverProfile held = *vm.profile();
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Driver", 503, QJsonObject{}));
  runTask(vm.init());
  ASSERT_TRUE(vm.profile().has_value());
  EXPECT_EQ(vm.profile()->id, held.id);

  auto& waiting = open(QStringLiteral("multi"), false);
  EXPECT_FALSE(waiting.isApproved());
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Driver", 503, QJsonObject{}));
  runTask(waiting.init());
  EXPECT_FALSE(waiting.isApproved());  // an outage invents no approval
}

TEST_F(DriverDashboardViewModelTest, RoundTripWithReportsAtMostEveryFiveSecondsFromAnNmeaFeed) {
  // Set before opening, as start-up reads the current trip and starts tracking from it, even while
  // offline.
  roundTripDue();
  NmeaFeed* feed = nullptr;
  nmeaDevice_ = std::make_unique<QtGeolocation>([&feed](QObject* parent) -> QGeoPositionInfoSource* {
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, parent);
    // The source's creation fills this pointer; the null check after opening covers a source that
    // was never made.
    feed = new NmeaFeed;
    // The source owns the feed and takes it along when it is destroyed.
    feed->setParent(source);
    source->setDevice(feed);
    return source;
  });
  nmeaGeolocation_ = std::make_unique<NmeaStreamGeolocation>(*nmeaDevice_);
  auto& vm = open(QStringLiteral("driver"), false, nmeaGeolocation_.get());
  ASSERT_EQ(focus(), 7007);
  ASSERT_TRUE(vm.hasActiveTrip());
  ASSERT_TRUE(vm.isTracking());
  ASSERT_NE(feed, nullptr);
  backend().clearRequestLog();
  // The source gives a fix once the next second's sentence shows it complete.
  const auto latitudeAt = [](int second) { return 35.7050 + 0.0003 * second; };  // about 33 m a second
  // Thirteen sentences give twelve fixes, for seconds 0 to 11. Second 1, for example, is 35.7053,
  // sent as "3542.3180"; a step of 0.0003 is 300 times the tolerance of 1e-6, so two neighbours
  // cannot be confused.
  for (int second = 0; second <= 12; ++second) {
    feed->send(latitudeAt(second), 51.3890, second);
    if (second > 0) {
      ASSERT_TRUE(waitUntil([&] { return std::abs(vm.driverPosition().lat() - latitudeAt(second - 1)) < 1e-6; }))
          << "second " << second << " at " << vm.driverPosition().lat();
      // One second per fix, and only after it arrived, so the fix of second n meets a clock that
      // stands n seconds in.
      pass(1s);
    }
  }
  const auto reports = requests("POST", "/api/EndUser/UserCurrentLocation");
  // The positions of seconds 0, 5 and 10: one report per 5 s of the panel's clock.
  QList<int> seconds;
  // Turns each latitude back into its second: 35.7065 gives 0.0015 / 0.0003 = 5. Rounding absorbs
  // the floating-point error.
  for (const auto& report : reports)
    seconds << int(std::lround((QJsonDocument::fromJson(report.body).object().value("location").toObject().value("y").toDouble() - 35.7050) / 0.0003));
  EXPECT_EQ(seconds, (QList<int>{0, 5, 10}));

  // The trip starts at stage 1. Outbound it goes to 2 and 3, then the return leg begins again at 1
  // and ends at 4.
  const QList<std::pair<qint64, bool>> stages = {{2, false}, {3, false}, {1, true}, {2, true}, {3, true}, {4, true}};
  for (const auto& [stage, back] : stages) {
    runTask(vm.nextStage());
    settle();
    ASSERT_TRUE(vm.currentTrip().has_value());
    EXPECT_EQ(vm.currentTrip()->progressStageId, stage);
    EXPECT_EQ(vm.currentTrip()->isReturnLeg, back);
  }
  EXPECT_EQ(vm.currentTrip()->statusKind, TripStatusKind::completed);
  EXPECT_TRUE(backend().store().byId("driver_trips", 7007)->value("isDone").toBool());
  EXPECT_FALSE(vm.isTracking());
  // The finished trip stays in focus, but a further press sends no stage.
  backend().clearRequestLog();
  runTask(vm.nextStage());
  settle();
  for (const auto& e : backend().requestLog()) EXPECT_EQ(e.method, QByteArray("GET")) << qPrintable(e.path);
  EXPECT_EQ(vm.currentTrip()->progressStageId, 4);
  pass(5s);
  EXPECT_EQ(focus(), 7007);  // stays until dismissed
  vm.dismissCompletedTrip();
  settle();
  EXPECT_NE(focus(), 7007);
}

// Each trip write under each fault: one arrival (two with the renewal), and afterwards the focus
// shows what the server holds; after a stored stage whose answer was lost the next press sends
// the next stage, never the same one again.
TEST_F(DriverDashboardViewModelTest, TripWritesUnderFaultsFollowTheServer) {
  struct Write {
    const char* name;
    const char* path;
    std::function<QCoro::Task<void>(DriverDashboardViewModel&)> run;
    std::function<bool(const QJsonObject&)> stored;
  };
  // For accept the last column is unused: its success is read from driverId further down. The
  // others name the field that their write changes in the stored trip.
  const Write writes[] = {
      {"accept", "/api/Driver/UpdateTripDriverStatus",
       [](DriverDashboardViewModel& vm) { return vm.acceptTrip(*vm.selectedOffer()); },
       [](const QJsonObject&) { return false; }},
      {"stage", "/api/Driver/TripArrivedOrigin/7007", [](DriverDashboardViewModel& vm) { return vm.nextStage(); },
       [](const QJsonObject& t) { return t.value("progressStageId").toInt() == 2; }},
      {"cash", "/api/Driver/ManualTripPayment", [](DriverDashboardViewModel& vm) { return vm.confirmManualTripPayment(7007); },
       [](const QJsonObject& t) { return t.value("isPaid").toBool(); }},
      {"cancel", "/api/Driver/TripDriverCancel", [](DriverDashboardViewModel& vm) { return vm.cancelTrip(QStringLiteral("خودرو خراب شد"), 91); },
       [](const QJsonObject& t) { return t.value("isCancel").toBool(); }},
  };
  for (const Write& w : writes) {
    for (test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      ASSERT_TRUE(backend().reset());
      const bool accept = QLatin1String(w.name) == QLatin1String("accept");
      if (accept)
        moveTrip({{"id", 7007}, {"driverId", 999}});  // no running trip: the offers are in focus
      else
        roundTripDue();
      // The cash step needs an unpaid trip, or its stored check would hold before the write.
      if (QLatin1String(w.name) == QLatin1String("cash")) moveTrip({{"id", 7007}, {"isPaid", false}});
      auto& vm = open();
      const qint64 target = accept ? 7001 : 7007;
      ASSERT_EQ(focus(), target);
      backend().clearRequestLog();
      test::addWriteFault(backend(), fault, "PUT", QString::fromLatin1(w.path));
      std::exception_ptr failure;
      try {
        // Whether it should throw depends on the fault, so the exception is kept and compared with
        // the stored row further down.
        runTask(w.run(vm));
      } catch (...) {
        failure = std::current_exception();
      }
      settle();
      EXPECT_FALSE(vm.isBusy());
      EXPECT_EQ(arrivals("PUT", QString::fromLatin1(w.path)), fault == test::WriteFault::Renewal ? 2 : 1);
      const QJsonObject held = *backend().store().byId("driver_trips", target);
      const bool stored = accept ? held.value("driverId").toInt() == 401 : w.stored(held);
      EXPECT_EQ(stored, fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal);
      EXPECT_EQ(bool(failure), !stored) << (failure ? errorText(failure).toStdString() : "");
      if (QLatin1String(w.name) == QLatin1String("stage")) {
        ASSERT_TRUE(vm.currentTrip().has_value());
        // Stage 2 if the write was stored, even with its answer lost; otherwise still 1.
        EXPECT_EQ(vm.currentTrip()->progressStageId, stored ? 2 : 1);
        backend().clearRequestLog();
        runTask(vm.nextStage());
        // From stage 2 the next press goes to TripPetPickedUp; from stage 1 it has to repeat
        // TripArrivedOrigin.
        EXPECT_EQ(arrivals("PUT", QString::fromLatin1(stored ? "/api/Driver/TripPetPickedUp/7007" : "/api/Driver/TripArrivedOrigin/7007")), 1);
      }
      if (accept && stored) {
        EXPECT_EQ(focus(), 7001);
      }
    }
  }
}

TEST(DriverLocationService, EachRefusalHasItsSentence) {
  // The requests field is the number of times permission was asked for. The table pins an order: a
  // service that is off and a permanent block both fail with 0 prompts.
  struct Case {
    const char* name;
    std::function<void(FakeGeolocation&)> arrange;
    const char* text;
    bool needsSettings;
    int requests;
  };
  const Case cases[] = {
      {"service off", [](FakeGeolocation& g) { g.enabled = false; }, "موقعیت مکانی (GPS) دستگاه خاموش است. اول آن را روشن کنید.", false, 0},
      {"refused when asked",
       [](FakeGeolocation& g) {
         g.permissionNow = GeolocationPermission::Denied;
         g.afterRequest = GeolocationPermission::Denied;
       },
       "اجازه\u200cی دسترسی به موقعیت مکانی داده نشد. از تنظیمات دستگاه این دسترسی را برای بریول روشن کنید.", false, 1},
      {"blocked when asked",
       [](FakeGeolocation& g) {
         g.permissionNow = GeolocationPermission::Denied;
         g.afterRequest = GeolocationPermission::DeniedForever;
       },
       "دسترسی موقعیت برای برنامه مسدود شده است. آن را از تنظیمات دستگاه فعال کنید.", true, 1},
      {"blocked before", [](FakeGeolocation& g) { g.permissionNow = GeolocationPermission::DeniedForever; },
       "دسترسی موقعیت برای برنامه مسدود شده است. آن را از تنظیمات دستگاه فعال کنید.", true, 0},
      {"time limit", [](FakeGeolocation& g) { g.failure = GeolocationError::Kind::Timeout; },
       "دریافت موقعیت طول کشید. در فضای باز یا کنار پنجره دوباره تلاش کنید.", false, 0},
      {"source refused", [](FakeGeolocation& g) { g.failure = GeolocationError::Kind::AccessDenied; },
       "دسترسی موقعیت برای برنامه مسدود شده است. آن را از تنظیمات دستگاه فعال کنید.", true, 0},
      {"failed", [](FakeGeolocation& g) { g.failure = GeolocationError::Kind::Failed; }, "موقعیت فعلی دریافت نشد. دوباره امتحان کنید.", false, 0},
      {"source off", [](FakeGeolocation& g) { g.failure = GeolocationError::Kind::ServiceOff; },
       "موقعیت مکانی (GPS) دستگاه خاموش است. اول آن را روشن کنید.", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeolocation geolocation;
    c.arrange(geolocation);
    DriverLocationService service(&geolocation);
    try {
      runTask(service.currentPosition());
      // Reached when nothing was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const DriverLocationException& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
      EXPECT_EQ(e.needsSettings(), c.needsSettings);
    }
    EXPECT_EQ(geolocation.permissionRequests, c.requests);
  }
}

TEST(DriverSoundHelper, PlaysAtMostOncePerThreeWholeSeconds) {
  RecordingAlerts alerts;
  AlertFeedback::setInstance(&alerts);
  DriverSoundHelper::resetForTest();
  test::ManualClock clock;
  // The task runs up to its first timed wait when called. It has to be held while the clock moves,
  // because runTask on a clock that stands still would never see it finish.
  auto first = DriverSoundHelper::playNewTripAlert(clock, clock);
  clock.advance(600ms);
  runTask(std::move(first));
  EXPECT_EQ(alerts.steps, (QStringList{"sound", "impact", "vibrate", "sound"}));
  clock.advance(1900ms);  // 2.5 s after the first
  runTask(DriverSoundHelper::playNewTripAlert(clock, clock));
  // A call within the limit adds no step and needs no clock move to finish.
  EXPECT_EQ(alerts.steps.size(), 4);
  // Exactly 3000 ms from the start of the first alert, so the limit itself already allows the next
  // one.
  clock.advance(500ms);  // 3 s
  auto third = DriverSoundHelper::playNewTripAlert(clock, clock);
  clock.advance(600ms);
  runTask(std::move(third));
  EXPECT_EQ(alerts.steps.size(), 8);
  // The recorder is a local, so the global pointer must be cleared before it goes.
  AlertFeedback::setInstance(nullptr);
}

}  // namespace
}  // namespace brivel
