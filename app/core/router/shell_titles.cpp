// The titles that the shells show for their locations: the first row that applies wins, the
// last text serves every other location. Locations compare without regard to letter case.
#include "app/core/router/app_router.h"

#include <QList>

namespace brivel {

namespace {

// Is compares the whole location, Starts its beginning, and StartsEnds both its beginning and its
// end.
enum class Test { Is, Starts, StartsEnds };

struct TitleRow {
  Test test;
  QString key;
  QString title;
  // Read only for StartsEnds; the other tests ignore it, so their rows leave it out.
  QString end = {};
};

// Returns at the first hit, so a row with a narrow key must stand before a wider one that also
// covers the location. With no hit, or no rows, the fallback is returned.
QString firstTitle(const QList<TitleRow>& rows, const QString& fallback, const QString& location) {
  for (const TitleRow& row : rows) {
    bool hit = false;
    switch (row.test) {
      case Test::Is: hit = sameLocation(location, row.key); break;
      case Test::Starts: hit = location.startsWith(row.key, Qt::CaseInsensitive); break;
      case Test::StartsEnds:
        // What lies between the two parts is not looked at: "/companion/services/12/edit" hits
        // whatever the id is.
        hit = location.startsWith(row.key, Qt::CaseInsensitive) && location.endsWith(row.end, Qt::CaseInsensitive);
        break;
    }
    if (hit) return row.title;
  }
  return fallback;
}

// The clinic, trainer and groomer shells share one table over their root; a row names the
// shells it applies to.
enum Panel { Clinic = 1, Coach = 2, Groomer = 4, All = Clinic | Coach | Groomer };

// Tries the shared rows that apply to `panel`, then the profile pages, and gives `dashboard` for
// the rest. The root, the profile text and the dashboard text are parameters because they differ
// between the three shells.
QString panelTitle(Panel panel, const QString& root, const QString& profile, const QString& dashboard, const QString& location) {
  struct PanelRow {
    // A set of Panel bits. Clinic | Coach is 3, so it passes for Coach (3 & 2 = 2) and fails for
    // Groomer (3 & 4 = 0).
    int panels;
    // The part after the root, with its leading slash; root "/coach" and suffix "/team" make
    // "/coach/team". It is read as Latin-1, so it must stay within that character set.
    const char* suffix;
    QString title;
  };
  // Built once and shared by all three shells, so nothing that depends on the root or the panel
  // may be stored here.
  static const QList<PanelRow> rows = {
      {All, "/services/wizard", QStringLiteral("افزودن خدمت")},
      {All, "/reserves", QStringLiteral("مدیریت رزروها")},
      {Clinic, "/prescription", QStringLiteral("نسخه\u200cی پزشک")},
      {Clinic | Coach, "/chat", QStringLiteral("گفتگوی مشاوره")},
      {Clinic | Coach, "/call", QStringLiteral("تماس صوتی مشاوره")},
      {All, "/services", QStringLiteral("خدمات و قیمت\u200cها")},
      {Clinic | Coach, "/online", QStringLiteral("مشاوره آنلاین")},
      {All, "/schedule", QStringLiteral("ساعت کاری")},
      {All, "/zones", QStringLiteral("محدوده خدمت")},
      {Groomer, "/portfolio", QStringLiteral("نمونهکارها")},
      {All, "/team", QStringLiteral("پرسنل")},
      {All, "/reviews", QStringLiteral("نظرات مشتری\u200cها")},
      {All, "/rebates", QStringLiteral("کدهای تخفیف")},
      {All, "/finance", QStringLiteral("مالی و درآمد")},
      {All, "/more", QStringLiteral("بیشتر")},
  };
  for (const PanelRow& row : rows)
    if ((row.panels & panel) && sameLocation(location, root + QLatin1String(row.suffix))) return row.title;
  // Both routes show the same text. The comparison takes the whole location, so
  // "/clinic/services/wizard" is not caught by "/wizard" here.
  if (sameLocation(location, root + QStringLiteral("/profile")) || sameLocation(location, root + QStringLiteral("/wizard"))) return profile;
  // Reached by the root itself, by unlisted subpages and by pages whose row excludes this panel:
  // "/groomer/chat" gets the groomer's dashboard title.
  return dashboard;
}

}  // namespace

// Titles for the shop's locations, which have no common root, so each key is a full path. The Is
// rows do not cover subpages: "/products/import/5" passes over "/products" and "/products/import"
// and hits the Starts row at the end, while "/products/7" gets the fallback.
QString AppRouter::titleFor(const QString& location) {
  static const QList<TitleRow> rows = {
      {Test::Is, QStringLiteral("/dashboard"), QStringLiteral("داشبورد مدیریت فروشگاه")},
      {Test::Is, QStringLiteral("/more"), QStringLiteral("بیشتر")},
      {Test::Is, QStringLiteral("/store"), QStringLiteral("تنظیمات فروشگاه")},
      {Test::Is, QStringLiteral("/store/wizard"), QStringLiteral("مشخصات فروشگاه")},
      {Test::Is, QStringLiteral("/products"), QStringLiteral("مدیریت محصولات")},
      {Test::Is, QStringLiteral("/products/import"), QStringLiteral("افزودن هوشمند از بریول")},
      {Test::Is, QStringLiteral("/products/missing"), QStringLiteral("محصولات ثبت\u200cنشده")},
      {Test::Is, QStringLiteral("/catalog"), QStringLiteral("افزودن محصول")},
      {Test::Is, QStringLiteral("/orders"), QStringLiteral("مدیریت سفارشات")},
      {Test::Is, QStringLiteral("/store-comments"), QStringLiteral("نظرات کاربران")},
      {Test::Is, QStringLiteral("/delivery"), QStringLiteral("روش\u200cهای ارسال")},
      {Test::Is, QStringLiteral("/working-hours"), QStringLiteral("ساعت کاری اکسپرس")},
      {Test::Is, QStringLiteral("/discounts"), QStringLiteral("تخفیف\u200cها")},
      {Test::Is, QStringLiteral("/finance"), QStringLiteral("مالی و تسویه")},
      {Test::Is, QStringLiteral("/support"), QStringLiteral("پشتیبانی")},
      {Test::Starts, QStringLiteral("/products/import/"), QStringLiteral("بازبینی تطبیق محصولات")},
  };
  return firstTitle(rows, QStringLiteral("داشبورد فروشگاه"), location);
}

// "/staff" has no row and takes the fallback, as does a deeper path such as "/staff/reserves/4".
QString AppRouter::staffTitle(const QString& location) {
  static const QList<TitleRow> rows = {
      {Test::Is, QStringLiteral("/staff/reserves"), QStringLiteral("رزروهای من")},
      {Test::Is, QStringLiteral("/staff/online"), QStringLiteral("مشاوره\u200cی آنلاین")},
      {Test::Is, QStringLiteral("/staff/more"), QStringLiteral("بیشتر")},
  };
  return firstTitle(rows, QStringLiteral("اپراتور مراکز"), location);
}

// All rows compare whole locations with distinct keys, so their order does not affect the result.
// "/pansion" itself takes the fallback.
QString AppRouter::pansionTitle(const QString& location) {
  static const QList<TitleRow> rows = {
      {Test::Is, QStringLiteral("/pansion/reserves"), QStringLiteral("رزروهای پانسیون")},
      {Test::Is, QStringLiteral("/pansion/finance"), QStringLiteral("مالی پانسیون")},
      {Test::Is, QStringLiteral("/pansion/comments"), QStringLiteral("نظرات پانسیون")},
      {Test::Is, QStringLiteral("/pansion/rebates"), QStringLiteral("کدهای تخفیف")},
      {Test::Is, QStringLiteral("/pansion/wizard"), QStringLiteral("مشخصات پانسیون")},
  };
  return firstTitle(rows, QStringLiteral("پانسیون\u200cها"), location);
}

// The slash that ends the Starts keys keeps "/school/courses/" and "/school/course/" apart and
// demands something below them: "/school/courses/7" hits the first row, while "/school/courses"
// without the slash gets the fallback.
QString AppRouter::schoolTitle(const QString& location) {
  static const QList<TitleRow> rows = {
      {Test::Starts, QStringLiteral("/school/courses/"), QStringLiteral("مدیریت دوره")},
      {Test::Starts, QStringLiteral("/school/course/"), QStringLiteral("جزئیات دوره")},
      {Test::Starts, QStringLiteral("/school/detail/"), QStringLiteral("مدرسه")},
      {Test::Is, QStringLiteral("/school/reserves"), QStringLiteral("ثبت\u200cنام\u200cهای مدرسه")},
      {Test::Is, QStringLiteral("/school/finance"), QStringLiteral("مالی مدرسه")},
      {Test::Is, QStringLiteral("/school/rebates"), QStringLiteral("کدهای تخفیف")},
      {Test::Is, QStringLiteral("/school/wizard"), QStringLiteral("مشخصات مدرسه")},
  };
  return firstTitle(rows, QStringLiteral("مدرسه\u200cها"), location);
}

// The edit route carries an id in its middle, so it needs StartsEnds. "/companion/services/12"
// without "/edit" matches no row and shows the fallback; a title for it would need a row of its
// own.
QString AppRouter::companionTitle(const QString& location) {
  static const QList<TitleRow> rows = {
      {Test::Is, QStringLiteral("/companion/services/new"), QStringLiteral("افزودن خدمت")},
      {Test::StartsEnds, QStringLiteral("/companion/services/"), QStringLiteral("ویرایش خدمت"), QStringLiteral("/edit")},
      {Test::Is, QStringLiteral("/companion/reserves"), QStringLiteral("مدیریت رزروها")},
      {Test::Is, QStringLiteral("/companion/services"), QStringLiteral("مدیریت خدمات")},
      {Test::Is, QStringLiteral("/companion/packages"), QStringLiteral("پکیج\u200cهای خدماتی")},
      {Test::Is, QStringLiteral("/companion/team"), QStringLiteral("تیم مرکز")},
      {Test::Is, QStringLiteral("/companion/comments"), QStringLiteral("نظرات کاربران")},
      {Test::Is, QStringLiteral("/companion/finance"), QStringLiteral("مالی و تسویه")},
      {Test::Is, QStringLiteral("/companion/more"), QStringLiteral("بیشتر")},
      {Test::Is, QStringLiteral("/companion/settings"), QStringLiteral("تنظیمات مرکز")},
  };
  return firstTitle(rows, QStringLiteral("داشبورد مرکز"), location);
}

// Whole-location rows only; "/operator" and pages below the listed ones take the fallback.
QString AppRouter::operatorTitle(const QString& location) {
  static const QList<TitleRow> rows = {
      {Test::Is, QStringLiteral("/operator/reserves"), QStringLiteral("رزروها")},
      {Test::Is, QStringLiteral("/operator/records"), QStringLiteral("پرونده\u200cهای بالینی و پزشکی پت")},
      {Test::Is, QStringLiteral("/operator/consultations"), QStringLiteral("مشاوره آنلاین")},
      {Test::Is, QStringLiteral("/operator/account"), QStringLiteral("حساب من")},
  };
  return firstTitle(rows, QStringLiteral("میز کار نوبت\u200cها و مراجعین"), location);
}

// "/clinic/wizard" and "/clinic/profile" give the third argument, "/clinic" the fourth. Of the
// three shells, this is the one the "/prescription" row applies to.
QString AppRouter::clinicTitle(const QString& location) {
  return panelTitle(Clinic, QStringLiteral("/clinic"), QStringLiteral("مشخصات کلینیک"), QStringLiteral("داشبورد کلینیک"), location);
}

// Shares the "/chat", "/call" and "/online" rows with the clinic, but "/coach/prescription" falls
// through to the dashboard title.
QString AppRouter::coachTitle(const QString& location) {
  return panelTitle(Coach, QStringLiteral("/coach"), QStringLiteral("مشخصات مربی"), QStringLiteral("داشبورد مربی"), location);
}

// "/groomer/portfolio" has a title here alone; the same suffix under the other two roots gives
// their dashboard title.
QString AppRouter::groomerTitle(const QString& location) {
  return panelTitle(Groomer, QStringLiteral("/groomer"), QStringLiteral("مشخصات آرایشگاه"), QStringLiteral("داشبورد آرایشگاه"), location);
}

}  // namespace brivel
