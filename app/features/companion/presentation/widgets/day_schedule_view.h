// One day of a centre hour by hour: the date bar (previous and next day, the date picker, back
// to today, the centres the user may switch to), the filters, the working hours with a counter
// per status, and one card per reserve or consultation in the server's order with a marker at
// the schedule's present time. It reloads every 60 s while the application is in front (and at
// once when it comes back); answers of superseded loads are dropped. The embedding page keeps a
// pointer and calls refresh() from its pull-to-refresh.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/core/theme/adaptive_color.h"
#include "app/features/companion/domain/companion_day_schedule_data.h"

class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AppSegmented;
class Clock;
class CompanionConsultationRepository;
class CompanionDayScheduleRepository;
class HttpClient;
class MotionClock;
class Timer;
class TimerSource;

enum class ScheduleReserveAction { complete, assign, reschedule };

// The two-way toggle above the view: "همه‌ی رزروها" (false) and "برنامه امروز" with the count.
AppSegmented* dayScheduleToggle(std::optional<int> count, bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
QString dayScheduleToggleLabel(std::optional<int> count);
// The colour of a status on the plan's cards, counters and the today card's chips.
AdaptiveColor dayScheduleStatusColor(DayScheduleStatus status);
// "۲۶ آذر ۱۴۰۵": day, month name and year of the Jalali date.
QString dayScheduleDateTitle(const QDate& date);

struct DayScheduleViewArgs {
  std::function<void(int count)> onCount;
  // Opens a reserve; the view waits for it. A failure stops at the view.
  std::function<QCoro::Task<void>(QWidget* context, qint64 reserveId)> onOpen;
  // Without it the cards have no action menu.
  std::function<QCoro::Task<void>(QWidget* context, qint64 reserveId, ScheduleReserveAction action)> onManage;
  HttpClient* client = nullptr;       // DioClient's when null
  const Clock* clock = nullptr;       // the system's when null
  TimerSource* timers = nullptr;      // Qt's when null
  MotionClock* motion = nullptr;      // the process's when null
  // The date picker; the Jalali picker over the overlay host when empty.
  std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial)> pickDate;
  std::function<void(const QString& location)> navigate;  // the router's when empty
};

class DayScheduleView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPollSeconds = 60;
  static constexpr int kFocusScrollMs = 320;

  explicit DayScheduleView(DayScheduleViewArgs args = {}, QWidget* parent = nullptr);
  ~DayScheduleView() override;

  const std::optional<DaySchedule>& schedule() const { return schedule_; }
  const std::optional<QString>& error() const { return error_; }
  bool isLoading() const { return loading_; }
  std::optional<QDate> requestedDate() const { return date_; }
  std::optional<qint64> requestedCentre() const { return centre_; }
  std::optional<qint64> busyReserve() const { return busyId_; }
  bool isPolling() const;
  int loadsSent() const { return loadsSent_; }
  // Loads whose answer has not come back yet.
  int pendingLoads() const { return pendingLoads_; }
  // Focus scrolls begun (after the first load and every change of day, centre or filter).
  int focusScrolls() const { return focusScrolls_; }
  // The cards' item ids in order, and the index the now marker stands before (none: no marker;
  // the item count: after the last card).
  QList<qint64> shownItems() const;
  std::optional<int> nowMarkerIndex() const { return markerIndex_; }
  // The item the focus scroll brings into view.
  std::optional<qint64> focusItem() const;
  QScrollArea* scroller() const;

 public Q_SLOTS:
  // A non-silent load; it does not scroll.
  void refresh();
  // The same, ending when the plan has been read (pull-to-refresh waits for it).
  QCoro::Task<void> refreshed();
  // The application's lifecycle: active reloads silently at once and polls, anything else stops.
  void onApplicationStateChanged(Qt::ApplicationState state);

 private:
  QCoro::Task<void> load(bool silent);
  void reload(std::optional<qint64> centre, std::optional<QDate> date);
  void startPolling();
  void scrollToFocus();
  QCoro::Task<void> pickDate();
  QCoro::Task<void> open(DayScheduleItem item);
  QCoro::Task<void> manage(DayScheduleItem item, ScheduleReserveAction action);
  QCoro::Task<void> startConsultation(DayScheduleItem item);
  QCoro::Task<void> enterConsultation(DayScheduleItem item);
  void rebuild();
  QWidget* dateBox();
  QWidget* filterBox();
  QWidget* body();
  QWidget* card(const DayScheduleItem& item, bool focus);
  QWidget* nowMarker(const QString& label);

  DayScheduleViewArgs args_;
  const Clock& clock_;
  // Shared with the coroutines that wait on them, so an answer after the view went finds them.
  std::shared_ptr<CompanionDayScheduleRepository> repository_;
  std::shared_ptr<CompanionConsultationRepository> consultations_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  QPointer<QWidget> focusCard_;
  QPointer<Timer> poll_;
  std::optional<DaySchedule> schedule_;
  std::optional<QString> error_;
  bool loading_ = true;
  std::optional<QDate> date_;
  std::optional<qint64> centre_;
  bool mineOnly_ = false;
  bool includeCancelled_ = false;
  bool scrolled_ = false;
  std::optional<qint64> startingId_;
  std::optional<qint64> busyId_;
  std::optional<int> markerIndex_;
  int generation_ = 0;
  int loadsSent_ = 0;
  int focusScrolls_ = 0;
  int pendingLoads_ = 0;
};

}  // namespace brivel
