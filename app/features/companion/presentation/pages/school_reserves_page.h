// "/school/reserves": the paid enrolments of the selected school. Reloads its first page every
// 30 s, on each return to the foreground and after a reserve notification, merging it into the
// list; all three stop with the page.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/features/companion/presentation/view_models/school_reserves_view_model.h"
#include "app/features/companion/presentation/widgets/companion_school_reserve_sheet.h"

namespace brivel {

class AppLifecycle;
class AppPage;
class AppPageStates;
class InboxRefresh;
class SelectedSchool;
class Timer;
class TimerSource;

struct SchoolReservesPageSeams {
  SelectedSchool* school = nullptr;    // SelectedSchool::instance() when null
  TimerSource* timers = nullptr;       // Qt's timers when null
  AppLifecycle* lifecycle = nullptr;   // AppLifecycle::instance() when null
  bool listenToInbox = true;
  // The completion: completeSchoolReserve over `environment` unless a test gives its own.
  SchoolReservesViewModel::Complete complete;
  ReserveCompletionEnvironment environment;
  const Clock* clock = nullptr;
};

class SchoolReservesPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kReloadSeconds = 30;

  explicit SchoolReservesPage(std::shared_ptr<CompanionSchoolRepository> repository, SchoolReservesPageSeams seams = {}, QWidget* parent = nullptr);
  ~SchoolReservesPage() override;

  SchoolReservesViewModel* model() const { return model_; }
  // Asks first, then starts; what a card's "دوره شروع شد" does.
  QCoro::Task<void> confirmStart(CompanionSchoolReserve reserve);
  QCoro::Task<void> openSheet(CompanionSchoolReserve reserve);
  // The inbox hook's action (tests call it as the hook would).
  void reloadFromInbox();

 private:
  void render();
  QWidget* cards();

  SchoolReservesPageSeams seams_;
  SchoolReservesViewModel* model_;
  AppPageStates* states_;
  QPointer<AppPage> content_;
  QWidget* chips_ = nullptr;
  QWidget* hint_ = nullptr;
  QWidget* error_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* more_ = nullptr;
  Timer* timer_ = nullptr;
  std::unique_ptr<InboxRefresh> inbox_;
};

}  // namespace brivel
