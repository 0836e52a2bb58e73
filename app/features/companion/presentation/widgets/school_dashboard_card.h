// The school page's teaching dashboard: enrolments, waiting pets, the provider's share, attendance
// and rating at a glance, and how full each course is. It asks once when made, takes no space
// until an answer arrives, and a failure leaves it hidden.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <optional>

#include "app/features/companion/domain/school_teaching_data.h"

namespace brivel {

class HttpClient;

// One figure of the row: its value text, its label and its colour's name (for tests).
struct SchoolDashboardFigure {
  QString value;
  QString label;
};
// The figures in order; the attendance is left out when the dashboard has none.
QList<SchoolDashboardFigure> schoolDashboardFigures(const SchoolDashboard& dashboard);
// "<enrolled> ثبت‌نام" without a capacity, else "<enrolled> از <capacity>"; " · صف <n>" follows
// in the card when pets wait.
QString schoolDashboardEnrolment(const SchoolDashboardCourse& course);
// The bar's fill: the percent over 100 within 0..1; 0 without a percent.
double schoolDashboardFill(const SchoolDashboardCourse& course);

class SchoolDashboardCard : public QWidget {
  Q_OBJECT
 public:
  SchoolDashboardCard(int schoolId, HttpClient& client, QWidget* parent = nullptr);

  const std::optional<SchoolDashboard>& dashboard() const { return dashboard_; }

 private:
  QCoro::Task<void> load(int schoolId, HttpClient& client);
  void render();

  std::optional<SchoolDashboard> dashboard_;
};

}  // namespace brivel
