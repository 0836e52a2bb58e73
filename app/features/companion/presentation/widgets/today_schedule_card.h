// The dashboard card that sums up today's plan: the count, one sentence on where the day stands,
// the current or next item and a chip per status; a tap goes to the reserves list in its today
// mode. It loads today's schedule itself and again every 60 s while the application is in front
// (at once when it comes back); failures are silent, the last plan stays.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"
#include "app/features/companion/domain/companion_day_schedule_data.h"

class QVBoxLayout;

namespace brivel {

class AppCard;
class Clock;
class CompanionDayScheduleRepository;
class HttpClient;
class Timer;
class TimerSource;

struct TodayPlanChip {
  DayScheduleStatus status = DayScheduleStatus::upcoming;
  QString label;
  int count = 0;
  AdaptiveColor color = AppColors::info;
};

// What the card shows of a schedule; derived each time, never stored.
struct TodayPlan {
  int count = 0;
  QString message;
  AdaptiveColor color = AppColors::textSecondary;
  std::optional<DayScheduleItem> next;
  std::optional<DayScheduleItem> current;
  QList<TodayPlanChip> chips;

  static TodayPlan of(const DaySchedule& schedule);
  // "الان" or "بعدی", the time range, the title and the customer, joined by " · ".
  QString nextLine() const;
  bool nextIsCurrent() const { return next && current && next->id == current->id && next->isConsultation == current->isConsultation; }
};

struct TodayScheduleCardDeps {
  HttpClient* client = nullptr;   // DioClient's when null
  const Clock* clock = nullptr;   // the system's when null
  TimerSource* timers = nullptr;  // Qt's when null
  std::function<void(const QString& location)> navigate;  // the router's go when empty
};

class TodayScheduleCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPollSeconds = 60;

  explicit TodayScheduleCard(QString route, TodayScheduleCardDeps deps = {}, QWidget* parent = nullptr);
  ~TodayScheduleCard() override;

  const QString& route() const { return route_; }
  const std::optional<DaySchedule>& schedule() const { return schedule_; }
  bool isPolling() const;
  int loadsSent() const { return loadsSent_; }
  AppCard* card() const { return card_; }

 public Q_SLOTS:
  void onApplicationStateChanged(Qt::ApplicationState state);

 private:
  QCoro::Task<void> load();
  void startPolling();
  void rebuild();

  QString route_;
  TodayScheduleCardDeps deps_;
  std::shared_ptr<CompanionDayScheduleRepository> repository_;
  std::optional<DaySchedule> schedule_;
  QPointer<Timer> poll_;
  QVBoxLayout* layout_;
  AppCard* card_ = nullptr;
  int loadsSent_ = 0;
};

}  // namespace brivel
