// "/school": the account's training schools as cards with their counts, a search, the filter
// chips with counts and an add button. From a card the owner opens the school (selecting it
// first), edits it in the wizard, switches an approved school's enrolment on or off and deletes
// it; a delete the server refuses for open enrolments offers the school's page. Only the newest
// of overlapping loads applies; a school whose switch or delete runs offers neither.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_school.h"

namespace brivel {

class AppPage;
class AppSearchField;
class CompanionSchoolRepository;
class SchoolWrites;
class SelectedSchool;

struct CompanionSchoolsPageSeams {
  // Pushes a location and answers when its page closes; the application's router by default.
  std::function<QCoro::Task<QVariant>(QString)> push;
  SelectedSchool* school = nullptr;  // the process's by default
};

class CompanionSchoolsPage : public QWidget {
  Q_OBJECT
 public:
  CompanionSchoolsPage(std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                       CompanionSchoolsPageSeams seams = {}, QWidget* parent = nullptr);
  ~CompanionSchoolsPage() override;

  QCoro::Task<void> load();
  // Selects the school of a "/school/detail/<id>" location first, pushes it, then reloads.
  QCoro::Task<void> open(QString location);
  QCoro::Task<void> toggleActive(CompanionSchool school, bool active);
  QCoro::Task<void> remove(CompanionSchool school);
  void setFilter(SchoolFilter filter);

  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const QList<CompanionSchool>& schools() const { return schools_; }
  bool isBusy(int id) const { return busy_.contains(id); }
  SchoolFilter filter() const { return filter_; }
  AppSearchField* searchField() const { return search_; }
  QList<CompanionSchool> visible() const;

 private:
  void render();
  QWidget* chips();
  QWidget* cards();
  QWidget* card(const CompanionSchool& school);
  QCoro::Task<void> showActiveReserveNotice(CompanionSchool school, QString message);

  std::shared_ptr<CompanionSchoolRepository> repository_;
  std::shared_ptr<SchoolWrites> writes_;
  CompanionSchoolsPageSeams seams_;
  QWidget* states_;
  QPointer<AppPage> content_;
  AppSearchField* search_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* cards_ = nullptr;
  QList<CompanionSchool> schools_;
  bool loading_ = true;
  std::optional<QString> error_;
  QSet<int> busy_;
  SchoolFilter filter_ = SchoolFilter::all;
  quint64 generation_ = 0;
};

}  // namespace brivel
