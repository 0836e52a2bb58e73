/*
 * Drives the map view model against the fixture's backend and checks what it sends, shows and
 * ignores. Two kinds of time are at work: debounces run on a manual clock that a test advances,
 * while requests and delayed answers take real time, which waitUntil() lets pass. A typical test
 * therefore asks for a search or look-up, advances the clock, waits until the busy flag drops, and
 * then reads the state and the request log. The device position tests at the end replace the
 * position source instead and run locate() as a task.
 */
#include "tests/support/backend_fixture.h"

#include <QBuffer>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

#include "app/core/map/data/brivel_map_repository.h"
#include "app/core/map/presentation/brivel_map_view_model.h"
#include "app/core/network/http/cancel_token.h"
#include "app/core/platform/geolocation.h"
#include "tests/support/manual_clock.h"
#include "tests/support/task_runner.h"

namespace brivel::test {
namespace {

using namespace std::chrono_literals;
using backend::FaultRule;
using backend::Origin;

// Shared setup for all tests here. View models hold a raw pointer to the clock and their signal
// handler writes to the fixture, so they must be gone before it is; as locals of the test bodies
// they are.
class BrivelMapViewModelTest : public BackendFixture {
 protected:
  // Takes over the repository, or builds one without a geolocation when none is given, so tests of
  // locate() have to pass their own.
  std::unique_ptr<BrivelMapViewModel> makeViewModel(std::unique_ptr<BrivelMapRepository> repository = nullptr) {
    if (!repository) repository = std::make_unique<BrivelMapRepository>(nullptr, backend().webappUrl());
    auto vm = std::make_unique<BrivelMapViewModel>(std::move(repository), &clock);
    // No receiver object is named, so the connection lasts as long as the view model does.
    QObject::connect(vm.get(), &BrivelMapViewModel::changed, [this] { ++notifications; });
    return vm;
  }

  // Requests to one path in the order they were logged. The origin is compared too, so an equal
  // path on another origin is not counted.
  QList<backend::LoggedRequest> requests(const QString& path) const {
    QList<backend::LoggedRequest> found;
    for (const auto& r : backend().requestLog()) {
      if (r.origin == Origin::WebApp && r.path == path) found.append(r);
    }
    return found;
  }

  // Holds back the answer to the next matching requests, one by default. A second request to the
  // same path is then answered at once, and this is how the tests below let a newer answer
  // overtake an older one.
  void delay(const QString& path, int ms, int times = 1) {
    FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.path = path;
    rule.origin = Origin::WebApp;
    rule.delayMs = ms;
    rule.times = times;
    backend().addFault(rule);
  }

  ManualClock clock;
  // Counts changed() from each view model made by makeViewModel(), so tests compare it with an
  // earlier reading rather than with a fixed number.
  int notifications = 0;
};

const QString kSearch = QStringLiteral("/api/location/search");
const QString kReverse = QStringLiteral("/api/location/reverse");

// The second text comes 300 ms after the first and restarts the 400 ms wait, so the search is due
// at 700 ms: at 699 nothing has gone out, one millisecond later it does. The blanks around the
// text are trimmed before sending.
TEST_F(BrivelMapViewModelTest, TypingWithinTheDebounceSendsOneSearchForTheLastText) {
  auto vm = makeViewModel();
  vm->searchLater(QStringLiteral("مید"));
  // The flag is up from the first keystroke, not just from the request, so waiting for it to drop
  // covers both the debounce and the answer.
  EXPECT_TRUE(vm->isSearching());
  clock.advance(300ms);
  vm->searchLater(QStringLiteral(" میدان "));
  clock.advance(399ms);
  EXPECT_TRUE(requests(kSearch).isEmpty());
  clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return !vm->isSearching(); }));
  const auto sent = requests(kSearch);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.first().queryValue(QStringLiteral("q")), QStringLiteral("میدان"));
  // Its own client: Persian answers, no session.
  EXPECT_EQ(sent.first().header("Accept-Language"), QByteArray("fa-IR"));
  EXPECT_TRUE(sent.first().header("Authorization").isEmpty());
  EXPECT_GE(vm->results().size(), 6);
  EXPECT_FALSE(vm->message().has_value());
}

TEST_F(BrivelMapViewModelTest, OneCharacterClearsResultsAndSendsNothing) {
  auto vm = makeViewModel();
  vm->searchLater(QStringLiteral("برج"));
  clock.advance(400ms);
  ASSERT_TRUE(waitUntil([&] { return !vm->isSearching(); }));
  ASSERT_FALSE(vm->results().isEmpty());
  // Empties the log so that the check at the end sees only what the short text caused.
  backend().clearRequestLog();
  // Length is counted after trimming: four characters here, but just one letter, below the minimum
  // of two.
  vm->searchLater(QStringLiteral("  ب "));
  EXPECT_TRUE(vm->results().isEmpty());
  EXPECT_FALSE(vm->isSearching());
  // Well past the debounce, so a search that had been scheduled would be due by now.
  clock.advance(1s);
  QCoreApplication::processEvents();
  EXPECT_TRUE(requests(kSearch).isEmpty());
}

// The fault: a search in flight when the text drops below 2 characters brought its rows back.
TEST_F(BrivelMapViewModelTest, ASearchInFlightIsCancelledWhenTheTextBecomesTooShort) {
  delay(kSearch, 300);
  auto vm = makeViewModel();
  vm->searchLater(QStringLiteral("میدان"));
  clock.advance(400ms);
  // Waits for the request to reach the backend, so the short text has to cancel a running search
  // and not merely a pending debounce.
  ASSERT_TRUE(waitUntil([&] { return requests(kSearch).size() == 1; }));
  vm->searchLater(QStringLiteral("م"));
  // Long enough for the delayed answer to have come back.
  waitUntil([] { return false; }, 600ms);
  EXPECT_TRUE(vm->results().isEmpty());
  EXPECT_FALSE(vm->isSearching());
  // A cancelled search is neither a failure nor an empty answer, so it leaves no message.
  EXPECT_FALSE(vm->message().has_value());
}

// An empty answer and a failed request both leave no results; only the message tells them apart.
TEST_F(BrivelMapViewModelTest, NoResultsAndFailuresSetTheirMessages) {
  auto vm = makeViewModel();
  vm->searchLater(QStringLiteral("ناکجاآباد"));
  clock.advance(400ms);
  ASSERT_TRUE(waitUntil([&] { return !vm->isSearching(); }));
  EXPECT_TRUE(vm->results().isEmpty());
  EXPECT_EQ(vm->message(), QStringLiteral("نتیجه\u200cای برای این عبارت پیدا نشد."));

  backend().addFault(FaultRule::jsonBody(QStringLiteral("GET"), kSearch, 500, QJsonObject{}));
  vm->searchLater(QStringLiteral("میدان"));
  // The old message goes as soon as a new search is asked for, before its debounce has run out.
  EXPECT_FALSE(vm->message().has_value());
  clock.advance(400ms);
  ASSERT_TRUE(waitUntil([&] { return !vm->isSearching(); }));
  EXPECT_TRUE(vm->results().isEmpty());
  EXPECT_EQ(vm->message(), QStringLiteral("جست\u200cوجوی آدرس انجام نشد؛ دوباره تلاش کنید."));

  vm->clearResults();
  EXPECT_FALSE(vm->message().has_value());
  // Clearing what is already clear must not notify, so the count is taken after the first call and
  // has to stay the same through the second.
  const int before = notifications;
  vm->clearResults();
  EXPECT_EQ(notifications, before);
}

TEST_F(BrivelMapViewModelTest, ANewSearchCancelsTheOneInFlight) {
  // Applies to the first search only; the second is answered without delay and finishes first.
  delay(kSearch, 400);
  auto vm = makeViewModel();
  vm->searchLater(QStringLiteral("ونک"));
  clock.advance(400ms);
  ASSERT_TRUE(waitUntil([&] { return requests(kSearch).size() == 1; }));
  vm->searchLater(QStringLiteral("تجریش"));
  clock.advance(400ms);
  ASSERT_TRUE(waitUntil([&] { return !vm->isSearching(); }));
  // Fatal, because the loops below would pass without checking anything on an empty list.
  ASSERT_FALSE(vm->results().isEmpty()) << vm->message().value_or(QString()).toStdString() << " requests " << requests(kSearch).size();
  for (const BrivelMapSearchResult& r : vm->results()) EXPECT_TRUE(r.label()->contains(QStringLiteral("تجریش")));
  // Longer than the 400 ms delay, so the first answer would have arrived by now; the same check is
  // then repeated.
  waitUntil([] { return false; }, 500ms);
  for (const BrivelMapSearchResult& r : vm->results()) EXPECT_TRUE(r.label()->contains(QStringLiteral("تجریش")));
}

// Answers every look-up even after it was superseded, as a server that ignores a cancelled
// connection would, so only the sequence numbers can keep the old answer out.
class UncancellableRepository : public BrivelMapRepository {
 public:
  using BrivelMapRepository::BrivelMapRepository;
  // Passes no token on, so the base class has nothing to cancel by. The point is taken by value
  // and so stays valid while the coroutine is suspended.
  QCoro::Task<BrivelMapAddress> reverse(BrivelMapPoint point, std::shared_ptr<CancelToken>) override {
    BrivelMapAddress answer = co_await BrivelMapRepository::reverse(point, nullptr);
    // Reached only when an answer came back, since an exception from the base call would skip it.
    // The repository must still exist at this moment.
    ++*answered;
    co_return answer;
  }
  // Outlives the repository, so the test can wait for the late answer.
  std::shared_ptr<int> answered = std::make_shared<int>(0);
};

TEST_F(BrivelMapViewModelTest, ASlowLookUpForAnOldPointArrivingLateIsIgnored) {
  delay(kReverse, 500);
  auto repository = std::make_unique<UncancellableRepository>(nullptr, backend().webappUrl());
  // Copied before the repository is moved into the view model and out of the test's reach.
  const std::shared_ptr<int> answered = repository->answered;
  auto vm = makeViewModel(std::move(repository));
  vm->reverseLater(BrivelMapPoint(35.6997, 51.3380));  // Azadi tower, answered late
  clock.advance(350ms);
  // The first look-up has to be under way before the next point is set; otherwise the debounce
  // would simply replace it and no late answer would exist.
  ASSERT_TRUE(waitUntil([&] { return requests(kReverse).size() == 1; }));
  vm->reverseLater(BrivelMapPoint(35.8048, 51.4336));  // Tajrish, answered at once
  clock.advance(350ms);
  // Drops with the answer for the newer point, even though the older request is still open.
  ASSERT_TRUE(waitUntil([&] { return !vm->isReversing(); }));
  ASSERT_TRUE(vm->address().has_value());
  EXPECT_EQ(vm->address()->address, QStringLiteral("تهران، شمیران، میدان تجریش"));
  // The old point's answer arrives after all and changes nothing.
  ASSERT_TRUE(waitUntil([&] { return *answered == 2; }));
  EXPECT_EQ(vm->address()->address, QStringLiteral("تهران، شمیران، میدان تجریش"));
}

TEST_F(BrivelMapViewModelTest, LookUpDebounceInvalidPointsUnknownPlacesAndFailures) {
  auto vm = makeViewModel();
  // An invalid point starts no look-up at all, not even the debounce.
  vm->reverseLater(BrivelMapPoint(0, 0));
  EXPECT_FALSE(vm->isReversing());
  // Had a look-up been scheduled for (0, 0), it would come due here and appear in the log checked
  // below.
  clock.advance(1s);

  // Replaced by the next call within the same debounce, so a single request goes out, and its
  // latitude of 33 shows that the later point won.
  vm->reverseLater(BrivelMapPoint(35.70, 51.39));
  vm->reverseLater(BrivelMapPoint(33.0, 55.0));  // the desert: no known place near
  EXPECT_TRUE(vm->isReversing());
  clock.advance(349ms);
  QCoreApplication::processEvents();
  EXPECT_TRUE(requests(kReverse).isEmpty());
  clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return !vm->isReversing(); }));
  ASSERT_EQ(requests(kReverse).size(), 1);
  EXPECT_EQ(requests(kReverse).first().queryValue(QStringLiteral("lat")), QStringLiteral("33"));
  // A place without a known address is a successful answer with a fixed text, unlike the failed
  // request below, which leaves no address.
  EXPECT_EQ(vm->address()->address, QStringLiteral("موقعیت نامشخص"));

  // A failed look-up leaves no address, not the old one.
  backend().addFault(FaultRule::jsonBody(QStringLiteral("GET"), kReverse, 503, QJsonObject{}));
  vm->reverseLater(BrivelMapPoint(35.70, 51.39));
  clock.advance(350ms);
  ASSERT_TRUE(waitUntil([&] { return !vm->isReversing(); }));
  EXPECT_FALSE(vm->address().has_value());
}

TEST_F(BrivelMapViewModelTest, DisposeStopsPendingWorkAndListeners) {
  auto vm = makeViewModel();
  vm->searchLater(QStringLiteral("میدان"));
  vm->reverseLater(BrivelMapPoint(35.70, 51.39));
  // Read before dispose(), so the final check covers dispose() itself, the two pending debounces
  // and the search asked for afterwards.
  const int before = notifications;
  vm->dispose();
  clock.advance(1s);
  waitUntil([] { return false; }, 100ms);
  // Looks at the whole log and not at one path, as both a search and a look-up were waiting.
  EXPECT_TRUE(backend().requestLog().isEmpty());
  vm->searchLater(QStringLiteral("ونک"));
  EXPECT_EQ(notifications, before);
}

// --- Device position --------------------------------------------------------------------------

// A source that refuses access, as a desktop whose location privacy switch is off does.
class RefusingSource : public QGeoPositionInfoSource {
 public:
  explicit RefusingSource(QObject* parent) : QGeoPositionInfoSource(parent) {}
  void setUpdateInterval(int) override {}
  QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
  PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
  int minimumUpdateInterval() const override { return 0; }
  Error error() const override { return error_; }
  void startUpdates() override {}
  void stopUpdates() override {}
  // The refusal is queued, so requestUpdate() returns before the signal is sent and the caller
  // must let the event loop run to receive it. If the source is destroyed first, the queued call
  // is dropped with it.
  void requestUpdate(int) override {
    QMetaObject::invokeMethod(this, [this] {
      // Set before the signal, so a handler that asks error() already sees the refusal.
      error_ = AccessError;
      Q_EMIT errorOccurred(AccessError);
    }, Qt::QueuedConnection);
  }

 private:
  Error error_ = NoError;
};

// NMEA sentences of a fix near Vanak square (35°45.45'N 51°24.60'E).
const char kNmeaLog[] =
    "$GPGGA,083000.00,3545.4500,N,05124.6000,E,1,08,0.9,1250.0,M,0.0,M,,*5B\r\n"
    "$GPRMC,083000.00,A,3545.4500,N,05124.6000,E,0.0,0.0,100325,,,A*6C\r\n"
    "$GPGGA,083001.00,3545.4500,N,05124.6000,E,1,08,0.9,1250.0,M,0.0,M,,*5A\r\n"
    "$GPRMC,083001.00,A,3545.4500,N,05124.6000,E,0.0,0.0,100325,,,A*6D\r\n";

// Recomputes the checksum of each sentence, so the log above can be edited without working them
// out by hand. The sum is the XOR of the characters between '$' and '*', written as two upper-case
// hex digits. Each line that is not blank needs a '*', because it marks where the body ends.
QByteArray withChecksums(const QByteArray& log) {
  QByteArray out;
  for (QByteArray line : log.split('\n')) {
    // Splitting at the newline leaves a carriage return on each line and an empty piece after the
    // last one; trimming removes the first and the check below skips the second.
    line = line.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype star = line.indexOf('*');
    // Leaves out both markers: in "$AB*" the star is at index 3, so two characters are taken from
    // index 1.
    const QByteArray body = line.mid(1, star - 1);
    quint8 sum = 0;
    for (char c : body) sum ^= quint8(c);
    // A sum below 16 prints as one digit, so it is padded: 5 becomes 05.
    out += '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
  }
  return out;
}

// NMEA writes degrees and minutes together: 3545.45 is 35 + 45.45 / 60 = 35.7575 and 05124.6 is 51
// + 24.6 / 60 = 51.41.
TEST_F(BrivelMapViewModelTest, LocateReadsThePositionFromAnNmeaLog) {
  QtGeolocation device([](QObject* parent) -> QGeoPositionInfoSource* {
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
    // Owned by the source, which reads from it for as long as it lives.
    auto* log = new QBuffer(source);
    // Has to come before open(), because QBuffer ignores setData() once it is open.
    log->setData(withChecksums(kNmeaLog));
    log->open(QIODevice::ReadOnly);
    source->setDevice(log);
    return source;
  });
  // The repository gets the address of the geolocation, which is declared first and so is
  // destroyed after the view model.
  auto vm = makeViewModel(std::make_unique<BrivelMapRepository>(&device, backend().webappUrl()));
  const auto point = runTask(vm->locate());
  ASSERT_TRUE(point.has_value());
  EXPECT_NEAR(point->lat(), 35.7575, 1e-6);
  EXPECT_NEAR(point->lng(), 51.41, 1e-6);
  EXPECT_FALSE(vm->isLocating());
  EXPECT_FALSE(vm->message().has_value());
}

TEST_F(BrivelMapViewModelTest, LocateWithoutAPositionSourceOrAccessGivesThePersianReasons) {
  // A factory that returns null stands for a device without any position service.
  QtGeolocation none([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
  auto vm = makeViewModel(std::make_unique<BrivelMapRepository>(&none, backend().webappUrl()));
  EXPECT_FALSE(runTask(vm->locate()).has_value());
  EXPECT_EQ(vm->message(), QStringLiteral("سرویس موقعیت مکانی دستگاه خاموش است."));
  EXPECT_FALSE(vm->isLocating());

  // A separate geolocation and view model, so the first failure leaves nothing behind that could
  // affect this case.
  QtGeolocation refusing([](QObject* parent) -> QGeoPositionInfoSource* { return new RefusingSource(parent); });
  auto refused = makeViewModel(std::make_unique<BrivelMapRepository>(&refusing, backend().webappUrl()));
  EXPECT_FALSE(runTask(refused->locate()).has_value());
  EXPECT_EQ(refused->message(), QStringLiteral("دسترسی موقعیت مکانی مسدود است؛ آن را از تنظیمات دستگاه فعال کنید."));
  // Refused for good: the next attempt does not ask the source again.
  EXPECT_EQ(refusing.permission(), GeolocationPermission::DeniedForever);
  // The caller still gets the same reason on the second attempt, not silence.
  EXPECT_FALSE(runTask(refused->locate()).has_value());
  EXPECT_EQ(refused->message(), QStringLiteral("دسترسی موقعیت مکانی مسدود است؛ آن را از تنظیمات دستگاه فعال کنید."));
}

}  // namespace
}  // namespace brivel::test
