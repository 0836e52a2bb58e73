/*
 * Fetches one school's teaching figures once and shows them as a card. The constructor hides the
 * widget and starts the load, a coroutine that stores the answer and then draws from it. The free
 * functions turn that answer into display text and bar shares, so the wording and rounding stay
 * apart from the widgets. Drawing adds to the layout without clearing it, so it has to run once
 * per widget, after the answer is stored.
 */
#include "app/features/companion/presentation/widgets/school_dashboard_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/school_teaching_repository.h"
#include "app/features/companion/presentation/widgets/school_fill_bar.h"

namespace brivel {
namespace {

// Rounds to one decimal before formatting: 4.25 becomes 42.5, then 43, then 4.3.
QString oneDecimal(double value) { return formatPersianNumber(qRound(value * 10) / 10.0, 1); }

}  // namespace

QList<SchoolDashboardFigure> schoolDashboardFigures(const SchoolDashboard& d) {
  // The positions matter to render(): it colours the first three figures by index and gives index
  // 2, the income, a double share of the width.
  QList<SchoolDashboardFigure> figures{{formatAmountFa(double(d.activeEnrollments)), QStringLiteral("ثبت‌نام فعال")},
                                       {formatAmountFa(double(d.waitingCount)), QStringLiteral("در صف انتظار")},
                                       {formatAmount(d.providerShare), QStringLiteral("درآمد (سهم من)")}};
  if (d.attendancePercent) figures.append({formatAmountFa(*d.attendancePercent) + QStringLiteral("٪"), QStringLiteral("حضور")});
  // With no ratings yet the average means nothing, so a dash stands in for it.
  figures.append({d.rateCount == 0 ? QStringLiteral("—") : oneDecimal(d.rateAvg), QStringLiteral("امتیاز")});
  return figures;
}

QString schoolDashboardEnrolment(const SchoolDashboardCourse& course) {
  if (!course.capacity) return formatAmountFa(double(course.enrolled)) + QStringLiteral(" ثبت‌نام");
  return formatAmountFa(double(course.enrolled)) + QStringLiteral(" از ") + formatAmountFa(double(*course.capacity));
}

// A percent of 45 gives 0.45, and an overfilled course at 120 stops at 1.0.
double schoolDashboardFill(const SchoolDashboardCourse& course) { return course.fillPercent ? std::clamp(*course.fillPercent / 100.0, 0.0, 1.0) : 0.0; }

SchoolDashboardCard::SchoolDashboardCard(int schoolId, HttpClient& client, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("schoolDashboardCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  hide();  // no space until there is something to show
  load(schoolId, client);
}

QCoro::Task<void> SchoolDashboardCard::load(int schoolId, HttpClient& client) {
  // The card can be deleted while the request runs. The pointer then turns null, and the check
  // after the await stops before any member is touched.
  QPointer<SchoolDashboardCard> self(this);
  // Held by the coroutine's frame, so it lasts until the request ends. The client is held by
  // reference and has to outlive that too.
  auto repository = std::make_shared<SchoolTeachingRepository>(client);
  std::optional<SchoolDashboard> got;
  try {
    got = co_await repository->dashboard(schoolId);
  } catch (...) {
    // Nothing is reported: the card stays hidden.
  }
  if (!self || !got) co_return;
  dashboard_ = std::move(got);
  render();
}

void SchoolDashboardCard::render() {
  // Needs a stored answer: load() fills dashboard_ just before the call.
  const SchoolDashboard& d = *dashboard_;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(new AppText(QStringLiteral("داشبورد مدرسه"), AppTextStyles::size14.c(AppColors::textPrimary)));
  const QList<AdaptiveColor> colours{AppColors::success, AppColors::warning, AppColors::info};
  auto* figures = new QHBoxLayout;
  figures->setSpacing(6);
  const QList<SchoolDashboardFigure> list = schoolDashboardFigures(d);
  for (int i = 0; i < list.size(); ++i) {
    const bool last = i == list.size() - 1;
    // The rating is the last figure whether or not attendance is present. With five figures index
    // 3 is brand and index 4 warning; with four, index 3 is the rating and takes warning.
    const AdaptiveColor colour = i < 3 ? colours[i] : last ? AppColors::warning : AppColors::brand;
    auto* cell = new QVBoxLayout;
    cell->setSpacing(2);
    auto* value = new AppText(list[i].value, AppTextStyles::size14.c(colour));
    value->setObjectName(QStringLiteral("schoolDashboardValue"));
    value->setAlignment(Qt::AlignHCenter);
    auto* label = new AppText(list[i].label, AppTextStyles::size11.c(AppColors::textMuted), 2);
    label->setAlignment(Qt::AlignHCenter);
    cell->addWidget(value);
    cell->addWidget(label);
    // The income's grouped digits are the longest figure: it takes a double share, so a phone's
    // width does not cut it.
    figures->addLayout(cell, i == 2 ? 2 : 1);
  }
  column->addLayout(figures);
  for (const SchoolDashboardCourse& course : d.courses) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new AppText(course.courseName, AppTextStyles::size13.c(AppColors::textPrimary)), 1);
    row->addWidget(new AppText(schoolDashboardEnrolment(course), AppTextStyles::size11.c(AppColors::textMuted)));
    // The queue is named only when it holds someone, so a course without one keeps a shorter row.
    if (course.waiting > 0) row->addWidget(new AppText(QStringLiteral(" · صف ") + formatAmountFa(double(course.waiting)), AppTextStyles::size11.c(AppColors::warning)));
    column->addLayout(row);
    auto* bar = new SchoolFillBar(schoolDashboardFill(course), AppColors::brand, 5);
    bar->setObjectName(QStringLiteral("schoolDashboardBar"));
    column->addWidget(bar);
  }
  auto* card = new AppCard(body, AppCardArgs{});
  layout()->addWidget(card);
  // Undoes the hide() of the constructor now that the layout has content.
  show();
}

}  // namespace brivel
