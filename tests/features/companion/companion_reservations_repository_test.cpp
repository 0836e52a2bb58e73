// CompanionReservationsRepository over real HTTP against the stand-in back end: the pet reader
// and its picture look-up.
#include "app/features/companion/data/companion_reservations_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include "app/core/network/api_failure.h"
#include "tests/core/utils/qt_print.h"

#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

class CompanionReservationsRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    // The base set-up has to come first: signInAs, http() and backend() all rest on what that
    // fixture prepares.
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("companion"));
    repository_ = std::make_shared<CompanionReservationsRepository>(http());
  }

  // Counts logged requests by exact method and by path without regard to case. The query string is
  // not compared, so calls to one path with different parameters are counted together.
  int sentCount(const QString& path, const QByteArray& method = "GET") const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }

  // Malformed JSON does not fail here: fromJson gives a null document and object() then gives an
  // empty object, so a typo in a literal shows up only as a pet without fields.
  static QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

  // Built anew for each test, because GoogleTest creates a fresh fixture object every time. A
  // picture remembered in one test therefore cannot lower the request count in another.
  std::shared_ptr<CompanionReservationsRepository> repository_;
};

// Both pets go through the same look-up object and name picture 8001 in different shapes, first as
// "pictureId" and then as "picture.id". One logged request for two equal addresses shows that the
// second read was served from what the first one had learned.
TEST_F(CompanionReservationsRepositoryTest, PetPictureIdIsAskedOnceAndAFailureStaysNone) {
  CompanionReservationPictureLookup& pictures = repository_->pictures();
  const CompanionReservationPet first = runTask(CompanionReservationsRepository::readPet(object(R"({"name": "پاپی", "pictureId": 8001})"), pictures));
  const CompanionReservationPet second =
      runTask(CompanionReservationsRepository::readPet(object(R"({"name": "ملوس", "picture": {"id": 8001}})"), pictures));
  // Asserted rather than expected, since the next line dereferences the optional.
  ASSERT_TRUE(first.pictureUrl);
  EXPECT_TRUE(first.pictureUrl->endsWith(QStringLiteral("/StaticFile/pets/8001.png"))) << first.pictureUrl->toStdString();
  EXPECT_EQ(second.pictureUrl, first.pictureUrl);
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/8001")), 1);

  // The same unknown id is read twice. Both reads give no address, and the count of 1 below shows
  // that the failed answer is remembered too, so 99999 is not asked for again.
  for (int i = 0; i < 2; ++i)
    EXPECT_FALSE(runTask(CompanionReservationsRepository::readPet(object(R"({"pictureId": 99999})"), pictures)).pictureUrl);
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/99999")), 1);

  // A pet that names its picture's address asks for nothing.
  const CompanionReservationPet named =
      runTask(CompanionReservationsRepository::readPet(object(R"({"picture": {"url": "https://cdn.test/p.png", "id": 8003}})"), pictures));
  EXPECT_EQ(named.pictureUrl, QStringLiteral("https://cdn.test/p.png"));
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/8003")), 0);
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

// Adds canned list replies and request inspection to the fixture above. Tests are registered under
// the fixture they name, so deriving from it does not run the pet test a second time.
class CompanionReservationsListTest : public CompanionReservationsRepositoryTest {
 protected:
  // A stateId of 0 means the key is left out, not sent as zero, and it also turns paymentPrice
  // from 1000 into 0. So row(3, 0) has no state and zero amounts, while row(4, 0, false) has
  // neither a state nor any amount keys.
  static QJsonObject row(qint64 id, int stateId, bool withAmounts = true) {
    QJsonObject r{{"id", id}, {"reserveCode", QStringLiteral("R-%1").arg(id)}};
    if (stateId) r.insert("stateId", stateId);
    if (withAmounts) {
      r.insert("paymentPrice", stateId ? 1000 : 0);
      r.insert("walletPrice", 0);
    }
    return r;
  }
  // Replaces the back end's reply to a list request. Queue one for each load that should see it:
  // once the queued bodies are used up, later loads get the seeded reserves again.
  void answerList(const QJsonValue& body, int status = 200) {
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), CompanionReservationsRepository::kReservePath, status, body));
  }
  // Returns copies of the matching log entries in the order they were logged, which the tests rely
  // on when they pick a write by its index.
  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // Turns whatever the action throws into its error text. The marker returned when nothing is
  // thrown differs from the messages expected here, so a missing failure breaks the comparison
  // instead of passing unnoticed.
  static QString failureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (...) {
      return errorText(std::current_exception());
    }
    return QStringLiteral("<no failure>");
  }
};

TEST_F(CompanionReservationsListTest, ListEnvelopeFilterAndQuery) {
  // "data" holding the list, the list at the top and an empty "data" object read alike; only
  // reserves that count as paid stay: registered ones go, a stateless row with zero amounts goes,
  // one without amount keys stays.
  const QJsonArray rows{row(1, 32), row(2, 30), row(3, 0), row(4, 0, false), row(5, 31)};
  for (const QJsonObject& body : {QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", rows}}}}, QJsonObject{{"list", rows}},
                                  QJsonObject{{"data", QJsonObject{}}, {"list", rows}}}) {
    answerList(body);
    const CompanionReservationsResult result = runTask(repository_->load(QStringLiteral("   ")));
    QList<qint64> ids;
    for (const CompanionReservation& r : result.items) ids.append(r.id);
    EXPECT_EQ(ids, (QList<qint64>{1, 4, 5}));
  }
  // A blank query sends no "Q"; a query is trimmed.
  for (const auto& entry : sent(CompanionReservationsRepository::kReservePath, "GET")) {
    EXPECT_EQ(entry.query, (QueryItems{{"PageIndex", "1"}, {"PageSize", "100"}}));
  }
  // Drops the three loads above from the log, so the size check below counts the search request
  // alone.
  backend().clearRequestLog();
  const CompanionReservationsResult found = runTask(repository_->load(QStringLiteral("  نگار ")));
  ASSERT_EQ(sent(CompanionReservationsRepository::kReservePath, "GET").size(), 1);
  // "Q" is expected after the paging items, hence last(), and without the spaces typed around it.
  EXPECT_EQ(sent(CompanionReservationsRepository::kReservePath, "GET").first().query.last(), (QPair<QString, QString>("Q", QStringLiteral("نگار"))));
  ASSERT_FALSE(found.items.isEmpty());
  for (const CompanionReservation& r : found.items) EXPECT_TRUE(r.bookerName.contains(QStringLiteral("نگار")));
}

// The refusals arrive with HTTP status 200, so the flag in the body alone has to raise them. The
// cases fix the order of the texts: item1 of the first entry in "messages" wins over "message",
// "message" comes next, and a general sentence is used when neither is there. The second case also
// spells the flag with a capital letter.
TEST_F(CompanionReservationsListTest, RefusedRepliesRaiseTheServersFirstMessage) {
  struct Case {
    QJsonObject body;
    QString text;
  };
  const Case cases[] = {
      {QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", QStringLiteral("رزرو قفل است.")}}}}, {"message", "x"}},
       QStringLiteral("رزرو قفل است.")},
      {QJsonObject{{"IsSuccess", false}}, QStringLiteral("عملیات ناموفق بود.")},
      {QJsonObject{{"isSuccess", false}, {"message", QStringLiteral("دسترسی ندارید.")}}, QStringLiteral("دسترسی ندارید.")},
  };
  for (const Case& c : cases) {
    answerList(c.body);
    EXPECT_EQ(failureOf([&] { runTask(repository_->load()); }), c.text);
  }
  // No success flag at all is accepted.
  answerList(QJsonObject{{"list", QJsonArray{row(9, 32)}}});
  EXPECT_EQ(runTask(repository_->load()).items.size(), 1);
}

TEST_F(CompanionReservationsListTest, SeedListReadsEveryPictureIdOnceAndTheSlotAndAddress) {
  const CompanionReservationsResult result = runTask(repository_->load());
  ASSERT_GT(result.items.size(), 10);
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/8003")), 1);
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/8001")), 1);
  // Gives a default reservation, whose id is 0, when the id is not in the list. The check on 3318
  // uses this to prove absence.
  const auto byId = [&](qint64 id) {
    for (const CompanionReservation& r : result.items)
      if (r.id == id) return r;
    return CompanionReservation{};
  };
  EXPECT_EQ(byId(3303).startTime, QStringLiteral("16:00"));  // slot 2 looked up
  EXPECT_FALSE(byId(7001).address.isEmpty());                // at home: the location endpoint
  EXPECT_TRUE(byId(3301).address.isEmpty());
  EXPECT_TRUE(byId(3318).id == 0) << "a registered unpaid reserve is not listed";
  // A second load asks no picture again.
  runTask(repository_->load());
  // The log was not cleared, so a count still at 1 covers both loads: remembered pictures last as
  // long as the repository, not just for one load.
  EXPECT_EQ(sentCount(QStringLiteral("/api/Common/Picture/8003")), 1);
}

// The slot from the list entry is passed in and comes back unchanged, and the count of 0 shows
// that time 3 was not looked up at the back end. An unknown id with no list entry to lean on must
// raise a failure.
TEST_F(CompanionReservationsListTest, DetailKeepsTheListsSlot) {
  CompanionReservation listed;
  listed.id = 3317;
  listed.startTime = QStringLiteral("09:15");
  listed.endTime = QStringLiteral("09:45");
  listed.timeId = 3;
  const CompanionReservation detail = runTask(repository_->detail(3317, listed));
  EXPECT_EQ(detail.startTime, QStringLiteral("09:15"));
  EXPECT_EQ(detail.endTime, QStringLiteral("09:45"));
  EXPECT_EQ(detail.timeId, 3);
  EXPECT_EQ(sentCount(QStringLiteral("/api/CompanionAssistanceTime/3")), 0);
  EXPECT_NE(failureOf([&] { runTask(repository_->detail(424242)); }), QStringLiteral("<no failure>"));
}

// Runs the writes first and then reads their bodies from the log, so the indexes into updates
// follow the order of the calls: the cancellation, then the results for 3302 and 3303. Reordering
// the calls means reordering the checks.
TEST_F(CompanionReservationsListTest, WriteBodiesAsSent) {
  // Assigned before it is cancelled: the stand-in refuses to change a cancelled reserve.
  runTask(repository_->assign(3301, 5102));
  runTask(repository_->cancel(3301, QStringLiteral("  مشتری نیامد  ")));
  // Both drafts end in true, but operatorUnpaid is sent as true only for the one that opens with
  // 35; the one with 34 sends false.
  CompanionReservationResultDraft incomplete{34, 0, 200000, QStringLiteral(" ناتمام "), true};
  runTask(repository_->submitResult(3302, incomplete));
  CompanionReservationResultDraft complete{35, 0, 500000, QString(), true};
  runTask(repository_->submitResult(3303, complete));
  const CompanionRescheduleResult moved = runTask(repository_->reschedule(3315, 1, QStringLiteral("2024-07-22"), QStringLiteral(" دیر شد ")));
  runTask(repository_->markDebtPaid(3307));

  const auto updates = sent(CompanionReservationsRepository::kOperatorUpdatePath, "PUT");
  ASSERT_EQ(updates.size(), 3);
  const QJsonObject cancelBody = QJsonDocument::fromJson(updates[0].body).object();
  // The caller gives only an id and a reason; cancel itself supplies state 36, the zero wage and a
  // change date ending in "Z".
  EXPECT_EQ(cancelBody.value("operatorStateId").toInt(), 36);
  EXPECT_EQ(cancelBody.value("operatorDetail").toString(), QStringLiteral("مشتری نیامد"));
  EXPECT_EQ(cancelBody.value("operatorWagesPrice").toDouble(), 0);
  EXPECT_TRUE(cancelBody.value("operatorChangeStateDate").toString().endsWith('Z'));
  EXPECT_FALSE(QJsonDocument::fromJson(updates[1].body).object().value("operatorUnpaid").toBool()) << "only a completed result can be unpaid";
  EXPECT_TRUE(QJsonDocument::fromJson(updates[2].body).object().value("operatorUnpaid").toBool());
  const QJsonObject move = QJsonDocument::fromJson(sent(CompanionReservationsRepository::kReschedulePath, "PUT").first().body).object();
  // The plain date is sent as midnight of that day, with no zone suffix.
  EXPECT_EQ(move.value("newDoDate").toString(), QStringLiteral("2024-07-22T00:00:00"));
  EXPECT_EQ(move.value("reason").toString(), QStringLiteral("دیر شد"));
  EXPECT_TRUE(moved.tripMoved);
  EXPECT_TRUE(moved.userNotified);
  EXPECT_EQ(moved.message, QStringLiteral("زمان رزرو تغییر کرد و به مشتری اطلاع داده شد."));
  EXPECT_EQ(QJsonDocument::fromJson(sent(CompanionReservationsRepository::kAssignPath, "PUT").first().body).object(),
            (QJsonObject{{"id", 3301}, {"companionAssistanceUserId", 5102}}));
  // Whole objects are compared, so an extra key would fail too. This write names the reserve
  // "reserveId", whereas the assignment above calls it "id".
  EXPECT_EQ(QJsonDocument::fromJson(sent(CompanionReservationsRepository::kMarkPaidPath, "PUT").first().body).object(), (QJsonObject{{"reserveId", 3307}}));

  // The store changed: the reserves read back as written.
  EXPECT_TRUE(runTask(repository_->detail(3301)).isCanceled());
  // The debt was settled by the earlier call, which is also why the repeated markDebtPaid below is
  // refused.
  EXPECT_FALSE(runTask(repository_->detail(3307)).hasOpenDebt());
  EXPECT_EQ(runTask(repository_->detail(3301)).assigneeName, QStringLiteral("بهرام نیکو"));
  // A refused write is the server's message; a transport failure the action's own sentence.
  EXPECT_EQ(failureOf([&] { runTask(repository_->markDebtPaid(3307)); }), QStringLiteral("برای این رزرو بدهی بازی ثبت نشده است."));
  // Matches only PUT on the assign path and drops the request without a reply. No server message
  // exists then, so the text checked next has to come from the repository.
  backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = CompanionReservationsRepository::kAssignPath, .drop = true});
  EXPECT_EQ(failureOf([&] { runTask(repository_->assign(3301, 5101)); }), QStringLiteral("ثبت مسئول جدید برای این رزرو انجام نشد."));
}

TEST_F(CompanionReservationsListTest, SlotsAndAssignees) {
  // The three slots cover the reserve's current one, which cannot be picked again, a free one, and
  // a full one that carries its reason.
  const QList<CompanionRescheduleSlot> slots = runTask(repository_->rescheduleSlots(3301, QStringLiteral("2024-07-22")));
  ASSERT_EQ(slots.size(), 3);
  EXPECT_TRUE(slots[0].isCurrent);
  EXPECT_FALSE(slots[0].selectable);
  EXPECT_TRUE(slots[1].selectable);
  EXPECT_EQ(slots[2].reason, QStringLiteral("این بازه ظرفیت خالی ندارد."));
  EXPECT_EQ(sent(CompanionReservationsRepository::kSlotsPath, "GET").first().query, (QueryItems{{"reserveId", "3301"}, {"date", "2024-07-22"}}));

  const QList<CompanionReservationAssignee> team = runTask(repository_->assignees(3301));
  // Every member of centre 301's team, whatever its state (the stand-in does not filter).
  ASSERT_EQ(team.size(), 4);
  EXPECT_EQ(team[0].name, QStringLiteral("سارا کریمی"));
  EXPECT_EQ(team[0].expertise, QStringLiteral("آرایشگر، دستیار دامپزشک"));
  EXPECT_TRUE(team[0].isAssigned);
  // Members without a positive id are dropped.
  const QList<CompanionReservationAssignee> read = CompanionReservationsRepository::assigneesOf(QJsonObject{
      {"data", QJsonArray{QJsonObject{{"id", 0}, {"name", "x"}}, QJsonObject{{"name", "y"}}, QJsonObject{{"assistanceUserId", "7"}, {"user", QJsonObject{{"fullName", "z"}}}}}}});
  // Of the three entries, one has id 0 and one has no id. The survivor gives its id as the string
  // "7" under "assistanceUserId" and its name inside "user", so both fallbacks are read as well.
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read[0].id, 7);
  EXPECT_EQ(read[0].name, QStringLiteral("z"));
}

}  // namespace
}  // namespace brivel
