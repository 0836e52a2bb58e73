// CompanionConsultationRepository over real HTTP against the stand-in back end: list shapes and
// refusals, the queue's actions, pets, the call check, messages, the online switch and the
// package saves (order, partial failure); then every write under the network's faults.
#include "app/features/consultation/data/companion_consultation_repository.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QSet>

#include "app/core/network/api_failure.h"
#include "app/features/operator/data/operator_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
using namespace std::chrono_literals;
namespace be = brivel::backend;

// Runs the task and turns its outcome into one comparable string: empty for success, "state: "
// plus the message for a StateError, and the plain error text for anything else. The prefix lets a
// test tell the repository's own refusals from failures that come through from the network layer.
// The StateError handler has to stay ahead of the catch-all.
template <typename T>
QString failureOf(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (const StateError& e) {
    return QStringLiteral("state: ") + e.message();
  } catch (...) {
    return errorText(std::current_exception());
  }
  return {};
}

// Signs in as the companion and builds the repository over the fixture's HTTP client. Tests check
// two sides: what was sent, from the request log, and what was stored, read straight from the back
// end's store.
class ConsultationRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("companion"));
    repo_ = std::make_unique<CompanionConsultationRepository>(http(), ConsultationOwner{}, clock_);
  }

  // Lists the logged requests as "METHOD path?key=value". Account traffic is left out, so exact
  // comparisons aren't upset by signing in or renewing a token. The log keeps growing, so a test
  // that compares the whole list clears it first.
  QStringList sent() const {
    QStringList out;
    for (const auto& e : backend().requestLog()) {
      if (e.path.startsWith(QLatin1String("/api/Account/"), Qt::CaseInsensitive)) continue;
      QString line = QString::fromLatin1(e.method) + QLatin1Char(' ') + e.path;
      QStringList query;
      for (const auto& [k, v] : e.query) query << k + QLatin1Char('=') + v;
      if (!query.isEmpty()) line += QLatin1Char('?') + query.join(QLatin1Char('&'));
      out << line;
    }
    return out;
  }
  // Reads the stored row itself, not the repository's view of it. An unknown id gives an empty
  // object, whose status reads as 0 and therefore fails a status check.
  QJsonObject session(qint64 id) { return backend().store().byId(QStringLiteral("consultation_sessions"), id).value_or(QJsonObject()); }
  QList<QJsonObject> packagesNamed(const QString& name) {
    return backend().store().where(QStringLiteral("consultation_packages"),
                                   [&](const QJsonObject& p) { return p.value(QStringLiteral("name")).toString() == name; });
  }
  // Loads the packages through the repository, so each call adds a GET to the request log. An
  // unknown name records a failure and returns an empty group, and the test goes on.
  ConsultationPackageGroup group(const QString& name) {
    for (const ConsultationPackageGroup& g : ConsultationPackageGroup::from(runTask(repo_->loadPackages())))
      if (g.name == name) return g;
    ADD_FAILURE() << "no group " << name.toStdString();
    return {};
  }

  // Years away from the back end's own time, so a remaining time worked out from this clock
  // instead of the server's would be far off.
  test::ManualClock clock_{QDateTime(QDate(2031, 1, 1), QTime(3, 0))};
  std::unique_ptr<CompanionConsultationRepository> repo_;
};

TEST_F(ConsultationRepositoryTest, SessionsReadEveryListShapeAndDropUnknownChannels) {
  const QList<ConsultationSessionRow> rows = runTask(repo_->loadSessions());
  QList<qint64> ids;
  for (const auto& r : rows) ids << r.id;
  EXPECT_FALSE(ids.contains(810)) << "the unknown channel's row";
  EXPECT_TRUE(ids.contains(801) && ids.contains(811));
  // The arrival time comes from the injected clock. Remaining time can then be counted from the
  // server's own expiry and time, less what this clock has moved since.
  for (const auto& r : rows) EXPECT_EQ(r.receivedAt, clock_.now());
  const auto paid = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == 801; });
  ASSERT_NE(paid, rows.end());
  EXPECT_EQ(paid->startRemaining(clock_), 45min);  // the server's clock, not this test's year-2031 one
  EXPECT_EQ(paid->pets.size(), 1);
  EXPECT_EQ(paid->agents.size(), 3);

  // The second entry has channel 0, which matches no channel, so each shape below must yield one
  // row and not two.
  const QJsonArray one{QJsonObject{{"id", 1}, {"channelId", 1}, {"status", 2}}, QJsonObject{{"id", 2}, {"channelId", 0}}};
  // The rows may sit in data.items, be the data array itself, or sit in a top-level list. The last
  // two bodies have no isSuccess, so a missing flag must not be read as a refusal.
  for (const QJsonObject& body : {QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"items", one}}}}, QJsonObject{{"data", one}},
                                  QJsonObject{{"list", one}}}) {
    backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/ConsultationSession", 200, body));
    const auto got = runTask(repo_->loadSessions());
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].id, 1);
  }
  // An HTTP 200 can still be a refusal. With isSuccess false the text comes from the first
  // message's item1, and without any message the operation's default text is used.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/ConsultationSession", 200,
                                             QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "صف در دسترس نیست."}}}}}));
  EXPECT_EQ(failureOf(repo_->loadSessions()), QStringLiteral("state: صف در دسترس نیست."));
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/ConsultationSession", 200, QJsonObject{{"isSuccess", false}}));
  EXPECT_EQ(failureOf(repo_->loadSessions()), QStringLiteral("state: دریافت اطلاعات انجام نشد."));
}

// The clinic's and the trainer's queues hold sessions of their own: waiting, running and ended,
// on every channel, and a running one can be entered (its room) and its pets' file read.
TEST_F(ConsultationRepositoryTest, TheClinicAndTheTrainerHaveAQueueOfTheirOwn) {
  for (const char* account : {"clinic", "coach"}) {
    SCOPED_TRACE(account);
    signInAs(QString::fromLatin1(account));
    // A new repository for each account, so nothing that repo_ holds for the companion carries
    // over.
    CompanionConsultationRepository repo(http(), ConsultationOwner{}, clock_);
    const QList<ConsultationSessionRow> rows = runTask(repo.loadSessions());
    QSet<int> channels;
    QSet<int> statuses;
    for (const auto& r : rows) {
      channels.insert(int(r.channel));
      statuses.insert(int(r.status));
      // Ids 801 to 813 are taken here as the centre's sessions; one of them in this list would
      // mean that the queues aren't kept apart by account.
      EXPECT_FALSE(r.id >= 801 && r.id <= 813) << "the centre's session " << r.id << " in another panel's queue";
    }
    EXPECT_EQ(channels.size(), 4);
    for (ConsultationStatus st : {ConsultationStatus::paid, ConsultationStatus::active, ConsultationStatus::completed})
      EXPECT_TRUE(statuses.contains(int(st))) << consultationStatusLabel(st).toStdString();
    // An active session isn't always enterable, so both conditions are needed before enter() is
    // tried.
    const auto running = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.status == ConsultationStatus::active && r.canEnter; });
    ASSERT_NE(running, rows.end());
    const ConsultationWindow window = runTask(repo.enter(running->id));
    EXPECT_GT(window.sessionId, 0);
    const auto profiles = runTask(repo.loadPetProfiles(running->id));
    // An empty optional means the profiles couldn't be loaded, which is not the same as a pet list
    // with nothing in it.
    ASSERT_TRUE(profiles);
    EXPECT_FALSE(profiles->isEmpty());
  }
}

TEST_F(ConsultationRepositoryTest, StartEnterCompleteAndAssign) {
  // The steps build on one another: start moves the purchase to status 3, enter then opens the
  // same room, a second start is refused, and complete moves it to 4. The room's id, 61, is
  // different from the purchase id, 801.
  const ConsultationWindow w = runTask(repo_->start(801));
  EXPECT_EQ(w.sessionId, 61);
  EXPECT_EQ(w.channel, ConsultationChannel::chat);
  EXPECT_EQ(w.remaining(clock_), 30min);
  EXPECT_EQ(session(801).value("status").toInt(), 3);
  EXPECT_EQ(runTask(repo_->enter(801)).sessionId, 61);
  EXPECT_EQ(failureOf(repo_->start(801)), QStringLiteral("state: این جلسه قابل شروع نیست."));
  runTask(repo_->complete(801));
  EXPECT_EQ(session(801).value("status").toInt(), 4);

  // A window whose channel matches none is the operation's own failure.
  backend().addFault(be::FaultRule::jsonBody("POST", "/api/Provider/ConsultationSession/806/Enter", 200,
                                             QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"onlineSessionId", 64}, {"channelId", 8}}}}));
  EXPECT_EQ(failureOf(repo_->enter(806)), QStringLiteral("state: ورود به جلسه انجام نشد."));

  backend().clearRequestLog();
  // A chosen agent travels as the targetUserId query value. Passing std::nullopt removes the
  // agent, and the request then has no query at all, as the list of sent requests below checks.
  runTask(repo_->assign(802, 1016));
  EXPECT_EQ(session(802).value("agentName").toString(), QStringLiteral("سارا احمدی"));
  runTask(repo_->assign(802, std::nullopt));
  EXPECT_EQ(session(802).value("agentName").toString(), QString());
  EXPECT_EQ(sent(), (QStringList{"POST /api/Provider/ConsultationSession/802/Assign?targetUserId=1016",
                                 "POST /api/Provider/ConsultationSession/802/Assign"}));
}

TEST_F(ConsultationRepositoryTest, PetProfilesAndTheCallCheck) {
  const auto profiles = runTask(repo_->loadPetProfiles(801));
  ASSERT_TRUE(profiles);
  ASSERT_EQ(profiles->size(), 2);
  EXPECT_EQ(profiles->at(0).pet.breedName, QStringLiteral("پامرانین و شیتزو"));
  EXPECT_FALSE(profiles->at(0).timeline.isEmpty());
  // A failed load gives std::nullopt and doesn't throw, so this read can't bring down its caller.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/ConsultationSession/801/Pets", 500, QJsonObject{{"isSuccess", false}}));
  EXPECT_EQ(runTask(repo_->loadPetProfiles(801)), std::nullopt);

  // Takes the online session's id, not the purchase id: 65 has run out and 64 is still open.
  // Success shows as an empty string.
  EXPECT_EQ(failureOf(repo_->ensureCallable(65)), QStringLiteral("state: ") + CompanionConsultationRepository::kExpired);
  EXPECT_EQ(failureOf(repo_->ensureCallable(64)), QString());
  // Expiry equal to the server's clock counts as expired (06:30 UTC is 10:00 in Tehran); without
  // the server's clock it passes.
  backend().addFault(be::FaultRule::jsonBody(
      "GET", "/api/OnlineSession/57", 200,
      QJsonObject{{"data", QJsonObject{{"expireDate", "2025-03-01T06:30:00Z"}, {"serverNow", "2025-03-01T10:00:00+03:30"}}}}));
  EXPECT_EQ(failureOf(repo_->ensureCallable(57)), QStringLiteral("state: ") + CompanionConsultationRepository::kExpired);
  // The expiry is long past by this test's 2031 clock, yet the check passes. Without a server time
  // nothing is compared, and the local clock isn't used in its place.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/OnlineSession/57", 200, QJsonObject{{"data", QJsonObject{{"expireDate", "2025-03-01T10:00:00"}}}}));
  EXPECT_EQ(failureOf(repo_->ensureCallable(57)), QString());
  // No "state: " prefix: an unknown session is the server's own failure passed through, not a
  // refusal made by the repository.
  EXPECT_EQ(failureOf(repo_->ensureCallable(999)), QStringLiteral("جلسه مشاوره پیدا نشد."));
}

TEST_F(ConsultationRepositoryTest, MessagesPageSendAndMarkRead) {
  // The session holds 34 messages: a first page of 30, oldest first, then 4 more once the last id
  // is passed on. Ids must rise within a page, because its last id is where the next page begins.
  const auto first = runTask(repo_->loadMessages(64));
  ASSERT_EQ(first.size(), 30);
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
  const auto rest = runTask(repo_->loadMessages(64, first.last().id));
  ASSERT_EQ(rest.size(), 4);
  EXPECT_GT(rest.first().id, first.last().id);
  EXPECT_NE(backend().requestLog().last().queryValue("afterMessageId"), QString());

  backend().clearRequestLog();
  // Blank text is dropped silently, with neither a request nor a failure; if it threw, runTask
  // would end the test here.
  runTask(repo_->sendMessage(64, QStringLiteral("   \n ")));
  EXPECT_TRUE(sent().isEmpty());
  EXPECT_EQ(failureOf(repo_->sendMessage(64, QString(4001, QLatin1Char('x')))), QStringLiteral("state: ") + CompanionConsultationRepository::kTooLong);
  EXPECT_TRUE(sent().isEmpty());
  // The limit applies after trimming. This text is 4002 characters long with its blanks and is
  // accepted, and exactly 4000 are sent, while 4001 without blanks was refused above.
  runTask(repo_->sendMessage(64, QStringLiteral(" ") + QString(4000, QLatin1Char('x')) + QStringLiteral(" ")));
  ASSERT_EQ(sent(), QStringList{"POST /api/OnlineSessionMessage"});
  const QJsonObject body = QJsonDocument::fromJson(backend().requestLog().last().body).object();
  EXPECT_EQ(body.value("content").toString().size(), 4000);
  // A missing key would read as undefined and not as null, so this requires imageUrl to be sent
  // explicitly as null.
  EXPECT_TRUE(body.value("imageUrl").isNull() && body.contains("imageThumbnailUrl"));
  // Asking for what follows the last message read earlier returns just the one sent above.
  EXPECT_EQ(runTask(repo_->loadMessages(64, rest.last().id)).size(), 1);

  runTask(repo_->markRead(64, rest.last().id));
  // markRead was given session 64, and the mark is stored on purchase 806, the row that session
  // belongs to.
  EXPECT_EQ(session(806).value("lastReadMessageId").toInteger(), rest.last().id);
  // An expired session refuses a message with the server's text.
  EXPECT_EQ(failureOf(repo_->sendMessage(65, QStringLiteral("سلام"))), QStringLiteral("state: زمان این مشاوره به پایان رسیده است."));
}

TEST_F(ConsultationRepositoryTest, OnlineStatusFindsTheCentreOnceAndTranslatesRefusals) {
  runTask(repo_->setOnline(true));
  const ConsultationOnlineStatus status = runTask(repo_->onlineStatus());
  EXPECT_TRUE(status.online);
  EXPECT_TRUE(status.expiresAt.isValid());
  // Both online calls need the centre. Whatever was sent apart from the ConsultationOnline
  // requests counts as looking it up, so 1 shows that the second call reused the first one's
  // result.
  int userReads = 0;
  for (const QString& line : sent())
    if (!line.contains(QLatin1String("ConsultationOnline"))) ++userReads;
  EXPECT_EQ(userReads, 1) << sent().join('\n').toStdString();

  // The bare message "Forbidden" is replaced by the repository's own membership text. The next
  // refusal, already a readable sentence, is passed on unchanged.
  backend().addFault(be::FaultRule::jsonBody("PUT", "/api/Provider/ConsultationOnline", 200, QJsonObject{{"isSuccess", false}, {"message", "Forbidden"}}));
  EXPECT_EQ(failureOf(repo_->setOnline(false)), QStringLiteral("state: ") + CompanionConsultationRepository::kNoMembership);
  backend().addFault(
      be::FaultRule::jsonBody("PUT", "/api/Provider/ConsultationOnline", 200, QJsonObject{{"isSuccess", false}, {"message", "عضویت شما تعلیق شده است."}}));
  EXPECT_EQ(failureOf(repo_->setOnline(false)), QStringLiteral("state: عضویت شما تعلیق شده است."));

  // An account without a centre is refused before any online request.
  signInAs(QStringLiteral("customer"));
  // repo_ has already found the companion's centre, so the account without one needs a repository
  // that hasn't looked yet.
  CompanionConsultationRepository other(http());
  const QString refused = failureOf(other.onlineStatus());
  EXPECT_EQ(refused, QStringLiteral("state: ") + CompanionConsultationRepository::kNoCentre);
  for (const QString& line : sent()) EXPECT_FALSE(line.contains(QLatin1String("ConsultationOnline"))) << line.toStdString();
}

TEST_F(ConsultationRepositoryTest, GroupSavesInOrderAndAPartialFailureCarriesWhatWasSaved) {
  // Nothing is sent for a broken rule, and the rules are checked before any request.
  backend().clearRequestLog();
  EXPECT_EQ(failureOf(repo_->saveGroup(std::nullopt, {.name = QStringLiteral("تازه"), .durationMinutes = 30})),
            QStringLiteral("state: حداقل یک روش مشاوره را قیمت\u200cگذاری کنید."));
  // A channel that is present with price 0 breaks the rules by itself, and the message names it,
  // although chat has a valid price.
  EXPECT_EQ(failureOf(repo_->saveGroup(std::nullopt, {.name = QStringLiteral("تازه"),
                                                      .durationMinutes = 30,
                                                      .prices = {{ConsultationChannel::chat, 1000}, {ConsultationChannel::phone, 0}}})),
            QStringLiteral("state: برای «تماس تلفنی» قیمت وارد کنید."));
  // 20 minutes isn't an allowed length; the drafts in this test that do go out use 15, 30 and 45.
  EXPECT_EQ(failureOf(repo_->saveGroup(std::nullopt, {.name = QStringLiteral("تازه"), .durationMinutes = 20, .prices = {{ConsultationChannel::chat, 1}}})),
            QStringLiteral("state: مدت انتخاب\u200cشده مجاز نیست."));
  EXPECT_TRUE(sent().isEmpty());

  // Chat and phone edited into chat and video: chat updated, video created, then phone deleted.
  const ConsultationPackageGroup edited = group(QStringLiteral("مشاوره رفتاری"));
  // The edit below relies on this start: chat stays, phone goes and video is new, which covers
  // update, delete and create in one save.
  ASSERT_EQ(edited.members().size(), 2);
  runTask(repo_->saveGroup(edited, {.name = QStringLiteral("مشاوره رفتاری"),
                                    .durationMinutes = 30,
                                    .description = QStringLiteral("تازه"),
                                    .prices = {{ConsultationChannel::chat, 170000}, {ConsultationChannel::videoCall, 300000}}}));
  // The GET is the one made by group() above, not part of the save. Deleting comes last, so if an
  // earlier write fails, the phone package (id 502) hasn't been removed yet.
  EXPECT_EQ(sent(), (QStringList{"GET /api/Provider/ConsultationPackage", "PUT /api/Provider/ConsultationPackage",
                                 "POST /api/Provider/ConsultationPackage", "DELETE /api/Provider/ConsultationPackage?id=502"}));
  EXPECT_EQ(packagesNamed(QStringLiteral("مشاوره رفتاری")).size(), 2);

  // The second save fails: the first is reported as saved with its server id, and a retry that
  // passes the saved packages as the edited group posts nothing twice.
  backend().clearRequestLog();
  // Used for both the failing save and the retry, so the two differ just in the group passed as
  // edited.
  const ConsultationGroupDraft draft{.name = QStringLiteral("پکیج نو"),
                                     .durationMinutes = 45,
                                     .prices = {{ConsultationChannel::chat, 1000}, {ConsultationChannel::phone, 2000}}};
  int posts = 0;
  std::optional<ConsultationGroupSaveError> caught;
  {
    // Fail the phone channel only: the chat POST runs for real.
    const be::FaultRule phoneFails = be::FaultRule::jsonBody("POST", "/api/Provider/ConsultationPackage", 502, QJsonObject{{"isSuccess", false}});
    // Serves as the connection's context object. When the block ends it is destroyed and the
    // handler disconnects, so the retry's requests can't set the rule again.
    QObject guard;
    QObject::connect(&backend(), &be::DevBackend::requestServed, &guard, [&](const be::LoggedRequest& e) {
      // The rule matches POSTs to the package path and can't tell chat from phone. Adding it once
      // the first POST has been served lets chat through and catches phone, the next one in
      // channel order. The && order matters: posts counts POST requests alone.
      if (e.method == "POST" && ++posts == 1) backend().addFault(phoneFails);
    });
    try {
      runTask(repo_->saveGroup(std::nullopt, draft));
    } catch (const ConsultationGroupSaveError& e) {
      caught = e;
    }
  }
  ASSERT_TRUE(caught);
  ASSERT_EQ(caught->saved().size(), 1);
  EXPECT_EQ(caught->saved()[0].channel, ConsultationChannel::chat);
  // The id has to be the one the server gave, because the retry uses it to update this package
  // instead of creating it again.
  EXPECT_GT(caught->saved()[0].id, 0);
  EXPECT_EQ(caught->message(), QStringLiteral("ذخیره\u200cی پکیج انجام نشد."));
  EXPECT_EQ(packagesNamed(QStringLiteral("پکیج نو")).size(), 1);

  // Built from the saved packages, keyed by channel as the group expects. Chat now has a stored
  // package and becomes a PUT; phone has none and becomes a POST, so the store ends up with two
  // rows and not three.
  ConsultationPackageGroup retry{QStringLiteral("پکیج نو"), 45, {}};
  for (const ConsultationPackage& p : caught->saved()) retry.packages.insert(p.channel, p);
  backend().clearRequestLog();
  runTask(repo_->saveGroup(retry, draft));
  EXPECT_EQ(sent(), (QStringList{"PUT /api/Provider/ConsultationPackage", "POST /api/Provider/ConsultationPackage"}));
  EXPECT_EQ(packagesNamed(QStringLiteral("پکیج نو")).size(), 2);

  // A failure before anything was written is the plain failure.
  backend().addFault(be::FaultRule::jsonBody("POST", "/api/Provider/ConsultationPackage", 200, QJsonObject{{"isSuccess", false}, {"message", "نام تکراری است."}}));
  EXPECT_EQ(failureOf(repo_->saveGroup(std::nullopt, {.name = QStringLiteral("دیگر"), .durationMinutes = 15, .prices = {{ConsultationChannel::chat, 5}}})),
            QStringLiteral("state: نام تکراری است."));
}

TEST_F(ConsultationRepositoryTest, DeleteAndSwitchGroupsOneRequestAtATimeInChannelOrder) {
  // The prices are written phone, chat, video, and the group starts switched off so that turning
  // it on below has something to change.
  runTask(repo_->saveGroup(std::nullopt, {.name = QStringLiteral("سه‌کاناله"),
                                          .durationMinutes = 15,
                                          .active = false,
                                          .prices = {{ConsultationChannel::phone, 3}, {ConsultationChannel::chat, 1}, {ConsultationChannel::videoCall, 2}}}));
  const ConsultationPackageGroup g = group(QStringLiteral("سه‌کاناله"));
  ASSERT_EQ(g.members().size(), 3);
  backend().clearRequestLog();
  runTask(repo_->setGroupActive(g, true));
  // One request per member; there is no request that switches a whole group.
  EXPECT_EQ(sent().size(), 3);
  backend().clearRequestLog();
  runTask(repo_->deleteGroup(g));
  QStringList expected;
  // The expected list follows members(), so comparing it with what was sent checks the order as
  // well as the absence of extra requests.
  for (const ConsultationPackage& p : g.members()) expected << QStringLiteral("DELETE /api/Provider/ConsultationPackage?id=%1").arg(p.id);
  EXPECT_EQ(sent(), expected);
  EXPECT_TRUE(packagesNamed(QStringLiteral("سه‌کاناله")).isEmpty());
}

// --- Every write under the network's faults ---------------------------------------------------

using test::WriteFault;

// Runs a table of writes against each kind of network fault. For every pair, begin() restores the
// back end and signs in, order() plants the fault, and arrivals() tells how often the write
// reached the server.
class ConsultationWriteFaultsTest : public test::DioClientFixture {
 protected:
  // The hook is static and would outlive the test, so it is cleared here.
  void TearDown() override { DioClient::actingForbiddenHook = nullptr; }

  // Writes change the stored rows, and session 801, for one, can't be started twice, so every pair
  // begins from a reset store. Acting is left first, as an earlier forbidden run may still have it
  // on.
  void begin(WriteFault f) {
    fault_ = f;
    acting_.exit();
    ASSERT_TRUE(backend().reset());
    // This fault concerns someone acting for a provider, so it needs an admin inside provider
    // 201's panel in place of the companion's own account.
    if (f == WriteFault::ActingForbidden) {
      signInAs(QStringLiteral("admin"));
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}, {"providerUserId", 9001}}));
    } else {
      signInAs(QStringLiteral("companion"));
    }
  }
  void order(const QString& method, const QString& path) {
    test::addWriteFault(backend(), fault_, method, path);
  }
  // Counts what the back end logged, including requests it refused, and ignores letter case in the
  // path.
  int arrivals(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) ++n;
    return n;
  }
  WriteFault fault_ = WriteFault::NoAnswer;
};

// Stored before its answer was lost, a write that reads back is done; the others are reported.
TEST_F(ConsultationWriteFaultsTest, EachWriteReachesTheServerOncePerAttempt) {
  struct Write {
    const char* name;
    QByteArray method;
    QString path;
    std::function<QCoro::Task<void>(HttpClient&)> run;
    // Whether the repository can confirm from the server that the write took effect after its
    // answer was lost. Where it can't, as for "enter" and "mark read", the lost answer must be
    // reported as an error.
    bool readBack = true;
  };
  // The inner lambdas capture nothing and take the client as a parameter. A coroutine keeps its
  // parameters in its frame but not the captures of the lambda it came from, so a capture would
  // dangle once the outer lambda returns. The repository is a local of the coroutine and so lives
  // until its call has finished. Wrapping also turns the different result types into one
  // Task<void>.
  const Write writes[] = {
      {"start", "POST", "/api/Provider/ConsultationSession/801/Start",
       [](HttpClient& c) { return [](HttpClient& c) -> QCoro::Task<void> { CompanionConsultationRepository r(c); co_await r.start(801); }(c); }},
      {"enter", "POST", "/api/Provider/ConsultationSession/806/Enter",
       [](HttpClient& c) { return [](HttpClient& c) -> QCoro::Task<void> { CompanionConsultationRepository r(c); co_await r.enter(806); }(c); },
       false},
      {"complete", "POST", "/api/Provider/ConsultationSession/806/Complete",
       [](HttpClient& c) { return [](HttpClient& c) -> QCoro::Task<void> { CompanionConsultationRepository r(c); co_await r.complete(806); }(c); }},
      {"assign", "POST", "/api/Provider/ConsultationSession/801/Assign",
       [](HttpClient& c) { return [](HttpClient& c) -> QCoro::Task<void> { CompanionConsultationRepository r(c); co_await r.assign(801, 1016); }(c); }},
      {"send", "POST", "/api/OnlineSessionMessage",
       [](HttpClient& c) {
         return [](HttpClient& c) -> QCoro::Task<void> { CompanionConsultationRepository r(c); co_await r.sendMessage(64, QStringLiteral("سلام")); }(c);
       }},
      {"package create", "POST", "/api/Provider/ConsultationPackage",
       [](HttpClient& c) {
         // A new group with one channel needs a single POST, so the number of arrivals can be
         // judged like that of the other writes. The name is the one the row count further down
         // looks for.
         return [](HttpClient& c) -> QCoro::Task<void> {
           CompanionConsultationRepository r(c);
           ConsultationGroupDraft draft;
           draft.name = QStringLiteral("پکیج یک‌بار");
           draft.durationMinutes = 30;
           draft.prices.insert(ConsultationChannel::chat, 9000);
           co_await r.saveGroup(std::nullopt, draft);
         }(c);
       }},
      {"mark read", "PUT", "/api/OnlineSessionMessage/Read",
       [](HttpClient& c) { return [](HttpClient& c) -> QCoro::Task<void> { CompanionConsultationRepository r(c); co_await r.markRead(64, 9010); }(c); },
       false},
      {"record", "POST", "/api/Operator/UserPetRecord",
       [](HttpClient& c) {
         // This write goes through OperatorRepository and is held to the same rule as the
         // consultation writes.
         return [](HttpClient& c) -> QCoro::Task<void> { OperatorRepository r(c); co_await r.addPetRecord(3001, QStringLiteral("معاینه"), {}); }(c);
       }},
  };
  for (const Write& w : writes) {
    for (WriteFault f : test::kWriteFaults) {
      SCOPED_TRACE(std::string(w.name) + " / fault " + std::to_string(int(f)));
      // Has to come before order(), which reads the fault stored here.
      begin(f);
      order(QString::fromLatin1(w.method), w.path);
      // Stays empty when the write succeeds. Unlike failureOf, this adds no prefix, so a
      // StateError and other failures are compared by their text alone.
      QString result;
      try {
        runTask(w.run(http()));
      } catch (const StateError& e) {
        result = e.message();
      } catch (...) {
        result = errorText(std::current_exception());
      }
      const int n = arrivals(w.method, w.path);
      if (f == WriteFault::Renewal) {
        EXPECT_EQ(n, 2);  // refused before it ran, then repeated once with the new token
        EXPECT_EQ(result, QString());
      } else if (f == WriteFault::StoredThenLost && w.readBack) {
        // The write was stored and its answer lost. Success with a single arrival means that the
        // repository found the result by reading, since a second arrival would mean that it had
        // been sent again.
        EXPECT_EQ(n, 1);
        EXPECT_EQ(result, QString());
        // One row: the package was adopted, not posted again.
        if (w.method == "POST" && w.path.endsWith(QLatin1String("ConsultationPackage")))
          EXPECT_EQ(backend().store().where(QStringLiteral("consultation_packages"), [](const QJsonObject& p) {
            return p.value(QStringLiteral("name")).toString() == QStringLiteral("پکیج یک‌بار");
          }).size(), 1);
      } else {
        // Covers the remaining faults, and a lost answer for writes that can't be read back. The
        // write isn't repeated on its own, and the caller gets an error to show.
        EXPECT_EQ(n, 1);
        EXPECT_NE(result, QString());
      }
      if (f == WriteFault::ActingForbidden) {
        EXPECT_EQ(result, QStringLiteral("دسترسی شما به این پنل قطع شده است."));
      }
    }
  }
}

}  // namespace
}  // namespace brivel
