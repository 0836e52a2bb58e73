/*
 * Checks the rules of the package form as plain data, without a window or a network.
 * rolePackageForm() builds a form from the role, the allowed modes, the prepayment percent, a
 * stored package and the profile's modes; the tests then change its text fields as typing would.
 * submitRolePackage() gives back either a package or a form that carries the marks and the
 * message. The remaining tests read amounts from packages parsed out of JSON and build the list of
 * people from the owner and the staff.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/core/utils/prepay.h"
#include "app/features/role_panel/domain/role_package_form.h"
#include "tests/features/role_panel/role_panel_test_support.h"

namespace brivel {
namespace {

using test::json;

// Keeps the order of the rows, because the order differs by role and is part of what the tests
// compare.
QList<int> rowModes(const RolePackageForm& form) {
  QList<int> out;
  for (const RoleModeRow& row : form.rows) out.append(row.mode->id);
  return out;
}

QList<int> enabledModes(const RolePackageForm& form) {
  QList<int> out;
  for (const RoleModeRow& row : form.rows)
    if (row.enabled) out.append(row.mode->id);
  return out;
}

// Gives a reference into the form's own rows, so a change through it changes the form; it holds
// only while the list of rows stays as it is. A mode without a row throws, which fails the test
// instead of reading past the list.
RoleModeRow& rowOf(RolePackageForm& form, int mode) {
  for (RoleModeRow& row : form.rows)
    if (row.mode->id == mode) return row;
  throw std::logic_error("no row");
}
// Borrows the search above. The row comes back as const, so a check cannot change the form through
// it.
const RoleModeRow& rowOf(const RolePackageForm& form, int mode) { return rowOf(const_cast<RolePackageForm&>(form), mode); }

// A new form with a name, the given rows switched on with their prices, the others off.
RolePackageForm filled(const RolePanelDescriptor& d, QList<std::pair<int, const char*>> prices, double percent = 0) {
  // An empty list of allowed modes gives a row for every mode of the role, so each mode in
  // `prices` finds its row.
  RolePackageForm form = rolePackageForm(d, {}, percent, std::nullopt, {});
  form.name = QStringLiteral("بسته");
  for (RoleModeRow& row : form.rows) {
    // A new form already has rows switched on, 38 when the profile names no mode, so each row is
    // put out first.
    row.enabled = false;
    for (const auto& [mode, price] : prices)
      if (row.mode->id == mode) {
        row.enabled = true;
        row.priceText = QString::fromUtf8(price);
        // A boarding row needs its days to pass the checks. With 10 days and a daily fee of
        // 10,000, a course of 400,000 comes to 500,000.
        if (row.boarding) row.stayText = QStringLiteral("10");
      }
  }
  return form;
}

// The role is needed for parsing because the same mode differs by role: 38 is boarding for the
// coach and an in-person visit for the clinic.
RolePackage package(const RolePanelDescriptor& d, const char* text) { return RolePackage::fromJson(d, json(text)); }

// Sets the rows shown apart from the rows switched on. The allowed modes decide the first, along
// with the modes of the edited package; the second come from the edited package or, for a new one,
// from the profile.
TEST(RolePackageForm, VisibleAndEnabledRowsPerRole) {
  const RolePanelDescriptor& clinic = clinicPanel();
  const RolePanelDescriptor& coach = coachPanel();
  const struct {
    const char* name;
    const RolePanelDescriptor* d;
    // The modes of the service; empty stands for no limit.
    QList<int> allowed;
    // The JSON of the package being edited, or none for a new one.
    std::optional<const char*> edited;
    // The modes set in the profile. When none of them has a row, mode 38 is switched on instead.
    QList<int> profile;
    QList<int> rows;
    QList<int> enabled;
  } cases[] = {
      {"an online service: one online row", &clinic, {37}, std::nullopt, {}, {37}, {37}},
      {"an edited package keeps its online row, clinic order", &clinic, {38, 39}, R"({"id": 4, "types": [{"mode": 37, "price": 9}]})", {},
       {37, 38, 39}, {37}},
      {"an edited package keeps its online row, trainer order", &coach, {38, 39}, R"({"id": 4, "types": [{"mode": 37, "price": 9}]})", {},
       {38, 39, 37}, {37}},
      {"no visible mode in the profile: in person alone", &clinic, {38, 39}, std::nullopt, {37}, {38, 39}, {38}},
      {"no visible mode in the profile: boarding alone", &coach, {38, 39}, std::nullopt, {}, {38, 39}, {38}},
      {"the profile's modes", &coach, {38, 39}, std::nullopt, {39}, {38, 39}, {39}},
      {"no mode allowed: every mode", &clinic, {}, std::nullopt, {38, 39}, {37, 38, 39}, {38, 39}},
      {"a legacy package: every visible row on", &coach, {38, 39}, R"({"id": 5, "price": 300000, "prePaymentPrice": 50000})", {},
       {38, 39}, {38, 39}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RolePackage> edited = c.edited ? std::optional(package(*c.d, *c.edited)) : std::nullopt;
    const RolePackageForm form = rolePackageForm(*c.d, c.allowed, 0, edited, c.profile);
    // The lists are compared in order. With 38 and 39 allowed and 37 stored, the clinic gives 37,
    // 38, 39 and the coach 38, 39, 37.
    EXPECT_EQ(rowModes(form), c.rows);
    EXPECT_EQ(enabledModes(form), c.enabled);
    // Depends on the rows shown, not on those switched on: in the second case only 37 is on, yet
    // three rows are shown, so the form is not online only.
    EXPECT_EQ(form.onlineOnly(), c.rows == QList<int>{37});
  }
  // A legacy package's rows carry its own price and prepayment; its boarding row has no days.
  const RolePackageForm legacy = rolePackageForm(coach, {38, 39}, 0, package(coach, R"({"id": 5, "price": 300000, "prePaymentPrice": 50000})"), {});
  for (const RoleModeRow& row : legacy.rows) {
    EXPECT_EQ(row.priceText, "300,000");
    EXPECT_EQ(row.prepayText, "50,000");
    // Only the boarding row is marked, since the at-home row has no days to miss.
    EXPECT_EQ(row.legacyStay, row.mode->id == 38);
  }
  // A stored boarding row with days, and an at-home course of 8 sessions.
  const RolePackageForm stored = rolePackageForm(coach, {38, 39}, 0,
      package(coach, R"({"id": 6, "types": [{"mode": 38, "price": 0, "dailyPrice": 50000, "stayDays": 30}, {"mode": 39, "price": 1200000, "sessionCount": 8}]})"),
      {});
  // A stored price of 0 becomes an empty field rather than "0", while the daily fee of 50000 is
  // shown grouped.
  EXPECT_EQ(stored.rows.at(0).priceText, "");
  EXPECT_EQ(stored.rows.at(0).dailyText, "50,000");
  EXPECT_EQ(stored.rows.at(0).stayText, "30");
  EXPECT_FALSE(stored.rows.at(0).legacyStay);
  EXPECT_EQ(stored.rows.at(1).sessionsText, "8");
  // The groomer has no rows: one price and a deposit.
  const RolePackageForm groomer = rolePackageForm(groomerPanel(), {}, 0, package(groomerPanel(), R"({"id": 7, "price": 400000, "prePaymentPrice": 0, "petSize": "XXL"})"), {});
  EXPECT_TRUE(groomer.rows.isEmpty());
  EXPECT_EQ(groomer.priceText, "400,000");
  // A deposit of 0 also becomes an empty field, which on submit means that the whole price is paid
  // online.
  EXPECT_EQ(groomer.depositText, "");
  // A size that is not valid is kept in the form, so that submit can refuse it instead of dropping
  // it silently.
  EXPECT_EQ(groomer.sizes, QStringList{"XXL"});
}

// Each case starts from a form that passes, spoils one or two things and looks at the outcome.
// Where two things are wrong, the expected message shows which check comes first.
TEST(RolePackageForm, SubmitChecksInOrder) {
  const RolePanelDescriptor& clinic = clinicPanel();
  const RolePanelDescriptor& coach = coachPanel();
  const RolePanelDescriptor& groomer = groomerPanel();
  // The arguments are the prepayment, the row's total and the percent. The text before it names
  // the mode, because several rows may each have a prepayment.
  const QString over = QStringLiteral("شیوه‌ی «در مرکز»: ") + prepayError(500000, 400000, 10);
  const struct {
    const char* name;
    const RolePanelDescriptor* d;
    std::function<void(RolePackageForm&)> change;
    std::optional<QString> error;  // none: it passes
    // Runs on the form that submit gives back, whether it passed or was refused.
    std::function<void(const RolePackageForm&)> check = nullptr;
  } cases[] = {
      {"an invalid stored size comes first, even while uploading", &clinic,
       [](RolePackageForm& f) {
         // Both faults are set together: the message about sizes shows that they are checked
         // before the upload.
         f.sizes = {"XXL"};
         f.uploading = true;
       },
       kRolePackageBadSizes},
      {"a running upload", &groomer, [](RolePackageForm& f) { f.uploading = true; }, kRolePackageWaitUpload},
      {"no name and no mode", &clinic,
       [](RolePackageForm& f) {
         // A name of spaces counts as missing, since it is trimmed first. For the same reason two
         // spaces and 200 letters still pass the limit of 200 further down.
         f.name = QStringLiteral("   ");
         for (RoleModeRow& r : f.rows) r.enabled = false;
       },
       kRolePackageNoMode,
       [](const RolePackageForm& f) {
         // The message speaks of the mode only, but the name is marked as well: the checks do not
         // stop at the first empty field.
         EXPECT_TRUE(f.nameMissing);
         EXPECT_TRUE(f.modeMissing);
       }},
      {"a chosen row without a price marks only that row", &clinic, [](RolePackageForm& f) { rowOf(f, 39).priceText.clear(); },
       std::nullopt,
       [](const RolePackageForm& f) {
         // An empty price is told by the mark on its row alone, without a message for the whole
         // form.
         EXPECT_FALSE(f.error);
         EXPECT_TRUE(rowOf(f, 39).priceMissing);
         EXPECT_FALSE(rowOf(f, 38).priceMissing);
       }},
      {"boarding without course nor daily fee", &coach, [](RolePackageForm& f) { rowOf(f, 38).priceText.clear(); }, kRolePackageBoardingPrice,
       [](const RolePackageForm& f) { EXPECT_TRUE(rowOf(f, 38).priceMissing); }},
      {"boarding with a daily fee alone passes", &coach,
       [](RolePackageForm& f) {
         rowOf(f, 38).priceText.clear();
         // With the 10 days from filled() this makes 10 × 50,000 = 500,000, so the course has a
         // price though its own fee is empty.
         rowOf(f, 38).dailyText = QStringLiteral("50,000");
       },
       QString()},
      {"a name of 201 characters", &groomer, [](RolePackageForm& f) { f.name = QString(201, QChar(0x0628)); }, kRolePackageNameTooLong},
      {"a name of 200 characters", &groomer, [](RolePackageForm& f) { f.name = QStringLiteral("  ") + QString(200, QChar(0x0628)); }, QString()},
      {"stay days 0", &coach, [](RolePackageForm& f) { rowOf(f, 38).stayText.clear(); }, kRolePackageStayDays,
       [](const RolePackageForm& f) { EXPECT_TRUE(rowOf(f, 38).stayMissing); }},
      {"stay days 366", &coach, [](RolePackageForm& f) { rowOf(f, 38).stayText = QStringLiteral("366"); }, kRolePackageStayDays},
      {"stay days 365", &coach, [](RolePackageForm& f) { rowOf(f, 38).stayText = QStringLiteral("365"); }, QString()},
      {"a prepayment above the row's total names the mode", &clinic, [](RolePackageForm& f) { rowOf(f, 38).prepayText = QStringLiteral("500000"); },
       over},
      {"a prepayment equal to the boarding total passes", &coach,
       [](RolePackageForm& f) {
         rowOf(f, 38).dailyText = QStringLiteral("10000");  // 400,000 + 10 × 10,000
         // This is more than the fee of 400,000 but equals the total of 500,000, so it passes only
         // if the check uses the total.
         rowOf(f, 38).prepayText = QStringLiteral("500,000");
       },
       QString()},
      {"sessions 1001", &coach, [](RolePackageForm& f) { rowOf(f, 39).sessionsText = QStringLiteral("1001"); },
       QStringLiteral("تعداد جلسات در «آموزش در محل» باید بین ۰ تا ۱۰۰۰ باشد.")},
      {"sessions 1000", &coach, [](RolePackageForm& f) { rowOf(f, 39).sessionsText = QStringLiteral("1000"); }, QString()},
      {"the groomer without name and price marks both and says nothing else", &groomer,
       [](RolePackageForm& f) {
         f.name.clear();
         f.priceText.clear();
       },
       std::nullopt,
       [](const RolePackageForm& f) {
         EXPECT_TRUE(f.nameMissing);
         EXPECT_TRUE(f.priceMissing);
         EXPECT_FALSE(f.error);
       }},
      {"the groomer's deposit under the minimum", &groomer, [](RolePackageForm& f) { f.depositText = QStringLiteral("30,000"); },
       prepayError(30000, 400000, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The groomer has no modes and so no rows to fill. The others get rows 38 and 39 with prices
    // and 37 switched off. At 10 percent the least deposit on 400,000 is 40,000, which is why the
    // groomer's 30,000 is refused.
    RolePackageForm form = c.d->modes.isEmpty() ? rolePackageForm(*c.d, {}, 10, std::nullopt, {}) : filled(*c.d, {{38, "400,000"}, {39, "300000"}}, 10);
    form.name = form.name.isEmpty() ? QStringLiteral("بسته") : form.name;
    // The groomer's price stands on the form itself; the other two roles are priced by their rows.
    form.priceText = QStringLiteral("400,000");
    // Comes after the defaults, so that a case can clear the name or the price again.
    c.change(form);
    // The marks and the message are in the form of the outcome, so the checks read that one and
    // not the form passed in.
    const RolePackageSubmit outcome = submitRolePackage(*c.d, form);
    // An empty string stands for a pass and a text for a refusal with that message. Without a
    // value the form is refused too, but the message is left to the case's own check.
    if (c.error && c.error->isEmpty()) {
      EXPECT_TRUE(outcome.package) << (outcome.form.error ? outcome.form.error->toStdString() : "");
    } else {
      EXPECT_FALSE(outcome.package);
      if (c.error) {
        EXPECT_EQ(outcome.form.error.value_or(QString()), *c.error);
      }
    }
    if (c.check) c.check(outcome.form);
  }
}

TEST(RolePackageForm, TheReturnedPackage) {
  const RolePanelDescriptor& clinic = clinicPanel();
  const RolePanelDescriptor& coach = coachPanel();
  // The cheapest row prices the package, the earlier on a tie.
  RolePackageForm tie = filled(clinic, {{37, "300,000"}, {38, "300000"}, {39, "500000"}});
  // Only row 38 has a prepayment. The package's 0 below therefore shows that price and prepayment
  // both come from row 37, the first of the two at 300,000.
  rowOf(tie, 38).prepayText = QStringLiteral("100000");
  // The package is taken straight out of the optional, so the form has to be one that passes.
  RolePackage p = *submitRolePackage(clinic, tie).package;
  EXPECT_EQ(p.types.size(), 3);
  EXPECT_EQ(p.price, 300000);
  EXPECT_EQ(p.prePaymentPrice, 0) << "the online row came first";
  // A new package has the id 0 and is switched on.
  EXPECT_EQ(p.id, 0);
  EXPECT_TRUE(p.active);

  // An online-only package is paid in full in the app, without a prepayment check.
  RolePackageForm online = rolePackageForm(clinic, {37}, 50, std::nullopt, {});
  online.name = QStringLiteral("مشاوره");
  online.rows.first().enabled = false;  // the one row is on whatever the switch said
  online.rows.first().priceText = QStringLiteral("250,000");
  // At 50 percent a deposit of 1 on 250,000 would be far below the minimum. It is not checked here
  // but replaced by the full 250,000.
  online.rows.first().prepayText = QStringLiteral("1");
  p = *submitRolePackage(clinic, online).package;
  ASSERT_EQ(p.types.size(), 1);
  EXPECT_EQ(p.types.first().mode, 37);
  EXPECT_EQ(p.types.first().prePaymentPrice, 250000);
  EXPECT_EQ(p.prePaymentPrice, 250000);

  // A boarding course of fee 0, 30 days of 50,000: its price is the fee, it shows the total.
  RolePackageForm boarding = filled(coach, {{38, ""}, {39, "2,000,000"}});
  rowOf(boarding, 38).dailyText = QStringLiteral("50,000");
  // Takes the place of the 10 days that filled() put in.
  rowOf(boarding, 38).stayText = QStringLiteral("30");
  rowOf(boarding, 39).sessionsText = QStringLiteral("8");
  boarding.sizes = {"M", "S"};
  boarding.note = QStringLiteral("  شامل تمرین  ");
  p = *submitRolePackage(coach, boarding).package;
  ASSERT_EQ(p.types.size(), 2);
  // The package's price is the lowest row price, here the boarding fee of 0. The shown price below
  // is the lowest total instead: 30 × 50,000 = 1,500,000 against 2,000,000.
  EXPECT_EQ(p.price, 0);
  EXPECT_EQ(p.types.at(0).stayDays, 30);
  EXPECT_EQ(p.types.at(0).dailyPrice, 50000);
  EXPECT_EQ(p.types.at(0).boardingTotal(), 1500000);
  EXPECT_EQ(p.types.at(1).sessionCount, 8);
  // The days belong to the boarding row; the at-home row leaves them out rather than sending 0.
  EXPECT_FALSE(p.types.at(1).stayDays);
  EXPECT_EQ(p.shownPrice(), 1500000);
  // The sizes were picked as M, S and leave in the order of size.
  EXPECT_EQ(p.petSizes, "S,M");
  EXPECT_EQ(p.description, "شامل تمرین");
  EXPECT_EQ(RolePackageRow::fromJson(coach, p.types.at(0).toJson()).boardingTotal(), 1500000) << "the wire body is as written";

  // Picture fields leave with a picture id only; the edited package's id and switch stay.
  const RolePanelDescriptor& groomer = groomerPanel();
  // The stored package is switched off and has a picture address but no picture id.
  RolePackageForm edit = rolePackageForm(groomer, {}, 0, package(groomer, R"({"id": 9, "name": "a", "price": 5, "active": false, "picture": "/p.png"})"), {});
  edit.pictureBytes = QByteArray("png");
  p = *submitRolePackage(groomer, edit).package;
  EXPECT_EQ(p.id, 9);
  EXPECT_FALSE(p.active);
  // Without an id the address and the bytes are held back too, so the package does not speak of a
  // picture that has no id.
  EXPECT_FALSE(p.pictureId);
  EXPECT_FALSE(p.pictureUrl);
  EXPECT_FALSE(p.pictureBytes);
  edit.pictureId = 77;
  p = *submitRolePackage(groomer, edit).package;
  EXPECT_EQ(p.pictureId, 77);
  ASSERT_TRUE(p.pictureUrl);
  // Only the end is compared, so the address may have a host put before it.
  EXPECT_TRUE(p.pictureUrl->endsWith("/p.png"));
  EXPECT_EQ(p.pictureBytes, QByteArray("png"));
  EXPECT_EQ(p.prePaymentPrice, 0) << "an empty deposit: paid in full online";
}

TEST(RolePackageForm, RowAndPackageGetters) {
  const RolePanelDescriptor& coach = coachPanel();
  const RolePanelDescriptor& clinic = clinicPanel();
  const RolePackageRow boarding = RolePackageRow::fromJson(coach, json(R"({"mode": 38, "price": 100000, "prePaymentPrice": 60000, "stayDays": 3, "dailyPrice": 50000})"));
  // The fee and the days together: 100,000 + 3 × 50,000 = 250,000.
  EXPECT_EQ(boarding.boardingTotal(), 250000);
  EXPECT_EQ(boarding.boardingOnline(), 60000);
  const RolePackageRow atHome = RolePackageRow::fromJson(coach, json(R"({"mode": 39, "price": 400000, "prePaymentPrice": 400000})"));
  EXPECT_EQ(atHome.onlineAmount(), 400000);
  // The prepayment equals the price, so nothing is left to pay in person; the next row leaves
  // 400,000 − 100,000 = 300,000.
  EXPECT_EQ(atHome.payAtVenue(), 0);
  const RolePackageRow venue = RolePackageRow::fromJson(clinic, json(R"({"mode": 38, "price": 400000, "prePaymentPrice": 100000})"));
  EXPECT_EQ(venue.onlineAmount(), 100000);
  EXPECT_EQ(venue.payAtVenue(), 300000);
  EXPECT_EQ(venue.total(), 400000) << "a clinic's in-person row has no boarding";

  // Shown price: the lowest row total; the package price without rows.
  EXPECT_EQ(package(coach, R"({"price": 0, "types": [{"mode": 38, "price": 0, "dailyPrice": 50000, "stayDays": 30}, {"mode": 39, "price": 1600000}]})").shownPrice(),
            1500000);
  // The rows of 700 and 500 give 500; the package's own price of 0 is not used while there are
  // rows.
  EXPECT_EQ(package(clinic, R"({"price": 0, "types": [{"mode": 38, "price": 700}, {"mode": 39, "price": 500}]})").shownPrice(), 500);
  EXPECT_EQ(package(clinic, R"({"price": 300000})").shownPrice(), 300000);
  // The first package has a price of 0 but comes to 30 × 50,000 = 1,500,000, so the second, at
  // 1,200,000, is the cheaper one.
  const RoleService service = RoleService::fromJson(coach, json(R"({"packages": [{"price": 0, "types": [{"mode": 38, "dailyPrice": 50000, "stayDays": 30}]},
      {"price": 1200000, "types": [{"mode": 39, "price": 1200000}]}]})"));
  EXPECT_EQ(service.minPrice(), 1200000) << "the boarding course's 0 is not its price";

  // The groomer's deposit needs a fix below 12.5 %.
  const RolePanelDescriptor& groomer = groomerPanel();
  // 12.5 percent of 400,000 is 50,000. So 40,000 is too low and exactly 50,000 is enough, while 0
  // and the full price both mean that everything is paid online and need no fix.
  EXPECT_TRUE(package(groomer, R"({"price": 400000, "prePaymentPrice": 40000})").needsPrepayFix(12.5));
  EXPECT_FALSE(package(groomer, R"({"price": 400000, "prePaymentPrice": 50000})").needsPrepayFix(12.5));
  EXPECT_FALSE(package(groomer, R"({"price": 400000, "prePaymentPrice": 0})").needsPrepayFix(12.5));
  EXPECT_FALSE(package(groomer, R"({"price": 400000, "prePaymentPrice": 400000})").needsPrepayFix(12.5));
}

TEST(RolePackageForm, PeopleFromTheOwnerAndTheStaff) {
  // One row for each rule: the first is the owner again, the second is kept, the third has not
  // accepted and the fourth is switched off.
  const QList<RoleStaff> staff = {
      RoleStaff::fromJson(json(R"({"id": 1, "userId": 10, "fullName": "مالک دوباره", "active": true, "userAccept": true})")),
      RoleStaff::fromJson(json(R"({"id": 2, "userId": 20, "fullName": "سارا", "mobile": "0912", "active": true, "userAccept": true})")),
      RoleStaff::fromJson(json(R"({"id": 3, "userId": 30, "fullName": "بی‌پاسخ", "active": true})")),
      RoleStaff::fromJson(json(R"({"id": 4, "userId": 40, "fullName": "خاموش", "active": false, "userAccept": true})")),
  };
  // The last name is the text "null", not a missing value, and must not show up in the name.
  const QJsonObject user = json(R"({"id": 10, "firstName": "نگار", "lastName": "null", "mobile": "0935"})");
  // In the order of rolePanels(), because the loop pairs the two lists by index.
  const QStringList owners = {QStringLiteral("مالک کلینیک"), QStringLiteral("مالک مربی"), QStringLiteral("مالک آرایشگاه")};
  for (qsizetype i = 0; i < rolePanels().size(); ++i) {
    const QList<WizardPerson> people = peopleFrom(*rolePanels().at(i), user, staff);
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people.at(0).id, 10);
    EXPECT_EQ(people.at(0).roleLabel, owners.at(i));
    EXPECT_EQ(people.at(0).name, "نگار");
    // A person is known by the user id 20, not by the id 2 of the staff row.
    EXPECT_EQ(people.at(1).id, 20);
    EXPECT_EQ(people.at(1).roleLabel, "پرسنل");
  }
  // With no owner to match, the staff row of user 10 is no longer a repeat, so users 10 and 20 are
  // both listed.
  EXPECT_EQ(peopleFrom(groomerPanel(), QJsonObject(), staff).size(), 2) << "without an owner id only the staff";
}

}  // namespace
}  // namespace brivel
