// "/companion/reserves": the centre's reservations. Cards of the loaded reservations with kind
// boxes, status chips and a server-side search, or today's plan hour by hour (kind "today"); a
// card or a plan item opens the reservation's file. "open" opens that reservation's file once,
// after the first load that holds it. The list reloads every 30 s (with the consultation count),
// on return to the foreground and 400 ms after a burst of inbox items for the centre.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/features/companion/presentation/companion_reservation_display.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/features/companion/presentation/widgets/companion_reservation_detail_sheet.h"
#include "app/features/companion/presentation/widgets/day_schedule_view.h"

class QStackedLayout;

namespace brivel {

class AppCardGrid;
class AppChipRow;
class AppChoiceChip;
class AppFilterBox;
class AppPage;
class AppSearchField;
class AppText;
class Clock;
class CompanionConsultationRepository;
class CompanionReservationsViewModel;
class ConsultationQueueBanner;
class DayScheduleView;
class HttpClient;
class InboxRefresh;
class NotificationInboxViewModel;
class Timer;
class TimerSource;

struct CompanionReservationsPageDeps {
  HttpClient* client = nullptr;                 // DioClient's when null
  TimerSource* timers = nullptr;                // Qt's when null
  const Clock* clock = nullptr;                 // the system's when null
  NotificationInboxViewModel* inbox = nullptr;  // the process's when null
  CompanionNavigate navigate;                   // the router's go when empty
  // The reschedule sheet's date question; the Jalali picker when empty.
  std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QString title, JalaliDatePickerArgs bounds)> pickDate;
};

class CompanionReservationsPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefreshSeconds = 30;
  static inline const QString kTourId = QStringLiteral("companion.reservations");

  CompanionReservationsPage(std::optional<QString> kind, std::optional<qint64> openId, CompanionReservationsPageDeps deps = {},
                            QWidget* parent = nullptr);
  ~CompanionReservationsPage() override;

  CompanionReservationsViewModel& viewModel() const { return *viewModel_; }
  bool isToday() const { return today_; }
  CompanionReservationKind kind() const { return kind_; }
  CompanionReservationFilter filter() const { return filter_; }
  std::optional<int> todayCount() const { return todayCount_; }
  int consultationCount() const { return consultationCount_; }
  bool openedFromNotification() const { return opened_; }
  // The cards' reservations in the order shown.
  const QList<CompanionReservation>& visible() const { return visible_; }
  DayScheduleView* daySchedule() const { return dayView_; }
  ConsultationQueueBanner* queueBanner() const { return queueBanner_; }

  void setToday(bool today);
  void setKind(CompanionReservationKind kind);
  void setFilter(CompanionReservationFilter filter);

 public Q_SLOTS:
  // The list again (the foreground return, the timer, the inbox).
  void reload();

 public:
  // The card menu's and the plan's actions: a sheet, then the view model, then a toast.
  QCoro::Task<void> cancelReservation(CompanionReservation reservation);
  QCoro::Task<void> submitResult(CompanionReservation reservation);
  QCoro::Task<void> reschedule(CompanionReservation reservation);
  QCoro::Task<void> assign(CompanionReservation reservation);
  // The card menu's entries for a reservation, in order (none when it cannot be managed).
  static QStringList menuLabels(const CompanionReservation& reservation);
  static inline const QString kNotManageable = QStringLiteral("این رزرو دیگر قابل مدیریت نیست.");
  static inline const QString kNotMovable = QStringLiteral("این رزرو قابل تغییر زمان نیست.");
  // Why the plan's `action` may not run on the reservation as fetched; none when it may.
  static std::optional<QString> manageRefusal(const CompanionReservation& reservation, ScheduleReserveAction action);

 private:
  void buildList();
  void buildToday();
  void render();
  void refreshContent();
  QWidget* toggle();
  QWidget* cardFor(int index, QWidget* recycled);
  void maybeOpenFromNotification();
  QCoro::Task<void> details(CompanionReservation reservation);
  QCoro::Task<void> openById(QWidget* context, qint64 id);
  QCoro::Task<void> manageById(qint64 id, ScheduleReserveAction action);
  void afterAction();
  // The toast of a write and the plan again. A failed write is judged by the list the view
  // model read after it: `stored` on the reserve as the server now holds it says the write
  // went through although its answer was lost.
  // Whether the server holds the write, told in a toast either way.
  QCoro::Task<bool> finish(bool done, qint64 id, std::function<bool(const CompanionReservation&)> stored, QString failed, QString succeeded);
  QCoro::Task<void> loadConsultationCount();
  QCoro::Task<void> loadTodayCount();
  void showTodayCount(int count);
  void toast(const QString& text, bool error = false);

  CompanionReservationsPageDeps deps_;
  HttpClient& client_;
  CompanionReservationsViewModel* viewModel_;
  std::optional<qint64> openId_;
  bool opened_ = false;
  bool today_ = false;
  CompanionReservationKind kind_ = CompanionReservationKind::all;
  CompanionReservationFilter filter_ = CompanionReservationFilter::all;
  std::optional<int> todayCount_;
  int consultationCount_ = 0;
  QList<CompanionReservation> visible_;
  std::shared_ptr<CompanionConsultationRepository> consultations_;
  std::unique_ptr<InboxRefresh> inboxRefresh_;
  QPointer<Timer> refreshTimer_;

  QStackedLayout* stack_ = nullptr;
  QWidget* spinner_ = nullptr;
  AppPage* listPage_ = nullptr;
  AppPage* todayPage_ = nullptr;
  DayScheduleView* dayView_ = nullptr;
  QWidget* listToggle_ = nullptr;
  QWidget* todayToggle_ = nullptr;
  ConsultationQueueBanner* queueBanner_ = nullptr;
  QWidget* queueBlock_ = nullptr;
  QWidget* searchBlock_ = nullptr;
  AppSearchField* search_ = nullptr;
  QList<AppFilterBox*> kindBoxes_;
  QWidget* chipsBlock_ = nullptr;
  QList<AppChoiceChip*> chips_;
  QWidget* errorBanner_ = nullptr;
  AppText* errorText_ = nullptr;
  QWidget* contentBlock_ = nullptr;
  AppCardGrid* grid_ = nullptr;
};

}  // namespace brivel
