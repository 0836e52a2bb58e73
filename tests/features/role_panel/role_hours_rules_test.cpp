// The rules of the services and hours pages without widgets, as tables over the three roles:
// the week's order and check, the picker's start, the addable catalogue entries, the wizard's
// locations and what a service card and package box say.
#include <gtest/gtest.h>

#include "app/core/utils/pet_sizes.h"
#include "app/features/role_panel/domain/role_service_list.h"
#include "app/features/role_panel/domain/role_week.h"
#include "tests/features/role_panel/role_panel_test_support.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace brivel {
namespace {

// Takes the remaining fields from newRoleRange(), so these rows differ only in day and hours.
// Nothing checks the hours here, which lets the tables hold backwards ranges.
RoleTimeRange range(qint64 day, const char* start, const char* end) {
  RoleTimeRange r = newRoleRange(day);
  r.start = QLatin1String(start);
  r.end = QLatin1String(end);
  return r;
}

// Sorts each week, then checks it; the expected message tells which day is reported. Day numbers
// start at 1 for Saturday (شنبه) and run to 7 for Friday (جمعه).
TEST(RoleWeek, TheCheckNamesTheFirstProblemOfTheWeek) {
  const QString endFirst = QStringLiteral(" ساعت پایان باید بعد از شروع باشد.");
  const QString overlap = QStringLiteral(" دو بازه روی هم افتاده‌اند.");
  // Ranges may touch: one ending at 12:00 and one starting at 12:00 pass, while a start at 11:59
  // overlaps. An end must be later than its start within the same day, so 00:00 counts as before
  // 20:00 and fails. In the "end rule first" row, the backwards range on day 4 is reported
  // although day 1 has an overlap from 11:00 to 12:00.
  const struct {
    const char* name;
    QList<RoleTimeRange> week;
    QString message;  // empty: passes
  } cases[] = {
      {"empty week", {}, {}},
      {"touching ranges", {range(1, "09:00", "12:00"), range(1, "12:00", "15:00")}, {}},
      {"same hours on two days", {range(1, "09:00", "18:00"), range(2, "09:00", "18:00")}, {}},
      {"overlap by a minute", {range(3, "09:00", "12:00"), range(3, "11:59", "15:00")}, QStringLiteral("در روز دوشنبه") + overlap},
      {"a second 09:00-18:00", {range(5, "09:00", "18:00"), range(5, "09:00", "18:00")}, QStringLiteral("در روز چهارشنبه") + overlap},
      {"end equals start", {range(2, "10:00", "10:00")}, QStringLiteral("در روز یکشنبه") + endFirst},
      {"ends before it starts", {range(7, "18:00", "09:00")}, QStringLiteral("در روز جمعه") + endFirst},
      {"midnight end refused", {range(6, "20:00", "00:00")}, QStringLiteral("در روز پنج‌شنبه") + endFirst},
      // The end rule runs over the whole week before any overlap.
      {"end rule first", {range(1, "09:00", "12:00"), range(1, "11:00", "13:00"), range(4, "12:00", "11:00")},
       QStringLiteral("در روز سه‌شنبه") + endFirst},
      // A day the back end should never send is named by its number, never looked up out of range.
      {"day 8 backwards", {range(8, "11:00", "10:00")}, QStringLiteral("در روز شماره‌ی ۸") + endFirst},
      {"day 8 overlap", {range(8, "09:00", "11:00"), range(8, "10:00", "12:00")}, QStringLiteral("در روز شماره‌ی ۸") + overlap},
      {"day 0 fine", {range(0, "09:00", "10:00")}, {}},
  };
  for (const auto& c : cases) {
    // The table is const and sortRoleWeek() works in place, so each case is sorted in a copy.
    QList<RoleTimeRange> week = c.week;
    sortRoleWeek(week);
    // A week without problems gives an empty optional, which becomes the empty string of the
    // passing rows.
    EXPECT_EQ(validateRoleWeek(week).value_or(QString()), c.message) << c.name;
  }
  EXPECT_EQ(roleWeekDayName(1), QStringLiteral("شنبه"));
  // Numbers just outside 1 to 7 have no name; the check then falls back to a text with the day's
  // number, as in the day 8 rows above.
  EXPECT_FALSE(roleWeekDayName(8));
  EXPECT_FALSE(roleWeekDayName(0));
}

TEST(RoleWeek, SortMinutesPickerStartAndQuickFill) {
  QList<RoleTimeRange> week{range(3, "14:00", "16:00"), range(1, "15:00", "18:00"), range(8, "09:00", "10:00"), range(3, "09:30", "12:00"),
                            range(1, "09:00", "12:00")};
  sortRoleWeek(week);
  QStringList order;
  for (const RoleTimeRange& r : week) order.append(QString::number(r.weekDayId) + QLatin1Char(' ') + r.start);
  // Ordered by day number first, then by start. The unknown day 8 is kept and ends up last by its
  // number.
  EXPECT_EQ(order, (QStringList{"1 09:00", "1 15:00", "3 09:30", "3 14:00", "8 09:00"}));

  // The two functions differ on an unreadable hour. Both take a bad minute as 0, but a bad hour is
  // 0 for roleClockMinutes() and 9 for rolePickerStart(): "x:15" gives 15 minutes and a picker at
  // 9:15, and an empty text gives 0 and 9:00. Readable text agrees, with 09:30 being 9 * 60 + 30 =
  // 570.
  const struct {
    const char* text;
    int minutes;
    int hour, minute;  // where the picker starts
  } clocks[] = {{"09:30", 570, 9, 30}, {"18:00", 1080, 18, 0}, {"x:15", 15, 9, 15}, {"7", 420, 7, 0}, {"10:y", 600, 10, 0}, {"", 0, 9, 0}};
  for (const auto& c : clocks) {
    EXPECT_EQ(roleClockMinutes(QLatin1String(c.text)), c.minutes) << c.text;
    EXPECT_EQ(rolePickerStart(QLatin1String(c.text)), std::make_pair(c.hour, c.minute)) << c.text;
  }
  EXPECT_EQ(roleClockText(7, 5), QStringLiteral("07:05"));

  // Fills days 1 to 5, Saturday to Wednesday, leaving Thursday and Friday without hours. The
  // result must pass validateRoleWeek() as it comes, without being sorted first.
  const QList<RoleTimeRange> filled = quickFilledRoleWeek();
  ASSERT_EQ(filled.size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(filled[i].weekDayId, i + 1);
    EXPECT_EQ(filled[i].start, QStringLiteral("09:00"));
    EXPECT_EQ(filled[i].end, QStringLiteral("18:00"));
    EXPECT_EQ(filled[i].capacity, 1);
    EXPECT_TRUE(filled[i].active);
  }
  EXPECT_FALSE(validateRoleWeek(filled));
}

TEST(RoleWeek, ServerRangesLoseSecondsAndKeepTheirFlagAndDay) {
  const RoleTimeRange r = RoleTimeRange::fromJson(
      test::json(R"({"weekDayId": 8, "startTime": "08:30:00", "endTime": "12:00:00", "capacity": 0, "active": false})"));
  EXPECT_EQ(r.start, QStringLiteral("08:30"));
  EXPECT_EQ(r.end, QStringLiteral("12:00"));
  // A capacity of 0 from the server is raised to 1, while day 8 is kept as sent, so the check can
  // later name it by number.
  EXPECT_EQ(r.capacity, 1);
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.weekDayId, 8);
  // A missing active key counts as active, unlike the explicit false above.
  EXPECT_TRUE(RoleTimeRange::fromJson(test::json(R"({"weekDayId": 1, "startTime": "09:00", "endTime": "10:00"})")).active);
}

TEST(RoleServiceList, AddableEntriesAreAvailableAndUnused) {
  const RoleService used = RoleService::fromJson(clinicPanel(), test::json(R"({"id": 1, "assistanceId": 11})"));
  // Ids 13 and 10 stay. Entry 11 matches the assistanceId of the used service, not its own id 1;
  // entry 12 is not available and 14 is not active. Entries that omit these flags count as
  // available and active.
  const QList<RoleCatalogItem> catalog{
      RoleCatalogItem::fromJson(test::json(R"({"id": 13, "name": "c"})")),
      RoleCatalogItem::fromJson(test::json(R"({"id": 11, "name": "used"})")),
      RoleCatalogItem::fromJson(test::json(R"({"id": 12, "name": "off", "available": false})")),
      RoleCatalogItem::fromJson(test::json(R"({"id": 14, "name": "inactive", "active": false})")),
      RoleCatalogItem::fromJson(test::json(R"({"id": 10, "name": "a"})")),
  };
  QList<qint64> ids;
  for (const RoleCatalogItem& item : addableRoleItems(catalog, {used})) ids.append(item.id);
  EXPECT_EQ(ids, (QList<qint64>{13, 10})) << "catalogue order kept";
}

TEST(RoleServiceList, WizardLocationsPerRole) {
  // Both services are parsed with the clinic's descriptor and reused for the three roles, so the
  // differences in the table come from the descriptor passed to roleServiceWizardLocation().
  const RoleService plain = RoleService::fromJson(clinicPanel(), test::json(R"({"id": 7, "packages": [{"id": 1, "price": 1}]})"));
  const RoleService online =
      RoleService::fromJson(clinicPanel(), test::json(R"({"id": 8, "packages": [{"id": 1, "price": 1, "types": [{"mode": 37, "price": 1}]}]})"));
  // Clinic and coach locations have an online part: a service with a type of mode 37 adds
  // online=1, and otherwise a trailing & or ? remains. The groomer's location has no such part, so
  // service 8 gives plain id=8 and nothing trails.
  const struct {
    const RolePanelDescriptor* d;
    const char* edit;
    const char* editOnline;
    const char* assistance;
    const char* fresh;
  } cases[] = {
      {&clinicPanel(), "/clinic/services/wizard?id=7&", "/clinic/services/wizard?id=8&online=1", "/clinic/services/wizard?assistance=5&",
       "/clinic/services/wizard?"},
      {&coachPanel(), "/coach/services/wizard?id=7&", "/coach/services/wizard?id=8&online=1", "/coach/services/wizard?assistance=5&",
       "/coach/services/wizard?"},
      {&groomerPanel(), "/groomer/services/wizard?id=7", "/groomer/services/wizard?id=8", "/groomer/services/wizard?assistance=5",
       "/groomer/services/wizard"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roleServiceWizardLocation(*c.d, &plain, std::nullopt), QLatin1String(c.edit)) << test::roleName(*c.d);
    EXPECT_EQ(roleServiceWizardLocation(*c.d, &online, std::nullopt), QLatin1String(c.editOnline)) << test::roleName(*c.d);
    // Without a service, the assistance id goes into the query instead; with neither, the location
    // carries no id at all.
    EXPECT_EQ(roleServiceWizardLocation(*c.d, nullptr, 5), QLatin1String(c.assistance)) << test::roleName(*c.d);
    EXPECT_EQ(roleServiceWizardLocation(*c.d, nullptr, std::nullopt), QLatin1String(c.fresh)) << test::roleName(*c.d);
  }
}

TEST(RoleServiceList, SummaryDeleteQuestionAndPackageLines) {
  const char* withTwo = R"({"id": 1, "assistanceName": "ویزیت", "durationMinutes": 45,
      "packages": [{"id": 1, "name": "a", "price": 300000}, {"id": 2, "name": "b", "price": 250000}]})";
  for (const RolePanelDescriptor* d : rolePanels()) {
    const RoleService two = RoleService::fromJson(*d, test::json(withTwo));
    // Shows the lowest price, 250000 from the second package, not the first one's 300000.
    EXPECT_EQ(roleServiceSummary(two), QStringLiteral("۴۵ دقیقه · از ۲۵۰٬۰۰۰ تومان")) << test::roleName(*d);
    EXPECT_EQ(roleServiceDeleteQuestion(two), QStringLiteral("«ویزیت» با ۲ پکیجش حذف می‌شود. رزروهای قبلی و گزارش مالی پاک نمی‌شوند."));
    const RoleService none = RoleService::fromJson(*d, test::json(R"({"id": 2, "assistanceName": "x", "durationMinutes": 30})"));
    EXPECT_EQ(roleServiceSummary(none), QStringLiteral("۳۰ دقیقه")) << "no price without packages";
    EXPECT_EQ(roleServiceDeleteQuestion(none), QStringLiteral("«x» با ۰ پکیجش حذف می‌شود. رزروهای قبلی و گزارش مالی پاک نمی‌شوند."));
  }
  // A boarding course whose fee is 0 costs its days: that, not the fee, is its price everywhere.
  const RoleService boarding = RoleService::fromJson(coachPanel(), test::json(R"({"id": 3, "durationMinutes": 60, "packages": [
      {"id": 1, "name": "یک‌ماهه", "price": 0, "types": [{"mode": 38, "price": 0, "stayDays": 30, "dailyPrice": 50000}]}]})"));
  // 30 days at 50000 each give 1500000. A plain minimum over the package prices would yield 0 and
  // show the course as free.
  EXPECT_EQ(*boarding.minPrice(), 1500000);
  EXPECT_EQ(roleServiceSummary(boarding), QStringLiteral("۶۰ دقیقه · از ۱٬۵۰۰٬۰۰۰ تومان"));
  EXPECT_EQ(rolePackageBoxPrice(coachPanel(), boarding.packages[0]), QStringLiteral("از ۱٬۵۰۰٬۰۰۰ تومان"));

  // The box's line: sizes then modes (the clinic on one line, the trainer a line per mode), the
  // groomer's sizes alone and its price without "از".
  const char* rows = R"({"id": 1, "name": "p", "price": 200000, "petSizes": ["S", "M"],
      "types": [{"mode": 38, "price": 200000}, {"mode": 39, "price": 300000}]})";
  const RolePackage clinic = RolePackage::fromJson(clinicPanel(), test::json(rows));
  const RolePackage coach = RolePackage::fromJson(coachPanel(), test::json(rows));
  const RolePackage groomer = RolePackage::fromJson(groomerPanel(), test::json(R"({"id": 1, "name": "p", "price": 180000, "petSizes": ["S", "M"]})"));
  EXPECT_TRUE(rolePackageBoxLine(clinicPanel(), clinic).contains(QStringLiteral(" · ")));
  EXPECT_FALSE(rolePackageBoxLine(clinicPanel(), clinic).contains(QLatin1Char('\n')));
  EXPECT_TRUE(rolePackageBoxLine(coachPanel(), coach).contains(QLatin1Char('\n'))) << rolePackageBoxLine(coachPanel(), coach).toStdString();
  EXPECT_EQ(rolePackageBoxLine(groomerPanel(), groomer), petSizesLabel(groomer.petSizes));
  // Backs up the comparison above: if the sizes were lost in parsing, both sides could be empty
  // and still match.
  EXPECT_FALSE(groomer.petSizes.isEmpty());
  EXPECT_EQ(rolePackageBoxPrice(groomerPanel(), groomer), QStringLiteral("۱۸۰٬۰۰۰ تومان"));
  // The package price of 200000 is also the lower of its two mode prices, so "از" (from) tells
  // that another mode can cost more.
  EXPECT_EQ(rolePackageBoxPrice(clinicPanel(), clinic), QStringLiteral("از ۲۰۰٬۰۰۰ تومان"));
}

// Each role's empty page names an example service of its own trade. The groomer gets a button text
// for adding the first service and the clinic an empty one, and the coach has one schedule hint
// more than the other two.
TEST(RoleServiceList, PerRoleTexts) {
  EXPECT_TRUE(roleServicesTexts(clinicPanel()).emptyMessage.contains(QStringLiteral("«ویزیت و معاینه»")));
  EXPECT_TRUE(roleServicesTexts(coachPanel()).emptyMessage.contains(QStringLiteral("«جلسه‌ی آموزش خصوصی»")));
  EXPECT_TRUE(roleServicesTexts(groomerPanel()).emptyMessage.contains(QStringLiteral("«شست‌وشو و کوتاهی»")));
  EXPECT_EQ(roleServicesTexts(groomerPanel()).emptyButton, QStringLiteral("افزودن اولین خدمت"));
  EXPECT_TRUE(roleServicesTexts(clinicPanel()).emptyButton.isEmpty());
  EXPECT_EQ(roleServicesTexts(clinicPanel()).scheduleHints.size(), 1);
  EXPECT_EQ(roleServicesTexts(coachPanel()).scheduleHints.size(), 2) << "the boarding hint";
  EXPECT_EQ(roleServicesTexts(groomerPanel()).scheduleHints.size(), 1);
}

}  // namespace
}  // namespace brivel
