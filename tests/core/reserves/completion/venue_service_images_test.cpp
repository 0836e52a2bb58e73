// The open venue's pictures: one load per venue shared by every caller, answers of an earlier
// venue or from before a clear dropped by the generation, a failed load tried again.
#include "app/core/reserves/presentation/completion/venue_service_images.h"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QSignalSpy>

#include <memory>
#include <stdexcept>

#include "tests/core/utils/qt_print.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

// A load the test answers when it wants: every call is counted and waits for open().
struct PictureLoads {
  int calls = 0;
  std::shared_ptr<SharedTaskSignal> gate = std::make_shared<SharedTaskSignal>();

  VenueServiceImages::Load answer(QList<VenueServicePictures> services, bool fail = false) {
    return [this, services, fail]() -> QCoro::Task<QList<VenueServicePictures>> {
      ++calls;
      const std::shared_ptr<SharedTaskSignal> waitFor = gate;
      co_await qCoro(waitFor.get(), &SharedTaskSignal::finished);
      if (fail) throw std::runtime_error("offline");
      co_return services;
    };
  }
  void open() {
    const std::shared_ptr<SharedTaskSignal> opened = gate;
    gate = std::make_shared<SharedTaskSignal>();
    Q_EMIT opened->finished();
  }
};

QList<VenueServicePictures> venuePictures(qint64 serviceId, const char* serviceImage, qint64 packageId, const char* packageImage) {
  return {VenueServicePictures{serviceId, serviceImage ? std::optional<QString>(QLatin1String(serviceImage)) : std::nullopt,
                               {VenuePackagePicture{packageId, packageImage ? std::optional<QString>(QLatin1String(packageImage)) : std::nullopt}}}};
}

TEST(VenueServiceImages, TwoEnsuresForOneVenueShareOneLoad) {
  VenueServiceImages images;
  PictureLoads loads;
  QSignalSpy told(&images, &VenueServiceImages::changed);
  bool firstDone = false;
  bool secondDone = false;
  // Named: a coroutine lambda must outlive its suspended call.
  auto firstCall = [&]() -> QCoro::Task<void> {
    co_await images.ensure(7, loads.answer(venuePictures(1, "/s1.png", 11, "/p11.png")));
    firstDone = true;
  };
  auto secondCall = [&]() -> QCoro::Task<void> {
    co_await images.ensure(7, loads.answer(venuePictures(1, "/other.png", 11, "/other.png")));
    secondDone = true;
  };
  auto first = firstCall();
  auto second = secondCall();
  loads.open();
  ASSERT_TRUE(test::waitUntil([&] { return firstDone && secondDone; }));
  EXPECT_EQ(loads.calls, 1);
  EXPECT_EQ(told.count(), 1);
  EXPECT_EQ(images.of(std::nullopt, 11, 1), QStringLiteral("/p11.png"));
  // Loaded: nothing is loaded again for the same venue.
  test::runTask(images.ensure(7, loads.answer({})));
  EXPECT_EQ(loads.calls, 1);
}

TEST(VenueServiceImages, AnAnswerForAnEarlierVenueOrFromBeforeAClearIsIgnored) {
  VenueServiceImages images;
  PictureLoads venue7;
  PictureLoads venue9;
  auto seven = images.ensure(7, venue7.answer(venuePictures(1, "/seven.png", 11, nullptr)));
  auto nine = images.ensure(9, venue9.answer(venuePictures(2, "/nine.png", 21, nullptr)));
  venue9.open();
  venue7.open();  // late: ignored
  test::runTask(std::move(seven));
  test::runTask(std::move(nine));
  EXPECT_EQ(images.venueId(), 9);
  EXPECT_FALSE(images.servicePictures().contains(1));
  EXPECT_EQ(images.of(std::nullopt, 0, 2), QStringLiteral("/nine.png"));

  PictureLoads again;
  auto running = images.ensure(3, again.answer(venuePictures(5, "/five.png", 51, nullptr)));
  images.clear();
  again.open();
  test::runTask(std::move(running));
  EXPECT_EQ(images.venueId(), 0);
  EXPECT_TRUE(images.servicePictures().isEmpty());
  EXPECT_FALSE(images.hasPending());
}

TEST(VenueServiceImages, AFailedLoadLeavesNothingAndTheNextEnsureLoadsAgain) {
  VenueServiceImages images;
  PictureLoads loads;
  auto failing = images.ensure(7, loads.answer({}, true));
  loads.open();
  EXPECT_NO_THROW(test::runTask(std::move(failing)));  // never fails
  EXPECT_EQ(images.venueId(), 0);
  EXPECT_FALSE(images.hasPending());

  auto retry = images.ensure(7, loads.answer(venuePictures(1, "", 11, "/p.png")));
  loads.open();
  test::runTask(std::move(retry));
  EXPECT_EQ(loads.calls, 2);
  // A service with an empty image and a package with one: the package's picture; a given URL wins.
  EXPECT_EQ(images.of(std::nullopt, 11, 1), QStringLiteral("/p.png"));
  EXPECT_FALSE(images.of(std::nullopt, 12, 1).has_value());
  EXPECT_EQ(images.of(QStringLiteral("/own.png"), 11, 1), QStringLiteral("/own.png"));
}

}  // namespace
}  // namespace brivel
