// "/school/detail/:id": one school with its header (cover, approval, rating, three counters and
// the enrolment switch), a notice when its courses or enrolments could not be read, and the
// course section (type chips with counts, "افزودن دوره", one card per course with its switch).
// Opening the page selects its school. The school's switch and the course switches run one at a
// time (`busy`); only the newest load applies.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/widgets/app_icon.h"
#include "app/core/theme/adaptive_color.h"
#include "app/features/companion/domain/companion_school.h"
#include "app/features/companion/domain/companion_school_data.h"
#include "app/features/companion/domain/companion_school_reserve.h"

namespace brivel {

class AppPage;
class CompanionSchoolRepository;
class HttpClient;
class SchoolWrites;
class SelectedSchool;

// The header's counters over the loaded lists.
struct SchoolPageCounts {
  int activeCourses = 0;
  int enrolments = 0;
  int paid = 0;
};
SchoolPageCounts schoolPageCounts(const QList<CompanionSchoolCourse>& courses, const QList<CompanionSchoolReserve>& enrolments);

struct SchoolCourseFact {
  AppIcon icon;
  QString text;
};
// The course card's facts, in order, each only when it applies.
QList<SchoolCourseFact> schoolCourseFacts(const CompanionSchoolCourse& course);

struct SchoolCourseCapacity {
  QString used;       // "ظرفیت نامحدود" or "ظرفیت <used> از <capacity>"
  QString remaining;  // "ظرفیت تکمیل است", "بدون محدودیت" or "<n> جای خالی"
  bool full = false;
  double fill = 0;    // 0..1
};
SchoolCourseCapacity schoolCourseCapacity(const CompanionSchoolCourse& course);

struct CompanionSchoolPageSeams {
  std::function<QCoro::Task<QVariant>(QString)> push;  // the application's router by default
  SelectedSchool* school = nullptr;                    // the process's by default
  // Opens the gallery of the school; the gallery sheet by default.
  std::function<QCoro::Task<void>(QWidget*, CompanionSchool)> gallery;
  // The teaching dashboard card's client; no card without one.
  HttpClient* teaching = nullptr;
};

class CompanionSchoolPage : public QWidget {
  Q_OBJECT
 public:
  CompanionSchoolPage(int id, std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                      CompanionSchoolPageSeams seams = {}, QWidget* parent = nullptr);
  ~CompanionSchoolPage() override;

  QCoro::Task<void> load();
  QCoro::Task<void> setSchoolActive(bool active);
  QCoro::Task<void> setCourseActive(qint64 courseId, bool active);
  QCoro::Task<void> openCourse(qint64 courseId);
  QCoro::Task<void> editSchool();
  void setTypeFilter(std::optional<SchoolCourseType> type);

  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  const std::optional<CompanionSchool>& school() const { return school_; }
  const QList<CompanionSchoolCourse>& courses() const { return courses_; }
  const QList<CompanionSchoolReserve>& enrolments() const { return enrolments_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QString>& notice() const { return notice_; }

 private:
  void render();
  QWidget* header();
  QWidget* courseSection();
  QWidget* courseCard(const CompanionSchoolCourse& course);
  // Runs `action` with busy set; the success toast and a reload, or the failure's toast.
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> action, QString success);

  int id_;
  std::shared_ptr<CompanionSchoolRepository> repository_;
  std::shared_ptr<SchoolWrites> writes_;
  CompanionSchoolPageSeams seams_;
  QWidget* states_;
  QPointer<AppPage> content_;
  QWidget* headerBlock_ = nullptr;
  QWidget* dashboardBlock_ = nullptr;
  QWidget* noticeBlock_ = nullptr;
  QWidget* sectionBlock_ = nullptr;
  std::optional<CompanionSchool> school_;
  QList<CompanionSchoolCourse> courses_;
  QList<CompanionSchoolReserve> enrolments_;
  bool loading_ = true;
  bool busy_ = false;
  std::optional<QString> error_;
  std::optional<QString> notice_;
  std::optional<SchoolCourseType> typeFilter_;
  quint64 generation_ = 0;
};

}  // namespace brivel
