// One course's teaching tools under four fixed tabs: instructors (add by mobile, remove), the
// waitlist, skills (add, rename, delete) and the customers' ratings. A full-window page over the
// app through the overlay host, outside the route table; back and Esc close it.
//
// Every tab is one SchoolTeachingList: it loads once when the tab is first shown, keeps the items
// of an earlier load under the error of a failed one, and draws only the rows on screen (a long
// ratings list costs a screenful of widgets).
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/companion/domain/companion_school_data.h"
#include "app/features/companion/data/school_teaching_repository.h"
#include "app/features/companion/domain/school_teaching_data.h"

class QStackedWidget;
class QVBoxLayout;

namespace brivel {

class AppAdaptiveList;
class AppSegmented;
class HttpClient;

// The untyped half of a tab's list: what it shows and its reload.
class SchoolTeachingList : public QWidget {
  Q_OBJECT
 public:
  explicit SchoolTeachingList(QString emptyText, QWidget* parent = nullptr);

  virtual QCoro::Task<void> reload() = 0;
  virtual int itemCount() const = 0;
  bool loaded() const { return loaded_; }
  const std::optional<QString>& error() const { return error_; }
  AppAdaptiveList* list() const { return list_; }

 protected:
  // Draws the state: a spinner before the first answer, else the header, the error with its
  // retry, the empty text and the rows.
  void render(std::function<QWidget*()> header, std::function<QWidget*(QWidget* recycled, int index)> row);

  bool loaded_ = false;
  std::optional<QString> error_;

 private:
  QString emptyText_;
  QVBoxLayout* column_;
  QWidget* shown_ = nullptr;
  AppAdaptiveList* list_ = nullptr;
};

// One tab's list of T: the load, the row builder (given a view to refill or null), the header.
template <typename T>
class SchoolTeachingLoader : public SchoolTeachingList {
 public:
  using Load = std::function<QCoro::Task<QList<T>>()>;
  using Row = std::function<QWidget*(QWidget* recycled, const T& item)>;
  using Header = std::function<QWidget*()>;

  SchoolTeachingLoader(Load load, Row row, QString emptyText, Header header, QWidget* parent = nullptr)
      : SchoolTeachingList(std::move(emptyText), parent), load_(std::move(load)), row_(std::move(row)), header_(std::move(header)) {
    draw();
    reload();
  }

  QCoro::Task<void> reload() override;
  int itemCount() const override { return items_ ? int(items_->size()) : 0; }
  const std::optional<QList<T>>& items() const { return items_; }

 private:
  void draw() {
    render(header_, [this](QWidget* recycled, int index) { return row_(recycled, items_->at(index)); });
  }

  Load load_;
  Row row_;
  Header header_;
  std::optional<QList<T>> items_;
  int generation_ = 0;
};

template <typename T>
QCoro::Task<void> SchoolTeachingLoader<T>::reload() {
  QPointer<SchoolTeachingList> self(this);
  const int generation = ++generation_;
  std::optional<QList<T>> got;
  std::exception_ptr failure;
  try {
    got = co_await load_();
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the newest answer counts: a retry pressed twice draws once.
  if (!self || generation != generation_) co_return;
  if (failure) {
    error_ = schoolTeachingError(failure);
  } else {
    items_ = std::move(got);
    error_.reset();
    loaded_ = true;
  }
  draw();
}

class SchoolTeachingPage : public QWidget {
  Q_OBJECT
 public:
  SchoolTeachingPage(CompanionSchoolCourse course, HttpClient& client, QWidget* parent = nullptr);

  // 0 instructors, 1 waitlist, 2 skills, 3 ratings; a tab's list is made when first shown.
  void showTab(int index);
  int tab() const { return tab_; }
  SchoolTeachingLoader<SchoolInstructor>* instructors() const { return instructors_; }
  SchoolTeachingLoader<SchoolWaitlistEntry>* waitlist() const { return waitlist_; }
  SchoolTeachingLoader<SchoolSkill>* skills() const { return skills_; }
  SchoolTeachingLoader<SchoolRate>* rates() const { return rates_; }

  // The add dialog; it stays open, with what was typed, until a valid mobile is stored.
  QCoro::Task<void> addInstructor();
  // One send of a valid mobile; true when the server holds it.
  QCoro::Task<bool> addInstructorAs(QString typed, bool lead);
  QCoro::Task<void> removeInstructor(SchoolInstructor instructor);
  // The skill dialog (none: a new skill at the end); it stays open, with the name typed, until a
  // name not blank is stored.
  QCoro::Task<void> editSkill(std::optional<SchoolSkill> skill);
  QCoro::Task<bool> saveSkill(qint64 skillId, QString name, qint64 sortOrder);
  QCoro::Task<void> deleteSkill(SchoolSkill skill);

  // Shows the page over the window of `context`; completes when it is closed.
  static QCoro::Task<void> open(QWidget* context, CompanionSchoolCourse course, HttpClient& client);

 protected:
  // As large as the window allows: the overlay host caps it.
  QSize sizeHint() const override { return {QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2}; }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* makeTab(int index);
  // True when the write holds; the tab then reloads.
  QCoro::Task<bool> write(std::function<QCoro::Task<void>(std::shared_ptr<SchoolTeachingRepository>)> action, SchoolTeachingList* list);

  CompanionSchoolCourse course_;
  HttpClient& client_;
  AppSegmented* tabs_;
  QStackedWidget* body_;
  int tab_ = 0;
  SchoolTeachingLoader<SchoolInstructor>* instructors_ = nullptr;
  SchoolTeachingLoader<SchoolWaitlistEntry>* waitlist_ = nullptr;
  SchoolTeachingLoader<SchoolSkill>* skills_ = nullptr;
  SchoolTeachingLoader<SchoolRate>* rates_ = nullptr;
  int skillCount_ = 0;
  // Writes whose answer was lost: the next one reads back first.
  WriteDoubts doubts_;
};

inline constexpr int kSchoolSkillNameMaxLength = 100;

// "<average> از ۵ · <count> نظر" from the course record; empty below one rating.
QString schoolRatesHeader(const CompanionSchoolCourse& course);

}  // namespace brivel
