/*
 * Checks three things the shells depend on: the title shown for a location, the shape of the route
 * table, and where back leads. Titles and back targets are computed from a location string alone,
 * so these tests use plain TEST and build no router or view. Title tables go through expectTitles,
 * which takes the function under test as an argument; the back table stores a resolver in each
 * row. The route table is reduced to a count and a list of short strings, so a route added or
 * removed shows up as a changed number.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/core/router/app_router.h"
#include "app/core/router/shell_back.h"
#include "app/routes/app_routes.h"
#include "tests/core/router/router_fixture.h"

namespace brivel {
namespace {

// The title is a QString built from a UTF-16 literal, so the Persian text needs no conversion at
// run time. The location is plain ASCII and can stay a const char*.
struct TitleCase {
  const char* location;
  QString title;
};

// Takes the title function as a std::function of one string, which a static member such as
// AppRouter::titleFor satisfies without an AppRouter object. A non-static member would not
// convert, as it would need an instance to be called on.
void expectTitles(const std::function<QString(const QString&)>& titleOf, std::initializer_list<TitleCase> cases) {
  for (const TitleCase& c : cases) EXPECT_EQ(titleOf(QLatin1String(c.location)), c.title) << c.location;
}

// Longer locations have to win over their prefixes: /products/import/77 has a title of its own,
// not that of /products/import, and /store-comments must not be taken for a child of /store.
// Letter case is ignored, as /Orders shows. An unknown location gets a general shop title, which
// is not the one /dashboard has.
TEST(ShellTitles, SellerShellNamesEachOfItsLocations) {
  expectTitles(&AppRouter::titleFor, {
                                         {"/dashboard", QStringLiteral("داشبورد مدیریت فروشگاه")},
                                         {"/more", QStringLiteral("بیشتر")},
                                         {"/store", QStringLiteral("تنظیمات فروشگاه")},
                                         {"/store/wizard", QStringLiteral("مشخصات فروشگاه")},
                                         {"/products", QStringLiteral("مدیریت محصولات")},
                                         {"/products/import", QStringLiteral("افزودن هوشمند از بریول")},
                                         {"/products/missing", QStringLiteral("محصولات ثبت\u200cنشده")},
                                         {"/products/import/77", QStringLiteral("بازبینی تطبیق محصولات")},
                                         {"/catalog", QStringLiteral("افزودن محصول")},
                                         {"/orders", QStringLiteral("مدیریت سفارشات")},
                                         {"/store-comments", QStringLiteral("نظرات کاربران")},
                                         {"/delivery", QStringLiteral("روش\u200cهای ارسال")},
                                         {"/working-hours", QStringLiteral("ساعت کاری اکسپرس")},
                                         {"/discounts", QStringLiteral("تخفیف\u200cها")},
                                         {"/finance", QStringLiteral("مالی و تسویه")},
                                         {"/support", QStringLiteral("پشتیبانی")},
                                         {"/Orders", QStringLiteral("مدیریت سفارشات")},
                                         {"/products/Import/9", QStringLiteral("بازبینی تطبیق محصولات")},
                                         {"/elsewhere", QStringLiteral("داشبورد فروشگاه")},
                                     });
}

// Each shell has its own title function, so each table is run against the function of its shell.
// The /Staff/More row pins that staffTitle ignores letter case.
TEST(ShellTitles, StaffBoardingSchoolAndOperatorShellsNameTheirLocations) {
  expectTitles(&AppRouter::staffTitle, {
                                           {"/staff", QStringLiteral("اپراتور مراکز")},
                                           {"/staff/reserves", QStringLiteral("رزروهای من")},
                                           {"/staff/online", QStringLiteral("مشاوره\u200cی آنلاین")},
                                           {"/staff/more", QStringLiteral("بیشتر")},
                                           {"/Staff/More", QStringLiteral("بیشتر")},
                                       });
  expectTitles(&AppRouter::pansionTitle, {
                                             {"/pansion", QStringLiteral("پانسیون\u200cها")},
                                             {"/pansion/reserves", QStringLiteral("رزروهای پانسیون")},
                                             {"/pansion/finance", QStringLiteral("مالی پانسیون")},
                                             {"/pansion/comments", QStringLiteral("نظرات پانسیون")},
                                             {"/pansion/rebates", QStringLiteral("کدهای تخفیف")},
                                             {"/pansion/wizard", QStringLiteral("مشخصات پانسیون")},
                                         });
  // /school/courses/3 and /school/course/3 differ by one letter and have different titles,
  // managing a course against viewing its details. The shorter text is a prefix of the longer, so
  // a bare prefix test for "/school/course" placed first would catch both.
  expectTitles(&AppRouter::schoolTitle, {
                                            {"/school", QStringLiteral("مدرسه\u200cها")},
                                            {"/school/courses/3", QStringLiteral("مدیریت دوره")},
                                            {"/school/course/3", QStringLiteral("جزئیات دوره")},
                                            {"/school/detail/3", QStringLiteral("مدرسه")},
                                            {"/school/reserves", QStringLiteral("ثبت\u200cنام\u200cهای مدرسه")},
                                            {"/school/finance", QStringLiteral("مالی مدرسه")},
                                            {"/school/rebates", QStringLiteral("کدهای تخفیف")},
                                            {"/school/wizard", QStringLiteral("مشخصات مدرسه")},
                                        });
  expectTitles(&AppRouter::operatorTitle, {
                                              {"/operator", QStringLiteral("میز کار نوبت\u200cها و مراجعین")},
                                              {"/operator/reserves", QStringLiteral("رزروها")},
                                              {"/operator/records", QStringLiteral("پرونده\u200cهای بالینی و پزشکی پت")},
                                              {"/operator/consultations", QStringLiteral("مشاوره آنلاین")},
                                              {"/operator/account", QStringLiteral("حساب من")},
                                          });
}

// Adding and editing are told apart by the end of the path: services/new gives the adding title,
// services/12/edit the editing one. A bare services/12 matches neither and gets the same title as
// /companion, not the title of the services list, so a prefix test on /companion/services would
// break that row.
TEST(ShellTitles, CentreShellNamesItsLocationsAndTellsAddingFromEditing) {
  expectTitles(&AppRouter::companionTitle, {
                                               {"/companion", QStringLiteral("داشبورد مرکز")},
                                               {"/companion/services/new", QStringLiteral("افزودن خدمت")},
                                               {"/companion/services/12/edit", QStringLiteral("ویرایش خدمت")},
                                               {"/companion/services/12", QStringLiteral("داشبورد مرکز")},
                                               {"/companion/reserves", QStringLiteral("مدیریت رزروها")},
                                               {"/companion/services", QStringLiteral("مدیریت خدمات")},
                                               {"/companion/packages", QStringLiteral("پکیج\u200cهای خدماتی")},
                                               {"/companion/team", QStringLiteral("تیم مرکز")},
                                               {"/companion/comments", QStringLiteral("نظرات کاربران")},
                                               {"/companion/finance", QStringLiteral("مالی و تسویه")},
                                               {"/companion/more", QStringLiteral("بیشتر")},
                                               {"/companion/settings", QStringLiteral("تنظیمات مرکز")},
                                           });
}

// The three functions give many equal titles, but some sections belong to certain roots.
// /clinic/portfolio falls back to the clinic's dashboard title while /groomer/portfolio has its
// own, and /groomer/chat falls back while /clinic/chat and /coach/chat do not. An entry added for
// one root therefore needs checking against the other two. services/wizard must be matched ahead
// of services, and profile and wizard share one title.
TEST(ShellTitles, ClinicTrainerAndGroomerShareOneTableOverTheirRoot) {
  expectTitles(&AppRouter::clinicTitle, {
                                            {"/clinic", QStringLiteral("داشبورد کلینیک")},
                                            {"/clinic/services/wizard", QStringLiteral("افزودن خدمت")},
                                            {"/clinic/reserves", QStringLiteral("مدیریت رزروها")},
                                            {"/clinic/prescription", QStringLiteral("نسخه\u200cی پزشک")},
                                            {"/clinic/chat", QStringLiteral("گفتگوی مشاوره")},
                                            {"/clinic/call", QStringLiteral("تماس صوتی مشاوره")},
                                            {"/clinic/services", QStringLiteral("خدمات و قیمت\u200cها")},
                                            {"/clinic/online", QStringLiteral("مشاوره آنلاین")},
                                            {"/clinic/schedule", QStringLiteral("ساعت کاری")},
                                            {"/clinic/zones", QStringLiteral("محدوده خدمت")},
                                            {"/clinic/team", QStringLiteral("پرسنل")},
                                            {"/clinic/reviews", QStringLiteral("نظرات مشتری\u200cها")},
                                            {"/clinic/rebates", QStringLiteral("کدهای تخفیف")},
                                            {"/clinic/finance", QStringLiteral("مالی و درآمد")},
                                            {"/clinic/more", QStringLiteral("بیشتر")},
                                            {"/clinic/profile", QStringLiteral("مشخصات کلینیک")},
                                            {"/clinic/wizard", QStringLiteral("مشخصات کلینیک")},
                                            {"/clinic/portfolio", QStringLiteral("داشبورد کلینیک")},
                                            {"/CLINIC/RESERVES", QStringLiteral("مدیریت رزروها")},
                                        });
  // The last row passes a clinic location to the coach function and expects the coach's fallback,
  // so the root has to match and not just the section after it.
  expectTitles(&AppRouter::coachTitle, {
                                           {"/coach", QStringLiteral("داشبورد مربی")},
                                           {"/coach/chat", QStringLiteral("گفتگوی مشاوره")},
                                           {"/coach/online", QStringLiteral("مشاوره آنلاین")},
                                           {"/coach/prescription", QStringLiteral("داشبورد مربی")},
                                           {"/coach/wizard", QStringLiteral("مشخصات مربی")},
                                           {"/clinic/reserves", QStringLiteral("داشبورد مربی")},
                                       });
  expectTitles(&AppRouter::groomerTitle, {
                                             {"/groomer", QStringLiteral("داشبورد آرایشگاه")},
                                             {"/groomer/portfolio", QStringLiteral("نمونهکارها")},
                                             {"/groomer/services/wizard", QStringLiteral("افزودن خدمت")},
                                             {"/groomer/chat", QStringLiteral("داشبورد آرایشگاه")},
                                             {"/groomer/profile", QStringLiteral("مشخصات آرایشگاه")},
                                         });
}

// Builds one string per shell from its name and the size of each branch, then compares the list in
// table order. Reordering shells fails the test just as adding a child route does.
TEST(AppRouteTable, HoldsNineteenRoutesAndTenShellsWithTheirChildRoutes) {
  const RouteTable table = appRouteTable();
  int routes = 0;
  QStringList shells;
  for (const RouteEntry& entry : table) {
    // get_if returns null when the entry holds another alternative, which is how a plain top-level
    // route is recognised. The count of 19 thus leaves out the shells and the routes inside them.
    const auto* shell = std::get_if<ShellSpec>(&entry);
    if (!shell) {
      ++routes;
      continue;
    }
    // Sizes are kept per branch, not summed: a driver shell with branches of 1 and 4 routes
    // becomes "driver 1+4", so moving a route between branches changes the string although the
    // total stays 5.
    QStringList sizes;
    for (const auto& branch : shell->branches) sizes.append(QString::number(branch.size()));
    shells.append(shell->name + QLatin1Char(' ') + sizes.join(QLatin1Char('+')));
  }
  EXPECT_EQ(routes, 19);
  // A single number means a shell with one branch. When a child route is added or removed, the
  // number of its shell has to change here too.
  EXPECT_EQ(shells, (QStringList{"staff 4", "seller 16", "boarding 6", "school 8", "groomer 14", "coach 16", "clinic 17",
                                 "centre 12", "operator 5", "driver 1+4"}));
}

// Going back climbs to the nearest parent that is a location in its own right:
// /companion/services/5/edit leads to /companion/services, skipping the bare
// /companion/services/5, and /school/detail/3 leads straight to /school. From the home of a shell,
// back leaves it for /profiles.
TEST(ShellBack, ResolversGiveTheClosestParentOrTheHome) {
  struct Case {
    // std::function lets a row hold either a capturing-free lambda or a plain function such as
    // staffShellBack.
    std::function<QString(const QString&)> resolve;
    const char* location;
    const char* expected;
  };
  // companionShellBack and panelShellBack also take the home of the shell, so these lambdas fix it
  // and leave a function of the location alone. The home decides where the climb ends and which
  // location leads to /profiles.
  const auto companion = [](const QString& l) { return companionShellBack(l, QStringLiteral("/companion")); };
  const auto school = [](const QString& l) { return companionShellBack(l, QStringLiteral("/school")); };
  const auto pansion = [](const QString& l) { return companionShellBack(l, QStringLiteral("/pansion")); };
  const auto clinic = [](const QString& l) { return panelShellBack(l, QStringLiteral("/clinic")); };
  const auto groomer = [](const QString& l) { return panelShellBack(l, QStringLiteral("/groomer")); };
  // The seller locations share no root, so their parents cannot be read off the path. Followed row
  // by row, /store/wizard goes to /store, then /more, then /dashboard, then /profiles, while
  // /orders goes to /dashboard directly. /Pansion shows that the home is recognised in any letter
  // case.
  const Case cases[] = {
      {companion, "/companion/services/5/edit", "/companion/services"},
      {companion, "/companion/services", "/companion"},
      {companion, "/companion", "/profiles"},
      {school, "/school/detail/3", "/school"},
      {school, "/school", "/profiles"},
      {pansion, "/pansion/wizard", "/pansion"},
      {pansion, "/Pansion", "/profiles"},
      {clinic, "/clinic/services/wizard", "/clinic/services"},
      {clinic, "/clinic/services", "/clinic"},
      {clinic, "/clinic", "/profiles"},
      {groomer, "/groomer/team", "/groomer"},
      {staffShellBack, "/staff", "/profiles"},
      {staffShellBack, "/staff/reserves", "/staff"},
      {sellerShellBack, "/catalog", "/products"},
      {sellerShellBack, "/store/wizard", "/store"},
      {sellerShellBack, "/store-comments", "/more"},
      {sellerShellBack, "/discounts", "/more"},
      {sellerShellBack, "/delivery", "/more"},
      {sellerShellBack, "/store", "/more"},
      {sellerShellBack, "/dashboard", "/profiles"},
      {sellerShellBack, "/orders", "/dashboard"},
      {sellerShellBack, "/more", "/dashboard"},
  };
  // No location occurs twice in the table, so printing it is enough to identify the failing row
  // and its resolver.
  for (const Case& c : cases) EXPECT_EQ(c.resolve(QLatin1String(c.location)), QLatin1String(c.expected)) << c.location;
}

}  // namespace
}  // namespace brivel
