// "/school/course/:id?schoolId=": the read view of one course: a summary card (kind, state,
// level, certificate, rating, facts, capacity) with "ویرایش دوره", the enrolment switch, the
// enrolment rules beside the sessions or the videos, and the paid enrolments with their start.
// The newest load wins; a refresh keeps what is shown until its answer arrives.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_school_data.h"
#include "app/features/companion/domain/companion_school_reserve.h"

namespace brivel {

class HttpClient;

class AppPageStates;
class CompanionSchoolRepository;
class SchoolCourseWrites;

// The texts of the page's facts and rules, read from the course.
struct CourseDetailsFacts {
  QString price;
  QString contentLabel, content;  // "محتوا" for a video course, else "جلسه‌ها"
  QString dateLabel, date;        // empty without a first session date
  QString lateEnrolment;
  QString refund, lateCancel;
  std::optional<QString> enrollNow;  // only when it differs from the price
  QString pets;
  QString capacity, capacityEnd;
  bool full = false;
  bool showBar = false;
  double fill = 0;
  std::optional<QString> levelChip;
};
CourseDetailsFacts courseDetailsFacts(const CompanionSchoolCourse& course);

struct SchoolCourseDetailsSeams {
  // Opens the editor and resolves when it closes; the router by default.
  std::function<QCoro::Task<void>(QString)> push;
  // The teaching tools' client: the teaching button and the report cards show only with one.
  HttpClient* teaching = nullptr;
};

class SchoolCourseDetailsPage : public QWidget {
  Q_OBJECT
 public:
  SchoolCourseDetailsPage(qint64 courseId, qint64 schoolId, std::shared_ptr<CompanionSchoolRepository> schools,
                          std::shared_ptr<SchoolCourseWrites> writes, SchoolCourseDetailsSeams seams = {}, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> setActive(bool active);
  QCoro::Task<void> start(CompanionSchoolReserve reserve);
  QCoro::Task<void> edit();

  const std::optional<CompanionSchoolCourse>& course() const { return course_; }
  const QList<CompanionSchoolReserve>& enrolments() const { return enrolments_; }
  int hiddenUnpaid() const { return hiddenUnpaid_; }
  std::optional<QString> enrolmentError() const { return enrolmentError_; }
  bool loading() const { return loading_; }

 private:
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> action, QString success);
  void render();
  QWidget* hero();
  QWidget* rules();
  QWidget* content();
  QWidget* enrollees();

  qint64 courseId_;
  qint64 schoolId_;
  std::shared_ptr<CompanionSchoolRepository> schools_;
  std::shared_ptr<SchoolCourseWrites> writes_;
  SchoolCourseDetailsSeams seams_;
  AppPageStates* states_;
  std::optional<CompanionSchoolCourse> course_;
  QList<CompanionSchoolReserve> enrolments_;
  int hiddenUnpaid_ = 0;
  std::optional<QString> enrolmentError_;
  std::optional<QString> loadError_;
  bool loading_ = true;
  bool busy_ = false;
  quint64 loads_ = 0;
  QSet<qint64> starting_;
};

}  // namespace brivel
