// The courier tracking page over the stand-in: the seeded shares in each status, the moving share
// on the back end's clock, failures and their notice, refusals and where "بازگشت" leads, the
// call through the dialling rule; and the map's slide and fit on the manual motion clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/network/http/http_client.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/orders/presentation/pages/shipment_tracking_page.h"
#include "app/features/orders/presentation/view_models/shipment_tracking_controller.h"
#include "app/features/orders/presentation/widgets/shipment_tracking_map.h"
#include "backend/faults.h"
#include "tests/core/map/fake_map_surface.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using namespace std::chrono_literals;

// The read counter and the injected fault both use this one string, so a fault that takes effect
// and a read that is counted concern the same endpoint.
const QString kTrackingPath = QStringLiteral("/api/Seller/Shipment/Tracking");

// Holds what the page reaches through its seams, handed over as raw pointers and lambdas on this
// fixture, so the fixture must outlive the page. The string list and the flag are declared after
// page_ and would be destroyed before it, which is one reason TearDown resets the page by hand.
class ShipmentTrackingPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("seller"));
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 900);
  }
  void TearDown() override {
    // The in-flight count is static and covers the whole process. Waiting for zero keeps a late
    // reply from arriving while the page and its window are being taken down, or from leaking into
    // the next test.
    EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    // The page has the window as its parent, so it must go first. Resetting the window first would
    // delete the page as a child and leave page_ to delete it a second time.
    page_.reset();
    window_.reset();
    DioClientFixture::TearDown();
  }
  // Replaces the current page, so a reference from an earlier call is dead after the next one. The
  // new page is built before the old one is destroyed, since make_unique runs before the
  // assignment.
  ShipmentTrackingPage& open(qint64 share, std::optional<QString> code = QStringLiteral("A-17")) {
    ShipmentTrackingSeams seams;
    seams.client = &http();
    // The same manual clock serves as timer source and as time of day, so one advance() moves the
    // polling and the ages shown together.
    seams.timers = &timers_;
    seams.lifecycle = &lifecycle_;
    seams.clock = &timers_;
    seams.opener = &opener_;
    seams.map = false;
    seams.canPop = [this] { return canPop_; };
    seams.pop = [this] { visited_ << QStringLiteral("pop"); };
    seams.go = [this](const QString& location) { visited_ << location; };
    page_ = std::make_unique<ShipmentTrackingPage>(share, std::move(code), std::move(seams), window_.get());
    window_->show();
    // Initial loading ends with a reply or with a refusal, so this wait serves the refused shares
    // as well as the good ones.
    EXPECT_TRUE(test::waitUntil([&] { return !page_->controller()->initialLoading(); }));
    // Puts the manual clock on the back end's time, so that ages are worked out from a common
    // start. From here on the two clocks move apart unless a test advances both.
    timers_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs(), Qt::UTC));
    return *page_;
  }
  // Looks only inside the current page, by object name. Null means the part is not shown, and the
  // tests rely on that for their absence checks.
  template <typename T = QWidget>
  T* find(const char* name) const {
    return page_->findChild<T*>(QLatin1String(name));
  }
  // A missing label gives an empty string, so a comparison fails with a readable message and
  // nothing is dereferenced.
  QString text(const char* name) const {
    auto* t = find<AppText>(name);
    return t ? t->text() : QString();
  }
  // The log is not cleared in these tests, so the result is a running total. Compare two readings
  // instead of expecting a fixed number.
  int trackingReads() const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog()) n += r.method == "GET" && r.path == kTrackingPath;
    return n;
  }

  test::ManualClock timers_;
  AppLifecycle lifecycle_;
  test::FakeUrlOpener opener_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<ShipmentTrackingPage> page_;
  QStringList visited_;
  bool canPop_ = false;
};

TEST(ShipmentTrackingTexts, NoticeAndCourierLine) {
  const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-19T10:00:00Z"), Qt::ISODate);
  const QString retry = QStringLiteral("اتصال برقرار نیست؛ در حال تلاش دوباره برای دریافت وضعیت.");
  // Two failures are too few for the age to be named, even with a last reply five minutes old.
  EXPECT_EQ(ShipmentTrackingPage::connectionNotice(2, now.addSecs(-300), now), retry);
  // The third failure would name the age, but an invalid time means there has been no reply to
  // date it from, so the retry text stays.
  EXPECT_EQ(ShipmentTrackingPage::connectionNotice(3, QDateTime(), now), retry);
  // 330 seconds are five and a half minutes, and the text rounds down to 5.
  EXPECT_EQ(ShipmentTrackingPage::connectionNotice(3, now.addSecs(-330), now), QStringLiteral("اتصال برقرار نیست؛ آخرین وضعیت: ۵ دقیقه پیش"));
  // A last reply 60 seconds ahead of now would give minus one minute; the age stops at 0.
  EXPECT_EQ(ShipmentTrackingPage::connectionNotice(4, now.addSecs(60), now), QStringLiteral("اتصال برقرار نیست؛ آخرین وضعیت: ۰ دقیقه پیش"));

  struct Case {
    std::optional<double> km;
    std::optional<qint64> age;
    bool stale;
    QString line;
  };
  // Each row fixes one edge. 1.74 km shows as 1.7 and 0.25 as 0.3; 59 seconds stay seconds, 60
  // become one minute, and 119 are still one minute. The "last known" wording needs an age to go
  // with it, so the stale row without one shows the distance alone, and a courier with neither
  // gives an empty line.
  const Case cases[] = {
      {1.74, 59, false, QStringLiteral("۱.۷ کیلومتر تا فروشگاه (فاصله هوایی) · ۵۹ ثانیه پیش")},
      {std::nullopt, 60, false, QStringLiteral("۱ دقیقه پیش")},
      {std::nullopt, 119, true, QStringLiteral("آخرین موقعیت معلوم: ۱ دقیقه پیش")},
      {0.25, std::nullopt, true, QStringLiteral("۰.۳ کیلومتر تا فروشگاه (فاصله هوایی)")},
      {std::nullopt, std::nullopt, false, QString()},
  };
  for (const Case& c : cases) {
    TrackingCourier courier;
    courier.distanceKm = c.km;
    courier.locationAgeSeconds = c.age;
    courier.locationStale = c.stale;
    EXPECT_EQ(ShipmentTrackingPage::courierInfo(courier), c.line);
  }
}

// The moving share: requested (arrival time, reminder), then on his way (the courier card and
// the call, dialled with digits only), then delivered (final, no reminder, polling ends).
TEST_F(ShipmentTrackingPageTest, FollowsAMovingShareToItsEnd) {
  ShipmentTrackingPage& page = open(7452);
  EXPECT_EQ(text("trackingHeadline"), QStringLiteral("در انتظار تعیین پیک"));
  EXPECT_NE(find("miareHandover"), nullptr);
  // The planned pickup follows the stand-in's clock, which starts at the wall clock's time.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^پیک حدود ساعت [۰-۹]{2}:[۰-۹]{2} می\u200cرسد\\.$")).match(text("trackingArrival")).hasMatch())
      << qPrintable(text("trackingArrival"));
  // The pattern is anchored at both ends, so only widgets whose name ends right after the number
  // count as steps.
  EXPECT_EQ(page.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^trackingStep_\\d+$"))).size(), 4);
  EXPECT_EQ(find("trackingCourier"), nullptr);
  EXPECT_EQ(page.controller()->pendingPeriod(), std::optional(15s));

  // The back end moves first, so that the read started by the 15 second timer finds the courier
  // already assigned. The other way round, the read could still get the waiting status, and no
  // further timer would fire by itself.
  backend().advanceClock(2min);
  timers_.advance(15s);
  // Must be an ASSERT: the lines below take the card's labels and its button for granted.
  ASSERT_TRUE(test::waitUntil([&] { return find("trackingCourier") != nullptr; }));
  EXPECT_EQ(text("trackingCourierName"), QStringLiteral("رضا پیک‌زاده"));
  EXPECT_TRUE(text("trackingCourierInfo").contains(QStringLiteral("کیلومتر تا فروشگاه"))) << qPrintable(text("trackingCourierInfo"));
  ASSERT_NE(find<AppButton>("trackingCall"), nullptr);
  find<AppButton>("trackingCall")->pressed();
  ASSERT_EQ(opener_.opened.size(), 1);
  EXPECT_EQ(opener_.opened[0].toString(), QStringLiteral("tel:09123004050"));

  // The share is now seven minutes past its opening on the back end's clock, while the page still
  // needs only one more polling period to notice.
  backend().advanceClock(5min);
  timers_.advance(15s);
  ASSERT_TRUE(test::waitUntil([&] { return find("trackingEnded") != nullptr; }));
  EXPECT_EQ(find("miareHandover"), nullptr) << "no reminder once final";
  EXPECT_EQ(find("trackingCourier"), nullptr);
  EXPECT_EQ(find("trackingArrivalSection"), nullptr);
  const int reads = trackingReads();
  // Two minutes would hold eight polls of 15 seconds. processEvents() then gives a wrongly started
  // request the chance to reach the log before the count is compared.
  timers_.advance(2min);
  QCoreApplication::processEvents();
  EXPECT_EQ(trackingReads(), reads) << "a final reply ends the polling";
}

TEST_F(ShipmentTrackingPageTest, FinalStatusesAndTheirLines) {
  struct Case {
    qint64 share;
    bool banner, support;
  };
  // Shares 7451 and 7453 are still under way and keep the reminder; the three from 7454 up are
  // final, which the check on the share number below depends on. Only 7456 offers the call to
  // support. A new seeded share has to respect that order or the check must change.
  for (const Case& c : {Case{7451, true, false}, Case{7453, true, false}, Case{7454, false, false}, Case{7455, false, false}, Case{7456, false, true}}) {
    SCOPED_TRACE(c.share);
    open(c.share);
    EXPECT_EQ(find("miareHandover") != nullptr, c.banner);
    EXPECT_EQ(find("trackingCallSupport") != nullptr, c.support);
    EXPECT_EQ(find("trackingEnded") != nullptr, c.share >= 7454);
  }
  // The express share carries its badge; no code, no subtitle.
  open(7451, std::nullopt);
  // The badge is found by its text among all labels of the page, so this holds wherever the page
  // places it.
  bool badge = false;
  for (AppText* t : page_->findChildren<AppText*>()) badge |= t->text() == QStringLiteral("⚡ اکسپرس");
  EXPECT_TRUE(badge);
}

// Network failures keep the last reply under a notice that names its age from the third on; a
// refusal ends the page and "بازگشت" leads by its text.
TEST_F(ShipmentTrackingPageTest, FailuresRefusalsAndTheWayBack) {
  open(7451);
  // Added after open(), so the first load succeeds and there is a reply to keep. The last argument
  // limits the fault to three answers, one for each round of the loop, and the fourth read goes
  // through.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), kTrackingPath, 502, QJsonObject{}, 3));
  for (int i = 1; i <= 3; ++i) {
    // Asks the controller for its period instead of assuming 15 seconds, so each round fires
    // exactly the poll that is due.
    timers_.advance(page_->controller()->period());
    ASSERT_TRUE(test::waitUntil([&] { return page_->controller()->failures() == i && !page_->controller()->loading(); }));
    EXPECT_NE(find("trackingHeadlineCard"), nullptr) << "the last reply stays";
    // Rounds 1 and 2 expect the retry wording and round 3 the wording with the age, the same
    // threshold that connectionNotice() keeps.
    const QString notice = i < 3 ? QStringLiteral("تلاش دوباره") : QStringLiteral("آخرین وضعیت: ");
    ASSERT_NE(find("trackingConnection"), nullptr);
    bool says = false;
    for (AppText* t : find("trackingConnection")->findChildren<AppText*>()) says |= t->text().contains(notice);
    EXPECT_TRUE(says) << i;
  }
  EXPECT_EQ(page_->controller()->pendingPeriod(), std::optional(30s)) << "slower after three";
  // The three faults are used up, so this read succeeds; one success sets the failure count back
  // to 0 and takes the notice away.
  timers_.advance(30s);
  ASSERT_TRUE(test::waitUntil([&] { return page_->controller()->failures() == 0 && !page_->controller()->loading(); }));
  EXPECT_EQ(find("trackingConnection"), nullptr);

  struct Case {
    qint64 share;
    bool canPop;
    QString to;
  };
  // The same refused share, 9999, leads to "/profiles" when there is nothing to go back to and
  // pops when there is, so a possible pop wins over the location. Share 7459 is refused with
  // another text and leads to "/orders".
  for (const Case& c : {Case{9999, false, QStringLiteral("/profiles")}, Case{7459, false, QStringLiteral("/orders")}, Case{9999, true, QStringLiteral("pop")}}) {
    SCOPED_TRACE(c.share);
    // Set before open(), so the answer is right whether the page asks while it is built or when
    // the button is pressed.
    canPop_ = c.canPop;
    visited_.clear();
    open(c.share);
    ASSERT_NE(find("trackingRefused"), nullptr);
    EXPECT_EQ(find("trackingHeadlineCard"), nullptr);
    find<AppButton>("trackingBack")->pressed();
    EXPECT_EQ(visited_, QStringList{c.to});
    EXPECT_EQ(page_->controller()->pendingPeriod(), std::nullopt) << "no more polling";
  }
}

TEST(ShipmentTrackingMap, SlidesToANewPointAndFitsOnce) {
  MotionClock clock(nullptr);
  // In manual mode time passes only through advance(), so positions in the middle of a slide can
  // be checked exactly.
  clock.setMode(MotionClock::Mode::Manual);
  const BrivelMapPoint store(35.72, 51.41), courier(35.73, 51.40);
  ShipmentTrackingMap map(store, courier, false, clock);
  EXPECT_FALSE(map.sliding());
  EXPECT_FALSE(map.currentCourier().movedFrom(courier)) << "at rest on the first point";

  map.setCourier(BrivelMapPoint(35.74, 51.42), false);
  EXPECT_TRUE(map.sliding());
  // 350 ms is half of a slide, so the pin is half way on both axes: from 35.73 to 35.74 gives
  // 35.735, and from 51.40 to 51.42 gives 51.41.
  clock.advance(350ms);
  EXPECT_NEAR(map.currentCourier().lat(), 35.735, 1e-6);
  EXPECT_NEAR(map.currentCourier().lng(), 51.41, 1e-6);
  // A new point mid-way slides from where the pin is.
  map.setCourier(BrivelMapPoint(35.73, 51.40), false);
  EXPECT_NEAR(map.currentCourier().lat(), 35.735, 1e-6);
  // Enough for a whole new slide counted from the mid-way point, not just for what was left of the
  // first one.
  clock.advance(700ms);
  EXPECT_FALSE(map.sliding());
  EXPECT_FALSE(map.currentCourier().movedFrom(BrivelMapPoint(35.73, 51.40)));
  // The same point again does not restart it.
  map.setCourier(BrivelMapPoint(35.73, 51.40), true);
  // The stale flag did change in that call, but only a change of place starts a slide.
  EXPECT_FALSE(map.sliding());

  EXPECT_FALSE(map.fitted());
  map.fitOnce(nullptr);
  EXPECT_TRUE(map.fitted());
  // The two points differ by 0.0000005 degrees on each axis, a few centimetres, which leaves
  // nothing to fit the map around. The real courier is a hundredth of a degree away.
  EXPECT_FALSE(ShipmentTrackingMap::worthFitting(store, BrivelMapPoint(35.7200005, 51.4100005)));
  EXPECT_TRUE(ShipmentTrackingMap::worthFitting(store, courier));
}

// What reaches the map page: a slide is one command, however many frames it has; a changed look
// mid-slide names the slide's end, so the page goes on with it; the instant clock jumps.
TEST(ShipmentTrackingMap, ASlideIsOneCommandToTheMapPage) {
  // Declared before the map, so it is destroyed after it; the map's view draws on a surface that
  // comes from here.
  test::FakeMapSurfaces surfaces;
  MotionClock clock(nullptr);
  clock.setMode(MotionClock::Mode::Manual);
  ShipmentTrackingMap map(BrivelMapPoint(35.72, 51.41), BrivelMapPoint(35.73, 51.40), false, clock);
  map.resize(600, ShipmentTrackingMap::kHeight);
  map.show();
  // The surface is there only some time after show(), so last() must not be read before the view
  // reports one.
  ASSERT_TRUE(test::waitUntil([&] { return map.view()->hasSurface(); }));
  test::FakeMapSurface* page = surfaces.last();
  // Entry 1 of a markers command is the courier: the check below finds his latitude there, 35.73,
  // and not the store's 35.72.
  const auto courierIn = [](const QJsonObject& command) { return command.value(QStringLiteral("markers")).toArray().at(1).toObject(); };
  const QJsonObject first = courierIn(page->commands(QStringLiteral("markers")).last());
  EXPECT_DOUBLE_EQ(first.value(QStringLiteral("lat")).toDouble(), 35.73);

  // Drops the commands of the first drawing, so the counts below start with the slide.
  page->sent.clear();
  map.setCourier(BrivelMapPoint(35.74, 51.42), false);
  int ticks = 0;
  QObject::connect(&map, &ShipmentTrackingMap::courierMoved, &map, [&] { ++ticks; });
  // Steps of 16 ms pass 700 ms at the 44th tick, which is why more than 40 are expected. The limit
  // of 50 steps, 800 ms, keeps a slide that never ends from hanging the test.
  for (int i = 0; i < 50 && map.sliding(); ++i) clock.advance(16ms);
  EXPECT_FALSE(map.sliding());
  EXPECT_GT(ticks, 40) << "the pin's place moves on every tick on this side";
  // An ASSERT because first() on an empty list is not allowed.
  ASSERT_EQ(page->sent.size(), 1) << "nothing per frame";
  const QJsonObject slide = page->sent.first();
  EXPECT_EQ(slide.value(QStringLiteral("type")).toString(), QStringLiteral("slideMarker"));
  EXPECT_EQ(slide.value(QStringLiteral("index")).toInt(), ShipmentTrackingMap::kCourierMarker);
  EXPECT_DOUBLE_EQ(slide.value(QStringLiteral("lat")).toDouble(), 35.74);
  EXPECT_DOUBLE_EQ(slide.value(QStringLiteral("lng")).toDouble(), 51.42);
  EXPECT_EQ(slide.value(QStringLiteral("duration")).toInt(), ShipmentTrackingMap::kSlideMs);

  // The location goes stale mid-slide: a fainter picture, placed at the slide's end.
  map.setCourier(BrivelMapPoint(35.75, 51.43), false);
  clock.advance(350ms);
  map.setCourier(BrivelMapPoint(35.75, 51.43), true);
  // One command from the first slide and one from this one; fading the picture added none.
  ASSERT_EQ(page->commands(QStringLiteral("slideMarker")).size(), 2);
  const QJsonObject faded = courierIn(page->commands(QStringLiteral("markers")).last());
  EXPECT_DOUBLE_EQ(faded.value(QStringLiteral("lat")).toDouble(), 35.75);
  EXPECT_DOUBLE_EQ(faded.value(QStringLiteral("lng")).toDouble(), 51.43);
  EXPECT_NE(faded.value(QStringLiteral("image")).toString(), first.value(QStringLiteral("image")).toString());
  EXPECT_TRUE(map.sliding()) << "this side's slide goes on too";

  // The mode changes while a slide is still running. The next point is sent with duration 0, and
  // this side's pin stands on it at once.
  clock.setMode(MotionClock::Mode::Instant);
  map.setCourier(BrivelMapPoint(35.76, 51.44), true);
  EXPECT_EQ(page->commands(QStringLiteral("slideMarker")).last().value(QStringLiteral("duration")).toInt(), 0);
  EXPECT_FALSE(map.currentCourier().movedFrom(BrivelMapPoint(35.76, 51.44)));
}

}  // namespace
}  // namespace brivel
