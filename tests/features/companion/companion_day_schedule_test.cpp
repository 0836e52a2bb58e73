// The day schedule's records, parse and repository: tolerant reading as tables, the schedule's
// clock on a manual clock, and the requests and failures over real HTTP.
#include "app/features/companion/data/companion_day_schedule_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

QJsonObject scheduleJson(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Wraps one item in a schedule so that it goes through the same parse as a real answer. An item
// the parse dropped would come back as a default DayScheduleItem, because value(0) does not fail
// on an empty list.
DayScheduleItem itemOf(const char* json) {
  const QJsonObject item = scheduleJson(json);
  return CompanionDayScheduleRepository::parse(QJsonObject{{"items", QJsonArray{item}}}, QDateTime::currentDateTime()).items.value(0);
}

TEST(DayScheduleRecords, ItemsReadTolerantly) {
  // An unknown status and a missing one both read as upcoming, while a number sent as text still
  // counts: "4" is missed.
  EXPECT_EQ(itemOf(R"({"status": 7})").status, DayScheduleStatus::upcoming);
  EXPECT_EQ(itemOf(R"({})").status, DayScheduleStatus::upcoming);
  EXPECT_EQ(itemOf(R"({"status": "4"})").status, DayScheduleStatus::missed);
  EXPECT_TRUE(itemOf(R"({"kind": "Consultation"})").isConsultation);
  EXPECT_FALSE(itemOf(R"({"kind": "reserve"})").isConsultation);
  // The mobile is not used in place of a missing name; a fixed text is.
  EXPECT_EQ(itemOf(R"({"customer": {"mobile": "0912"}})").customerName, QStringLiteral("کاربر بریول"));
  EXPECT_EQ(itemOf(R"({"startTime": "09:00", "endTime": "10:00"})").timeRange(), QStringLiteral("09:00 – 10:00"));
  // With no end time the start stands alone, without the dash.
  EXPECT_EQ(itemOf(R"({"startTime": "09:00"})").timeRange(), QStringLiteral("09:00"));
  // The blank street and the empty unit are left out before the parts are joined, so no separator
  // stands next to nothing. The floor gets its word in front of the number.
  EXPECT_EQ(itemOf(R"({"address": {"cityName": "تهران", "addressValue": " ", "floor": "3", "unit": ""}})").addressText, QStringLiteral("تهران، طبقه 3"));
  // Each coordinate is read by itself: the unreadable latitude is left unset and the longitude
  // keeps its 51.4.
  const DayScheduleItem noCoordinates = itemOf(R"({"address": {"latitude": "x", "longitude": 51.4}})");
  EXPECT_FALSE(noCoordinates.latitude);
  EXPECT_EQ(noCoordinates.longitude, 51.4);
  // Flags are strict and amounts are lenient. Only a JSON true sets a flag, so 1 and "true" read
  // as false, while the text "250000" is taken as a number. Package names are trimmed, and the
  // word "null" and the empty name are dropped, which leaves one of three.
  const DayScheduleItem flags = itemOf(R"({"canStart": 1, "operatorUnpaid": true, "operatorUnpaidAmount": "250000", "assignee": {"isMe": "true"},
                                          "packages": [{"name": " شستشو "}, {"name": "null"}, {"name": ""}], "paymentPrice": "1,000"})");
  EXPECT_FALSE(flags.canStart);
  EXPECT_TRUE(flags.operatorUnpaid);
  EXPECT_DOUBLE_EQ(flags.operatorUnpaidAmount, 250000);
  EXPECT_FALSE(flags.assigneeIsMe);
  EXPECT_EQ(flags.packageNames, QStringList{QStringLiteral("شستشو")});
  EXPECT_DOUBLE_EQ(flags.paymentPrice, 0) << "schedule numbers drop no separator";
}

TEST(DayScheduleRecords, PetsSelectionBreedsSexAndAge) {
  struct Case {
    const char* json;
    QList<qint64> ids;
  };
  // userPetId narrows the list to the chosen pet. 9 matches neither pet, so both stay rather than
  // none, and with a null userPetId the id inside userPet decides, here 5.
  const Case cases[] = {
      {R"({"pets": [{"userPetId": 5}, {"userPetId": 6}], "userPetId": 6})", {6}},
      {R"({"pets": [{"userPetId": 5}, {"userPetId": 6}], "userPetId": 9})", {5, 6}},
      {R"({"pets": [{"userPetId": 5}, {"userPetId": 6}]})", {5, 6}},
      {R"({"pets": [{"userPetId": 5}, {"userPetId": 6}], "userPetId": null, "userPet": {"id": 5}})", {5}},
  };
  for (const Case& c : cases) {
    QList<qint64> ids;
    for (const CompanionReservationPet& pet : itemOf(c.json).pets) ids.append(pet.id);
    EXPECT_EQ(ids, c.ids) << c.json;
  }
  // The first pet is mixed with an empty second breed, so its first breed stands alone without the
  // cross sign. The second has isMale as text, which gives no sex rather than a guessed one, and
  // an age of 0 months gives no label. The third has isMixBreed as text, which is not true, so its
  // second breed is ignored.
  const QList<CompanionReservationPet> pets = itemOf(R"({"pets": [
      {"userPetId": 1, "isMixBreed": true, "breedName": "پودل", "breed2Name": "", "isMale": false, "weight": 4, "ageMonths": 14, "specificMedicine": "قطره"},
      {"userPetId": 2, "isMixBreed": true, "breedName": "پودل", "breed2Name": "مالتیز", "isMale": "true", "ageMonths": 0},
      {"userPetId": 3, "isMixBreed": "true", "breedName": "پرشین", "breed2Name": "سیامی"}]})")
                                                      .pets;
  ASSERT_EQ(pets.size(), 3);
  EXPECT_EQ(pets[0].breedName, QStringLiteral("پودل"));
  EXPECT_EQ(pets[0].sex, QStringLiteral("ماده"));
  EXPECT_EQ(pets[0].weight, QStringLiteral("4 کیلو"));
  EXPECT_EQ(pets[0].age, QStringLiteral("1 سال و 2 ماه"));
  EXPECT_EQ(pets[0].specificMedicine, QStringLiteral("قطره"));
  EXPECT_EQ(pets[1].breedName, QStringLiteral("پودل × مالتیز"));
  EXPECT_EQ(pets[1].sex, QString());
  EXPECT_EQ(pets[1].age, QString());
  EXPECT_EQ(pets[2].breedName, QStringLiteral("پرشین"));
  // A part that is zero is left out of the label: 24 months is two years with no months, 5 is
  // months alone, and 14 is 12 + 2 and shows both.
  for (const auto& [months, label] : {std::pair{0, ""}, std::pair{5, "5 ماه"}, std::pair{24, "2 سال"}, std::pair{14, "1 سال و 2 ماه"}})
    EXPECT_EQ(petAgeLabel(months), QString::fromUtf8(label)) << months;
}

TEST(DayScheduleRecords, ScheduleAndItsClock) {
  // The local clock stands a day before the schedule's date and at another hour, so a result taken
  // from it cannot pass for the server's time.
  test::ManualClock clock(QDateTime(QDate(2025, 3, 10), QTime(7, 0)));
  const DaySchedule s = CompanionDayScheduleRepository::parse(
      scheduleJson(R"({"companionId": "301", "date": "2025-03-11T00:00:00Z", "isOwner": 1, "serverNow": "2025-03-11T10:00:00+03:30",
                       "summary": {"upcoming": 2, "now": "1"}, "workingHours": [{"start": "08:00", "end": "13:00", "capacity": "4"}],
                       "availableClinics": [{"id": 301, "name": "الف"}, {"id": 302, "name": "ب"}]})"),
      clock.now());
  EXPECT_EQ(s.companionId, 301);
  EXPECT_FALSE(s.isOwner);
  EXPECT_EQ(s.summary.value(DayScheduleStatus::upcoming), 2);
  EXPECT_EQ(s.summary.value(DayScheduleStatus::now), 1);
  // value() gives 0 for a key that is not there as well, so contains() is what shows that a status
  // the server left out still has its entry.
  EXPECT_TRUE(s.summary.contains(DayScheduleStatus::missed));
  EXPECT_EQ(s.summary.value(DayScheduleStatus::missed), 0);
  EXPECT_EQ(s.workingHours.value(0).capacity, 4);
  EXPECT_EQ(s.availableClinics.size(), 2);
  // The server's clock, its offset applied, moves on with the local clock.
  EXPECT_EQ(s.now(clock), QDateTime(QDate(2025, 3, 11), QTime(6, 30), Qt::UTC));
  // 10:00 at +03:30 is 06:30 UTC. The line above compares the instant; this one checks the wall
  // time that a reader of the schedule gets.
  EXPECT_EQ(s.now(clock).time(), QTime(10, 0)) << "read in Tehran time";
  clock.advance(std::chrono::minutes(10));
  EXPECT_EQ(s.now(clock), QDateTime(QDate(2025, 3, 11), QTime(6, 40), Qt::UTC));
  // The local clock still says the 10th; the day is today because the server's clock says the
  // 11th.
  EXPECT_TRUE(s.isToday(clock));
  // Without serverNow the local clock is the schedule's.
  const DaySchedule bare = CompanionDayScheduleRepository::parse(QJsonValue(QStringLiteral("not an object")), clock.now());
  EXPECT_EQ(bare.now(clock), clock.now());
  EXPECT_EQ(bare.date, clock.now());
  EXPECT_TRUE(bare.items.isEmpty());
  // One entry for each status, even though nothing was sent.
  EXPECT_EQ(bare.summary.size(), 5);
}

class CompanionDayScheduleRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("companion"));
  }
  // Picks the schedule's requests out of the log, which also holds whatever else the client has
  // sent, such as the sign-in.
  QList<be::LoggedRequest> sent() const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.path.compare(CompanionDayScheduleRepository::kPath, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  // Gives the text made from whatever the action throws. The marker at the end stands for an
  // action that did not throw, so a missing failure cannot be mistaken for an empty text.
  static QString failureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (...) {
      return errorText(std::current_exception());
    }
    return QStringLiteral("<no failure>");
  }
};

TEST_F(CompanionDayScheduleRepositoryTest, LoadsTheSeedsDayAndSendsOnlyWhatItIsGiven) {
  CompanionDayScheduleRepository repository(http());
  const DaySchedule today = runTask(repository.load());
  // With no arguments the date and the centre are left out of the query, but the two flags are
  // still sent as false.
  EXPECT_EQ(sent().first().query, (QueryItems{{"includeCancelled", "false"}, {"mineOnly", "false"}}));
  EXPECT_EQ(today.companionId, 301);
  EXPECT_TRUE(today.isOwner);
  EXPECT_EQ(today.availableClinics.size(), 2);
  EXPECT_TRUE(today.serverNow.has_value());
  EXPECT_TRUE(std::any_of(today.items.begin(), today.items.end(), [](const DayScheduleItem& i) { return i.isConsultation && i.consultationStatus == 3; }));
  EXPECT_TRUE(std::none_of(today.items.begin(), today.items.end(), [](const DayScheduleItem& i) { return i.status == DayScheduleStatus::cancelled; }));
  // The list above holds no cancelled item, yet the summary still counts them.
  EXPECT_GE(today.summary.value(DayScheduleStatus::cancelled), 2);

  // The day is counted from the answer's own date, not from this machine's, so it does not depend
  // on when the test runs.
  const QDate day = today.date.date().addDays(1);
  backend().clearRequestLog();
  const DaySchedule next = runTask(repository.load(302, day, true, true));
  EXPECT_EQ(sent().first().query, (QueryItems{{"date", day.toString(Qt::ISODate)}, {"companionId", "302"}, {"includeCancelled", "true"}, {"mineOnly", "true"}}));
  EXPECT_EQ(next.companionId, 302);
  EXPECT_FALSE(next.isOwner);
  // The count matches the first load, not the last: centre 302 and the next day are not
  // remembered.
  EXPECT_EQ(runTask(loadTodayScheduleCount(&http())), today.items.size());
}

TEST_F(CompanionDayScheduleRepositoryTest, RefusalsAndFailures) {
  CompanionDayScheduleRepository repository(http());
  EXPECT_EQ(failureOf([&] { runTask(repository.load(999)); }), QStringLiteral("شما مالک یا عضو تیم این کلینیک نیستید."));
  // A refusal can come with status 200: isSuccess decides, and the text is the item1 of the
  // message. The next rule sends no message, and the repository's own sentence takes its place.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), CompanionDayScheduleRepository::kPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", QStringLiteral("روز بسته است.")}}}}}));
  EXPECT_EQ(failureOf([&] { runTask(repository.load()); }), QStringLiteral("روز بسته است."));
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), CompanionDayScheduleRepository::kPath, 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_EQ(failureOf([&] { runTask(repository.load()); }), QStringLiteral("دریافت برنامه\u200cی روز انجام نشد."));
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), CompanionDayScheduleRepository::kPath, 500, QJsonObject{}, 2));
  EXPECT_NE(failureOf([&] { runTask(repository.load()); }), QStringLiteral("<no failure>"));
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), CompanionDayScheduleRepository::kPath, 500, QJsonObject{}, 2));
  // The count swallows the failure that load() throws and gives no value, which a caller can tell
  // from a day with 0 items.
  EXPECT_FALSE(runTask(loadTodayScheduleCount(&http())).has_value());
}

}  // namespace
}  // namespace brivel
