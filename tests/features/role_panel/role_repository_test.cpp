// The role repository over real HTTP, as tables over the three descriptors: paths, the operator
// paths and texts, reading one reserve, the profile save merge, package bodies, the catalogue
// filter, rescheduling after a lost answer and the invitation writes.
#include "app/features/role_panel/data/role_repository.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/utils/dates.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Text that fails to parse gives an empty object, not an error, so a slip in a literal shows up
// later as missing keys.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Runs the task to its end and turns the outcome into text: the message of whatever was thrown, or
// the marker "<no failure>" when nothing was. The task's own result is dropped, so tests that need
// the value call runTask directly. Comparing with the marker asks only whether the write or read
// failed; comparing with a constant asks which text the user would see.
template <typename T>
QString failureOf(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (...) {
    // The exception is still being handled here, so current_exception hands errorText the original
    // object with its type, whatever that type is.
    return errorText(std::current_exception());
  }
  return QStringLiteral("<no failure>");
}

// Each descriptor gives one line of eleven paths in a fixed order, and the lines follow the order
// of rolePanels(). The test therefore pins the role order clinic, coach, groomer as well as the
// spelling. Only the operator reserve and the invitation leave the Provider area.
TEST(RoleRepositoryRules, PathsPerRole) {
  QStringList printed;
  for (const RolePanelDescriptor* d : rolePanels()) {
    const RolePaths p = rolePaths(*d);
    printed.append(QStringList{p.profile, p.picture, p.reserve, p.operatorReserve, p.service, p.times, p.zones, p.staff, p.review,
                               p.settlement, p.invite}
                       .join(QLatin1Char(' ')));
  }
  EXPECT_EQ(printed.join(QLatin1Char('\n')).toStdString(),
            "/api/Provider/Clinic /api/Provider/ClinicPicture /api/Provider/ClinicReserve /api/Operator/ClinicReserve "
            "/api/Provider/ClinicService /api/Provider/ClinicSchedule/Times /api/Provider/ClinicSchedule/Zones /api/Provider/ClinicUser "
            "/api/Provider/ClinicReview /api/Provider/ClinicSettlement /api/EndUser/ClinicStaffInvite\n"
            "/api/Provider/Coach /api/Provider/CoachPicture /api/Provider/CoachReserve /api/Operator/CoachReserve "
            "/api/Provider/CoachService /api/Provider/CoachSchedule/Times /api/Provider/CoachSchedule/Zones /api/Provider/CoachUser "
            "/api/Provider/CoachReview /api/Provider/CoachSettlement /api/EndUser/CoachStaffInvite\n"
            "/api/Provider/Groomer /api/Provider/GroomerPicture /api/Provider/GroomerReserve /api/Operator/GroomerReserve "
            "/api/Provider/GroomerService /api/Provider/GroomerSchedule/Times /api/Provider/GroomerSchedule/Zones /api/Provider/GroomerUser "
            "/api/Provider/GroomerReview /api/Provider/GroomerSettlement /api/EndUser/GroomerStaffInvite");
}

TEST(RoleRepositoryRules, RescheduleTextIsTehranWallClock) {
  // A wall clock of 09:05 at the Tehran offset; the single-digit hour, month and day also show
  // that the text is padded with zeros.
  const QDateTime tehran(QDate(2025, 3, 5), QTime(9, 5), Qt::OffsetFromUTC, kTehranOffsetSeconds);
  EXPECT_EQ(rescheduleText(tehran), "2025-03-05T09:05:00");
  // The same instant held in UTC has a different clock reading, so equal text proves that the
  // value is moved to the Tehran offset before it is formatted.
  EXPECT_EQ(rescheduleText(tehran.toUTC()), "2025-03-05T09:05:00");
  // Seconds are cut, not rounded: 00:00:42 gives 00:00:00, where rounding would have given
  // 00:01:00.
  EXPECT_EQ(rescheduleText(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 42), Qt::OffsetFromUTC, kTehranOffsetSeconds)), "2026-01-01T00:00:00");
}

TEST(RoleRepositoryRules, PreservedKeysPerRole) {
  // The exact count guards the list from both sides: a key added or dropped by accident changes
  // the size even if the role's own keys below are still there.
  const struct {
    const RolePanelDescriptor* d;
    qsizetype count;
    QStringList roleKeys;
  } cases[] = {{&clinicPanel(), 34, {"typeIds", "serviceInPerson"}},
               {&coachPanel(), 34, {"boardingCapacity", "serviceInPerson"}},
               {&groomerPanel(), 35, {"isPersonal", "serviceInSalon", "pickupAvailable", "pickupFee"}}};
  for (const auto& c : cases) {
    QStringList keys = RoleRepository::preservedProfileKeys(*c.d);
    EXPECT_EQ(keys.size(), c.count) << c.d->noun.toStdString();
    // removeDuplicates returns how many entries it took out, so 0 means each key is listed once.
    // It runs after the size check because it changes the list.
    EXPECT_EQ(keys.removeDuplicates(), 0);
    for (const QString& key : c.roleKeys) EXPECT_TRUE(keys.contains(key)) << c.d->noun.toStdString() << " " << key.toStdString();
  }
}

// Checks the three sources of an update body: the caller's fields win, the preserved keys of the
// stored profile follow, and ids held in nested objects become flat ones. One raw object goes
// through all three descriptors, so a difference in the body comes from the role alone.
TEST(RoleRepositoryRules, MergedBodyKeepsStoredKeysAndIds) {
  const QJsonObject raw = json(R"({"id": 9, "name": "قدیم", "summary": null, "stateId": 3, "cityId": 12, "typeIds": [1, 2],
                                   "pictureId": 70, "neighborhood": {"id": 12}, "icon": {"id": 0}, "seoTitle": "s",
                                   "listOnlyCount": 4, "pickupFee": 50000})");
  for (const RolePanelDescriptor* d : rolePanels()) {
    const RoleProfile stored = RoleProfile::fromJson(*d, raw);
    // The stored pictureId is 70 and the change carries 55, so 55 in the body shows that the
    // change is laid over the stored value and not the other way round.
    const QJsonObject body = RoleRepository::mergedProfileBody(stored, json(R"({"pictureId": 55, "name": "نو"})"));
    EXPECT_EQ(body.value("id"), QJsonValue(9)) << d->noun.toStdString();
    EXPECT_EQ(body.value("name"), QJsonValue("نو"));
    EXPECT_EQ(body.value("pictureId"), QJsonValue(55));
    EXPECT_TRUE(body.contains("summary") && body.value("summary").isNull()) << "a stored null is sent as null";
    EXPECT_EQ(body.value("seoTitle"), QJsonValue("s"));
    EXPECT_EQ(body.value("stateId"), QJsonValue(3));
    // The raw object has no neighborhoodId; the 12 is taken out of the nested neighborhood object.
    EXPECT_EQ(body.value("neighborhoodId"), QJsonValue(12));
    // The nested icon has id 0, which counts as no icon, so the key is left out instead of being
    // sent as 0.
    EXPECT_FALSE(body.contains("iconId"));
    EXPECT_FALSE(body.contains("listOnlyCount")) << "only the preserved keys travel";
    // The raw object holds typeIds for each role, but the key travels only for a descriptor with
    // centreTypes set. The pickupFee check below works the same way for the groomer.
    EXPECT_EQ(body.contains("typeIds"), d->centreTypes) << d->noun.toStdString();
    EXPECT_EQ(body.contains("pickupFee"), d->role == RolePanelRole::groomer) << d->noun.toStdString();
  }
}

// Builds the same package for each role. A role with modes takes its price from the rows, while
// one without modes uses the package's own price. The package price of 400000 lies between the row
// prices of 500000 and 300000, so the number in the body tells which source was used.
TEST(RoleRepositoryRules, PackageBodies) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    RolePackage package;
    package.name = QStringLiteral("پکیج");
    package.price = 400000;
    package.prePaymentPrice = 0;
    // The dearer row asks for a prepayment of 100000 and the cheaper row for none, which lets the
    // checks below tell the cheapest row's prepayment from the smallest one.
    for (auto [price, prepay] : {std::pair{500000.0, 100000.0}, std::pair{300000.0, 0.0}}) {
      RolePackageRow row;
      row.descriptor = d;
      row.mode = kModeOnline;
      row.price = price;
      row.prePaymentPrice = prepay;
      package.types.append(row);
    }
    QJsonObject body = RoleRepository::packageBody(*d, 7, package);
    // The package has no id yet, so the body must not carry one; after the id is set to 12 further
    // down, the same call sends it.
    EXPECT_FALSE(body.contains("id"));
    EXPECT_EQ(body.value(d->serviceKey), QJsonValue(7));
    EXPECT_EQ(body.value("petSizes"), QJsonValue(QJsonArray()));
    // isNull is false for a missing key, which reads as Undefined, so this check and the next
    // demand that the keys are sent with an explicit null.
    EXPECT_TRUE(body.value("petSize").isNull());
    EXPECT_TRUE(body.value("pictureId").isNull());
    if (d->modes.isEmpty()) {
      // The groomer prices the package itself, without rows.
      EXPECT_EQ(body.value("price").toDouble(), 400000) << d->noun.toStdString();
      // A prepayment of 0 means that the full price is due up front, so 0 becomes 400000.
      EXPECT_EQ(body.value("prePaymentPrice").toDouble(), 400000);
      EXPECT_FALSE(body.contains("types"));
      continue;
    }
    // The lower of the two row prices, 500000 and 300000, stands for the whole package; its own
    // 400000 is ignored.
    EXPECT_EQ(body.value("price").toDouble(), 300000) << d->noun.toStdString();
    // The prepayment follows the 300000 row: its 0 becomes the full 300000. The smallest
    // prepayment over the rows would have been 100000.
    EXPECT_EQ(body.value("prePaymentPrice").toDouble(), 300000);
    EXPECT_EQ(body.value("types").toArray().size(), 2);
    package.types[1].prePaymentPrice = 50000;
    package.id = 12;
    body = RoleRepository::packageBody(*d, 7, package);
    // The cheaper row now asks for 50000, a real amount, so it is sent as it stands instead of
    // being replaced by the price.
    EXPECT_EQ(body.value("prePaymentPrice").toDouble(), 50000) << d->noun.toStdString();
    EXPECT_EQ(body.value("id"), QJsonValue(12));
  }
}

TEST(RoleRepositoryRules, CatalogueFilterPerRole) {
  // The rows cover the ways a role can be stated. Row 3 names no role and falls to the groomer by
  // its grooming flag, row 4 has a role and no flag, and row 5 names the clinic but is marked as
  // grooming, so the two disagree and no panel keeps it.
  const QList<QJsonObject> rows{json(R"({"id": 1, "providerRole": "Clinic", "isGrooming": false})"),
                                json(R"({"id": 2, "providerRole": "Groomer", "isGrooming": true})"),
                                json(R"({"id": 3, "isGrooming": true})"), json(R"({"id": 4, "providerRole": "Coach"})"),
                                json(R"({"id": 5, "providerRole": "Clinic", "isGrooming": true})")};
  const struct {
    const RolePanelDescriptor* d;
    QList<qint64> kept;
  } cases[] = {{&clinicPanel(), {1}}, {&coachPanel(), {4}}, {&groomerPanel(), {2, 3}}};
  for (const auto& c : cases) {
    QList<qint64> kept;
    // The ids are collected in the order the filter returns them, so the comparison checks the
    // order of the rows as well as the choice.
    for (const QJsonObject& row : RoleRepository::catalogRows(*c.d, rows)) kept.append(row.value("id").toInteger());
    EXPECT_EQ(kept, c.kept) << c.d->noun.toStdString();
  }
}

// Drives a real repository against the test backend. A test queues canned answers with reply, runs
// the call, then reads the request log to see what was sent. Faults and log entries stay until
// cleared or reset, so loops over the roles must clear them before counting again.
class RoleRepositoryTest : public test::DioClientFixture {
 protected:
  // Wraps the data in the server's envelope, with isSuccess derived from the status: 204 would be
  // a success, 404 a failure. The answer serves `times` requests, so a test that makes the same
  // call twice has to ask for 2.
  void reply(const QString& method, const QString& path, const QJsonValue& data, int status = 200, int times = 1) {
    backend().addFault(be::FaultRule::jsonBody(method, path, status, QJsonObject{{"isSuccess", status < 400}, {"data", data}}, times));
  }
  // Returns the matching requests in the order they were made. The path must match in full apart
  // from letter case and holds no query, so a list read and a read of one id below it are counted
  // apart.
  QList<be::LoggedRequest> requests(const QString& method, const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method.toLatin1() && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
};

// An operator's repository decides on the operator paths and turns a 405 there into a text of its
// own, yet sends an assignment to the owner's path. The descriptors share one flow, so the test
// repeats it for each.
TEST_F(RoleRepositoryTest, OperatorDecidesOnItsPathsAndAssignsOnTheOwners) {
  signInAs(QStringLiteral("operator"));
  for (const RolePanelDescriptor* d : rolePanels()) {
    backend().clearRequestLog();
    // The last argument makes this an operator's repository; the other tests leave it out and get
    // the owner's behaviour.
    const auto repository = RoleRepository::create(*d, http(), true);
    const QString op = rolePaths(*d).operatorReserve;
    reply("PUT", op + "/Approve", QJsonValue(), 405);
    EXPECT_EQ(failureOf(repository->approve(42)), RoleTransport::kOperatorUnsupported) << d->noun.toStdString();
    // Cancel: the operator's text, not the owner's.
    reply("PUT", op + "/Cancel", QJsonValue(), 405);
    EXPECT_EQ(failureOf(repository->cancel(42, "x")), RoleTransport::kOperatorUnsupported);
    reply("PUT", rolePaths(*d).reserve + "/Assign", QJsonValue());
    runTask(repository->assign(42, std::nullopt));
    const QList<be::LoggedRequest> assigned = requests("PUT", rolePaths(*d).reserve + "/Assign");
    ASSERT_EQ(assigned.size(), 1);
    // Assigning to nobody must send the key with null. A missing key would read as Undefined and
    // fail this check.
    EXPECT_TRUE(assigned[0].json().toObject().value("assigneeUserId").isNull());
    // A GET's 404 is the client's own failure.
    reply("GET", op + "/77", QJsonValue(), 404);
    EXPECT_NE(failureOf(repository->loadReserve(77)), RoleTransport::kOperatorUnsupported);
    EXPECT_EQ(requests("GET", rolePaths(*d).reserve + "/77").size(), 0) << "an operator reads only its own path";
  }
  backend().clearFaults();
}

// The same 405 on cancel reads differently by caller: an owner gets the repository's cancel text.
// The second half checks that an owner's 404 on approve is not given the operator's wording.
TEST_F(RoleRepositoryTest, OwnerCancelUnsupportedHasItsOwnText) {
  signInAs(QStringLiteral("clinic"));
  const auto repository = RoleRepository::create(clinicPanel(), http());
  reply("PUT", "/api/Provider/ClinicReserve/Cancel", QJsonValue(), 405);
  EXPECT_EQ(failureOf(repository->cancel(42, "x")), RoleRepository::kCancelUnsupported);
  reply("PUT", "/api/Provider/ClinicReserve/Approve", QJsonValue(), 404);
  EXPECT_NE(failureOf(repository->approve(42)), RoleTransport::kOperatorUnsupported);
}

// An owner's read that is refused is tried again on the operator path, since the signed-in user
// may serve the venue as an operator. The groomer has no such second try, so its first failure
// stands.
TEST_F(RoleRepositoryTest, LoadReserveFallsBackToTheOperatorPathExceptForTheGroomer) {
  signInAs(QStringLiteral("clinic"));
  for (const RolePanelDescriptor* d : rolePanels()) {
    backend().clearRequestLog();
    const auto repository = RoleRepository::create(*d, http());
    const RolePaths p = rolePaths(*d);
    reply("GET", p.reserve + "/900", QJsonValue(), 403);
    // Queued for the groomer too, where it would let a wrong fallback succeed; the zero count
    // below shows that it was not asked for.
    reply("GET", p.operatorReserve + "/900", QJsonObject{{"id", 900}, {"status", 1}});
    const bool fallback = d->role != RolePanelRole::groomer;
    if (fallback) {
      EXPECT_EQ(runTask(repository->loadReserve(900)).id, 900) << d->noun.toStdString();
    } else {
      EXPECT_NE(failureOf(repository->loadReserve(900)), "<no failure>");
      EXPECT_EQ(requests("GET", p.operatorReserve + "/900").size(), 0);
    }
    // For the groomer the operator answer is still unused at this point, so it is dropped before
    // the next round.
    backend().clearFaults();
    // Both failing: the first failure is the one raised.
    if (!fallback) continue;
    reply("GET", p.reserve + "/901", QJsonValue(), 403);
    reply("GET", p.operatorReserve + "/901", QJsonValue(), 404);
    // Caught by hand because the status is needed: the two paths answer 403 and 404, and the
    // number shows which failure came through. failureOf would give only the text.
    try {
      runTask(repository->loadReserve(901));
      ADD_FAILURE() << "read a reserve neither path has";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.statusCode(), 403) << d->noun.toStdString();
    }
    backend().clearFaults();
  }
}

// Saving an existing profile goes in a fixed order: read the detail, merge the change over it,
// check the state, then send the PUT. Each step is broken in turn to show that nothing is sent
// after a failure. Without the detail read, the PUT would lose the keys that the list entry lacks.
TEST_F(RoleRepositoryTest, ProfileSaveMergeStrictDetailAndStateRepair) {
  signInAs(QStringLiteral("clinic"));
  for (const RolePanelDescriptor* d : rolePanels()) {
    const auto repository = RoleRepository::create(*d, http());
    const QString path = rolePaths(*d).profile;
    // The entry looks like a list row: no seoTitle, and 0 for both state and city. Values such as
    // 8 and the detail's seoTitle in the body can then come only from the detail read.
    const RoleProfile entry = RoleProfile::fromJson(*d, json(R"({"id": 5, "name": "فهرست", "stateId": 0, "cityId": 0})"));

    // A failed detail read fails the update before anything is sent.
    backend().clearRequestLog();
    reply("GET", path + "/5", QJsonValue(), 500);
    EXPECT_NE(failureOf(repository->saveProfile(entry, json(R"({"name": "نو"})"))), "<no failure>") << d->noun.toStdString();
    EXPECT_EQ(requests("PUT", path).size(), 0);

    // Neither state nor city: the role's text, nothing sent.
    reply("GET", path + "/5", json(R"({"id": 5, "seoTitle": "جزئیات", "stateId": 0, "cityId": 0})"));
    // With 0 for the city as well, the state cannot be worked out from it, so the save stops with
    // the role's message before the PUT.
    EXPECT_EQ(failureOf(repository->saveProfile(entry, json(R"({"name": "نو"})"))), RoleRepository::missingStateText(*d));
    EXPECT_EQ(requests("PUT", path).size(), 0);

    // The detail's keys travel with the change.
    reply("GET", path + "/5", json(R"({"id": 5, "seoTitle": "جزئیات", "stateId": 8, "cityId": 12})"));
    reply("PUT", path, QJsonValue());
    // The PUT is answered with null data, so the returned 5 comes from the profile being saved and
    // not from the answer.
    EXPECT_EQ(runTask(repository->saveProfile(entry, json(R"({"name": "نو"})"))), 5);
    const QList<be::LoggedRequest> puts = requests("PUT", path);
    ASSERT_EQ(puts.size(), 1);
    const QJsonObject body = puts[0].json().toObject();
    EXPECT_EQ(body.value("seoTitle"), QJsonValue("جزئیات")) << d->noun.toStdString();
    EXPECT_EQ(body.value("name"), QJsonValue("نو"));
    EXPECT_EQ(body.value("stateId"), QJsonValue(8));
    EXPECT_EQ(body.value("id"), QJsonValue(5));

    // A create sends the caller's body alone.
    backend().clearRequestLog();
    reply("POST", path, QJsonObject{{"id", 31}});
    // No stored profile means a create: a POST without a detail read, and the new id 31 is taken
    // from the answer.
    EXPECT_EQ(runTask(repository->saveProfile(std::nullopt, json(R"({"name": "تازه"})"))), 31);
    const QList<be::LoggedRequest> posts = requests("POST", path);
    ASSERT_EQ(posts.size(), 1);
    // The whole body is compared, so the merge must add nothing here, not even an id or empty
    // preserved keys.
    EXPECT_EQ(posts[0].json().toObject(), json(R"({"name": "تازه"})"));
    backend().clearFaults();
  }
}

TEST_F(RoleRepositoryTest, InviteStaffWithoutRolesAndReservesQuery) {
  signInAs(QStringLiteral("clinic"));
  for (const RolePanelDescriptor* d : rolePanels()) {
    backend().clearRequestLog();
    const auto repository = RoleRepository::create(*d, http());
    const RolePaths p = rolePaths(*d);
    // Two answers, one for each invitation below.
    reply("POST", p.staff, QJsonValue(), 200, 2);
    runTask(repository->inviteStaff(1, "09120000000", {}));
    runTask(repository->inviteStaff(1, "09120000000", {4}));
    const QList<be::LoggedRequest> sent = requests("POST", p.staff);
    ASSERT_EQ(sent.size(), 2);
    // Comparing the full object shows that an empty role list leaves expertiseIds out instead of
    // sending an empty array.
    EXPECT_EQ(sent[0].json().toObject(), (QJsonObject{{d->ownerKey, 1}, {"mobile", "09120000000"}})) << d->noun.toStdString();
    EXPECT_EQ(sent[1].json().toObject().value("expertiseIds"), QJsonValue(QJsonArray{4}));

    // The single row is far below a full page, so each load needs one request and the two answers
    // are enough for the two loads.
    reply("GET", p.reserve, QJsonObject{{"list", QJsonArray{QJsonObject{{"id", 1}}}}}, 200, 2);
    EXPECT_EQ(runTask(repository->loadReserves(5)).size(), 1);
    runTask(repository->loadReserves(5, 1));
    const QList<be::LoggedRequest> lists = requests("GET", p.reserve);
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].queryValue(d->ownerKey), "5");
    EXPECT_EQ(lists[0].queryValue("onlyPaid"), "true");
    // An absent parameter reads as an empty string, so without the second argument no decision
    // filter is sent.
    EXPECT_EQ(lists[0].queryValue("ownerDecision"), QString());
    EXPECT_EQ(lists[1].queryValue("ownerDecision"), "1");
    backend().clearFaults();
  }
}

// Reschedules under each kind of network fault and compares what the caller is told with what the
// server holds. When the answer is lost, the repository reads the reserve and compares its time,
// so a stored change is reported as done and is not sent a second time.
TEST_F(RoleRepositoryTest, RescheduleAfterALostAnswerReadsTheReserveBack) {
  signInAs(QStringLiteral("coach"));
  const auto repository = RoleRepository::create(coachPanel(), http());
  const QDateTime at(QDate(2027, 1, 4), QTime(10, 30), Qt::OffsetFromUTC, kTehranOffsetSeconds);
  for (test::WriteFault fault : test::kWriteFaults) {
    // A fresh backend for each fault; otherwise the time stored in one round would make `stored`
    // true in the next.
    backend().reset();
    signInAs(QStringLiteral("coach"));
    test::addWriteFault(backend(), fault, "PUT", "/api/Provider/CoachReserve/Reschedule");
    const QString outcome = failureOf(repository->reschedule(61, at));
    const QList<be::LoggedRequest> sent = requests("PUT", "/api/Provider/CoachReserve/Reschedule");
    // QDateTime compares instants, so the check holds even if the loaded date carries another
    // offset than `at`.
    const bool stored = runTask(repository->loadReserve(61)).doDate == at;
    switch (fault) {
      case test::WriteFault::StoredThenLost:
        EXPECT_EQ(outcome, "<no failure>") << "the server holds the new time";
        EXPECT_TRUE(stored);
        EXPECT_EQ(sent.size(), 1);
        break;
      case test::WriteFault::Renewal:
        EXPECT_EQ(outcome, "<no failure>");
        EXPECT_TRUE(stored);
        break;
      case test::WriteFault::NoAnswer:
      case test::WriteFault::BadGateway:
      case test::WriteFault::ActingForbidden:
        EXPECT_NE(outcome, "<no failure>") << int(fault);
        EXPECT_FALSE(stored);
        EXPECT_EQ(sent.size(), 1);
        break;
    }
  }
}

// Approves reserve 900 and controls what the read-back finds. A lost answer leads to one read,
// which decides between success, plain failure and the "unknown" text; a 403 is an answer in
// itself and leads to no read.
TEST_F(RoleRepositoryTest, ADecisionWithAnUnknownOutcomeIsSettledByTheReserve) {
  signInAs(QStringLiteral("clinic"));
  // ownerDecision 1 means the reserve still waits for the owner and 0 means approved; the two
  // objects differ in nothing else, so that field settles the outcome.
  const QJsonObject waiting{{"id", 900}, {"status", 1}, {"ownerDecision", 1}};
  const QJsonObject approved{{"id", 900}, {"status", 1}, {"ownerDecision", 0}};
  const struct {
    const char* name;
    bool drop;  // no answer; else a 403
    std::optional<QJsonObject> readBack;  // none: the read fails too
    QString outcome;
  } cases[] = {
      {"stored", true, approved, "<no failure>"},
      {"not stored", true, waiting, "<the lost answer's failure>"},
      {"read fails", true, std::nullopt, RoleRepository::kDecisionUnknown},
      {"refused", false, approved, "دسترسی شما به این پنل قطع شده است."},
  };
  for (const RolePanelDescriptor* d : rolePanels()) {
    const auto repository = RoleRepository::create(*d, http());
    const RolePaths p = rolePaths(*d);
    for (const auto& c : cases) {
      backend().clearRequestLog();
      backend().clearFaults();
      if (c.drop)
        backend().addFault(be::FaultRule{.method = "PUT", .path = p.reserve + "/Approve", .drop = true});
      else
        test::addWriteFault(backend(), test::WriteFault::ActingForbidden, "PUT", p.reserve + "/Approve");
      if (c.readBack) {
        reply("GET", p.reserve + "/900", *c.readBack);
      } else {
        reply("GET", p.reserve + "/900", QJsonValue(), 500);
        // The operator path has to fail as well, because a clinic or coach read falls back to it
        // and would otherwise settle the outcome.
        reply("GET", p.operatorReserve + "/900", QJsonValue(), 500);
      }
      const QString outcome = failureOf(repository->approve(900));
      // The reserve was read and still waits, so the caller gets the original failure. Its exact
      // wording is left open; it only has to differ from the "unknown" text, which is for a read
      // that failed.
      if (c.outcome == QStringLiteral("<the lost answer's failure>")) {
        EXPECT_NE(outcome, "<no failure>") << d->noun.toStdString();
        EXPECT_NE(outcome, RoleRepository::kDecisionUnknown);
      } else
        EXPECT_EQ(outcome, c.outcome) << c.name << " " << d->noun.toStdString();
      EXPECT_EQ(requests("PUT", p.reserve + "/Approve").size(), 1) << "sent once";
      // In the refused case the queued read would say approved, so a needless read-back could turn
      // the refusal into a success. The count of 0 rules that out.
      EXPECT_EQ(requests("GET", p.reserve + "/900").size(), c.drop ? 1 : 0) << c.name;
    }
  }
  backend().clearFaults();
}

// The test lets go of its repository while the request is under way, as a closing screen would.
// The running task has to hold its own reference until it has finished.
TEST_F(RoleRepositoryTest, ARepositoryReleasedWhileCompletingLivesUntilTheEnd) {
  signInAs(QStringLiteral("coach"));
  auto repository = RoleRepository::create(coachPanel(), http());
  QCoro::Task<void> completing = repository->complete(61, ReserveCompleteInput(250000, 250000, false));
  // QCoro starts a task when it is called, so the request is already under way here and its code
  // after the wait still uses the repository.
  repository.reset();
  // Under the sanitizers a repository freed mid-request shows here.
  EXPECT_EQ(failureOf(std::move(completing)), "<no failure>");
  const QList<be::LoggedRequest> sent = requests("PUT", "/api/Provider/CoachReserve/Complete");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].queryValue("id"), "61");
}

TEST_F(RoleRepositoryTest, InvitationsReadAndAnswer) {
  signInAs(QStringLiteral("invited"));
  const auto repository = RoleRepository::create(clinicPanel(), http());
  const QList<RoleInvite> invites = runTask(repository->loadInvites());
  ASSERT_FALSE(invites.isEmpty());
  runTask(repository->answerInvite(invites[0].id, true));
  const QList<be::LoggedRequest> answers = requests("PUT", "/api/EndUser/ClinicStaffInvite");
  ASSERT_EQ(answers.size(), 1);
  // The id and the answer travel in the query and not in the body, so they are read from there.
  EXPECT_EQ(answers[0].queryValue("id"), QString::number(invites[0].id));
  EXPECT_EQ(answers[0].queryValue("accept"), "true");
}


// --- Over the stand-in's own role routes ----------------------------------------------------

// The account that owns venue 1 of the role.
QString ownerOf(const RolePanelDescriptor& d) { return d.noun.toLower(); }

// Runs the profile save against the backend's own data instead of canned answers: the list entry
// goes in, and the detail is compared before and after. Keys that the list does not show must
// survive a change of the name.
TEST_F(RoleRepositoryTest, ProfileUpdateKeepsWhatOnlyTheDetailHolds) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    backend().reset();
    signInAs(ownerOf(*d));
    const auto repository = RoleRepository::create(*d, http());
    const QList<RoleProfile> profiles = runTask(repository->loadProfiles());
    ASSERT_FALSE(profiles.isEmpty()) << d->noun.toStdString();
    const RoleProfile entry = profiles[0];
    ASSERT_EQ(entry.id, 1);
    ASSERT_FALSE(entry.raw.contains("seoTitle")) << "the list lacks the detail's keys";
    // Taken from the detail, since the list entry has no seoTitle to compare with later.
    const QJsonObject before = runTask(repository->loadProfile(1)).raw;
    EXPECT_EQ(runTask(repository->saveProfile(entry, json(R"({"name": "نام تازه"})"))), 1);
    const QJsonObject after = runTask(repository->loadProfile(1)).raw;
    EXPECT_EQ(after.value("name"), QJsonValue("نام تازه")) << d->noun.toStdString();
    for (const char* key : {"seoTitle", "description", "instagramUrl", "cityId"})
      EXPECT_EQ(after.value(key), before.value(key)) << key << " " << d->noun.toStdString();
    // The trainer's stored state 0 is repaired from its city.
    EXPECT_EQ(after.value("stateId"), QJsonValue(1)) << d->noun.toStdString();
    EXPECT_EQ(requests("PUT", rolePaths(*d).profile).size(), 1);
  }
  // Another owner's profile is out of reach, and nothing is sent for it.
  backend().reset();
  signInAs(QStringLiteral("coach"));
  const auto foreign = RoleRepository::create(clinicPanel(), http());
  // The profile has a valid state, so the missing-state check cannot be what stops the save; the
  // refused detail read does.
  const RoleProfile clinic = RoleProfile::fromJson(clinicPanel(), json(R"({"id": 1, "name": "x", "stateId": 1})"));
  EXPECT_NE(failureOf(foreign->saveProfile(clinic, json(R"({"name": "y"})"))), "<no failure>");
  EXPECT_EQ(requests("PUT", "/api/Provider/Clinic").size(), 0);
}

TEST_F(RoleRepositoryTest, ReservesListedAndDecidedOnTheRoutes) {
  // One waiting reserve for each role, in the order of rolePanels(): 45 for the clinic, 63 for the
  // coach, 73 for the groomer. The index moves along with the loop, so a change in that order
  // breaks the pairing.
  const qint64 waiting[] = {45, 63, 73};
  int i = 0;
  for (const RolePanelDescriptor* d : rolePanels()) {
    const qint64 id = waiting[i++];
    backend().reset();
    signInAs(ownerOf(*d));
    const auto repository = RoleRepository::create(*d, http());
    const QList<RoleReserve> paid = runTask(repository->loadReserves(1));
    ASSERT_FALSE(paid.isEmpty()) << d->noun.toStdString();
    // Without a second argument the list asks for paid reserves, which have a status of 1 or more.
    for (const RoleReserve& r : paid) EXPECT_GE(r.status, 1) << r.id;
    const QList<RoleReserve> open = runTask(repository->loadReserves(1, 1));
    ASSERT_FALSE(open.isEmpty());
    for (const RoleReserve& r : open) EXPECT_EQ(r.ownerDecision, 1) << r.id;

    // Stored, then the answer lost: the read-back settles it and nothing goes twice.
    test::addWriteFault(backend(), test::WriteFault::StoredThenLost, "PUT", rolePaths(*d).reserve + "/Approve");
    EXPECT_EQ(failureOf(repository->approve(id)), "<no failure>") << d->noun.toStdString();
    // One request on the path, even though its answer was lost: the repository read the reserve
    // instead of sending the approval again.
    EXPECT_EQ(requests("PUT", rolePaths(*d).reserve + "/Approve").size(), 1);
    EXPECT_EQ(runTask(repository->loadReserve(id)).state(), RoleReserveState::approved);
    // A reserve no longer waiting is refused, not approved again.
    EXPECT_NE(failureOf(repository->approve(id)), "<no failure>");
  }
}

TEST_F(RoleRepositoryTest, OperatorsDecideOnlyForTheVenuesTheyServe) {
  // "staff" serves groomer 1: it approves there, cannot cancel (405), and reads untranslated 404s.
  signInAs(QStringLiteral("staff"));
  const auto groomer = RoleRepository::create(groomerPanel(), http(), true);
  EXPECT_EQ(failureOf(groomer->approve(73)), "<no failure>");
  EXPECT_EQ(runTask(groomer->loadReserve(73)).state(), RoleReserveState::approved);
  EXPECT_EQ(failureOf(groomer->cancel(73, "x")), RoleTransport::kOperatorUnsupported);
  EXPECT_NE(failureOf(groomer->loadReserve(999999)), RoleTransport::kOperatorUnsupported);
  // "operator" serves clinic 1 only.
  signInAs(QStringLiteral("operator"));
  const auto coach = RoleRepository::create(coachPanel(), http(), true);
  EXPECT_NE(failureOf(coach->approve(63)), "<no failure>");
  signInAs(QStringLiteral("coach"));
  // Read through the owner's account, because the operator has no access to this venue; 1 means
  // that the reserve is still waiting.
  EXPECT_EQ(runTask(RoleRepository::create(coachPanel(), http())->loadReserve(63)).ownerDecision, 1) << "refused, not stored";
}

TEST_F(RoleRepositoryTest, StaffOfTheOwnersVenueOnly) {
  signInAs(QStringLiteral("clinic"));
  const QList<RoleStaff> staff = runTask(RoleRepository::create(clinicPanel(), http())->loadStaff(1));
  ASSERT_FALSE(staff.isEmpty());
  EXPECT_EQ(staff[0].id, 8101);
  signInAs(QStringLiteral("coach"));
  // Another owner's venue must raise a failure. An empty list would look like a team without
  // members.
  EXPECT_NE(failureOf(RoleRepository::create(clinicPanel(), http())->loadStaff(1)), "<no failure>");
}


TEST_F(RoleRepositoryTest, TrainerReservesComePagedAndExpertisesByRole) {
  signInAs(QStringLiteral("coach"));
  const auto repository = RoleRepository::create(coachPanel(), http());
  // More than 100 rows over exactly two requests means that the repository asked for the next page
  // by itself and joined the results.
  EXPECT_GT(runTask(repository->loadReserves(1)).size(), 100);
  EXPECT_EQ(requests("GET", "/api/Provider/CoachReserve").size(), 2) << "100 a page";
  const struct {
    const RolePanelDescriptor* d;
    qint64 first;
  } cases[] = {{&clinicPanel(), 21}, {&coachPanel(), 31}, {&groomerPanel(), 41}};
  for (const auto& c : cases) {
    const auto expertises = runTask(RoleRepository::create(*c.d, http())->loadExpertises());
    ASSERT_FALSE(expertises.isEmpty()) << c.d->noun.toStdString();
    EXPECT_EQ(expertises[0].first, c.first);
    // Each role's expertise ids lie in a band of ten: 21 to 30 for the clinic, 31 to 40 for the
    // coach, 41 to 50 for the groomer. An id past the band would belong to another role.
    for (const auto& e : expertises) EXPECT_LT(e.first, c.first + 10) << "another role's expertise";
  }
}

// An owner's invitation reaches the invited account, whose answer the owner's team then shows.
TEST_F(RoleRepositoryTest, AnInvitationSentFromTheTeamIsAnsweredFromTheInvitations) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    backend().reset();
    signInAs(ownerOf(*d));
    // The ids are the first expertise of each role's band, so the invitation names a role that the
    // panel knows.
    const QList<qint64> roles{d->role == RolePanelRole::clinic ? 21 : d->role == RolePanelRole::coach ? 31 : 41};
    // This number belongs to the "customer" account used below; that is how the invitation finds
    // its way to it.
    runTask(RoleRepository::create(*d, http())->inviteStaff(1, QStringLiteral("09120000015"), roles));
    signInAs(QStringLiteral("customer"));
    const auto invited = RoleRepository::create(*d, http());
    const QList<RoleInvite> invites = runTask(invited->loadInvites());
    ASSERT_EQ(invites.size(), 1) << d->noun.toStdString();
    EXPECT_FALSE(invites[0].name.isEmpty());
    runTask(invited->answerInvite(invites[0].id, true));
    // Back to the owner, since the team list is read with the owner's rights and should now show
    // the accepted invitation.
    signInAs(ownerOf(*d));
    for (const RoleStaff& s : runTask(RoleRepository::create(*d, http())->loadStaff(1)))
      if (s.mobile == QStringLiteral("09120000015")) {
        EXPECT_EQ(s.userAccept, true) << d->noun.toStdString();
        EXPECT_EQ(s.expertiseIds, roles);
        EXPECT_FALSE(s.expertiseName.isEmpty()) << "the main role's name";
      }
  }
}

// --- Every write under the network faults ---------------------------------------------------

// One write of the role panel, with how to read whether the server holds it.
struct RoleWrite {
  const char* name;
  // The method and path serve twice: they aim the fault at this write and pick it out of the
  // request log, so they must match what `run` sends.
  QString method;
  QString path;
  QString account;  // who writes; the owner of venue 1 when empty
  // Starts the write and returns its task without waiting for it; the caller runs the task and
  // turns a failure into text.
  std::function<QCoro::Task<void>(std::shared_ptr<RoleRepository>)> run;
  // Reads the server's state by itself with the repository passed in, which lets the test use a
  // new one after the write.
  std::function<bool(std::shared_ptr<RoleRepository>)> stored;
};

// Lists the writes of one role's panel with the ids that the backend's data holds for it. Each
// entry pairs the write with a separate read, so the test can compare the reported outcome with
// the stored one. A new write is covered by adding an entry here.
QList<RoleWrite> roleWrites(const RolePanelDescriptor& d) {
  const RolePaths p = rolePaths(d);
  // The first staff ids and reviews follow this base: for the clinic, 8101 is the member that is
  // switched and given roles, and 8102 the one that is removed.
  const qint64 base = d.role == RolePanelRole::clinic ? 8100 : d.role == RolePanelRole::coach ? 8200 : 8300;
  const qint64 invite = d.role == RolePanelRole::clinic ? 1 : d.role == RolePanelRole::coach ? 3 : 2;
  const QList<qint64> roles{21};
  // Empty when the member is gone, which is what the removal checks for. The other entries
  // dereference the result and rely on base + 1 being in the team.
  const auto member = [](std::shared_ptr<RoleRepository> r, qint64 id) -> std::optional<RoleStaff> {
    for (const RoleStaff& s : runTask(r->loadStaff(1)))
      if (s.id == id) return s;
    return std::nullopt;
  };
  const qint64 waiting = d.role == RolePanelRole::clinic ? 45 : d.role == RolePanelRole::coach ? 63 : 73;
  const auto stateOf = [waiting](std::shared_ptr<RoleRepository> r) { return runTask(r->loadReserve(waiting)); };
  // A single range, so that exactly one range read back shows that saving replaced the old hours
  // instead of adding to them.
  const QList<RoleTimeRange> hours{RoleTimeRange::fromJson(json(R"({"weekDayId": 2, "start": "09:00", "end": "13:00", "capacity": 2, "active": true})"))};
  return {
      {"invite staff", "POST", p.staff, {},
       [](auto r) { return r->inviteStaff(1, QStringLiteral("09129998877"), {}); },
       [](auto r) {
         const QList<RoleStaff> staff = runTask(r->loadStaff(1));
         // Exactly one match is asked for: a retry that created the invitation twice would count
         // as not stored.
         return std::count_if(staff.cbegin(), staff.cend(), [](const RoleStaff& s) { return s.mobile == "09129998877"; }) == 1;
       }},
      {"switch staff", "PUT", p.staff + "/Active", {},
       [base](auto r) { return r->setStaffActive(1, base + 1, false); },
       [member, base](auto r) { return !member(r, base + 1)->active; }},
      {"staff roles", "PUT", p.staff + "/Expertise", {},
       [base, roles](auto r) { return r->setStaffExpertise(1, base + 1, roles); },
       [member, base, roles](auto r) { return member(r, base + 1)->expertiseIds == roles; }},
      {"remove staff", "DELETE", p.staff, {},
       [base](auto r) { return r->deleteStaff(1, base + 2); },
       [member, base](auto r) { return !member(r, base + 2); }},
      {"hours", "PUT", p.times, {},
       [hours](auto r) { return r->saveTimes(1, hours); },
       [](auto r) { return runTask(r->loadTimes(1)).size() == 1; }},
      {"review answer", "PUT", p.review + "/Answer", {},
       [base](auto r) { return r->answerReview(1, base + 1, QStringLiteral("ممنون از شما")); },
       [base](auto r) {
         for (const RoleReview& review : runTask(r->loadReviews(1)))
           if (review.id == base + 1) return review.answer == QStringLiteral("ممنون از شما");
         return false;
       }},
      {"profile save", "PUT", p.profile, {},
       [](std::shared_ptr<RoleRepository> r) -> QCoro::Task<void> {
         // The detail is loaded first and saveProfile reads it again before its PUT, so this entry
         // needs working reads as well as the write.
         const RoleProfile current = co_await r->loadProfile(1);
         const QJsonObject fields{{"name", QString::fromUtf8("نام تازه")}};
         co_await r->saveProfile(current, fields);
       },
       [](auto r) { return runTask(r->loadProfile(1)).name == QStringLiteral("نام تازه"); }},
      {"approve", "PUT", p.reserve + "/Approve", {},
       [waiting](auto r) { return r->approve(waiting); },
       [stateOf](auto r) { return stateOf(r).state() == RoleReserveState::approved; }},
      {"reject", "PUT", p.reserve + "/Reject", {},
       [waiting](auto r) { return r->reject(waiting, QStringLiteral("وقت پر است")); },
       [stateOf](auto r) { return stateOf(r).state() == RoleReserveState::rejected; }},
      {"cancel", "PUT", p.reserve + "/Cancel", {},
       [waiting](auto r) { return r->cancel(waiting, QStringLiteral("بیماری")); },
       [stateOf](auto r) { return stateOf(r).isCancel; }},
      {"invitation answer", "PUT", p.invite, QStringLiteral("invited"),
       [invite](auto r) { return r->answerInvite(invite, false); },
       [invite](auto r) {
         // An answered invitation leaves the list, even when it is declined as here, so its
         // absence shows that the answer was stored.
         const QList<RoleInvite> invites = runTask(r->loadInvites());
         return std::none_of(invites.cbegin(), invites.cend(), [invite](const RoleInvite& i) { return i.id == invite; });
       }},
  };
}

// Runs each write of each role under each fault and holds three things against each other: what
// the caller was told, what the server has stored and how many times the write arrived. The first
// two must agree, and only a renewed session may make the count 2.
TEST_F(RoleRepositoryTest, EveryWriteArrivesOnceAndTellsWhatTheServerHolds) {
  const QString forbidden = QStringLiteral("دسترسی شما به این پنل قطع شده است.");
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (const RoleWrite& write : roleWrites(*d)) {
      const QString account = write.account.isEmpty() ? ownerOf(*d) : write.account;
      for (test::WriteFault fault : test::kWriteFaults) {
        const std::string at = d->noun.toStdString() + " " + write.name + " fault " + std::to_string(int(fault));
        // Starts each combination from the original data, as an approval or removal kept from the
        // last round would spoil the next `stored` check.
        backend().reset();
        const bool acting = fault == test::WriteFault::ActingForbidden;
        // Provider 201 owns only clinics: acting for it, the save's detail read of another role's
        // profile is refused before anything is sent.
        if (acting && d->role != RolePanelRole::clinic && write.method == "PUT" && write.path == rolePaths(*d).profile) continue;
        // The 403 while acting: `admin` works for provider 201.
        signInAs(acting ? QStringLiteral("admin") : account);
        // Entered before the write so that it goes out on behalf of the provider; this is the
        // situation the 403 fault is about.
        if (acting) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}}));
        auto repository = RoleRepository::create(*d, http());
        // Read before the fault is armed: the profile save reads its detail first.
        test::addWriteFault(backend(), fault, write.method, write.path);
        const QString outcome = failureOf(write.run(repository));
        // Counted by method, so the read-back's GET on the same path is left out.
        const qsizetype arrived = requests(write.method, write.path).size();
        // Leave the acting mode and sign in as the real account before reading; `admin` acting for
        // the provider might not see the data. The new repository also carries nothing over from
        // the write.
        acting_.exit();
        signInAs(account);
        repository = RoleRepository::create(*d, http());
        const bool stored = write.stored(repository);
        switch (fault) {
          case test::WriteFault::StoredThenLost:
            EXPECT_EQ(outcome, "<no failure>") << at << ": the read-back finds it stored";
            EXPECT_TRUE(stored) << at;
            EXPECT_EQ(arrived, 1) << at;
            break;
          case test::WriteFault::Renewal:
            EXPECT_EQ(outcome, "<no failure>") << at;
            EXPECT_TRUE(stored) << at;
            EXPECT_EQ(arrived, 2) << at << ": refused once, then sent again after the renewal";
            break;
          case test::WriteFault::NoAnswer:
          case test::WriteFault::BadGateway:
            EXPECT_NE(outcome, "<no failure>") << at;
            // The reads work in this test, so a lost or failed answer can be settled: the caller
            // hears that the write failed, not that its outcome is unknown.
            EXPECT_NE(outcome, kWriteOutcomeUnknown) << at << ": the read-back says it was not stored";
            EXPECT_FALSE(stored) << at;
            EXPECT_EQ(arrived, 1) << at;
            break;
          case test::WriteFault::ActingForbidden:
            // The 403 is a clear refusal and its text reaches the user unchanged.
            EXPECT_EQ(outcome, forbidden) << at;
            EXPECT_FALSE(stored) << at;
            EXPECT_EQ(arrived, 1) << at;
            break;
        }
      }
    }
  }
}

// A removal whose answer and read-back were both lost is read first on the next press: found
// gone, it is done, not a 404.
TEST_F(RoleRepositoryTest, ARemovalLeftInDoubtIsReadBeforeItIsSentAgain) {
  signInAs(QStringLiteral("groomer"));
  const auto repository = RoleRepository::create(groomerPanel(), http());
  const RolePaths p = rolePaths(groomerPanel());
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, "DELETE", p.staff);
  // One failing read, meant for the read-back right after the lost answer; the next press reads
  // the real team list.
  reply("GET", p.staff, QJsonValue(), 500);
  // The removal was stored, but with the answer and the read-back both lost the repository can
  // only say that it does not know.
  EXPECT_EQ(failureOf(repository->deleteStaff(1, 8302)), kWriteOutcomeUnknown);
  // The repository remembers the doubt and reads the team first. Member 8302 is no longer there,
  // so the call ends well without a second DELETE, as the count of 1 below confirms.
  EXPECT_EQ(failureOf(repository->deleteStaff(1, 8302)), "<no failure>");
  EXPECT_EQ(requests("DELETE", p.staff).size(), 1);
}

}  // namespace
}  // namespace brivel
