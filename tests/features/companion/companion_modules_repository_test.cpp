// The centre's module data: the page's filters and counts as tables, entity drafts read and
// written per kind (keys in the server's order), the invitation's look-up and checks, the two
// switches built on drafts, and every module write reaching the back end at most once.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/domain/companion_entity_draft.h"
#include "app/features/companion/domain/companion_module_filters.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/manual_clock.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;
namespace cd = companion_drafts;
namespace cm = companion_module;

// Creates, updates and deletes go to these bare paths, while the read of a single row appends its
// id, as in the "/2101" refused further down. The tests count writes by comparing whole paths, so
// those reads stay out of the counts.
const QString kModulePackagesPath = QStringLiteral("/api/Companion/CompanionAssistancePackage");
const QString kModuleMembersPath = QStringLiteral("/api/Companion/CompanionUser");
const QString kModuleCommentsPath = QStringLiteral("/api/Companion/CompanionComment");

// Runs the action and turns whatever it throws into the text errorText gives. When nothing is
// thrown it returns a fixed marker, so one string comparison covers both outcomes. The catch takes
// every exception type, so an unexpected error shows up as a text mismatch instead of ending the
// test.
QString moduleFailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    return errorText(std::current_exception());
  }
  return QStringLiteral("<no failure>");
}

// Starts from a default item and lets the caller set just the fields a case is about. The
// untouched fields matter too: an item whose accepted was never set is the pending member below.
CompanionPanelItem moduleItem(std::function<void(CompanionPanelItem&)> set) {
  CompanionPanelItem item;
  set(item);
  return item;
}

// --- Filters, search and counts ---

TEST(CompanionModuleFilters, EachFilterKeepsWhatItsChipSays) {
  const CompanionPanelItem prepaid = moduleItem([](auto& i) { i.active = true; i.prepayment = 1000; });
  const CompanionPanelItem noPrepayment = moduleItem([](auto& i) { i.active = false; });
  using P = CompanionPackageFilter;
  // Each row holds a filter and the expected answer for the two items in turn. Active and inactive
  // split the pair in opposite ways, and so do prepaid and noPrepayment, so a filter with its test
  // turned round fails on both items.
  const struct { P filter; bool prepaid, none; } packages[] = {
      {P::all, true, true}, {P::active, true, false}, {P::inactive, false, true}, {P::prepaid, true, false}, {P::noPrepayment, false, true}};
  for (const auto& row : packages) {
    SCOPED_TRACE(cm::filterLabel(row.filter).toStdString());
    EXPECT_EQ(cm::matches(prepaid, row.filter), row.prepaid);
    EXPECT_EQ(cm::matches(noPrepayment, row.filter), row.none);
  }

  using T = CompanionTeamFilter;
  const CompanionPanelItem on = moduleItem([](auto& i) { i.accepted = true; i.active = true; });
  const CompanionPanelItem off = moduleItem([](auto& i) { i.accepted = true; i.active = false; });
  // Acceptance has three states here: true, false and not set. Pending is the unset one, which is
  // why it must not be given a value, not even false, or it would count as rejected.
  const CompanionPanelItem pending = moduleItem([](auto& i) { i.active = true; });
  const CompanionPanelItem declined = moduleItem([](auto& i) { i.accepted = false; i.active = true; });
  const QList<CompanionPanelItem> team{on, off, pending, declined};
  // The active flag is true on three of the four members, yet the active count is 1, because
  // acceptance is needed as well. In the same way inactive counts only the accepted member whose
  // flag is off.
  const QList<QPair<T, int>> teamCounts{{T::all, 4}, {T::active, 1}, {T::inactive, 1}, {T::pending, 1}, {T::rejected, 1}};
  for (const auto& [filter, count] : teamCounts) EXPECT_EQ(cm::countOf(team, filter), count) << cm::filterLabel(filter).toStdString();
  EXPECT_FALSE(cm::matches(declined, T::active));  // an old "active" flag does not make a declined member active

  using C = CompanionCommentFilter;
  const auto comment = [](int rating, QString answer, bool reserve) {
    return moduleItem([&](auto& i) { i.rating = rating; i.answer = answer; i.isReserveComment = reserve; });
  };
  // Worked through by rating: 4 and 5 are positive, 3 and 1 are critical. By answer: the empty one
  // and the one of two spaces are unanswered, the third and fifth are answered, and the fourth is
  // in neither group because it is a reservation comment with no answer.
  const QList<CompanionPanelItem> comments{comment(0, {}, false), comment(3, QStringLiteral("  "), false), comment(4, QStringLiteral("ممنون"), false),
                                           comment(5, {}, true), comment(1, QStringLiteral("پاسخ"), true)};
  // A rate of 0 is in neither rating chip; a reservation comment without an answer is never "unanswered".
  const QList<QPair<C, int>> commentCounts{{C::all, 5}, {C::unanswered, 2}, {C::answered, 2}, {C::positive, 2}, {C::critical, 2}};
  for (const auto& [filter, count] : commentCounts) EXPECT_EQ(cm::countOf(comments, filter), count) << cm::filterLabel(filter).toStdString();
}

TEST(CompanionModuleFilters, CommentSearchLooksInFiveFieldsAndServiceBoxesFollowTheList) {
  // Each field gets a text of its own, so every hit in the table below can come from one field
  // only: 1110 from the mobile, the others from title, subtitle or detail.
  const CompanionPanelItem c = moduleItem([](auto& i) {
    i.title = QStringLiteral("نگار");
    i.subtitle = QStringLiteral("عالی بود");
    i.mobile = QStringLiteral("09121110001");
    i.detail = QStringLiteral("نظر درباره\u200cی مرکز");
  });
  // A blank search keeps the comment, and spaces round the text are dropped first: " 1110 " is
  // found inside 09121110001, which has no spaces. A Latin spelling does not match the Persian
  // name.
  const struct { QString text; bool keeps; } searches[] = {{QStringLiteral("  "), true},     {QStringLiteral(" 1110 "), true},
                                                            {QStringLiteral("عالی"), true},  {QStringLiteral("مرکز"), true},
                                                            {QStringLiteral("نگار "), true}, {QStringLiteral("Nega"), false}};
  for (const auto& s : searches) EXPECT_EQ(cm::matchesCommentSearch(c, s.text), s.keeps) << s.text.toStdString();

  const auto package = [](int service, QString name) { return moduleItem([&](auto& i) { i.serviceId = service; i.detail = name; }); };
  // Service 7 comes twice with different names and with service 3 in between, which shows how
  // repeats are merged and ordered. Service 0 stands for a package without a service.
  const QList<CompanionPanelItem> packages{package(7, QStringLiteral("الف")), package(3, QStringLiteral("ب")), package(7, QStringLiteral("الف۲")),
                                           package(0, QStringLiteral("بی‌خدمت"))};
  const QList<CompanionServiceBox> boxes = cm::serviceBoxes(packages);
  // Boxes keep the order of first appearance, so 7 stays before 3. The count of 7 is 2 and its
  // label is that of its later package. Service 0 gets no box.
  EXPECT_EQ(boxes, (QList<CompanionServiceBox>{{7, QStringLiteral("الف۲"), 2}, {3, QStringLiteral("ب"), 1}}));
  EXPECT_EQ(cm::ofService(packages, 3).size(), 1);
  // With no service chosen the whole list comes back, including the package of service 0 that has
  // no box.
  EXPECT_EQ(cm::ofService(packages, std::nullopt).size(), 4);
  EXPECT_TRUE(cm::serviceBoxes({package(0, QStringLiteral("x"))}).isEmpty());
}

// --- Drafts: reading and bodies ---

TEST(CompanionEntityDrafts, ReadingTakesTheFirstUsableKeyAndKeepsDefaults) {
  // A fresh draft has id 0, which is what later makes a save a create. The answer and the picture
  // start out empty, not as false or 0, and an empty picture is written to the body as null.
  const CompanionEntityDraft fresh = CompanionEntityDraft::fresh(CompanionModule::team);
  EXPECT_TRUE(fresh.active);
  EXPECT_TRUE(fresh.showToSite);
  EXPECT_FALSE(fresh.userAccept);
  EXPECT_FALSE(fresh.pictureId);
  EXPECT_EQ(fresh.id, 0);

  const auto read = [](CompanionModule m, const char* json) { return cd::entityDraft(m, QJsonDocument::fromJson(json).object()); };
  // Both spellings of the key are read, with "discription" first. The next case shows that a blank
  // value does not count as usable, so the other spelling then gets its turn.
  EXPECT_EQ(read(CompanionModule::packages, R"({"id":1,"discription":"الف","description":"ب"})").description, QStringLiteral("الف"));
  EXPECT_EQ(read(CompanionModule::packages, R"({"id":1,"discription":"  ","description":"ب"})").description, QStringLiteral("ب"));
  // An empty list counts as absent, so the single expertiseId fills it and gives {4}.
  EXPECT_EQ(read(CompanionModule::team, R"({"id":1,"expertiseIds":[],"expertiseId":4})").expertiseIds, (QList<int>{4}));
  // Ids are accepted as numeric strings too, so "2" becomes 2. Text that is no number and the id 0
  // are dropped without failing the whole read.
  EXPECT_EQ(read(CompanionModule::team, R"({"id":1,"expertiseIds":["2","word",0]})").expertiseIds, (QList<int>{2}));
  // The row has no user id or phone at its top level, so both are taken from the nested user
  // object. A null answer stays unanswered, unlike a null active flag.
  const CompanionEntityDraft member = read(CompanionModule::team, R"({"id":5,"userAccept":null,"active":null,"user":{"id":9,"mobile":"0912"}})");
  EXPECT_FALSE(member.userAccept);
  EXPECT_TRUE(member.active);  // a missing or null flag is true
  EXPECT_EQ(member.userId, 9);
  EXPECT_EQ(member.phone, QStringLiteral("0912"));
  // The petSizes list supplies petSize when that key is missing. Of the two types, the one with
  // the id "x" is dropped, which leaves one.
  const CompanionEntityDraft package = read(CompanionModule::packages, R"({"id":2,"petSizes":["S"],"types":[{"companionAssistanceTypeId":39,"price":5},{"companionAssistanceTypeId":"x"}]})");
  EXPECT_EQ(package.petSize, QStringLiteral("S"));
  ASSERT_EQ(package.packageTypes.size(), 1);
  EXPECT_EQ(package.packageTypes.first().companionAssistanceTypeId, 39);
  // Sizes and modes are a package's only.
  EXPECT_TRUE(read(CompanionModule::services, R"({"id":2,"petSizes":["S"],"types":[{"companionAssistanceTypeId":39}]})").packageTypes.isEmpty());
  // A copy never changes the kind, the id or the member's answer.
  CompanionDraftChanges changes;
  // Only the fields set in the changes replace those of the draft; everything else is carried over
  // from the member read above.
  changes.active = false;
  changes.name = QStringLiteral("تازه");
  const CompanionEntityDraft copy = member.copyWith(changes);
  EXPECT_EQ(copy.id, 5);
  EXPECT_EQ(copy.userId, 9);
  EXPECT_FALSE(copy.active);
  EXPECT_EQ(copy.name, QStringLiteral("تازه"));
}

// Bodies are compared as raw bytes on purpose. QJsonObject keeps its keys sorted, so comparing
// parsed objects would not notice a key that had moved.
TEST(CompanionEntityDrafts, BodiesKeepTheServersKeyOrderPerKind) {
  CompanionEntityDraft service = CompanionEntityDraft::fresh(CompanionModule::services);
  service.id = 4;
  service.assistanceId = 111;
  service.companionTypeId = 2;
  EXPECT_EQ(cd::entityBody(service, 301),
            QByteArray(R"({"id":4,"companionId":301,"assistanceId":111,"isSinglePackage":false,"approved":false,"active":true,"companionTypeId":2})"));

  CompanionEntityDraft package = CompanionEntityDraft::fresh(CompanionModule::packages);
  package.name = QStringLiteral(" پکیج ");
  package.description = QStringLiteral(" شرح ");
  package.companionAssistanceId = 11;
  package.price = 200000;
  // Name and description go out trimmed. With no size set, petSizes is an empty list and petSize
  // is null, and with no modes the "types" key is left out altogether instead of being sent as an
  // empty list.
  EXPECT_EQ(cd::entityBody(package, 301), QByteArray(R"({"id":0,"petSizes":[],"petSize":null,"name":"پکیج","price":200000,"prePaymentPrice":0,)"
                                                     R"("pictureId":null,"active":true,"companionAssistanceId":11,"discription":"شرح"})"));
  package.petSize = QStringLiteral("S,M");
  package.pictureId = 8003;
  package.packageTypes = {{38, 300000, 50000}, {39, 200000, 0}};
  // The one string "S,M" is sent twice, split in petSizes and unchanged in petSize. The modes
  // follow as the last key, in the order the draft holds them.
  EXPECT_EQ(cd::entityBody(package, 301),
            QByteArray(R"({"id":0,"petSizes":["S","M"],"petSize":"S,M","name":"پکیج","price":200000,"prePaymentPrice":0,"pictureId":8003,"active":true,)"
                       R"("companionAssistanceId":11,"discription":"شرح","types":[{"companionAssistanceTypeId":38,"price":300000,"prePaymentPrice":50000},)"
                       R"({"companionAssistanceTypeId":39,"price":200000,"prePaymentPrice":0}]})"));

  // A new invitation goes out inactive and unanswered whatever the draft held.
  CompanionEntityDraft member = CompanionEntityDraft::fresh(CompanionModule::team);
  // Persian digits with the 0098 prefix: the digits become Latin and 0098 becomes a single 0,
  // giving 09121112010.
  member.phone = QStringLiteral("۰۰۹۸۹۱۲۱۱۱۲۰۱۰");
  member.expertiseIds = {3, 1};
  member.userAccept = true;
  // The third argument is the id of the user found for the phone. Because the draft's id is 0, its
  // answer of true goes out as null and its default active flag as false. The expertise ids keep
  // their order, 3 before 1.
  EXPECT_EQ(cd::entityBody(member, 301, 1201),
            QByteArray(R"({"id":0,"userAccept":null,"companionId":301,"phone":"09121112010","userId":1201,"active":false,"expertiseIds":[3,1]})"));
  // With a real id the same draft is an edit, so its own answer and active flag are sent. No user
  // id is passed this time and the draft holds none, hence userId 0.
  member.id = 5104;
  member.active = true;
  EXPECT_EQ(cd::entityBody(member, 301),
            QByteArray(R"({"id":5104,"userAccept":true,"companionId":301,"phone":"09121112010","userId":0,"active":true,"expertiseIds":[3,1]})"));

  CompanionEntityDraft centre = CompanionEntityDraft::fresh(CompanionModule::pansions);
  centre.name = QStringLiteral("پانسیون");
  centre.openHour = QStringLiteral(" 08:00 ");
  // Texts that were never filled in go out as empty strings, but the missing picture goes out as
  // null. The opening hour is trimmed like the names.
  EXPECT_EQ(cd::entityBody(centre, 0), QByteArray(R"({"id":0,"name":"پانسیون","isSchool":false,"companionId":0,"active":true,"showToSite":true,)"
                                                  R"("approve":false,"stateId":0,"cityId":0,"discription":"","addressValue":"","pictureId":null,)"
                                                  R"("pansionPrice":0,"schoolPrice":0,"regulations":"","openHour":"08:00","closeHour":""})"));
  // These modules have no body to build, so entityBody throws a readable message before anything
  // could be sent.
  for (const CompanionModule other : {CompanionModule::reserves, CompanionModule::comments, CompanionModule::finance})
    EXPECT_EQ(moduleFailureOf([&] { cd::entityBody(CompanionEntityDraft::fresh(other), 301); }), QStringLiteral("ویرایش این بخش پشتیبانی نمی\u200cشود."));

  const QJsonValue database = QJsonDocument::fromJson(R"({"isSuccess":false,"messages":[{"item1":"An error occurred while saving the entity changes."}]})").object();
  // Only the raw database message is swapped for a text the user can act on. A refusal with a
  // message of its own, or a success, gives no replacement.
  EXPECT_EQ(cd::teamSaveRefusal(database), QStringLiteral("ثبت دعوت عضو تیم انجام نشد؛ کمی بعد دوباره تلاش کنید یا با پشتیبانی تماس بگیرید."));
  EXPECT_FALSE(cd::teamSaveRefusal(QJsonDocument::fromJson(R"({"isSuccess":false,"messages":[{"item1":"شماره نامعتبر"}]})").object()));
  EXPECT_FALSE(cd::teamSaveRefusal(QJsonDocument::fromJson(R"({"isSuccess":true})").object()));
}

// --- Over real HTTP ---

class CompanionModulesRepositoryTest : public test::DioClientFixture {
 protected:
  // The base set-up has to run first, since begin() uses the client and back end it prepares.
  void SetUp() override {
    DioClientFixture::SetUp();
    begin();
  }
  // Kept apart from SetUp because the fault test calls it again after every reset of the back end,
  // to sign in anew and to drop the previous repository along with anything it remembers.
  void begin() {
    signInAs(QStringLiteral("companion"));
    repository_ = std::make_shared<CompanionRepository>(http(), CompanionRepositoryDeps{nullptr, &preferences_, &clock_, backend().fileUrl()});
  }
  // Picks logged requests by exact method and whole path, ignoring case. The query is not part of
  // the path, so a filtered list read counts, while CompanionUserGetMobile does not count as
  // CompanionUser.
  QList<be::LoggedRequest> sent(const QString& path, const QByteArray& method = "GET") const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // Makes the read answer with status 200 and a body that says isSuccess false. The refusal shows
  // in the body alone, so code that looks only at the status would take it for a good answer.
  void refuse(const QString& path) {
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 200,
                                               QJsonObject{{"isSuccess", false}, {"data", QJsonValue::Null},
                                                           {"messages", QJsonArray{QJsonObject{{"item1", "دسترسی ندارید."}}}}}));
  }
  // The draft carries a phone but no user id, so saveDraft has to find the user itself. Its id of
  // 0 makes the save a create.
  CompanionEntityDraft invitation(const QString& phone) {
    CompanionEntityDraft d = CompanionEntityDraft::fresh(CompanionModule::team);
    d.phone = phone;
    d.expertiseIds = {2};
    return d;
  }

  // The repository is handed the addresses of these two. Members are destroyed in reverse order,
  // so they must stay declared above repository_ to outlive it.
  test::FakePreferences preferences_;
  test::ManualClock clock_;
  std::shared_ptr<CompanionRepository> repository_;
};

TEST_F(CompanionModulesRepositoryTest, APackageSwitchSendsTheWholePackageAsReadWithItsModes) {
  // The caller gives only an id and a flag, so every other value in the PUT below has to come from
  // a read of the package, both modes included. Only active differs from what was read.
  runTask(repository_->setPackageActive(2301, false));
  const auto puts = sent(kModulePackagesPath, "PUT");
  ASSERT_EQ(puts.size(), 1);
  EXPECT_EQ(puts.first().body,
            QByteArray(R"({"id":2301,"petSizes":["S","M"],"petSize":"S,M","name":"ویزیت پایه","price":300000,"prePaymentPrice":50000,"pictureId":8104,)"
                       R"("active":false,"companionAssistanceId":14,"discription":"معاینهٔ عمومی و کنترل وزن","types":[{"companionAssistanceTypeId":38,)"
                       R"("price":300000,"prePaymentPrice":50000},{"companionAssistanceTypeId":39,"price":420000,"prePaymentPrice":0}]})"));
  EXPECT_FALSE(backend().store().byId(QStringLiteral("companion_packages"), 2301)->value("active").toBool());
}

TEST_F(CompanionModulesRepositoryTest, ARefusedOrVanishedReadIsAFailureAndNothingIsCreatedFromIt) {
  const QString text = QStringLiteral("اطلاعات این مورد از سرور دریافت نشد؛ دوباره تلاش کنید.");
  refuse(kModulePackagesPath + QStringLiteral("/2101"));
  EXPECT_EQ(moduleFailureOf([&] { runTask(repository_->setPackageActive(2101, false)); }), text);
  // An id that does not exist gets its own text, different from that of a refused read.
  EXPECT_EQ(moduleFailureOf([&] { runTask(repository_->setPackageActive(999999, true)); }), QStringLiteral("مورد درخواستی پیدا نشد."));
  EXPECT_TRUE(sent(kModulePackagesPath, "PUT").isEmpty());
  // A draft with id 0 is saved as a new row, so a failed read mistaken for an empty draft could
  // end in a POST. That is why both methods are checked.
  EXPECT_TRUE(sent(kModulePackagesPath, "POST").isEmpty());
  // A new draft asks for nothing.
  backend().clearRequestLog();
  // Id 0 is answered with a fresh draft on the spot; the log, cleared just before, must stay
  // empty.
  EXPECT_EQ(runTask(repository_->loadDraft(CompanionModule::packages, 0)).id, 0);
  EXPECT_TRUE(backend().requestLog().isEmpty());
}

TEST_F(CompanionModulesRepositoryTest, AnInvitationLooksTheUserUpChecksTheTeamAndSendsOnce) {
  // Persian digits with "0098" look up the same number as 09….
  runTask(repository_->saveDraft(invitation(QStringLiteral("۰۰۹۸۹۱۲۱۱۱۲۰۱۰"))));
  // The number goes into the path already normalised, and this look-up yields user 1201, which the
  // team check and the POST then use.
  ASSERT_EQ(sent(QStringLiteral("/api/Companion/CompanionUserGetMobile/09121112010")).size(), 1);
  const auto checks = sent(kModuleMembersPath);
  ASSERT_EQ(checks.size(), 2);  // the duplicate check, then the look for an earlier row the create compares with
  EXPECT_EQ(checks.first().queryValue(QStringLiteral("UserId")), QStringLiteral("1201"));
  EXPECT_EQ(checks.first().queryValue(QStringLiteral("AllUserAccept")), QStringLiteral("true"));
  const auto posts = sent(kModuleMembersPath, "POST");
  ASSERT_EQ(posts.size(), 1);
  // The draft held only the phone and expertise 2. The user id was added from the look-up and
  // companionId 301 by the repository.
  EXPECT_EQ(posts.first().body, QByteArray(R"({"id":0,"userAccept":null,"companionId":301,"phone":"09121112010","userId":1201,"active":false,"expertiseIds":[2]})"));

  // The three numbers stop at different steps: the first at the team check, the second at the user
  // look-up, the third at the POST itself, where the database message is replaced by the
  // friendlier text.
  const struct { QString phone; QString text; } refused[] = {
      {QStringLiteral("09121112004"),
       QStringLiteral("این کاربر قبلاً دعوت شده یا عضو تیم است. اگر دعوتش را رد کرده، ردیف او را از فهرست حذف کنید و دوباره دعوت بفرستید.")},
      {QStringLiteral("09120000000"), QStringLiteral("کاربری با این شماره پیدا نشد.")},
      {QStringLiteral("09121112099"), QStringLiteral("ثبت دعوت عضو تیم انجام نشد؛ کمی بعد دوباره تلاش کنید یا با پشتیبانی تماس بگیرید.")},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.phone.toStdString());
    // Cleared for each row, so the POST count below belongs to this number alone.
    backend().clearRequestLog();
    EXPECT_EQ(moduleFailureOf([&] { runTask(repository_->saveDraft(invitation(r.phone))); }), r.text);
    // Only the database refusal got as far as the POST.
    EXPECT_EQ(sent(kModuleMembersPath, "POST").size(), r.phone.endsWith(QLatin1String("99")) ? 1 : 0);
  }
}

TEST_F(CompanionModulesRepositoryTest, OnlyAnAcceptedMemberSwitchesAccess) {
  // The two members who have not accepted are turned down before any PUT is sent, whatever flag
  // was asked for. Member 5104 has accepted, so the same call goes through with a single PUT.
  EXPECT_EQ(moduleFailureOf([&] { runTask(repository_->setTeamMemberActive(5102, true)); }),
            QStringLiteral("دسترسی پس از پذیرفتن دعوت توسط عضو قابل تغییر است."));
  EXPECT_EQ(moduleFailureOf([&] { runTask(repository_->setTeamMemberActive(5103, true)); }),
            QStringLiteral("دسترسی پس از پذیرفتن دعوت توسط عضو قابل تغییر است."));
  EXPECT_TRUE(sent(kModuleMembersPath, "PUT").isEmpty());
  runTask(repository_->setTeamMemberActive(5104, true));
  ASSERT_EQ(sent(kModuleMembersPath, "PUT").size(), 1);
  EXPECT_TRUE(backend().store().byId(QStringLiteral("companion_team"), 5104)->value("active").toBool());
}

// --- Every write at most once ---

struct ModuleWriteFault {
  const char* name;
  // Sets only the kind of fault. The method and path are filled in by the test, so one table
  // serves every write.
  std::function<void(be::FaultRule&)> apply;
  // Whether the first call should end without an error, as its caller sees it.
  bool succeeds;
};

// A plain drop loses the request before it is stored, while a drop with afterServe loses only the
// answer. A 401 is cured inside the call by renewing the sign-in, so the caller sees success. The
// 503 and 403 are reported at once, without a silent second attempt.
const ModuleWriteFault kModuleWriteFaults[] = {
    {"no answer", [](be::FaultRule& r) { r.drop = true; }, false},
    {"dropped after the server stored it", [](be::FaultRule& r) { r.drop = true; r.afterServe = true; }, true},
    {"503", [](be::FaultRule& r) { r.status = 503; }, false},
    {"401 then renewed", [](be::FaultRule& r) { r.status = 401; }, true},
    {"403 while acting", [](be::FaultRule& r) { r.status = 403; }, false},
};

// Runs each of the six writes against each of the five faults, 30 runs in all, every one on a
// reset back end. A run checks what the caller was told, how many requests went out and what the
// store holds at the end.
TEST_F(CompanionModulesRepositoryTest, EveryModuleWriteReachesTheBackEndOnceAndARetryCreatesNothingTwice) {
  struct Path {
    const char* name;
    QString method;
    QString path;
    std::function<void(CompanionRepository&)> write;
    // Counts rows in the wanted end state, and 1 is the only right answer: 0 means the write was
    // lost, 2 that it was stored twice. The delete has no row left to count, so it returns 1 when
    // the row is gone.
    std::function<int(be::DevBackend&)> stored;
    bool readsBack = false;  // a lost answer is settled by reading the row back
  };
  // The returned function is called long after countOf has ended, so it captures the collection
  // and the condition by value.
  const auto countOf = [](const QString& collection, std::function<bool(const QJsonObject&)> keep) {
    return [collection, keep](be::DevBackend& b) { return int(b.store().where(collection, keep).size()); };
  };
  CompanionEntityDraft package = CompanionEntityDraft::fresh(CompanionModule::packages);
  package.name = QStringLiteral("پکیج ویرایشگر");
  package.companionAssistanceId = 14;
  package.price = 100000;
  const Path paths[] = {
      {"package switch", "PUT", kModulePackagesPath, [](CompanionRepository& r) { runTask(r.setPackageActive(2101, false)); },
       countOf("companion_packages", [](const QJsonObject& o) { return o.value("id").toInt() == 2101 && !o.value("active").toBool(); }), true},
      {"member switch", "PUT", kModuleMembersPath, [](CompanionRepository& r) { runTask(r.setTeamMemberActive(5104, true)); },
       countOf("companion_team", [](const QJsonObject& o) { return o.value("id").toInt() == 5104 && o.value("active").toBool(); }), true},
      {"invitation", "POST", kModuleMembersPath, [&](CompanionRepository& r) { runTask(r.saveDraft(invitation(QStringLiteral("09121112010")))); },
       countOf("companion_team", [](const QJsonObject& o) { return o.value("userId").toInt() == 1201; }), true},
      {"editor package", "POST", kModulePackagesPath, [&](CompanionRepository& r) { runTask(r.saveDraft(package)); },
       countOf("companion_packages", [](const QJsonObject& o) { return o.value("name").toString() == QStringLiteral("پکیج ویرایشگر"); }), true},
      {"package delete", "DELETE", kModulePackagesPath, [](CompanionRepository& r) { runTask(r.deleteServicePackage(2101)); },
       [](be::DevBackend& b) { return b.store().where(QStringLiteral("companion_packages"), [](const QJsonObject& o) { return o.value("id").toInt() == 2101; }).isEmpty() ? 1 : 0; },
       true},
      {"comment answer", "PUT", kModuleCommentsPath, [](CompanionRepository& r) { runTask(r.updateCentreComment(QStringLiteral("ممنون"), 4102, 2)); },
       countOf("companion_comments", [](const QJsonObject& o) { return o.value("id").toInt() == 4102 && o.value("statusId").toInt() == 2; }), true},
  };
  for (const Path& path : paths) {
    for (const ModuleWriteFault& fault : kModuleWriteFaults) {
      SCOPED_TRACE(std::string(path.name) + ", " + fault.name);
      // Without the reset a row left by an earlier run would spoil the next one: the second
      // invitation would be refused as a duplicate, for instance.
      ASSERT_TRUE(backend().reset());
      begin();
      be::FaultRule rule;
      // The rule is tied to the write's own method, so the reads and look-ups before it pass
      // untouched and the fault hits the write itself.
      rule.method = path.method;
      rule.path = path.path;
      fault.apply(rule);
      backend().addFault(rule);
      const bool succeeds = fault.succeeds && (path.readsBack || !rule.afterServe);
      const QString first = moduleFailureOf([&] { path.write(*repository_); });
      EXPECT_EQ(first == QStringLiteral("<no failure>"), succeeds) << qPrintable(first);
      // The 401 is the one case with two requests, the refused one and its repeat after renewal.
      // Every other fault must show exactly one, which rules out an automatic resend of a write
      // that may already be stored.
      EXPECT_EQ(sent(path.path, path.method.toUtf8()).size(), rule.status == 401 ? 2 : 1);
      if (!succeeds) {
        // The user's own second try has to work at once. This relies on the fault rule hitting one
        // request only, so that the repeat meets a healthy back end.
        EXPECT_EQ(moduleFailureOf([&] { path.write(*repository_); }), QStringLiteral("<no failure>"));
      }
      // Checked after either course, so a write that succeeded at first and one that needed a
      // second try must leave the same single result.
      EXPECT_EQ(path.stored(backend()), 1);
    }
  }
}

}  // namespace
}  // namespace brivel
