// "/school/courses/:id?schoolId=": creates (id 0) or edits a training course in five steps inside
// AppWizard: the type, the details, price and capacity with the enrolment rules, the content
// (sessions or videos, each written at once through its sheet) and a review with the pets, the
// enrolment switch and the paid enrolments. The course itself is written when the price step is
// left forward (POST once, then PUT). An edit whose course did not load shows the error with a
// retry and saves nothing. A course of a type the editor does not offer keeps its type until the
// user picks one. Input not saved yet is guarded against leaving.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_school_data.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/domain/school_course_rules.h"

namespace brivel {

class AppPageStates;
class AppWizard;
class Clock;
class CompanionSchoolRepository;
class SchoolCourseWrites;
class SchoolVideoSheet;

class HttpClient;

struct SchoolCourseEditorSeams {
  // Leaves the editor; the router by default (back, else the school page).
  std::function<void()> exit;
  // A deletion's question; the kit's dialog by default.
  std::function<QCoro::Task<bool>(QWidget*, QString)> confirm;
  // The video sheet's file dialog; FileChooser's by default.
  std::function<QCoro::Task<QString>(QWidget*)> pickFile;
  const Clock* clock = nullptr;
  // The teaching sheets' client: a session's attendance action shows only with one.
  HttpClient* teaching = nullptr;
};

class CompanionSchoolCoursePage : public QWidget {
  Q_OBJECT
 public:
  CompanionSchoolCoursePage(qint64 courseId, qint64 schoolId, std::shared_ptr<CompanionSchoolRepository> schools,
                            std::shared_ptr<SchoolCourseWrites> writes, SchoolCourseEditorSeams seams = {}, QWidget* parent = nullptr);
  ~CompanionSchoolCoursePage() override;

  QCoro::Task<void> load();
  QCoro::Task<void> goTo(int target);
  QCoro::Task<void> next();
  void back();
  QCoro::Task<bool> saveCourse();
  void selectType(SchoolCourseType type);
  // Fields as typed (tests and the steps' fields).
  void setName(const QString& v) { name_ = v; }
  void setDescription(const QString& v) { description_ = v; }
  void setPrice(const QString& v) { price_ = v; }
  void setCapacity(const QString& v) { capacity_ = v; }
  void setUnlimited(bool v);
  void setSessionCount(const QString& v) { sessionCount_ = v; }
  void setSessionMinutes(const QString& v) { sessionMinutes_ = v; }
  void setRefundHours(const QString& v) { refundHours_ = v; }
  void setRefundPercent(const QString& v) { refundPercent_ = v; }

  // Step 3 and 4: each write, then the course read again.
  QCoro::Task<void> editSession(std::optional<SchoolSession> session = std::nullopt);
  QCoro::Task<void> editVideo(std::optional<SchoolVideo> video = std::nullopt);
  QCoro::Task<void> deleteSession(qint64 id);
  QCoro::Task<void> deleteVideo(qint64 id);
  QCoro::Task<void> setActive(bool active);
  QCoro::Task<void> startReserve(CompanionSchoolReserve reserve);
  QCoro::Task<void> editPets();

  int step() const { return step_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }
  std::optional<QString> error() const { return error_; }
  qint64 courseId() const { return courseId_; }
  const std::optional<CompanionSchoolCourse>& course() const { return course_; }
  SchoolCourseType selectedType() const;
  qint64 typeId() const { return typeId_; }
  QStringList labels() const;
  bool hasUnsavedInput() const;
  CourseEditorFields fields() const;
  SchoolCourseDraft draft() const;
  AppWizard* wizard() const { return wizard_; }
  const QList<CompanionSchoolReserve>& enrolments() const { return enrolments_; }
  // The video record whose save failed: the next "افزودن ویدیو" offers it without a new upload.
  const std::optional<SchoolVideo>& pendingVideo() const { return pendingVideo_; }

 private:
  void fill(const CompanionSchoolCourse& course);
  QCoro::Task<void> reload();
  // The schedule sheet; a save reloads the course.
  QCoro::Task<void> editSchedule();
  QCoro::Task<void> action(std::function<QCoro::Task<void>()> run, QString success);
  void render();
  void showStep();
  QWidget* typeStep();
  QWidget* detailsStep();
  QWidget* priceStep();
  QWidget* contentStep();
  QWidget* reviewStep();
  QWidget* sessionsCard();
  QWidget* videosCard();
  QString snapshot() const;
  QCoro::Task<void> pickPet();
  QCoro::Task<void> pickBreed();
  QCoro::Task<void> pickPrerequisite();

  qint64 courseId_;
  qint64 schoolId_;
  std::shared_ptr<CompanionSchoolRepository> schools_;
  std::shared_ptr<SchoolCourseWrites> writes_;
  SchoolCourseEditorSeams seams_;
  AppPageStates* states_;
  QPointer<AppWizard> wizard_;
  std::optional<CompanionSchoolCourse> course_;
  QList<CompanionSchoolReserve> enrolments_;
  QList<CompanionSchoolCourse> others_;
  QList<SchoolOption> species_;
  QList<SchoolOption> breeds_;
  std::optional<SchoolOption> pet_;
  std::optional<SchoolOption> breed_;
  // The wire id: 1 video, 3 in person, or the loaded course's own id of another type.
  qint64 typeId_ = 3;
  QString name_, description_, price_, capacity_ = QStringLiteral("10"), sessionCount_ = QStringLiteral("1"), sessionMinutes_ = QStringLiteral("60");
  QString refundHours_ = QStringLiteral("24"), refundPercent_ = QStringLiteral("50");
  bool unlimited_ = false;
  qint64 level_ = 0;
  std::optional<qint64> prerequisite_;
  qint64 lateMode_ = 0;
  bool certificate_ = false;
  int step_ = 0;
  bool loading_ = true;
  bool busy_ = false;
  bool loadFailed_ = false;
  std::optional<QString> error_;
  QString saved_;  // the form as last saved or loaded
  QSet<qint64> starting_;
  std::optional<SchoolVideo> pendingVideo_;
  QPointer<SchoolVideoSheet> videoSheet_;
};

}  // namespace brivel
