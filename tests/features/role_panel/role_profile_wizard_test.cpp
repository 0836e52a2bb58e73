// The profile wizard of the three roles: the step rules and the body as tables over the roles,
// then the model over real HTTP (the load with its seed, moving between steps, the ordered save,
// each write under the write-fault table, zones left alone after a failed read) and the page
// (a field being typed keeps its focus while an upload or a look-up lands; a failed
// neighbourhood read changes nothing).
#include "app/features/role_panel/presentation/role_profile_wizard_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>

#include <functional>

#include "app/core/network/companion_identity_cache.h"
#include "app/core/setup/profile_confirmation.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/settings_media_picker.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "backend/faults.h"
#include "tests/core/utils/qt_print.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/png_bytes.h"
#include "app/core/widgets/app_picker.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::json;
using test::roleName;
using test::runTask;
using test::waitUntil;

// A form every step of the role accepts.
RoleProfileForm validForm() {
  // The online, in-venue and at-home switches, the capacity, the year and the zones keep their
  // defaults. The tables rely on those defaults passing step 2 for the three roles: in-venue
  // starts on, at-home and online start off. Changing a default in the form shifts the meaning of
  // rows that flip a single switch.
  RoleProfileForm f;
  f.name = QStringLiteral("مرکز نمونه");
  f.phone = QStringLiteral("09121234567");
  // The ids pair up as in the backend's look-up data, where city 101 belongs to state 1. The edit
  // tests derive the state from that same city.
  f.state = CompanionLookupOption(1, QStringLiteral("تهران"));
  f.city = CompanionLookupOption(101, QStringLiteral("تهران"));
  f.address = QStringLiteral("خیابان یک");
  f.latitude = 35.7;
  f.longitude = 51.4;
  return f;
}

// Each row takes a fresh valid form, applies one change and validates one step for the three
// roles. Lengths and ranges are tested on both sides of their limit, for example 200 letters pass
// and 201 fail, capacity 1000 passes and 1001 fails.
TEST(RoleProfileWizardRules, EveryStepRuleWithItsRoleMessage) {
  struct Row {
    // The step is the index passed to validateRoleProfileStep: 0 holds name, phone and picture, 1
    // the address, 2 the service methods, 3 the year, licence and links. No row changes step 4.
    int step;
    std::function<void(RoleProfileForm&)> change;
    // The role's message, or a shared one in every role's column.
    QString clinic, coach, groomer;
  };
  const QString sharedPhoneLong = QStringLiteral("شماره‌ی تماس حداکثر ۴۰ نویسه است.");
  const QString place = QStringLiteral("استان و شهر را انتخاب کنید.");
  const QString zones = QStringLiteral("شهرهای محدوده‌ی خدمت را اضافه کنید یا «فعلاً نمی‌خواهم وارد کنم» را بزنید.");
  const QString year = QStringLiteral("سال تأسیس یا شروع فعالیت باید بین ۱۳۰۰ و ۲۲۰۰ باشد.");
  // Stands for a step that passes. The loop turns a nullopt result into an empty QString, so a
  // passing step compares equal to this value.
  const QString none;
  const std::vector<Row> rows = {
      {0, [](RoleProfileForm& f) { f.uploading = true; }, "کمی صبر کنید تا آپلود تصویر تمام شود.", "کمی صبر کنید تا آپلود تصویر تمام شود.",
       "کمی صبر کنید تا آپلود تصویر تمام شود."},
      {0, [](RoleProfileForm& f) { f.name = "   "; }, "نام کلینیک را بنویسید.", "نام مربی را بنویسید.", "نام آرایشگاه را بنویسید."},
      {0, [](RoleProfileForm& f) { f.name = QString(201, QChar(0x0628)); }, "نام کلینیک حداکثر ۲۰۰ نویسه است.", "نام مربی حداکثر ۲۰۰ نویسه است.",
       "نام آرایشگاه حداکثر ۲۰۰ نویسه است."},
      {0, [](RoleProfileForm& f) { f.name = QString(200, QChar(0x0628)); }, none, none, none},
      {0, [](RoleProfileForm& f) { f.phone = QString(41, QChar('1')); }, sharedPhoneLong, sharedPhoneLong, sharedPhoneLong},
      {0, [](RoleProfileForm& f) { f.phone = QStringLiteral("۱۲۳۴"); }, "شماره‌ی تماس کلینیک را وارد کنید.", "شماره‌ی تماس مربی را وارد کنید.",
       "شماره‌ی تماس آرایشگاه را وارد کنید."},
      {0, [](RoleProfileForm& f) { f.phone = QStringLiteral("+98 912 123 4567"); }, none, none, none},
      {1, [](RoleProfileForm& f) { f.city.reset(); }, place, place, place},
      {1, [](RoleProfileForm& f) { f.address = " "; }, "نشانی را وارد کنید.", "نشانی را وارد کنید.", "نشانی را وارد کنید."},
      {1, [](RoleProfileForm& f) { f.longitude.reset(); }, "موقعیت کلینیک را روی نقشه مشخص کنید.", "موقعیت مربی را روی نقشه مشخص کنید.",
       "موقعیت آرایشگاه را روی نقشه مشخص کنید."},
      {2,
       [](RoleProfileForm& f) {
         // All three switches are set, not just the default one, so the row still means "no
         // method" if a default changes.
         f.online = false;
         f.inVenue = false;
         f.atHome = false;
       },
       "حداقل یکی از شیوه‌های آنلاین، در مرکز یا در محل مشتری را فعال کنید.", "حداقل یکی از شیوه‌های پانسیون آموزشی، در محل مشتری یا آنلاین را فعال کنید.",
       "حداقل یکی از «در آرایشگاه» یا «در منزل مشتری» را فعال کنید."},
      // The groomer has no online service: online alone is no method.
      {2,
       [](RoleProfileForm& f) {
         f.inVenue = false;
         f.online = true;
       },
       none, none, "حداقل یکی از «در آرایشگاه» یا «در منزل مشتری» را فعال کنید."},
      {2, [](RoleProfileForm& f) { f.boardingCapacity = QStringLiteral("۱۰۰۱"); }, none, "ظرفیت پانسیون آموزشی باید عددی بین ۰ تا ۱۰۰۰ باشد.", none},
      {2, [](RoleProfileForm& f) { f.boardingCapacity = QStringLiteral("1000"); }, none, none, none},
      {2, [](RoleProfileForm& f) { f.boardingCapacity = QString(); }, none, none, none},
      {2,
       [](RoleProfileForm& f) {
         // Capacity "x" is not a number, yet the coach expects the zone message here. With
         // in-venue off the boarding capacity has no bearing on the step, so the bad text left in
         // its field must not be what the owner is told about.
         f.inVenue = false;
         f.atHome = true;
         f.boardingCapacity = QStringLiteral("x");
       },
       zones, zones, zones},
      {2,
       [](RoleProfileForm& f) {
         // At-home with no zones normally fails, as the row above shows. Skipping is the owner's
         // explicit answer and lets the same empty list pass.
         f.atHome = true;
         f.zonesSkipped = true;
       },
       none, none, none},
      // Zones that could not be read do not block: they are left as stored.
      {2,
       [](RoleProfileForm& f) {
         f.atHome = true;
         f.zonesUnknown = true;
       },
       none, none, none},
      {3, [](RoleProfileForm& f) { f.year = QStringLiteral("۱۲۹۹"); }, year, year, year},
      {3, [](RoleProfileForm& f) { f.year = QStringLiteral("2201"); }, year, year, year},
      {3, [](RoleProfileForm& f) { f.year = QStringLiteral("۱۴۰۲"); }, none, none, none},
      {3, [](RoleProfileForm& f) { f.license = QString(101, QChar('a')); }, "شماره‌ی مجوز حداکثر ۱۰۰ نویسه است.", "شماره‌ی مجوز حداکثر ۱۰۰ نویسه است.",
       "شماره‌ی مجوز حداکثر ۱۰۰ نویسه است."},
      {3, [](RoleProfileForm& f) { f.website = QString(301, QChar('a')); }, "نشانی‌ها حداکثر ۳۰۰ نویسه‌اند.", "نشانی‌ها حداکثر ۳۰۰ نویسه‌اند.",
       "نشانی‌ها حداکثر ۳۰۰ نویسه‌اند."},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // The order must match rolePanels(), since the inner loop picks the message by position and
    // not by role. A reordered panel list would compare the clinic's text with another role's
    // result.
    const QString expected[] = {row.clinic, row.coach, row.groomer};
    int column = 0;
    for (const RolePanelDescriptor* d : rolePanels()) {
      RoleProfileForm f = validForm();
      // The untouched form must pass each step first. Without this, a row expecting an error could
      // pass because of a fault in validForm() and not because of its own change.
      for (int s = 0; s < kRoleWizardSteps; ++s) ASSERT_EQ(validateRoleProfileStep(*d, f, s), std::nullopt) << roleName(*d) << " step " << s;
      row.change(f);
      const QString want = expected[column++];
      EXPECT_EQ(validateRoleProfileStep(*d, f, row.step).value_or(QString()), want) << "row " << i << " " << roleName(*d);
    }
  }
}

// Checks the exact key set per role, for create and for update, then the conversions of single
// values. An exact set matters in both directions: a missing key loses input, and an extra one
// such as pickupFee on a groomer's update would overwrite a stored value the wizard does not edit.
TEST(RoleProfileWizardRules, BodyPerRole) {
  RoleProfileForm f = validForm();
  // Ten Persian digits without the leading 0. The body must turn them into Latin digits and add
  // the 0, so ۹۱۲۱۲۳۴۵۶۷ is sent as 09121234567.
  f.phone = QStringLiteral("۹۱۲۱۲۳۴۵۶۷");
  f.year = QStringLiteral("۱۴۰۲");
  f.boardingCapacity = QString();
  f.pictureId = 70;
  f.name = QStringLiteral("  نام  ");
  const QStringList shared{"name", "phone", "summary", "description", "regulations", "establishedYear", "licenseNumber", "instagramUrl", "websiteUrl",
                           "addressValue", "stateId", "cityId", "location", "hasParking", "hasWaitingRoom", "hasCamera", "maxConcurrentPets", "pictureId"};
  struct Case {
    const RolePanelDescriptor* d;
    // The groomer is the role whose lists differ: a create must give the pickup keys a first
    // value, while an update leaves them out so that the stored ones survive.
    QStringList create;  // beyond the shared keys
    QStringList update;
  } cases[] = {{&clinicPanel(), {"typeIds", "serviceOnline", "serviceInPerson", "serviceAtHome"}, {"typeIds", "serviceOnline", "serviceInPerson", "serviceAtHome"}},
               {&coachPanel(),
                {"serviceOnline", "serviceInPerson", "serviceAtHome", "boardingCapacity"},
                {"serviceOnline", "serviceInPerson", "serviceAtHome", "boardingCapacity"}},
               {&groomerPanel(), {"serviceInSalon", "serviceAtHome", "pickupAvailable", "pickupFee"}, {"serviceInSalon", "serviceAtHome"}}};
  for (const Case& c : cases) {
    for (const bool creating : {true, false}) {
      const QJsonObject body = roleProfileBody(*c.d, f, creating);
      QStringList want = shared + (creating ? c.create : c.update);
      QStringList keys = body.keys();
      // Both lists are sorted because the key order carries no meaning; the comparison is then one
      // of sets, with duplicates still showing up as a difference.
      want.sort();
      keys.sort();
      EXPECT_EQ(keys, want) << roleName(*c.d) << (creating ? " create" : " update");
      EXPECT_EQ(body.value("name"), QJsonValue("نام"));
      EXPECT_EQ(body.value("phone"), QJsonValue("09121234567")) << "Persian digits, a leading 0";
      EXPECT_EQ(body.value("establishedYear"), QJsonValue(1402));
      // x is the longitude and y the latitude, the reverse of the usual spoken order. Swapping
      // them would give a point that is still a valid pair of numbers, so nothing but this check
      // would notice.
      EXPECT_EQ(body.value("location"), QJsonValue(QJsonObject{{"x", 51.4}, {"y", 35.7}}));
      // The form has no background picture id, so the key must be absent altogether and not sent
      // as null or 0.
      EXPECT_FALSE(body.contains("backgroundPictureId"));
    }
  }
  EXPECT_EQ(roleProfileBody(clinicPanel(), f, true).value("typeIds"), QJsonValue(QJsonArray{40})) << "no type chosen: a clinic";
  // The numbers are deliberately not in ascending order, so a body that sorted the types would
  // give 40, 44 and fail.
  f.typeIds = {44, 40};
  EXPECT_EQ(roleProfileBody(clinicPanel(), f, true).value("typeIds"), QJsonValue(QJsonArray{44, 40})) << "in the order chosen";
  EXPECT_EQ(roleProfileBody(coachPanel(), f, true).value("boardingCapacity"), QJsonValue(0)) << "an empty capacity is no limit";
  // With in-venue off the capacity is still sent, and its Persian digits ۱۲ become the number 12.
  // The step rules ignore the field in that state, but the body does not drop it.
  f.inVenue = false;
  f.boardingCapacity = QStringLiteral("۱۲");
  EXPECT_EQ(roleProfileBody(coachPanel(), f, true).value("boardingCapacity"), QJsonValue(12));
  f.year = QStringLiteral("abc");
  // isNull() is false for a key that is absent, because QJsonObject then returns an undefined
  // value. The line therefore proves that establishedYear is present and explicitly null when the
  // text is not a number.
  EXPECT_TRUE(roleProfileBody(coachPanel(), f, true).value("establishedYear").isNull());
}

// The texts of the review step. Latin digits typed by the owner come out as Persian ones, capacity
// 0 reads as "no limit", and a method that is off is left out of the line.
TEST(RoleProfileWizardRules, ReviewLines) {
  RoleProfileForm f = validForm();
  f.boardingCapacity = QStringLiteral("4");
  f.atHome = true;
  EXPECT_EQ(roleMethodsLine(coachPanel(), f), QStringLiteral("پانسیون آموزشی (در مرکز) (۴ پت مقیم)، در محل مشتری"));
  f.boardingCapacity = QStringLiteral("0");
  EXPECT_EQ(roleMethodsLine(coachPanel(), f), QStringLiteral("پانسیون آموزشی (در مرکز) (بدون سقف)، در محل مشتری"));
  EXPECT_EQ(roleMethodsLine(groomerPanel(), f), QStringLiteral("در آرایشگاه، در منزل مشتری"));
  // No type is chosen in the form, and the line names the same default that the body sends as type
  // 40, so the owner reviews what will be stored.
  EXPECT_EQ(roleCentreTypesLine(f), QStringLiteral("کلینیک"));
  // The same kind of list that the body sends in the order chosen is shown here in table order: 44
  // comes first in the form but last in the text.
  f.typeIds = {44, 42};
  EXPECT_EQ(roleCentreTypesLine(f), QStringLiteral("آزمایشگاه، پرستار")) << "in table order";
  // Latitude comes first here and both numbers are padded to five decimals, whereas the body
  // writes the longitude as x. The two formats must not be shared.
  EXPECT_EQ(rolePointLine(f), QStringLiteral("ثبت شد (35.70000، 51.40000)"));
  EXPECT_EQ(roleCapacityLine(0), QStringLiteral("بدون سقف کلی"));
}

// Fills an empty form from a service centre's data, then applies a second seed over the result.
// Blank text counts as missing, so the first seed falls back from phone to mobile, and the second
// shows that a real phone wins over a mobile.
TEST(RoleProfileWizardRules, SeedTakesPhoneThenMobileAndAPointOnlyWhole) {
  // The seed below carries bare ids for state and city. The options put in the form are looked up
  // in these lists, so an id has to be in them to be found.
  const QList<CompanionLookupOption> states{{1, "تهران"}, {2, "اصفهان"}};
  const QList<CompanionLookupOption> cities{{201, "اصفهان"}};
  RoleProfileForm f;
  std::optional<QString> url;
  // The name has surrounding blanks and the literal word "null", both of which must be gone from
  // the form. The phone is two blanks, which must not count as a number, and the location has x
  // without y.
  applyRoleSeed(json(R"({"name": " مرکز null ", "phone": "  ", "mobile": "09120000001", "address": "نشانی", "state": {"id": 2},
                         "city": {"id": 201}, "iconId": 9, "location": {"x": 51.1}, "_resolvedImageUrl": "https://files/x.png"})"),
                states, cities, f, &url);
  EXPECT_EQ(f.name, QStringLiteral("مرکز"));
  EXPECT_EQ(f.phone, QStringLiteral("09120000001"));
  EXPECT_EQ(f.address, QStringLiteral("نشانی"));
  EXPECT_EQ(f.state->id, 2);
  EXPECT_EQ(f.city->id, 201);
  EXPECT_EQ(f.pictureId, 9);
  EXPECT_FALSE(f.latitude.has_value()) << "x without y is no point";
  EXPECT_EQ(url, QStringLiteral("https://files/x.png"));
  // The form still holds 09120000001 from the first seed. Getting 021 shows that a seeded phone
  // replaces an earlier one and is preferred to the mobile next to it.
  applyRoleSeed(json(R"({"phone": "021", "mobile": "0912"})"), states, cities, f, &url);
  EXPECT_EQ(f.phone, QStringLiteral("021"));
}

// --- Over HTTP ---------------------------------------------------------------------------------

QCoro::Task<bool> agree() { co_return true; }

// Fixture for the model over real HTTP. The usual path is: sign in, make a session, load a model
// on it, add faults, clear the request log, save. Results are then checked from three sides: the
// model's state, the requests logged, and the rows in the backend's store.
class RoleWizardTest : public test::DioClientFixture {
 protected:
  std::unique_ptr<RolePanelSession> session(const RolePanelDescriptor& d) {
    return std::make_unique<RolePanelSession>(d, RoleSessionServices{&http(), tokens_.get(), &acting_});
  }
  // Builds the model and runs its load to the end, so a test gets it with either a filled form or
  // a load error. Faults meant for the load must be added before this call, faults meant for the
  // save after it.
  std::unique_ptr<RoleProfileWizardModel> loaded(RolePanelSession& s, RoleWizardOptions options) {
    // The fixture's preferences are put in whatever the test passed, so the model shares them with
    // the identity cache and the profile confirmation that the tests read and write.
    options.preferences = &preferences_;
    auto model = std::make_unique<RoleProfileWizardModel>(s, options);
    runTask(model->load());
    return model;
  }
  // The requests of one method and path, in log order. The path is compared whole but without
  // regard to case, so a request for the pets of a clinic is not counted as one for the clinic
  // itself.
  QList<be::LoggedRequest> requests(const QString& method, const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method.toLatin1() && entry.path.compare(path, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // The writes of the log in order, as "PUT /api/…".
  QStringList writes() const {
    // Everything that is not a GET counts, whatever it is for. Tests clear the log just before the
    // save they check, or earlier writes would appear in the list.
    QStringList out;
    for (const auto& entry : backend().requestLog())
      if (entry.method != "GET") out.append(QString::fromLatin1(entry.method) + QLatin1Char(' ') + entry.path);
    return out;
  }
  // Reads the store directly and not through the API, so these checks use up no fault and add
  // nothing to the request log.
  QList<QJsonObject> stored(const QString& collection) const { return backend().state().store.all(collection); }
  std::optional<QJsonObject> venue(const QString& collection, qint64 id) const { return backend().state().store.byId(collection, id); }
  // The clinic's owner, or for the 403 while acting the admin acting for its provider (201).
  void signInFor(test::WriteFault fault) {
    // Faults other than the acting one need a plain owner. The test must call acting_.exit() at
    // the end of its pass, or the next fault in the loop would still run as the acting admin.
    if (fault != test::WriteFault::ActingForbidden) {
      signInAs(QStringLiteral("clinic"));
      return;
    }
    signInAs(QStringLiteral("admin"));
    // The membership carries the permission to manage the profile, so the wizard opens normally
    // and the refusal comes from the write itself.
    acting_.enter(ProviderMembership::fromJson(json(R"({"providerUserId": 9001, "providerId": 201, "scopes": ["Clinic"],
        "permissions": ["Clinic.Profile.Manage"], "centers": [{"scope": "Clinic", "id": 1}]})")));
  }
  // Runs a save with the confirmation answered yes, and returns whether the wizard may close.
  // False means the owner stays on the page with the entries kept, as after a failed profile or
  // pet write.
  bool save(RoleProfileWizardModel& model) {
    std::function<QCoro::Task<bool>()> confirm = [] { return agree(); };
    return runTask(model.save(std::move(confirm)));
  }
  test::FakePreferences preferences_;
};

// The form of an edit is put together from several reads: the profile detail, the state found
// through the city, the cities of that state, the zones and the pets. Each group of checks stands
// for one of those sources.
TEST_F(RoleWizardTest, EditLoadsDetailStateByCityCitiesZonesPetsAndPendingImages) {
  signInAs(QStringLiteral("coach"));
  auto s = session(coachPanel());
  runTask(s->load());
  // Images chosen earlier are set on the session before the model is loaded. The load must take
  // them over the stored pictures: 77 with its bytes as the logo, 78 as the background.
  s->pendingImages() = PendingRoleImages{77, QByteArray("png"), 78};
  // Step 9 is beyond the last step and must be brought back to 4, the review step, which is also
  // why the button reads "save the changes".
  auto model = loaded(*s, {.edit = true, .step = 9});
  ASSERT_FALSE(model->loadError()) << model->loadError()->toStdString();
  const RoleProfileForm& f = model->form();
  EXPECT_EQ(model->step(), 4);
  EXPECT_TRUE(model->editing());
  EXPECT_EQ(model->nextLabel(), QStringLiteral("ذخیره‌ی تغییرات"));
  EXPECT_EQ(f.name, QStringLiteral("آموزشگاه سگ مهدی کریمی"));
  EXPECT_EQ(f.description, QStringLiteral("آموزش اطاعت‌پذیری و رفتار سگ")) << "a key only the detail has";
  ASSERT_TRUE(f.state && f.city);
  EXPECT_EQ(f.state->id, 1) << "stateId 0: the state of city 101";
  EXPECT_EQ(f.city->id, 101);
  EXPECT_FALSE(model->cities().isEmpty());
  EXPECT_EQ(f.boardingCapacity, QStringLiteral("۴"));
  EXPECT_EQ(f.zones.size(), 3);
  EXPECT_FALSE(f.zonesSkipped);
  EXPECT_EQ(f.pictureId, 77);
  EXPECT_EQ(f.backgroundPictureId, 78);
  EXPECT_EQ(model->pickedBytes(), QByteArray("png"));
  ASSERT_GE(model->pets().size(), 2);
  EXPECT_EQ(model->pets().first().id, 5) << "the pet look-up reversed";
  // The pending images and the derived state were put in by the load, not by the owner, so they
  // must not count as unsaved input. The next line edits one letter to show that a real change
  // does.
  EXPECT_FALSE(model->hasUnsavedInput());
  model->editForm().name += QStringLiteral("ی");
  EXPECT_TRUE(model->hasUnsavedInput());
  model->leaving(false);
  EXPECT_FALSE(s->pendingImages().has_value()) << "leaving without a save drops the pending images";
}

// A form that opened empty after a failed detail read could be saved over the stored profile. The
// model must report the error, refuse to save, and recover when load() is called again.
TEST_F(RoleWizardTest, EditWhoseDetailFailsShowsTheErrorAndNoForm) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  runTask(s->load());
  // Two ways to fail: a plain 500, and a 200 marked as successful whose data has an id and nothing
  // else. The second must not be taken for a profile with empty fields.
  for (const int status : {500, 200}) {
    if (status == 500)
      backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/Clinic/1", 500, QJsonObject{{"isSuccess", false}}));
    else  // a malformed detail
      backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/Clinic/1", 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"id", 9}}}}));
    auto model = loaded(*s, {.edit = true});
    EXPECT_TRUE(model->loadError().has_value()) << status;
    backend().clearRequestLog();
    EXPECT_FALSE(save(*model));
    EXPECT_TRUE(writes().isEmpty()) << "nothing saved over the stored profile";
    // The same model is loaded again. The fault was used up by the first read, so this one gets
    // the real detail and clears the error.
    runTask(model->load());
    EXPECT_FALSE(model->loadError().has_value()) << "the retry reads it";
    EXPECT_EQ(model->form().name, QStringLiteral("کلینیک دامپزشکی مهر"));
  }
}

// The session is not loaded beforehand, so the list read happens inside the wizard's load and
// meets the 500. "No profile known" must then stay an error: treating it as "no profile exists"
// would turn an edit into a second clinic.
TEST_F(RoleWizardTest, EditWhoseProfileListFailsIsNoCreate) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/Clinic", 500, QJsonObject{{"isSuccess", false}}));
  auto model = loaded(*s, {.edit = true});
  EXPECT_TRUE(model->loadError().has_value());
  EXPECT_FALSE(save(*model));
  EXPECT_TRUE(requests("POST", "/api/Provider/Clinic").isEmpty());
}

// Two cases on one session: a clinic owner without a service centre, for whom the missing seed is
// not an error, and a centre's owner whose data fills the form.
TEST_F(RoleWizardTest, ANewProfileWithoutACentreStartsEmptyAndASeedFillsIt) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  auto empty = loaded(*s, {.fromCompanion = true});
  EXPECT_FALSE(empty->loadError());
  EXPECT_FALSE(empty->error());
  EXPECT_TRUE(empty->form().name.isEmpty());
  EXPECT_EQ(empty->nextLabel(), QStringLiteral("ادامه"));
  // The service centre's owner opens a new clinic from its centre.
  signInAs(QStringLiteral("companion"));
  // The seed is found through this cached centre id, so it has to be in the preferences before the
  // second model loads.
  CompanionIdentityCache(preferences_).save(301);
  auto seeded = loaded(*s, {.step = 4, .fromCompanion = true});
  EXPECT_EQ(seeded->form().name, QStringLiteral("مرکز خدمات پت رضا"));
  EXPECT_EQ(seeded->form().phone, QStringLiteral("021 8800 1234"));
  EXPECT_EQ(seeded->step(), 4) << "the route's step is not validated on arrival";
  EXPECT_EQ(seeded->nextLabel(), QStringLiteral("ثبت کلینیک"));
}

// Moving forward validates the steps on the way and stops at the first that fails, wherever the
// target is. A jump from 0 to 4 first stops at 0, then, with name and phone filled, at 1.
TEST_F(RoleWizardTest, GoingForwardStopsAtTheFirstFailingStep) {
  signInAs(QStringLiteral("groomer"));
  auto s = session(groomerPanel());
  auto model = loaded(*s, {});
  model->goTo(4);
  EXPECT_EQ(model->step(), 0);
  EXPECT_EQ(model->error(), QStringLiteral("نام آرایشگاه را بنویسید."));
  model->editForm().name = QStringLiteral("آرایشگاه");
  model->editForm().phone = QStringLiteral("09120000000");
  model->goTo(4);
  EXPECT_EQ(model->step(), 1);
  EXPECT_EQ(model->error(), QStringLiteral("استان و شهر را انتخاب کنید."));
  // Step 1 is still invalid at this moment. Going back must work all the same and clear its
  // message, or the owner would be held on a step that cannot be completed yet.
  model->goTo(0);
  EXPECT_EQ(model->step(), 0);
  EXPECT_FALSE(model->error()) << "going back never validates";
  EXPECT_TRUE(model->back()) << "back on the first step leaves";
}

// Covers the whole path of an edit: a blocked step, a corrected one, a changed zone list and then
// the save. The order of the writes is part of the contract: profile, pets, zones.
TEST_F(RoleWizardTest, CoachEditSavesProfilePetsAndZonesOnceEachInOrder) {
  signInAs(QStringLiteral("coach"));
  auto s = session(coachPanel());
  runTask(s->load());
  auto model = loaded(*s, {.edit = true, .step = 2});
  model->editForm().boardingCapacity = QStringLiteral("1001");
  EXPECT_FALSE(model->next());
  EXPECT_EQ(model->error(), QStringLiteral("ظرفیت پانسیون آموزشی باید عددی بین ۰ تا ۱۰۰۰ باشد."));
  model->editForm().boardingCapacity = QStringLiteral("۱۲");
  model->editForm().atHome = true;
  // Neighbourhoods of city 101 picked again replace both of its zones.
  model->addZones(ServiceZonePick{{101, "تهران", 1, "تهران"}, {CompanionLookupOption(1005, "یوسف‌آباد")}});
  // The coach starts with three zones, one in city 102 and two in 101. The pick for 101 removes
  // those two and adds one, so 3 - 2 + 1 = 2 are left.
  ASSERT_EQ(model->form().zones.size(), 2);
  EXPECT_EQ(model->form().zones[0].cityId, 102) << "the other city stays first";
  EXPECT_EQ(model->form().zones[1].neighborhoodId, 1005);
  backend().clearRequestLog();
  ASSERT_TRUE(save(*model)) << model->error().value_or("").toStdString();
  EXPECT_EQ(writes(), (QStringList{"PUT /api/Provider/Coach", "PUT /api/Provider/Coach/Pets", "PUT /api/Provider/CoachSchedule/Zones"}));
  EXPECT_EQ(requests("PUT", "/api/Provider/Coach")[0].json().toObject().value("boardingCapacity"), QJsonValue(12));
  EXPECT_EQ(stored("coach_zones").size(), 2);
  // A completed save also marks profile 1 of the coach as confirmed in the preferences, beyond
  // what the backend stores.
  EXPECT_TRUE(runTask(ProfileConfirmation::isConfirmed("coach", 1, preferences_)));
}

// roleProfileBody leaves the pickup keys out of an update, yet the request on the wire must
// contain them. They come from the stored profile that the body is merged with; without the merge
// the fee of 80000 could be lost by an edit of the summary.
TEST_F(RoleWizardTest, GroomerEditLeavesThePickupKeysToTheMerge) {
  signInAs(QStringLiteral("groomer"));
  auto s = session(groomerPanel());
  runTask(s->load());
  auto model = loaded(*s, {.edit = true});
  model->editForm().summary = QStringLiteral("تازه");
  backend().clearRequestLog();
  ASSERT_TRUE(save(*model)) << model->error().value_or("").toStdString();
  const QList<be::LoggedRequest> puts = requests("PUT", "/api/Provider/Groomer");
  ASSERT_EQ(puts.size(), 1);
  EXPECT_EQ(puts[0].json().toObject().value("pickupFee"), QJsonValue(80000)) << "the stored fee travels back, not 0";
  EXPECT_EQ(venue("groomers", 1)->value("pickupFee"), QJsonValue(80000));
  EXPECT_EQ(venue("groomers", 1)->value("pickupAvailable"), QJsonValue(true));
  EXPECT_EQ(requests("PUT", "/api/Provider/Groomer/Pets").size(), 1) << "an edit always sends its pets";
  // Zones are sent when they were changed. An untouched list needs no write, unlike the pets,
  // which go out with each edit.
  EXPECT_EQ(requests("PUT", "/api/Provider/GroomerSchedule/Zones").size(), 0) << "zones not touched";
}

// Joins two partial failures: zones that cannot be read at load, and pets that are refused at
// save. Neither may damage what is stored, and the second save must continue where the first one
// stopped.
TEST_F(RoleWizardTest, ClinicTwoIsFoundByItsCityAndAFailedZoneReadLeavesZonesAlone) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  runTask(s->load());
  // Selects the second profile before the model is loaded, since the model edits the one selected
  // in the session.
  s->select(s->profiles().at(1));
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/ClinicSchedule/Zones", 503, QJsonObject{{"isSuccess", false}}));
  auto model = loaded(*s, {.edit = true});
  ASSERT_EQ(model->profile()->id, 2);
  ASSERT_TRUE(model->form().state);
  EXPECT_EQ(model->form().state->id, 1) << "found through city 101";
  EXPECT_EQ(model->form().city->id, 101);
  EXPECT_TRUE(model->form().zonesUnknown);
  model->editForm().atHome = true;
  EXPECT_EQ(validateRoleProfileStep(clinicPanel(), model->form(), 2), std::nullopt) << "step 2 does not block";
  model->addZones(ServiceZonePick{{101, "تهران", 1, "تهران"}, {std::nullopt}});
  // Zones are written as a whole list. Accepting a pick here would later replace stored zones that
  // the owner never saw.
  EXPECT_TRUE(model->form().zones.isEmpty()) << "no zone replaces a list not read";
  backend().addFault(be::FaultRule::jsonBody("PUT", "/api/Provider/Clinic/Pets", 400, QJsonObject{{"isSuccess", false}}));
  backend().clearRequestLog();
  EXPECT_FALSE(save(*model));
  EXPECT_EQ(model->step(), 4) << model->error().value_or("").toStdString();
  EXPECT_EQ(model->form().city->id, 101) << "entries kept";
  ASSERT_TRUE(save(*model)) << model->error().value_or("").toStdString();
  // The log was cleared before the first save and covers both presses. The first stored the
  // profile and failed on the pets, so the second sends the pets and finishes with the profile PUT
  // still counted once.
  EXPECT_EQ(requests("PUT", "/api/Provider/Clinic").size(), 1) << "the profile stored once: not sent again";
  EXPECT_EQ(requests("PUT", "/api/Provider/ClinicSchedule/Zones").size(), 0);
}

// Zones come last, when profile and pets are already stored. A failure there must not keep the
// owner in the wizard, so save returns true and a warning names the place where the zones can be
// added again.
TEST_F(RoleWizardTest, AFailedZoneSaveOnlyWarns) {
  signInAs(QStringLiteral("coach"));
  auto s = session(coachPanel());
  runTask(s->load());
  auto model = loaded(*s, {.edit = true});
  // Removing a zone marks the list as changed; without a change no zone request would be sent and
  // the fault below would not be met.
  model->removeZone(0);
  QStringList toasts;
  QObject::connect(model.get(), &RoleProfileWizardModel::toast, [&](const QString& text, bool) { toasts.append(text); });
  backend().addFault(be::FaultRule::jsonBody("PUT", "/api/Provider/CoachSchedule/Zones", 400, QJsonObject{{"isSuccess", false}}));
  EXPECT_TRUE(save(*model));
  EXPECT_EQ(toasts.value(0), QStringLiteral("محدوده‌ی خدمت ذخیره نشد؛ از «بیشتر ← محدوده خدمت» دوباره اضافه کنید."));
  // The warning must come before the success message, and both must be shown: the profile was in
  // fact sent, the zones were not.
  EXPECT_EQ(toasts.value(1), QStringLiteral("تغییرات برای بررسی مجدد ارسال شد."));
}

// Runs the same save twice, with and without a removal. Turning at-home off is not by itself a
// reason to write zones; once the list was touched, the write carries an empty list.
TEST_F(RoleWizardTest, AtHomeOffAfterARemovalSavesNoZonesAndWithoutTouchingSendsNone) {
  signInAs(QStringLiteral("coach"));
  auto s = session(coachPanel());
  runTask(s->load());
  for (const bool touched : {false, true}) {
    // After the reset the order matters: sign in against the fresh backend, then reload the
    // session, so that the model is not built on profiles read in the pass before.
    backend().reset();
    signInAs(QStringLiteral("coach"));
    runTask(s->reload());
    auto model = loaded(*s, {.edit = true});
    if (touched) model->removeZone(0);
    model->editForm().atHome = false;
    backend().clearRequestLog();
    ASSERT_TRUE(save(*model));
    const QList<be::LoggedRequest> sent = requests("PUT", "/api/Provider/CoachSchedule/Zones");
    ASSERT_EQ(sent.size(), touched ? 1 : 0);
    if (touched) {
      // One of three zones was removed, so two remain in the form. With at-home off they no longer
      // apply, and the request sends none of them instead of those two.
      EXPECT_EQ(sent[0].json().toObject().value("items"), QJsonValue(QJsonArray()));
    }
  }
}

// A clinic of the form, as a new profile.
void fillNewClinic(RoleProfileWizardModel& model, const QString& name) {
  // Writes through the model's own form, so the fields count as typed input. The name comes from
  // the caller because the tests count stored rows by name to detect a double create; methods and
  // types keep their defaults.
  RoleProfileForm& f = model.editForm();
  const RoleProfileForm valid = validForm();
  f.name = name;
  f.phone = valid.phone;
  f.state = valid.state;
  f.city = valid.city;
  f.address = valid.address;
  f.latitude = valid.latitude;
  f.longitude = valid.longitude;
}

TEST_F(RoleWizardTest, ANewClinicIsCreatedOnceWithTheDefaultTypeAndNoPets) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  auto model = loaded(*s, {});
  fillNewClinic(*model, QStringLiteral("کلینیک تازه"));
  backend().clearRequestLog();
  ASSERT_TRUE(save(*model)) << model->error().value_or("").toStdString();
  EXPECT_EQ(writes(), QStringList{"POST /api/Provider/Clinic"}) << "no pets chosen: no pet request";
  const QList<QJsonObject> rows = stored("clinics");
  // Counts by name across the whole store. A create that was sent twice would give 2 here even if
  // the save itself reported success.
  const auto made = std::count_if(rows.begin(), rows.end(), [](const QJsonObject& r) { return r.value("name") == QJsonValue("کلینیک تازه"); });
  EXPECT_EQ(made, 1);
  EXPECT_EQ(requests("POST", "/api/Provider/Clinic")[0].json().toObject().value("typeIds"), QJsonValue(QJsonArray{40}));
  EXPECT_FALSE(model->hasUnsavedInput());
}

// Runs a create with pets under each entry of the write-fault table. Two rules hold throughout: at
// most one profile with the name is stored, and a failed save keeps what was typed.
TEST_F(RoleWizardTest, CreateUnderEveryWriteFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    backend().reset();
    const bool acting = fault == test::WriteFault::ActingForbidden;
    signInFor(fault);
    auto s = session(clinicPanel());
    auto model = loaded(*s, {});
    // The fault's number is part of the name, which makes the row being counted, and a failing
    // message, belong to one pass.
    const QString name = QStringLiteral("کلینیک خطا %1").arg(int(fault));
    fillNewClinic(*model, name);
    model->setPets({1, 2});
    test::addWriteFault(backend(), fault, "POST", "/api/Provider/Clinic");
    const bool first = save(*model);
    // Reads the store anew on each call, since it is needed both after the first save and after
    // the repeated one.
    const auto count = [&] {
      const QList<QJsonObject> rows = stored("clinics");
      return std::count_if(rows.begin(), rows.end(), [&](const QJsonObject& r) { return r.value("name") == QJsonValue(name); });
    };
    switch (fault) {
      case test::WriteFault::StoredThenLost:
      case test::WriteFault::Renewal:
        EXPECT_TRUE(first) << int(fault) << " " << model->error().value_or("").toStdString();
        EXPECT_EQ(count(), 1) << int(fault);
        // After a lost answer the model has to find the id of the stored profile by reading it
        // back. A pet request going out shows that it did, because pets can be saved only for a
        // known profile.
        EXPECT_EQ(requests("PUT", "/api/Provider/Clinic/Pets").size(), 1) << "the pets of the adopted profile";
        break;
      case test::WriteFault::NoAnswer:
      case test::WriteFault::BadGateway:
      case test::WriteFault::ActingForbidden:
        EXPECT_FALSE(first) << int(fault);
        EXPECT_EQ(count(), 0) << int(fault);
        EXPECT_TRUE(model->error().has_value());
        EXPECT_EQ(model->form().name, name) << "entries kept";
        if (acting) {
          // A 403 while acting for another provider gets its own message: pressing again would not
          // help, which is why the repeat below leaves this fault out.
          EXPECT_EQ(model->error(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
        }
        if (!acting) {
          // The next press stores it, once.
          EXPECT_TRUE(save(*model)) << int(fault) << " " << model->error().value_or("").toStdString();
          EXPECT_EQ(count(), 1) << int(fault);
        }
        break;
    }
    // The acting state belongs to the fixture and not to the backend, so backend().reset() does
    // not end it for the next pass.
    acting_.exit();
  }
}

// The hardest create case takes three presses: refused, stored with both the answer and the
// read-back lost, then resolved. The last press must read the profiles first, since sending the
// POST again would store the clinic twice.
TEST_F(RoleWizardTest, ACreateWhoseAnswerAndReadBackAreLostIsReadBeforeAnythingIsSentAgain) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  auto model = loaded(*s, {});
  const QString name = QStringLiteral("کلینیک بی‌پاسخ");
  fillNewClinic(*model, name);
  // A refused create first: the profiles before it are known from here on.
  backend().addFault(be::FaultRule::jsonBody("POST", "/api/Provider/Clinic", 400, QJsonObject{{"isSuccess", false}}));
  EXPECT_FALSE(save(*model));
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, "POST", "/api/Provider/Clinic");
  // This makes the read-back after the lost answer fail as well. The model can then claim neither
  // success nor failure and must show the unknown outcome instead.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Provider/Clinic", 500, QJsonObject{{"isSuccess", false}}));
  EXPECT_FALSE(save(*model));
  EXPECT_EQ(model->error(), kWriteOutcomeUnknown) << "neither failed nor saved";
  backend().clearRequestLog();
  ASSERT_TRUE(save(*model)) << model->error().value_or("").toStdString();
  EXPECT_TRUE(requests("POST", "/api/Provider/Clinic").isEmpty()) << "the stored profile is adopted";
  const QList<QJsonObject> rows = stored("clinics");
  // The second press did store the clinic, so exactly one row is right: 0 would mean it was lost,
  // 2 that the third press created another.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const QJsonObject& r) { return r.value("name") == QJsonValue(name); }), 1);
}

// Once the profile exists, later presses must work on it. The model keeps the created id and the
// body last stored, and compares: unchanged input skips the profile write, changed input becomes a
// PUT on that id.
TEST_F(RoleWizardTest, AFailureAfterTheCreateSendsNoSecondCreate) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  auto model = loaded(*s, {});
  fillNewClinic(*model, QStringLiteral("کلینیک یک‌بار"));
  model->setPets({2});
  backend().addFault(be::FaultRule::jsonBody("PUT", "/api/Provider/Clinic/Pets", 503, QJsonObject{{"isSuccess", false}}));
  EXPECT_FALSE(save(*model));
  // The id is kept even though the save as a whole returned false. It is what stops the next press
  // from sending another POST.
  ASSERT_TRUE(model->createdId());
  EXPECT_EQ(model->step(), 4);
  EXPECT_FALSE(model->editing()) << "still a new profile to the owner";
  backend().clearRequestLog();
  ASSERT_TRUE(save(*model)) << model->error().value_or("").toStdString();
  EXPECT_EQ(writes(), QStringList{"PUT /api/Provider/Clinic/Pets"}) << "no create, no unchanged profile PUT";
  // Changed between the presses: the created profile is updated, not created again.
  auto again = loaded(*s, {});
  fillNewClinic(*again, QStringLiteral("کلینیک دوبار"));
  backend().addFault(be::FaultRule::jsonBody("PUT", "/api/Provider/Clinic/Pets", 503, QJsonObject{{"isSuccess", false}}));
  again->setPets({1});
  EXPECT_FALSE(save(*again));
  again->editForm().summary = QStringLiteral("معرفی");
  backend().clearRequestLog();
  ASSERT_TRUE(save(*again));
  // The summary changed after the create, so the profile goes out as a PUT, followed by the pets
  // that failed before. No POST may appear in the list.
  EXPECT_EQ(writes(), (QStringList{"PUT /api/Provider/Clinic", "PUT /api/Provider/Clinic/Pets"}));
  EXPECT_EQ(venue("clinics", *again->createdId())->value("summary"), QJsonValue("معرفی"));
}

// Each of the three writes of an edit is put under each fault, with all three made necessary by a
// change. Whatever fails, the stored summary and pets must end up as entered.
TEST_F(RoleWizardTest, EditWritesUnderEveryWriteFault) {
  const struct {
    QString path;
  } writesTried[] = {{"/api/Provider/Clinic"}, {"/api/Provider/Clinic/Pets"}, {"/api/Provider/ClinicSchedule/Zones"}};
  for (const auto& write : writesTried) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      backend().reset();
      signInFor(fault);
      auto s = session(clinicPanel());
      runTask(s->load());
      s->select(s->profiles().at(1));
      auto model = loaded(*s, {.edit = true});
      ASSERT_FALSE(model->loadError()) << int(fault);
      model->editForm().summary = QStringLiteral("معرفی تازه");
      model->setPets({3});
      model->editForm().atHome = true;
      // An empty neighbourhood stands for the whole city. The pick marks the zones as changed,
      // which makes the zone request part of this save.
      model->addZones(ServiceZonePick{{101, "تهران", 1, "تهران"}, {std::nullopt}});
      test::addWriteFault(backend(), fault, "PUT", write.path);
      backend().clearRequestLog();
      const bool first = save(*model);
      const bool zones = write.path.endsWith("Zones");
      const std::string label = write.path.toStdString() + " fault " + std::to_string(int(fault));
      switch (fault) {
        case test::WriteFault::StoredThenLost:
        case test::WriteFault::Renewal:
          EXPECT_TRUE(first) << label;
          break;
        default:
          // A zone failure only warns; the others keep the wizard on the review step.
          EXPECT_EQ(first, zones) << label;
          // Profile and pet failures need a second press, which must succeed with the entries
          // still in the form. For zones the first save already counted as done, so it is not
          // repeated.
          if (!zones) {
            EXPECT_EQ(model->form().summary, QStringLiteral("معرفی تازه")) << label;
            EXPECT_TRUE(save(*model)) << label << " " << model->error().value_or("").toStdString();
          }
          break;
      }
      // Each write stored at most once: a lost answer is read back, never resent.
      if (fault == test::WriteFault::StoredThenLost) {
        // The count covers the single save of this fault. A second PUT would mean that the lost
        // answer had been treated as a failed write.
        EXPECT_EQ(requests("PUT", write.path).size(), 1) << label;
      }
      // Checked after the switch for all faults, so it also covers the passes that needed a second
      // save.
      EXPECT_EQ(venue("clinics", 2)->value("summary"), QJsonValue("معرفی تازه")) << label;
      EXPECT_EQ(venue("clinics", 2)->value("petIds"), QJsonValue(QJsonArray{3})) << label;
      acting_.exit();
    }
  }
}

// --- The page ----------------------------------------------------------------------------------

class RoleWizardPageTest : public RoleWizardTest {
 protected:
  // Opens the page with the given seams, shows it and returns when the load has ended; before that
  // the fields a test looks up may not exist yet. A second call replaces the page of the first.
  RoleProfileWizardPage* open(RolePanelSession& s, RoleWizardOptions options, RoleWizardSeams seams) {
    options.preferences = &preferences_;
    // Without an exit seam of its own, a test gets the result of each exit in exits_: true after a
    // save, false after leaving.
    if (!seams.exit) seams.exit = [this](bool saved) { exits_.append(saved); };
    page_ = std::make_unique<RoleProfileWizardPage>(s, options, std::move(seams));
    page_->resize(1280, 720);
    page_->show();
    EXPECT_TRUE(waitUntil([&] { return !page_->model().loading(); }));
    return page_.get();
  }
  void TearDown() override {
    // The page goes first, while the backend and the client of the base fixture are still there
    // for its requests.
    page_.reset();
    RoleWizardTest::TearDown();
  }
  std::unique_ptr<RoleProfileWizardPage> page_;
  QList<bool> exits_;
};

// An upload that ends while the owner types must update the picture without rebuilding the step.
// Focus, caret, text and the field object itself are checked, since a rebuilt step could restore
// the text and still lose the rest.
TEST_F(RoleWizardPageTest, TypingKeepsFocusAndCaretWhileAnUploadLands) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  RoleWizardSeams seams;
  // Replaces the file and crop dialogs: a valid 8-pixel image is returned at once, so the upload
  // starts without user input.
  seams.pickImage = [](QString) -> QCoro::Task<std::optional<AppCroppedImage>> { co_return AppCroppedImage{test::pngBytes(Qt::red, 8), "logo.png"}; };
  RoleProfileWizardPage* page = open(*s, {}, seams);
  auto* name = page->findChild<AppTextField*>("roleWizardName");
  ASSERT_TRUE(name);
  name->lineEdit()->setFocus();
  test::typeText(name->lineEdit(), QStringLiteral("کلین"));
  // The delay keeps the upload in flight while the last letters are typed. Without it the answer
  // might land before or after the typing, and the test would prove nothing.
  backend().addFault(be::FaultRule{.method = "POST", .path = "/api/PictureUpload", .delayMs = 300});
  page->pickImage();
  test::typeText(name->lineEdit(), QStringLiteral("یک"));
  ASSERT_TRUE(waitUntil([&] { return page->model().form().pictureId.has_value(); }));
  EXPECT_EQ(QApplication::focusWidget(), name->lineEdit()) << "the step was not rebuilt";
  // Four letters were typed before the upload and two during it, so the caret belongs at 6. A text
  // set anew from the model could move it.
  EXPECT_EQ(name->lineEdit()->cursorPosition(), 6);
  EXPECT_EQ(page->model().form().name, QStringLiteral("کلینیک"));
  EXPECT_EQ(page->findChild<AppTextField*>("roleWizardName"), name);
}

// Two rules for the logo: step 0 cannot be left while it uploads, and a failed upload takes back
// the picked image so that the page does not show a logo that was never stored.
TEST_F(RoleWizardPageTest, AnUploadHoldsStepZeroAndAFailedOneDropsThePickedLogo) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  RoleWizardSeams seams;
  seams.pickImage = [](QString) -> QCoro::Task<std::optional<AppCroppedImage>> { co_return AppCroppedImage{test::pngBytes(Qt::blue, 8), "logo.png"}; };
  RoleProfileWizardPage* page = open(*s, {}, seams);
  page->model().editForm().name = QStringLiteral("کلینیک");
  page->model().editForm().phone = QStringLiteral("09120000000");
  backend().addFault(be::FaultRule{.method = "POST", .path = "/api/PictureUpload", .status = 500, .body = QByteArray("{}"), .delayMs = 200});
  page->pickImage();
  // The flag must be set as soon as pickImage() returns; the next line depends on it to be
  // stopped.
  ASSERT_TRUE(page->model().form().uploading);
  page->next();
  EXPECT_EQ(page->model().step(), 0);
  EXPECT_EQ(page->model().error(), QStringLiteral("کمی صبر کنید تا آپلود تصویر تمام شود."));
  ASSERT_TRUE(waitUntil([&] { return !page->model().form().uploading; }));
  EXPECT_FALSE(page->model().pickedBytes().has_value()) << "the failed logo is dropped";
  EXPECT_FALSE(page->model().form().pictureId.has_value());
  // The picture is optional, so after the failure the same press that was held before goes through
  // with name and phone alone.
  page->next();
  EXPECT_EQ(page->model().step(), 1);
}

// The same focus rule on step 1, where choosing a state starts a look-up of its cities. The
// address field must survive the arrival of that list while the city picker becomes usable.
TEST_F(RoleWizardPageTest, TypingTheAddressKeepsFocusWhileTheCityListLands) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  RoleWizardSeams seams;
  seams.pickOption = [](QString, QList<CompanionLookupOption> items, std::optional<CompanionLookupOption>)
      -> QCoro::Task<std::optional<CompanionLookupOption>> { co_return items.value(0, CompanionLookupOption(0, {})); };
  RoleProfileWizardPage* page = open(*s, {.step = 1}, seams);
  auto* address = page->findChild<AppTextField*>("roleWizardAddress");
  ASSERT_TRUE(address);
  backend().addFault(be::FaultRule{.method = "GET", .path = "/api/Common/City", .delayMs = 300});
  page->pickState();
  // The address is typed in the field's editor() and not in lineEdit(), so focus has to be set and
  // checked on that widget.
  address->editor()->setFocus();
  test::typeText(address->editor(), QStringLiteral("خیابان"));
  ASSERT_TRUE(waitUntil([&] { return !page->model().citiesLoading(); }));
  EXPECT_EQ(QApplication::focusWidget(), address->editor());
  EXPECT_EQ(page->model().form().address, QStringLiteral("خیابان"));
  EXPECT_TRUE(page->findChild<AppPickerField*>("roleWizardCity")->isEnabled());
}

// A failed read and a city without neighbourhoods must stay apart: the latter means the whole
// city, the former must leave the zones as they are.
TEST_F(RoleWizardPageTest, AFailedNeighbourhoodReadChangesNoZone) {
  signInAs(QStringLiteral("coach"));
  auto s = session(coachPanel());
  runTask(s->load());
  RoleWizardSeams seams;
  // The zone picker with the checked read, as the page gives it, for a city picked at once.
  seams.pickZone = [s = s.get()](std::optional<ServiceZoneCity>) -> QCoro::Task<std::optional<ServiceZonePick>> {
    // Taken into the coroutine before it suspends, so the repository stays alive across the read
    // and nothing needs the session afterwards.
    std::shared_ptr<RoleRepository> repository = s->repository();
    // The checked read throws when the request fails, so the lines below are not reached. A read
    // that returned an empty list instead would make the next step add the whole city.
    const QList<CompanionLookupOption> rows = co_await repository->loadNeighborhoodsChecked(101);
    ServiceZonePick pick{{101, "تهران", 1, "تهران"}, {}};
    if (rows.isEmpty()) pick.rows.append(std::nullopt);
    co_return pick;
  };
  RoleProfileWizardPage* page = open(*s, {.edit = true, .step = 2}, seams);
  const QList<RoleZone> before = page->model().form().zones;
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Neighborhood", 503, QJsonObject{{"isSuccess", false}}));
  runTask(page->addZone());
  EXPECT_EQ(page->model().form().zones, before) << "not the whole city in place of its neighbourhoods";
  EXPECT_FALSE(page->model().form().zonesChanged);
}

// Visits each step and requires that whatever looks like a control can be reached with Tab. The
// form is completed first, because goTo() would otherwise stop at a step that does not validate.
TEST_F(RoleWizardPageTest, EveryControlOfEveryStepTakesTheKeyboardFocus) {
  signInAs(QStringLiteral("clinic"));
  auto s = session(clinicPanel());
  runTask(s->load());
  RoleProfileWizardPage* page = open(*s, {.edit = true}, {});
  page->model().editForm().atHome = true;
  page->model().editForm().latitude = 35.7;
  page->model().editForm().longitude = 51.4;
  page->model().editForm().address = QStringLiteral("ولیعصر");
  for (int step = 0; step < kRoleWizardSteps; ++step) {
    page->model().goTo(step);
    ASSERT_EQ(page->model().step(), step) << page->model().error().value_or("").toStdString();
    // Fetched anew for each step, since the body belongs to the step being shown.
    QWidget* body = page->wizard()->body();
    ASSERT_TRUE(body);
    int controls = 0;
    for (QWidget* w : body->findChildren<QWidget*>()) {
      const bool control = qobject_cast<AppChoiceChip*>(w) || qobject_cast<AppPickerField*>(w) || qobject_cast<AppIconButton*>(w) ||
                           qobject_cast<AppButton*>(w) || qobject_cast<AppSwitch*>(w) || qobject_cast<QLineEdit*>(w);
      if (!control || !w->isEnabled()) continue;
      ++controls;
      bool focusable = w->focusPolicy() & Qt::TabFocus;
      // Some controls are wrappers whose inner widget takes the focus, such as a field around its
      // editor. It is enough that the control itself or one widget inside it accepts Tab.
      for (QWidget* inner : w->findChildren<QWidget*>()) focusable = focusable || (inner->focusPolicy() & Qt::TabFocus);
      EXPECT_TRUE(focusable) << "step " << step << " " << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    // Guards the loop itself: a step in which no control was found would otherwise pass without
    // having checked anything.
    EXPECT_GT(controls, 0) << step;
  }
}

// On the review step next() saves, and the page exits with true once the save is done. On the
// first step back() exits at once with false. The caller tells a finished wizard from an abandoned
// one by this value.
TEST_F(RoleWizardPageTest, BackOnTheFirstStepLeavesWithFalseAndASaveWithTrue) {
  signInAs(QStringLiteral("groomer"));
  auto s = session(groomerPanel());
  runTask(s->load());
  RoleProfileWizardPage* page = open(*s, {.edit = true, .step = 4}, {.confirm = [](QString, QString, QString) { return agree(); }});
  page->next();
  ASSERT_TRUE(waitUntil([&] { return !exits_.isEmpty(); }));
  EXPECT_EQ(exits_, QList<bool>{true});
  auto fresh = session(groomerPanel());
  RoleProfileWizardPage* other = open(*fresh, {}, {});
  other->back();
  // exits_ is not cleared between the two pages, so the list also shows that the first page
  // reported its exit once.
  EXPECT_EQ(exits_, (QList<bool>{true, false}));
}

// --- The zone picker over the checked read ------------------------------------------------------

class ZonePickerPathTest : public RoleWizardTest {
 protected:
  // Sets up a bare window with an overlay host in place of the page, so that the real picker
  // sheets can be tapped one after the other.
  void SetUp() override {
    RoleWizardTest::SetUp();
    // Sheets then open and close without waiting for animations. The clock is a shared instance,
    // so TearDown must set it back to Live or later tests would run with it.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(720, 800);
    // The window is the parent and deletes the host with itself, so the plain pointer must not be
    // used after window_.reset().
    host_ = new WindowOverlayHost(window_.get());
    window_->show();
    signInAs(QStringLiteral("coach"));
    repository_ = RoleRepository::create(coachPanel(), http());
  }
  void TearDown() override {
    window_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
    RoleWizardTest::TearDown();
  }
  // The next picker sheet after `before`.
  AppPickerSheet* nextSheet(AppPickerSheet* before) {
    // Polls until the top layer holds a sheet other than the previous one. Comparing with `before`
    // is needed because the old sheet can still be on top while the next list is being read.
    AppPickerSheet* found = nullptr;
    waitUntil([&] {
      QWidget* layer = host_->topLayer();
      found = layer ? layer->findChild<AppPickerSheet*>() : nullptr;
      return found && found != before;
    });
    return found;
  }
  QCoro::Task<std::optional<ServiceZonePick>> pick(std::optional<ServiceZoneCity> city, QSet<int> chosen) {
    // Each look-up below holds its own share of the repository, so it lives as long as the picker
    // may call it, even after this function has returned.
    std::shared_ptr<RoleRepository> r = repository_;
    ZoneLookup cities = [r](int id) { return r->loadCities(id); };
    ZoneLookup neighborhoods = [r](int id) { return r->loadNeighborhoodsChecked(id); };
    ZoneStatesLookup states = [r]() { return r->loadStates(); };
    // Gives the same preselection for whichever city is asked about; the tests here choose one
    // city at a time.
    std::function<QSet<int>(int)> selected = [chosen](int) { return chosen; };
    return pickServiceZone(window_.get(), std::move(city), std::move(cities), std::move(neighborhoods), std::move(states), std::move(selected));
  }
  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
  std::shared_ptr<RoleRepository> repository_;
};

TEST_F(ZonePickerPathTest, ProvinceCityThenNeighbourhoodsWithThoseChosenPreselected) {
  // A QCoro task starts running when it is created, up to its first wait. The sheets can thus be
  // tapped below while the result is collected at the end.
  auto picked = pick(std::nullopt, {1002});
  AppPickerSheet* states = nextSheet(nullptr);
  ASSERT_TRUE(states);
  states->tapShown(0);  // تهران
  AppPickerSheet* cities = nextSheet(states);
  ASSERT_TRUE(cities);
  cities->tapShown(0);  // the city تهران
  AppPickerSheet* places = nextSheet(cities);
  ASSERT_TRUE(places && places->confirmButton());
  EXPECT_EQ(places->chosenIds(), QList<qint64>{1002}) << "the zones already chosen in that city";
  places->tapShown(0);  // ونک
  test::tap(places->confirmButton());
  const std::optional<ServiceZonePick> result = runTask(std::move(picked));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->city.cityId, 101);
  EXPECT_EQ(result->city.stateName, QStringLiteral("تهران"));
  QList<int> ids;
  for (const auto& row : result->rows) ids.append(row ? row->id : 0);
  // 1002 was chosen beforehand and 1001 tapped afterwards, yet 1001 comes first: the result
  // follows the list, not the order of choosing.
  EXPECT_EQ(ids, (QList<int>{1001, 1002})) << "in the list's order";
}

TEST_F(ZonePickerPathTest, NothingChosenIsTheWholeCityAndAFailedReadReachesTheCaller) {
  const ServiceZoneCity tehran{101, QStringLiteral("تهران"), 1, QStringLiteral("تهران")};
  // With the city given, the province and city sheets are skipped and the first sheet is already
  // the one for neighbourhoods.
  auto picked = pick(tehran, {});
  AppPickerSheet* places = nextSheet(nullptr);
  ASSERT_TRUE(places && places->confirmButton());
  test::tap(places->confirmButton());
  const std::optional<ServiceZonePick> whole = runTask(std::move(picked));
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->rows.size(), 1);
  EXPECT_FALSE(whole->rows[0].has_value()) << "the whole city";

  // A city without neighbourhoods needs no picker.
  const std::optional<ServiceZonePick> shahriar = runTask(pick(ServiceZoneCity{102, QStringLiteral("شهریار"), 1, QStringLiteral("تهران")}, {}));
  ASSERT_TRUE(shahriar);
  // This pick ended without a tap, as the city has nothing to choose from. It yields the same
  // empty row as confirming with no choice.
  EXPECT_FALSE(shahriar->rows.value(0).has_value());

  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Neighborhood", 503, QJsonObject{{"isSuccess", false}}));
  bool threw = false;
  try {
    // The exception has to pass through the picker to its caller, which can then leave the zones
    // unchanged. Caught inside, the failure would look like a city without neighbourhoods.
    runTask(pick(tehran, {}));
  } catch (...) {
    threw = true;
  }
  EXPECT_TRUE(threw) << "not the whole city for a read that failed";
}

}  // namespace
}  // namespace brivel
