// The teaching sheets beside attendance: a course's calendar (the schedule sheet), skill scores
// for some pets (the progress sheet) and one enrolment's report card with its certificate. Each
// is a ReserveSheetFrame shown through the overlay host and awaited.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/data/school_teaching_repository.h"
#include "app/features/companion/domain/school_teaching_data.h"

class QVBoxLayout;

namespace brivel {

class AppCard;
class Clock;
class HttpClient;

// Five stars of 26 px; with `tappable` a press on star n reports n, and so does the keyboard:
// the digits 1 to 5, or the arrows one star towards where they point from the value shown.
class SchoolStars : public AppStarRating {
  Q_OBJECT
 public:
  SchoolStars(int value, bool tappable, QWidget* parent = nullptr);
  // The star under `x` (1 to 5, from the start side).
  int starAt(int x) const;

 Q_SIGNALS:
  void picked(int star);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool tappable_;
};

class SchoolScheduleSheet : public QWidget {
  Q_OBJECT
 public:
  // `clock` dates "now" and "today" (the machine's when null).
  SchoolScheduleSheet(CompanionSchoolCourse course, HttpClient& client, const Clock* clock = nullptr, QWidget* parent = nullptr);

  // The date picker, then addDate.
  QCoro::Task<void> addDay();
  // A picked date: refused past the days needed or when already listed.
  void addDate(QDate date);
  QCoro::Task<void> pickTime(int index, bool isStart);
  // A new start moves the end by the session length; a new end moves nothing else.
  void setTime(int index, bool isStart, SchoolClockTime time);
  void sameTimes();
  void removeDay(int index);
  bool canSave() const { return !saving_ && schoolScheduleSavable(days_, opening_.need); }
  QCoro::Task<void> save();

  const QList<SchoolScheduleDay>& days() const { return days_; }
  int locked() const { return opening_.locked; }
  int need() const { return opening_.need; }
  bool saving() const { return saving_; }
  const std::optional<QString>& error() const { return error_; }

 private:
  void render();

  CompanionSchoolCourse course_;
  HttpClient& client_;
  const Clock* clock_;
  SchoolScheduleOpening opening_;
  QList<SchoolScheduleDay> days_;
  WriteDoubts doubts_;
  bool saving_ = false;
  std::optional<QString> error_;
  QVBoxLayout* body_;
};

class SchoolProgressSheet : public QWidget {
  Q_OBJECT
 public:
  SchoolProgressSheet(CompanionSchoolCourse course, std::optional<SchoolSession> session, QList<SchoolRosterEntry> entries, HttpClient& client,
                      QWidget* parent = nullptr);

  QCoro::Task<void> load();
  void score(qint64 reserveId, qint64 skillId, int stars);
  int scoreOf(qint64 reserveId, qint64 skillId) const { return book_.score(reserveId, skillId); }
  // One POST per scored pet in turn; pets this sheet already saved are not sent again.
  QCoro::Task<void> save();

  const std::optional<QList<SchoolSkill>>& skills() const { return skills_; }
  const QSet<qint64>& savedPets() const { return saved_; }
  bool saving() const { return saving_; }
  const std::optional<QString>& error() const { return error_; }

 private:
  void render();

  CompanionSchoolCourse course_;
  std::optional<SchoolSession> session_;
  QList<SchoolRosterEntry> entries_;
  HttpClient& client_;
  std::optional<QList<SchoolSkill>> skills_;
  SchoolScoreBook book_;
  QSet<qint64> saved_;
  WriteDoubts doubts_;
  bool saving_ = false;
  std::optional<QString> error_;
  QVBoxLayout* body_;
};

class SchoolReportSheet : public QWidget {
  Q_OBJECT
 public:
  SchoolReportSheet(CompanionSchoolCourse course, CompanionSchoolReserve reserve, HttpClient& client, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  // One certificate: a lost answer is settled by the report before any second POST.
  QCoro::Task<void> issue();
  // The progress sheet for this pet alone, then a reload.
  QCoro::Task<void> scoreSkills();

  const std::optional<SchoolReport>& report() const { return report_; }
  bool issuing() const { return issuing_; }
  const std::optional<QString>& error() const { return error_; }

 private:
  void render();

  CompanionSchoolCourse course_;
  CompanionSchoolReserve reserve_;
  HttpClient& client_;
  std::optional<SchoolReport> report_;
  WriteDoubts doubts_;
  bool issuing_ = false;
  std::optional<QString> error_;
  QVBoxLayout* body_;
};

// The summary badges of a report: label and value texts in order.
QList<QString> schoolReportBadges(const SchoolReport& report);

// Empties a sheet's body for a new render; what it held is hidden at once.
void clearTeachingSheet(QVBoxLayout* body);
// Keeps keyboard focus across a render: made before the body is cleared, it gives focus back, as
// it goes, to the new control that stands where the focused one stood (the same name, the same
// place among controls of that name).
class TeachingFocusKeeper {
 public:
  explicit TeachingFocusKeeper(QWidget* sheet);
  ~TeachingFocusKeeper();
  TeachingFocusKeeper(const TeachingFocusKeeper&) = delete;
  TeachingFocusKeeper& operator=(const TeachingFocusKeeper&) = delete;

 private:
  QWidget* sheet_;
  QString name_;
  int index_ = -1;
};
// The rows of the teaching page and sheets. One line of views side by side, the one at
// `stretchAt` taking the free width:
QWidget* teachingLine(std::initializer_list<QWidget*> views, int stretchAt = 0);
// views stacked without a gap, a null one left out (a pet over its owner, a date over its note):
QWidget* teachingStack(std::initializer_list<QWidget*> views);
// and a card of parts stacked top to bottom, named `name`.
AppCard* teachingCard(QList<QWidget*> parts, QString name);
// A teaching sheet's body: names the sheet, lays it out right to left and gives back its column.
QVBoxLayout* teachingSheetBody(QWidget* sheet, const QString& name);

// One read of a teaching sheet: the answer, or the failure's text; `gone` when the sheet closed
// meanwhile (nothing is drawn then). Build `read` before awaiting this.
template <typename T>
struct TeachingRead {
  bool gone = false;
  std::optional<T> value;
  std::optional<QString> error;
};

template <typename T>
QCoro::Task<TeachingRead<T>> teachingRead(QObject* sheet, std::function<QCoro::Task<T>()> read) {
  QPointer<QObject> self(sheet);
  TeachingRead<T> got;
  std::exception_ptr failure;
  try {
    got.value = co_await read();
  } catch (...) {
    failure = std::current_exception();
  }
  got.gone = !self;
  if (failure) got.error = schoolTeachingError(failure);
  co_return got;
}

// A sheet body's head: a spinner named `name` + "Loading" while `loading`, then the error as a
// hint named `name` + "Error".
void teachingSheetHead(QVBoxLayout* body, bool loading, const std::optional<QString>& error, const QString& name);
// Shows `sheet` in a teaching sheet frame over the window of `context`; what it closed with.
QCoro::Task<std::optional<QVariant>> presentTeachingSheet(QWidget* context, QWidget* sheet, QString title, QString subtitle, AppIcon icon);

// True after a save.
QCoro::Task<bool> showSchoolScheduleSheet(QWidget* context, CompanionSchoolCourse course, HttpClient& client, const Clock* clock = nullptr);
QCoro::Task<void> showSchoolProgressSheet(QWidget* context, CompanionSchoolCourse course, std::optional<SchoolSession> session, QList<SchoolRosterEntry> entries,
                                          HttpClient& client);
QCoro::Task<void> showSchoolReportSheet(QWidget* context, CompanionSchoolCourse course, CompanionSchoolReserve reserve, HttpClient& client);

}  // namespace brivel
