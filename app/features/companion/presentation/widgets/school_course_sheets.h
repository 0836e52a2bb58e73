// The course editor's sheets: a session's day, time and state (three steps); a video's file,
// uploaded with its progress and a cancel, then its name, order, length and state (two steps);
// the pets a course accepts. The session and video sheets save nothing: they close with the
// finished record and the editor saves it.
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_school_data.h"
#include "app/features/companion/domain/companion_school_reserve.h"

namespace brivel {

class AppButton;
class AppText;
class AppWizard;
class CompanionSchoolRepository;
class CancelToken;
class Clock;
class SchoolCourseWrites;
class SchoolFillBar;

struct SessionSheetArgs {
  std::optional<SchoolSession> session;
  qint64 courseId = 0;
  int defaultMinutes = 60;
  QList<SchoolSession> others;
  int cap = 1;
  const Clock* clock = nullptr;  // Tehran's today and now; the system's when null
};

class SchoolSessionSheet : public QWidget {
  Q_OBJECT
 public:
  explicit SchoolSessionSheet(SessionSheetArgs args, QWidget* parent = nullptr);

  void next();
  void back();
  void setDay(const QDate& day);
  void setStart(int minutes);  // the end follows by the default length
  void setEnd(int minutes);
  void setActive(bool active);
  int step() const { return step_; }
  QString error() const { return error_; }
  QDate day() const { return day_; }
  QString startText() const;
  QString endText() const;
  // The session the sheet closes with.
  SchoolSession result() const;

 Q_SIGNALS:
  void finished(std::optional<SchoolSession> session);

 private:
  void render();
  QWidget* dayStep();
  QWidget* timeStep();
  QWidget* confirmStep();
  QDate today() const;
  QString dayLabel() const;
  QCoro::Task<void> pickDay();
  QCoro::Task<void> pickTime(bool start);

  SessionSheetArgs args_;
  AppWizard* wizard_;
  QDate day_;
  int start_ = 18 * 60;
  int end_ = 19 * 60;
  bool active_ = true;
  int step_ = 0;
  QString error_;
};

struct VideoSheetArgs {
  std::optional<SchoolVideo> video;
  qint64 courseId = 0;
  int nextOrder = 1;
  QSet<int> usedOrders;
  std::shared_ptr<SchoolCourseWrites> writes;
  // The file dialog; FileChooser's by default.
  std::function<QCoro::Task<QString>(QWidget*)> pickFile;
};

class SchoolVideoSheet : public QWidget {
  Q_OBJECT
 public:
  explicit SchoolVideoSheet(VideoSheetArgs args, QWidget* parent = nullptr);
  ~SchoolVideoSheet() override;

  QCoro::Task<void> pickVideo();
  void chooseFile(const QString& path);
  QCoro::Task<void> next();
  void back();
  // Aborts a running upload: the file stays chosen, no error.
  void cancelUpload();
  void setName(const QString& name);
  void setOrder(const QString& order);
  void setMinutes(const QString& minutes);
  void setActive(bool active);

  int step() const { return step_; }
  QString error() const { return error_; }
  bool uploading() const { return uploading_; }
  double progress() const { return progress_; }
  QString chosenFile() const { return file_; }
  std::optional<qint64> fileId() const { return fileId_; }
  QString name() const { return name_; }
  QString progressText() const;
  AppWizard* wizard() const { return wizard_; }

 Q_SIGNALS:
  void finished(std::optional<SchoolVideo> video);

 private:
  void render();
  void refreshProgress();
  QWidget* fileStep();
  QWidget* detailsStep();

  VideoSheetArgs args_;
  AppWizard* wizard_;
  QString name_;
  QString order_;
  QString minutes_;
  bool active_ = true;
  QString file_;
  std::optional<qint64> fileId_;
  double progress_ = 0;
  bool uploading_ = false;
  int step_ = 0;
  QString error_;
  std::shared_ptr<CancelToken> cancel_;
  QPointer<SchoolFillBar> bar_;
  QPointer<AppText> progressText_;
};

// The pets a course accepts: the list, an add through the species and breed pickers, a removal
// per chip. Every write goes through `writes` and is followed by a reload of the list.
class SchoolCoursePetsSheet : public QWidget {
  Q_OBJECT
 public:
  struct Seams {
    // The pickers; the kit's showAppPicker by default. None: closed without a choice; a result
    // of none: the choice cleared.
    std::function<QCoro::Task<std::optional<SchoolOption>>(QWidget*, QList<SchoolOption>)> pickSpecies;
    std::function<QCoro::Task<std::optional<std::optional<SchoolOption>>>(QWidget*, QList<SchoolOption>)> pickBreed;
  };
  SchoolCoursePetsSheet(CompanionSchoolCourse course, std::shared_ptr<CompanionSchoolRepository> schools, std::shared_ptr<SchoolCourseWrites> writes,
                        Seams seams = {}, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> add();
  QCoro::Task<void> remove(SchoolCoursePet pet);
  const QList<SchoolCoursePet>& pets() const { return pets_; }
  bool loading() const { return loading_; }
  bool adding() const { return adding_; }

 private:
  void render();

  CompanionSchoolCourse course_;
  std::shared_ptr<CompanionSchoolRepository> schools_;
  std::shared_ptr<SchoolCourseWrites> writes_;
  Seams seams_;
  QList<SchoolCoursePet> pets_;
  QSet<qint64> removing_;
  bool loading_ = true;
  bool adding_ = false;
  quint64 loads_ = 0;
  QWidget* body_;
};

// One paid enrolment of a course as its card: a tap opens the enrolment sheet, and an in-person,
// paid, not cancelled one offers "دوره شروع شد" after its question. `start` records the start;
// `completed` runs once the completion flow answered true.
QWidget* schoolCourseReserveCard(QWidget* owner, CompanionSchoolReserve reserve, bool inPerson, std::shared_ptr<CompanionSchoolRepository> schools,
                                 std::function<QCoro::Task<void>(CompanionSchoolReserve)> start, std::function<QCoro::Task<void>()> completed,
                                 std::function<void(CompanionSchoolReserve)> report = {});

// A digits-only field (left to right, aligned right), grouped by thousands for an amount.
class AppTextField;
AppTextField* schoolDigitsField(const QString& label, int maxDigits, const QString& text, bool amount = false);

}  // namespace brivel
