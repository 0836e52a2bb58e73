// The boarding repository's readers and writes over real HTTP against the stand-in back end:
// centres with their pictures, species and gallery, the detail's fallback, reserves and comments
// read page after page, and every write against the faults a network gives.
#include "app/features/companion/data/companion_pansion_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/pansion_settled_write.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Runs the boarding repository over HTTP against a test back end and checks both what it returns
// and which requests arrived. A test queues faults or canned answers first, then runs a repository
// task to its end, then reads the request log. Many checks count requests, because the repository
// shares picture look-ups, walks pages and must not send a decision twice. The log grows through a
// test, so counts are running totals unless it is cleared in between. The parameterised suite at
// the end reuses this set-up and resets the back end before every write.
class PansionReadersTest : public test::DioClientFixture {
 protected:
  // The base set-up comes first because http() and backend() are used here. The account signed in
  // decides which centres and reserves count as its own in the tests below.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("pansion"));
    repository_ = std::make_unique<CompanionPansionRepository>(http(), backend().fileUrl());
  }

  // The path must match in full apart from letter case, so a request for one centre by id is not
  // counted as a read of the centre list.
  QList<be::LoggedRequest> arrivals(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  // Gives empty text for a missing key, so a parameter that was never sent fails a comparison with
  // a real value without crashing.
  static QString queryValue(const be::LoggedRequest& e, const QString& key) {
    for (const auto& [k, v] : e.query)
      if (k == key) return v;
    return {};
  }
  // Replaces the next replies to a GET with status 200 and this body, once by default. Two calls
  // for the same path are served in the order they were queued, which the comment paging relies
  // on.
  void answer(const QString& path, const QJsonValue& body, int times = 1) {
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, body, times));
  }
  QString file(const QString& path) const { return backend().fileUrl().toString() + path; }

  // Built anew for each test, so no picture address or undecided write remembered by one test
  // reaches the next.
  std::unique_ptr<CompanionPansionRepository> repository_;
};

QJsonObject parsed(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST_F(PansionReadersTest, CentresReadEveryFieldAndShareOnePictureLookUpPerId) {
  const PansionSearchResult all = runTask(repository_->loadPansions());
  ASSERT_EQ(all.items.size(), 5);  // centre 3 is another provider's; 31 to 33 come after the first two
  const PansionItem& first = all.items[0];
  EXPECT_EQ(first.name, QStringLiteral("پانسیون حیوانات خانگی آرامش"));
  EXPECT_EQ(first.kindTitle(), QStringLiteral("پانسیون عادی"));
  EXPECT_EQ(first.approval(), PansionApproval::approved);
  EXPECT_TRUE(first.active);
  // The first centre has a usable map point, while the second lacks a longitude because its value
  // is zero.
  EXPECT_EQ(first.latitude, 35.82);
  EXPECT_EQ(first.pictureUrl, file(QStringLiteral("/ReserveKit/pansion-1")));
  EXPECT_EQ(first.regulations, QStringLiteral("واکسن کامل الزامی است\nغذای ویژه با صاحب پت"));
  const PansionItem& second = all.items[1];
  EXPECT_TRUE(second.offersBoth);  // no "isDaycare", both prices
  EXPECT_EQ(second.kindTitle(), QStringLiteral("پانسیون عفونی و مهد پت"));
  EXPECT_EQ(second.approval(), PansionApproval::pending);
  EXPECT_EQ(second.longitude, std::nullopt);  // "x" 0
  EXPECT_EQ(second.pictureUrl, first.pictureUrl);
  // Both centres name picture 8101 without its address: one look-up.
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Common/Picture/8101")).size(), 1);

  // Concurrent callers share the one pending look-up; a failure is remembered as none.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Common/Picture/8002"), .status = 500});
  // Both look-ups are started before either is waited for, so the second has to join the first
  // one's pending request. Running them one after the other would test just the remembered result.
  auto a = repository_->resolvePictureUrl(8002);
  auto b = repository_->resolvePictureUrl(8002);
  EXPECT_EQ(runTask(std::move(a)), std::nullopt);
  EXPECT_EQ(runTask(std::move(b)), std::nullopt);
  // Asked again after the failure, the repository answers none from memory. The request count
  // below stays at 1 for all three calls.
  EXPECT_EQ(runTask(repository_->resolvePictureUrl(8002)), std::nullopt);
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Common/Picture/8002")).size(), 1);
  // An id of 0 names no picture and gives none.
  EXPECT_EQ(runTask(repository_->resolvePictureUrl(0)), std::nullopt);

  // A query keeps the centres whose name or address holds it, trimmed and in any letter case.
  EXPECT_EQ(runTask(repository_->loadPansions(QStringLiteral("  پاسداران "))).items.size(), 1);
}

// An address ending in a slash gets the file name appended, while one that already ends with that
// name is left alone and not doubled. With no address, a file name alone is returned, even from
// outside the data object. With neither, there is none.
TEST_F(PansionReadersTest, PictureAddressJoinsTheFileName) {
  struct Case {
    const char* body;
    std::optional<QString> url;
  } cases[] = {
      {R"({"data": {"url": "/files/a/", "name": "p.png"}})", QStringLiteral("/files/a/p.png")},
      {R"({"data": {"url": "/files/a/p.png", "guidName": "p.png"}})", QStringLiteral("/files/a/p.png")},
      {R"({"data": {}, "fileName": "only.png"})", QStringLiteral("only.png")},
      {R"({"data": {"id": 1}})", std::nullopt},
  };
  // Every case needs its own id, 7001 upwards, because results are remembered per picture. A
  // reused id would return the answer of an earlier case.
  int id = 7000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ++id;
    answer(QStringLiteral("/api/Common/Picture/") + QString::number(id), parsed(c.body));
    EXPECT_EQ(runTask(repository_->resolvePictureUrl(id)), c.url);
  }
}

TEST_F(PansionReadersTest, SpeciesAndGalleryRows) {
  // The centre's detail already carries its species, so the separate species list is not
  // requested, as the empty log below confirms.
  const QList<PansionPetItem> pets = runTask(repository_->loadPansionPets(1));
  ASSERT_EQ(pets.size(), 2);
  EXPECT_EQ(pets[0], (PansionPetItem{9101, 1, 1, QStringLiteral("S"), 400000, 0}));
  EXPECT_EQ(pets[1], (PansionPetItem{9102, 1, 2, QString(), 350000, 0}));  // "همه" is every size
  EXPECT_TRUE(arrivals("GET", QStringLiteral("/api/Provider/PansionPet")).isEmpty());

  // Centre 2's detail is refused: its rows come from the species list; an unknown size stays.
  const QList<PansionPetItem> fallback = runTask(repository_->loadPansionPets(2));
  ASSERT_EQ(fallback.size(), 1);
  EXPECT_EQ(fallback[0].petId, 1);  // from the "pet" object
  EXPECT_EQ(fallback[0].petSize, QStringLiteral("huge"));
  // value(0) yields an empty request when none arrived, so a missing call shows as a failed
  // comparison and not as an out-of-range access.
  EXPECT_EQ(queryValue(arrivals("GET", QStringLiteral("/api/Provider/PansionPet")).value(0), QStringLiteral("PageSize")), QStringLiteral("200"));

  const QList<PansionPictureItem> gallery = runTask(repository_->loadPansionPictures(1));
  // "deleted" true is dropped; the text "true" is not.
  ASSERT_EQ(gallery.size(), 3);
  EXPECT_EQ(gallery[0], (PansionPictureItem{9201, file(QStringLiteral("/ReserveKit/pansion-gallery-1"))}));
  EXPECT_EQ(gallery[1], (PansionPictureItem{9202, file(QStringLiteral("/StaticFile/pansion/9202.png"))}));
  // A picture without any address keeps its place in the gallery with an empty address.
  EXPECT_EQ(gallery[2], (PansionPictureItem{9204, QString()}));
  // A failed gallery read gives an empty list and raises nothing, unlike a refused page of
  // reserves, which fails the whole read.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/PansionPicture"), .status = 500});
  EXPECT_TRUE(runTask(repository_->loadPansionPictures(1)).isEmpty());
}

TEST_F(PansionReadersTest, OneCentreNeedsAReplyThatNamesIt) {
  // The detail reply names centre 1 and is used directly, so the centre list is not read.
  EXPECT_EQ(runTask(repository_->loadPansionById(1)).pets.size(), 2);
  EXPECT_TRUE(arrivals("GET", QStringLiteral("/api/Provider/Pansion")).isEmpty());

  // A refused envelope, or one without a centre id, is no centre: the list stands in.
  const PansionItem refused = runTask(repository_->loadPansionById(2));
  EXPECT_EQ(refused.name, QStringLiteral("پانسیون و مهد روزانه آرامش - شعبه دو"));
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/Pansion")).size(), 1);
  answer(QStringLiteral("/api/Provider/Pansion/1"), QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), QJsonObject()}});
  // The envelope reports success but its data has no id, so the list is read once more. That makes
  // two list reads in total, counting the one for centre 2.
  EXPECT_EQ(runTask(repository_->loadPansionById(1)).id, 1);
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/Pansion")).size(), 2);

  try {
    // Centre 3 is found neither by its detail nor in this account's list, so the reader raises
    // instead of returning an empty centre.
    runTask(repository_->loadPansionById(3));
    // Reached only if nothing was raised. Without it, a read that wrongly succeeded would pass the
    // test.
    ADD_FAILURE() << "another provider's centre was read";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("اطلاعات مرکز مورد نظر یافت نشد."));
  }
}

TEST_F(PansionReadersTest, ReservesArePagedAndKeptToTheOwnCentres) {
  // The second argument is the page size. With more than 200 reserves, one page cannot hold them,
  // so a second request has to follow.
  const QList<PansionReserveItem> all = runTask(repository_->loadPansionReserves(QString(), 200));
  // 215 old stays of centre 2 fill more than a page of 200.
  const auto lists = arrivals("GET", QStringLiteral("/api/Provider/PansionReserve"));
  ASSERT_EQ(lists.size(), 2);
  EXPECT_EQ(queryValue(lists[1], QStringLiteral("PageIndex")), QStringLiteral("2"));
  QList<qint64> ids;
  for (const PansionReserveItem& item : all) ids.append(item.id);
  // The sum is 8514. Offset 214 is the last of 215 stays counted from 0, so finding it shows that
  // the run was read to its end.
  EXPECT_TRUE(ids.contains(8300 + 214));
  EXPECT_FALSE(ids.contains(8212));  // centre 3 is not the account's
  EXPECT_FALSE(ids.contains(8203));  // unpaid, nobody decides
  EXPECT_FALSE(ids.contains(81));    // the completion seeds carry no payment
  EXPECT_TRUE(ids.contains(8201));

  // One centre and a search: no own-centre read.
  backend().clearRequestLog();
  // The last argument names centre 1, so there is no need to find out which centres belong to the
  // account. The search text is trimmed before it is sent, as the Q check below shows.
  const QList<PansionReserveItem> found = runTask(repository_->loadPansionReserves(QStringLiteral("  PN-8201 "), 100, 1));
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].customerName, QStringLiteral("سارا محمدی"));
  EXPECT_TRUE(found[0].awaitingOwner());
  const auto one = arrivals("GET", QStringLiteral("/api/Provider/PansionReserve"));
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(queryValue(one[0], QStringLiteral("PansionId")), QStringLiteral("1"));
  EXPECT_EQ(queryValue(one[0], QStringLiteral("Q")), QStringLiteral("PN-8201"));
  EXPECT_TRUE(arrivals("GET", QStringLiteral("/api/Provider/Pansion")).isEmpty());

  // The walk stops at a short page when the reply names no total.
  answer(QStringLiteral("/api/Provider/PansionReserve"),
         QJsonObject{{QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("isReserved"), true}}}}});
  // Only the log is emptied. The queued answer has to stay, since the next read consumes it.
  backend().clearRequestLog();
  // One row against a page size of 100 is a short page, so no second request is made.
  EXPECT_EQ(runTask(repository_->loadPansionReserves(QString(), 100, 2)).size(), 1);
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/PansionReserve")).size(), 1);

  // A refused page fails the whole read.
  answer(QStringLiteral("/api/Provider/PansionReserve"), QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("رد شد")}});
  // The reply has status 200, yet its isSuccess false still raises. Returning the rows read so far
  // would pass off a partial list as complete.
  EXPECT_THROW(runTask(repository_->loadPansionReserves(QString(), 100, 2)), StateError);
}

// The detail is handed over as raw JSON, so a caller can read any key in it. An id that does not
// exist gives an empty object and no error.
TEST_F(PansionReadersTest, ReserveDetailIsTheDataObjectOrNothing) {
  EXPECT_EQ(runTask(repository_->loadPansionReserveRaw(8204)).value(QStringLiteral("finalAmount")).toInt(), 1150000);
  EXPECT_TRUE(runTask(repository_->loadPansionReserveRaw(999999)).isEmpty());
}

TEST_F(PansionReadersTest, CommentsArePagedAndTheReplyTrimmed) {
  const QList<PansionCommentItem> all = runTask(repository_->loadAllPansionComments());
  EXPECT_EQ(all.size(), 5);  // centre 3's comment is another provider's
  const QList<PansionCommentItem> one = runTask(repository_->loadPansionComments(2));
  ASSERT_EQ(one.size(), 2);
  // The list endpoint may leave the centre out of a row, so the reader passes the requested id on
  // as the fallback.
  EXPECT_EQ(one[0].pansionId, 2);  // the asked centre stands in for a row without one
  EXPECT_EQ(queryValue(arrivals("GET", QStringLiteral("/api/Provider/PansionComment")).last(), QStringLiteral("PageSize")), QStringLiteral("100"));

  // Many comments: every page is read.
  QJsonArray page;
  // Exactly 100 rows fill one page, and the stated total of 130 is larger, so the reader must ask
  // again.
  for (int i = 0; i < 100; ++i) page.append(QJsonObject{{QStringLiteral("id"), i + 1}});
  answer(QStringLiteral("/api/Provider/PansionComment"), QJsonObject{{QStringLiteral("list"), page}, {QStringLiteral("totalCount"), 130}});
  answer(QStringLiteral("/api/Provider/PansionComment"), QJsonObject{{QStringLiteral("list"), QJsonArray{QJsonObject{{QStringLiteral("id"), 101}}}},
                                                                     {QStringLiteral("totalCount"), 130}});
  // 100 rows from the first page and 1 from the second make 101. The result holds the rows
  // received, whatever total was stated.
  EXPECT_EQ(runTask(repository_->loadPansionComments(1)).size(), 101);

  runTask(repository_->replyPansionComment(9302, QStringLiteral("  ممنون از شما  ")));
  EXPECT_EQ(QJsonDocument::fromJson(arrivals("PUT", QStringLiteral("/api/Provider/PansionComment/Reply")).last().body).object(),
            (QJsonObject{{QStringLiteral("id"), 9302}, {QStringLiteral("answer"), QStringLiteral("ممنون از شما")}}));
  // The store is read directly to show that the trimmed reply was saved and not merely sent.
  EXPECT_EQ(backend().store().byId(QStringLiteral("pansion_comments"), 9302)->value(QStringLiteral("answer")).toString(), QStringLiteral("ممنون از شما"));
}

TEST_F(PansionReadersTest, DecisionsReachTheBackEndWithTheirBodies) {
  // The four decisions go to four different reserves, so none changes the state another depends
  // on.
  runTask(repository_->approvePansionReserve(8201));
  runTask(repository_->rejectPansionReserve(8202, QStringLiteral("ظرفیت پر است")));
  runTask(repository_->cancelPansionReserve(8204, QStringLiteral("  بیماری پت  ")));
  runTask(repository_->changePansionReserveStatus(8205, 48));
  // Parses the body of the first PUT to a path. If none arrived, this gives an empty object and
  // the comparison fails. Objects compare without regard to key order, which is why the cancel
  // body is also compared byte by byte further down.
  auto body = [&](const char* path) { return QJsonDocument::fromJson(arrivals("PUT", QString::fromLatin1(path)).value(0).body).object(); };
  EXPECT_EQ(body("/api/Provider/PansionReserveApprove"), (QJsonObject{{QStringLiteral("id"), 8201}}));
  EXPECT_EQ(body("/api/Provider/PansionReserveReject"), (QJsonObject{{QStringLiteral("id"), 8202}, {QStringLiteral("reason"), QStringLiteral("ظرفیت پر است")}}));
  // The reason goes out trimmed, and isCancel is sent together with the id.
  EXPECT_EQ(body("/api/Provider/PansionReserveCancel"), (QJsonObject{{QStringLiteral("id"), 8204},
                                                                     {QStringLiteral("isCancel"), true},
                                                                     {QStringLiteral("cancelDetail"), QStringLiteral("بیماری پت")}}));
  // ... and the cancel body's keys in the server's documented order, not sorted.
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/PansionReserveCancel")).value(0).body,
            QStringLiteral(R"({"id":8204,"isCancel":true,"cancelDetail":"بیماری پت"})").toUtf8());
  EXPECT_EQ(body("/api/Provider/PansionReserveChangeStatus"), (QJsonObject{{QStringLiteral("id"), 8205}, {QStringLiteral("statusId"), 48}}));

  // The list shows each decision.
  QHash<qint64, PansionReserveItem> byId;
  // Indexed by id because the checks pick single reserves and not positions. A reserve missing
  // from the list would give a default record, whose title does not match.
  for (const PansionReserveItem& item : runTask(repository_->loadPansionReserves(QString(), 200))) byId.insert(item.id, item);
  // Once approved, the reserve no longer awaits the centre, so its title falls back to the paid
  // status.
  EXPECT_EQ(byId.value(8201).statusTitle, QStringLiteral("پرداخت شده"));
  EXPECT_EQ(byId.value(8202).statusTitle, QStringLiteral("ردشده توسط مرکز"));
  EXPECT_EQ(byId.value(8204).statusTitle, QStringLiteral("لغو شده"));
  EXPECT_EQ(byId.value(8205).statusTitle, QStringLiteral("تکمیل شده"));

  // A refusal carries the server's words.
  try {
    // The first approval ended with a known result, so this one is sent again and the server
    // itself refuses it.
    runTask(repository_->approvePansionReserve(8201));
    ADD_FAILURE() << "a second approval passed";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("این رزرو منتظر تأیید مرکز نیست."));
  }
}

// A decision whose answer was lost and whose read-back failed too was sent again on the next press,
// and refused as "not awaiting the centre's approval" although the first press had stored it.
TEST_F(PansionReadersTest, AfterAnUnknownOutcomeTheNextDecisionReadsBeforeItSends) {
  const QString path = QStringLiteral("/api/Provider/PansionReserveApprove");
  // With afterServe the back end carries out the approval and only then drops the connection, so
  // the change is stored but the caller gets no answer.
  backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .drop = true, .afterServe = true});
  // The read that should settle the lost answer fails too, so the repository cannot tell whether
  // the approval was stored.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/PansionReserve/8201"), .status = 500});
  try {
    runTask(repository_->approvePansionReserve(8201));
    ADD_FAILURE() << "an unknown outcome passed as done";
  } catch (const StateError& e) {
    // The caller gets a message of its own for this case, because neither success nor failure
    // would be a true report.
    EXPECT_EQ(e.message(), kPansionOutcomeUnknown);
  }
  runTask(repository_->approvePansionReserve(8201));  // read, found approved: done
  // Still one PUT after two calls: the second call found the stored approval by reading and did
  // not send it again.
  EXPECT_EQ(arrivals("PUT", path).size(), 1);
}

// --- Every write against the faults of a network ---------------------------------------------

enum class PansionFault { NoAnswer, StoredThenLost, ServerError, Renewal, Forbidden };

// Takes the sign-in and the log helpers from the reader fixture. The tests declared for that
// fixture are not run again for each fault.
class PansionWriteFaultsTest : public PansionReadersTest, public ::testing::WithParamInterface<PansionFault> {};

// Each run takes one fault and puts all the writes through it, checking how often the request was
// sent and whether the caller saw a failure. Sending again by itself could apply a decision twice,
// so a second request is allowed just after a renewal.
TEST_P(PansionWriteFaultsTest, EachWriteIsSentOnceAndTheFailureReachesTheCaller) {
  struct Write {
    const char* path;
    // The repository is passed in and not captured, so the table holds plain lambdas. Nothing is
    // sent until the loop calls one, after the fault has been queued.
    std::function<QCoro::Task<void>(CompanionPansionRepository&)> run;
    // Reads the row back after a lost answer, so a stored write counts as done.
    bool settles;
  };
  const Write writes[] = {
      {"/api/Provider/PansionReserveApprove", [](CompanionPansionRepository& r) { return r.approvePansionReserve(8201); }, true},
      {"/api/Provider/PansionReserveReject", [](CompanionPansionRepository& r) { return r.rejectPansionReserve(8202, QStringLiteral("پر است")); }, true},
      {"/api/Provider/PansionReserveCancel", [](CompanionPansionRepository& r) { return r.cancelPansionReserve(8204, QStringLiteral("بیماری")); }, true},
      {"/api/Provider/PansionReserveChangeStatus", [](CompanionPansionRepository& r) { return r.changePansionReserveStatus(8205, 48); }, true},
      {"/api/Provider/PansionComment/Reply", [](CompanionPansionRepository& r) { return r.replyPansionComment(9302, QStringLiteral("ممنون")); }, true},
  };
  const PansionFault fault = GetParam();
  for (const Write& w : writes) {
    SCOPED_TRACE(w.path);
    const QString path = QString::fromLatin1(w.path);
    // Starts every write from the initial data, so reserves decided in an earlier round are open
    // again. The sign-in is repeated after the reset, while the repository object stays the same.
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("pansion"));
    switch (fault) {
      // Dropped without afterServe, so the write is not carried out. A read-back finds the row
      // unchanged and the failure must reach the caller.
      case PansionFault::NoAnswer: backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .drop = true}); break;
      case PansionFault::StoredThenLost:
        // The same lost answer for the caller, but the row has changed. This is the one failing
        // case here that has to end as a success.
        backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .drop = true, .afterServe = true});
        break;
      case PansionFault::ServerError:
        backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), path, 500, QJsonObject{{QStringLiteral("isSuccess"), false}}));
        break;
      case PansionFault::Renewal:
        // A 401 makes the client renew its sign-in and repeat the request. The rule must hit the
        // first attempt alone for the repeat to get through.
        backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), path, 401, QJsonObject{{QStringLiteral("isSuccess"), false}}));
        break;
      case PansionFault::Forbidden:
        backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), path, 403,
                                                   QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("اجازه ندارید.")}}));
        break;
    }
    bool failed = false;
    try {
      runTask(w.run(*repository_));
    } catch (...) {
      // Any exception counts, since this test is concerned with whether the failure gets through
      // and not with its type or wording.
      failed = true;
    }
    const auto sent = arrivals("PUT", path);
    if (fault == PansionFault::Renewal) {
      // The renewal repeats the refused write once, with the same body, and it succeeds.
      ASSERT_EQ(sent.size(), 2);
      // The repeat must carry the same bytes, since a lost or altered body would store a different
      // decision.
      EXPECT_EQ(sent[0].body, sent[1].body);
      EXPECT_FALSE(failed);
    } else {
      EXPECT_EQ(sent.size(), 1);
      // A failure is expected except when a stored write can be read back. For StoredThenLost with
      // settles true, the inner condition is true and the expected value false. For NoAnswer it is
      // true.
      EXPECT_EQ(failed, !(fault == PansionFault::StoredThenLost && w.settles));
    }
  }
}

// Each fault becomes a test of its own, so five faults over five writes give 25 combinations. A
// new enumerator is not exercised until it is listed here and given a case in the switch.
INSTANTIATE_TEST_SUITE_P(Faults, PansionWriteFaultsTest,
                         ::testing::Values(PansionFault::NoAnswer, PansionFault::StoredThenLost, PansionFault::ServerError, PansionFault::Renewal,
                                           PansionFault::Forbidden));

}  // namespace
}  // namespace brivel
