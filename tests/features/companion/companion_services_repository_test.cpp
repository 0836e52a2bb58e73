// The centre's services over real HTTP against the stand-in back end: the list and its groups, a
// service's toggle, packages and their pictures, the editors' look-ups, the week, and every write
// reaching the back end at most once whatever becomes of its answer.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/companion_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;
namespace cs = companion_services;

// sent() compares whole paths, so a read of one service, such as kServices with "/12" appended, is
// not counted among the requests for kServices itself.
const QString kServices = QStringLiteral("/api/Companion/CompanionAssistance");
const QString kPackages = QStringLiteral("/api/Companion/CompanionAssistancePackage");
const QString kLinks = QStringLiteral("/api/Companion/CompanionAssistancePackagePicture");
const QString kGroups = QStringLiteral("/api/AssistanceGroup");
const QString kTimes = QStringLiteral("/api/Companion/CompanionTime");

class CompanionServicesRepositoryTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    begin();
  }
  // Kept apart from SetUp because the write test resets the back end before every run and then
  // needs a new sign-in and a new repository. Call it again after each backend().reset().
  void begin() {
    signInAs(QStringLiteral("companion"));
    repository_ = std::make_shared<CompanionRepository>(http(), CompanionRepositoryDeps{nullptr, &preferences_, &clock_, backend().fileUrl()});
  }

  // Keeps the log's order, so first() is the earliest matching request since the log was last
  // cleared. The path is compared without regard to case, the method exactly, and a method other
  // than GET has to be named.
  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method = "GET") const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // Queues a refusal told in the body: the HTTP status is 200 but isSuccess is false, and item1
  // carries the text. Use fail() for an error told by the HTTP status.
  void refuse(const QString& method, const QString& path) {
    backend().addFault(be::FaultRule::jsonBody(method, path, 200,
                                               QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "دسترسی ندارید."}}}}}));
  }
  void fail(const QString& method, const QString& path, int status) {
    be::FaultRule rule;
    rule.method = method;
    rule.path = path;
    rule.status = status;
    backend().addFault(rule);
  }
  // Reads the back end's store directly, without HTTP, so it shows what was really stored and adds
  // nothing to the request log.
  QList<QJsonObject> rows(const QString& collection, const std::function<bool(const QJsonObject&)>& keep) const {
    return backend().store().where(collection, keep);
  }
  // Loads the whole list on every call, so it adds GET requests to the log. ADD_FAILURE marks the
  // test failed without leaving it, since a fatal assertion cannot be used in a function that
  // returns a value; the caller then goes on with a default item.
  CompanionServiceItem item(int id) {
    for (const CompanionServiceItem& i : runTask(repository_->loadServices()).items)
      if (i.id == id) return i;
    ADD_FAILURE() << "no service " << id;
    return {};
  }

  // The repository is given plain pointers to preferences_ and clock_. Members are destroyed in
  // reverse order, so these two must stay declared above repository_ to outlive it.
  test::FakePreferences preferences_;
  test::ManualClock clock_;
  std::shared_ptr<CompanionRepository> repository_;
};

// Turns an outcome into one comparable string: the text errorText() makes of whatever was thrown,
// or the marker "<no failure>". Tests compare with that marker, so changing it means changing them
// too.
QString failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    return errorText(std::current_exception());
  }
  return QStringLiteral("<no failure>");
}

// --- The list ---

TEST_F(CompanionServicesRepositoryTest, ServicesComeWithTheirGroupsEmbeddedOrLookedUp) {
  // A search of blanks only must arrive as no search at all; further down, a word with blanks
  // around it must arrive trimmed.
  const CompanionServicesResult result = runTask(repository_->loadServices(QStringLiteral("   ")));
  EXPECT_EQ(sent(kServices).first().queryValue(QStringLiteral("Q")), QString());
  EXPECT_EQ(sent(kServices).first().queryValue(QStringLiteral("CompanionId")), QStringLiteral("301"));
  // One request for the groups serves all the rows; they are not asked for row by row.
  EXPECT_EQ(sent(kGroups).size(), 1);
  QList<int> ids;
  for (const auto& i : result.items) ids.append(i.id);
  EXPECT_EQ(ids, (QList<int>{11, 12, 13, 14, 15, 16, 17}));  // another centre's 18 is not listed
  // Returns a copy of the item. The search result is dereferenced directly, so ask only for ids
  // that are in the list checked just above.
  const auto byId = [&](int id) { return *std::find_if(result.items.begin(), result.items.end(), [id](const auto& i) { return i.id == id; }); };
  // The row's own group wins over the list's entry of the same id; a bare id takes the list's.
  EXPECT_EQ(byId(14).groupName, QStringLiteral("درمان و سلامت"));
  EXPECT_EQ(byId(15).groupName, QStringLiteral("مراقبت"));
  EXPECT_EQ(byId(17).groupName, QStringLiteral("آموزش"));  // "title" when there is no "name"
  EXPECT_EQ(byId(15).codeIds, (QList<int>{38}));           // a code of id 0 and a non-object are left out
  EXPECT_EQ(byId(14).pictureUrl, DioClient::fileUrl(QStringLiteral("/ReserveKit/visit.png")));

  QList<int> boxes;
  for (const auto& b : cs::serviceGroupBoxes(result.items)) boxes.append(b.id);
  EXPECT_EQ(boxes, (QList<int>{2, 1, 10002, 3}));  // by priority; 10002 and 3 tie and keep their order

  // Without the group list the rows' own groups still name their boxes.
  backend().clearRequestLog();
  fail(QStringLiteral("GET"), kGroups, 500);
  // The search leaves one row, which carries its own group, so its group name survives the failed
  // group request.
  const CompanionServicesResult bare = runTask(repository_->loadServices(QStringLiteral(" ویزیت ")));
  EXPECT_EQ(sent(kServices).first().queryValue(QStringLiteral("Q")), QStringLiteral("ویزیت"));
  ASSERT_EQ(bare.items.size(), 1);
  EXPECT_EQ(bare.items.first().groupName, QStringLiteral("درمان و سلامت"));
  // The comma operator runs its left side first, so the fault is queued before the load sends its
  // requests. It has to be queued anew because the load above has already met the earlier one.
  const CompanionServicesResult noGroups = (fail(QStringLiteral("GET"), kGroups, 500), runTask(repository_->loadServices()));
  const auto box = cs::serviceGroupBoxes(noGroups.items);
  // With neither the list nor a row to name group 2, its box falls back to a label made from the
  // id.
  EXPECT_EQ(std::find_if(box.begin(), box.end(), [](const auto& b) { return b.id == 2; })->label(), QStringLiteral("گروه 2"));
}

TEST_F(CompanionServicesRepositoryTest, TheFilterChipsCountTheirServices) {
  const QList<CompanionServiceItem> items = runTask(repository_->loadServices()).items;
  using F = CompanionServiceFilter;
  // The counts are over the seven listed services. Active and inactive (5 + 2), approved and
  // pending (6 + 1) and single and multiple (1 + 6) each add up to seven, while online, centre and
  // home (1 + 2 + 2) reach only five, so those three do not cover the whole list.
  const QList<QPair<F, int>> expected{{F::all, 7},    {F::active, 5}, {F::inactive, 2}, {F::approved, 6}, {F::pending, 1},
                                      {F::single, 1}, {F::multiple, 6}, {F::online, 1}, {F::center, 2},   {F::home, 2}};
  for (const auto& [filter, count] : expected) {
    SCOPED_TRACE(cs::serviceFilterLabel(filter).toStdString());
    // The filter is copied into the lambda as f because C++17 does not let a lambda capture a
    // structured binding by name.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [f = filter](const auto& i) { return cs::matchesServiceFilter(i, f); }), count);
  }
  EXPECT_EQ(cs::inGroup(items, 10002).size(), 1);
  // Group id 0 stands for no group chosen and lets all seven services through.
  EXPECT_EQ(cs::inGroup(items, 0).size(), 7);
}

// --- One service ---

TEST_F(CompanionServicesRepositoryTest, ATogglePutsTheServiceBackUnderAnAllowedTypeInTheServersKeyOrder) {
  // item(11) loads the list before the toggle starts. Those reads do not disturb the check, which
  // looks at PUT requests only.
  runTask(repository_->setServiceActive(item(11), false));
  const auto puts = sent(kServices, "PUT");
  ASSERT_EQ(puts.size(), 1);
  // Its stored type 1 is not allowed any more: the first allowed one (11) takes its place.
  EXPECT_EQ(puts.first().body, QByteArray(R"({"id":11,"companionId":301,"assistanceId":111,"isSinglePackage":false,"approved":true,)"
                                          R"("active":false,"companionTypeId":11,"companionAssistanceTypeIds":[]})"));
  EXPECT_FALSE(backend().store().byId(QStringLiteral("companion_services"), 11)->value("active").toBool());
}

TEST_F(CompanionServicesRepositoryTest, AToggleWhoseReadIsRefusedOrEmptySendsNoWrite) {
  // Read before any fault is queued, so the list loads normally and the same item can be used in
  // all three cases.
  const CompanionServiceItem service = item(12);
  struct Case {
    const char* name;
    QJsonValue reply;
  };
  // Three answers with status 200 that still give no usable service 12. The last one holds a
  // well-formed service with id 99; accepting it would build the write from another service's
  // values.
  const Case cases[] = {
      {"refused", QJsonObject{{"isSuccess", false}, {"messages", QJsonArray{QJsonObject{{"item1", "خطا"}}}}}},
      {"empty data", QJsonObject{{"isSuccess", true}, {"data", QJsonObject{}}}},
      {"another service", QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"id", 99}, {"companionTypeId", 11}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().clearRequestLog();
    // The toggle reads the single service before it writes, and this fault replaces the answer to
    // that read. All three cases must end in the same message, so the "خطا" of the refused one is
    // not what the user sees.
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), kServices + QStringLiteral("/12"), 200, c.reply));
    EXPECT_EQ(failureOf([&] { runTask(repository_->setServiceActive(service, false)); }),
              QStringLiteral("اطلاعات این خدمت از سرور دریافت نشد؛ دوباره تلاش کنید."));
    EXPECT_TRUE(sent(kServices, "POST").isEmpty());
    EXPECT_TRUE(sent(kServices, "PUT").isEmpty());
  }
  // Eight rows are the seven listed ones and the other centre's 18, so no case has added or
  // removed a service.
  EXPECT_EQ(rows(QStringLiteral("companion_services"), [](const QJsonObject&) { return true; }).size(), 8);
}

TEST_F(CompanionServicesRepositoryTest, ServiceDraftsAndSaves) {
  // Id 0 means a new service: the draft is the default one and nothing is asked of the back end,
  // as the empty log shows.
  EXPECT_EQ(runTask(repository_->loadServiceDraft(0)), CompanionServiceDraft{});
  EXPECT_TRUE(backend().requestLog().isEmpty());
  const CompanionServiceDraft draft = runTask(repository_->loadServiceDraft(14));
  EXPECT_EQ(draft.codeIds, (QList<int>{38, 39}));
  EXPECT_TRUE(draft.approved);
  CompanionServiceDraft untyped = draft;
  // Type 0 means none chosen. The draft is turned down before any request goes out, and the log is
  // cleared first because loading the draft has already filled it.
  untyped.companionTypeId = 0;
  backend().clearRequestLog();
  EXPECT_EQ(failureOf([&] { runTask(repository_->saveService(untyped)); }), QStringLiteral("نوع ارائه\u200cدهنده را انتخاب کنید."));
  EXPECT_TRUE(backend().requestLog().isEmpty());
  // A PUT answered without an id keeps the draft's own.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), kServices, 200, QJsonObject{{"isSuccess", true}}));
  EXPECT_EQ(runTask(repository_->saveService(draft)), 14);
  // A created service without an id is a failure.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), kServices, 200, QJsonObject{{"isSuccess", true}}));
  // No id is set, so saving it is a POST. Unlike the update above, there is no id of its own to
  // fall back on when the answer names none.
  CompanionServiceDraft fresh;
  fresh.assistanceId = 119;
  fresh.companionTypeId = 12;
  EXPECT_EQ(failureOf([&] { runTask(repository_->saveService(fresh)); }), QStringLiteral("شناسه خدمت از سرور دریافت نشد."));
}

// --- Packages ---

TEST_F(CompanionServicesRepositoryTest, PackagesPutTheirCoverFirstAndFallBackToTheirOwnPicture) {
  const QList<CompanionServicePackageDraft> packages = runTask(repository_->loadServicePackages(14));
  ASSERT_EQ(packages.size(), 2);
  const CompanionServicePackageDraft& basic = packages[0];
  QList<int> order;
  for (const auto& image : basic.images) order.append(image.pictureId);
  // Rows 8105, 8104 (its cover), one of picture id 0 (left out), one naming its picture only inside.
  EXPECT_EQ(order, (QList<int>{8104, 8105, 8106}));
  // An image has two ids: id is that of the link row (9502) and pictureId that of the picture
  // (8104).
  EXPECT_EQ(basic.images.first().id, 9502);
  EXPECT_EQ(basic.images.first().url, DioClient::fileUrl(QStringLiteral("/ReserveKit/cover.png")));  // looked up by id
  EXPECT_EQ(basic.description, QStringLiteral("معاینهٔ عمومی و کنترل وزن"));  // "discription" before "description"
  EXPECT_EQ(basic.petSize, QStringLiteral("S,M"));
  EXPECT_EQ(basic.types, (QList<CompanionPackageModePrice>{{38, 300000, 50000}, {39, 420000, 0}}));
  // This package has no linked pictures, so its own picture 8103 stands in as the only image. The
  // id -1 marks it as not being a link row, and the linking test below shows that such an entry is
  // not posted.
  const CompanionServicePackageDraft& urgent = packages[1];
  ASSERT_EQ(urgent.images.size(), 1);
  EXPECT_EQ(urgent.images.first().id, -1);
  EXPECT_EQ(urgent.images.first().pictureId, 8103);
  EXPECT_EQ(urgent.coverUrl(), DioClient::fileUrl(QStringLiteral("/ReserveKit/emergency.png")));
  EXPECT_EQ(sent(QStringLiteral("/api/Common/Picture/8104")).size(), 1);

  // A failed read of the links fails the whole load, whereas a failed read of the groups in the
  // service list costs only some names.
  fail(QStringLiteral("GET"), kLinks, 500);
  EXPECT_NE(failureOf([&] { runTask(repository_->loadServicePackages(14)); }), QStringLiteral("<no failure>"));
}

TEST_F(CompanionServicesRepositoryTest, APackageBodyFollowsTheServersKeyOrder) {
  CompanionServicePackageDraft package;
  package.id = 0;
  package.name = QStringLiteral("  ویزیت شبانه ");
  package.petSize = QStringLiteral("M,S");
  package.price = 200000;
  package.prePaymentPrice = 20000;
  package.primaryPictureId = 8103;
  package.images = {CompanionPackageImageDraft{0, 8105, std::nullopt, {}}};
  package.description = QStringLiteral(" شب ");
  // The body is compared byte for byte, so key order counts. Name and description are trimmed,
  // "M,S" is put in order as "S,M" and sent both as an array and as text, and the first image's
  // picture 8105 is sent rather than primaryPictureId 8103. With no types set, the key is left
  // out.
  EXPECT_EQ(cs::packageBody(14, package),
            QByteArray(R"({"id":0,"name":"ویزیت شبانه","petSizes":["S","M"],"petSize":"S,M","price":200000,"prePaymentPrice":20000,)"
                       R"("pictureId":8105,"active":true,"companionAssistanceId":14,"discription":"شب"})"));
  package.types = {{39, 200000, 20000}};
  // Once there are types, they come as the last key of the body.
  EXPECT_TRUE(cs::packageBody(14, package).endsWith(R"("types":[{"companionAssistanceTypeId":39,"price":200000,"prePaymentPrice":20000}]})"));
  package.petSize = QStringLiteral("XXL");
  // An unknown size throws instead of being dropped silently from the package.
  EXPECT_THROW(cs::packageBody(14, package), StateError);
}

// An update answered without an id gave 0, so the next caller lost the package's identity.
TEST_F(CompanionServicesRepositoryTest, AnUpdateAnsweredWithoutAnIdKeepsThePackagesOwnId) {
  CompanionServicePackageDraft package;
  package.id = 2302;
  package.name = QStringLiteral("ویزیت اورژانسی");
  package.price = 650000;
  // Three shapes of a successful answer without an id: an empty object, a null and no data key. In
  // each case the returned id has to come from the package that was sent.
  for (const char* answer : {R"({"isSuccess":true,"data":{}})", R"({"isSuccess":true,"data":null})", R"({"isSuccess":true})"}) {
    SCOPED_TRACE(answer);
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), kPackages, 200, QJsonDocument::fromJson(answer).object()));
    EXPECT_EQ(runTask(repository_->saveServicePackage(14, package)), 2302);
  }
}

TEST_F(CompanionServicesRepositoryTest, LinkingSendsOnlyThePicturesNotLinkedYet) {
  // The link id decides what is sent: 0 is a picture not linked yet, 9502 an existing link and -1
  // the package's own picture without a link row. So of these four only 8101 and 8102 are posted.
  QList<CompanionPackageImageDraft> images{{0, 8101, std::nullopt, {}}, {9502, 8104, std::nullopt, {}}, {-1, 8103, std::nullopt, {}},
                                           {0, 8102, std::nullopt, {}}};
  QList<int> heard;
  // The callback gets the position in the caller's list, not a running count of requests: 0 and 3
  // here, not 0 and 1. The returned list keeps the order of the one passed in and fills in the new
  // link ids.
  const auto linked = runTask(repository_->saveServicePackagePictures(2301, images, [&](int index, int) { heard.append(index); }));
  EXPECT_EQ(sent(kLinks, "POST").size(), 2);
  EXPECT_EQ(sent(kLinks, "POST").first().body, QByteArray(R"({"id":0,"companionAssistancePackageId":2301,"pictureId":8101})"));
  EXPECT_EQ(heard, (QList<int>{0, 3}));
  EXPECT_GT(linked[0].id, 0);
  EXPECT_EQ(linked[1].id, 9502);
  EXPECT_EQ(linked[2].id, -1);
}

// --- Look-ups ---

TEST_F(CompanionServicesRepositoryTest, EditorLookUpsAskOnlyWhatTheModuleNeedsAndNeverFail) {
  const CompanionEditorLookups services = runTask(repository_->loadEditorLookups(CompanionModule::services));
  // A fatal assertion, because last() below must not be called on an empty list.
  ASSERT_EQ(services.assistances.size(), 11);
  EXPECT_EQ(services.assistances.last(), CompanionLookupOption(121, QStringLiteral("مورد 121")));
  EXPECT_EQ(sent(QStringLiteral("/api/Assistance")).first().queryValue(QStringLiteral("providerRole")), QStringLiteral("Companion"));
  EXPECT_EQ(sent(QStringLiteral("/api/Assistance")).first().queryValue(QStringLiteral("PageSize")), QStringLiteral("200"));
  // Another centre's row, the duplicate of type 11 and the unavailable type are left out.
  EXPECT_EQ(services.companionTypes, (QList<CompanionLookupOption>{{11, QStringLiteral("پانسیون و نگهداری")}, {12, QStringLiteral("مربی حیوانات خانگی")}}));
  EXPECT_TRUE(services.packageServices.isEmpty());

  // These modules have no look-ups of their own, so they get an empty result without a single
  // request.
  for (const CompanionModule module : {CompanionModule::reserves, CompanionModule::comments, CompanionModule::finance}) {
    backend().clearRequestLog();
    EXPECT_EQ(runTask(repository_->loadEditorLookups(module)), CompanionEditorLookups{});
    EXPECT_TRUE(backend().requestLog().isEmpty());
  }

  backend().clearRequestLog();
  const CompanionEditorLookups pansions = runTask(repository_->loadEditorLookups(CompanionModule::pansions));
  EXPECT_FALSE(pansions.states.isEmpty());
  EXPECT_TRUE(pansions.cities.isEmpty());
  EXPECT_TRUE(sent(QStringLiteral("/api/Common/City")).isEmpty());

  const CompanionEditorLookups packages = runTask(repository_->loadEditorLookups(CompanionModule::packages));
  // The option's label joins the service's name and its provider type with a bullet, and its
  // children are the service's code ids, the same 38 and 39 that the draft of service 14 carries.
  const auto visit = std::find_if(packages.packageServices.begin(), packages.packageServices.end(), [](const auto& o) { return o.id == 14; });
  ASSERT_NE(visit, packages.packageServices.end());
  EXPECT_EQ(visit->label, QStringLiteral("ویزیت دامپزشکی در محل • پانسیون و نگهداری"));
  EXPECT_EQ(visit->children, (QList<int>{38, 39}));

  // A look-up that fails leaves only its own list empty; the two companion types still arrive and
  // the call itself succeeds.
  fail(QStringLiteral("GET"), QStringLiteral("/api/Assistance"), 500);
  const CompanionEditorLookups degraded = runTask(repository_->loadEditorLookups(CompanionModule::services));
  EXPECT_TRUE(degraded.assistances.isEmpty());
  EXPECT_EQ(degraded.companionTypes.size(), 2);
}

TEST_F(CompanionServicesRepositoryTest, PackageServiceOptionsKeepTheFirstRowOfAnId) {
  // Ids may come as text: "38" and "6" are read as numbers. In the first row the code of id 0 and
  // the bare 7 are dropped, leaving {38}. The second row repeats id 5 and is ignored, the third
  // has the word "null" for a name and is labelled by its number, and the last has no usable id.
  const QList<QJsonObject> rowsIn{
      QJsonObject{{"id", 5}, {"assistanceName", "حمام"}, {"companionTypeName", "مرکز"}, {"codes", QJsonArray{QJsonObject{{"id", "38"}}, QJsonObject{{"id", 0}}, 7}}},
      QJsonObject{{"id", 5}, {"name", "دوباره"}},
      QJsonObject{{"id", "6"}, {"assistance", QJsonObject{{"name", "null"}}}},
      QJsonObject{{"id", 0}, {"name", "بی‌شناسه"}},
  };
  EXPECT_EQ(cs::packageServiceOptions(rowsIn),
            (QList<CompanionLookupOption>{{5, QStringLiteral("حمام • مرکز"), {38}}, {6, QStringLiteral("خدمت شماره 6")}}));
}

// --- The week ---

TEST_F(CompanionServicesRepositoryTest, TheWeekJoinsItsTimesAndIsSentBackInTheServersKeyOrder) {
  const QList<CompanionScheduleDay> week = runTask(repository_->loadAssistanceSchedule());
  // Fatal, since the checks below index into the week.
  ASSERT_EQ(week.size(), 7);
  QList<int> numbers;
  for (const auto& day : week) numbers.append(day.number);
  EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(week[0], (CompanionScheduleDay{1, QStringLiteral("شنبه"), 1, 601, QStringLiteral("09:00"), QStringLiteral("18:00"), true}));
  EXPECT_EQ(week[2].timeId, 603);  // its week day only inside "weekDay"
  EXPECT_TRUE(week[2].active);
  // Tuesday's only time row is another centre's: closed, 09:00 to 17:00, no time row.
  EXPECT_EQ(week[3], (CompanionScheduleDay{4, QStringLiteral("سهشنبه"), 4, 0, QStringLiteral("09:00"), QStringLiteral("17:00"), false}));

  // Only one day is passed, and it goes back just as it was loaded. It has no time row yet, so its
  // time is sent with id 0, and a closed day still carries its hours.
  runTask(repository_->saveAssistanceSchedule({week[3]}));
  EXPECT_EQ(sent(kTimes, "POST").first().body,
            QByteArray(R"({"companionId":301,"companionTimeUpdateList":[{"weekDay":{"id":4,"name":"سهشنبه","label":"سهشنبه","number":4},)"
                       R"("companionTimes":[{"id":0,"startTime":"09:00","endTime":"17:00","active":false,"weekDayId":4,"companionId":301}]}]})"));
}

TEST_F(CompanionServicesRepositoryTest, ARefusedWeekReadIsAFailureNotAClosedWeek) {
  // The week is put together from two reads, and a refusal of either one must surface with the
  // server's own text. Treating it as empty data would show every day as closed, and saving that
  // could overwrite the real hours.
  for (const QString& path : {QStringLiteral("/api/Provider/WeekDay"), QStringLiteral("/api/CompanionTime")}) {
    SCOPED_TRACE(path.toStdString());
    refuse(QStringLiteral("GET"), path);
    EXPECT_EQ(failureOf([&] { runTask(repository_->loadAssistanceSchedule()); }), QStringLiteral("دسترسی ندارید."));
  }
}

// --- Every write at most once ---

struct WriteFault {
  const char* name;
  // Sets only how the request goes wrong; the test fills in the method and path of the rule first.
  std::function<void(be::FaultRule&)> apply;
  bool succeeds;  // the call itself succeeds
};

// The cases differ in whether the server handled the write. With afterServe it did and only the
// answer was lost, so reading back can still settle it as a success. With 401 the sign-in is
// renewed and the request goes out a second time, which is the one served.
const WriteFault kWriteFaults[] = {
    {"no answer", [](be::FaultRule& r) { r.drop = true; }, false},
    {"dropped after the server stored it", [](be::FaultRule& r) { r.drop = true; r.afterServe = true; }, true},
    {"503", [](be::FaultRule& r) { r.status = 503; }, false},
    {"401 then renewed", [](be::FaultRule& r) { r.status = 401; }, true},
    {"403 while acting", [](be::FaultRule& r) { r.status = 403; }, false},
};

struct WritePath {
  const char* name;
  QString method;
  QString path;
  std::function<void(CompanionRepository&)> write;
  // Must come to exactly 1 once the write has taken effect, for deletions as well; those return 1
  // when the row is gone and 0 while it is there.
  std::function<int(be::DevBackend&)> stored;  // the rows the write makes or changes
  bool readsBack = true;                        // a lost answer is settled by reading the row back
};

TEST_F(CompanionServicesRepositoryTest, EveryWriteReachesTheBackEndOnceAndARetryCreatesNothingTwice) {
  // Collection and filter are captured by value because the returned function is kept in the table
  // and called long after countOf has returned.
  const auto countOf = [](const QString& collection, std::function<bool(const QJsonObject&)> keep) {
    return [collection, keep](be::DevBackend& b) { return int(b.store().where(collection, keep).size()); };
  };
  CompanionServiceDraft fresh;
  fresh.assistanceId = 119;
  fresh.companionTypeId = 12;
  // Shares assistance 119 with the created service, so the create is counted by that assistance
  // and the update by id 17 together with its inactive state.
  CompanionServiceDraft existing = fresh;
  existing.id = 17;
  existing.active = false;
  CompanionServicePackageDraft package;
  package.name = QStringLiteral("پکیج تازه");
  package.price = 100000;
  // Time id 0 means a new row for this day. The count also asks for centre 301, because another
  // centre already has a row for the same day.
  CompanionScheduleDay tuesday{4, QStringLiteral("سهشنبه"), 4, 0, QStringLiteral("10:00"), QStringLiteral("12:00"), true};
  const WritePath paths[] = {
      {"service create", "POST", kServices, [&](CompanionRepository& r) { runTask(r.saveService(fresh)); },
       countOf("companion_services", [](const QJsonObject& o) { return o.value("assistanceId").toInt() == 119; })},
      {"service update", "PUT", kServices, [&](CompanionRepository& r) { runTask(r.saveService(existing)); },
       countOf("companion_services", [](const QJsonObject& o) { return o.value("id").toInt() == 17 && !o.value("active").toBool(); })},
      {"package create", "POST", kPackages, [&](CompanionRepository& r) { runTask(r.saveServicePackage(14, package, {2301, 2302})); },
       countOf("companion_packages", [](const QJsonObject& o) { return o.value("name").toString() == QStringLiteral("پکیج تازه"); })},
      {"package update", "PUT", kPackages,
       [&](CompanionRepository& r) {
         // Works on a copy so that the shared package keeps no id and its other entry in the table
         // stays a create.
         CompanionServicePackageDraft renamed = package;
         renamed.id = 2302;
         runTask(r.saveServicePackage(14, renamed));
       },
       countOf("companion_packages", [](const QJsonObject& o) { return o.value("id").toInt() == 2302 && o.value("name").toString() == QStringLiteral("پکیج تازه"); })},
      {"picture link", "POST", kLinks,
       [&](CompanionRepository& r) { runTask(r.saveServicePackagePictures(2302, {CompanionPackageImageDraft{0, 8101, std::nullopt, {}}})); },
       countOf("companion_package_pictures", [](const QJsonObject& o) { return o.value("pictureId").toInt() == 8101; })},
      {"timetable", "POST", kTimes, [&](CompanionRepository& r) { runTask(r.saveAssistanceSchedule({tuesday})); },
       countOf("companion_times", [](const QJsonObject& o) { return o.value("weekDayId").toInt() == 4 && o.value("companionId").toInt() == 301; })},
      {"package delete", "DELETE", kPackages, [](CompanionRepository& r) { runTask(r.deleteServicePackage(2302)); },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("companion_packages"), 2302) ? 0 : 1; }},
      {"link delete", "DELETE", kLinks, [](CompanionRepository& r) { runTask(r.deleteServicePackagePicture(9501, 2301)); },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("companion_package_pictures"), 9501) ? 0 : 1; }},
      // Without its package the link cannot be read back: a lost answer is not known.
      {"link delete without its package", "DELETE", kLinks, [](CompanionRepository& r) { runTask(r.deleteServicePackagePicture(9501)); },
       [](be::DevBackend& b) { return b.store().byId(QStringLiteral("companion_package_pictures"), 9501) ? 0 : 1; }, false},
  };
  // Nine writes under five faults give 45 runs, each starting from a freshly reset back end, so no
  // run sees the rows of another.
  for (const WritePath& path : paths) {
    for (const WriteFault& fault : kWriteFaults) {
      SCOPED_TRACE(std::string(path.name) + ", " + fault.name);
      // Fatal, because rows left from the run before would spoil the count at the end. The sign-in
      // and repository are made anew only after the reset.
      ASSERT_TRUE(backend().reset());
      begin();
      be::FaultRule rule;
      rule.method = path.method;
      rule.path = path.path;
      fault.apply(rule);
      backend().addFault(rule);
      // A lost answer is settled by reading back what the write made, changed or removed.
      const bool succeeds = fault.succeeds && (path.readsBack || !rule.afterServe);
      const QString first = failureOf([&] { path.write(*repository_); });
      EXPECT_EQ(first == QStringLiteral("<no failure>"), succeeds) << qPrintable(first);
      // Counts the requests the server really carried out: those no fault touched and those
      // dropped only after being served. A 503 gives 0; a 401 gives 1, as its first request was
      // turned away and the second went through.
      int served = 0;
      for (const auto& entry : sent(path.path, path.method.toUtf8()))
        if (entry.faultId == 0 || (entry.dropped && rule.afterServe)) ++served;
      EXPECT_LE(served, 1);
      // Checked before the retry below, which adds a request of its own. Only a 401 is sent again
      // automatically; a 503 or a dropped connection is left to the caller.
      EXPECT_EQ(sent(path.path, path.method.toUtf8()).size(), rule.status == 401 ? 2 : 1);
      // The caller tries again after a failure: what was stored stays stored once.
      if (!succeeds && rule.afterServe) { EXPECT_TRUE(first.contains(CompanionRepository::kOutcomeUnknown)) << qPrintable(first); }
      // The fault was spent on the first request, so this one gets through. For the link deleted
      // without its package the row is already gone after the lost answer, and the repeated delete
      // must still succeed.
      if (!succeeds) {
        const QString again = failureOf([&] { path.write(*repository_); });
        EXPECT_EQ(again, QStringLiteral("<no failure>"));
      }
      // Holds for every pair, whether the first call or the retry did the work: a 0 would be a
      // lost write and a 2 a doubled one.
      EXPECT_EQ(path.stored(backend()), 1);
    }
  }
}

}  // namespace
}  // namespace brivel
