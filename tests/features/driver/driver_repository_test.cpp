// The driver repository over the stand-in back end: codes and their fallback, the status ids,
// the online status, trip lists with shared picture look-ups, the current trip, history's retry,
// the live state, the position report's checks, profiles, the upload, and every write under the
// network's faults (each stored at most once).
#include "app/features/driver/data/driver_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include "app/core/network/api_failure.h"
#include "app/core/platform/activity.h"
#include "app/core/utils/state_error.h"
#include "backend/routes/routes.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/driver_trip_print.h"
#include "tests/features/driver/driver_test_support.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Adds nothing of its own; the name only groups these tests. Sign-in, the repository, the back end
// and the request counts used below come from the shared fixture.
class DriverRepositoryTest : public test::DriverFixture {};

// Three rungs are walked in order: the driver's own codes, the end user's codes when those fail,
// and an empty list when both fail.
TEST_F(DriverRepositoryTest, CodesFallBackToTheEndUserGroupAndSortByPriority) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  const QList<CodeItem> reasons = runTask(repo->loadDriverCancelReasons());
  ASSERT_EQ(reasons.size(), 2);  // the inactive one dropped
  EXPECT_EQ(reasons[0].id, 91);
  // A fault answers one matching request and is then spent, so each failing call below needs its
  // own.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Code", 500, QJsonObject{{"isSuccess", false}}));
  // The rows arrive with the lower priority first, so the result shows a real sort: priority 7
  // goes before priority 1, and id 6 ends up ahead of id 5.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/EndUser/Code", 200,
                                             QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 5}, {"name", "الف"}, {"priority", 1}},
                                                                             QJsonObject{{"id", 6}, {"name", "ب"}, {"priority", 7}}}}}));
  const QList<CodeItem> fallback = runTask(repo->loadCodes(QStringLiteral("TripCancelReason_Driver")));
  ASSERT_EQ(fallback.size(), 2);
  EXPECT_EQ(fallback[0].id, 6);
  // With both groups failing, the codes come back empty instead of throwing, so a caller can't
  // tell a failure from a group without codes.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Code", 500, QJsonObject{}));
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/EndUser/Code", 500, QJsonObject{}));
  EXPECT_TRUE(runTask(repo->loadCodes(QStringLiteral("x"))).isEmpty());
}

TEST_F(DriverRepositoryTest, StatusIdsComeFromTheCodesElse80And81) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  // Only the accepting label is given, with an id no fixed value would produce, so a 90 in the
  // body can only have come from this reply.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Code", 200,
                                             QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 90}, {"label", "DriverStatus_Accepted"}}}}}));
  EXPECT_THROW(runTask(repo->updateDriverStatus(7001, true)), ApiFailure);  // the stand-in knows only its own ids
  // The request is logged even though the call threw, which lets the test read the id that was
  // sent.
  EXPECT_EQ(lastBody("PUT", "/api/Driver/UpdateTripDriverStatus").value("driverStatusId").toInt(), 90);
  // Both code sources are cut off, so no label can be found and the refusal of the offer has to go
  // out with the fixed id 81.
  backend().addFault(be::FaultRule{.method = "GET", .path = "/api/Driver/Code", .drop = true});
  backend().addFault(be::FaultRule{.method = "GET", .path = "/api/EndUser/Code", .drop = true});
  runTask(repo->updateDriverStatus(7002, false));
  EXPECT_EQ(lastBody("PUT", "/api/Driver/UpdateTripDriverStatus").value("driverStatusId").toInt(), 81);
}

TEST_F(DriverRepositoryTest, OnlineStatusParse) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  EXPECT_FALSE(runTask(repo->loadOnlineStatus()).online);
  const DriverOnlineStatus on = runTask(repo->setOnline(true));
  EXPECT_TRUE(on.online);
  // The expiry must be held in UTC; the next check compares instants and would pass in any time
  // zone.
  EXPECT_EQ(on.expiresAt.timeSpec(), Qt::UTC);
  // Four hours are 14,400,000 ms after the back end's clock; the 2000 ms of slack covers the time
  // between the server's stamp and this line.
  EXPECT_NEAR(double(on.expiresAt.toMSecsSinceEpoch() - backend().nowMs()), 4.0 * 3600 * 1000, 2000);
  // Without "online" a PUT reports what it asked for, a GET offline.
  backend().addFault(be::FaultRule::jsonBody("PUT", "/api/Driver/OnlineStatus", 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{}}}));
  EXPECT_TRUE(runTask(repo->setOnline(true)).online);
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/OnlineStatus", 200, QJsonObject{{"isSuccess", true}}));
  EXPECT_FALSE(runTask(repo->loadOnlineStatus()).online);
  // HTTP 200 isn't enough: a body with isSuccess false is a failure. This one carries no message,
  // so the repository's own text is expected.
  backend().addFault(be::FaultRule::jsonBody("PUT", "/api/Driver/OnlineStatus", 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_EQ(failureText([&] { runTask(repo->setOnline(true)); }), QStringLiteral("تغییر وضعیت آنلاین انجام نشد."));
  // An unapproved driver is refused with the server's words.
  signInAs(QStringLiteral("multi"));
  EXPECT_EQ(failureText([&] { runTask(repository()->setOnline(true)); }), QStringLiteral("حساب راننده هنوز تأیید نشده است."));
}

// Six offers are read, and the picture counts are taken before the failing reads, so they cover
// exactly one successful load.
TEST_F(DriverRepositoryTest, OffersAreReadTogetherWithOneLookUpPerPicture) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  const QList<DriverTrip> offers = runTask(repo->loadAvailableTrips());
  ASSERT_EQ(offers.size(), 6);
  EXPECT_EQ(offers[0].id, 7001);
  EXPECT_TRUE(offers[0].passengerPictureUrl.value_or(QString()).endsWith(QStringLiteral("/StaticFile/users/9102.png")));
  EXPECT_TRUE(offers[1].pets[0].pictureUrl.value_or(QString()).endsWith(QStringLiteral("/StaticFile/pets/9104.png")));
  // An offer without a usable origin stays in the list with an invalid coordinate; it is not
  // dropped.
  EXPECT_FALSE(offers[2].origin().isValid());
  EXPECT_EQ(offers[2].pets[0].name, QStringLiteral("پت مسافر"));
  EXPECT_EQ(offers[3].kind(), DriverTripKind::reserve);
  EXPECT_EQ(offers[5].kind(), DriverTripKind::service);
  EXPECT_EQ(arrivals("GET", "/api/Common/Picture/9102"), 1);
  EXPECT_EQ(arrivals("GET", "/api/Common/Picture/9103"), 1);
  // A failed list is no trips here; the strict read tells it.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/TripAvailable", 502, QJsonObject{}));
  EXPECT_TRUE(runTask(repo->loadAvailableTrips()).isEmpty());
  // The first 502 was used up by the loose read, so the strict read needs another one to fail.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/TripAvailable", 502, QJsonObject{}));
  EXPECT_THROW(runTask(repo->fetchAvailableTrips()), std::exception);
}

// A long list is read off the UI thread in parts: every sample object as a row gives what the
// one-pass read over Qt's objects gives, each picture looked up once, the app busy until the list
// is read, and a list key holding something else refused as a short list's is.
TEST_F(DriverRepositoryTest, LongListsAreReadInPartsAsShortOnes) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  QJsonArray rows;
  // Every sample object becomes a row until 3000 are held, so odd shapes and wrong types go
  // through both readers, not just well-formed trips.
  test::forEachSampleObject([&rows](const QJsonObject& qt, const JsonBytesObject&, const std::string&) {
    if (rows.size() < 3000) rows.append(qt);
  });
  const QJsonObject reply{{"isSuccess", true}, {"data", rows}};
  const QByteArray bytes = QJsonDocument(reply).toJson(QJsonDocument::Compact);
  // Holds the reply above 131,072 bytes. If the samples shrank, the test would stop here instead
  // of quietly comparing two short reads.
  ASSERT_GT(bytes.size(), 128 * 1024);
  // Passing the bytes allows the read in parts; the call after it leaves them out and gives the
  // one-pass result to compare with.
  const QList<DriverTrip> inParts = runTask(repo->readTripList(reply, bytes));
  const QList<DriverTrip> inOne = runTask(repo->readTripList(reply));
  ASSERT_EQ(inParts.size(), rows.size());
  ASSERT_EQ(inOne.size(), rows.size());
  // The printed forms are compared, so a failure shows the differing fields. ASSERT stops at the
  // first bad row instead of reporting up to 3000 of them.
  for (qsizetype i = 0; i < inParts.size(); ++i)
    ASSERT_EQ(test::printed(DriverTripDraft{inParts[i]}), test::printed(DriverTripDraft{inOne[i]})) << "row " << i;
  // The log covers both reads above. A count of 1 per path therefore also means that the second
  // read reused what the first had looked up, since both ran on the same repository.
  QHash<QString, int> lookUps;
  for (const auto& entry : backend().requestLog())
    if (entry.path.startsWith(QStringLiteral("/api/Common/Picture/"))) ++lookUps[entry.path];
  // Without this check the loop below would pass on an empty map.
  EXPECT_FALSE(lookUps.isEmpty());
  for (auto it = lookUps.cbegin(); it != lookUps.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();

  // Rows with no pictures: nothing on the network while the list is read.
  QJsonArray plain;
  // Ids start at 1 and addresses at 0, so the last row, index 399, carries id 400 and address
  // number 399. Both are checked below to catch lost or shifted rows.
  for (int i = 0; i < 400; ++i) plain.append(QJsonObject{{"id", i + 1}, {"fromAddress", QStringLiteral("تهران، خیابان ولیعصر، کوچه %1").arg(i)}, {"price", 185000}});
  const QJsonObject plainReply{{"data", plain}};
  const QByteArray plainBytes = QJsonDocument(plainReply).toJson(QJsonDocument::Compact);
  ASSERT_GT(plainBytes.size(), 32 * 1024);
  // The app must be idle beforehand, or the busy check after the call would prove nothing.
  ASSERT_TRUE(Activity::instance().isIdle());
  // A QCoro task starts running when it is called and returns here at its first suspension. The
  // task is kept unfinished so the busy state can be seen before the event loop goes on.
  QCoro::Task<QList<DriverTrip>> reading = repo->readTripList(plainReply, plainBytes);
  EXPECT_FALSE(Activity::instance().isIdle());
  const QList<DriverTrip> read = runTask(std::move(reading));
  EXPECT_TRUE(Activity::instance().isIdle());
  ASSERT_EQ(read.size(), 400);
  EXPECT_EQ(read[399].id, 400);
  EXPECT_EQ(read[399].originAddress, QStringLiteral("تهران، خیابان ولیعصر، کوچه 399"));

  // The key is one a list may sit under, but it holds a string of 40,960 characters. Its length
  // takes the reply past the size used for the plain rows, and both ways of reading must throw the
  // same error type.
  const QJsonObject refused{{"list", QStringLiteral("x").repeated(40 * 1024)}};
  EXPECT_THROW(runTask(repo->readTripList(refused, QJsonDocument(refused).toJson(QJsonDocument::Compact))), StateError);
  EXPECT_THROW(runTask(repo->readTripList(refused)), StateError);
}

TEST_F(DriverRepositoryTest, CurrentTripIsNoneOnceFinished) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  moveTrip({{"id", 7007}, {"tripStartDateTime", tehranWallClock(30)}});
  const std::optional<DriverTrip> current = runTask(repo->loadCurrentTrip());
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->id, 7007);
  EXPECT_TRUE(current->isActive());
  // The server still names 7007 as current but marks it done; the repository itself has to turn
  // that into no trip.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/TripCurrent", 200, QJsonObject{{"data", QJsonObject{{"id", 7007}, {"isDone", true}}}}));
  EXPECT_FALSE(runTask(repo->loadCurrentTrip()).has_value());
  // The detail read has no such filter: 7008, the trip the history test finds first, still loads.
  EXPECT_TRUE(runTask(repo->loadTripDetail(7008)).has_value());
}

TEST_F(DriverRepositoryTest, HistoryRetriesA5xxWithoutSortAndSortsNewestFirst) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  // Only the first history request fails, so the list below comes from a second one.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Trip", 500, QJsonObject{}));
  const QList<DriverTrip> trips = runTask(repo->loadTripHistory(100));
  ASSERT_EQ(trips.size(), 3);
  EXPECT_EQ(trips[0].id, 7008);
  const QList<be::LoggedRequest> log = requests("GET", "/api/Driver/Trip");
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].queryValue("SortBy"), QStringLiteral("1"));
  // The retry asks for no order, so 7008 in first place doesn't rest on the SortBy parameter.
  EXPECT_TRUE(log[1].queryValue("SortBy").isEmpty());
  // A 400 must not be retried: this fault covers one request, so a second would succeed and leave
  // no failure text to compare.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Trip", 400, QJsonObject{{"isSuccess", false}}));
  EXPECT_EQ(failureText([&] { runTask(repo->loadTripHistory(10)); }), QStringLiteral("دریافت تاریخچه سفرها ناموفق بود."));
}

TEST_F(DriverRepositoryTest, LiveStateAndItsRefusal) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  const std::optional<DriverLiveState> live = runTask(repo->loadTripLive(7007));
  ASSERT_TRUE(live.has_value());
  EXPECT_TRUE(live->hasCounterpartLocation());
  // Once the trip is done, the live read throws a type of its own, which callers can tell apart
  // from an empty result and from a network failure.
  moveTrip({{"id", 7007}, {"isDone", true}});
  EXPECT_THROW(runTask(repo->loadTripLive(7007)), DriverTripLiveUnavailable);
}

TEST_F(DriverRepositoryTest, PositionReportChecksTheCoordinates) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  // One pair per rule: the 0,0 point, a latitude above 90, a longitude below -180, and NaN. NaN
  // compares false with every bound, so a check written as "greater than 90" would let it through.
  for (const auto& [lat, lng] : {std::pair{0.0, 0.0}, {91.0, 51.0}, {35.0, -181.0}, {std::nan(""), 51.0}})
    EXPECT_THROW(runTask(repo->reportCurrentLocation(lat, lng)), DriverLocationReportException);
  // The refusals happen before anything is sent; the route has seen no request.
  EXPECT_EQ(arrivals("POST", "/api/EndUser/UserCurrentLocation"), 0);
  runTask(repo->reportCurrentLocation(35.75, 51.41));
  // The call takes latitude first, while the body puts longitude in x and latitude in y. Swapping
  // them would still pass the range checks, so the two values are checked one by one.
  const QJsonObject location = lastBody("POST", "/api/EndUser/UserCurrentLocation").value("location").toObject();
  EXPECT_DOUBLE_EQ(location.value("x").toDouble(), 51.41);
  EXPECT_DOUBLE_EQ(location.value("y").toDouble(), 35.75);
  EXPECT_EQ(backend().store().all("driver_locations").size(), 1);
}

TEST_F(DriverRepositoryTest, ProfilesStrictAndLoose) {
  signInAs(QStringLiteral("driver"));
  const DriverProfile p = runTask(repository()->loadDriverProfileStrict());
  EXPECT_EQ(p.id, 401);
  EXPECT_EQ(p.plate, QStringLiteral("12 ب 345 ایران 67"));
  EXPECT_TRUE(p.approved);
  EXPECT_TRUE(p.pictureUrl.value_or(QString()).endsWith(QStringLiteral("/StaticFile/drivers/9101.png")));
  EXPECT_EQ(p.totalTrips, 3);
  EXPECT_EQ(p.completedTrips, 2);
  EXPECT_EQ(p.canceledTrips, 1);
  EXPECT_DOUBLE_EQ(p.totalIncome, 315000);

  signInAs(QStringLiteral("multi"));
  const DriverProfile waiting = runTask(repository()->loadDriverProfileStrict());
  EXPECT_FALSE(waiting.approved);
  EXPECT_TRUE(waiting.adminDetail.has_value());

  // A successful answer with null data is not an empty profile for the strict read; it gets a text
  // of its own, different from the one for a failed request below.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Driver", 200, QJsonObject{{"isSuccess", true}, {"data", QJsonValue()}}));
  EXPECT_EQ(failureText([&] { runTask(repository()->loadDriverProfileStrict()); }),
            QStringLiteral("اطلاعات راننده برای این حساب از سرور دریافت نشد. اگر تازه ثبت\u200cنام کرده\u200cاید، منتظر تأیید بمانید."));
  signInAs(QStringLiteral("seller"));
  // The loose read gives an account without a driver record a profile with id 0, where the strict
  // one would throw.
  const DriverProfile loose = runTask(repository()->loadDriverProfile());
  EXPECT_EQ(loose.id, 0);
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Driver", 503, QJsonObject{}));
  EXPECT_EQ(failureText([&] { runTask(repository()->loadDriverProfileStrict(false)); }), QStringLiteral("دریافت پروفایل راننده انجام نشد."));
}

TEST_F(DriverRepositoryTest, ProfileSaveAndUpload) {
  signInAs(QStringLiteral("driver"));
  auto repo = repository();
  DriverProfile p = runTask(repo->loadDriverProfileStrict());
  // The blanks around the name are deliberate: the body must carry it trimmed.
  runTask(repo->updateDriverProfile(p.copyWith({.name = QStringLiteral(" کامران یوسفی "), .phone = p.phone, .vehicle = QStringLiteral("سمند"), .plate = p.plate})));
  const QJsonObject body = lastBody("PUT", "/api/Driver/Driver");
  EXPECT_EQ(body.value("name").toString(), QStringLiteral("کامران یوسفی"));
  EXPECT_FALSE(body.contains("driverPictureUrl"));  // nulls removed
  EXPECT_EQ(runTask(repo->loadDriverProfileStrict()).vehicle, QStringLiteral("سمند"));

  // The 404 is tied to the file origin alone. The upload has to go on past it and take id 12 from
  // the answer registered next.
  be::FaultRule notFound = be::FaultRule::jsonBody("POST", "/api/PictureUpload", 404, QJsonObject{}, 2);
  notFound.origin = be::Origin::File;
  backend().addFault(notFound);
  backend().addFault(be::FaultRule::jsonBody("POST", "/api/PictureUpload", 200, QJsonObject{{"data", QJsonObject{{"id", 12}}}}));
  EXPECT_EQ(runTask(repo->uploadDriverPicture(QByteArray("png"), QStringLiteral("a.png"))), 12);
  be::FaultRule tooLarge = be::FaultRule::jsonBody("POST", "/api/PictureUpload", 413, QJsonObject{});
  backend().addFault(tooLarge);
  // Clearing the log leaves only the next upload to count. One arrival shows that a 413 ends the
  // attempt, unlike the 404 above.
  backend().clearRequestLog();
  EXPECT_THROW(runTask(repo->uploadDriverPicture(QByteArray("png"), QStringLiteral("a.png"))), ApiFailure);
  EXPECT_EQ(arrivals("POST", "/api/PictureUpload"), 1);
  EXPECT_EQ(failureText([&] { runTask(repo->uploadDriverPicture(QByteArray(), QStringLiteral("a.png"))); }), QStringLiteral("فایل تصویر خالی است."));
}

// Each write under each fault reaches the route at most once, and its failure says whether the
// outcome is unknown; the server then holds what the route did, never twice.
TEST_F(DriverRepositoryTest, WritesUnderFaultsArriveAtMostOnce) {
  // One row per write. The path is both where the fault is set and what the arrivals are counted
  // on, so it has to match the request exactly, trip id included.
  struct Write {
    const char* name;
    const char* method;
    const char* path;
    std::function<QCoro::Task<void>(DriverRepository&)> run;
  };
  // setOnline returns a status while run expects a task without a value, so its lambda awaits the
  // call and drops the result. The others can hand their task straight on.
  const Write writes[] = {
      {"online", "PUT", "/api/Driver/OnlineStatus", [](DriverRepository& r) -> QCoro::Task<void> { co_await r.setOnline(true); }},
      {"accept", "PUT", "/api/Driver/UpdateTripDriverStatus", [](DriverRepository& r) { return r.updateDriverStatus(7001, true); }},
      {"stage", "PUT", "/api/Driver/TripArrivedOrigin/7007", [](DriverRepository& r) { return r.arrivedOrigin(7007); }},
      {"cash", "PUT", "/api/Driver/ManualTripPayment", [](DriverRepository& r) { return r.manualTripPayment(7007); }},
      {"cancel", "PUT", "/api/Driver/TripDriverCancel", [](DriverRepository& r) { return r.cancelTripByDriver(7007, QStringLiteral("  "), 91); }},
      {"report", "POST", "/api/EndUser/UserCurrentLocation", [](DriverRepository& r) { return r.reportCurrentLocation(35.7, 51.4); }},
  };
  for (const Write& w : writes) {
    for (test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " fault " + std::to_string(int(fault)));
      // Each round needs fresh data: three of the writes act on trip 7007, and a cancellation left
      // from one round would change what the next one meets.
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("driver"));
      auto repo = repository();
      test::addWriteFault(backend(), fault, QString::fromLatin1(w.method), QString::fromLatin1(w.path));
      // Stays empty when the write succeeds. Keeping the exception lets the arrival count be
      // checked first, whatever the outcome, and the failure be examined twice afterwards.
      std::exception_ptr failure;
      try {
        runTask(w.run(*repo));
      } catch (...) {
        failure = std::current_exception();
      }
      // Only the renewal repeats, once, after the first send was refused unread.
      EXPECT_EQ(arrivals(w.method, w.path), fault == test::WriteFault::Renewal ? 2 : 1);
      // The first three faults look alike from the app: the write may or may not have been stored,
      // so all of them must count as unknown. A forbidden answer is a definite refusal, and a
      // renewal ends in success.
      switch (fault) {
        case test::WriteFault::NoAnswer:
        case test::WriteFault::BadGateway:
        case test::WriteFault::StoredThenLost:
          ASSERT_TRUE(failure);
          EXPECT_TRUE(writeOutcomeUnknown(failure));
          break;
        case test::WriteFault::Renewal: EXPECT_FALSE(failure); break;
        case test::WriteFault::ActingForbidden:
          ASSERT_TRUE(failure);
          EXPECT_FALSE(writeOutcomeUnknown(failure));
          EXPECT_EQ(failureText([&] { std::rethrow_exception(failure); }), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
          break;
      }
      // The stored trip is read back for the case where the app saw a failure but the server did
      // the work: the cancellation must be there.
      if (w.path == QLatin1String("/api/Driver/TripDriverCancel") && fault == test::WriteFault::StoredThenLost) {
        const QJsonObject trip = *backend().store().byId("driver_trips", 7007);
        EXPECT_TRUE(trip.value("isCancel").toBool());
        EXPECT_FALSE(trip.contains("cancelDetail"));  // blanks send no detail
      }
    }
  }
}

}  // namespace
}  // namespace brivel
